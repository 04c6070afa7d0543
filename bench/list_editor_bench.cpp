// The list editor on a full 2,182-channel list, offscreen: opening it (to the table on
// screen), a sort by a column, a find, an undo, and a drag of 500 rows.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>

#include "app/app_controller.h"
#include "lists/list_editor_window.h"
#include "sample_image.h"
#include "support/memory_settings_store.h"
#include "support/scripted_ui.h"

namespace tolvarin {
namespace {

// One controller, built once, holds a sample image of 2,182 channels and 254 transponders and is
// rescanned so its lists can be edited. The member order matters: svc refers to ui, texts and
// settings, and app to svc, so each must already be built.
struct Fixture {
  ScriptedUi ui;
  MessageTable texts = MessageTable::English();
  MemorySettingsStore settings;
  Services svc{ui, texts, settings};
  AppController app{svc};
  Fixture() {
    samples::SampleOptions o;
    o.channels = 2182;
    o.transponders = 254;
    app.document().data.Assign(samples::MakeSampleImage(o));
    app.Rescan();
  }
  // Each call builds a new editor on the controller's lists, shows it, and processes pending
  // events so the table is laid out and painted before any timing starts. The caller owns the
  // window.
  std::unique_ptr<ListEditorWindow> open() {
    auto w = std::make_unique<ListEditorWindow>(svc, app.ListsForEditing(), false,
                                                ListEditorWindow::Store(), ListType::Channels,
                                                QStringLiteral("List Editor"));
    w->show();
    QCoreApplication::processEvents();
    return w;
  }
};

// Built on first use and then shared, so the sample image is made once, outside every timed loop,
// and after main has created the QApplication.
Fixture& F() {
  static Fixture f;
  return f;
}

// repaint() paints at once rather than scheduling a paint, so redrawing the changed table falls
// inside the timed iteration.
void Paint(ListEditorWindow& w) {
  w.view(ListType::Channels)->viewport()->repaint();
}

// The window is destroyed at the end of each iteration, so closing is timed together with opening.
void BM_Open(benchmark::State& state) {
  for (auto _ : state) {
    auto w = F().open();
    benchmark::DoNotOptimize(w.get());
  }
}

void BM_SortBySid(benchmark::State& state) {
  auto w = F().open();
  QHeaderView* header = w->view(ListType::Channels)->horizontalHeader();
  for (auto _ : state) {
    emit header->sectionClicked(kChSid);  // each click turns the order round
    Paint(*w);
  }
}

// The text alternates so each iteration sets a search different from the one before and the table
// is filtered anew.
void BM_Find(benchmark::State& state) {
  auto w = F().open();
  QLineEdit* find = w->findBox(ListType::Channels);
  bool sport = false;
  for (auto _ : state) {
    find->setText((sport = !sport) ? QStringLiteral("sport") : QStringLiteral("11"));
    Paint(*w);
  }
}

// One sort goes onto the undo stack before timing, so the loop alternates between undoing and
// redoing that same sort.
void BM_UndoSort(benchmark::State& state) {
  auto w = F().open();
  w->session().sort(ListType::Channels, kChName, true);
  QUndoStack* undo = w->session().undoStack();
  for (auto _ : state) {
    if (undo->canUndo())
      undo->undo();
    else
      undo->redo();
    Paint(*w);
  }
}

// Rows 1000 to 1499 go to position 2182, one past the last row, or to 0, in alternate iterations.
void BM_Drag500Rows(benchmark::State& state) {
  auto w = F().open();
  std::vector<int> rows;
  for (int r = 1000; r < 1500; ++r) rows.push_back(r);
  bool down = true;
  for (auto _ : state) {
    // Back and forth, so the list does not drift.
    w->session().moveRows(ListType::Channels, rows, down ? 2182 : 0);
    Paint(*w);
    down = !down;
  }
}

BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortBySid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Find)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoSort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Drag500Rows)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tolvarin

int main(int argc, char** argv) {
  // The platform must be set before the QApplication is built, so the windows need no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // This runs after QApplication, which removes the arguments it recognises from argc and argv.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
