/*
 * Builds deterministic byte images of receiver flash. A 0xFF-filled buffer gets zeroed block
 * headers, data blocks of channel, transponder and settings records, a random code block, family
 * bytes, and optionally a signature and a firmware ID marker. MakeSampleImage drives it through
 * PutDataBlock and the record encoders, and every write goes through Put, which clips to the image
 * so nothing lands outside it. All random content comes from one Random seeded from the options,
 * so the order of its draws fixes the output: moving or adding a draw changes every later byte.
 */
#include "sample_image.h"

#include <algorithm>
#include <cstring>
#include <random>

namespace tolvarin::samples {
namespace {

// std::mt19937 gives the same sequence everywhere, so samples are the same on every machine.
class Random {
 public:
  explicit Random(uint32_t seed) : engine_(seed) {}
  // Draws one engine value and reduces it modulo n; n must be nonzero, and every call in this file
  // passes a positive constant.
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(engine_() % n); }

 private:
  std::mt19937 engine_;
};

int32_t BlockSizeFor(ReceiverFamily f) {
  return f == ReceiverFamily::PhilipsDsi ? 16384 : 65536;
}
// Distance between block starts: Strong has an 8-byte header before each 64 KB block, so its
// stride is 65544.
int64_t StrideFor(ReceiverFamily f) {
  return f == ReceiverFamily::Strong ? 65544 : BlockSizeFor(f);
}
// Offset of block k's body; for Strong it skips the 8-byte header, so k = 2 gives 2 * 65544 + 8 =
// 131096.
int64_t BodyFor(ReceiverFamily f, int k) {
  return f == ReceiverFamily::Strong ? k * 65544 + 8 : int64_t{k} * BlockSizeFor(f);
}
bool BigEndian(ReceiverFamily f) {
  return f == ReceiverFamily::Asscom || f == ReceiverFamily::PhilipsDsi ||
         f == ReceiverFamily::Strong;
}

// Offsets outside the image are ignored and bytes past its end are dropped, so with a 524288-byte
// image, 4 bytes at 524286 copy only 2.
void Put(std::string& image, int64_t at, const std::string& bytes) {
  if (at < 0 || at >= static_cast<int64_t>(image.size())) return;
  const size_t n = std::min(bytes.size(), image.size() - static_cast<size_t>(at));
  std::memcpy(image.data() + at, bytes.data(), n);
}

// 0x1234 becomes 12 34 when big-endian, 34 12 otherwise.
void Put16(std::string& image, int64_t at, uint16_t v, bool bigEndian) {
  std::string b(2, '\0');
  b[bigEndian ? 0 : 1] = static_cast<char>(v >> 8);
  b[bigEndian ? 1 : 0] = static_cast<char>(v & 0xFF);
  Put(image, at, b);
}

// Byte i holds bits 8i to 8i+7 and goes to position i little-endian or 3 - i big-endian.
void Put32(std::string& image, int64_t at, uint32_t v, bool bigEndian) {
  std::string b(4, '\0');
  for (int i = 0; i < 4; ++i) {
    const uint8_t byte = static_cast<uint8_t>(v >> (8 * i));
    b[bigEndian ? 3 - i : i] = static_cast<char>(byte);
  }
  Put(image, at, b);
}

const char* kNames[] = {"NEWS ONE", "Sport 1", "KINDER TV", "Film+",    "Musica", "Doku HD",
                        "Radio 7",  "Weather", "Shop 24",   "Arte Est", "Nord 3", "Cine, Club"};

std::string CodeBytes(Random& r, size_t n) {
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(r.Below(256));
  return s;
}

}  // namespace

// A 30-byte record: the name cut or zero-padded to 16 bytes, use and tp at 16 and 17, then the six
// words big-endian at 18 to 29 whatever the family.
std::string ChannelRecordBytes(const std::string& name, uint8_t use, uint8_t tp, uint16_t sid,
                               uint16_t vpid, uint16_t apid, uint16_t vecm, uint16_t aecm,
                               uint16_t pcr) {
  std::string r(30, '\0');
  std::memcpy(r.data(), name.data(), std::min<size_t>(16, name.size()));
  r[16] = static_cast<char>(use);
  r[17] = static_cast<char>(tp);
  const uint16_t words[] = {sid, vpid, apid, vecm, aecm, pcr};
  for (int i = 0; i < 6; ++i) {
    r[18 + 2 * i] = static_cast<char>(words[i] >> 8);
    r[19 + 2 * i] = static_cast<char>(words[i] & 0xFF);
  }
  return r;
}

