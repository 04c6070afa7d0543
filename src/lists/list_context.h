// What a list conversion or list tool works with: the services, the loaded image, the main
// window's list options and the shared conversion buffers.
#pragma once

#include <string>
#include <vector>

#include "core/document.h"
#include "core/message_table.h"
#include "core/services.h"
#include "core/text_encoding.h"
#include "lists/max_entries_box.h"

namespace tolvarin {

// The list options of the main window.
struct ListOptions {
  bool cleanNames = false;   // "Cleanup Names"
  bool pioneerSwap = false;  // "Pioneer/Servi8 TPTSwap"
  MaxEntriesBox tcsMax;
  MaxEntriesBox tptMax;
  // How an imported text is read; Auto tells UTF-8 from ISO-8859-1 by the content.
  TextEncoding importEncoding = TextEncoding::Auto;
  // "Export text as UTF-8"; otherwise the text holds the receiver's bytes as they are.
  bool exportUtf8 = false;

  // Fills the maximum boxes (transponder box first) in the current language.
  void FillMaxBoxes(const MessageTable& texts);
  // After a block scan: each list block's record count goes into its maximum box, and the
  // Pioneer swap follows the image.
  void FollowScan(const Document& doc, const MessageTable& texts);
};

// The shared conversion buffers: the list bytes and its formatted lines.
struct ListBuffers {
  std::string buffer;              // ListBuffer
  std::vector<std::string> lines;  // ListLines, line 1 is lines[0]
};

struct ListContext {
  const Services& svc;
  Document& doc;
  ListOptions& options;
  ListBuffers& buffers;
  // Set when the last import stopped because the user answered No, with nothing changed.
  bool declined = false;
};

}  // namespace tolvarin
