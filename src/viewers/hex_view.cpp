/*
 * Draws a byte buffer as hex dump text and formats only the rows on screen, each with HexLine, so
 * the cost of a repaint does not grow with the file. The vertical scroll bar counts lines and
 * gives the first visible line; the horizontal one counts pixels. The selection is two text
 * positions, anchor_ and cursor_, each a line and a column. Painting, hit testing in posAt and
 * copying all place column c at columnX(c, charWidth()), so the selected, drawn and copied columns
 * are the same ones. setBytes resets the selection and the scroll position, and resizeEvent
 * recomputes the scroll ranges.
 */
#include "viewers/hex_view.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "core/hex_dump.h"

namespace tolvarin {
namespace {

// Columns run from 0 to kTextColumns, and a position at kTextColumns is the caret after the last
// character of a line.
constexpr int kTextColumns = kHexLineLength - 1;  // without the line end

// Latin-1 maps each byte to exactly one character, so string indices and drawn columns stay equal.
QString Latin1(const std::string& s) {
  return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

// The vertical single step is 1 because the scroll bar's value is a line number, so an arrow key
// scrolls one line.
HexView::HexView(QWidget* parent) : QAbstractScrollArea(parent) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  setFont(font);
  viewport()->setFont(font);
  viewport()->setCursor(Qt::IBeamCursor);
  setFocusPolicy(Qt::StrongFocus);
  verticalScrollBar()->setSingleStep(1);
}

// Every row of the dump is one line of this height, with no extra spacing.
int HexView::lineHeight() const {
  return QFontMetrics(font()).height();
}

qreal HexView::charWidth() const {
  // The advance of a column as a drawn line has it, which at many sizes and scales is not a
  // whole number of pixels: a rounded one puts column 78 about two columns away from where
  // its character is drawn.
  return QFontMetricsF(font()).horizontalAdvance(QString(kTextColumns, QLatin1Char('0'))) /
         kTextColumns;
}

// The col + 1 leaves one column of margin on the left, and the scroll value is subtracted in
// pixels; with cw 7.5 and no scrolling, column 10 starts at 82.5.
qreal HexView::columnX(int col, qreal cw) const {
  return cw * (col + 1) - horizontalScrollBar()->value();
}

// The result is rounded to whole pixels for widget placement, and the frame width is added because
// the viewport sits inside the frame.
int HexView::textIndent() const {
  // One column of room in front of the text: the header's first pair stands one column
  // further right than the dump's.
  return static_cast<int>(std::lround(charWidth())) + frameWidth();
}

// The count is derived from the byte count alone; no line is formatted here.
int64_t HexView::lineCount() const {
  return HexLineCount(static_cast<int64_t>(bytes_.size()));
}

int64_t HexView::firstVisibleLine() const {
  return verticalScrollBar()->value();
}

// The ranges are updated before the value is set to 0, so the value lands inside the new range.
void HexView::setBytes(std::string bytes) {
  bytes_ = std::move(bytes);
  anchor_ = cursor_ = Pos{};
  updateScrollBars();
  verticalScrollBar()->setValue(0);
  viewport()->update();
}

// The maximum is lineCount - visible, so the last line can stand at the bottom; with a 400 px
// viewport, 16 px lines and 1000 lines, 25 are visible and the maximum is 975. The maximum is
// capped at INT32_MAX because the slider holds an int. The text width covers kTextColumns + 2
// columns, one of margin on each side: at cw 7.5 that is 600 px, and a 500 px viewport scrolls by
// up to 100.
void HexView::updateScrollBars() {
  const int visible = std::max(1, viewport()->height() / std::max(1, lineHeight()));
  const int64_t last = std::max<int64_t>(0, lineCount() - visible);
  verticalScrollBar()->setRange(0, static_cast<int>(std::min<int64_t>(last, INT32_MAX)));
  verticalScrollBar()->setPageStep(visible);
  const int textWidth = static_cast<int>(std::ceil((kTextColumns + 2) * charWidth()));
  horizontalScrollBar()->setRange(0, std::max(0, textWidth - viewport()->width()));
  horizontalScrollBar()->setPageStep(viewport()->width());
}

void HexView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  updateScrollBars();
}

void HexView::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  p.setFont(font());  // the font the columns are measured in
  p.fillRect(viewport()->rect(), palette().base());
  const int lh = lineHeight();
  const int ascent = QFontMetrics(font()).ascent();
  const int64_t first = firstVisibleLine();
  // The + 1 row covers a partly visible line at the bottom.
  const int rows = viewport()->height() / lh + 1;
  // The selection may have been made in either direction, so it is ordered first.
  const Pos from = std::min(anchor_, cursor_), to = std::max(anchor_, cursor_);
  const QColor normal = palette().text().color(), selected = palette().highlightedText().color();
  const qreal cw = charWidth();
  for (int r = 0; r < rows; ++r) {
    const int64_t line = first + r;
    if (line >= lineCount()) break;
    // Only this visible line is formatted.
    const std::string text = HexLine(bytes_, line);
    const int y = r * lh;
    int c0 = 0, c1 = 0;  // the selected columns of this line
    // A line inside a multi-line selection is highlighted from column 0 to the line end, and the
    // end lines only from or to their own column.
    if (!(from == to) && line >= from.line && line <= to.line) {
      c0 = line == from.line ? from.col : 0;
      c1 = line == to.line ? to.col : kTextColumns;
      if (c1 > c0)
        p.fillRect(QRectF(columnX(c0, cw), y, (c1 - c0) * cw, lh), palette().highlight());
    }
    // Each character drawn once, in its colour, each part starting at its own column: what
    // is selected, hit and copied is then the column the user sees, whatever the advance.
    const int bounds[] = {0, std::max(c0, 0), std::max(c1, c0), kTextColumns};
    // The parts are before, inside and after the selection; an unselected line has bounds {0, 0,
    // 0, 78} and draws only the third part, while a selection of columns 10 to 12 gives {0, 10,
    // 12, 78}.
    for (int part = 0; part < 3; ++part) {
      const int a = bounds[part], b = std::min(bounds[part + 1], kTextColumns);
      if (b <= a) continue;
      p.setPen(part == 1 ? selected : normal);
      p.drawText(QPointF(columnX(a, cw), y + ascent),
                 Latin1(text.substr(static_cast<size_t>(a), static_cast<size_t>(b - a))));
    }
  }
}

