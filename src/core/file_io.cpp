#include "core/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace tolvarin {

namespace {

constexpr const char* kNotRegularFile = "not a regular file";
// The new content's file beside the target: NAME + this + six characters mkstemp chooses.
constexpr char kTemporarySuffix[] = ".tolvarin-";
constexpr size_t kTemporaryRandom = 6;
// A leftover with content is taken for abandoned only after this long: a save of the same
// file by another process may still be writing its own.
constexpr time_t kAbandonedAfterSeconds = 600;

bool Fail(std::string& error, int err) {
  error = std::strerror(err);
  return false;
}

// 0 when all of data was written, else the system's error number.
int WriteAll(int fd, std::string_view data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<size_t>(n);
  }
  return 0;
}

// A file-size limit (SIGXFSZ) or a pipe whose reader went away (SIGPIPE) would end the program,
// unsaved changes and all, in the middle of a write. Both signals go to the writing thread, so
// while it writes they are held back here and the write reports EFBIG or EPIPE instead; one
// raised meanwhile is taken away before the thread's own mask comes back.
class WriteSignalGuard {
 public:
  WriteSignalGuard() {
    sigemptyset(&held_);
    sigaddset(&held_, SIGXFSZ);
    sigaddset(&held_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &held_, &previous_);
    // One already waiting before the write is not ours to take away.
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    for (int sig : {SIGXFSZ, SIGPIPE})
      if (sigismember(&pending, sig)) sigdelset(&held_, sig);
  }
  ~WriteSignalGuard() {
    const timespec now{};
    while (sigtimedwait(&held_, nullptr, &now) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  WriteSignalGuard(const WriteSignalGuard&) = delete;
  WriteSignalGuard& operator=(const WriteSignalGuard&) = delete;

 private:
  sigset_t held_;
  sigset_t previous_;
};

// Where a write through path lands: links are followed to the file a valid link points at, or
// to the missing name a dangling link gives. 0 or the system's error number (ELOOP for a
// loop).
int FinalName(const std::string& path, std::string& out) {
  constexpr int kMaxLinks = 40;  // as the kernel's own limit
  std::string p = path;
  for (int hops = 0;; ++hops) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) {
      if (errno != ENOENT) return errno;
      out = p;
      return 0;
    }
    if (!S_ISLNK(st.st_mode)) {
      out = p;
      return 0;
    }
    if (hops >= kMaxLinks) return ELOOP;
    std::vector<char> buf(PATH_MAX + 1);
    const ssize_t n = ::readlink(p.c_str(), buf.data(), buf.size() - 1);
    if (n < 0) return errno;
    const std::string target(buf.data(), static_cast<size_t>(n));
    if (target.empty()) return ENOENT;
    if (target[0] == '/') {
      p = target;
    } else {
      const size_t slash = p.rfind('/');
      p = (slash == std::string::npos ? std::string() : p.substr(0, slash + 1)) + target;
    }
  }
}

// A pipe or a device takes the bytes as they come: there is no old content to keep and no
// folder entry to replace.
bool WriteStream(const std::string& path, bool fifo, std::string_view data, std::string& error) {
  // Opened without waiting: a named pipe nobody reads would otherwise hold the program up.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENXIO && fifo) {
      error = "nothing is reading from the named pipe";
      return false;
    }
    return Fail(error, errno);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  const int err = WriteAll(fd, data);
  if (::close(fd) != 0 && err == 0) return Fail(error, errno);
  return err == 0 || Fail(error, err);
}

// A save that was killed (power cut, kill -9) leaves its temporary file behind. The next save
// of the same file removes such leftovers: our own regular files with exactly that name form,
// empty ones (nothing was written yet) or ones left alone for a while.
void RemoveAbandonedTemporaries(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const std::string prefix =
      (slash == std::string::npos ? path : path.substr(slash + 1)) + kTemporarySuffix;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const int dfd = ::dirfd(dir);
  const time_t now = std::time(nullptr);
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name.size() != prefix.size() + kTemporaryRandom || name.compare(0, prefix.size(), prefix))
      continue;
    const bool random =
        std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                    [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
    struct stat st {};
    if (!random || ::fstatat(dfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
      continue;
    if (st.st_size == 0 || now - st.st_mtime >= kAbandonedAfterSeconds)
      ::unlinkat(dfd, name.c_str(), 0);
  }
  ::closedir(dir);
}

}  // namespace

bool FileExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsStreamTarget(const std::string& path) {
  if (path == kStandardOutputName || path == kStandardErrorName) return true;
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 &&
         (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode));
}

