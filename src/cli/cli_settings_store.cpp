#include "cli/cli_settings_store.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "core/setting_keys.h"

namespace tolvarin {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsPlainName(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!IsNameChar(c)) return false;
  return true;
}

// A value as the toolkit writes one that needs no escape: bare, or in quotes when it holds a
// comma, a semicolon, an equals sign or blanks at its ends; or a bare list of items.
std::optional<std::string> PlainValue(const std::string& raw) {
  if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"') {
    std::string inner = raw.substr(1, raw.size() - 2);
    if (inner.find_first_of("\"\\") != std::string::npos) return std::nullopt;
    return inner;
  }
  if (raw.find_first_of("\"\\;=#") != std::string::npos) return std::nullopt;
  // A list without quotes (written by hand) reads as its items joined by commas: the same text
  // unless blanks beside a comma are trimmed off them.
  if (raw.find(',') != std::string::npos && raw.find_first_of(" \t") != std::string::npos)
    return std::nullopt;
  // "@ByteArray(", "@Variant(" and the like are typed values.
  if (!raw.empty() && raw.front() == '@') return std::nullopt;
  return raw;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 || errno != ENOENT;
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// Where the toolkit looks for this program's settings: the user's file first; a file for the
// whole organisation and the system-wide ones are merged in when present. An empty path when
// the location is not one this reader is sure of.
std::string UserSettingsFile(std::vector<std::string>& others) {
  std::string config = Env("XDG_CONFIG_HOME");
  if (config.empty()) {
    const std::string home = Env("HOME");
    if (home.empty() || home.front() != '/') return {};
    config = home + "/.config";
  } else if (config.front() != '/') {
    return {};
  }
  const std::string organisation = settings::kOrganisation;
  others.push_back(config + "/" + organisation + ".ini");
  std::string dirs = Env("XDG_CONFIG_DIRS");
  dirs += dirs.empty() ? "/etc/xdg" : ":/etc/xdg";
  for (size_t b = 0; b <= dirs.size();) {
    size_t e = dirs.find(':', b);
    if (e == std::string::npos) e = dirs.size();
    const std::string dir = dirs.substr(b, e - b);
    if (!dir.empty()) {
      others.push_back(dir + "/" + organisation + "/" + settings::kApplication + ".ini");
      others.push_back(dir + "/" + organisation + ".ini");
    }
    b = e + 1;
  }
  return config + "/" + organisation + "/" + settings::kApplication + ".ini";
}

// The toolkit's store, from the library built beside this program or installed with it.
std::unique_ptr<SettingsStore> OpenToolkitStore(std::string& failure) {
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  std::string folder = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string();
  folder = folder.substr(0, folder.rfind('/') + 1);
  const std::string name = "libtolvarin-qtsettings.so";
  void* library = nullptr;
  for (const std::string& candidate :
       {folder + name, folder + TOLVARIN_SETTINGS_LIBRARY_DIR + "/" + name}) {
    library = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library) break;
    failure = ::dlerror();
  }
  if (!library) return nullptr;
  // Stays loaded to the end of the run: the store's code lives in it.
  using Open = SettingsStore* (*)();
  auto open = reinterpret_cast<Open>(::dlsym(library, "tolvarin_open_user_settings"));
  if (!open) {
    failure = name + ": no settings store in it";
    return nullptr;
  }
  return std::unique_ptr<SettingsStore>(open());
}

}  // namespace

