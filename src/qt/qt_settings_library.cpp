// The settings store as a library the command line opens on first use, so that its commands
// that only read settings start without the toolkit.
#include "qt/qt_settings_store.h"

extern "C" __attribute__((visibility("default"))) tolvarin::SettingsStore*
tolvarin_open_user_settings() {
  return new tolvarin::QtSettingsStore();
}
