/*
 * Provides the command-line pieces every command uses. Args sorts the arguments into flags, valued
 * options and positionals. Two printers report errors and hand back an exit status. AppSession
 * starts the application layer for one command. A command parses its Args first and reports
 * problems through UsageError or Fail, and only then opens an AppSession. The session's destructor
 * stores KnownIDLocations unless the session was opened with Stores::Nothing.
 */
#include <cstdio>

#include "cli/cli.h"
#include "core/block_table.h"
#include "core/data_files.h"
#include "core/file_io.h"
#include "core/setting_keys.h"

namespace tolvarin::cli {

Args::Args(const std::vector<std::string>& args, const std::set<std::string>& valueOptions,
           const std::set<std::string>& flags) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // "-h" is recorded as "--help", so help() covers both spellings.
    if (a == "--help" || a == "-h") {
      present_.insert("--help");
    } else if (a.rfind("--", 0) == 0 && a.size() > 2) {
      std::string name = a, inlineValue;
      const size_t eq = a.find('=');
      const bool hasInline = eq != std::string::npos;
      if (hasInline) {
        name = a.substr(0, eq);
        inlineValue = a.substr(eq + 1);
      }
      if (valueOptions.count(name)) {
        if (hasInline) {
          values_[name] = inlineValue;
        } else if (i + 1 < args.size()) {
          // The next argument is taken as the value even when it starts with "--". For example,
          // "--scope --help" sets scope to "--help".
          values_[name] = args[++i];
        } else {
          error_ = name + " needs a value";
          // Parsing stops at the first error, so a --help that comes later is never seen.
          return;
        }
        // values_ keeps the last value given, which is what value() returns. allValues_ keeps
        // every value in order for values().
        allValues_.emplace(name, values_[name]);
        present_.insert(name);
      } else if (flags.count(name) && !hasInline) {
        present_.insert(name);
      } else {
        error_ = "unknown option " + a;
        return;
      }
    } else {
      positional_.push_back(a);
    }
  }
}

std::string Args::value(const std::string& option, const std::string& fallback) const {
  auto it = values_.find(option);
  return it == values_.end() ? fallback : it->second;
}

std::vector<std::string> Args::values(const std::string& option) const {
  std::vector<std::string> all;
  for (auto [it, end] = allValues_.equal_range(option); it != end; ++it) all.push_back(it->second);
  return all;
}

int Fail(int status, const std::string& text) {
  std::fprintf(stderr, "tolvarin-cli: %s\n", text.c_str());
  return status;
}

int UsageError(const Command& c, const std::string& text) {
  std::fprintf(stderr, "tolvarin-cli %s: %s\n%s", c.name.c_str(), text.c_str(), c.usage.c_str());
  return kUsage;
}

AppSession::AppSession(Context& c, Stores stores, Images images)
    : svc(c.ui, c.texts, stores == Stores::Nothing ? static_cast<SettingsStore&>(none_)
                                                   : c.settings),
      app(svc),
      stores_(stores) {
  if (images == Images::Mapped) app.MapImagesForReading();
  app.StartUp();
}

AppSession::~AppSession() {
  // Only a session that uses settings stores KnownIDLocations back; a Nothing session keeps none.
  if (stores_ == Stores::Settings) app.StoreKnownIdLocations();
}

}  // namespace tolvarin::cli
