// What the TCS/TPT viewer shows: the channel list file and the transponder list file named in
// the main window's binary file boxes, decoded one line per entry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/services.h"
#include "lists/list_context.h"

namespace tolvarin {

struct ListFileView {
  std::string caption;  // the file's name
  std::vector<std::string> lines;
};

struct ListViewerContent {
  std::string title;                 // "TCS/TPT Viewer"
  std::string tcsHeader, tptHeader;  // the list headers
  std::string closeCaption;          // "&Close"
  ListFileView tcs, tpt;
};

// Reads and decodes both files. A missing file or a folder gives the single line "File NAME can
// not be found!", an empty name "File can not be found!" under the list's name; a file longer than
// blockSize gives a warning line first and is decoded all the same. Control characters (below 16)
// in channel lines show as ".".
ListViewerContent LoadViewerLists(const Services& svc, const ListOptions& options,
                                  int32_t blockSize, const std::string& tcsName,
                                  const std::string& tptName);

}  // namespace tolvarin
