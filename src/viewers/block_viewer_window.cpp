/*
 * Builds a modeless dialog that deletes itself on close, with a hex tab and, for list blocks, a
 * decoded list tab, all filled from ShowBlock. The widgets are made first and their texts set
 * afterwards, so if ShowBlock fails the window still opens, empty, after an error message.
 * goToOffset scrolls the hex view to a typed offset. compareWithFile compares the stored document
 * copy with a chosen file and shows the report in a child window.
 */
#include "viewers/block_viewer_window.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <exception>
#include <new>

#include "core/text_format.h"
#include "lists/comparison.h"
#include "qt/latin1.h"
#include "viewers/hex_view.h"

namespace tolvarin {
BlockViewerWindow::BlockViewerWindow(const Services& svc, const Document& doc,
                                     const ListOptions& options, int k, bool wholeArea,
                                     QWidget* parent)
    : QDialog(parent), svc_(svc), shown_(doc), block_(k), wholeArea_(wholeArea) {
  // Qt deletes the window when it closes, so a caller must not keep its pointer after that.
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  BusyPointer busy(svc.ui);
  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);

  auto* layout = new QVBoxLayout(this);
  tabs_ = new QTabWidget(this);
  layout->addWidget(tabs_, 1);

  auto* hexPage = new QGroupBox(tabs_);
  auto* hexLayout = new QVBoxLayout(hexPage);
  hexHeader_ = new QLabel(hexPage);
  hexHeader_->setFont(fixed);
  hex_ = new HexView(hexPage);
  hexHeader_->setIndent(0);
  // Indents the header by the hex view's text indent so its column labels line up with the dump.
  hexHeader_->setContentsMargins(hex_->textIndent(), 0, 0, 0);
  hexLayout->addWidget(hexHeader_);
  hexLayout->addWidget(hex_, 1);
  auto* goRow = new QHBoxLayout;
  auto* goLabel = new QLabel(QStringLiteral("&Go to offset (hex):"), hexPage);
  goTo_ = new QLineEdit(hexPage);
  goTo_->setMaxLength(8);
  // Eight hex digits fit in the field, which is as wide as nine fixed-width zeros plus 12 pixels.
  goTo_->setFixedWidth(QFontMetrics(fixed).horizontalAdvance(QStringLiteral("000000000")) + 12);
  goTo_->setFont(fixed);
  goLabel->setBuddy(goTo_);
  goRow->addWidget(goLabel);
  goRow->addWidget(goTo_);
  goRow->addStretch(1);
  hexLayout->addLayout(goRow);
  connect(goTo_, &QLineEdit::returnPressed, this, [this] { goToOffset(goTo_->text()); });

  auto* listPage = new QGroupBox(tabs_);
  auto* listLayout = new QVBoxLayout(listPage);
  listHeader_ = new QLabel(listPage);
  listHeader_->setFont(fixed);
  list_ = new QListWidget(listPage);
  list_->setFont(fixed);
  list_->setUniformItemSizes(true);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  listHeader_->setContentsMargins(list_->frameWidth() + 2, 0, 0, 0);
  listLayout->addWidget(listHeader_);
  listLayout->addWidget(list_, 1);

  auto* close = new QPushButton(this);
  // Neither button is an auto-default, so Enter in the offset field does not also close the dialog
  // or start a compare.
  close->setAutoDefault(false);
  connect(close, &QPushButton::clicked, this, &QDialog::close);
  compare_ = new QPushButton(QStringLiteral("Compare &with file…"), this);
  compare_->setAutoDefault(false);
  connect(compare_, &QPushButton::clicked, this, [this] { compareWithFile(); });
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(compare_);
  bottom->addStretch(1);
  bottom->addWidget(close);
  layout->addLayout(bottom);

