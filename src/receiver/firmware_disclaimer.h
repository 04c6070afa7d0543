// The warning shown before the full firmware may be written: once per machine.
#pragma once

#include "core/services.h"

namespace tolvarin::receiver {

// Shows the disclaimer (critical, titled "Disclaimer") unless it was shown before on this
// machine, and remembers that it was.
void ShowFirmwareDisclaimerOnce(const Services& svc);

}  // namespace tolvarin::receiver
