// The receiver engine and the Receiver I/O window's state against the simulated receiver: in
// this process behind the engine's transport (RxSim), and end to end, the simulator program on
// a real pseudo-terminal (RxPty).
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "core/block_table.h"
#include "core/file_io.h"
#include "core/firmware_id.h"
#include "core/text_format.h"
#include "receiver/protocol.h"
#include "receiver/receiver_engine.h"
#include "receiver/receiver_window_state.h"
#include "sample_image.h"
#include "state_jobs.h"
#include "support/engine_probe.h"
#include "support/model_receiver.h"
#include "support/receiver_sim_process.h"
#include "test_support.h"

namespace tolvarin::receiver {
namespace {

using namespace std::chrono_literals;
using tolvarin::testing::ReceiverSimProcess;

// Stops an operation once it has got past a given number of bytes, as a click on Abort would.
class AbortAfter : public ReceiverObserver {
 public:
  AbortAfter(ReceiverEngine& e, int64_t bytes) : e_(e), bytes_(bytes) {}
  void progressChanged(const Progress& p) override {
    if (p.done >= bytes_) e_.RequestAbort();
  }

 private:
  ReceiverEngine& e_;
  int64_t bytes_;
};

// The progress of an operation running on another thread.
struct ProgressSeen : ReceiverObserver {
  std::atomic<int64_t> done{0};
  void progressChanged(const Progress& p) override { done.store(p.done); }
};

// The percentages the progress bar was given.
struct PercentsSeen : ReceiverObserver {
  std::vector<int> percents;
  void progressChanged(const Progress& p) override { percents.push_back(p.percent); }
};

// What a window does with an engine on a worker thread: every observer call becomes a queued
// call carrying copies, delivered on the window's own thread.
class QueuedObserver : public ReceiverObserver {
 public:
  using Call = std::function<void(ReceiverObserver&)>;
  void logLineAdded(const std::string& line, bool replaced) override {
    Post([=](ReceiverObserver& o) { o.logLineAdded(line, replaced); });
  }
  void progressChanged(const Progress& p) override {
    Post([=](ReceiverObserver& o) { o.progressChanged(p); });
  }
  void linkChanged(const LinkState& l) override {
    Post([=](ReceiverObserver& o) { o.linkChanged(l); });
  }
  void segmentStateChanged(int s, SegmentState state) override {
    Post([=](ReceiverObserver& o) { o.segmentStateChanged(s, state); });
  }
  void operationChanged(bool running, const std::string& caption) override {
    Post([=](ReceiverObserver& o) { o.operationChanged(running, caption); });
  }
  // The next call, waiting up to wait for one; empty when none came.
  Call Take(std::chrono::milliseconds wait = 5000ms) {
    std::unique_lock<std::mutex> lock(m_);
    cv_.wait_for(lock, wait, [&] { return !calls_.empty(); });
    if (calls_.empty()) return {};
    Call c = std::move(calls_.front());
    calls_.pop_front();
    return c;
  }

 private:
  void Post(Call c) {
    if (std::this_thread::get_id() != posterId) otherThreadPosts.fetch_add(1);
    {
      std::lock_guard<std::mutex> lock(m_);
      calls_.push_back(std::move(c));
    }
    cv_.notify_one();
  }
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<Call> calls_;

 public:
  std::thread::id posterId;  // the thread expected to report
  std::atomic<int> otherThreadPosts{0};
};

// The simulated receiver a test talks to, started with the simulator program's options.
class SimReceiver {
 public:
  virtual ~SimReceiver() = default;
  virtual bool Start() = 0;
  virtual int Stop() = 0;
  virtual int64_t Stat(const std::string& key) const = 0;
  virtual const std::string& devicePath() const = 0;
  virtual const std::string& error() const = 0;
};

template <typename Impl>
class SimOf : public SimReceiver {
 public:
  explicit SimOf(std::vector<std::string> options) : impl_(std::move(options)) {}
  bool Start() override { return impl_.Start(); }
  int Stop() override { return impl_.Stop(); }
  int64_t Stat(const std::string& key) const override { return impl_.Stat(key); }
  const std::string& devicePath() const override { return impl_.devicePath(); }
  const std::string& error() const override { return impl_.error(); }

 private:
  Impl impl_;
};

struct RxSim : ::testing::Test {
  tolvarin::testing::TestReceiverImage t;
  tolvarin::testing::TempDir dir;
  // The simulator program on a pseudo-terminal instead of the model in this process.
  bool endToEnd = false;
  std::unique_ptr<SimReceiver> sim;
  std::unique_ptr<ReceiverEngine> engine;
  std::unique_ptr<ReceiverWindowState> window;

  static samples::SampleOptions Firmware() {
    samples::SampleOptions o;
    o.firmware = true;
    return o;
  }

