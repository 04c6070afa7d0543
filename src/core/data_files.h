// Moving bytes between files and the DataArea: whole data files and single blocks.
#pragma once

#include <cstdint>
#include <string>

#include "core/workspace.h"

namespace tolvarin {

enum class BlockScope { DataOnly, FullBlock, WholeArea };

inline constexpr const char* kDefaultDataFileName = "Flash512K.bin";

// Each returns true when it changed or wrote something; problems are reported to the user.
bool LoadDataFile(Workspace& ws, const std::string& proposed);
bool SaveDataFile(Workspace& ws, const std::string& proposed);
bool LoadBlock(Workspace& ws, int k, BlockScope scope);
bool SaveBlock(Workspace& ws, int k, BlockScope scope);
bool ClearBlock(Workspace& ws, int k, BlockScope scope, uint8_t fill);

// The fill dialog: 1 for "Fill with '&00'", 2 for "&Fill with 'FF'", 0 for "&Cancel" or a
// window closed without a choice.
int MyDialog(Workspace& ws, const std::string& question);

// The file name proposed for a block: the TCS or TPT binary-file box for those lists.
std::string ListFileName(const Workspace& ws, const std::string& blockName);
// The name without the characters > < & / | ? * and ". A folder part in front of the last "/"
// is kept as it stands: "/" separates folders here, so a full path stays a full path.
std::string StripFileNameChars(const std::string& name);

}  // namespace tolvarin
