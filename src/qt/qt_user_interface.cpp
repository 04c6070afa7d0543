/*
 * Shows the program's message boxes, file choosers, the fill question, the wait cursor and the
 * status line with Qt widgets. Each public method wraps its matching Here method in OnGuiThread. A
 * worker thread therefore waits while the user-interface thread builds and runs the dialog, and
 * the user-interface thread itself calls directly. Nested setBusy calls share the busy_ counter
 * and the waitCursorShown_ flag, and preset_ answers one file choice without a dialog.
 */
#include "qt/qt_user_interface.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QThread>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

#include "core/message_table.h"
#include "qt/latin1.h"

namespace tolvarin {
namespace {

// An empty title falls back to the program name.
QString Title(const std::string& title) {
  return title.empty() ? QStringLiteral("Tolvarin") : Text(title);
}

// Icon::None, like any value the switch does not list, gives a box without an icon.
QMessageBox::Icon BoxIcon(Icon icon) {
  switch (icon) {
    case Icon::Information:
      return QMessageBox::Information;
    case Icon::Question:
      return QMessageBox::Question;
    case Icon::Exclamation:
      return QMessageBox::Warning;
    case Icon::Critical:
      return QMessageBox::Critical;
    case Icon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

QString FilterText(const std::vector<FileFilter>& filters) {
  QStringList parts;
  // Builds Qt's filter form, "Name (pattern)", joined by ";;". chooseFileHere builds the same form
  // for the preselected entry, and the two must match exactly.
  for (const auto& f : filters) parts << Text(f.name) + " (" + Text(f.pattern) + ")";
  return parts.join(";;");
}

bool AnyWindowOnScreen() {
  const QList<QWindow*> windows = QGuiApplication::topLevelWindows();
  // A window counts as on the screen once the windowing system reports it exposed.
  return std::any_of(windows.begin(), windows.end(), [](QWindow* w) { return w->isExposed(); });
}

}  // namespace

void QtUserInterface::messageHere(const std::string& text, Icon icon, const std::string& title) {
  QMessageBox box(BoxIcon(icon), Title(title), Text(text), QMessageBox::Ok, owner_);
  // Messages carry file names and downloaded values: never read them as markup.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

Answer QtUserInterface::askHere(const std::string& text, Buttons buttons, Icon icon,
                                Answer byDefault, const std::string& title) {
  QMessageBox box(BoxIcon(icon), Title(title), Text(text), QMessageBox::NoButton, owner_);
  box.setTextFormat(Qt::PlainText);
  auto add = [&](QMessageBox::StandardButton b, Answer a) {
    box.addButton(b);
    // A default button is set only when byDefault is one of the buttons added; otherwise none is
    // set here.
    if (a == byDefault) box.setDefaultButton(b);
  };
  switch (buttons) {
    case Buttons::Ok:
      add(QMessageBox::Ok, Answer::Ok);
      break;
    case Buttons::YesNo:
      add(QMessageBox::Yes, Answer::Yes);
      add(QMessageBox::No, Answer::No);
      break;
    case Buttons::AbortRetryIgnore:
      add(QMessageBox::Abort, Answer::Abort);
      add(QMessageBox::Retry, Answer::Retry);
      add(QMessageBox::Ignore, Answer::Ignore);
      break;
  }
  switch (box.exec()) {
    case QMessageBox::Yes:
      return Answer::Yes;
    case QMessageBox::No:
      return Answer::No;
    case QMessageBox::Abort:
      return Answer::Abort;
    case QMessageBox::Retry:
      return Answer::Retry;
    case QMessageBox::Ignore:
      return Answer::Ignore;
    case QMessageBox::Ok:
      return Answer::Ok;
    default:
      break;
  }
  // Closed with the window's close button: the safe answer.
  return buttons == Buttons::YesNo              ? Answer::No
         : buttons == Buttons::AbortRetryIgnore ? Answer::Abort
                                                : Answer::Ok;
}

FileChoice QtUserInterface::chooseFileHere(FileDialog kind, const std::string& title,
                                           const std::string& proposed,
                                           const std::vector<FileFilter>& filters,
                                           int firstFilter) {
  // A preset path serves one call only: it is returned without a dialog and then cleared.
  if (!preset_.empty()) {
    FileChoice c = FileChoice::Chosen(preset_);
    preset_.clear();
    return c;
  }
  const QString filterText = FilterText(filters);
  QString selected;
  if (firstFilter >= 0 && firstFilter < static_cast<int>(filters.size()))
    selected = Text(filters[firstFilter].name) + " (" + Text(filters[firstFilter].pattern) + ")";
  // The overwrite question is the operation's own, so the chooser does not ask it too.
  const QString path =
      kind == FileDialog::Open
          ? QFileDialog::getOpenFileName(owner_, Text(title), Text(proposed), filterText, &selected)
          : QFileDialog::getSaveFileName(owner_, Text(title), Text(proposed), filterText, &selected,
                                         QFileDialog::DontConfirmOverwrite);
  if (path.isEmpty()) return FileChoice::Cancelled();
  int chosen = 0;
  // The loop does not stop at the first match, so when one filter name is a prefix of another, the
  // later filter wins. For example, "Text" and "Text list" both match "Text list (*.txt)", and the
  // second is chosen; if no name matches, the index stays 0.
  for (size_t i = 0; i < filters.size(); ++i)
    if (selected.startsWith(Text(filters[i].name))) chosen = static_cast<int>(i);
  // The path is converted to the local 8-bit encoding that file names use on this system.
  return FileChoice::Chosen(path.toLocal8Bit().toStdString(), chosen);
}

FillChoice QtUserInterface::askFillHere(const std::string& question) {
  QDialog dialog(owner_);
  dialog.setWindowTitle(QStringLiteral("Tolvarin"));
  // Widgets parented to the dialog on the stack are deleted along with it when the function
  // returns.
  auto* icon = new QLabel(&dialog);
  icon->setPixmap(dialog.style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
  auto* text = new QLabel(Text(question), &dialog);
  // Uses the loaded language texts when there are any, and the built-in ones otherwise.
  auto tr = [&](int i) { return Text(texts_ ? (*texts_)[i] : BuiltInText(i)); };
  auto* sure = new QLabel(tr(74), &dialog);  // Are you Sure ?
  auto* cancel = new QPushButton(tr(71), &dialog);
  auto* ff = new QPushButton(tr(72), &dialog);
  auto* zero = new QPushButton(tr(73), &dialog);
  // Stays Cancel when the dialog is closed without pressing a button.
  FillChoice result = FillChoice::Cancel;
  QObject::connect(cancel, &QPushButton::clicked, &dialog, [&] {
    result = FillChoice::Cancel;
    dialog.accept();
  });
  QObject::connect(ff, &QPushButton::clicked, &dialog, [&] {
    result = FillChoice::FillFF;
    dialog.accept();
  });
  QObject::connect(zero, &QPushButton::clicked, &dialog, [&] {
    result = FillChoice::Fill00;
    dialog.accept();
  });
  auto* top = new QHBoxLayout;
  top->addWidget(icon, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->addWidget(text);
  texts->addWidget(sure);
  top->addLayout(texts);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(cancel);
  buttons->addWidget(ff);
  buttons->addWidget(zero);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addLayout(top);
  layout->addLayout(buttons);
  // The lambdas capture locals by reference; exec blocks until a button or a close ends the
  // dialog, so no lambda runs after return.
  dialog.exec();
  return result;
}

void QtUserInterface::setBusyHere(bool busy) {
  // busy_ counts nested calls, and the cursor can be set only on the outermost one. A window that
  // appears during a busy spell therefore gets no wait cursor until the next outermost call.
  if (busy) {
    // A wait cursor shows only over a window on the screen. Before the first one is there (the
    // file named at start loading) setting it would only read the cursor theme's animation and
    // send it to the display, and hold up the window's first paint.
    if (busy_++ == 0 && AnyWindowOnScreen()) {
      QApplication::setOverrideCursor(Qt::WaitCursor);
      waitCursorShown_ = true;
    }
  } else if (busy_ > 0 && --busy_ == 0 && waitCursorShown_) {
    QApplication::restoreOverrideCursor();
    waitCursorShown_ = false;
  }
}

template <typename F>
auto QtUserInterface::OnGuiThread(F f) -> decltype(f()) {
  QCoreApplication* app = QCoreApplication::instance();
  // With no application there is no event loop to wait for. On the user-interface thread itself, a
  // blocking queued call would deadlock waiting for itself, so f runs directly.
  if (!app || QThread::currentThread() == app->thread()) return f();
  using Result = decltype(f());
  if constexpr (std::is_void_v<Result>) {
    // BlockingQueuedConnection runs f on the application's thread and holds the caller until f
    // returns, so f's references to the caller's locals stay valid.
    QMetaObject::invokeMethod(app, f, Qt::BlockingQueuedConnection);
  } else {
    // Result must be default-constructible; it is overwritten with f's value before invokeMethod
    // returns.
    Result result{};
    QMetaObject::invokeMethod(
        app, [&] { result = f(); }, Qt::BlockingQueuedConnection);
    return result;
  }
}

void QtUserInterface::message(const std::string& text, Icon icon, const std::string& title) {
  OnGuiThread([&] { messageHere(text, icon, title); });
}

Answer QtUserInterface::ask(const std::string& text, Buttons buttons, Icon icon, Answer byDefault,
                            const std::string& title) {
  return OnGuiThread([&] { return askHere(text, buttons, icon, byDefault, title); });
}

FileChoice QtUserInterface::chooseFile(FileDialog kind, const std::string& title,
                                       const std::string& proposed,
                                       const std::vector<FileFilter>& filters, int firstFilter) {
  return OnGuiThread([&] { return chooseFileHere(kind, title, proposed, filters, firstFilter); });
}

FillChoice QtUserInterface::askFill(const std::string& question) {
  return OnGuiThread([&] { return askFillHere(question); });
}

void QtUserInterface::setBusy(bool busy) {
  OnGuiThread([&] { setBusyHere(busy); });
}

void QtUserInterface::showStatus(const std::string& action, const std::string& detail) {
  OnGuiThread([&] {
    // The sink may be unset, in which case the call does nothing.
    if (statusSink_) statusSink_(action, detail);
  });
}

// A worker thread has nothing to pump: the user-interface thread runs its own event loop.
void QtUserInterface::letPendingEventsThrough() {
  QCoreApplication* app = QCoreApplication::instance();
  if (app && QThread::currentThread() == app->thread()) QCoreApplication::processEvents();
}

}  // namespace tolvarin