  // Starts the simulator with flash image (none: blank) and the given options.
  void StartSim(const std::string& image, std::vector<std::string> options = {}) {
    if (!image.empty()) {
      tolvarin::testing::WriteFile(dir.file("flash.bin"), image);
      options.insert(options.end(), {"--image", dir.file("flash.bin")});
    }
    options.insert(options.end(), {"--erase-ms", "5", "--dump-flash", dir.file("dump.bin")});
    sim.reset();  // the one before leaves its line first
    if (endToEnd)
      sim = std::make_unique<SimOf<ReceiverSimProcess>>(options);
    else
      sim = std::make_unique<SimOf<tolvarin::testing::ModelReceiver>>(options);
    ASSERT_TRUE(sim->Start()) << sim->error();
  }
  void Load(const std::string& image) {
    t.doc.data.Assign(image);
    t.Scan();
  }
  ReceiverEngine& e() { return *engine; }
  std::unique_ptr<ReceiverEngine> NewEngine() {
    return std::make_unique<ReceiverEngine>(
        t.svc, endToEnd ? nullptr : tolvarin::testing::ModelReceiver::MakeTransport());
  }
  // An engine on the simulator's port with its window state, opened in the given mode over
  // the loaded image, not yet connected. The remembered ID positions are the fixture's
  // (none unless a test sets them: no ID reads on Connect).
  ReceiverWindowState& Session(bool writeMode, const std::string& speed = "115200") {
    ClosePort();
    window.reset();
    engine = NewEngine();
    engine->setKnownIdLocations(t.knownIdLocations);
    window = std::make_unique<ReceiverWindowState>(t.svc, *engine);
    engine->setObserver(window.get());
    window->Open(writeMode, t.doc);
    window->devicePath = sim->devicePath();
    window->speedOption = speed;
    engine->eraseFirstPause = 10ms;
    engine->erasePollPause = 5ms;
    return *window;
  }
  ReceiverWindowState& Connected(bool writeMode) {
    ReceiverWindowState& w = Session(writeMode);
    EXPECT_TRUE(jobs::Connect(w)) << w.log();
    return w;
  }
  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines;
    const std::string& log = window->log();
    for (size_t b = 0;;) {
      const size_t e = log.find("\r\n", b);
      lines.push_back(log.substr(b, e == std::string::npos ? e : e - b));
      if (e == std::string::npos) break;
      b = e + 2;
    }
    return lines;
  }
  bool Logged(const std::string& line) const {
    for (const auto& l : LogLines())
      if (l == line) return true;
    return false;
  }
  bool LoggedPrefix(const std::string& prefix) const {
    for (const auto& l : LogLines())
      if (l.rfind(prefix, 0) == 0) return true;
    return false;
  }
  // Each test closes what it opened.
  void ClosePort() {
    if (!engine) return;
    window->setObserver(nullptr);  // a test's observer may be gone by now
    if (engine->portOpen()) EngineProbe::ClosePort(*engine);
  }
  void TearDown() override { ClosePort(); }
  std::string StopAndDump() {
    ClosePort();
    sim->Stop();
    return tolvarin::testing::ReadFile(dir.file("dump.bin"));
  }
};

// End to end: the serial port, the line's waits and the simulator program.
struct RxPty : RxSim {
  RxPty() { endToEnd = true; }
};

TEST_F(RxPty, ConnectsChangesSpeedTestsAndDisconnectsAtEachSpeed) {
  for (const char* speed : {"38400", "115200"}) {
    StartSim(samples::MakeSampleImage(Firmware()));
    t.knownIdLocations = "1540477";
    ReceiverWindowState& s = Session(false, speed);
    ASSERT_TRUE(jobs::Connect(s)) << s.log();
    EXPECT_TRUE(e().portOpen());
    EXPECT_EQ(e().currentSpeed(), speed);
    EXPECT_TRUE(s.lights().dataButton);
    EXPECT_EQ(s.lights().speedLabel, std::string("(") + speed + "bps.)");
    const std::string dev = sim->devicePath();
    EXPECT_EQ(LogLines()[0], dev + ": Port Open");
    EXPECT_TRUE(Logged("Entering -SE-"));
    EXPECT_TRUE(Logged(std::string("Change Speed to  ") + speed));
    EXPECT_TRUE(Logged(std::string("Connecting tested OK at ") + speed));
    EXPECT_TRUE(Logged("Receiver Firmware : PHI-DSX6072-SAMPLE(from Firmware)"));
    EXPECT_EQ(e().receiverCaption(), "DSX6072 V1.23 (PHI-DSX6072-SAMPLE)");

    // The command box: the line as typed, then the reply.
    s.Run(s.stepJob(StepJob::Step::Command, "09E"));
    EXPECT_EQ(LogLines()[LogLines().size() - 2], "> 09E");
    EXPECT_EQ(LogLines().back(), "< 09");
    jobs::OpenPortButton(s);  // already open
    EXPECT_EQ(t.ui.texts().back(), "Port Already Open!");

    ASSERT_TRUE(jobs::Disconnect(s));
    EXPECT_FALSE(e().portOpen() || e().connected());
    EXPECT_EQ(LogLines().back(), dev + ": Port Closed");
    EXPECT_TRUE(Logged("Exit -SE-"));
    sim->Stop();
    EXPECT_EQ(sim->Stat("cmd_test"), 2);  // Connect and the command box
    EXPECT_EQ(sim->Stat("cmd_exit"), 1);
  }
}

// The identification read ends soon after the line instead of waiting out its second, yet a
// receiver that sends a further line after a short pause is heard out.
TEST_F(RxPty, IdentificationEndsWhenTheLineHasEndedAndGoneQuiet) {
  struct Case {
    std::vector<std::string> options;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{}, "DSX6072 V1.23"},
      {{"--pace"}, "DSX6072 V1.23"},
      {{"--id-more", "BOOT 2.04 BUILD 0917"}, "DSX6072 V1.23BOOT 2.04 BUILD 0917"},
      {{"--pace", "--id-more", "BOOT 2.04 BUILD 0917"}, "DSX6072 V1.23BOOT 2.04 BUILD 0917"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected + (c.options.empty() ? "" : " " + c.options[0]));
    StartSim("", c.options);
    ReceiverWindowState& s = Session(false, "9600");
    jobs::OpenPortButton(s);  // the port at 9600, where the receiver enters service mode
    ASSERT_TRUE(e().portOpen()) << s.log();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(EngineProbe::EnterServiceMode(e()), c.expected);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
    // Nothing of the identification is left over to be taken for the next reply.
    EXPECT_TRUE(EngineProbe::TestConnection(e())) << s.log();
    ClosePort();
    sim->Stop();
  }
}

TEST_F(RxPty, SilentReceiverLeavesThePortClosed) {
  StartSim("", {"--no-access"});
  ReceiverWindowState& s = Session(false);
  EXPECT_FALSE(jobs::Connect(s));
  EXPECT_FALSE(e().portOpen() || e().connected());
  const auto lines = LogLines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[1], "Entering -SE-");
  EXPECT_EQ(lines[2], "No response data");
  // A device that opened but refused the line settings is let go again, so the next try
  // is not met with "Port in use.".
  EXPECT_FALSE(EngineProbe::OpenPort(e(), "12345"));
  EXPECT_EQ(LogLines().back().rfind(sim->devicePath() + ": Error (" + std::to_string(EINVAL) +
                                        "): CommOpen (BuildCommDCB)",
                                    0),
            0u)
      << s.log();
  EXPECT_FALSE(e().transport().isOpen());
  EXPECT_FALSE(s.lights().portOpen);
  // The port can be opened again at once.
  EXPECT_TRUE(EngineProbe::OpenPort(e(), "9600")) << s.log();
}

TEST_F(RxSim, AFailedConnectionTestIsReportedAndTheWindowStaysConnected) {
  StartSim("", {"--silent-after", "1"});
  ReceiverWindowState& s = Session(false);
  EXPECT_TRUE(jobs::Connect(s));
  EXPECT_FALSE(e().lastConnectionTestPassed());
  EXPECT_TRUE(Logged("Error testing connection!")) << s.log();
  EXPECT_TRUE(Logged("Getting Receiver ID"));  // the window's sequence goes on
  EXPECT_TRUE(s.lights().connected);
}

TEST_F(RxPty, APortThatDoesNotOpenIsNamedWithItsDevice) {
  engine = std::make_unique<ReceiverEngine>(t.svc);
  window = std::make_unique<ReceiverWindowState>(t.svc, *engine);
  engine->setObserver(window.get());
  const std::string prefix = dir.file("nodev");
  EngineProbe::SetLink(*engine, {"COM1", prefix, "9600"});
  EXPECT_FALSE(EngineProbe::OpenPort(*engine, "9600"));
  // The failure, then what to do: the device is not there.
  const auto lines = LogLines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[lines.size() - 3], "COM1 (" + prefix + "1): Error (" + std::to_string(ENOENT) +
                                         "): CommOpen (CreateFile) - No such file or directory");
  EXPECT_EQ(lines[lines.size() - 2], "There is no device " + prefix + "1.");
}

TEST_F(RxSim, ModelCheckWarnsOnlyForUnknownReceivers) {
  const struct {
    const char* line;
    bool warned;
  } cases[] = {{"dst5000 v2", false}, {"XYZ board 6071", false}, {"ABC V1.0", true}};
  for (const auto& c : cases) {
    StartSim("", {"--id-line", c.line});
    t.ui.clear();
    ReceiverWindowState& s = Session(false);
    ASSERT_TRUE(jobs::Connect(s)) << c.line;
    EXPECT_TRUE(e().connected());  // connected either way
    const auto shown = t.ui.shown();
    EXPECT_EQ(shown.size(), c.warned ? 1u : 0u) << c.line;
    if (c.warned) {
      EXPECT_EQ(shown[0].text,
                "Your receiver is not recognized as a Philips receiver.\r\n"
                "Only Philips flashing is supported by Tolvarin.");
      EXPECT_EQ(shown[0].icon, Icon::Exclamation);
    }
    jobs::Disconnect(s);
    sim->Stop();
  }
}

