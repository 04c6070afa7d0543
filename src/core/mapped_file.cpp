#include "core/mapped_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include "core/file_io.h"

namespace tolvarin {

MappedFile::~MappedFile() { ::munmap(address_, size_); }

std::shared_ptr<MappedFile> MappedFile::Open(const std::string& path, std::string& error,
                                                   int64_t limit) {
  error.clear();
  int64_t size = 0;
  const int fd = OpenRegularFile(path, size, error);
  if (fd < 0) return nullptr;
  if (limit >= 0 && size > limit) size = limit;
  void* address = MAP_FAILED;
  // The pages are in the system's cache after any recent use: mapped all at once, they cost
  // no fault each.
  if (size > 0)
    address = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_PRIVATE | MAP_POPULATE,
                     fd, 0);
  ::close(fd);
  if (address == MAP_FAILED) return nullptr;
  return std::shared_ptr<MappedFile>(new MappedFile(address, static_cast<size_t>(size)));
}

char* MappedFile::Writable() {
  // Mapped private: writing gives this run its own copy of a page, never the file's.
  if (!writable_) writable_ = ::mprotect(address_, size_, PROT_READ | PROT_WRITE) == 0;
  return writable_ ? static_cast<char*>(address_) : nullptr;
}

}  // namespace tolvarin
