/*
 * Shows the firmware disclaimer unless the kWarning setting already reads "1", then stores "1" so
 * that later calls return at once.
 */
#include "receiver/firmware_disclaimer.h"

#include "core/setting_keys.h"
#include "core/text_format.h"

namespace tolvarin::receiver {

void ShowFirmwareDisclaimerOnce(const Services& svc) {
  if (svc.settings.get(settings::kWarning) == "1") return;
  svc.ui.message(svc.T(msg::kFirmwareWarning) + kCrLf + kCrLf + svc.T(msg::kOwnRiskWarning) +
                     kCrLf + kCrLf + svc.T(msg::kWarningShownOnce),
                 Icon::Critical, "Disclaimer");
  svc.settings.set(settings::kWarning, "1");
}

}  // namespace tolvarin::receiver
