// The one way the program says a file could not be written.
#pragma once

#include <string>

#include "core/services.h"

namespace tolvarin {

// "Error Writing the file NAME !", then the system's reason on a line of its own when known.
std::string WriteErrorText(const MessageTable& texts, const std::string& path,
                           const std::string& reason);
// Shows that text as a critical message.
void ReportWriteError(const Services& svc, const std::string& path, const std::string& reason);

}  // namespace tolvarin
