/*
 * Shows the file chooser for data, block and list files. When the chooser rejects the proposed
 * name, it retries once with a fallback name. ChooseDataFile and SelectFile both go through
 * ChooseWithFallback and turn anything but a chosen path into "". SelectFile also builds its
 * filters from the text flag. For text files it rewrites the chosen name's extension with
 * ApplyTextExtension, so that the extension matches the filter the user ended on.
 */
#include "app/select_file.h"

#include "core/data_files.h"
#include "core/text_format.h"
#include "lists/list_common.h"

namespace tolvarin {
namespace {

// The chooser titled "Select FileName"; a name it rejects is replaced by fallback and the
// chooser shown once more. Cancelled when the user backs out or rejects the fallback too.
FileChoice ChooseWithFallback(const Services& svc, FileDialog kind, const std::string& proposed,
                              const std::string& fallback, const std::vector<FileFilter>& filters,
                              int firstFilter) {
  std::string name = proposed;
  // At most two attempts: the proposed name, then the fallback. A second rejection leaves the loop
  // and counts as Cancelled.
  for (int attempt = 0; attempt < 2; ++attempt) {
    FileChoice c = svc.ui.chooseFile(kind, svc.T(msg::kSelectFileName), name, filters, firstFilter);
    if (c.outcome != FileChoice::Outcome::NameRejected) return c;
    name = fallback;
  }
  return FileChoice::Cancelled();
}

}  // namespace

std::vector<FileFilter> DataFileFilters(const MessageTable& texts) {
  return {{texts[msg::kBinFiles], "*.bin"}, {texts[msg::kAllFiles], "*.*"}};
}

std::vector<FileFilter> BlockFileFilters(const MessageTable& texts) {
  return {{texts[msg::kAllFiles], "*.*"}};
}

std::string ChooseDataFile(const Services& svc, FileDialog kind, const std::string& proposed,
                           const std::string& fallback, const std::vector<FileFilter>& filters) {
  const FileChoice c =
      ChooseWithFallback(svc, kind, StripFileNameChars(proposed), fallback, filters, 0);
  return c.outcome == FileChoice::Outcome::Chosen ? c.path : std::string();
}

std::string ApplyTextExtension(const std::string& name, int filter) {
  const bool csvName = IsCsvName(name);
  // Under the CSV filter, a name that is not already CSV loses a short extension and gets ".CSV".
  // For example, "list.txt" has its dot at 4 with size 8, and 4+4 >= 8, so the result is
  // "list.CSV". In "my.channels" the dot is at 2 with size 11, so the result is "my.channels.CSV".
  // A leading dot at 0 is kept.
  if (filter == 1 && !csvName) {
    std::string base = name;
    const size_t dot = base.rfind('.');
    // A dot at position 2 or later (1-based) and within the last four characters ends the name.
    if (dot != std::string::npos && dot >= 1 && dot + 4 >= base.size()) base.resize(dot);
    return base + ".CSV";
  }
  // Under the text filter, a CSV name loses its last four characters: "a.csv" becomes "a.TXT". Any
  // other filter or name combination is returned unchanged.
  if (filter == 0 && csvName) return name.substr(0, name.size() - 4) + ".TXT";
  return name;
}

std::string SelectFile(const Services& svc, const std::string& proposed,
                       const std::string& fallback, bool isText, bool isOpen) {
  std::vector<FileFilter> filters;
  int first = 0;
  if (isText) {
    filters = {{svc.T(msg::kTextFiles), "*.txt"},
               {svc.T(msg::kCsvFiles), "*.csv"},
               {svc.T(msg::kAllFiles), "*.*"}};
    // Index 1 is the CSV entry of the three filters built just above.
    first = IsCsvName(proposed) ? 1 : 0;
  } else {
    filters = {{svc.T(msg::kAllFiles), "*.*"}};
  }
  const FileDialog kind = isOpen ? FileDialog::Open : FileDialog::Save;
  const FileChoice c = ChooseWithFallback(svc, kind, proposed, fallback, filters, first);
  // An empty path is treated like a cancel, so the caller sees "" in both cases.
  if (c.outcome != FileChoice::Outcome::Chosen || c.path.empty()) return {};
  // chosenFilter indexes the filters built above: 0 text, 1 CSV, 2 all files. Index 2 leaves the
  // name as the user typed it.
  return isText ? ApplyTextExtension(c.path, c.chosenFilter) : c.path;
}

}  // namespace tolvarin
