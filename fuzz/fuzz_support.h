// What every fuzz target shares: services that answer every question Yes and show nothing,
// scratch files, and a check that stops the run when an invariant breaks.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/message_table.h"
#include "core/services.h"
#include "core/user_interface.h"
#include "support/memory_settings_store.h"

namespace tolvarin::fuzz {

// Yes to every question, so each input goes as far as it can.
class YesUi : public UserInterface {
 public:
  void message(const std::string&, Icon, const std::string&) override {}
  Answer ask(const std::string&, Buttons buttons, Icon, Answer, const std::string&) override {
    return buttons == Buttons::YesNo ? Answer::Yes : Answer::Ok;
  }
  FileChoice chooseFile(FileDialog, const std::string&, const std::string&,
                        const std::vector<FileFilter>&, int) override {
    return FileChoice::Cancelled();
  }
  FillChoice askFill(const std::string&) override { return FillChoice::Fill00; }
  void setBusy(bool) override {}
  void showStatus(const std::string&, const std::string&) override {}
  void letPendingEventsThrough() override {}
};

struct FuzzServices {
  YesUi ui;
  MessageTable texts = MessageTable::English();
  MemorySettingsStore settings;
  Services svc{ui, texts, settings};
};

// A folder of this process's own for the files a target reads and writes, removed at exit.
class Scratch {
 public:
  Scratch() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tolvarin-fuzz-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    dir_ = tmpl;
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
};

inline const std::string& ScratchDir() {
  static const Scratch scratch;
  return scratch.dir();
}

inline std::string ScratchFile(const std::string& name) {
  return ScratchDir() + "/" + name;
}

inline void Put(const std::string& path, std::string_view bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

inline std::string Get(const std::string& path) {
  std::string out;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
  }
  return out;
}

// An invariant that must hold for every input; a broken one is a finding.
#define FUZZ_CHECK(condition)                                                            \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (0)

}  // namespace tolvarin::fuzz
