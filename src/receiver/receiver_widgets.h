// The drawn parts of the Receiver I/O window: the progress bar, the segment bar and a lamp.
#pragma once

#include <QWidget>
#include <array>
#include <functional>

#include "receiver/receiver_engine.h"

namespace tolvarin::receiver {

// White background, navy fill over the percentage, the caption centred and shown inverted
// where the fill lies under it.
class ProgressStrip : public QWidget {
  Q_OBJECT
 public:
  explicit ProgressStrip(QWidget* parent = nullptr);
  void setProgress(int percent, const QString& text);
  int percent() const { return percent_; }
  QString text() const { return text_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int percent_ = 0;
  QString text_;
};

// The 17 segments over the flash, drawn by state; left clicks and the menu act through the
// callbacks the window gives.
class SegmentBar : public QWidget {
  Q_OBJECT
 public:
  explicit SegmentBar(QWidget* parent = nullptr);
  void setSegment(int s, const Segment& segment);
  const Segment& segment(int s) const { return segments_[static_cast<size_t>(s)]; }
  // The segment under a point of the bar, -1 outside.
  int segmentAt(const QPoint& p) const;
  QRect segmentRect(int s) const;
  QSize sizeHint() const override;

  std::function<void(int)> clicked;                  // left button on segment s
  std::function<void(const QPoint&)> menuRequested;  // right button, global position

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;  // tooltips per segment

 private:
  std::array<Segment, kSegmentCount> segments_{};
};

// A round lamp: lit or dark.
class Lamp : public QWidget {
  Q_OBJECT
 public:
  explicit Lamp(QColor lit, QWidget* parent = nullptr);
  void setLit(bool lit);
  bool lit() const { return lit_; }
  QSize sizeHint() const override { return {16, 16}; }

 signals:
  void clicked();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override { emit clicked(); }

 private:
  QColor color_;
  bool lit_ = false;
};

}  // namespace tolvarin::receiver
