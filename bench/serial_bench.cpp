// Serial layer figures against the receiver simulator:
//  1. "09E" round trips per second through the layer, beside a bare write()/read() loop on
//     the same pseudo-terminal, and their ratio (unpaced simulator: the cost of the layer);
//  2. the same through the layer with the simulator pacing at 115200 bps, against the line's
//     own limit;
//  3. processor time against wall time while WaitforData waits on a silent line.
// Usage: serial_bench [seconds per measurement, default 1.5]
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "serial/serial_port.h"
#include "support/receiver_sim_process.h"
#include "support/scripted_ui.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace serial = tolvarin::serial;

// The port object the measurements go through, as the receiver engine's.
serial::CommPort g_port;

double Since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

double CpuSeconds() {
  rusage r{};
  ::getrusage(RUSAGE_SELF, &r);
  return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
         static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

bool LayerExchange() {
  if (g_port.Write("09E\r") != 4) return false;
  if (g_port.WaitforData() < 0) return false;
  std::string reply;
  g_port.Read(reply, 3);
  return reply == "09\r";
}

// Round trips per second through the layer for the given time.
double LayerRate(double seconds) {
  int64_t n = 0;
  const auto start = Clock::now();
  while (Since(start) < seconds) {
    if (!LayerExchange()) {
      std::fprintf(stderr, "exchange failed\n");
      return 0;
    }
    ++n;
  }
  return static_cast<double>(n) / Since(start);
}

// The same exchange with nothing but write(), poll() and read().
double BareRate(const std::string& device, double seconds, speed_t speed = B9600) {
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY);
  if (fd < 0) return 0;
  termios t{};
  ::tcgetattr(fd, &t);
  ::cfmakeraw(&t);
  ::cfsetispeed(&t, speed);
  ::cfsetospeed(&t, speed);
  ::tcsetattr(fd, TCSANOW, &t);
  int64_t n = 0;
  const auto start = Clock::now();
  while (Since(start) < seconds) {
    if (::write(fd, "09E\r", 4) != 4) break;
    char buf[8];
    size_t got = 0;
    while (got < 3) {
      pollfd pfd{fd, POLLIN, 0};
      if (::poll(&pfd, 1, 2000) <= 0) break;
      const ssize_t r = ::read(fd, buf + got, sizeof buf - got);
      if (r <= 0) break;
      got += static_cast<size_t>(r);
    }
    if (got != 3) {
      std::fprintf(stderr, "bare exchange failed\n");
      break;
    }
    ++n;
  }
  const double rate = static_cast<double>(n) / Since(start);
  ::close(fd);
  return rate;
}

enum class Placement { Free, Apart, Together };

// Puts the client on the first processor and the simulator on the second (apart), both on the
// first (together), or lets the scheduler place them; false when that could not be done.
bool Place(pid_t simulator, Placement placement) {
  cpu_set_t client, other;
  CPU_ZERO(&client);
  CPU_ZERO(&other);
  if (placement != Placement::Free) {
    CPU_SET(0, &client);
    CPU_SET(placement == Placement::Apart ? 1 : 0, &other);
  } else {
    const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
    for (int i = 0; i < n && i < CPU_SETSIZE; ++i) {
      CPU_SET(i, &client);
      CPU_SET(i, &other);
    }
  }
  return ::sched_setaffinity(0, sizeof client, &client) == 0 &&
         ::sched_setaffinity(simulator, sizeof other, &other) == 0;
}

double Quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
}

