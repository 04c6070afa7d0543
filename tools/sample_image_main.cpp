// tolvarin-sample-image: writes a synthetic receiver image.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/file_io.h"
#include "sample_image.h"

using tolvarin::ReceiverFamily;

// Returns status so callers can return it straight from main: 0 after --help, 2 for usage errors.
static int Usage(FILE* out, int status) {
  std::fprintf(out,
               "Usage: tolvarin-sample-image [options] OUT\n"
               "Writes a synthetic receiver image (deterministic for the same options).\n"
               "  --family philips|asscom|pioneer|strong|dsi   receiver family (philips)\n"
               "  --firmware            a 2 MB full firmware instead of the 512 KB data area\n"
               "  --channels N          channels in the TCS block (100)\n"
               "  --transponders N      transponders in the TPT block (20)\n"
               "  --signature           put the _PGETE_BEEF signature in the code block\n"
               "  --id TEXT             firmware ID after BEGINNING_ID (empty: no marker)\n"
               "  --id-offset N         0-based offset of the marker\n"
               "  --seed N              seed of the generated content (1)\n");
  return status;
}

int main(int argc, char** argv) {
  tolvarin::samples::SampleOptions o;
  std::string out;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Consumes the next argument and advances i past it; an option given last with no value exits
    // with status 2.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "tolvarin-sample-image: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--help" || a == "-h") return Usage(stdout, 0);
    // Numbers go through atoi, atoll and strtoul, so text that is not a number reads as 0; the
    // generator clamps negative counts, and a negative --id-offset selects the default.
    if (a == "--firmware")
      o.firmware = true;
    else if (a == "--signature")
      o.signature = true;
    else if (a == "--channels")
      o.channels = std::atoi(value().c_str());
    else if (a == "--transponders")
      o.transponders = std::atoi(value().c_str());
    else if (a == "--id")
      o.firmwareId = value();
    else if (a == "--id-offset")
      o.idOffset = std::atoll(value().c_str());
    else if (a == "--seed")
      o.seed = static_cast<uint32_t>(std::strtoul(value().c_str(), nullptr, 10));
    else if (a == "--family") {
      // An unknown family name prints the usage and exits with status 2.
      const std::string f = value();
      if (f == "philips")
        o.family = ReceiverFamily::Philips;
      else if (f == "asscom")
        o.family = ReceiverFamily::Asscom;
      else if (f == "pioneer")
        o.family = ReceiverFamily::Pioneer;
      else if (f == "strong")
        o.family = ReceiverFamily::Strong;
      else if (f == "dsi")
        o.family = ReceiverFamily::PhilipsDsi;
      else
        return Usage(stderr, 2);
    } else if (!a.empty() && a[0] == '-') {
      return Usage(stderr, 2);
    } else if (out.empty()) {
      out = a;
    } else {
      return Usage(stderr, 2);
    }
  }
  if (out.empty()) return Usage(stderr, 2);
  std::string error;
  // The whole image is built in memory before writing; on failure the error is printed and the
  // exit status is 1.
  if (!tolvarin::WriteFileReplacing(out, tolvarin::samples::MakeSampleImage(o), error)) {
    std::fprintf(stderr, "tolvarin-sample-image: %s: %s\n", out.c_str(), error.c_str());
    return 1;
  }
  return 0;
}
