// What the block viewer shows of one block or of the whole data area: the bytes for the hex
// tab and, for a channel or transponder list block, its decoded lines.
#pragma once

#include <string>
#include <vector>

#include "core/document.h"
#include "core/services.h"
#include "lists/list_context.h"

namespace tolvarin {

struct BlockView {
  std::string title;         // "Block Viewer"
  std::string frameCaption;  // the block's list line, or "Whole Data Area (512Kb)"
  std::string hexHeader;
  std::string hexTabCaption;
  std::string bytes;  // the selected bytes the hex tab dumps
  bool listTab = false;
  std::string listTabCaption;  // "View as &TCS" or "View as &TPT"
  std::string listHeader;
  std::vector<std::string> listLines;
};

// The viewer's content for block k (a listed block), or for the whole data area (up to 512 KB
// from the start), with the status texts shown while it is made.
BlockView ShowBlock(const Services& svc, const Document& doc, const ListOptions& options, int k,
                    bool wholeArea);

}  // namespace tolvarin
