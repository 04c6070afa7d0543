// A field that keeps its whole text but, when the text is wider than the field, draws it
// shortened in the middle, so both the start and the file name at the end stay in view. Its
// owner gives it the whole text (or more) as its tool tip.
#pragma once

#include <QLabel>

namespace tolvarin {

class ElidedLabel : public QLabel {
  Q_OBJECT
 public:
  explicit ElidedLabel(QWidget* parent = nullptr);
  // The text as drawn at the field's present width.
  QString shownText() const;
  // The field may become narrower than its text; it then shortens what it draws.
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace tolvarin
