// The one Qt application of a window test binary.
#pragma once

#include <QApplication>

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

}  // namespace tolvarin::testing
