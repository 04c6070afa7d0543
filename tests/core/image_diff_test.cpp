#include "core/image_diff.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tolvarin {
namespace {

// Differences at chunk edges, in the last byte of a block, and a side that is shorter: the
// same first, last and count as a byte-by-byte count.
TEST(ImageDiff, CountsEveryDifferingByteAndWhatOneSideLacks) {
  struct Case {
    std::vector<int64_t> changed;
    int64_t newSize;
  };
  const int64_t size = 2 * 65536 + 300;  // two blocks and a bit more
  const std::vector<Case> cases = {
      {{}, size},
      {{0}, size},
      {{4095, 4096, 8191}, size},
      {{65535, 65536}, size},
      {{100, 70000, size - 1}, size},
      {{5}, size - 10},
      {{}, 65536 + 7},
      {{}, size + 4000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.newSize);
    Document a, b;
    std::string bytes(static_cast<size_t>(size), '\x5A');
    for (size_t i = 0; i < bytes.size(); i += 7) bytes[i] = static_cast<char>(i);
    a.data.Assign(bytes);
    std::string other = bytes;
    other.resize(static_cast<size_t>(c.newSize), '\xFF');
    for (int64_t at : c.changed)
      if (at < c.newSize) other[static_cast<size_t>(at)] ^= 0x01;
    b.data.Assign(other);

    const std::vector<RegionDifference> got = DiffImageBytes(a, b);
    // The same count, byte by byte, over the regions the result names.
    int64_t total = 0;
    for (const auto& r : got) {
      int64_t count = 0, first = -1, last = -1;
      for (int64_t i = r.first; i <= r.last; ++i) {
        const bool differ = i >= size || i >= c.newSize ||
                            bytes[static_cast<size_t>(i)] != other[static_cast<size_t>(i)];
        if (!differ) continue;
        if (first < 0) first = i;
        last = i;
        ++count;
      }
      EXPECT_EQ(r.count, count);
      EXPECT_EQ(r.first, first);
      EXPECT_EQ(r.last, last);
      total += r.count;
    }
    int64_t expected = std::max(size, c.newSize) - std::min(size, c.newSize);
    for (int64_t at : c.changed)
      if (at < std::min(size, c.newSize)) ++expected;
    EXPECT_EQ(total, expected);
  }
}

}  // namespace
}  // namespace tolvarin
