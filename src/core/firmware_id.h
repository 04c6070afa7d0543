// The receiver family display and the firmware ID that follows "BEGINNING_ID" in an image.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/document.h"

namespace tolvarin {

inline constexpr const char* kIdMarker = "BEGINNING_ID";

// Sets the file-type display: the family name, for Philips followed by the firmware ID.
void ShowReceiverFamily(Document& doc, std::string& knownIdLocations);

// How many ID positions are remembered: the most recently found ones.
inline constexpr size_t kMaxKnownIdLocations = 16;

// The firmware ID of the image, empty when there is none. knownIdLocations (1-based positions,
// comma-separated, most recently found first) is kept current: the position found goes first,
// and only the first kMaxKnownIdLocations positions are kept.
std::string GetFirmwareID(const DataArea& data, std::string& knownIdLocations);

// The ID that follows the first marker in bytes: at most 30 characters, cut at the first NUL.
// A marker directly followed by NUL gives an empty ID. found tells whether a marker was seen
// and position gives its 1-based position.
std::string ExtractFirmwareId(std::string_view bytes, size_t maxLength, bool* found,
                              long long* position);

// What a run stores when another run may have stored its own positions since this one read
// the list (atStart): the positions this run found that atStart lacked come first, then the
// stored list, then the rest of this run's; each position once, the most recent kept.
std::string MergeKnownLocations(const std::string& atStart, const std::string& mine,
                                const std::string& stored);

std::vector<std::string> SplitList(const std::string& list);
// The list with element index first and the others after it in their previous order.
std::string PromoteKnownLocation(const std::vector<std::string>& list, size_t index);

}  // namespace tolvarin
