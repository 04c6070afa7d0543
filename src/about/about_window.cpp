/*
 * Builds the modal About dialog from message-table texts and routes its links and buttons to four
 * public action methods. The contact links and the system information tool all open through the
 * Launcher, and every message goes through the Services user interface. The tool path given to the
 * constructor decides both whether "System Info..." is shown and what startSystemInformation
 * starts. FindSystemInformationTool is how a caller obtains that path.
 */
#include "about/about_window.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "qt/latin1.h"

namespace tolvarin {
namespace {

// The href is a fixed placeholder that no handler reads: each link's target is decided by the slot
// its linkActivated signal is connected to. The caption is HTML-escaped because the label renders
// rich text, so a '<' or '&' in it shows literally.
QLabel* Link(const QString& caption, const QString& objectName, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(objectName);
  label->setTextFormat(Qt::RichText);
  label->setText("<a href=\"open\">" + caption.toHtmlEscaped() + "</a>");
  label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  return label;
}

}  // namespace

// The names are tried in order and the first executable found on the search path wins, so the
// order sets the preference when several are installed. The path is converted to the local 8-bit
// encoding for std::string callers.
std::string FindSystemInformationTool() {
  for (const char* name : {"hardinfo2", "hardinfo", "kinfocenter"}) {
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (!path.isEmpty()) return path.toLocal8Bit().toStdString();
  }
  return {};
}

AboutWindow::AboutWindow(const Services& svc, Launcher& launcher, std::string systemInfoTool,
                         QWidget* parent)
    : QDialog(parent), svc_(svc), launcher_(launcher), systemInfoTool_(std::move(systemInfoTool)) {
  setModal(true);
  setWindowTitle(Text(svc.T(msg::kAboutTitle)));
  // Without a parent the dialog keeps the application's default icon.
  if (parent) setWindowIcon(parent->windowIcon());

  auto* logo = new QLabel(this);
  logo->setObjectName("Logo");
  logo->setPixmap(QPixmap(QStringLiteral(":/tolvarin/tolvarin-48.png")));
  logo->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

  auto* version = new QLabel(this);
  version->setObjectName("lblVersion");
  version->setText(
      Text(svc.T(msg::kVersionWord) + " " + TOLVARIN_VERSION + "\n\n" + kVersionComment));
  auto* description = new QLabel(this);
  description->setObjectName("lblDesc");
  description->setText(Text(svc.T(msg::kWelcome) + "\n\n" + svc.T(msg::kIntroduction) + "\n\n" +
                            svc.T(msg::kCheckResultsWarning)));
  auto* translator = new QLabel(Text(svc.T(msg::kTranslatorCredit)), this);
  translator->setObjectName("lblTran");
  auto* disclaimer = new QLabel(Text(svc.T(msg::kDisclaimer)), this);
  disclaimer->setObjectName("lblDisclaimer");
  disclaimer->setFrameShape(QFrame::StyledPanel);
  disclaimer->setMargin(6);
  // Plain text keeps markup characters in translated texts from being interpreted. Word wrap lets
  // long translations break within the 520-pixel minimum width.
  for (QLabel* l : {version, description, translator, disclaimer}) {
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
  }

  auto* contacts = new QGridLayout;
  auto* web = new QLabel(Text(svc.T(msg::kWebsiteLabel)), this);
  web->setObjectName("lblWeb1");
  auto* mail = new QLabel(Text(svc.T(msg::kEmailLabel)), this);
  mail->setObjectName("lblEmail1");
  QLabel* url = Link(QString::fromLatin1(kWebsite), "lblurl", this);
  QLabel* email = Link(QString::fromLatin1(kEmail), "lblemail", this);
  QLabel* credits = Link(QStringLiteral("Credits"), "LblHexview", this);
  contacts->addWidget(web, 0, 0);
  contacts->addWidget(url, 0, 1);
  contacts->addWidget(mail, 1, 0);
  contacts->addWidget(email, 1, 1);
  contacts->addWidget(credits, 2, 1);
  // Column 1 takes the spare width, so the links line up after the widest caption.
  contacts->setColumnStretch(1, 1);
  connect(url, &QLabel::linkActivated, this, [this] { openWebsite(); });
  connect(email, &QLabel::linkActivated, this, [this] { openEmail(); });
  connect(credits, &QLabel::linkActivated, this, [this] { showCredits(); });

  ok_ = new QPushButton(Text(svc.T(msg::kOk)), this);
  ok_->setObjectName("CmdOK");
  // OK is the default button, so Enter accepts the dialog. autoDefault is off on the other button
  // so that Enter still means OK when it has focus.
  ok_->setDefault(true);
  sysInfo_ = new QPushButton(Text(svc.T(msg::kSystemInfo)), this);
  sysInfo_->setObjectName("cmdSysInfo");
  sysInfo_->setAutoDefault(false);
  // Without a system information tool on this desktop there is nothing to offer.
  sysInfo_->setVisible(!systemInfoTool_.empty());
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(sysInfo_, &QPushButton::clicked, this, [this] { startSystemInformation(); });

  auto* text = new QVBoxLayout;
  text->addWidget(version);
  text->addSpacing(6);
  text->addWidget(description);
  text->addSpacing(6);
  text->addWidget(translator);
  text->addSpacing(6);
  text->addLayout(contacts);
  auto* top = new QHBoxLayout;
  top->addWidget(logo, 0, Qt::AlignTop);
  top->addSpacing(12);
  top->addLayout(text, 1);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(ok_);
  buttons->addWidget(sysInfo_);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(disclaimer, 1);
  bottom->addLayout(buttons);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addSpacing(8);
  layout->addLayout(bottom);
  setMinimumWidth(520);
}

void AboutWindow::openWebsite() {
  // Neither the website nor the mail link passes arguments, and both use "/" as the working
  // folder.
  launcher_.open(kWebsite, {}, "/");
}

void AboutWindow::openEmail() {
  launcher_.open(std::string("mailto:") + kEmail, {}, "/");
}

// The credits are fixed English text, not taken from the message table, and break lines with CR
// LF.
void AboutWindow::showCredits() {
  svc_.ui.message(
      "Tolvarin is built with Qt 6 (The Qt Company, LGPL 3) and tested with GoogleTest.\r\n"
      "Thanks to the technicians who tried it on their receivers and reported back.",
      Icon::Information, "Credits");
}

// The empty-path guard matters because the method is public and can be called while the button is
// hidden. An empty path gives the same message as a launch that did not start.
void AboutWindow::startSystemInformation() {
  const LaunchResult r = systemInfoTool_.empty() ? LaunchResult::Failed(kLaunchFileNotFound)
                                                 : launcher_.open(systemInfoTool_, {}, {});
  if (!r.started) svc_.ui.message(svc_.T(msg::kSystemInfoUnavailable), Icon::Information);
}

}  // namespace tolvarin