TEST_F(RxSim, ReceiverIdFromRememberedPositionsOrTheIdentificationLine) {
  struct Case {
    std::vector<std::string> sim;
    std::string known;
    std::string logged;
    std::string knownAfter;
  } cases[] = {
      // Found at the last default position, which then comes first.
      {{"--fw-id", "DSX-ID-42"},
       "1560029,1567857,1536149,1507285,1520893,1496945,1511417,1521093,1540477",
       "Receiver Firmware : DSX-ID-42(from Firmware)",
       "1540477,1560029,1567857,1536149,1507285,1520893,1496945,1511417,1521093"},
      // Nothing at the positions: the first 11 characters of the line.
      {{"--id-line", "DSX6072 V1.23 EU"},
       "1000,2000",
       "Receiver Firmware : DSX6072 V1.(from Eeprom)",
       "1000,2000"},
      // A marker followed directly by NUL holds no ID; the search goes on.
      {{"--fw-id", "", "--fw-id-offset", "4095", "--id-line", "DSI1234567890"},
       "4096",
       "Receiver Firmware : DSI12345678(from Eeprom)",
       "4096"},
  };
  for (auto& c : cases) {
    StartSim("", c.sim);
    t.knownIdLocations = c.known;
    ReceiverWindowState& s = Session(false);
    ASSERT_TRUE(jobs::Connect(s)) << s.log();
    EXPECT_TRUE(Logged("Getting Receiver ID"));
    EXPECT_TRUE(Logged(c.logged)) << s.log();
    EXPECT_EQ(e().knownIdLocations(), c.knownAfter);
    jobs::Disconnect(s);
    sim->Stop();
    // One 256-byte read per position tried (all of them here).
    EXPECT_EQ(sim->Stat("cmd_read_flash_256"),
              c.known.empty() ? 0 : static_cast<int64_t>(SplitList(c.known).size()));
  }
  // No ID anywhere and no identification line (Connect itself stops at an empty line).
  StartSim("");
  t.knownIdLocations = "";
  Connected(false);
  EXPECT_EQ(EngineProbe::GetReceiverId(e(), ""), "No ID Found");
  EXPECT_EQ(LogLines().back(), "Receiver Firmware : No ID Found(from Eeprom)");
}

TEST_F(RxSim, FullFirmwareIdMismatchIsAskedWhenTickedAndBeforeTheWrite) {
  samples::SampleOptions other = Firmware();
  other.firmwareId = "OTHER-RECEIVER";
  StartSim(samples::MakeSampleImage(Firmware()));
  Load(samples::MakeSampleImage(other));
  t.knownIdLocations = "1540477";
  ReceiverWindowState& s = Connected(true);
  ASSERT_EQ(e().receiverId(), "PHI-DSX6072-SAMPLE");
  t.settings.set("Warning", "1");  // the disclaimer was seen before
  t.ui.clear();
  t.ui.queueAnswer(Answer::No);  // No unticks the box again
  s.SetFullFirmwareOption(true, t.doc);
  EXPECT_FALSE(s.writeOptions.fullFirmware);
  EXPECT_EQ(s.segment(8).state, SegmentState::UnselectedLocked);
  t.ui.queueAnswer(Answer::Yes);
  s.SetFullFirmwareOption(true, t.doc);
  EXPECT_TRUE(s.writeOptions.fullFirmware);
  t.ui.queueAnswer(Answer::No);  // asked again before the write: No cancels it
  EXPECT_FALSE(jobs::Write(s, t.doc));
  const auto shown = t.ui.shown();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[2].text,
            "The ID of the currently loaded firmware does not match the ID of the Receiver!\r\n"
            "Receiver Firmware : PHI-DSX6072-SAMPLE\r\n"
            "Current Loaded Firmware : OTHER-RECEIVER\r\n"
            "Are you sure you want to continue ?");
  EXPECT_EQ(shown[2].icon, Icon::Critical);
  EXPECT_EQ(shown[2].byDefault, Answer::No);
  jobs::Disconnect(s);
  sim->Stop();
  EXPECT_EQ(sim->Stat("cmd_write_word"), 0);
  EXPECT_EQ(sim->Stat("erases"), 0);

  // IDs that differ only in letter case are the same ID.
  other.firmwareId = "phi-dsx6072-sample";
  Load(samples::MakeSampleImage(other));
  t.ui.clear();
  EXPECT_TRUE(e().IdCheckPasses(t.doc));
  EXPECT_TRUE(t.ui.shown().empty());

  // Service mode entered by the single step, perhaps on another receiver: the ID found before
  // is not taken for this one's.
  StartSim("");
  s.devicePath = sim->devicePath();
  EngineProbe::SetLink(e(), s.linkSettings());
  ASSERT_TRUE(EngineProbe::OpenPort(e(), "9600")) << s.log();
  ASSERT_FALSE(EngineProbe::EnterServiceMode(e()).empty());
  EXPECT_EQ(e().receiverId(), "");
  EXPECT_FALSE(e().IdCheckPasses(t.doc));
}

TEST_F(RxSim, ReadGivesTheFlashByteForByte) {
  const std::string firmware = samples::MakeSampleImage(Firmware());
  StartSim(firmware);
  ReceiverWindowState& s = Connected(false);
  s.readOptions.smartIo = false;
  std::string bytes;
  ASSERT_TRUE(jobs::Read(s, bytes));
  EXPECT_EQ(e().operationStatus(), OperationStatus::Completed);
  EXPECT_TRUE(bytes == firmware.substr(0, 524288));
  EXPECT_TRUE(LoggedPrefix("Done, 524288 bytes read."));
  for (int seg = 0; seg < 5; ++seg) EXPECT_EQ(s.segment(seg).state, SegmentState::SelectedLocked);

  s.SetFullFirmwareOption(true, t.doc);
  ASSERT_TRUE(jobs::Read(s, bytes));
  EXPECT_TRUE(bytes == firmware);
  EXPECT_TRUE(LoggedPrefix("Done, 2097152 bytes read."));
}

// A reply damaged on the line but still well formed: a plain read takes it into the image, a
// verified read reads that chunk again and keeps what two reads agree on.
TEST_F(RxSim, VerifiedReadCatchesAReplyDamagedOnTheLine) {
  const std::string image = samples::MakeSampleImage({});
  // Line 12 reads $7FE00400 after Connect; each damaged reply differs from the others.
  struct Case {
    std::vector<std::string> damaged;
    bool verify;
    bool ok;
    bool sameBytes;
    std::string logged;
  };
  const Case cases[] = {
      {{"12"}, false, true, false, ""},
      {{"12"}, true, true, true, "Verified reads: 1 chunk(s) needed a repeat."},
      {{"12", "13"}, true, true, true, "Verified reads: 1 chunk(s) needed a repeat."},
      {{"12", "13", "14", "15", "16"}, true, false, false, "Reads do not agree at $7FE00400"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.damaged.size());
    std::vector<std::string> args;
    for (const std::string& line : c.damaged) args.insert(args.end(), {"--corrupt-reply", line});
    StartSim(image, args);
    ReceiverWindowState& s = Connected(false);
    s.readOptions.verifyReads = c.verify;
    std::string bytes;
    EXPECT_EQ(jobs::Read(s, bytes), c.ok) << s.log();
    if (c.ok) {
      EXPECT_EQ(bytes == image, c.sameBytes);
    }
    if (!c.logged.empty()) {
      EXPECT_TRUE(Logged(c.logged)) << s.log();
    }
    jobs::Disconnect(s);
    sim->Stop();
    EXPECT_EQ(sim->Stat("corrupted_replies"), static_cast<int64_t>(c.damaged.size()));
  }
}

