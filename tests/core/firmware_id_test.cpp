/*
 * Tests the firmware ID search: it finds the text "BEGINNING_ID" in an image, reads the ID that
 * follows, and keeps a comma-separated list of known positions with the latest hit moved to the
 * front. Each test builds an IdImage, which is a 0xFF-filled image with an optional marker. It
 * then calls GetFirmwareID directly or through Rescan, and checks the family caption and the
 * updated list. The list is held to sixteen entries, and its elements are moved as written, spaces
 * included.
 */
#include "core/firmware_id.h"

#include <gtest/gtest.h>

#include "core/block_table.h"
#include "core/setting_keys.h"
#include "test_support.h"

namespace tolvarin {
namespace {

struct IdImage : testing::TestApp {
  // A negative offset leaves the image without a marker. The caller's text is copied right after
  // the marker, so a NUL in it ends the ID.
  IdImage(int64_t offset, const std::string& after, size_t size = 524288) {
    std::string img(size, '\xFF');
    // The tests read a first byte of 0x01 as the Philips family; one test sets it to 0x20 to get
    // Pioneer instead.
    img[0] = 0x01;
    const std::string marker = "BEGINNING_ID" + after;
    if (offset >= 0) std::copy(marker.begin(), marker.end(), img.begin() + offset);
    doc.data.Assign(img);
    // Each fixture starts from the default list, so results don't depend on an earlier test.
    app.knownIdLocations() = settings::kDefaultKnownIDLocations;
  }
};

TEST(FirmwareId, FoundIdIsShownAndItsPositionGoesFirst) {
  IdImage t(100, std::string("ABC") + '\0');
  t.app.Rescan();
  EXPECT_EQ(t.doc.fileTypeDisplay, "Philips ABC");
  // A marker at offset 100 is recorded as position 101 and goes before the defaults. A second
  // Rescan finds it already first and leaves the list unchanged.
  EXPECT_EQ(t.app.knownIdLocations(), std::string("101,") + settings::kDefaultKnownIDLocations);
  t.app.Rescan();  // already first: unchanged
  EXPECT_EQ(t.app.knownIdLocations(), std::string("101,") + settings::kDefaultKnownIDLocations);
}

TEST(FirmwareId, RememberedPositionIsPromoted) {
  IdImage t(1540476, std::string("DSX-6072") + '\0', 2097152);
  // The expected list has nine entries, the same count as the defaults, so the found position was
  // already known and is only moved to the front.
  EXPECT_EQ(GetFirmwareID(t.doc.data, t.app.knownIdLocations()), "DSX-6072");
  EXPECT_EQ(t.app.knownIdLocations(),
            "1540477,1560029,1567857,1536149,1507285,1520893,1496945,1511417,1521093");
}

// "1001,1002,..." from first to last.
std::string Positions(int first, int last) {
  std::string out;
  // Puts a comma before every number except the first.
  for (int i = first; i <= last; ++i) out += (i > first ? "," : "") + std::to_string(i);
  return out;
}

TEST(FirmwareId, OnlyTheSixteenMostRecentPositionsAreKept) {
  struct Case {
    int64_t offset;  // of the marker; its position is offset + 1
    std::string expected;
  } cases[] = {
      {99, "100," + Positions(1001, 1015)},               // a new position
      {1017, "1018," + Positions(1001, 1015)},            // found beyond the sixteenth
      {1002, "1003,1001,1002," + Positions(1004, 1016)},  // found among them
  };
  // Starting from 1001..1020: a new hit at 100 goes first and the tail 1016..1020 is dropped. A
  // hit at 1018, which lies past the sixteenth entry, is treated the same way. A hit at 1003 moves
  // to the front, the others keep their order, and 1016 becomes the sixteenth entry.
  for (const auto& c : cases) {
    IdImage t(c.offset, std::string("ID") + '\0');
    t.app.knownIdLocations() = Positions(1001, 1020);
    EXPECT_EQ(GetFirmwareID(t.doc.data, t.app.knownIdLocations()), "ID");
    EXPECT_EQ(t.app.knownIdLocations(), c.expected) << c.offset;
  }
  // The default list of nine still grows.
  IdImage t(99, std::string("ID") + '\0');
  t.app.Rescan();
  // Nine defaults plus one new position give ten, which is still under the cap.
  EXPECT_EQ(SplitList(t.app.knownIdLocations()).size(), 10u);
}

TEST(FirmwareId, IdTextRules) {
  IdImage none(-1, "");
  EXPECT_EQ(GetFirmwareID(none.doc.data, none.app.knownIdLocations()), "");
  EXPECT_EQ(none.app.knownIdLocations(), settings::kDefaultKnownIDLocations);

  IdImage full(1000, std::string(40, 'Z'));
  // Forty characters with no NUL come back cut to thirty.
  EXPECT_EQ(GetFirmwareID(full.doc.data, full.app.knownIdLocations()), std::string(30, 'Z'));

  IdImage lower(-1, "");
  const std::string low = "beginning_idABC";
  lower.doc.data.Write(500, low);
  // The marker match is case-sensitive: lower case finds nothing, and the list is unchanged.
  EXPECT_EQ(GetFirmwareID(lower.doc.data, lower.app.knownIdLocations()), "");

  IdImage nul(2000, std::string("\0XYZ", 4));  // marker directly followed by NUL: no ID
  nul.app.Rescan();
  // A NUL right after the marker gives an empty ID, so only the family name is shown.
  EXPECT_EQ(nul.doc.fileTypeDisplay, "Philips");

  IdImage empty(300, std::string("Q") + '\0');
  empty.app.knownIdLocations().clear();
  EXPECT_EQ(GetFirmwareID(empty.doc.data, empty.app.knownIdLocations()), "Q");
  // An empty list gets the single position with no comma.
  EXPECT_EQ(empty.app.knownIdLocations(), "301");
}

TEST(FirmwareId, OtherFamiliesShowOnlyTheirName) {
  IdImage t(100, std::string("ABC") + '\0');
  t.doc.data.SetByte(0, 0x20);
  t.app.Rescan();
  EXPECT_EQ(t.doc.fileTypeDisplay, "Pioneer");
  // For this family no position is recorded.
  EXPECT_EQ(t.app.knownIdLocations(), settings::kDefaultKnownIDLocations);
}

TEST(FirmwareId, PromoteKeepsElementsAsTheyStand) {
  // The second argument is an index: index 2 moves "3" to the front. The element " 2" keeps its
  // leading space, untrimmed.
  EXPECT_EQ(PromoteKnownLocation(SplitList("1, 2,3"), 2), "3,1, 2");
  EXPECT_EQ(PromoteKnownLocation(SplitList("1, 2,3"), 1), " 2,1,3");
}

}  // namespace
}  // namespace tolvarin
