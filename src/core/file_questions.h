// What the program asks and says about a file before it reads or replaces it.
#pragma once

#include <string>

#include "core/services.h"

namespace tolvarin {

// "File : NAME already exists !" + "Overwrite ?" (No by default) when path names something a
// write would replace; a pipe or a device holds nothing to lose and is not asked about. True
// when the file may be written.
bool MayOverwrite(const Services& svc, const std::string& path);

// "File : NAME can not be opened !", with the system's reason on a line of its own when known.
void ReportCannotOpen(const Services& svc, const std::string& path, const std::string& reason = {});

}  // namespace tolvarin
