/*
 * Works out the layout of a receiver data file. ScanBlocks picks the receiver family from the
 * first bytes and sets the block size. IdentifyBlock then reads each block's header into
 * doc.blocks and builds a line for the block list. In one family each 65536-byte body follows an
 * 8-byte prefix, so its stride is 65544 and its header offsets lie 8 bytes later. BlockBase and
 * UpdateListLength write an edited list length back into the header, while FindBlock and
 * ListRecordCount read the entries.
 */
#include "core/block_table.h"

#include <cstdint>
#include <cstring>

#include "core/firmware_id.h"
#include "core/text_format.h"

namespace tolvarin {

const char* FamilyDisplayName(ReceiverFamily family) {
  switch (family) {
    case ReceiverFamily::Asscom:
      return "Asscom";
    case ReceiverFamily::Pioneer:
      return "Pioneer";
    case ReceiverFamily::Strong:
      return "Strong";
    case ReceiverFamily::PhilipsDsi:
      return "Philips DSI";
    case ReceiverFamily::Philips:
      break;
  }
  return "Philips";
}

int32_t BlockSizeOf(ReceiverFamily family) {
  return family == ReceiverFamily::PhilipsDsi ? 16384 : 65536;
}

// The stride differs from the block size only for the 65544-byte family.
int32_t BlockStrideOf(ReceiverFamily family) {
  if (family == ReceiverFamily::Strong) return 65544;
  return BlockSizeOf(family);
}

int64_t BlockBodyStart(const Document& doc, int k) {
  // Example: block 2 there starts its body at 2 * 65544 + 8 = 131096.
  if (doc.family == ReceiverFamily::Strong) return int64_t{k} * 65544 + 8;
  return int64_t{k} * doc.blockSize;
}

namespace {

bool BigEndianHeader(ReceiverFamily f) {
  return f == ReceiverFamily::Asscom || f == ReceiverFamily::PhilipsDsi ||
         f == ReceiverFamily::Strong;
}

bool AllFF(std::string_view bytes, int64_t q) {
  // Copying the four bytes avoids an unaligned read, and comparing with all ones gives the same
  // result in either byte order.
  if (q + 4 > static_cast<int64_t>(bytes.size())) return false;  // past the end counts as content
  uint32_t group;
  std::memcpy(&group, bytes.data() + q, sizeof group);
  return group == 0xFFFFFFFFu;
}

std::string BlockLine(const MessageTable& texts, int k, const BlockEntry& e,
                      const std::string& suffix) {
  std::string name4 = e.name;
  // Names are padded to four characters with blanks, "TCS" becoming "TCS ", so the list's columns
  // line up.
  if (name4.size() < 4) name4.append(4 - name4.size(), ' ');
  const int64_t start = e.start, length = e.length;
  return texts[msg::kBlockLinePrefix] + std::to_string(k) + " " + name4 + " ($" + HexPad(start, 5) +
         "-$" + HexPad(start + length, 5) + ") $" + HexPad(length, 4) + " " + texts[msg::kBytes] +
         suffix;
}

}  // namespace

std::string IdentifyBlock(Document& doc, const MessageTable& texts, int k, int64_t m) {
  BlockEntry& e = doc.blocks[k];
  // The entry is reset first, so every return path leaves no values from an earlier scan.
  e = BlockEntry{};
  std::string suffix;
  const DataArea& d = doc.data;
  // A marker at or past the file's last byte yields no line, so ScanBlocks lists only blocks that
  // lie inside the file.
  if (m >= d.size() - 1) return "";

  const int64_t body = BlockBodyStart(doc, k);
  const uint8_t first = d.ByteAt(m);
  // A zero or FF first marker byte marks an unused block, shown as "----" with length 0 at the
  // body start.
  if (first == 0x00 || first == 0xFF) {
    e.start = static_cast<int32_t>(body);
    e.length = 0;
    e.name = "----";
    return BlockLine(texts, k, e, suffix);
  }

  std::string marker;
  for (int64_t i = m; marker.size() < 6 && d.ByteAt(i) != 0; ++i)
    marker.push_back(static_cast<char>(d.ByteAt(i)));
  e.name = marker;

  int64_t length;
  // The 16-bit header value sits 10 and 11 bytes after the marker and holds the length plus 24.
  // Example: bytes 02 70 in big-endian order give 624 - 24 = 600.
  if (BigEndianHeader(doc.family))
    length = d.ByteAt(m + 10) * 256 + d.ByteAt(m + 11) - 24;
  else
    length = d.ByteAt(m + 11) * 256 + d.ByteAt(m + 10) - 24;
  if ((doc.family == ReceiverFamily::Asscom || doc.family == ReceiverFamily::PhilipsDsi) &&
      length == 29972) {
    auto used = [&](int64_t off) { return d.ByteAt(off) != 0x00 && d.ByteAt(off) != 0xFF; };
    // Traced: a length read as 29972 becomes 60030 when either byte at marker+60055 or
    // marker+60057 is neither 00 nor FF.
    if (used(m + 60055) || used(m + 60057)) length = 60030;
  }
  // A negative length or one of at least a whole block falls back to the block size minus 69,
  // which is 65467 for 65536-byte blocks.
  if (length > doc.blockSize - 1 || length < 0) length = doc.blockSize - 69;
  e.start = static_cast<int32_t>(m + 36);

  const std::string upper = ToUpper(marker);
  bool code = false;
  if (upper == "TCS") {
    // Counts whole records, 30 bytes each here and 12 for TPT. Example: a length of 600 shows "
    // (20)", and 610 shows the same.
    suffix = " (" + std::to_string(length / 30) + ")";
  } else if (upper == "TPT") {
    suffix = " (" + std::to_string(length / 12) + ")";
  } else if (upper == "TSETTI") {
    e.name = "SET";
  } else if (upper != "TSR" && upper != "SAVE" && upper != "EMU") {
    code = true;
  }

  // The flag stays set for the rest of the scan and feeds PioneerSwapDefault.
  if (ToUpper(d.Read(int64_t{k} * doc.blockSize + 0x120, 11)) == "_PGETE_BEEF")
    doc.pgeteMarkerSeen = true;

  if (code) {
    e.name = "CODE";
    e.start = static_cast<int32_t>(body);
    const std::string_view bytes = d.bytes();
    // Code length is measured from the end: 4-byte groups are scanned backwards from 8 bytes
    // before the block's end, and the first group that is not all FF ends the content. If every
    // group is FF, the header length stays.
    for (int64_t q = body + doc.blockSize - 8; q >= body; q -= 4) {
      if (!AllFF(bytes, q)) {
        length = q - body + 4;
        break;
      }
    }
  }
  e.length = static_cast<int32_t>(length);
  return BlockLine(texts, k, e, suffix);
}

void ScanBlocks(Document& doc, const MessageTable& texts, std::string& knownIdLocations) {
  doc.blockList.clear();
  doc.pgeteMarkerSeen = false;
  doc.family = ReceiverFamily::Philips;
  doc.fileTypeDisplay = FamilyDisplayName(doc.family);
  const DataArea& d = doc.data;
  // Each later test overrides the earlier ones, so a file starting 20 20 gets the family set by
  // the byte-0 test.
  if (d.ByteAt(1) == 0x20)
    doc.family = d.ByteAt(32) == 0x54 ? ReceiverFamily::Asscom : ReceiverFamily::PhilipsDsi;
  if (d.ByteAt(0) == 0x20) doc.family = ReceiverFamily::Pioneer;
  if (d.ByteAt(0) == 0xBA && d.ByteAt(1) == 0xFE) doc.family = ReceiverFamily::Strong;
  doc.blockSize = BlockSizeOf(doc.family);

  ShowReceiverFamily(doc, knownIdLocations);

  for (int k = 0; k < kBlockCount; ++k) {
    // The marker sits 32 bytes into a block, or 40 in the 65544-byte family because of its 8-byte
    // prefix.
    const int64_t markerOffset = doc.family == ReceiverFamily::Strong
                                     ? int64_t{k} * 65544 + 40
                                     : int64_t{k} * doc.blockSize + 32;
    std::string line = IdentifyBlock(doc, texts, k, markerOffset);
    if (!line.empty()) doc.blockList.push_back(std::move(line));
  }
}

int64_t BlockBase(const Document& doc, const BlockEntry& entry) {
  const int64_t start = entry.start;
  // Rounds the entry's start down to its block. Example: a start of 0x10024 gives 0x10000 with
  // 4096-byte rounding.
  if (doc.family == ReceiverFamily::Strong) return start - start % 65544;
  return start - start % 4096;
}

void UpdateListLength(Document& doc, int blockIndex, int64_t length) {
  const int64_t b = BlockBase(doc, doc.blocks[blockIndex]);
  // The first field holds the length plus 24, matching the 24 that IdentifyBlock subtracts; the
  // second holds the plain length. Both keep only the low 16 bits.
  const auto word = static_cast<uint16_t>((length + 24) & 0xFFFF);
  const auto low = static_cast<uint16_t>(length & 0xFFFF);
  auto put = [&](int64_t at, uint16_t v, bool bigEndian) {
    doc.data.SetByte(at, static_cast<uint8_t>(bigEndian ? v >> 8 : v & 0xFF));
    doc.data.SetByte(at + 1, static_cast<uint8_t>(bigEndian ? v & 0xFF : v >> 8));
  };
  switch (doc.family) {
    case ReceiverFamily::Asscom:
    case ReceiverFamily::PhilipsDsi:
      // 0x2A is the marker at 32 plus 10, the place IdentifyBlock reads the length from; in the
      // 65544-byte family 0x32 is 40 plus 10.
      put(b + 0x2A, word, true);
      put(b + 0x42, low, true);
      break;
    case ReceiverFamily::Strong:
      put(b + 0x32, word, true);
      put(b + 0x4A, low, true);
      break;
    default:
      put(b + 0x2A, word, false);
      put(b + 0x40, low, false);
      break;
  }
}

int FindBlock(const Document& doc, const std::string& typeName) {
  // Names match exactly and case-sensitively; the first match wins, and -1 means none.
  for (int k = 0; k < kBlockCount; ++k)
    if (doc.blocks[k].name == typeName) return k;
  return -1;
}

bool PioneerSwapDefault(const Document& doc) {
  // The default family counts only when the marker was seen during the last ScanBlocks.
  return (doc.family == ReceiverFamily::Philips && doc.pgeteMarkerSeen) ||
         doc.family == ReceiverFamily::Pioneer;
}

int64_t ListRecordCount(const BlockEntry& entry) {
  const std::string upper = ToUpper(entry.name);
  if (upper == "TCS") return int64_t{entry.length} / 30;
  if (upper == "TPT") return int64_t{entry.length} / 12;
  // -1 marks a block that holds no record list.
  return -1;
}

}  // namespace tolvarin
