// The data-file load and the block scan over any bytes: a short, long or damaged image, block
// headers with any marker and length, and the list blocks they announce shown as text.
//
// Input: one mode byte, then the bytes. Mode bit 0 clear: the bytes are the whole file. Set:
// they are cut into eight equal pieces laid at the eight block starts of an erased 512 KB area
// (bit 1 picks the Strong layout), so small inputs reach every block header.
#include <algorithm>

#include "app/app_controller.h"
#include "core/block_table.h"
#include "fuzz_support.h"
#include "lists/channel_list.h"
#include "lists/transponder_list.h"

using namespace tolvarin;

namespace {

std::string Image(const uint8_t* data, size_t size) {
  const uint8_t mode = size ? data[0] : 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + (size ? 1 : 0),
                              size ? size - 1 : 0);
  if (!(mode & 1)) return std::string(rest);
  std::string img(524288, '\xFF');
  const bool strong = mode & 2;
  const size_t piece = rest.size() / kBlockCount;
  for (int k = 0; k < kBlockCount; ++k) {
    const size_t at = strong ? static_cast<size_t>(k) * 65544 : static_cast<size_t>(k) * 65536;
    const std::string_view bytes = rest.substr(static_cast<size_t>(k) * piece, piece);
    std::copy_n(bytes.begin(), std::min(bytes.size(), img.size() - at), img.begin() + at);
  }
  return img;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::FuzzServices s;
  const std::string path = fuzz::ScratchFile("image.bin");
  const std::string image = Image(data, size);
  fuzz::Put(path, image);

  AppController app(s.svc);
  if (app.LoadBin(path) != Outcome::Done) return 0;
  Document& doc = app.document();
  FUZZ_CHECK(doc.data.bytes() == image);
  for (int k = 0; k < kBlockCount; ++k) {
    const BlockEntry& e = doc.blocks[k];
    if (e.name.empty()) continue;
    FUZZ_CHECK(e.start >= 0 && e.length >= 0);
    // Every list block found is shown as text, in both layouts, as an export would.
    if (e.name != "TCS" && e.name != "TPT") continue;
    ListContext lc = app.lists();
    lc.buffers.buffer = doc.data.Read(e.start, e.length);
    const bool csv = (k & 1) != 0;
    if (e.name == "TCS")
      FormatChannelLines(lc, -1, csv);
    else
      FormatTransponderLines(lc, 0, csv);
  }
  // Writing the image back gives the same bytes.
  FUZZ_CHECK(app.WriteImageBack(path) == Outcome::Done);
  FUZZ_CHECK(fuzz::Get(path) == image);
  return 0;
}
