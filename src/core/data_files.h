// Moving bytes between files and the DataArea: whole data files and single blocks. Each
// operation takes the path it works on (a window asks for it first, the command line names
// it), reports its problems to the user and says what became of it. None of them rescans the
// blocks: the caller does, after a change that touches blocks or their headers.
#pragma once

#include <cstdint>
#include <string>

#include "core/document.h"
#include "core/outcome.h"
#include "core/services.h"

namespace tolvarin {

enum class BlockScope { DataOnly, FullBlock, WholeArea };

inline constexpr const char* kDefaultDataFileName = "Flash512K.bin";

// How a data file comes into memory: copied, or mapped for a short run that only reads it
// (see MappedFile), copied then only when the image is first changed.
enum class FileReading { Copied, Mapped };

// Reads or maps the whole of path into data; false with the system's reason in error.
bool ReadDataArea(const std::string& path, DataArea& data, FileReading how, std::string& error);

// Reads path as the new DataArea; CurrentFileName becomes path and DataChanged false.
Outcome LoadDataFile(Document& doc, const Services& svc, const std::string& path,
                     FileReading how = FileReading::Copied);
// Writes the DataArea to path, after the overwrite question for an existing file.
Outcome SaveDataFile(Document& doc, const Services& svc, const std::string& path);
// Block k (a listed block; any block for WholeArea) from or to a file, or filled.
Outcome LoadBlock(Document& doc, const Services& svc, int k, BlockScope scope,
                  const std::string& path);
Outcome SaveBlock(const Document& doc, const Services& svc, int k, BlockScope scope,
                  const std::string& path);
Outcome ClearBlock(Document& doc, const Services& svc, int k, BlockScope scope, uint8_t fill);

// Whether block k has bytes of its own for the scope. An absent block (beyond a short image)
// points at offset 0, inside block 0; only the whole-area scope, which ignores the block, may
// go on.
bool BlockPresent(const Document& doc, int k, BlockScope scope);

// The fill dialog: 1 for "Fill with '&00'", 2 for "&Fill with 'FF'", 0 for "&Cancel" or a
// window closed without a choice.
int MyDialog(const Services& svc, const std::string& question);

// The name without the characters > < & / | ? * and ". A folder part in front of the last "/"
// is kept as it stands: "/" separates folders here, so a full path stays a full path.
std::string StripFileNameChars(const std::string& name);

}  // namespace tolvarin
