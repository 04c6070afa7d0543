/*
 * Builds the default file path for a receiver backup: a data folder taken from XDG_DATA_HOME, else
 * HOME plus /.local/share, with organisation, application and backups beneath it, created when
 * missing, and a file name stamped with the local time.
 */
#include "receiver/backup_path.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "core/setting_keys.h"

namespace tolvarin {

std::string DefaultBackupPath() {
  std::string base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    base = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home)
    base = std::string(home) + "/.local/share";
  else
    return {};
  const std::string folder =
      base + "/" + settings::kOrganisation + "/" + settings::kApplication + "/backups";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // The empty path doubles as failure, both here and when neither variable is set or either is
  // empty.
  if (ec) return {};
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The pattern gives fifteen characters, so the 32-byte buffer always holds the stamp.
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  return folder + "/receiver-" + stamp + ".bin";
}

}  // namespace tolvarin
