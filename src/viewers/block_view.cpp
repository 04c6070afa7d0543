/*
 * Builds the block viewer's content: translated captions, the raw bytes of one block or of the
 * whole data area, and for a TCS or TPT block its lines decoded by the channel or transponder
 * formatters. Decoding runs on a throwaway Document and fresh ListBuffers, so the caller's
 * document is not written. Status texts are shown during the work and cleared at the end.
 */
#include "viewers/block_view.h"

#include <algorithm>

#include "core/block_table.h"
#include "lists/channel_list.h"
#include "lists/transponder_list.h"

namespace tolvarin {

BlockView ShowBlock(const Services& svc, const Document& doc, const ListOptions& options, int k,
                    bool wholeArea) {
  BlockView v;
  v.title = svc.T(msg::kBlockViewer);
  v.hexHeader = svc.T(msg::kHexHeader);
  v.hexTabCaption = svc.T(msg::kViewAsHex);
  if (wholeArea) {
    // The whole area is read from the base of block 0.
    k = 0;
    v.frameCaption =
        svc.T(msg::kWholeDataArea) + " (" + std::to_string(doc.data.size() / 1024) + "Kb)";
  } else if (k >= 0 && k < static_cast<int>(doc.blockList.size())) {
    v.frameCaption = doc.blockList[static_cast<size_t>(k)];
  } else {
    v.frameCaption = svc.T(msg::kBlock);
  }
  // A k outside the block table still returns the captions, with no bytes and no list tab.
  if (k < 0 || k >= kBlockCount) return v;
  const int64_t base = BlockBase(doc, doc.blocks[k]);
  // The whole area is capped at the smaller of kDataAreaSize and the image's size.
  v.bytes = wholeArea ? doc.data.Read(base, std::min<int64_t>(kDataAreaSize, doc.data.size()))
                      : doc.data.Read(base, doc.blockSize);
  svc.ShowStatus(svc.T(msg::kConvertingBlock));

  const std::string& type = doc.blocks[k].name;
  if (!wholeArea && (type == "TCS" || type == "TPT")) {
    const bool channels = type == "TCS";
    v.listTab = true;
    v.listTabCaption = svc.T(channels ? msg::kViewAsTcs : msg::kViewAsTpt);
    v.listHeader = svc.T(channels ? msg::kTcsListHeader : msg::kTptListHeader);
    // The viewer decodes on its own buffers: the conversions' buffers stay as they were.
    Document copy;
    copy.family = doc.family;
    ListOptions viewOptions = options;
    ListBuffers buffers;
    // The decoded list uses the block's own start and length, not the BlockBase and blockSize span
    // that the hex tab shows.
    buffers.buffer = doc.data.Read(doc.blocks[k].start, doc.blocks[k].length);
    ListContext lc{svc, copy, viewOptions, buffers};
    svc.ShowStatus(svc.T(channels ? msg::kConvertingTcs : msg::kConvertingTpt));
    if (channels) {
      FormatChannelLines(lc, 0, false);
      NoteStoredUtf8Names(buffers.buffer, buffers.lines);
    } else
      FormatTransponderLines(lc, 0, false);
    v.listLines = std::move(buffers.lines);
  }
  svc.ShowStatus();
  return v;
}

}  // namespace tolvarin