// With the image in memory as the reference, a chunk equal to it is taken after one read and
// only chunks that differ are read until two reads agree: a receiver equal to the image costs
// a plain read, one differing in a 32 KB region costs that region twice, and a damaged reply
// is still caught whether or not the receiver differs from the image there.
TEST_F(RxSim, VerifiedReadWithAReferenceRepeatsOnlyTheChunksThatDiffer) {
  const std::string image = samples::MakeSampleImage({});
  ASSERT_EQ(image.size(), 524288u);
  std::string region = image, chunk4 = image;
  for (size_t i = 0x10000; i < 0x18000; ++i) region[i] = static_cast<char>(region[i] ^ 0x5A);
  chunk4[0x400 + 7] = static_cast<char>(chunk4[0x400 + 7] ^ 0x01);
  // Line 9 reads $7FE00400 (chunk 4) after Connect; the last case shows it.
  struct Case {
    const char* what;
    const std::string& receiver;
    std::vector<std::string> damaged;
    bool ok;
    int64_t reads;
    std::string logged;
  };
  const Case cases[] = {
      {"equal",
       image,
       {},
       true,
       2048,
       "Verified reads: 2048 chunk(s) confirmed by the reference, 0 chunk(s) needed a repeat."},
      {"32 KB differ",
       region,
       {},
       true,
       2048 + 128,
       "Verified reads: 1920 chunk(s) confirmed by the reference, 128 chunk(s) needed a repeat."},
      {"equal, damaged",
       image,
       {"9"},
       true,
       2049,
       "Verified reads: 2047 chunk(s) confirmed by the reference, 1 chunk(s) needed a repeat."},
      // The damaged first read matches neither the image nor the receiver: two more reads.
      {"differs, damaged",
       chunk4,
       {"9"},
       true,
       2050,
       "Verified reads: 2047 chunk(s) confirmed by the reference, 1 chunk(s) needed a repeat."},
      {"differs, damaged five times",
       chunk4,
       {"9", "10", "11", "12", "13"},
       false,
       4 + 5,
       "Reads do not agree at $7FE00400"},
  };
  Document reference;  // as the main window holds it; nothing loaded changes the Connect
  reference.data.Assign(image);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args;
    for (const std::string& line : c.damaged) args.insert(args.end(), {"--corrupt-reply", line});
    StartSim(c.receiver, args);
    ReceiverWindowState& s = Connected(false);
    s.readOptions.verifyReads = true;
    s.readOptions.smartIo = false;
    const JobResult r = s.Run(s.readJob(reference));
    EXPECT_EQ(r.ok, c.ok) << s.log();
    if (c.ok) {
      EXPECT_TRUE(r.bytes == c.receiver);
    } else {
      EXPECT_TRUE(r.bytes.empty());
    }
    EXPECT_TRUE(Logged(c.logged)) << s.log();
    jobs::Disconnect(s);
    sim->Stop();
    EXPECT_EQ(sim->Stat("cmd_read_flash_256"), c.reads) << s.log();
    EXPECT_EQ(sim->Stat("corrupted_replies"), static_cast<int64_t>(c.damaged.size()));
  }
}

// A reference that is not as long as the read cannot vouch for it: nothing is read.
TEST_F(RxSim, VerifiedReadRefusesAReferenceOfAnotherSize) {
  StartSim(samples::MakeSampleImage({}));
  ReceiverWindowState& s = Connected(false);
  ReadJob job = s.readJob();
  job.options.verifyReads = true;
  job.options.reference.assign(65536, '\xFF');
  const JobResult r = s.Run(job);
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.bytes.empty());
  EXPECT_TRUE(Logged("The reference holds 65536 bytes, the read 524288: nothing read.")) << s.log();
  jobs::Disconnect(s);
  sim->Stop();
  EXPECT_EQ(sim->Stat("cmd_read_flash_256"), 0);
}

TEST_F(RxSim, SmartReadTakesOneChunkForAnEmptyBlock) {
  std::string image = samples::MakeSampleImage({});
  image.replace(5 * 65536, 65536, std::string(65536, '\0'));
  image.replace(6 * 65536, 2 * 65536, std::string(2 * 65536, '\xFF'));
  StartSim(image);
  ReceiverWindowState& s = Connected(false);
  ASSERT_TRUE(s.readOptions.smartIo);
  std::string bytes;
  ASSERT_TRUE(jobs::Read(s, bytes));
  EXPECT_TRUE(bytes == image);
  jobs::Disconnect(s);
  sim->Stop();
  EXPECT_EQ(sim->Stat("cmd_read_flash_256"), 5 * 256 + 3);
}

// Read first: only the segment whose content changed is erased and written, and the backup
// holds what the receiver had before.
TEST_F(RxSim, ReadFirstWriteLeavesUnchangedSegmentsAloneAndKeepsABackup) {
  const std::string before = samples::MakeSampleImage({});
  StartSim(before);
  std::string changed = before;
  changed[0x44 + 3] ^= 0x01;  // one channel name in block 0
  Load(changed);
  ReceiverWindowState& s = Connected(true);
  s.writeOptions.readFirst = true;
  const std::string backup = dir.file("backup.bin");
  ASSERT_TRUE(jobs::Write(s, t.doc, backup)) << s.log();
  EXPECT_TRUE(Logged("Block 2 unchanged, not written.")) << s.log();
  EXPECT_TRUE(Logged("Backup of segment(s) 1, 2, 3, 4 of the receiver's flash: " + backup));
  EXPECT_TRUE(LoggedPrefix("Done, 65536 bytes written."));
  const std::string saved = tolvarin::testing::ReadFile(backup);
  ASSERT_EQ(saved.size(), 524288u);
  for (int seg = 0; seg < 4; ++seg)  // the segments that hold data were read
    EXPECT_TRUE(saved.substr(SegmentStart(seg), SegmentSize(seg)) ==
                before.substr(SegmentStart(seg), SegmentSize(seg)))
        << seg;
  StopAndDump();
  EXPECT_EQ(sim->Stat("erase_7FE10000"), 0);  // segment 2: equal, never erased
  EXPECT_EQ(sim->Stat("erase_7FE20000"), 0);
  // Within the changed segment only the sector that differs is erased and programmed.
  EXPECT_EQ(sim->Stat("erase_7FE00000"), 1);
  EXPECT_EQ(sim->Stat("erase_7FE08000"), 0);
  EXPECT_EQ(sim->Stat("erase_7FE0C000"), 0);
  EXPECT_TRUE(Logged("Sector $7FE08000 unchanged, not written."));
  EXPECT_TRUE(tolvarin::testing::ReadFile(dir.file("dump.bin")).substr(0, 65536) ==
              changed.substr(0, 65536));
}

// A backup holds only the segments read first: it says which, in the log and in a note beside
// it, and writing it back selects exactly those, also one that was empty on the receiver.
TEST_F(RxSim, ABackupSaysWhichSegmentsItHoldsAndWritingItBackSelectsThem) {
  const std::string image = samples::MakeSampleImage({});
  std::string receiver = image;
  receiver.replace(4 * 65536, 2 * 65536, std::string(2 * 65536, '\xFF'));  // segment 4 empty
  receiver[0x47] ^= 0x01;
  StartSim(receiver);
  Load(image);
  ReceiverWindowState& s = Connected(true);
  s.writeOptions.readFirst = true;
  s.SelectNone();
  s.ClickSegment(0);
  s.ClickSegment(3);
  const std::string backup = dir.file("backup.bin");
  ASSERT_TRUE(jobs::Write(s, t.doc, backup)) << s.log();
  EXPECT_TRUE(Logged("Backup of segment(s) 1, 4 of the receiver's flash: " + backup)) << s.log();
  const std::string note = tolvarin::testing::ReadFile(backup + ".txt");
  EXPECT_NE(note.find("\nSegments: 1, 4\nSegment 1: $7FE00000-$7FE0FFFF\n"
                      "Segment 4: $7FE40000-$7FE5FFFF\n"),
            std::string::npos)
      << note;

  // Loaded for a write, the backup selects the segments it holds; edited, it is an image like
  // any other.
  Load(tolvarin::testing::ReadFile(backup));
  t.doc.currentFileName = backup;
  s.Open(true, t.doc);
  for (int seg = 0; seg < 5; ++seg)
    EXPECT_EQ(s.segment(seg).state,
              seg == 0 || seg == 3 ? SegmentState::Selected : SegmentState::Unselected)
        << seg;
  s.writeOptions.readFirst = false;
  ASSERT_TRUE(jobs::Write(s, t.doc)) << s.log();
  EXPECT_TRUE(StopAndDump().substr(0, 524288) == receiver);

  t.doc.data.Write(0x100, "x");
  s.Open(true, t.doc);
  EXPECT_EQ(s.segment(3).state, SegmentState::Unselected);
}

