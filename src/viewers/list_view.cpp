/*
 * Loads the channel list file and the transponder list file for the viewer and turns each into
 * display lines with the list formatters, working on the file's bytes instead of an open image.
 * Problems become lines in the list: an empty name, a missing file or a folder, a file that can
 * not be read, and a file larger than the block, which is still decoded. The status line shows
 * loading and converting while this runs, and each branch that reads the file clears the status
 * before it returns.
 */
#include "viewers/list_view.h"

#include "core/document.h"
#include "core/file_io.h"
#include "lists/channel_list.h"
#include "lists/transponder_list.h"

namespace tolvarin {
namespace {

ListFileView LoadOne(const Services& svc, const ListOptions& options, int32_t blockSize,
                     const std::string& name, bool channels) {
  ListFileView v;
  v.caption = name;
  // An empty name returns before the file system or the status line is touched.
  if (name.empty()) {
    // No name in the box: the frame keeps its list's name, so both lists stand at one height,
    // and the line names no file.
    v.caption = svc.T(channels ? msg::kTcs : msg::kTpt);
    v.lines.push_back(svc.T(msg::kFileWord) + " " + svc.T(msg::kCanNotBeFound));
    return v;
  }
  // A folder fails this test as well as a missing file, so both give the not-found line.
  if (!IsRegularFile(name)) {
    v.lines.push_back(svc.T(msg::kFileWord) + " " + name + " " + svc.T(msg::kCanNotBeFound));
    return v;
  }
  svc.ShowStatus(svc.T(msg::kLoading), name);
  ListBuffers buffers;
  std::string error;
  // On a read failure, the status set above is cleared before returning, since the conversion step
  // never runs.
  if (!ReadFileBytes(name, buffers.buffer, error)) {
    v.lines.push_back(svc.T(msg::kFileLabel) + " " + name + " " + svc.T(msg::kCanNotBeOpened) +
                      " " + error);
    svc.ShowStatus();
    return v;
  }
  const int64_t n = static_cast<int64_t>(buffers.buffer.size());
  // The warning comes first and the decoding goes on, so every entry of an oversized file is still
  // shown.
  if (n > blockSize)
    v.lines.push_back(svc.T(channels ? msg::kTcsFileLarger : msg::kTptFileLarger) + " (" +
                      std::to_string(n) + " " + svc.T(msg::kBytes) + ")");
  svc.ShowStatus(svc.T(channels ? msg::kConvertingTcs : msg::kConvertingTpt));
  // The formatters are given an empty document, and the context gets a copy of the options, so the
  // caller's options are left as they were.
  Document none;
  ListOptions viewOptions = options;
  ListContext lc{svc, none, viewOptions, buffers};
  if (channels) {
    FormatChannelLines(lc, 0, false);
    NoteStoredUtf8Names(buffers.buffer, buffers.lines);
  } else
    FormatTransponderLines(lc, 0, false);
  for (std::string& line : buffers.lines) {
    if (channels)
      for (char& c : line)
        if (static_cast<unsigned char>(c) < 16) c = '.';
    v.lines.push_back(std::move(line));
  }
  svc.ShowStatus();
  return v;
}

}  // namespace

ListViewerContent LoadViewerLists(const Services& svc, const ListOptions& options,
                                  int32_t blockSize, const std::string& tcsName,
                                  const std::string& tptName) {
  ListViewerContent c;
  c.title = svc.T(msg::kListViewer);
  c.tcsHeader = svc.T(msg::kTcsListHeader);
  c.tptHeader = svc.T(msg::kTptListHeader);
  c.closeCaption = svc.T(msg::kClose);
  // The channel file is loaded first, then the transponder file, each with its own status
  // messages.
  c.tcs = LoadOne(svc, options, blockSize, tcsName, true);
  c.tpt = LoadOne(svc, options, blockSize, tptName, false);
  return c;
}

}  // namespace tolvarin
