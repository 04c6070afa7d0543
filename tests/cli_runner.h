// Runs the built tolvarin-cli with its settings in a temporary folder.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include "test_support.h"

namespace tolvarin::testing {

struct CliResult {
  int status = -1;
  std::string out;  // stdout
  std::string err;  // stderr
};

inline std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// args are passed as they are to the shell, so quote paths with ShellQuote.
inline CliResult RunCli(const TempDir& home, const std::string& args) {
  const std::string errFile = home.file("stderr.txt");
  const std::string cmd = "XDG_CONFIG_HOME=" + ShellQuote(home.path()) + " " +
                          ShellQuote(BuildDir() + "/src/cli/tolvarin-cli") + " " + args + " 2>" +
                          ShellQuote(errFile) + " </dev/null";
  CliResult r;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  const int st = ::pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  r.err = ReadFile(errFile);
  return r;
}

inline std::string SampleTool() {
  return BuildDir() + "/tools/tolvarin-sample-image";
}

}  // namespace tolvarin::testing
