// Where a read-first write keeps the receiver's previous content by default.
#pragma once

#include <string>

namespace tolvarin {

// $XDG_DATA_HOME (else ~/.local/share) + "/Ostmere/Tolvarin/backups/receiver-YYYYMMDD-HHMMSS.bin",
// the folder made when missing. Empty when there is no home to put it in.
std::string DefaultBackupPath();

}  // namespace tolvarin
