// Receiver commands.
#include "app/cli.h"

namespace tolvarin::cli {

std::vector<Command> ReceiverCommands() { return {}; }

}  // namespace tolvarin::cli
