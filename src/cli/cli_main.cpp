// tolvarin-cli: the data file, list and receiver operations without a window.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/cli_settings_store.h"

using namespace tolvarin;

static std::vector<cli::Command> AllCommands() {
  std::vector<cli::Command> all = cli::DataFileCommands();
  for (auto& c : cli::ListCommands()) all.push_back(std::move(c));
  for (auto& c : cli::ReceiverCommands()) all.push_back(std::move(c));
  for (auto& c : cli::PortCommands()) all.push_back(std::move(c));
  for (auto& c : cli::DiffCommands()) all.push_back(std::move(c));
  for (auto& c : cli::LanguageCommands()) all.push_back(std::move(c));
  return all;
}

static void PrintUsage(std::FILE* out, const std::vector<cli::Command>& commands) {
  std::fprintf(out,
               "Usage: tolvarin-cli [--yes] COMMAND [ARGS]\n"
               "       tolvarin-cli --version | --help | COMMAND --help\n\n"
               "  --yes   answer Yes to the questions an operation asks; without it the safe\n"
               "          answer (No) is taken and said on stderr\n\nCommands:\n");
  for (const auto& c : commands)
    std::fprintf(out, "  %-18s %s\n", c.name.c_str(), c.summary.c_str());
}

// The commands that only read an image map it: one that another program shortens meanwhile
// would end the run with a bare bus error at its lost pages. The run ends with a message
// instead; its files are written only after their reading, so none is left half written.
static void OnShortenedFile(int) {
  static const char kText[] = "tolvarin-cli: a file being read was shortened meanwhile; stopped.\n";
  [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, kText, sizeof kText - 1);
  ::_exit(cli::kFailed);
}

int main(int argc, char** argv) {
  struct sigaction bus {};
  bus.sa_handler = OnShortenedFile;
  ::sigaction(SIGBUS, &bus, nullptr);
  const std::vector<cli::Command> commands = AllCommands();
  bool yes = false;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--yes" || a == "-y")
      yes = true;
    else if (a == "--version")
      return std::printf("tolvarin-cli %s\n", TOLVARIN_VERSION), 0;
    else if (a == "--help" || a == "-h")
      return PrintUsage(stdout, commands), 0;
    else
      break;
  }
  if (i >= argc) {
    PrintUsage(stderr, commands);
    return cli::kUsage;
  }
  const std::string name = argv[i++];
  std::vector<std::string> rest;
  for (; i < argc; ++i) {
    if (std::strcmp(argv[i], "--yes") == 0 || std::strcmp(argv[i], "-y") == 0)
      yes = true;
    else
      rest.emplace_back(argv[i]);
  }
  for (const auto& c : commands) {
    if (c.name != name) continue;
    ConsoleUi ui(yes);
    MessageTable texts = MessageTable::English();
    CliSettingsStore store;
    cli::Context ctx{ui, texts, store, yes};
    const int status = c.run(ctx, rest);
    // A setting the run could not store (the settings library missing) is said, not passed
    // over.
    const std::string notice = store.TakeNotice();
    if (!notice.empty()) ui.message(notice, Icon::Exclamation);
    return status;
  }
  std::fprintf(stderr, "tolvarin-cli: unknown command '%s'\n", name.c_str());
  PrintUsage(stderr, commands);
  return cli::kUsage;
}