double Median(const std::vector<double>& v) {
  return Quantile(v, 0.5);
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 1.5;
  const std::string settings9600 = "baud=9600 parity=E data=7 stop=1";

  {
    tolvarin::testing::ReceiverSimProcess sim;
    if (!sim.Start()) {
      std::fprintf(stderr, "%s\n", sim.error().c_str());
      return 1;
    }
    if (g_port.Open(sim.devicePath(), settings9600) != 0) return 1;
    if (g_port.Write("NORQUAL\r") != 8 || g_port.WaitforData() < 0) return 1;
    std::string id;
    g_port.Read(id, 64);
    g_port.Close();

    // Many short rounds, the two loops side by side in each and taking turns at going first,
    // so that drift in machine load hits both alike; the ratio is the median of the rounds'.
    // Once as the scheduler places the two processes (one processor or two changes an
    // exchange's time several-fold, and the scheduler's choice varies), then with the client
    // and the simulator on a processor each, then on one processor, where the placement is
    // fixed and what is left is the layer's own cost.
    std::printf("09E round trips, unpaced simulator\n");
    const std::pair<Placement, const char*> placements[] = {
        {Placement::Free, "placed by the scheduler"},
        {Placement::Apart, "client and simulator on a processor each"},
        {Placement::Together, "client and simulator on one processor"}};
    for (const auto& [placement, caption] : placements) {
      if (!Place(sim.pid(), placement)) {
        std::printf(" %s: cannot be placed so\n", caption);
        continue;
      }
      constexpr int kRounds = 21;
      std::vector<double> layer, bare, ratio;
      for (int round = 0; round < kRounds; ++round) {
        double l = 0, b = 0;
        auto runLayer = [&] {
          g_port.Open(sim.devicePath(), settings9600);
          l = LayerRate(seconds / kRounds);
          g_port.Close();
        };
        auto runBare = [&] { b = BareRate(sim.devicePath(), seconds / kRounds); };
        if (round % 2 == 0) {
          runLayer();
          runBare();
        } else {
          runBare();
          runLayer();
        }
        layer.push_back(l);
        bare.push_back(b);
        ratio.push_back(b > 0 ? l / b : 0);
      }
      const double l = Median(layer), b = Median(bare);
      std::printf(" %s\n", caption);
      std::printf("  serial layer        %9.0f /s  (%.1f us each)\n", l, 1e6 / l);
      std::printf("  bare write/read     %9.0f /s  (%.1f us each)\n", b, 1e6 / b);
      std::printf("  layer / bare        %9.2f  (median of %d rounds, quartiles %.2f-%.2f)\n",
                  Median(ratio), kRounds, Quantile(ratio, 0.25), Quantile(ratio, 0.75));
    }
    Place(sim.pid(), Placement::Free);
  }

  {
    tolvarin::testing::ReceiverSimProcess sim({"--pace"});
    if (!sim.Start()) return 1;
    g_port.Open(sim.devicePath(), settings9600);
    std::string reply;
    g_port.Write("NORQUAL\r");
    g_port.WaitforData();
    g_port.Read(reply, 64);
    g_port.Write("021020004000001B\r");
    g_port.WaitforData();
    g_port.Read(reply, 1);
    g_port.Set("baud=115200 parity=E data=7 stop=1");
    g_port.Close();
    std::vector<double> layer, bare;
    for (int round = 0; round < 3; ++round) {
      g_port.Open(sim.devicePath(), "baud=115200 parity=E data=7 stop=1");
      layer.push_back(LayerRate(seconds / 3));
      g_port.Close();
      bare.push_back(BareRate(sim.devicePath(), seconds / 3, B115200));
    }
    const double rate = Median(layer), bareRate = Median(bare);
    // 4 characters out and 3 back, 10 bit times each.
    const double limit = 115200.0 / (10.0 * 7.0);
    std::printf("09E round trips, simulator paced at 115200 bps\n");
    std::printf("  serial layer        %9.0f /s\n", rate);
    std::printf("  bare write/read     %9.0f /s\n", bareRate);
    std::printf("  line limit          %9.0f /s\n", limit);
    std::printf("  layer / bare        %9.2f\n", rate / bareRate);
    std::printf("  layer / limit       %9.2f\n", rate / limit);
  }

  {
    tolvarin::testing::ReceiverSimProcess sim;
    if (!sim.Start()) return 1;
    g_port.Open(sim.devicePath(), settings9600);
    std::printf("WaitforData on a silent line\n");
    for (bool pump : {false, true}) {
      tolvarin::ScriptedUi ui;
      g_port.setEventPump(pump ? serial::EventPump([&ui] { ui.letPendingEventsThrough(); })
                               : serial::EventPump());
      const double cpu0 = CpuSeconds();
      const auto start = Clock::now();
      const int32_t r = g_port.WaitforData();
      const double wall = Since(start);
      const double cpu = CpuSeconds() - cpu0;
      std::printf("  %-18s  result %d, wall %.3f s, cpu %.4f s (%.2f%%), event pump calls %d\n",
                  pump ? "with event pump" : "without pump", r, wall, cpu, 100.0 * cpu / wall,
                  ui.pendingEventCalls());
    }
    g_port.setEventPump({});
    g_port.Close();
  }
  return 0;
}