// The read-first pass confirms every chunk before the backup takes it: one equal to the image
// by that agreement, one that differs by two reads that agree. A chunk whose reads never agree
// stops the write before anything is erased.
TEST_F(RxSim, ReadFirstBackupHoldsWhatTheReceiverHeldDespiteDamagedReplies) {
  const std::string before = samples::MakeSampleImage({});
  std::string changed = before;
  changed[0x44 + 3] ^= 0x01;  // chunk $7FE00000 differs; $7FE00400 is equal
  // Line 4 looks for the receiver ID, line 5 reads $7FE00000 (line 6 again, since it
  // differs from the image), line 10 $7FE00400.
  struct Case {
    std::vector<std::string> damaged;
    bool ok;
    int repeats;
  };
  const Case cases[] = {
      {{"10"}, true, 2},                           // an equal chunk damaged once
      {{"5"}, true, 1},                            // a changed chunk damaged once
      {{"10", "11", "12", "13", "14"}, false, 0},  // never two reads alike
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.damaged.front());
    std::vector<std::string> args;
    for (const std::string& line : c.damaged) args.insert(args.end(), {"--corrupt-reply", line});
    StartSim(before, args);
    Load(changed);
    ReceiverWindowState& s = Connected(true);
    s.writeOptions.readFirst = true;
    const std::string backup =
        dir.file("backup-" + std::to_string(c.damaged.size()) + "-" + c.damaged.front() + ".bin");
    EXPECT_EQ(jobs::Write(s, t.doc, backup), c.ok) << s.log();
    if (c.ok) {
      EXPECT_TRUE(Logged("Read first: " + std::to_string(c.repeats) + " chunk(s) needed a repeat."))
          << s.log();
      const std::string saved = tolvarin::testing::ReadFile(backup);
      ASSERT_EQ(saved.size(), 524288u);
      EXPECT_TRUE(saved.substr(0, 4 * 65536) == before.substr(0, 4 * 65536));
    } else {
      EXPECT_TRUE(Logged("Reads do not agree at $7FE00400")) << s.log();
      EXPECT_EQ(LogLines().back().rfind("Aborted.", 0), 0u);
      EXPECT_FALSE(FileExists(backup));
    }
    const std::string flash = StopAndDump();
    EXPECT_EQ(sim->Stat("corrupted_replies"), static_cast<int64_t>(c.damaged.size()));
    if (!c.ok) {
      EXPECT_EQ(sim->Stat("erases"), 0);
      EXPECT_TRUE(flash.substr(0, 524288) == before);
    } else {
      EXPECT_TRUE(flash.substr(0, 65536) == changed.substr(0, 65536));
    }
  }
}

TEST_F(RxSim, WriteProgramsOnlySelectedSegmentsAndReadsBackEqual) {
  const std::string image = samples::MakeSampleImage({});
  StartSim("");  // blank flash
  Load(image);
  ReceiverWindowState& s = Connected(true);
  s.SelectNone();
  s.ClickSegment(1);  // block 1: TPT
  s.ClickSegment(3);  // blocks 4 and 5: TSR and an erased block
  ASSERT_TRUE(jobs::Write(s, t.doc)) << s.log();
  EXPECT_TRUE(Logged("Skipping block $7FE00000-$7FE0FFFF"));
  EXPECT_TRUE(Logged("Erase block at $7FE10000"));
  EXPECT_TRUE(Logged("Erase block at $7FE40000"));
  EXPECT_FALSE(Logged("Erase block at $7FE50000"));
  EXPECT_TRUE(LoggedPrefix("Done, 196608 bytes written."));
  for (int seg = 0; seg < 5; ++seg) EXPECT_EQ(s.segment(seg).state, SegmentState::Unselected);
  const int64_t wordsToProgram = s.progress().workTotal;  // what the time left follows

  // Read back: the written blocks are the image, also the one marked empty; the others were
  // never touched.
  s.Open(false, t.doc);
  s.readOptions.smartIo = false;
  std::string back;
  ASSERT_TRUE(jobs::Read(s, back));
  for (int b : {1, 4, 5})
    EXPECT_TRUE(back.substr(b * 65536, 65536) == image.substr(b * 65536, 65536)) << b;
  for (int b : {0, 2, 3, 6, 7})
    EXPECT_EQ(back.substr(b * 65536, 65536).find_first_not_of('\xFF'), std::string::npos) << b;

  StopAndDump();
  EXPECT_EQ(sim->Stat("erases"), 2);
  EXPECT_EQ(sim->Stat("erase_7FE10000"), 1);
  EXPECT_EQ(sim->Stat("erase_7FE40000"), 1);
  EXPECT_EQ(sim->Stat("words_programmed_ff"), 0);
  EXPECT_GT(sim->Stat("words_programmed"), 0);
  EXPECT_EQ(sim->Stat("words_programmed"), wordsToProgram);
  EXPECT_EQ(sim->Stat("writes_without_setup"), 0);
}

TEST_F(RxSim, WriteNeverErasesWhatItCannotPutBack) {
  // Philips DSI: four 16 KB blocks share each 64 KB flash block, so the used length of the
  // first one must not limit what is programmed; the whole flash block is written.
  samples::SampleOptions dsi;
  dsi.family = ReceiverFamily::PhilipsDsi;
  const std::string image = samples::MakeSampleImage(dsi);
  StartSim("");
  Load(image);
  ASSERT_EQ(t.doc.blocks[0].name, "SAVE");
  ReceiverWindowState& s = Connected(true);
  ASSERT_TRUE(s.writeOptions.ignoreEmptySpace);  // "Ignore empty space"
  s.SelectNone();
  s.ClickSegment(0);
  ASSERT_TRUE(jobs::Write(s, t.doc)) << s.log();
  std::string back;
  for (uint32_t offset = 0; offset < 65536; offset += 256)
    back += EngineProbe::ReadFlash(e(), kFlashBase + offset);
  EXPECT_TRUE(back == image.substr(0, 65536));

  // An empty DataArea: nothing is erased for want of anything to write back.
  t.doc.data.Clear();
  s.SelectAll();
  EXPECT_FALSE(jobs::Write(s, t.doc));
  EXPECT_EQ(LogLines().back(), "Aborted.");
  jobs::Disconnect(s);
  sim->Stop();
  EXPECT_EQ(sim->Stat("erases"), 3);  // the three sectors of block 0, once
}

