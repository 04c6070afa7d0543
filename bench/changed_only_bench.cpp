// A write of a five-segment image in which only the channel list changed, against the
// simulator paced at 115200 bps: the plain write beside the read-first write that leaves the
// unchanged segments alone, on two images. Takes about three quarters of an hour.
#include <chrono>
#include <cstdio>

#include "core/block_table.h"
#include "core/message_table.h"
#include "receiver/receiver_engine.h"
#include "receiver/receiver_job.h"
#include "receiver/receiver_window_state.h"
#include "sample_image.h"
#include "support/memory_settings_store.h"
#include "support/receiver_sim_process.h"
#include "support/scripted_ui.h"
#include "test_support.h"

using namespace tolvarin;

namespace {

// One write of image to a receiver holding flash; the wall time in seconds, -1 on failure.
double TimedWrite(const std::string& flash, const std::string& bytes, bool readFirst) {
  testing::TempDir dir;
  testing::WriteFile(dir.file("flash.bin"), flash);
  testing::ReceiverSimProcess sim({"--pace", "--image", dir.file("flash.bin")});
  if (!sim.Start()) return -1;
  ScriptedUi ui;
  MessageTable texts = MessageTable::English();
  MemorySettingsStore settings;
  Services svc(ui, texts, settings);
  Document image;
  image.data.Assign(bytes);
  std::string known;
  ScanBlocks(image, texts, known);
  receiver::ReceiverEngine rx(svc);
  receiver::ReceiverWindowState window(svc, rx);
  rx.setObserver(&window);
  window.Open(true, image);
  window.devicePath = sim.devicePath();
  window.writeOptions.readFirst = readFirst;
  if (!window.Run(window.connectJob()).ok) return -1;
  const auto start = std::chrono::steady_clock::now();
  const auto job = window.writeJob(image, window.writeOptions, dir.file("backup.bin"));
  const bool ok = job && window.Run(*job).ok;
  const double secs =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  window.Run(window.disconnectJob());
  if (!ok) std::fprintf(stderr, "%s\n", window.log().c_str());
  return ok ? secs : -1;
}

}  // namespace

// Usage: changed_only_bench [lists|full] [plain|read-first]; without arguments every image and
// both writes, one after the other. The four runs can also be started side by side.
int main(int argc, char** argv) {
  const std::string only = argc > 1 ? argv[1] : "";
  const std::string way = argc > 2 ? argv[2] : "";
  // Lists as a technician's receiver holds them: a full channel list, and block 6 holding
  // data too, so five segments are written.
  samples::SampleOptions o;
  o.channels = 2182;
  o.transponders = 254;
  const std::string lists = [&] {
    std::string image = samples::MakeSampleImage(o);
    samples::PutDataBlock(image, ReceiverFamily::Philips, 6, "SAVE", std::string(60000, '\x11'));
    return image;
  }();
  // The same lists with every other block full, as the plain write of five segments at
  // 142 s for each 64 KB is usually pictured.
  const std::string full = [&] {
    std::string image = samples::MakeSampleImage(o);
    std::string data;
    for (int i = 0; i < 65000; ++i) data.push_back(static_cast<char>((i * 7 + i / 251) & 0x7F));
    for (int b = 2; b <= 7; ++b)
      samples::PutDataBlock(image, ReceiverFamily::Philips, b, "DATA", data);
    return image;
  }();
  bool ok = true;
  for (const auto& [name, before] :
       {std::pair<std::string, const std::string&>{"lists", lists}, {"full", full}}) {
    if (!only.empty() && only != name) continue;
    std::string after = before;
    after[0x44 + 5] ^= 0x01;  // one letter of a channel name
    const double plain = way == "read-first" ? 0 : TimedWrite(before, after, false);
    const double changedOnly = way == "plain" ? 0 : TimedWrite(before, after, true);
    std::printf("Write of 5 segments (%s), only one channel name changed, paced at 115200 bps\n",
                name == "lists" ? "full channel list, transponders, one 60 KB block"
                                : "full channel list, transponders, blocks 2 to 7 full");
    if (way != "read-first") std::printf("  plain write           %8.1f s\n", plain);
    if (way != "plain") std::printf("  read first            %8.1f s\n", changedOnly);
    if (plain > 0 && changedOnly > 0)
      std::printf("  speed-up              %8.2fx\n", plain / changedOnly);
    ok = ok && plain >= 0 && changedOnly >= 0;
  }
  return ok ? 0 : 1;
}