  BlockView view;
  // Errors are reported but not rethrown; view then stays default-built, so the window shows no
  // bytes and no list tab.
  try {
    view = ShowBlock(svc, doc, options, k, wholeArea);
  } catch (const std::bad_alloc&) {
    svc.ui.message(svc.T(msg::kErrorNumber) + " " + SignedNumber(7) + kCrLf +
                       "Out of memory while making the hex view.",
                   Icon::Critical, svc.T(msg::kErrorEncountered));
  } catch (const std::exception& e) {
    svc.ui.message(svc.T(msg::kErrorNumber) + " " + SignedNumber(5) + kCrLf + e.what(),
                   Icon::Critical, svc.T(msg::kErrorEncountered));
  }
  // An empty title means ShowBlock failed, so the translated viewer name is used instead.
  setWindowTitle(Text(view.title.empty() ? svc.T(msg::kBlockViewer) : view.title));
  close->setText(Text(svc.T(msg::kClose)));
  hexPage->setTitle(Text(view.frameCaption));
  listPage->setTitle(Text(view.frameCaption));
  hexHeader_->setText(Text(svc.T(msg::kHexHeader)));
  tabs_->addTab(hexPage, Text(svc.T(msg::kViewAsHex)));
  hex_->setBytes(std::move(view.bytes));
  if (view.listTab) {
    listHeader_->setText(Text(view.listHeader));
    for (const auto& line : view.listLines) list_->addItem(Text(line));
    tabs_->addTab(listPage, Text(view.listTabCaption));
    // When the list tab exists it is shown first; the hex tab stays at index 0.
    tabs_->setCurrentIndex(1);
  } else {
    // Without a list tab the unused page is hidden, while tabs_ still owns it as a child.
    listPage->hide();
  }
  const int width = QFontMetrics(fixed).horizontalAdvance(QString(84, QLatin1Char('0')));
  resize(width + 60, 560);
}

bool BlockViewerWindow::goToOffset(const QString& hex) {
  bool ok = false;
  // Surrounding spaces are allowed; for example "1A0" gives 416, which is accepted only if it is
  // below the shown byte count.
  const qlonglong offset = hex.trimmed().toLongLong(&ok, 16);
  if (!ok || offset < 0 || offset >= static_cast<qlonglong>(hex_->bytes().size())) {
    // On a bad value the text is selected for retyping and the view does not move.
    goTo_->selectAll();
    return false;
  }
  tabs_->setCurrentIndex(0);
  hex_->scrollToOffset(offset);
  hex_->setFocus();
  return true;
}

QPlainTextEdit* BlockViewerWindow::compareWithFile() {
  const FileChoice choice =
      svc_.ui.chooseFile(FileDialog::Open, "Compare with file", shown_.currentFileName,
                         {{"Bin Files", "*.bin"}, {"All Files", "*"}}, 0);
  // A cancelled dialog or an empty path compares nothing and returns null.
  if (choice.outcome != FileChoice::Outcome::Chosen || choice.path.empty()) return nullptr;
  CompareInput other;
  Comparison result;
  std::string error;
  {
    BusyPointer busy(svc_.ui);
    // The comparison runs only when the file was read; either step reports failure through error.
    if (ReadCompareInput(choice.path, svc_.texts, other, error))
      CompareBlockWithFile(shown_, block_, wholeArea_, other, result, error);
  }
  if (!error.empty()) {
    svc_.ui.message(error, Icon::Exclamation);
    return nullptr;
  }
  // The report is a child of the viewer, so it goes when the viewer is deleted, and it also
  // deletes itself on close.
  auto* window = new QDialog(this);
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setWindowTitle(QStringLiteral("Compare with ") + QString::fromStdString(choice.path));
  auto* layout = new QVBoxLayout(window);
  auto* text = new QPlainTextEdit(window);
  text->setReadOnly(true);
  text->setLineWrapMode(QPlainTextEdit::NoWrap);
  text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // The report's names are UTF-8 already.
  text->setPlainText(QString::fromStdString(FormatComparison(result, false)));
  layout->addWidget(text);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, window);
  connect(buttons, &QDialogButtonBox::rejected, window, &QDialog::close);
  layout->addWidget(buttons);
  window->resize(width(), 400);
  window->show();
  return text;
}

}  // namespace tolvarin
