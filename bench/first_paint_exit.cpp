// Preloaded into a Qt Widgets program (LD_PRELOAD), ends the process as soon as its first window
// has been painted and shown: the first expose of a window, handled in full. Lets a benchmark
// time a program from launch to first paint as a whole process, without a hook in the program.
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWindow>
#include <unistd.h>

namespace {

struct ExitAfterFirstExpose : QObject {
  bool eventFilter(QObject* target, QEvent* event) override {
    if (event->type() != QEvent::Expose || !target->isWindowType()) return false;
    auto* window = static_cast<QWindow*>(target);
    if (!window->isExposed()) return false;
    // The window paints its widgets and puts them on the screen while it handles the expose.
    static_cast<QObject*>(window)->event(event);
    ::_exit(0);
  }
};

void Install() {
  QCoreApplication::instance()->installEventFilter(new ExitAfterFirstExpose);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(Install)
