// Channel and transponder list conversions through files, each direction on its own: a full
// 2,182-channel list and a 254-transponder list, in the fixed-column and the CSV layout.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/message_table.h"
#include "core/settings_store.h"
#include "lists/channel_list.h"
#include "lists/transponder_list.h"
#include "sample_image.h"
#include "support/memory_settings_store.h"

namespace tolvarin {
namespace {

// Answers every question Yes (the destination exists after the first run) and shows nothing.
class SilentUi : public UserInterface {
 public:
  // Messages, status and busy state are dropped, and file and fill prompts are cancelled, so no
  // run ever waits for input.
  void message(const std::string&, Icon, const std::string&) override {}
  Answer ask(const std::string&, Buttons, Icon, Answer, const std::string&) override {
    return Answer::Yes;
  }
  FileChoice chooseFile(FileDialog, const std::string&, const std::string&,
                        const std::vector<FileFilter>&, int) override {
    return FileChoice::Cancelled();
  }
  FillChoice askFill(const std::string&) override { return FillChoice::Cancel; }
  void setBusy(bool) override {}
  void showStatus(const std::string&, const std::string&) override {}
  void letPendingEventsThrough() override {}
};

// ws refers to svc, doc, options and buffers, so it is declared after all of them. dir is set in
// the constructor.
struct Bench {
  SilentUi ui;
  MessageTable texts = MessageTable::English();
  MemorySettingsStore settings;
  Services svc{ui, texts, settings};
  Document doc;
  ListOptions options;
  ListBuffers buffers;
  ListContext ws{svc, doc, options, buffers};
  std::string dir;

  Bench() {
    // The options are filled in before any conversion runs.
    options.FillMaxBoxes(texts);
    std::string tmpl = (std::filesystem::temp_directory_path() / "tolvarin-bench-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, which is why it is given tmpl's own buffer.
    dir = ::mkdtemp(tmpl.data());
    samples::SampleOptions o;
    o.channels = 2182;
    o.transponders = 254;
    doc.data.Assign(samples::MakeSampleImage(o));
    // The binary lists as files: the data of the TCS and TPT blocks.
    Write(dir + "/TCS", doc.data.Read(0x44, 2182 * 30));
    // TPT data lies 0x44 bytes into the second 64 KB block, and 254 entries of 12 bytes make 3,048
    // bytes. The TCS read above covers 2,182 × 30 = 65,460 bytes.
    Write(dir + "/TPT", doc.data.Read(65536 + 0x44, 254 * 12));
    // These exports create the text and CSV inputs the import benchmarks read. Each pair of calls
    // differs only in the destination's extension, which Ext later varies.
    ExportChannelList(ws, dir + "/TCS", dir + "/TCS.txt");
    ExportChannelList(ws, dir + "/TCS", dir + "/TCS.csv");
    ExportTransponderList(ws, dir + "/TPT", dir + "/TPT.txt");
    ExportTransponderList(ws, dir + "/TPT", dir + "/TPT.csv");
  }
  // Runs at exit, when the static Bench is destroyed, and removes the directory with every file
  // made in it.
  ~Bench() { std::filesystem::remove_all(dir); }
  static void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
};

// Built on first use, so the temporary files and the exports above are made once, outside every
// timed loop.
Bench& Shared() {
  static Bench b;
  return b;
}

// Maps argument 0 to the fixed-column file and 1 to the CSV file.
const char* Ext(const benchmark::State& s) {
  return s.range(0) ? "csv" : "txt";
}

// Every iteration rewrites the same output file from the binary TCS file. Items are counted as
// 2,182 channels per iteration.
void BM_ExportChannels(benchmark::State& state) {
  Bench& b = Shared();
  const std::string out = b.dir + "/out-tcs." + Ext(state);
  for (auto _ : state) benchmark::DoNotOptimize(ExportChannelList(b.ws, b.dir + "/TCS", out));
  state.SetItemsProcessed(state.iterations() * 2182);
}

// The binary result goes to TCS.back, so the TCS file the exports read stays unchanged.
void BM_ImportChannels(benchmark::State& state) {
  Bench& b = Shared();
  const std::string in = b.dir + "/TCS." + Ext(state);
  for (auto _ : state) benchmark::DoNotOptimize(ImportChannelList(b.ws, b.dir + "/TCS.back", in));
  state.SetItemsProcessed(state.iterations() * 2182);
}

// The same as the channel export, counted at 254 transponders per iteration.
void BM_ExportTransponders(benchmark::State& state) {
  Bench& b = Shared();
  const std::string out = b.dir + "/out-tpt." + Ext(state);
  for (auto _ : state) benchmark::DoNotOptimize(ExportTransponderList(b.ws, b.dir + "/TPT", out));
  state.SetItemsProcessed(state.iterations() * 254);
}

// The result goes to TPT.back, so the binary TPT source stays unchanged.
void BM_ImportTransponders(benchmark::State& state) {
  Bench& b = Shared();
  const std::string in = b.dir + "/TPT." + Ext(state);
  for (auto _ : state)
    benchmark::DoNotOptimize(ImportTransponderList(b.ws, b.dir + "/TPT.back", in));
  state.SetItemsProcessed(state.iterations() * 254);
}

// Argument 0: fixed-column text, 1: CSV.
BENCHMARK(BM_ExportChannels)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ImportChannels)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExportTransponders)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ImportTransponders)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tolvarin

BENCHMARK_MAIN();
