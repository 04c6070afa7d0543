// The command-line front end's shared pieces: the context every command gets, argument
// parsing, and the command tables of each subsystem.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/app_controller.h"
#include "cli/console_ui.h"
#include "core/message_table.h"
#include "core/settings_store.h"

namespace tolvarin::cli {

struct Context {
  ConsoleUi& ui;
  MessageTable& texts;
  SettingsStore& settings;
  bool assumeYes = false;
};

// Exit statuses.
inline constexpr int kOk = 0;
inline constexpr int kFailed = 1;
inline constexpr int kUsage = 2;

struct Command {
  std::string name;
  std::string summary;
  std::string usage;  // full --help text
  std::function<int(Context&, const std::vector<std::string>&)> run;
};

// Parsed arguments: flags without values, options with values, and positionals.
class Args {
 public:
  // valueOptions names options that take a value ("--scope"); flags names the others.
  Args(const std::vector<std::string>& args, const std::set<std::string>& valueOptions,
       const std::set<std::string>& flags);
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  bool has(const std::string& flag) const { return present_.count(flag) > 0; }
  std::string value(const std::string& option, const std::string& fallback = {}) const;
  // Every value an option was given, in order (an option given more than once).
  std::vector<std::string> values(const std::string& option) const;
  const std::vector<std::string>& positional() const { return positional_; }
  bool help() const { return has("--help"); }

 private:
  std::map<std::string, std::string> values_;
  std::multimap<std::string, std::string> allValues_;
  std::set<std::string> present_;
  std::vector<std::string> positional_;
  std::string error_;
};

// Prints "tolvarin-cli: text" on stderr and returns the status.
int Fail(int status, const std::string& text);
// Usage error for a command: its usage on stderr, status 2.
int UsageError(const Command& c, const std::string& text);

// The application layer for one command, started as the main window starts (stored file boxes,
// options, KnownIDLocations). KnownIDLocations is stored back when done, if it changed. A
// command that depends on no setting and keeps none (Nothing) does not read the settings file.
class AppSession {
  // The settings of a command that uses none: nothing stored, nothing kept.
  class NoSettings : public SettingsStore {
   public:
    std::string get(const std::string&) override { return {}; }
    void set(const std::string&, const std::string&) override {}
  };
  NoSettings none_;  // before svc, which refers to it

 public:
  enum class Stores { Settings, Nothing };
  // A command that ends soon maps the images it loads; one that holds an image for a long
  // transfer copies it, so a change to the file meanwhile cannot reach what it sends.
  enum class Images { Mapped, Copied };
  explicit AppSession(Context& c, Stores stores = Stores::Settings,
                      Images images = Images::Mapped);
  ~AppSession();
  AppSession(const AppSession&) = delete;
  AppSession& operator=(const AppSession&) = delete;

  Services svc;
  AppController app;

 private:
  Stores stores_;
};

// The exit status of what became of an operation.
inline int StatusOf(Outcome o) {
  return o == Outcome::Done ? kOk : kFailed;
}

std::vector<Command> DataFileCommands();
std::vector<Command> ListCommands();
std::vector<Command> ReceiverCommands();
std::vector<Command> DiffCommands();
std::vector<Command> LanguageCommands();
std::vector<Command> PortCommands();

}  // namespace tolvarin::cli
