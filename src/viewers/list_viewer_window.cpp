/*
 * Builds the TCS/TPT viewer, a non-modal dialog that deletes itself when closed. It puts two
 * framed lists side by side, each a fixed-font header label over a list of decoded lines, with a
 * Close button below them on the right. ListFrame creates one frame inside the given layout and
 * returns its list, so the window can keep both lists for tcsList and tptList.
 */
#include "viewers/list_viewer_window.h"

#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "qt/latin1.h"

namespace tolvarin {
namespace {

QListWidget* ListFrame(QWidget* parent, QLayout* into, const ListFileView& file,
                       const std::string& header) {
  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  auto* frame = new QGroupBox(parent);
  // A long path would widen the window past the screen: the caption is shortened in the middle
  // to the width of the list's lines, and the whole path is the frame's tool tip.
  const int room = QFontMetrics(fixed).horizontalAdvance(
      QString(static_cast<int>(header.size()), QLatin1Char('0')));
  frame->setTitle(frame->fontMetrics().elidedText(Text(file.caption), Qt::ElideMiddle, room));
  frame->setToolTip(Text(file.caption));
  auto* layout = new QVBoxLayout(frame);
  auto* label = new QLabel(Text(header), frame);
  label->setFont(fixed);
  auto* list = new QListWidget(frame);
  list->setFont(fixed);
  // Uniform item sizes give every row the same height, so a long list is laid out without
  // measuring each item.
  list->setUniformItemSizes(true);
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // The label is indented by the list's frame width plus 2 pixels so the header columns stand over
  // the item text.
  label->setContentsMargins(list->frameWidth() + 2, 0, 0, 0);
  for (const auto& line : file.lines) list->addItem(Text(line));
  layout->addWidget(label);
  layout->addWidget(list, 1);
  into->addWidget(frame);
  return list;
}

}  // namespace

ListViewerWindow::ListViewerWindow(const ListViewerContent& c, QWidget* parent) : QDialog(parent) {
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  setWindowTitle(Text(c.title));
  auto* layout = new QVBoxLayout(this);
  auto* lists = new QHBoxLayout;
  tcs_ = ListFrame(this, lists, c.tcs, c.tcsHeader);
  tpt_ = ListFrame(this, lists, c.tpt, c.tptHeader);
  layout->addLayout(lists, 1);
  auto* close = new QPushButton(Text(c.closeCaption), this);
  // The button is not made the default when it has focus.
  close->setAutoDefault(false);
  connect(close, &QPushButton::clicked, this, &QDialog::close);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(close);
  layout->addLayout(bottom);
  // The starting width is 130 fixed-font columns plus 160 pixels for frames and margins, and the
  // height is 520 pixels.
  const int chars = QFontMetrics(QFontDatabase::systemFont(QFontDatabase::FixedFont))
                        .horizontalAdvance(QString(70 + 60, QLatin1Char(0x30)));
  resize(chars + 160, 520);
}

}  // namespace tolvarin
