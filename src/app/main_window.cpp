/*
 * Builds the main window: a file-management group with file, size, status and type labels and the
 * Load Bin button sits above a block list in a fixed-width font, and Qt parents own every widget.
 * The window keeps no data of its own. refresh redraws the list, size and type from the
 * controller's document and form state, and showStatus redraws the status bar and the file and
 * changed labels. The only value it writes back is the selected row, which goes into
 * form().selectedBlock. Loading goes through the controller, and refresh follows it.
 */
#include "app/main_window.h"

#include <QFont>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "config/setting_keys.h"
#include "core/block_table.h"
#include "core/data_files.h"

namespace tolvarin {
namespace {
// Each byte becomes one Latin-1 character.
QString Text(const std::string& s) {
  return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}
// "&Load Bin" style texts keep their accelerator; labels like "File :" are used as they are.
}  // namespace

// Example: "C:\data\flash.bin" gives "flash.bin", and a name with no separator gives an empty
// string. A part of 51 or more characters becomes its first 3 characters, "..." and its last 44,
// which is 50 characters in all.
std::string FileFieldText(const std::string& name) {
  const size_t sep = name.find_last_of("/\\");
  std::string part = sep == std::string::npos ? std::string() : name.substr(sep + 1);
  if (part.size() >= 51) part = part.substr(0, 3) + "..." + part.substr(part.size() - 44);
  return part;
}

MainWindow::MainWindow(AppController& app, QWidget* parent) : QMainWindow(parent), app_(app) {
  const Services& ws = app.services();
  setWindowTitle(QStringLiteral("Tolvarin v" TOLVARIN_VERSION));
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);

  auto* files = new QGroupBox(Text(ws.T(msg::kFileManagement)), central);  // File Management
  auto* form = new QFormLayout;
  file_ = new QLabel(files);
  size_ = new QLabel(files);
  status_ = new QLabel(QStringLiteral("-"), files);
  type_ = new QLabel(files);
  form->addRow(Text(ws.T(msg::kFileFieldLabel)), file_);
  form->addRow(Text(ws.T(msg::kSizeLabel)), size_);
  form->addRow(Text(ws.T(msg::kStatusLabel)), status_);
  form->addRow(Text(ws.T(msg::kFiletypeLabel)), type_);
  load_ = new QPushButton(Text(ws.T(msg::kLoadBinCaption)), files);
  load_->setToolTip(Text(ws.T(msg::kLoadBinTip)));
  auto* filesLayout = new QVBoxLayout(files);
  filesLayout->addLayout(form);
  filesLayout->addWidget(load_, 0, Qt::AlignLeft);
  layout->addWidget(files);

  list_ = new QListWidget(central);
  list_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  list_->setMinimumHeight(170);
  layout->addWidget(list_, 1);
  setCentralWidget(central);
  statusBar()->showMessage(QStringLiteral("..."));
  resize(520, 420);

  connect(load_, &QPushButton::clicked, this, &MainWindow::loadBin);
  connect(list_, &QListWidget::currentRowChanged, this,
          [this](int row) { app_.form().selectedBlock = row; });
}

void MainWindow::loadBin() {
  app_.LoadBin();
  refresh();
}

void MainWindow::refresh() {
  list_->clear();
  const Document& doc = app_.document();
  // The selection is read before the list is cleared and set again afterwards. setCurrentRow then
  // writes the same row back through the connected lambda.
  const int selected = app_.form().selectedBlock;
  for (const auto& line : doc.blockList) list_->addItem(Text(line));
  if (selected >= 0) list_->setCurrentRow(selected);
  size_->setText(Text(app_.form().sizeField));
  type_->setText(Text(doc.fileTypeDisplay));
}

void MainWindow::showStatus(const std::string& action, const std::string& detail) {
  std::string text = action;
  // Example: action "Reading" with detail "TCS" gives "Reading TCS...". An empty text falls back
  // to the file name, then to "...".
  if (!detail.empty()) text = action + " " + detail + "...";
  const Document& doc = app_.document();
  if (text.empty()) text = doc.currentFileName;
  if (text.empty()) text = "...";
  statusBar()->showMessage(Text(text));
  file_->setText(Text(FileFieldText(doc.currentFileName)));
  // "File changed" is shown only when a file name is set and there are unsaved changes.
  status_->setText(!doc.currentFileName.empty() && doc.dataChanged
                       ? Text(app_.services().T(msg::kFileChanged))
                       : QStringLiteral("-"));
}

}  // namespace tolvarin
