// The one Qt application of a window test binary.
#pragma once

#include <QApplication>
#include <QWidget>
#include <cstdlib>

#include "qt/plain_text.h"

namespace tolvarin::testing {

inline QApplication& App() {
  static int argc = 1;
  static char name[] = "window_tests";
  static char* argv[] = {name, nullptr};
  // Never destroyed: tearing the application down after main has returned crashes the xcb
  // platform, which the screenshots run on.
  static QApplication* app = [] {
    auto* a = new QApplication(argc, argv);
    InstallPlainTextGuard(*a);
    return a;
  }();
  return *app;
}

// scripts/screenshots.sh renders the windows for the README through the window tests: with
// TOLVARIN_SCREENSHOT_DIR set, the widget is shown and saved there as name.
inline void SaveScreenshot(QWidget& w, const char* name) {
  if (const char* dir = std::getenv("TOLVARIN_SCREENSHOT_DIR")) {
    w.show();
    QCoreApplication::processEvents();
    w.grab().save(QString::fromLocal8Bit(dir) + "/" + name);
  }
}

}  // namespace tolvarin::testing
