// Receiver engine figures against the simulator pacing its line at 115200 bps:
//  1. reading 64 KB of flash (256 read commands, as a Read does);
//  2. programming 4 KB of non-empty words without verify (1024 words, each with its unlock
//     prefix, as a Write does);
//  3. a Read of the data area holding 64 KB of data (Smart I/O), plain and with verified
//     reads, which read every chunk twice;
//  4. the same verified read with a reference: equal to the receiver (every chunk confirmed
//     by it, read once), and differing from it in one 32 KB region (only that region read
//     twice), each against the plain read.
// Each time is set beside the line-rate bound: the characters of every command and reply on
// the wire at 10 bits per character (counted by the simulator), with their ratio, and the
// process's CPU time against the wall time.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "core/document.h"
#include "core/message_table.h"
#include "core/services.h"
#include "core/settings_store.h"
#include "receiver/protocol.h"
#include "receiver/receiver_engine.h"
#include "receiver/receiver_job.h"
#include "receiver/receiver_window_state.h"
#include "sample_image.h"
#include "support/engine_probe.h"
#include "support/memory_settings_store.h"
#include "support/receiver_sim_process.h"
#include "support/scripted_ui.h"
#include "test_support.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace tolvarin;

double CpuSeconds() {
  rusage r{};
  ::getrusage(RUSAGE_SELF, &r);
  return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
         static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

int64_t WireBytes(testing::ReceiverSimProcess& sim) {
  sim.Snapshot();
  return sim.Stat("bytes_in") + sim.Stat("bytes_out");
}

struct Measure {
  testing::ReceiverSimProcess& sim;
  int64_t bytes0;
  Clock::time_point wall0 = Clock::now();
  double cpu0 = CpuSeconds();
  explicit Measure(testing::ReceiverSimProcess& s) : sim(s), bytes0(WireBytes(s)) {
    reads0 = ReadCommands(s);
    wall0 = Clock::now();
    cpu0 = CpuSeconds();
  }
  int64_t reads0 = ReadCommands(sim);
  static int64_t ReadCommands(testing::ReceiverSimProcess& s) {
    s.Snapshot();
    return s.Stat("cmd_read_flash_256");
  }
  // The wall time in seconds.
  double Report(const char* what) {
    const double wall = std::chrono::duration<double>(Clock::now() - wall0).count();
    const int64_t reads = ReadCommands(sim) - reads0;
    const double cpu = CpuSeconds() - cpu0;
    const int64_t chars = WireBytes(sim) - bytes0;
    const double bound = static_cast<double>(chars) * 10.0 / 115200.0;
    std::printf("%s\n", what);
    std::printf("  wall time          %8.3f s\n", wall);
    std::printf("  line-rate bound    %8.3f s  (%lld characters at 10 bits, 115200 bps)\n", bound,
                static_cast<long long>(chars));
    std::printf("  wall / bound       %8.3f\n", wall / bound);
    std::printf("  CPU time           %8.3f s  (%.1f%% of wall)\n", cpu, 100.0 * cpu / wall);
    if (reads > 0) std::printf("  256-byte reads     %8lld\n", static_cast<long long>(reads));
    return wall;
  }
};

}  // namespace