std::optional<std::map<std::string, std::string>> ReadPlainIniSettings(const std::string& text) {
  std::map<std::string, std::string> values;
  bool topLevel = true;  // keys before any section and in [General]
  size_t b = 0;
  while (b < text.size()) {
    size_t e = text.find('\n', b);
    if (e == std::string::npos) e = text.size();
    const std::string raw = text.substr(b, e - b);
    b = e + 1;
    for (char c : raw)
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) {
        if (c != '\t') return std::nullopt;
      }
    const std::string line = Trim(raw);
    if (line.empty()) continue;
    // Comments and continued lines are the toolkit's to read.
    if (line.front() == ';' || line.front() == '#' || line.back() == '\\') return std::nullopt;
    if (line.front() == '[') {
      if (line.back() != ']') return std::nullopt;
      const std::string section = line.substr(1, line.size() - 2);
      if (!IsPlainName(section)) return std::nullopt;
      // The toolkit takes the section's name in any letter case.
      std::string lower = section;
      for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      topLevel = lower == "general";
      continue;
    }
    const size_t eq = line.find('=');
    if (eq == std::string::npos) return std::nullopt;
    const std::string key = Trim(line.substr(0, eq));
    if (!IsPlainName(key)) return std::nullopt;
    if (!topLevel) continue;  // "Section/Key": no value of this program's
    const std::optional<std::string> value = PlainValue(Trim(line.substr(eq + 1)));
    if (!value || values.count(key)) return std::nullopt;
    values[key] = *value;
  }
  return values;
}

CliSettingsStore::CliSettingsStore() : open_(OpenToolkitStore) {
  path_ = UserSettingsFile(others_);
}

CliSettingsStore::CliSettingsStore(std::string path, std::vector<std::string> others,
                                   OpenFullStore open)
    : path_(std::move(path)), others_(std::move(others)), open_(std::move(open)) {}

CliSettingsStore::~CliSettingsStore() = default;

void CliSettingsStore::ReadOnce() {
  if (read_) return;
  read_ = true;
  if (path_.empty()) return;
  for (const auto& other : others_)
    if (Exists(other)) return;
  struct stat st {};
  if (::stat(path_.c_str(), &st) != 0) {
    // No file yet: nothing stored.
    if (errno == ENOENT) values_.emplace();
    return;
  }
  // Anything but a regular file is the toolkit store's to refuse (and say so).
  if (!S_ISREG(st.st_mode) || st.st_size > (1 << 20)) return;
  const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  std::string text(static_cast<size_t>(st.st_size), '\0');
  size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  char extra;
  const bool whole = got == text.size() && ::read(fd, &extra, 1) == 0;
  ::close(fd);
  if (whole) values_ = ReadPlainIniSettings(text);
}

SettingsStore* CliSettingsStore::Full() {
  if (!full_ && !openFailed_) {
    std::string failure;
    full_ = open_(failure);
    if (!full_) {
      openFailed_ = true;
      notice_ = "The settings store could not be loaded (" + failure +
                "); settings are not kept.";
      if (!values_) values_.emplace();
    }
  }
  return full_.get();
}

std::string CliSettingsStore::get(const std::string& name) {
  ReadOnce();
  if (!full_ && values_) {
    const auto it = values_->find(name);
    return it == values_->end() ? std::string() : it->second;
  }
  if (SettingsStore* full = Full()) return full->get(name);
  return get(name);
}

void CliSettingsStore::set(const std::string& name, const std::string& value) {
  ReadOnce();
  // An unchanged value needs no store: the toolkit is loaded only to write.
  if (!full_ && values_ && get(name) == value) return;
  if (SettingsStore* full = Full())
    full->set(name, value);
  else
    (*values_)[name] = value;
}

void CliSettingsStore::update(const std::string& name,
                              const std::function<std::string(const std::string& stored)>& merge) {
  ReadOnce();
  if (!full_ && values_) {
    // Nothing to add to what the file holds: no lock and no write.
    const std::string stored = get(name);
    if (merge(stored) == stored) return;
  }
  if (SettingsStore* full = Full())
    full->update(name, merge);
  else
    set(name, merge(get(name)));
}

std::string CliSettingsStore::TakeNotice() {
  // A run that asked for no setting has nothing to hear about the file.
  if (!read_) return std::exchange(notice_, {});
  ReadOnce();
  // The toolkit's store has its own notices (a settings file that is no regular file).
  if (!values_ && !full_) Full();
  std::string notice = std::exchange(notice_, {});
  if (full_) {
    const std::string more = full_->TakeNotice();
    if (!more.empty()) notice += (notice.empty() ? "" : "\n") + more;
  }
  return notice;
}

}  // namespace tolvarin
