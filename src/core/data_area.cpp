#include "core/data_area.h"

#include <algorithm>

namespace tolvarin {

char* DataArea::Own() {
  if (file_) {
    // Alone with its file's mapping, the image is changed in place, and the system copies
    // only the pages it changes. An image that shares the mapping with a copy of itself
    // takes a whole copy of its own.
    if (file_.use_count() == 1)
      if (char* bytes = file_->Writable()) return bytes;
    bytes_.assign(file_->bytes());
    file_.reset();
  }
  return bytes_.data();
}

std::string DataArea::Read(int64_t offset, int64_t count) const {
  if (offset < 0) {
    count += offset;
    offset = 0;
  }
  if (count <= 0 || offset >= size()) return {};
  count = std::min(count, size() - offset);
  return std::string(bytes().substr(static_cast<size_t>(offset), static_cast<size_t>(count)));
}

void DataArea::Write(int64_t offset, std::string_view data) {
  int64_t skip = 0;
  if (offset < 0) {
    skip = -offset;
    offset = 0;
  }
  if (skip >= static_cast<int64_t>(data.size()) || offset >= size()) return;
  const int64_t n = std::min<int64_t>(static_cast<int64_t>(data.size()) - skip, size() - offset);
  std::copy_n(data.data() + skip, n, Own() + offset);
}

void DataArea::Fill(int64_t offset, int64_t count, uint8_t value) {
  if (offset < 0) {
    count += offset;
    offset = 0;
  }
  if (count <= 0 || offset >= size()) return;
  count = std::min(count, size() - offset);
  std::fill_n(Own() + offset, count, static_cast<char>(value));
}

}  // namespace tolvarin
