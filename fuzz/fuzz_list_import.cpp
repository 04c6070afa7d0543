// The channel or transponder import (FUZZ_TRANSPONDERS) of any text: into a binary list file,
// where the length of the result follows from the text alone, and into the list blocks of an
// image, where nothing outside the list blocks may change.
//
// Input: one option byte, then the text (UTF-8 or bytes). Bit 0: into memory rather than a file.
// Bit 1: "Cleanup Names" / the Pioneer swap. Bits 2-3: the maximum ("No Change", 0, 7, 300).
#include <algorithm>
#include <cstdio>

#include "app/app_controller.h"
#include "core/block_table.h"
#include "core/text_encoding.h"
#include "core/text_format.h"
#include "fuzz_support.h"
#include "lists/list_common.h"
#include "lists/transponder_list.h"
#include "sample_image.h"

using namespace tolvarin;

namespace {

#ifdef FUZZ_TRANSPONDERS
constexpr ListKindId kKind = ListKindId::Transponders;
constexpr int64_t kRecord = kTransponderRecordSize;
constexpr int64_t kMinimum = kMinTransponderListBytes;
#else
constexpr ListKindId kKind = ListKindId::Channels;
constexpr int64_t kRecord = kChannelRecordSize;
constexpr int64_t kMinimum = 0;
#endif

const std::string& SampleImage() {
  static const std::string image = [] {
    samples::SampleOptions o;
    o.channels = 40;
    o.transponders = 20;
    return samples::MakeSampleImage(o);
  }();
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::FuzzServices s;
  if (size == 0) return 0;
  const uint8_t options = data[0];
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string textFile = fuzz::ScratchFile("in.txt");
  fuzz::Put(textFile, text);

  AppController app(s.svc);
  ListOptions& lists = app.form().lists;
  static const char* const kMax[] = {"No Change", "0", "7", "300"};
  const std::string max = kMax[(options >> 2) & 3];
  // The entries of the text as the import reads it: UTF-8 converted, a byte-order mark dropped.
  std::string decoded = text;
  if (LooksLikeUtf8(decoded))
    decoded = Utf8ToReceiver(decoded).bytes;
  else if (decoded.starts_with(kUtf8Bom))
    decoded.erase(0, kUtf8Bom.size());
  const int64_t entries = CountNonBlankLines(decoded);

  if (options & 1) {
    app.document().data.Assign(SampleImage());
    app.Rescan();
    lists.cleanNames = lists.pioneerSwap = (options & 2) != 0;
    (kKind == ListKindId::Channels ? lists.tcsMax : lists.tptMax).text = max;
    const Outcome o = app.ImportList(kKind, textFile);
    FUZZ_CHECK(o == Outcome::Done || o == Outcome::Failed);
    // Only the list blocks (headers and data) may have changed.
    const std::string_view after = app.document().data.bytes();
    FUZZ_CHECK(after.size() == SampleImage().size());
    const int64_t listBlock = kKind == ListKindId::Channels ? 0 : 1;
    for (int64_t k = 0; k < kBlockCount; ++k)
      if (k != listBlock)
        FUZZ_CHECK(after.compare(k * 65536, 65536, SampleImage(), k * 65536, 65536) == 0);
    return 0;
  }

  const std::string listFile = fuzz::ScratchFile("list.bin");
  std::remove(listFile.c_str());
  lists.cleanNames = lists.pioneerSwap = (options & 2) != 0;
  (kKind == ListKindId::Channels ? lists.tcsMax : lists.tptMax).text = max;
  FUZZ_CHECK(app.ConvertText(kKind, textFile, listFile) == Outcome::Done);
  // One record per non-blank line; a maximum cuts (extra entries ignored) or fills.
  int64_t records = entries;
  if (max != "No Change") records = LeadingNumber(max);
  FUZZ_CHECK(static_cast<int64_t>(fuzz::Get(listFile).size()) ==
             std::max(records * kRecord, kMinimum));
  return 0;
}
