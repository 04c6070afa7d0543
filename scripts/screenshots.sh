#!/usr/bin/env bash
# (Fontconfig keeps a few bytes until exit; LeakSanitizer is off for these runs.)
# Renders the main window in both layouts with a sample image, the viewers and the Configuration
# and About windows to docs/ (for the README), at 96 dpi and at QT_SCALE_FACTOR=1.5. Needs a
# build in build-test (./test.sh makes one).
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p docs /tmp/tolvarin-shots-150
ASAN_OPTIONS=detect_leaks=0 TOLVARIN_SCREENSHOT_DIR="$PWD/docs" xvfb-run -a -s "-screen 0 1600x1200x24 -dpi 96" \
  build-test/tests/gui/gui_tests --gtest_filter=MainWindow.FirstStart* >/dev/null 2>&1 || true
ASAN_OPTIONS=detect_leaks=0 QT_SCALE_FACTOR=1.5 TOLVARIN_SCREENSHOT_DIR=/tmp/tolvarin-shots-150 \
  xvfb-run -a -s "-screen 0 2400x1800x24 -dpi 96" \
  build-test/tests/gui/gui_tests --gtest_filter=MainWindow.FirstStart* >/dev/null 2>&1 || true
ASAN_OPTIONS=detect_leaks=0 TOLVARIN_SCREENSHOT_DIR="$PWD/docs" xvfb-run -a -s "-screen 0 1600x1200x24 -dpi 96" \
  build-test/tests/viewers/viewer_window_tests >/dev/null 2>&1 || true
ASAN_OPTIONS=detect_leaks=0 QT_SCALE_FACTOR=1.5 TOLVARIN_SCREENSHOT_DIR=/tmp/tolvarin-shots-150 \
  xvfb-run -a -s "-screen 0 2400x1800x24 -dpi 96" \
  build-test/tests/viewers/viewer_window_tests >/dev/null 2>&1 || true
ASAN_OPTIONS=detect_leaks=0 TOLVARIN_BUILD_DIR="$PWD/build-test" TOLVARIN_SCREENSHOT_DIR="$PWD/docs" \
  xvfb-run -a -s "-screen 0 1600x1200x24 -dpi 96" \
  build-test/tests/receiver/receiver_window_tests --gtest_filter='*Abort*:RxDeviceChoice.AFirstStart*' >/dev/null 2>&1 || true
ASAN_OPTIONS=detect_leaks=0 QT_SCALE_FACTOR=1.5 TOLVARIN_BUILD_DIR="$PWD/build-test" \
  TOLVARIN_SCREENSHOT_DIR=/tmp/tolvarin-shots-150 xvfb-run -a -s "-screen 0 2400x1800x24 -dpi 96" \
  build-test/tests/receiver/receiver_window_tests --gtest_filter='*Abort*:RxDeviceChoice.AFirstStart*' >/dev/null 2>&1 || true
ASAN_OPTIONS=detect_leaks=0 TOLVARIN_SCREENSHOT_DIR="$PWD/docs" xvfb-run -a -s "-screen 0 1600x1200x24 -dpi 96" \
  build-test/tests/config/config_window_tests --gtest_filter='ConfigurationWindow.Filled*:AboutWindow.*' \
  >/dev/null 2>&1 || true
ASAN_OPTIONS=detect_leaks=0 QT_SCALE_FACTOR=1.5 TOLVARIN_SCREENSHOT_DIR=/tmp/tolvarin-shots-150 \
  xvfb-run -a -s "-screen 0 2400x1800x24 -dpi 96" \
  build-test/tests/config/config_window_tests --gtest_filter='ConfigurationWindow.Filled*:AboutWindow.*' \
  >/dev/null 2>&1 || true
ASAN_OPTIONS=detect_leaks=0 TOLVARIN_SCREENSHOT_DIR="$PWD/docs" xvfb-run -a -s "-screen 0 1600x1200x24 -dpi 96" \
  build-test/tests/lists/list_editor_window_tests --gtest_filter='*Picture*' >/dev/null 2>&1 || true
ASAN_OPTIONS=detect_leaks=0 QT_SCALE_FACTOR=1.5 TOLVARIN_SCREENSHOT_DIR=/tmp/tolvarin-shots-150 \
  xvfb-run -a -s "-screen 0 2400x1800x24 -dpi 96" \
  build-test/tests/lists/list_editor_window_tests --gtest_filter='*Picture*' >/dev/null 2>&1 || true
echo "docs/*.png (main window, viewers and their comparison, list editor, Receiver I/O, Configuration, About);" \
  "1.5x in /tmp/tolvarin-shots-150"
