/*
 * A QLabel that keeps its whole text but paints a middle-elided version fitted to its content
 * width. It reports a minimum width no wider than "M...M", so layouts may shrink it below its
 * text.
 */
#include "gui/elided_label.h"

#include <QPainter>
#include <QStyle>
#include <algorithm>

namespace tolvarin {

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
  // Plain text, so what is drawn is exactly the characters of the text that the elision measures.
  setTextFormat(Qt::PlainText);
}

QString ElidedLabel::shownText() const {
  return fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width());
}

QSize ElidedLabel::minimumSizeHint() const {
  const QSize hint = QLabel::minimumSizeHint();
  // The minimum is the smaller of the label's own hint and the width of "M...M"; the height is
  // unchanged.
  return {std::min(hint.width(), fontMetrics().horizontalAdvance(QStringLiteral("M...M"))),
          hint.height()};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Draws shownText in place of the label's own painting, with the label's alignment, palette and
  // enabled state.
  style()->drawItemText(&painter, contentsRect(), static_cast<int>(alignment()), palette(),
                        isEnabled(), shownText(), foregroundRole());
}

}  // namespace tolvarin