// Families whose blocks are not the flash's 64 KB blocks: Philips DSI (16 KB blocks, TCS and
// TPT in the first flash block) and Strong (65544-byte blocks behind an 8-byte prefix). A
// Write as the window sets it up (verify on, empty space ignored, its preselection) puts the
// whole of every selected flash block back, and leaves the others alone.
// A default write ("Ignore empty space" on) leaves the written segments equal to the image in
// every family: a block marked empty keeps its header, 16 KB and prefixed blocks are whole.
TEST_F(RxSim, DefaultWriteOfEveryFamilyComparesEqualAfterwards) {
  for (ReceiverFamily family :
       {ReceiverFamily::Philips, ReceiverFamily::Asscom, ReceiverFamily::Pioneer,
        ReceiverFamily::Strong, ReceiverFamily::PhilipsDsi}) {
    SCOPED_TRACE(static_cast<int>(family));
    samples::SampleOptions o;
    o.family = family;
    const std::string image = samples::MakeSampleImage(o);
    StartSim(image);  // the segments not written hold the image already
    Load(image);
    ASSERT_EQ(t.doc.family, family);
    ReceiverWindowState& s = Connected(true);
    ASSERT_TRUE(s.writeOptions.ignoreEmptySpace);
    s.writeOptions.verifyWrites = false;  // the compare reads it all back
    // The code block of segment 3 alone holds more words than the rest: it stays as it is.
    if (IsSelected(s.segment(2).state)) s.ClickSegment(2);
    ASSERT_TRUE(jobs::Write(s, t.doc)) << s.log();
    EXPECT_EQ(LogLines().back().rfind("Done, ", 0), 0u) << s.log();
    EXPECT_EQ(jobs::Compare(s, true, t.doc), 0u) << s.log();
    EXPECT_TRUE(Logged("DataArea is equal.")) << s.log();
    jobs::Disconnect(s);
    sim->Stop();
    EXPECT_GT(sim->Stat("erases"), 0);
    EXPECT_EQ(sim->Stat("words_programmed_ff"), 0);
  }
}

TEST_F(RxSim, VerifyCatchesAWordThatWillNotProgram) {
  const std::string image = samples::MakeSampleImage({});
  const uint32_t stuck = 0x7FE10044;  // the first data word of block 1
  struct Case {
    std::vector<Answer> answers;
    bool completed;
  } cases[] = {
      {{Answer::Ignore}, true},
      {{Answer::Retry, Answer::Abort}, false},
      {{Answer::Abort}, false},
  };
  for (const auto& c : cases) {
    StartSim("", {"--stuck-word", "0x7FE10044"});
    Load(image);
    ReceiverWindowState& s = Connected(true);
    s.SelectNone();
    s.ClickSegment(1);
    t.ui.clear();
    for (Answer a : c.answers) t.ui.queueAnswer(a);
    EXPECT_EQ(jobs::Write(s, t.doc), c.completed) << s.log();
    const auto shown = t.ui.shown();
    ASSERT_EQ(shown.size(), c.answers.size());
    EXPECT_EQ(shown[0].text, "Verify Error at $" + HexPad(stuck, 8));
    EXPECT_EQ(shown[0].buttons, Buttons::AbortRetryIgnore);
    EXPECT_EQ(shown[0].byDefault, Answer::Retry);
    if (c.completed) {
      EXPECT_TRUE(Logged("Verify Error at $7FE10044"));
      EXPECT_TRUE(LoggedPrefix("Done, 65536 bytes written."));
      EXPECT_EQ(s.segment(1).state, SegmentState::Unselected);
    } else {
      EXPECT_TRUE(Logged("Aborted Writing at $7FE10044"));
      // Not reported as done; the count is what this write got to before the word that
      // failed ($44 into the one block selected). The segment stays selected.
      EXPECT_TRUE(LoggedPrefix("Aborted. 68 bytes written.")) << s.log();
      EXPECT_FALSE(LoggedPrefix("Done"));
      EXPECT_EQ(s.segment(1).state, SegmentState::Selected);
    }
    jobs::Disconnect(s);
    sim->Stop();
  }
}

TEST_F(RxSim, AbortEndsReadAndWriteAsTheAbortButtonDoes) {
  const std::string image = samples::MakeSampleImage({});
  StartSim(image);
  Load(image);
  ReceiverWindowState& s = Connected(true);
  // Aborted in block 1 after block 0 was finished, and in block 5 after block 4 (segment 3:
  // blocks 4 and 5). The count is what this write finished: one block either time.
  const struct {
    std::vector<int> segments;
    int finished, aborted;
    const char* logged;
  } cases[] = {{{0, 1}, 0, 1, "Aborted. 65536 bytes written."},
               {{3}, -1, 3, "Aborted. 65536 bytes written."}};
  for (const auto& c : cases) {
    s.SelectNone();
    for (int seg : c.segments) s.ClickSegment(seg);
    AbortAfter abort(e(), 65536);  // as the second block begins
    s.setObserver(&abort);
    EXPECT_FALSE(jobs::Write(s, t.doc));
    s.setObserver(nullptr);
    EXPECT_EQ(LogLines().back().rfind(c.logged, 0), 0u) << s.log();
    if (c.finished >= 0) {
      EXPECT_EQ(s.segment(c.finished).state, SegmentState::Unselected);
    }
    EXPECT_EQ(s.segment(c.aborted).state, SegmentState::Selected);
    EXPECT_TRUE(s.segment(c.aborted).clickable);
  }

  // The read runs on a thread of its own; the abort comes from this one.
  s.Open(false, t.doc);
  s.readOptions.smartIo = false;
  ProgressSeen seen;
  s.setObserver(&seen);
  bool completed = true;
  std::string bytes = "old";
  std::thread worker([&] { completed = jobs::Read(s, bytes); });
  while (seen.done.load() < 3 * 4096) std::this_thread::sleep_for(1ms);
  e().RequestAbort();
  worker.join();
  EXPECT_FALSE(completed);
  EXPECT_TRUE(bytes.empty());
  EXPECT_EQ(e().operationStatus(), OperationStatus::AbortedOrFailed);
  EXPECT_EQ(LogLines().back(), "Aborted.");
  EXPECT_GT(t.ui.pendingEventCalls(), 0);  // the loop let pending events through
}

// A window runs the engine on a worker thread: the engine's reports reach the window's thread
// as queued copies, the window's state is drawn from those alone, the Abort question is asked
// on the window's thread and its answer stops the read there.
TEST_F(RxPty, AReadOnAWorkerThreadReportsCopiesAndStopsOnTheWindowsAbort) {
  const std::string image = samples::MakeSampleImage({});
  StartSim(image);
  Load(image);
  ReceiverWindowState& w = Connected(false);
  w.readOptions.smartIo = false;
  QueuedObserver queued;
  e().setObserver(&queued);
  e().setEventPump({});  // no event loop on a worker thread
  const ReceiverJob job = w.readJob();

  std::string bytes = "old";
  bool completed = true;
  std::thread worker([&] {
    queued.posterId = std::this_thread::get_id();
    JobResult r = RunJob(e(), job);
    completed = r.ok;
    bytes = std::move(r.bytes);
  });
  bool sawRunning = false, asked = false, buttonsOffWhileRunning = false;
  for (;;) {
    const QueuedObserver::Call call = queued.Take();
    if (!call) break;  // nothing for seconds: the checks below fail
    call(w);
    if (w.running()) {
      sawRunning = true;
      buttonsOffWhileRunning = !w.lights().dataButton && !w.lights().eepromButton;
    }
    if (!asked && w.progress().done >= 3 * 4096) {
      asked = true;
      t.ui.queueAnswer(Answer::Yes);
      w.AbortCommand();
    }
    if (sawRunning && !w.running()) break;
  }
  worker.join();
  while (const QueuedObserver::Call call = queued.Take(100ms)) call(w);

  EXPECT_TRUE(asked);
  EXPECT_TRUE(buttonsOffWhileRunning);
  EXPECT_EQ(queued.otherThreadPosts.load(), 0);  // every report came from the worker
  EXPECT_FALSE(completed);
  EXPECT_TRUE(bytes.empty());
  EXPECT_EQ(LogLines().back(), "Aborted.");
  EXPECT_TRUE(w.lights().dataButton);
  EXPECT_EQ(w.progress().total, 0x80000);
  EXPECT_GE(w.progress().done, 3 * 4096);
  EXPECT_LT(w.progress().done, 0x80000);
  EXPECT_TRUE(t.doc.data.bytes() == image);
  e().setObserver(window.get());
}