// A 12-byte record: ifFreq big-endian in bytes 0 to 3, tid and nid big-endian in 4 to 7, then one
// byte each for chn, sr, fec and lnbFlags.
std::string TransponderRecordBytes(uint32_t ifFreq, uint16_t tid, uint16_t nid, uint8_t chn,
                                   uint8_t sr, uint8_t fec, uint8_t lnbFlags) {
  std::string r(12, '\0');
  for (int i = 0; i < 4; ++i) r[i] = static_cast<char>(ifFreq >> (24 - 8 * i));
  r[4] = static_cast<char>(tid >> 8);
  r[5] = static_cast<char>(tid & 0xFF);
  r[6] = static_cast<char>(nid >> 8);
  r[7] = static_cast<char>(nid & 0xFF);
  r[8] = static_cast<char>(chn);
  r[9] = static_cast<char>(sr);
  r[10] = static_cast<char>(fec);
  r[11] = static_cast<char>(lnbFlags);
  return r;
}

void PutDataBlock(std::string& image, ReceiverFamily family, int k, const std::string& marker,
                  const std::string& data) {
  const int64_t body = BodyFor(family, k);
  const bool be = BigEndian(family);
  std::string m = marker;
  // The marker always takes exactly 10 bytes at 0x20, cut or zero-padded.
  m.resize(10, '\0');
  Put(image, body + 0x20, m);
  const auto length = static_cast<uint32_t>(data.size());
  if (family == ReceiverFamily::Strong || family == ReceiverFamily::Asscom ||
      family == ReceiverFamily::PhilipsDsi) {
    // The word at 0x2A is the data length plus 24, so 300 bytes of data give 324; the 32-bit word
    // at 0x40 is the plain length, and data follows at 0x44.
    Put16(image, body + 0x2A, static_cast<uint16_t>(length + 24), true);
    Put32(image, body + 0x40, length, true);
  } else {
    Put16(image, body + 0x2A, static_cast<uint16_t>(length + 24), be);
    Put32(image, body + 0x40, length, be);
  }
  Put(image, body + 0x44, data);
  // end is where the next block starts (for Strong, the body minus its header plus the stride), so
  // the trailing zeros stop there.
  const int64_t end = body - (family == ReceiverFamily::Strong ? 8 : 0) + StrideFor(family);
  const int64_t after = body + 0x44 + static_cast<int64_t>(data.size());
  if (after < end)
    Put(image, after, std::string(static_cast<size_t>(std::min<int64_t>(32, end - after)), '\0'));
}

// For the 512 KB image the default is 3 * 65536 + 0x400 = 197632, inside the fourth block.
int64_t DefaultIdOffset(bool firmware) {
  return firmware ? 1540476 : 3 * 65536 + 0x400;
}

