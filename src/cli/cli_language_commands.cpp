// language-template: a complete language file of the built-in texts, to translate.
#include <cstdio>

#include "cli/cli.h"
#include "config/language_files.h"
#include "core/file_io.h"

namespace tolvarin::cli {
namespace {

int LanguageTemplateCmd(const Command& self, Context& c, const std::vector<std::string>& argv) {
  Args a(argv, {"--name"}, {});
  if (a.help()) return std::printf("%s", self.usage.c_str()), kOk;
  if (!a.ok()) return UsageError(self, a.error());
  // Exactly one OUT is required, and it must not be empty.
  if (a.positional().size() != 1 || a.positional()[0].empty())
    return UsageError(self, "expects one OUT");
  const std::string& out = a.positional()[0];
  // With no --name, the template is named "English".
  const std::string name = a.value("--name", "English");
  // The name is line 1 of the file: a line break would turn the rest of it into texts.
  if (name.find_first_of("\r\n") != std::string::npos)
    return UsageError(self, "--name must be one line");
  // Without --yes, an existing OUT is left alone and the command fails with status 1 before the
  // template is built.
  if (FileExists(out) && !c.assumeYes) return Fail(kFailed, out + " exists; --yes replaces it");
  std::string error;
  // The template comes from the English table, not from c.texts, so the built-in texts are written
  // whatever language is loaded.
  if (!WriteFileReplacing(out, LanguageTemplate(MessageTable::English(), name), error))
    return Fail(kFailed, "can not write " + out + ": " + error);
  return kOk;
}

}  // namespace

// One command only; its run copies the Command so it can print its own usage.
std::vector<Command> LanguageCommands() {
  std::vector<Command> v;
  v.push_back({"language-template",
               "write a language file holding every built-in text",
               "Usage: tolvarin-cli language-template OUT [--name NAME]\n"
               "Writes a complete language file: line 1 the name shown in the language list\n"
               "(NAME, default \"English\"; one line), then every text as N=text, CR LF.\n"
               "Language files are read as UTF-8 or ISO-8859-1, whichever the file holds.\n"
               "Translate the texts, save it as Tolvarin_XX.lng beside the program (XX: the\n"
               "language code) and pick it in the Configuration window. Blanks around a text\n"
               "are dropped when loading, so texts 34 and 241 lose their outer blank.\n"
               "An existing OUT is replaced only with --yes.\n",
               {}});
  v[0].run = [c = v[0]](Context& ctx, const std::vector<std::string>& a) {
    return LanguageTemplateCmd(c, ctx, a);
  };
  return v;
}

}  // namespace tolvarin::cli