TEST_F(RxSim, ASectorThatDoesNotEraseStopsTheWriteAndEraseDataArea) {
  // A sector that will not erase keeps the receiver's old contents. Programming over them
  // would leave the block wrong, which a write without verify never notices: the write stops
  // at the sector, reports it, and the segment stays selected for the next Write.
  const std::string image = samples::MakeSampleImage({});
  std::string changed = image;
  changed[65536 + 0x10] = 0x55;  // over a zero byte of the old header: needs an erase
  for (const bool verify : {true, false}) {
    if (sim) sim->Stop();
    StartSim(image, {"--stuck-sector", "0x7FE10000"});
    Load(changed);
    ReceiverWindowState& s = Connected(true);
    s.SelectNone();
    s.ClickSegment(1);
    s.writeOptions.verifyWrites = verify;
    t.ui.clear();
    t.ui.queueAnswer(Answer::Abort);  // for a verify error, which must not come
    EXPECT_FALSE(jobs::Write(s, t.doc));
    EXPECT_EQ(e().eraseFailures(), 1);
    EXPECT_TRUE(Logged("Erase failed at $7FE10000")) << s.log();
    EXPECT_FALSE(Logged("Erase block at $7FE10000"));
    // Nothing was written in this operation, and the count says so.
    EXPECT_TRUE(LoggedPrefix("Aborted. 0 bytes written.")) << s.log();
    EXPECT_FALSE(LoggedPrefix("Done"));
    EXPECT_TRUE(t.ui.texts().empty());  // nothing was programmed, so nothing to verify
    EXPECT_EQ(s.segment(1).state, SegmentState::Selected);
    // The answer left unused goes, so that the next question gets its own.
    t.ui.ask({}, Buttons::AbortRetryIgnore, Icon::None, Answer::Abort);
    t.ui.clear();
    jobs::Disconnect(s);
    sim->Stop();
    EXPECT_EQ(sim->Stat("words_programmed"), 0);
  }

  // Erase Data Area: the seven sectors of the first 512 KB, each logged with its result and the
  // progress after each; the first sector that fails ends it and leaves the later ones alone.
  const struct {
    std::vector<std::string> sim;
    bool erased;
    std::vector<int> percents;
    int64_t erases;
    std::vector<std::string> lines;  // the log from the first sector on
  } cases[] = {
      {{"--stuck-sector", "0x7FE00000"},
       false,
       {0, 0, 10},
       1,
       {"Erase failed at $7FE00000", "Aborted at $7FE00000"}},
      {{"--stuck-sector", "0x7FE40000"},
       false,
       {0, 0, 10, 15, 20, 50, 75, 100},
       6,
       {"Erase block at $7FE00000", "Erase block at $7FE08000", "Erase block at $7FE0C000",
        "Erase block at $7FE10000", "Erase block at $7FE20000", "Erase failed at $7FE40000",
        "Aborted at $7FE40000"}},
      {{},
       true,
       {0, 0, 10, 15, 20, 50, 75, 100},
       7,
       {"Erase block at $7FE00000", "Erase block at $7FE08000", "Erase block at $7FE0C000",
        "Erase block at $7FE10000", "Erase block at $7FE20000", "Erase block at $7FE40000",
        "Erase block at $7FE60000", "Done"}},
  };
  for (const auto& c : cases) {
    sim->Stop();
    StartSim(image, c.sim);
    ReceiverWindowState& w2 = Connected(true);
    const size_t before = LogLines().size();
    PercentsSeen seen;
    w2.setObserver(&seen);
    t.ui.queueAnswer(Answer::Yes);
    EXPECT_EQ(jobs::EraseDataArea(w2), c.erased);
    EXPECT_EQ(seen.percents, c.percents);
    w2.setObserver(nullptr);
    std::vector<std::string> lines = LogLines();
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(before));
    // The closing line carries the time taken.
    if (!lines.empty()) lines.back() = lines.back().substr(0, lines.back().find(" ("));
    EXPECT_EQ(lines, c.lines) << w2.log();
    jobs::Disconnect(w2);
    sim->Stop();
    EXPECT_EQ(sim->Stat("erases"), c.erases);
    if (c.erases == 1) {
      EXPECT_EQ(sim->Stat("cmd_write_word"),
                7);  // the reset of a new link, five unlock cycles, one erase
    }
  }
  // The flash as the last erase left it.
  EXPECT_TRUE(StopAndDump().substr(0, 524288) == std::string(524288, '\xFF'));
}

TEST_F(RxSim, AnEraseLeftHalfwayIsResetBeforeTheNextOne) {
  // One corrupted acknowledgement inside an erase sequence: the receiver took the cycle, the
  // engine stopped there, and the chip waits in the middle of the sequence. The next erase,
  // in the same session or the next one, must still erase.
  const std::string image = samples::MakeSampleImage({});
  for (const bool newSession : {false, true}) {
    if (sim) sim->Stop();
    // Lines: access code, speed, test, the flash reset of a new link, then the erase's unlock
    // cycles; the seventh is the erase set-up's third cycle.
    StartSim(image, {"--corrupt-reply", "7"});
    ReceiverWindowState& s = Connected(true);
    t.ui.queueAnswer(Answer::Yes);
    EXPECT_FALSE(jobs::EraseDataArea(s));
    EXPECT_TRUE(Logged("Erase failed at $7FE00000")) << s.log();
    if (newSession) {
      jobs::Disconnect(s);
      Connected(true);
    }
    t.ui.queueAnswer(Answer::Yes);
    EXPECT_TRUE(jobs::EraseDataArea(*window)) << window->log();
    jobs::Disconnect(*window);
    EXPECT_TRUE(StopAndDump().substr(0, 524288) == std::string(524288, '\xFF'));
  }
}

TEST_F(RxSim, CompareNarrowsTheSelectionAndTheNextWriteProgramsOnlyThat) {
  const std::string image = samples::MakeSampleImage({});
  StartSim(image);
  std::string changed = image;
  changed[4 * 65536 + 0x50] = 0x42;  // block 4, segment 3
  Load(changed);
  ReceiverWindowState& s = Connected(true);
  const uint32_t r = jobs::Compare(s, true, t.doc);
  EXPECT_EQ(r, kCompareDataArea | 1u);
  EXPECT_TRUE(Logged("Block 4 mismatched."));
  EXPECT_TRUE(Logged("DataArea is not equal."));
  EXPECT_TRUE(LoggedPrefix("Done (1 mismatched blocks)"));
  for (int seg = 0; seg < 5; ++seg)
    EXPECT_EQ(s.segment(seg).state, seg == 3 ? SegmentState::Selected : SegmentState::Unselected);

  ASSERT_TRUE(jobs::Write(s, t.doc)) << s.log();
  EXPECT_TRUE(Logged("Skipping block $7FE20000-$7FE2FFFF"));
  EXPECT_TRUE(EngineProbe::ReadFlash(e(), 0x7FE40000) == changed.substr(4 * 65536, 256));

  // The write emptied the selection: another Write or Compare has nothing to do and says so.
  t.ui.clear();
  EXPECT_FALSE(jobs::Write(s, t.doc));
  ASSERT_EQ(t.ui.shown().size(), 1u);
  EXPECT_EQ(t.ui.shown()[0].text, "Nothing selected to write.");
  EXPECT_EQ(t.ui.shown()[0].icon, Icon::Critical);
  EXPECT_EQ(jobs::Compare(s, false, t.doc), kCompareAborted);
  EXPECT_EQ(LogLines().back(), "Nothing selected to compare.");
  EXPECT_FALSE(Logged("DataArea is equal."));
  // The next receiver connected starts from the image's own selection.
  jobs::Disconnect(s);
  ASSERT_TRUE(jobs::Connect(s));
  for (int seg = 0; seg < 5; ++seg)
    EXPECT_EQ(s.segment(seg).state,
              SegmentHasData(t.doc, seg, false) ? SegmentState::Selected : SegmentState::Unselected)
        << seg;
  EXPECT_TRUE(IsSelected(s.segment(0).state));
  jobs::Disconnect(s);
  sim->Stop();
  EXPECT_EQ(sim->Stat("erases"), 1);
  EXPECT_EQ(sim->Stat("erase_7FE40000"), 1);
}

