// Channel and transponder list commands.
#include "app/cli.h"

namespace tolvarin::cli {

std::vector<Command> ListCommands() { return {}; }

}  // namespace tolvarin::cli
