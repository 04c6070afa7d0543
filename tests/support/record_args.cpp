// A program for the launcher tests: writes its working directory and its arguments, one a
// line, to the file named by TOLVARIN_RECORD_FILE.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  const char* out = std::getenv("TOLVARIN_RECORD_FILE");
  if (!out) return 2;
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) return 3;
  // Written aside and renamed, so a reader never sees half a record.
  const std::string temp = std::string(out) + ".part";
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return 4;
  std::fprintf(f, "%s\n", cwd);
  for (int i = 1; i < argc; ++i) std::fprintf(f, "%s\n", argv[i]);
  std::fclose(f);
  return std::rename(temp.c_str(), out) == 0 ? 0 : 5;
}