// The loaded image is not the read's to touch: the caller adopts what a read hands back.
TEST_F(RxSim, ReceiverFailingMidReadHandsBackNothingAndLeavesTheImageAlone) {
  const std::string image = samples::MakeSampleImage({});
  // Lines: access code, speed, test; 256-byte read k (from 0) is then line 4 + k.
  const struct {
    std::vector<std::string> fault;
    const char* where;
  } cases[] = {{{"--silent-after", "40"}, "Error Reading at $7FE02500"},
               {{"--short-reply", "20"}, "Error Reading at $7FE01000"}};
  for (const auto& c : cases) {
    StartSim(image, c.fault);
    t.doc.data.Assign(image);
    ReceiverWindowState& s = Connected(false);
    s.readOptions.smartIo = false;
    std::string bytes = "old";
    EXPECT_FALSE(jobs::Read(s, bytes));
    EXPECT_TRUE(Logged(c.where)) << s.log();
    EXPECT_EQ(LogLines().back(), "Aborted.");
    EXPECT_TRUE(bytes.empty());
    EXPECT_TRUE(t.doc.data.bytes() == image);
    EXPECT_EQ(e().operationStatus(), OperationStatus::AbortedOrFailed);
    EngineProbe::ClosePort(e());
    sim->Stop();
  }
}

TEST_F(RxSim, EepromReadWriteEraseAndCompare) {
  std::string eeprom;
  for (int i = 0; i < 2048; ++i) eeprom.push_back(static_cast<char>(i * 7));
  tolvarin::testing::WriteFile(dir.file("ee.bin"), eeprom);
  StartSim("", {"--eeprom", dir.file("ee.bin"), "--dump-eeprom", dir.file("ee-dump.bin")});

  ReceiverWindowState& s = Connected(false);
  t.ui.queueFile(dir.file("read.bin"));
  ASSERT_TRUE(jobs::Eeprom(s, false));
  EXPECT_TRUE(tolvarin::testing::ReadFile(dir.file("read.bin")) == eeprom);
  EXPECT_TRUE(LoggedPrefix("Done, 2048 bytes read."));
  EXPECT_EQ(t.ui.choosers().back().proposed, "Eeprom.bin");
  // The chooser adds the pattern to each name itself.
  EXPECT_EQ(t.ui.choosers().back().filters.at(0).name, "Bin Files");
  EXPECT_EQ(t.ui.choosers().back().filters.at(1).name, "All Files");

  s.Open(true, t.doc);
  std::string other = eeprom;
  other[1000] = 'x';
  tolvarin::testing::WriteFile(dir.file("other.bin"), other);
  t.ui.queueFile(dir.file("other.bin"));
  ASSERT_TRUE(jobs::Eeprom(s, false));
  EXPECT_TRUE(LoggedPrefix("Done, 2048 bytes written."));
  t.ui.queueFile(dir.file("other.bin"));
  EXPECT_TRUE(jobs::CompareEeprom(s));
  EXPECT_TRUE(Logged("eeprom in receiver is equal to " + dir.file("other.bin")));
  t.ui.queueFile(dir.file("read.bin"));
  EXPECT_FALSE(jobs::CompareEeprom(s));
  EXPECT_TRUE(Logged("eeprom in receiver is NOT equal to " + dir.file("read.bin")));

  // A wrong-sized file is refused before anything is sent.
  tolvarin::testing::WriteFile(dir.file("short.bin"), std::string(2047, 'a'));
  t.ui.clear();
  t.ui.queueFile(dir.file("short.bin"));
  EXPECT_FALSE(jobs::Eeprom(s, false));
  ASSERT_EQ(t.ui.shown().size(), 1u);
  EXPECT_EQ(t.ui.shown()[0].text,
            "Corrupt Eeprom file.\r\nFile size is  2047 bytes instead of 2048 bytes\r\nAborting!");

  t.ui.queueAnswer(Answer::Yes);
  ASSERT_TRUE(jobs::Eeprom(s, true));
  jobs::Disconnect(s);
  StopAndDump();
  EXPECT_TRUE(tolvarin::testing::ReadFile(dir.file("ee-dump.bin")) == std::string(2048, '\0'));
  EXPECT_EQ(sim->Stat("cmd_write_eeprom"), 32);
}

// EEPROM replies carry no checksum either: a verified read takes a chunk only once two reads
// agree, and a compare reads a chunk that differs from the file again before it counts.
TEST_F(RxSim, VerifiedEepromReadsAndCompareSeeThroughADamagedReply) {
  std::string eeprom;
  for (int i = 0; i < 2048; ++i) eeprom.push_back(static_cast<char>(i * 7));
  tolvarin::testing::WriteFile(dir.file("ee.bin"), eeprom);
  // Line 4 looks for the receiver ID; line 5 reads $0000, line 6 $0000 again when verified
  // (else $0080).
  enum Mode { Plain, Verified, Compare };
  const struct {
    std::vector<std::string> damaged;
    Mode mode;
    bool ok;
    std::string logged;
  } cases[] = {
      {{"6"}, Compare, true, "eeprom in receiver is equal to " + dir.file("ee.bin")},
      {{"6"}, Plain, true, "Done, 2048 bytes read."},  // damaged, unnoticed
      {{"6"}, Verified, true, "Verified reads: 1 chunk(s) needed a repeat."},
      // Last: the file it would have saved stays queued.
      {{"5", "6", "7", "8", "9"}, Verified, false, "Reads do not agree at $0000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.damaged.size() * 10 + c.mode);
    std::vector<std::string> args{"--eeprom", dir.file("ee.bin")};
    for (const std::string& line : c.damaged) args.insert(args.end(), {"--corrupt-reply", line});
    StartSim(samples::MakeSampleImage({}), args);
    ReceiverWindowState& s = Connected(c.mode == Compare);
    const std::string out = dir.file("read-" + std::to_string(&c - cases) + ".bin");
    if (c.mode == Compare) {
      t.ui.queueFile(dir.file("ee.bin"));
      EXPECT_EQ(jobs::CompareEeprom(s), c.ok) << s.log();
    } else {
      s.readOptions.verifyReads = c.mode == Verified;
      t.ui.queueFile(out);
      EXPECT_EQ(jobs::Eeprom(s, false), c.ok) << s.log();
      if (c.ok) {
        EXPECT_EQ(tolvarin::testing::ReadFile(out) == eeprom, c.mode == Verified);
      }
    }
    EXPECT_TRUE(LoggedPrefix(c.logged)) << s.log();
    if (!c.ok) {
      EXPECT_EQ(LogLines().back(), "Aborted.");
    }
    jobs::Disconnect(s);
    sim->Stop();
    EXPECT_EQ(sim->Stat("corrupted_replies"), static_cast<int64_t>(c.damaged.size()));
  }
}

}  // namespace
}  // namespace tolvarin::receiver
