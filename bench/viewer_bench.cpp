// Opening the block viewer on the whole data area, and on a 2 MB firmware, to its first paint,
// offscreen: the time from the View command to the hex lines on screen.
#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>

#include "app/app_controller.h"
#include "sample_image.h"
#include "support/memory_settings_store.h"
#include "support/scripted_ui.h"
#include "viewers/block_viewer_window.h"
#include "viewers/hex_view.h"

namespace {

// Stops the clock at the hex view's first paint.
struct FirstPaint : QObject {
  QElapsedTimer clock;
  qint64 ms = -1;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint && ms < 0) ms = clock.elapsed();
    return false;
  }
};

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  using namespace tolvarin;
  for (bool firmware : {false, true}) {
    ScriptedUi ui;
    MessageTable texts = MessageTable::English();
    MemorySettingsStore settings;
    Services svc(ui, texts, settings);
    AppController controller(svc);
    samples::SampleOptions o;
    o.firmware = firmware;
    controller.document().data.Assign(samples::MakeSampleImage(o));
    controller.Rescan();
    qint64 best = -1;
    for (int run = 0; run < 5; ++run) {
      FirstPaint paint;
      paint.clock.start();
      BlockViewerWindow viewer(svc, controller.document(), controller.form().lists, 0, true);
      viewer.hexView()->viewport()->installEventFilter(&paint);
      viewer.show();
      while (paint.ms < 0) QCoreApplication::processEvents();
      if (best < 0 || paint.ms < best) best = paint.ms;
    }
    std::printf("%-40s %5lld ms (best of 5)\n",
                firmware ? "block viewer, 2 MB firmware image" : "block viewer, whole data area",
                static_cast<long long>(best));
  }
  return 0;
}