int64_t FileLength(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

int OpenRegularFile(const std::string& path, int64_t& size, std::string& error) {
  // Non-blocking open: a named pipe chosen by mistake must not hang the program while it
  // waits for a writer; it is refused below like any other file that is not a regular one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error = std::strerror(errno);
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : kNotRegularFile;
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  size = static_cast<int64_t>(st.st_size);
  return fd;
}

bool ReadFileBytes(const std::string& path, std::string& out, std::string& error, int64_t limit) {
  int64_t size = 0;
  const int fd = OpenRegularFile(path, size, error);
  if (fd < 0) return false;
  // Read straight into the result at the size the file has now. Whether it has grown meanwhile
  // is asked with a small read of its own, so the usual file is one read and no copy.
  std::string data;
  int64_t want = size;
  if (limit >= 0) want = std::min(want, limit);
  data.resize(static_cast<size_t>(want > 0 ? want : 0));
  size_t got = 0;
  char more[65536];
  while (limit < 0 || static_cast<int64_t>(got) < limit) {
    const bool inPlace = got < data.size();
    size_t room = inPlace ? data.size() - got : sizeof more;
    if (!inPlace && limit >= 0) room = std::min<size_t>(room, static_cast<size_t>(limit) - got);
    const ssize_t n = ::read(fd, inPlace ? data.data() + got : more, room);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    if (inPlace)
      got += static_cast<size_t>(n);
    else {
      data.append(more, static_cast<size_t>(n));
      got = data.size();
    }
  }
  data.resize(got);
  ::close(fd);
  out = std::move(data);
  return true;
}

bool WriteFileReplacing(const std::string& given, std::string_view data, std::string& error) {
  if (given.empty()) return Fail(error, ENOENT);
  WriteSignalGuard quiet;
  if (given == kStandardOutputName || given == kStandardErrorName) {
    // Through the descriptor the program was given: a redirection that appends keeps what it
    // holds, which replacing the file behind it would not.
    const int err = WriteAll(given == kStandardOutputName ? STDOUT_FILENO : STDERR_FILENO, data);
    return err == 0 || Fail(error, err);
  }
  struct stat st {};
  if (::stat(given.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return Fail(error, EISDIR);
    if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))
      return WriteStream(given, S_ISFIFO(st.st_mode), data, error);
    if (!S_ISREG(st.st_mode)) {
      error = kNotRegularFile;
      return false;
    }
    // The folder alone would let a read-only file be replaced; the file's own permission
    // decides, as for a shell redirection (so root may still write it).
    if (::faccessat(AT_FDCWD, given.c_str(), W_OK, AT_EACCESS) != 0) return Fail(error, errno);
  } else if (errno != ENOENT) {
    return Fail(error, errno);  // a link loop, a file where a folder should be, ...
  }
  // Saving through a link replaces the file it points at, or creates the file a dangling link
  // names; the link stays a link.
  std::string path;
  if (int err = FinalName(given, path)) return Fail(error, err);
  struct stat old {};
  const bool hadOld = ::stat(path.c_str(), &old) == 0;
  std::vector<char> tmpl(path.begin(), path.end());
  const std::string suffix = std::string(kTemporarySuffix) + std::string(kTemporaryRandom, 'X');
  tmpl.insert(tmpl.end(), suffix.begin(), suffix.end());
  tmpl.push_back('\0');
  const int fd = ::mkstemp(tmpl.data());
  if (fd < 0) return Fail(error, errno);
  const std::string tmp(tmpl.data());
  auto fail = [&](int err) {
    ::close(fd);
    ::unlink(tmp.c_str());
    return Fail(error, err);
  };
  if (int err = WriteAll(fd, data)) return fail(err);
  if (::fsync(fd) != 0) return fail(errno);
  // Keep the permissions of the file we replace; a new file gets the usual mode.
  mode_t mode = 0666;
  if (hadOld) {
    mode = old.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode &= ~mask;
  }
  ::fchmod(fd, mode);
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(tmp.c_str());
    return Fail(error, err);
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(tmp.c_str());
    return Fail(error, err);
  }
  RemoveAbandonedTemporaries(path);
  return true;
}

bool CanWriteFile(const std::string& given, std::string& error) {
  if (given.empty()) return Fail(error, ENOENT);
  if (given == kStandardOutputName || given == kStandardErrorName) return true;
  struct stat st {};
  if (::stat(given.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return Fail(error, EISDIR);
    if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) return true;
    if (!S_ISREG(st.st_mode)) {
      error = kNotRegularFile;
      return false;
    }
    if (::faccessat(AT_FDCWD, given.c_str(), W_OK, AT_EACCESS) != 0) return Fail(error, errno);
  } else if (errno != ENOENT) {
    return Fail(error, errno);
  }
  std::string path;
  if (int err = FinalName(given, path)) return Fail(error, err);
  // The new content goes to a file made beside the final name and renamed over it, so its
  // folder must let a file be made there.
  const size_t slash = path.rfind('/');
  const std::string folder =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
    return Fail(error, errno);
  return true;
}

}  // namespace tolvarin
