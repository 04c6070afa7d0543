// Receiver family detection and block identification over the DataArea.
#pragma once

#include <cstdint>
#include <string>

#include "core/document.h"
#include "core/message_table.h"

namespace tolvarin {

const char* FamilyDisplayName(ReceiverFamily family);
int32_t BlockSizeOf(ReceiverFamily family);
int32_t BlockStrideOf(ReceiverFamily family);
// Offset of block k's body (where its header starts): k × BlockSize, for Strong k × 65544 + 8.
int64_t BlockBodyStart(const Document& doc, int k);

// Rebuilds family, BlockTable, block list and the file-type display from the DataArea alone.
// knownIdLocations are the positions where a firmware ID was found before (kept current).
void ScanBlocks(Document& doc, const MessageTable& texts, std::string& knownIdLocations);

// Whether the transponder conversions should swap the symbol-rate bit for this image: a
// Pioneer image, or a Philips image carrying the Pioneer signature.
bool PioneerSwapDefault(const Document& doc);

// The number of records of a channel (TCS) or transponder (TPT) block, whatever the case of its
// marker; -1 for any other block.
int64_t ListRecordCount(const BlockEntry& entry);

// Fills BlockEntry k from the marker at markerOffset; returns its block-list line, or "" when
// the block is absent.
std::string IdentifyBlock(Document& doc, const MessageTable& texts, int k, int64_t markerOffset);

// Offset of the block an entry lies in (for Strong including its 8-byte prefix).
int64_t BlockBase(const Document& doc, const BlockEntry& entry);

// Writes length + 24 and length into block k's header length fields, 16 bits each, in the
// family's byte order.
void UpdateListLength(Document& doc, int blockIndex, int64_t length);

// Index of the first block whose name equals typeName exactly, or -1.
int FindBlock(const Document& doc, const std::string& typeName);

}  // namespace tolvarin
