#include "config/desktop_launcher.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>
#include <cerrno>
#include <cstdio>
#include <thread>

#include "core/text_format.h"

extern char** environ;

namespace tolvarin {
namespace {

QString Text(const std::string& s) {
  return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size()));
}

int FailureOf(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return kLaunchFileNotFound;
    case EACCES:
    case EPERM:
      return kLaunchAccessDenied;
    case ETXTBSY:
      return kLaunchSharingViolation;
    default:
      return error;
  }
}

// Starts the program in its own session and reaps it when it ends, so it neither becomes a
// zombie nor dies with this program's terminal.
LaunchResult Spawn(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& directory) {
  std::vector<std::string> words;
  words.push_back(program);
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  const int error = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) return LaunchResult::Failed(FailureOf(error));
  std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
  return LaunchResult::Ok();
}

// A program is a binary or a script, not merely a file with the execute bit: on a memory
// stick every file may carry it, and a text file must still open in its editor.
bool IsProgram(const std::string& path) {
  if (::access(path.c_str(), X_OK) != 0) return false;
  char head[4] = {};
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  const size_t n = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  return (n == 4 && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F') ||
         (n >= 2 && head[0] == '#' && head[1] == '!');
}

}  // namespace

bool IsAddress(const std::string& target) {
  const size_t colon = target.find(':');
  if (colon == std::string::npos || colon < 2) return false;
  for (size_t i = 0; i < colon; ++i) {
    const char c = target[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    if (!letter && !(i > 0 && other)) return false;
  }
  return true;
}

// What a failed hand-over to the desktop's handler reports: when the opener itself is not
// installed, its name and package, so the user learns what to install.
static LaunchResult HandlerFailed() {
  LaunchResult r = LaunchResult::Failed(kLaunchNoHandler);
  if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty()) {
    r.missingOpener = "xdg-open";
    r.openerPackage = "xdg-utils";
  }
  return r;
}

LaunchResult DesktopLauncher::open(const std::string& target,
                                   const std::vector<std::string>& arguments,
                                   const std::string& directory) {
  if (target.empty()) return LaunchResult::Failed(kLaunchFileNotFound);
  std::string path = target;
  struct stat st {};
  // A web or mail address is always an address; another "name:..." only when no such file
  // exists.
  const std::string lower = ToLower(target.substr(0, 8));
  const bool web =
      lower.rfind("http://", 0) == 0 || lower == "https://" || lower.rfind("mailto:", 0) == 0;
  if (web || (::stat(path.c_str(), &st) != 0 && IsAddress(target)))
    return QDesktopServices::openUrl(QUrl(QString::fromLatin1(target.c_str()))) ? LaunchResult::Ok()
                                                                                : HandlerFailed();
  // A bare program name that is not here is looked for along PATH.
  if (target.find('/') == std::string::npos && ::stat(path.c_str(), &st) != 0) {
    const QString found = QStandardPaths::findExecutable(Text(target));
    if (!found.isEmpty()) path = found.toLocal8Bit().toStdString();
  }
  if (::stat(path.c_str(), &st) != 0) return LaunchResult::Failed(kLaunchFileNotFound);
  const std::string dir = directory.empty() ? "." : directory;
  struct stat ds {};
  if (::stat(dir.c_str(), &ds) != 0 || !S_ISDIR(ds.st_mode))
    return LaunchResult::Failed(kLaunchPathNotFound);
  if (S_ISREG(st.st_mode) && IsProgram(path)) {
    // A relative program is found from here, before the child changes its directory.
    if (path.front() != '/')
      path = QFileInfo(Text(path)).absoluteFilePath().toLocal8Bit().toStdString();
    return Spawn(path, arguments, dir);
  }
  if (::access(path.c_str(), R_OK) != 0) return LaunchResult::Failed(kLaunchAccessDenied);
  const QUrl url = QUrl::fromLocalFile(QFileInfo(Text(path)).absoluteFilePath());
  return QDesktopServices::openUrl(url) ? LaunchResult::Ok() : HandlerFailed();
}

}  // namespace tolvarin