std::string MakeSampleImage(const SampleOptions& o) {
  Random r(o.seed);
  const int64_t size = o.firmware ? 2097152 : 524288;
  // Bytes nothing writes stay 0xFF, the erased value.
  std::string image(static_cast<size_t>(size), '\xFF');
  const ReceiverFamily f = o.family;
  const int32_t blockSize = BlockSizeFor(f);
  // Data starts at 0x44 (68), so a list of 65466 bytes ends 2 bytes before a 64 KB block's end;
  // channels are capped at 65466 / 30 = 2182 records.
  const int64_t maxList = blockSize - 70;

  // Header bytes before the marker of every block: zero, with the family's tell-tale bytes.
  for (int k = 0; k < 8; ++k) Put(image, BodyFor(f, k), std::string(0x20, '\0'));
  // Strong's 8-byte header sits at each stride start, ahead of the body zeroed above.
  if (f == ReceiverFamily::Strong)
    for (int k = 0; k < 8; ++k)
      Put(image, k * 65544, std::string("\xBA\xFE\x00\x01\x00\x00\x00\x00", 8));

  // Transponders the channels refer to.
  std::string tpt;
  // A negative count becomes 0 and an oversized one the most records that fit.
  const int tps = std::clamp(o.transponders, 0, static_cast<int>(maxList / 12));
  for (int i = 0; i < tps; ++i) {
    // 10.700 to 12.739 GHz: intermediate frequencies stay below 2^31 Hz.
    uint32_t freq = 10700000 + r.Below(2040) * 1000;  // kHz
    uint8_t flags = 0;
    uint32_t ifFreq;
    // Upper band subtracts 10.6 GHz and sets flag 0x01, lower band 9.75 GHz; 11,000,000 kHz gives
    // 1,250,000,000 Hz, and the top, 12,739,000 kHz, gives 2,139,000,000.
    if (freq >= 11700000) {
      flags |= 0x01;
      ifFreq = (freq - 10600000) * 1000;
    } else {
      ifFreq = (freq - 9750000) * 1000;
    }
    if (r.Below(2)) flags |= 0x02;
    if (r.Below(4) == 0) flags |= 0x08;
    tpt += TransponderRecordBytes(
        ifFreq, static_cast<uint16_t>(1 + r.Below(9000)), static_cast<uint16_t>(1 + r.Below(200)),
        static_cast<uint8_t>(r.Below(256)), static_cast<uint8_t>(0x10 + r.Below(0x20)),
        static_cast<uint8_t>(r.Below(6)), flags);
  }

  std::string tcs;
  const int chs = std::clamp(o.channels, 0, static_cast<int>(maxList / 30));
  for (int i = 0; i < chs; ++i) {
    // Names repeat every 12 channels with a suffix, so channel 25 is Sport 1 2.
    std::string name = kNames[i % 12];
    if (i >= 12) name += " " + std::to_string(i / 12);
    // Transponder numbers are 1-based and cycle over at most 254, so the byte never reaches 0xFF,
    // which is kept for an empty list.
    const uint8_t tp = tps == 0 ? 0xFF : static_cast<uint8_t>(1 + (i % std::min(tps, 254)));
    // Video PID 100 to 8099, audio PID the next one, PCR on the video PID, both ECM words 0xFFFF.
    const uint16_t pid = static_cast<uint16_t>(100 + r.Below(8000));
    tcs += ChannelRecordBytes(name, static_cast<uint8_t>(r.Below(3)), tp,
                              static_cast<uint16_t>(1 + r.Below(60000)), pid,
                              static_cast<uint16_t>(pid + 1), 0xFFFF, 0xFFFF, pid);
  }

  std::string settingsData;
  for (int i = 0; i < 1024; ++i) settingsData.push_back(static_cast<char>(r.Below(128)));

  // Block order: TCS, TPT, settings, code, TSR, then erased blocks. A Philips DSI image must
  // not start with a "T" marker, or it would be taken for Asscom.
  int k = 0;
  // This shifts every later block up by one for DSI.
  if (f == ReceiverFamily::PhilipsDsi)
    PutDataBlock(image, f, k++, "SAVE", std::string(512, '\x11'));
  PutDataBlock(image, f, k++, "TCS", tcs);
  PutDataBlock(image, f, k++, "TPT", tpt);
  PutDataBlock(image, f, k++, "TSETTI", settingsData);
  const int codeBlock = k++;
  {
    const int64_t body = BodyFor(f, codeBlock);
    // 39321 random bytes for 64 KB blocks, written from the body start, so they also cover the
    // zeroed header before the marker.
    std::string code = CodeBytes(r, static_cast<size_t>(blockSize * 3 / 5));
    code[0x20] = 'C';  // a marker that names no data block
    code[0x21] = 'O';
    code[0x22] = 'D';
    code[0x23] = '\x01';
    Put(image, body, code);
  }
  // At most five blocks come before this, so TSR is always written.
  if (k < 8) PutDataBlock(image, f, k++, "TSR", std::string(256, '\x05'));
  // Blocks left are erased (0xFF).

  // Family bytes at the start of the image.
  switch (f) {
    case ReceiverFamily::Philips:
      image[0] = '\x01';
      image[1] = '\x02';
      break;
    case ReceiverFamily::Asscom:
      image[0] = '\x01';
      image[1] = '\x20';
      break;
    // The same two bytes as Asscom; the SAVE block written first is what tells DSI apart.
    case ReceiverFamily::PhilipsDsi:
      image[0] = '\x01';
      image[1] = '\x20';
      break;
    case ReceiverFamily::Pioneer:
      image[0] = '\x20';
      image[1] = '\x02';
      break;
    // Offset 0 holds Strong's block header, so nothing is written here.
    case ReceiverFamily::Strong:
      break;
  }

  // Written after the code so its random bytes cannot cover the signature.
  if (o.signature) Put(image, int64_t{codeBlock} * blockSize + 0x120, "_PGETE_BEEF");

  // Blocks 8 to 31 of 64 KB fill the 2 MB image exactly; each gets 40000 to 59999 random bytes,
  // and its tail stays 0xFF.
  if (o.firmware) {
    // The rest of the firmware: code with erased tails.
    for (int b = 8; b < 32; ++b)
      Put(image, int64_t{b} * 65536, CodeBytes(r, 40000 + r.Below(20000)));
  }
  if (!o.firmwareId.empty()) {
    // Any negative offset selects the default; the marker is written last, over whatever lies
    // there, and Put drops what falls past the end.
    const int64_t at = o.idOffset >= 0 ? o.idOffset : DefaultIdOffset(o.firmware);
    Put(image, at, std::string("BEGINNING_ID") + o.firmwareId + std::string(1, '\0'));
  }
  return image;
}

}  // namespace tolvarin::samples
