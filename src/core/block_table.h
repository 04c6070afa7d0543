// Receiver family detection and block identification over the DataArea.
#pragma once

#include <cstdint>
#include <string>

#include "core/workspace.h"

namespace tolvarin {

const char* FamilyDisplayName(ReceiverFamily family);
int32_t BlockSizeOf(ReceiverFamily family);
int32_t BlockStrideOf(ReceiverFamily family);
// Offset of block k's body (where its header starts): k × BlockSize, for Strong k × 65544 + 8.
int64_t BlockBodyStart(const Workspace& ws, int k);

// Rebuilds family, BlockTable, block list, the maximum boxes' texts, the Pioneer swap option
// and the file-type display from the DataArea alone; keeps the selected line where it exists.
void ScanBlocks(Workspace& ws);

// Fills BlockEntry k from the marker at markerOffset; returns its block-list line, or "" when
// the block is absent.
std::string IdentifyBlock(Workspace& ws, int k, int64_t markerOffset);

// Offset of the block an entry lies in (for Strong including its 8-byte prefix).
int64_t BlockBase(const Workspace& ws, const BlockEntry& entry);

// Writes length + 24 and length into block k's header length fields, 16 bits each, in the
// family's byte order.
void UpdateListLength(Workspace& ws, int blockIndex, int64_t length);

// Index of the first block whose name equals typeName exactly, or -1.
int FindBlock(const Workspace& ws, const std::string& typeName);

}  // namespace tolvarin
