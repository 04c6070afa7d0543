// The in-memory image of the receiver's flash data area: bytes, one char per byte.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/mapped_file.h"

namespace tolvarin {

inline constexpr int64_t kDataAreaSize = 524288;   // 512 KB
inline constexpr int64_t kFirmwareSize = 2097152;  // 2 MB

class DataArea {
 public:
  DataArea() = default;
  explicit DataArea(std::string bytes) : bytes_(std::move(bytes)) {}

  int64_t size() const { return static_cast<int64_t>(bytes().size()); }
  bool empty() const { return bytes().empty(); }
  std::string_view bytes() const { return file_ ? file_->bytes() : std::string_view(bytes_); }

  // The byte at offset, 0 at or beyond the end (and before the start).
  uint8_t ByteAt(int64_t offset) const {
    if (offset < 0 || offset >= size()) return 0;
    return static_cast<uint8_t>(bytes()[static_cast<size_t>(offset)]);
  }

  // The bytes of a range that exist; a range reaching past the end yields fewer.
  std::string Read(int64_t offset, int64_t count) const;

  // In-place changes never lengthen the image: bytes that would fall past its end are dropped.
  void Write(int64_t offset, std::string_view data);
  void Fill(int64_t offset, int64_t count, uint8_t value);
  void SetByte(int64_t offset, uint8_t value) { Fill(offset, 1, value); }

  // Whole-image replacement, the only way the length changes.
  void Assign(std::string bytes) {
    bytes_ = std::move(bytes);
    file_.reset();
  }
  // A file's bytes as mapped, copied only where the image changes them (see Own).
  void Assign(std::shared_ptr<MappedFile> file) {
    bytes_.clear();
    file_ = std::move(file);
  }
  void Clear() { Assign(std::string()); }

 private:
  // The image's bytes, to change: its own, never another image's or the file's.
  char* Own();

  std::string bytes_;
  std::shared_ptr<MappedFile> file_;  // when set, the bytes; bytes_ is then unused
};

}  // namespace tolvarin
