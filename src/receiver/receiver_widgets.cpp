/*
 * Three painted Qt widgets for the receiver window: a progress strip, the segment bar and a round
 * lamp. Each keeps its own copy of what it was last given (percent and caption, one Segment per
 * position, lit or not) and repaints when a setter changes it. The segment bar turns mouse presses
 * into its `clicked` and `menuRequested` callbacks and answers tooltip events from the tooltip
 * text of the segment under the pointer. None of them reads any other state when it paints.
 */
#include "receiver/receiver_widgets.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace tolvarin::receiver {

ProgressStrip::ProgressStrip(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize ProgressStrip::sizeHint() const {
  return {300, fontMetrics().height() + 8};
}

void ProgressStrip::setProgress(int percent, const QString& text) {
  // Clamping keeps the fill inside the strip: 150 is painted as 100.
  percent_ = std::clamp(percent, 0, 100);
  text_ = text;
  update();
}

void ProgressStrip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Shrinking by one pixel keeps drawRect's outline inside the widget.
  const QRect r = rect().adjusted(0, 0, -1, -1);
  const QColor navy(0x00, 0x00, 0x80);
  p.fillRect(r, Qt::white);
  // Integer fill width: with r.width() 299 at 50 percent, the fill is 149 pixels.
  const int fill = r.width() * percent_ / 100;
  const QRect filled(r.left(), r.top(), fill, r.height());
  p.fillRect(filled, navy);
  // The caption in navy on white, and in white where the fill lies under it.
  p.setPen(navy);
  p.drawText(r, Qt::AlignCenter, text_);
  // The second pass is clipped to the filled part, so only the caption over the fill turns white.
  // save/restore lifts the clip before the border is drawn.
  p.save();
  p.setClipRect(filled);
  p.setPen(Qt::white);
  p.drawText(r, Qt::AlignCenter, text_);
  p.restore();
  p.setPen(palette().mid().color());
  p.drawRect(r);
}

SegmentBar::SegmentBar(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setMouseTracking(true);
}

QSize SegmentBar::sizeHint() const {
  return {17 * 22, 22};
}

QRect SegmentBar::segmentRect(int s) const {
  const int w = width();
  // Integer splitting lets the segments tile the full width with the last one ending at `w`. The
  // minus one leaves a gap pixel for each outline.
  const int x0 = s * w / kSegmentCount, x1 = (s + 1) * w / kSegmentCount;
  return {x0, 0, x1 - x0 - 1, height() - 1};
}

int SegmentBar::segmentAt(const QPoint& p) const {
  if (!rect().contains(p)) return -1;
  for (int s = 0; s < kSegmentCount; ++s)
    if (segmentRect(s).adjusted(0, 0, 1, 1).contains(p)) return s;
  return -1;
}

void SegmentBar::setSegment(int s, const Segment& segment) {
  // An out-of-range index is ignored. Only that segment's area, gap included, is repainted.
  if (s < 0 || s >= kSegmentCount) return;
  segments_[static_cast<size_t>(s)] = segment;
  update(segmentRect(s).adjusted(0, 0, 1, 1));
}

void SegmentBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  for (int s = 0; s < kSegmentCount; ++s) {
    const Segment& seg = segments_[static_cast<size_t>(s)];
    QColor fill;
    switch (seg.state) {
      case SegmentState::Selected:
        fill = QColor(0x2e, 0x7d, 0x32);  // green: will be written or compared
        break;
      case SegmentState::SelectedLocked:
        fill = QColor(0x81, 0xc7, 0x84);
        break;
      case SegmentState::Unselected:
        fill = QColor(0xe0, 0xe0, 0xe0);
        break;
      case SegmentState::UnselectedLocked:
        fill = QColor(0xb0, 0xb0, 0xb0);
        break;
      case SegmentState::Done:
        fill = QColor(0x15, 0x65, 0xc0);  // blue: done
        break;
    }
    const QRect r = segmentRect(s);
    p.fillRect(r, fill);
    p.setPen(seg.clickable ? palette().dark().color() : palette().mid().color());
    p.drawRect(r);
    if (s == 4) {  // the end of the data area
      p.setPen(QPen(palette().text().color(), 2));
      // The divider sits in the gap pixel right after segment 4, across the full height.
      p.drawLine(r.right() + 1, 0, r.right() + 1, height());
    }
  }
}

void SegmentBar::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (event->button() == Qt::LeftButton) {
    const int s = segmentAt(at);
    // A left press off any segment, or with no `clicked` handler set, does nothing.
    if (s >= 0 && clicked) clicked(s);
  } else if (event->button() == Qt::RightButton && menuRequested) {
    menuRequested(mapToGlobal(at));
  }
}

bool SegmentBar::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const int s = segmentAt(help->pos());
    const std::string& tip = s >= 0 ? segments_[static_cast<size_t>(s)].tooltip : std::string();
    if (tip.empty())
      QToolTip::hideText();
    else
      QToolTip::showText(help->globalPos(),
                         QString::fromLatin1(tip.data(), static_cast<qsizetype>(tip.size())), this);
    // Returning true stops the default tooltip handling. An empty tooltip hides any tip already
    // shown.
    return true;
  }
  return QWidget::event(event);
}

// Unlit, the lamp shows its colour darkened with darker(300).
Lamp::Lamp(QColor lit, QWidget* parent) : QWidget(parent), color_(lit) {
  setFixedSize(16, 16);
}

void Lamp::setLit(bool lit) {
  lit_ = lit;
  update();
}

void Lamp::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(palette().dark().color());
  p.setBrush(lit_ ? color_ : color_.darker(300));
  // The inset keeps the antialiased edge inside the fixed 16 by 16 area.
  p.drawEllipse(rect().adjusted(1, 1, -2, -2));
}

}  // namespace tolvarin::receiver
