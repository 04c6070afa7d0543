// The file choosers of the main window: the data and block file chooser with its fallback
// name, and SelectFile of the list file boxes with its filters and extension rules.
#pragma once

#include <string>
#include <vector>

#include "core/services.h"

namespace tolvarin {

// Shows the chooser with the proposed name (stripped of characters a file name cannot hold);
// a rejected name is replaced by fallback and shown once more. "" when cancelled.
std::string ChooseDataFile(const Services& svc, FileDialog kind, const std::string& proposed,
                           const std::string& fallback, const std::vector<FileFilter>& filters);
std::vector<FileFilter> DataFileFilters(const MessageTable& texts);
std::vector<FileFilter> BlockFileFilters(const MessageTable& texts);

// The chooser of a list file box: text files offer text, CSV and all files (CSV preselected
// for a ".csv" name), binary files all files. For text files the extension follows the filter
// in use. "" when cancelled or empty.
std::string SelectFile(const Services& svc, const std::string& proposed,
                       const std::string& fallback, bool isText, bool isOpen);
// The extension rule alone: filter 0 is the text filter, 1 the CSV filter, 2 all files.
std::string ApplyTextExtension(const std::string& name, int filter);

}  // namespace tolvarin