int main() {
  const std::string firmware = [] {
    samples::SampleOptions o;
    o.firmware = true;
    return samples::MakeSampleImage(o);
  }();
  testing::TempDir dir;
  testing::WriteFile(dir.file("flash.bin"), firmware.substr(0, 5 * 65536));  // rest blank
  testing::ReceiverSimProcess sim({"--pace", "--image", dir.file("flash.bin")});
  if (!sim.Start()) {
    std::fprintf(stderr, "%s\n", sim.error().c_str());
    return 1;
  }

  ScriptedUi ui;
  MessageTable texts = MessageTable::English();
  MemorySettingsStore settings;
  Services svc(ui, texts, settings);
  Document image;
  receiver::ReceiverEngine rx(svc);
  receiver::ReceiverWindowState window(svc, rx);
  rx.setObserver(&window);
  window.Open(false, image);
  window.devicePath = sim.devicePath();
  window.speedOption = "115200";
  if (!window.Run(window.connectJob()).ok) {
    std::fprintf(stderr, "connect failed:\n%s\n", window.log().c_str());
    return 1;
  }

  {
    Measure m(sim);
    std::string block;
    for (uint32_t offset = 0; offset < 65536; offset += 256)
      block += receiver::EngineProbe::ReadFlash(rx, receiver::kFlashBase + offset);
    m.Report("Reading 64 KB of flash (256 x 256-byte reads)");
    if (block != firmware.substr(0, 65536)) {
      std::fprintf(stderr, "read back differs\n");
      return 1;
    }
  }

  {
    // 4 KB with no $FF word (bytes below $80), programmed into the blank block 5.
    std::string data;
    for (int i = 0; i < 4096; ++i) data.push_back(static_cast<char>((i * 37 + i / 256) & 0x7F));
    const uint32_t base = receiver::kFlashBase + 5 * 65536;
    Measure m(sim);
    int failed = 0, words = 0;
    for (uint32_t offset = 0; offset < 4096; offset += 4) {
      const std::string word = data.substr(offset, 4);
      if (word == "\xFF\xFF\xFF\xFF") continue;
      ++words;
      if (!receiver::EngineProbe::AutoSelectFlash(rx) ||
          !receiver::EngineProbe::WriteFlash(rx, base + offset, word, false))
        ++failed;
    }
    m.Report("Programming 4 KB without verify (unlock prefix + write per non-$FF word)");
    std::printf("  words programmed   %8d  (%d failed)\n", words, failed);
  }

  window.Run(window.disconnectJob());

  // A data area whose first block holds data and the rest is erased.
  testing::WriteFile(dir.file("one.bin"), firmware.substr(0, 65536));
  testing::ReceiverSimProcess one({"--pace", "--image", dir.file("one.bin")});
  if (!one.Start()) return 1;
  window.Open(false, image);
  window.devicePath = one.devicePath();
  window.speedOption = "115200";
  if (!window.Run(window.connectJob()).ok) return 1;
  std::string plain, verified;
  double plainSeconds = 0;
  {
    Measure m(one);
    window.readOptions.verifyReads = false;
    plain = window.Run(window.readJob()).bytes;
    if (plain.empty()) return 1;
    plainSeconds = m.Report("Read of the data area, 64 KB of data (Smart I/O)");
  }
  {
    Measure m(one);
    window.readOptions.verifyReads = true;
    verified = window.Run(window.readJob()).bytes;
    if (verified.empty()) return 1;
    m.Report("The same with Verify reads (every chunk read twice)");
  }
  // The receiver as the reference, then with its first 32 KB different from it.
  Document same, differing;
  same.data.Assign(plain);
  std::string changed = plain;
  for (size_t i = 0; i < 32768; ++i) changed[i] = static_cast<char>(changed[i] ^ 0x5A);
  differing.data.Assign(changed);
  for (const auto& [reference, what] :
       {std::pair{&same, "The same with Verify reads and a reference equal to the receiver"},
        std::pair{&differing, "The same with Verify reads and a reference differing in 32 KB"}}) {
    Measure m(one);
    const std::string bytes = window.Run(window.readJob(*reference)).bytes;
    if (bytes != plain) {
      std::fprintf(stderr, "read with a reference differs\n");
      return 1;
    }
    const double seconds = m.Report(what);
    std::printf("  / plain read       %8.3f\n", seconds / plainSeconds);
  }
  window.Run(window.disconnectJob());
  if (plain != verified || plain.substr(0, 65536) != firmware.substr(0, 65536)) {
    std::fprintf(stderr, "reads differ\n");
    return 1;
  }
  return 0;
}
