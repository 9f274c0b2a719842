#include "Extensions/Share/NTRSentNote.h"

#include <algorithm>

#include "Source/Model/NTRBlob.h"
#include "Source/Model/NTRListItem.h"
#include "Source/Model/NTRTopLevelNode.h"

NTRSentNote NTRSentNote::of(const NTRTopLevelNode& note) {
  const auto isDirty = [](const auto& entity) { return entity.isDirty().value_or(true); };
  const auto hasServerId = [](const auto& entity) { return entity.serverId().value_or("") != ""; };
  const auto hasMediaId = [](const auto& blob) { return blob->mediaId().value_or("") != ""; };
  const auto items = note.listItems();
  const auto blobs = note.blobs();
  NTRSentNote sent;
  sent.sent = hasServerId(note) && !isDirty(note) &&
              std::all_of(items.begin(), items.end(), [&](const auto& item) { return hasServerId(*item) && !isDirty(*item); });
  sent.images = blobs.size();
  sent.uploaded = static_cast<std::size_t>(
      std::count_if(blobs.begin(), blobs.end(), [&](const auto& blob) { return hasMediaId(blob) && !isDirty(*blob); }));
  sent.sendAgain =
      (hasServerId(note) && isDirty(note)) ||
      std::any_of(items.begin(), items.end(), [&](const auto& item) { return hasServerId(*item) && isDirty(*item); }) ||
      std::any_of(blobs.begin(), blobs.end(), [&](const auto& blob) { return hasMediaId(blob) && isDirty(*blob); });
  return sent;
}
