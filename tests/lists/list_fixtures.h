// Fixtures shared by the list tests: the application layer over sample images, hand-made records.
#pragma once

#include <string>

#include "core/block_table.h"
#include "sample_image.h"
#include "test_support.h"

namespace tolvarin::testing {

// The application layer over an image, scanned as after loading it.
struct ImageApp : TestApp {
  explicit ImageApp(std::string image) {
    doc.data.Assign(std::move(image));
    app.Rescan();
    doc.currentFileName = "Flash512K.bin";
  }
  explicit ImageApp(const samples::SampleOptions& o = {}) : ImageApp(samples::MakeSampleImage(o)) {}
};

// An erased Philips image.
inline std::string ErasedImage() {
  std::string img(524288, '\xFF');
  img[0] = 0x01;
  img[1] = 0x02;
  return img;
}

inline std::string Hex(const std::string& bytes) {
  static const char* d = "0123456789ABCDEF";
  std::string s;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i) s += ' ';
    s += d[static_cast<uint8_t>(bytes[i]) >> 4];
    s += d[static_cast<uint8_t>(bytes[i]) & 15];
  }
  return s;
}

// The lines of a CR LF text file.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t b = 0, e;
  while ((e = text.find("\r\n", b)) != std::string::npos) {
    out.push_back(text.substr(b, e - b));
    b = e + 2;
  }
  if (b < text.size()) out.push_back(text.substr(b));
  return out;
}

}  // namespace tolvarin::testing
