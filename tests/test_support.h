// Shared test helpers: temporary folders, file access, and the application layer or a loaded
// image wired to a scripted user interface.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "app/app_controller.h"
#include "core/block_table.h"
#include "core/message_table.h"
#include "core/settings_store.h"
#include "support/memory_settings_store.h"
#include "support/scripted_ui.h"

namespace tolvarin::testing {

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tolvarin-test-XXXXXX").string();
    path_ = ::mkdtemp(tmpl.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// The application layer with English texts, in-memory settings and a scripted user interface;
// doc, form and lc are its loaded image, main window state and list conversions' view.
struct TestApp {
  ScriptedUi ui;
  MessageTable texts = MessageTable::English();
  MemorySettingsStore settings;
  Services svc{ui, texts, settings};
  AppController app{svc};
  Document& doc = app.document();
  MainFormState& form = app.form();
  ListBuffers& buffers = app.buffers();
  ListContext lc{svc, doc, form.lists, buffers};
};

// The services and a loaded image for the receiver tests, with the remembered ID positions.
struct TestReceiverImage {
  ScriptedUi ui;
  MessageTable texts = MessageTable::English();
  MemorySettingsStore settings;
  Services svc{ui, texts, settings};
  Document doc;
  std::string knownIdLocations;
  // Scans the image as loading it would.
  void Scan() { ScanBlocks(doc, texts, knownIdLocations); }
};

// Where the build put the programs (set by CTest); empty when run by hand from the build dir.
inline std::string BuildDir() {
  const char* d = std::getenv("TOLVARIN_BUILD_DIR");
  return d ? d : ".";
}

}  // namespace tolvarin::testing
