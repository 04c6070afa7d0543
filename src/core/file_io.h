// Whole-file reads and writes. Writes go to a temporary file beside the target and replace it
// only when complete, so a failed save never destroys the old file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tolvarin {

// The names that stand for the program's own standard output and error: written through the
// descriptor the program already has, whatever it is connected to.
inline constexpr const char* kStandardOutputName = "/dev/stdout";
inline constexpr const char* kStandardErrorName = "/dev/stderr";

// True when the path names an existing file or folder; false on any error.
bool FileExists(const std::string& path);
bool IsRegularFile(const std::string& path);
// True when writing to path feeds a stream (standard output or error, a named pipe, a
// character device such as a terminal or /dev/null): it is written in place, and nothing
// stored there is lost by writing it, so no overwrite question is due.
bool IsStreamTarget(const std::string& path);
// Length of a file, -1 when it cannot be determined.
int64_t FileLength(const std::string& path);

// Opens a regular file to read: the descriptor and the file's size, or -1 with the system's
// reason in error (a named pipe, a device or a folder is refused without waiting on it).
int OpenRegularFile(const std::string& path, int64_t& size, std::string& error);

// Reads up to limit bytes (all when limit < 0). On failure returns false with the system's
// reason in error and leaves out untouched.
bool ReadFileBytes(const std::string& path, std::string& out, std::string& error,
                   int64_t limit = -1);

// Writes data as the whole content of path. A regular file is replaced only when the new one
// is complete; on failure the old file is intact and error holds the reason. A stream target
// (see IsStreamTarget) is written in place. Anything else that is not a regular file (a
// folder, a socket, a block device) is refused. A regular file the user may not write is
// refused rather than replaced. A link is followed: through a valid link the file it points
// at is replaced, and a dangling link gets the file it names; the link stays a link.
bool WriteFileReplacing(const std::string& path, std::string_view data, std::string& error);

// Whether WriteFileReplacing could write path now, judged without writing anything: false
// with the reason in error for a folder, a missing or unwritable folder, a file the user may
// not write, or anything else it would refuse. A stream target passes.
bool CanWriteFile(const std::string& path, std::string& error);

}  // namespace tolvarin