HexView::Pos HexView::posAt(const QPoint& pt) const {
  Pos pos;
  pos.line = firstVisibleLine() + std::max(0, pt.y()) / lineHeight();
  // The caret goes to the nearer edge of the character under the pointer.
  const qreal cw = charWidth();
  const qreal at = (pt.x() - columnX(0, cw)) / cw;
  // Rounding to the nearer edge: a fractional column of 10.4 gives 10 and 10.6 gives 11.
  pos.col = std::clamp(static_cast<int>(std::floor(at + 0.5)), 0, kTextColumns);
  if (pos.line >= lineCount()) {
    pos.line = std::max<int64_t>(0, lineCount() - 1);
    pos.col = kTextColumns;
  }
  return pos;
}

void HexView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  cursor_ = posAt(event->position().toPoint());
  // With Shift held, the anchor stays, so the click extends the existing selection.
  if (!(event->modifiers() & Qt::ShiftModifier)) anchor_ = cursor_;
  viewport()->update();
}

// Dragging past the top or the bottom scrolls one line per move event before the position is
// taken, so the selection follows the scrolled text.
void HexView::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return;
  const QPoint pt = event->position().toPoint();
  if (pt.y() < 0) verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
  if (pt.y() > viewport()->height())
    verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  cursor_ = posAt(pt);
  viewport()->update();
}

// An empty selection yields an empty string, which copy then leaves off the clipboard.
QString HexView::selectedText() const {
  Pos from = std::min(anchor_, cursor_), to = std::max(anchor_, cursor_);
  std::string out;
  for (int64_t line = from.line; line <= to.line && line < lineCount(); ++line) {
    std::string text = HexLine(bytes_, line);
    // This drops the line end, leaving kTextColumns characters, the same columns that paint draws.
    text.pop_back();
    const int c0 = line == from.line ? from.col : 0;
    const int c1 = line == to.line ? to.col : kTextColumns;
    // The line break goes between lines, never after the last one.
    if (line != from.line) out += '\n';
    if (c1 > c0) out += text.substr(static_cast<size_t>(c0), static_cast<size_t>(c1 - c0));
  }
  return Latin1(out);
}

void HexView::selectAll() {
  anchor_ = Pos{};
  // The selection ends at the end of the last line, so selectedText returns every line.
  cursor_ = Pos{std::max<int64_t>(0, lineCount() - 1), kTextColumns};
  viewport()->update();
}

void HexView::copy() const {
  const QString text = selectedText();
  if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

// With no bytes, nothing happens. Otherwise the offset is clamped to the last byte.
void HexView::scrollToOffset(int64_t offset) {
  if (bytes_.empty()) return;
  offset = std::clamp<int64_t>(offset, 0, static_cast<int64_t>(bytes_.size()) - 1);
  const int64_t line = offset / kHexBytesPerLine;
  // The slider clamps the value to its range, so near the end of the data the line shows below the
  // top.
  verticalScrollBar()->setValue(static_cast<int>(line));
  const int i = static_cast<int>(offset % kHexBytesPerLine);
  // The first eight pairs start at column 10, three columns apart, and the second eight start at
  // 36; byte 9 of a line gives columns 39 to 41, its two hex digits.
  anchor_ = Pos{line, i < 8 ? 10 + 3 * i : 36 + 3 * (i - 8)};
  cursor_ = Pos{line, anchor_.col + 2};
  viewport()->update();
}

void HexView::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    copy();
  } else if (event->matches(QKeySequence::SelectAll)) {
    selectAll();
  } else if (event->key() == Qt::Key_Home && (event->modifiers() & Qt::ControlModifier)) {
    // Ctrl+Home and Ctrl+End jump to the first and the last scroll positions.
    verticalScrollBar()->setValue(0);
  } else if (event->key() == Qt::Key_End && (event->modifiers() & Qt::ControlModifier)) {
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
  } else {
    // Arrows and page keys scroll as in a read-only text box.
    QAbstractScrollArea::keyPressEvent(event);
  }
}

void HexView::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  QAction* copyAction = menu.addAction(QStringLiteral("&Copy"));
  // Copy is offered only while the selection is not empty.
  copyAction->setEnabled(!(anchor_ == cursor_));
  QAction* all = menu.addAction(QStringLiteral("Select &All"));
  // exec blocks until the menu closes and returns the chosen action, or null when none was chosen,
  // in which case neither branch runs.
  QAction* chosen = menu.exec(event->globalPos());
  if (chosen == copyAction) copy();
  if (chosen == all) selectAll();
}

}  // namespace tolvarin
