#include "core/data_area.h"

#include <algorithm>

namespace tolvarin {

void DataArea::Own() {
  if (!file_) return;
  bytes_.assign(file_->bytes());
  file_.reset();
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
  Own();
  std::copy_n(data.data() + skip, n, bytes_.begin() + offset);
}

void DataArea::Fill(int64_t offset, int64_t count, uint8_t value) {
  if (offset < 0) {
    count += offset;
    offset = 0;
  }
  if (count <= 0 || offset >= size()) return;
  count = std::min(count, size() - offset);
  Own();
  std::fill_n(bytes_.begin() + offset, count, static_cast<char>(value));
}

}  // namespace tolvarin
