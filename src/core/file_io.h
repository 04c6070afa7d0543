// Whole-file reads and writes. Writes go to a temporary file beside the target and replace it
// only when complete, so a failed save never destroys the old file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tolvarin {

// True when the path names an existing file or folder; false on any error.
bool FileExists(const std::string& path);
bool IsRegularFile(const std::string& path);
// Length of a file, -1 when it cannot be determined.
int64_t FileLength(const std::string& path);

// Reads up to limit bytes (all when limit < 0). On failure returns false with the system's
// reason in error and leaves out untouched.
bool ReadFileBytes(const std::string& path, std::string& out, std::string& error,
                   int64_t limit = -1);

// Writes data as the whole content of path, replacing any old file only when the new one is
// complete. On failure the old file is intact and error holds the system's reason.
bool WriteFileReplacing(const std::string& path, std::string_view data, std::string& error);

}  // namespace tolvarin
