// Synthetic but realistic receiver images for tests, benchmarks, the simulator and new users.
// The same options always give the same bytes.
#pragma once

#include <cstdint>
#include <string>

#include "core/document.h"

namespace tolvarin::samples {

struct SampleOptions {
  ReceiverFamily family = ReceiverFamily::Philips;
  bool firmware = false;   // 2 MB full firmware instead of the 512 KB data area
  int channels = 100;      // records in the TCS block (at most 2182 for 64 KB blocks)
  int transponders = 20;   // records in the TPT block
  bool signature = false;  // "_PGETE_BEEF" in the code block
  std::string firmwareId = "PHI-DSX6072-SAMPLE";  // empty: no "BEGINNING_ID" marker
  int64_t idOffset = -1;  // 0-based offset of the marker; -1: a default for the size
  uint32_t seed = 1;
};

// The image as bytes.
std::string MakeSampleImage(const SampleOptions& options);

// Helpers the generator uses, also handy for hand-made fixtures.
std::string ChannelRecordBytes(const std::string& name, uint8_t use, uint8_t tp, uint16_t sid,
                               uint16_t vpid, uint16_t apid, uint16_t vecm, uint16_t aecm,
                               uint16_t pcr);
std::string TransponderRecordBytes(uint32_t ifFreq, uint16_t tid, uint16_t nid, uint8_t chn,
                                   uint8_t sr, uint8_t fec, uint8_t lnbFlags);
// Writes a data block header (marker, length word, data length) and the data at block k of
// image for the family, followed by 32 zero bytes when there is room.
void PutDataBlock(std::string& image, ReceiverFamily family, int k, const std::string& marker,
                  const std::string& data);
int64_t DefaultIdOffset(bool firmware);

}  // namespace tolvarin::samples
