// Texts in the windows come from language files that anyone can write. A label or a tooltip
// whose text looks like HTML shows the characters it holds; it is never taken as markup, so a
// translation cannot hide a warning, load a picture or open an address. A label that is meant
// to carry links sets Qt::RichText itself and is left alone.
#pragma once

#include <QObject>

class QApplication;

namespace tolvarin {

class PlainTextGuard : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// Once per program, before the first window is built.
void InstallPlainTextGuard(QApplication& app);

}  // namespace tolvarin
