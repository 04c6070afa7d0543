/*
 * Compares two images region by region: one region per block, each one stride of the old image's
 * family long, and a final region from the end of the last block to the end of the longer image.
 * CountRange counts each region's differing bytes.
 */
#include "core/image_diff.h"

#include <algorithm>
#include <cstring>

#include "core/block_table.h"

namespace tolvarin {
namespace {

// Differing bytes of [begin, end); a side that ends earlier differs in every byte it lacks.
// Equal stretches, most of an image, are passed over a chunk at a time.
void CountRange(std::string_view a, std::string_view b, int64_t begin, int64_t end,
                RegionDifference& r) {
  const auto sa = static_cast<int64_t>(a.size()), sb = static_cast<int64_t>(b.size());
  // common is where both sides and the region all still have bytes. It is clamped to begin, so a
  // region beyond a shorter image compares nothing.
  const int64_t common = std::max(begin, std::min({end, sa, sb}));
  constexpr int64_t kChunk = 4096;
  for (int64_t i = begin; i < common; i += kChunk) {
    const int64_t n = std::min(kChunk, common - i);
    const auto at = static_cast<size_t>(i);
    if (std::memcmp(a.data() + at, b.data() + at, static_cast<size_t>(n)) == 0) continue;
    for (int64_t j = i; j < i + n; ++j) {
      if (a[static_cast<size_t>(j)] == b[static_cast<size_t>(j)]) continue;
      if (r.count == 0) r.first = j;
      r.last = j;
      ++r.count;
    }
  }
  // Bytes that one side lacks count as differing. With end 100 and a 90-byte side, 10 are added
  // and last becomes 99.
  if (common < end) {
    if (r.count == 0) r.first = common;
    r.last = end - 1;
    r.count += end - common;
  }
}

}  // namespace

std::vector<RegionDifference> DiffImageBytes(const Document& oldImage, const Document& newImage) {
  const std::string_view a = oldImage.data.bytes();
  const std::string_view b = newImage.data.bytes();
  const int64_t end = static_cast<int64_t>(std::max(a.size(), b.size()));
  const int64_t stride = BlockStrideOf(oldImage.family);
  std::vector<RegionDifference> out;
  for (int k = 0; k <= kBlockCount; ++k) {
    const int64_t begin = std::min(end, int64_t{k} * stride);
    // The extra pass, k == kBlockCount, takes everything after the last block.
    const int64_t stop = k == kBlockCount ? end : std::min(end, begin + stride);
    RegionDifference r;
    if (k < kBlockCount) {
      r.block = k;
      r.oldName = oldImage.blocks[k].name;
      r.newName = newImage.blocks[k].name;
    }
    CountRange(a, b, begin, stop, r);
    if (r.count > 0) out.push_back(std::move(r));
  }
  return out;
}

}  // namespace tolvarin
