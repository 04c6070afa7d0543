/*
 * A non-modal dialog with a text browser over a Close button. showTopic loads a local HTML page
 * into the browser, then shows, raises and activates the window, so the same window can be reused
 * for later topics.
 */
#include "gui/help_window.h"

#include <QDialogButtonBox>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace tolvarin {

HelpWindow::HelpWindow(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Tolvarin Help"));
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  browser_ = new QTextBrowser(this);
  // Links outside the help open in the desktop's browser; links between local pages load in this
  // browser.
  browser_->setOpenExternalLinks(true);
  layout->addWidget(browser_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  // Close only closes the dialog, which stays a child of its parent and can be found and shown
  // again.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
  layout->addWidget(buttons);
  resize(640, 560);
}

void HelpWindow::showTopic(const QString& path) {
  browser_->setSource(QUrl::fromLocalFile(path));
  show();
  raise();
  activateWindow();
}

}  // namespace tolvarin
