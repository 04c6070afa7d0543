// A file's bytes mapped read-only, for a short run that only reads them: no copy and no fresh
// memory, which is most of a small command's work on a 2 MB image.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tolvarin {

class MappedFile {
 public:
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  std::string_view bytes() const { return {static_cast<const char*>(address_), size_}; }
  // The bytes to change in place: the system then copies each page first changed, and the
  // file itself never changes. Null when the mapping cannot be made writable.
  char* Writable();

  // Maps up to limit bytes (all when limit < 0) of a regular file. Null with the system's
  // reason in error when the file cannot be opened or is no regular file; null with error
  // empty when it can be read but not mapped (an empty file, a file system that does not map
  // files), for the caller to read it instead.
  // What another program changes in the file while it is mapped shows through, and a file
  // shortened meanwhile ends the run with SIGBUS: a long-lived document reads its copy.
  static std::shared_ptr<MappedFile> Open(const std::string& path, std::string& error,
                                                int64_t limit = -1);

 private:
  MappedFile(void* address, size_t size) : address_(address), size_(size) {}
  void* address_;
  size_t size_;
  bool writable_ = false;
};

}  // namespace tolvarin
