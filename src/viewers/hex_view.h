// A read-only hex text view that formats only the lines on screen, so a 2 MB image opens at
// once. Selection, copying, keyboard scrolling and a monospaced font work as in a text box.
#pragma once

#include <QAbstractScrollArea>
#include <string>

namespace tolvarin {

class HexView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  explicit HexView(QWidget* parent = nullptr);

  void setBytes(std::string bytes);
  const std::string& bytes() const { return bytes_; }
  int64_t lineCount() const;
  int64_t firstVisibleLine() const;
  // Scrolls the line holding offset to the top and selects that byte's hex pair.
  void scrollToOffset(int64_t offset);
  // The selected text, lines separated by "\n"; everything after selectAll.
  QString selectedText() const;
  void selectAll();
  void copy() const;
  // Pixels from the view's left edge to the first hex column: the header lines up with it.
  int textIndent() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  struct Pos {
    int64_t line = 0;
    int col = 0;
    bool operator<(const Pos& o) const { return line < o.line || (line == o.line && col < o.col); }
    bool operator==(const Pos& o) const { return line == o.line && col == o.col; }
  };
  Pos posAt(const QPoint& p) const;
  void updateScrollBars();
  int lineHeight() const;
  qreal charWidth() const;
  // Where column col starts, in the viewport's pixels, for the column width cw.
  qreal columnX(int col, qreal cw) const;

  std::string bytes_;
  Pos anchor_, cursor_;
};

}  // namespace tolvarin
