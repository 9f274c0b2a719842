#include "Extensions/Share/NTRSentNote.h"

#include <algorithm>

#include "Source/Model/NTRBlob.h"
#include "Source/Model/NTRListItem.h"
#include "Source/Model/NTRTopLevelNode.h"

NTRSentNote NTRSentNote::of(const NTRTopLevelNode& note) {
  const auto isSent = [](const auto& entity) {
    return entity.serverId().value_or("") != "" && !entity.isDirty().value_or(true);
  };
  const auto items = note.listItems();
  const auto blobs = note.blobs();
  NTRSentNote sent;
  sent.sent = isSent(note) && std::all_of(items.begin(), items.end(), [&](const auto& item) { return isSent(*item); });
  sent.images = blobs.size();
  sent.uploaded = static_cast<std::size_t>(std::count_if(blobs.begin(), blobs.end(), [](const auto& blob) {
    return blob->mediaId().value_or("") != "" && !blob->isDirty().value_or(true);
  }));
  return sent;
}
