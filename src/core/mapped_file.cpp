#include "core/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tolvarin {

MappedFile::~MappedFile() { ::munmap(address_, size_); }

std::shared_ptr<MappedFile> MappedFile::Open(const std::string& path, std::string& error,
                                                   int64_t limit) {
  error.clear();
  // Non-blocking, as for reading: a named pipe must not hang the run waiting for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file";
    ::close(fd);
    return nullptr;
  }
  int64_t size = static_cast<int64_t>(st.st_size);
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
