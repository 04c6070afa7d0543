// The receiver family display and the firmware ID that follows "BEGINNING_ID" in an image.
#pragma once

#include <string>
#include <vector>

#include "core/document.h"

namespace tolvarin {

struct Workspace;

inline constexpr const char* kIdMarker = "BEGINNING_ID";

// Sets the file-type display: the family name, for Philips followed by the firmware ID.
void ShowReceiverFamily(Workspace& ws);

// The firmware ID of the DataArea, empty when there is none; keeps KnownIDLocations current.
std::string GetFirmwareID(Workspace& ws);
// The same over an image's bytes and a KnownIDLocations list (positions, comma separated),
// which is updated in place: the position found goes first.
std::string GetFirmwareID(const std::string& bytes, std::string& knownIdLocations);

// The ID that follows the first marker in bytes: at most 30 characters, cut at the first NUL.
// A marker directly followed by NUL gives an empty ID. found tells whether a marker was seen
// and position gives its 1-based position.
std::string ExtractFirmwareId(const std::string& bytes, size_t maxLength, bool* found,
                              long long* position);

std::vector<std::string> SplitList(const std::string& list);
// The list with element index first and the others after it in their previous order.
std::string PromoteKnownLocation(const std::vector<std::string>& list, size_t index);

}  // namespace tolvarin
