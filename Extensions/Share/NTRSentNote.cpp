/*
 * Works out how much of a note the notes server holds, from each entity's server or media id, its
 * dirty flag and whether its client id is in sentAwaitingAnswer. The note and its list items
 * decide sent, awaitingAnswer and sendAgain. The blobs are counted into images, uploaded and
 * mediaIdsToSend.
 */
#include "Extensions/Share/NTRSentNote.h"

#include <algorithm>

#include "Source/Model/NTRBlob.h"
#include "Source/Model/NTRListItem.h"
#include "Source/Model/NTRTopLevelNode.h"

NTRSentNote NTRSentNote::of(const NTRTopLevelNode& note, const std::set<std::string>& sentAwaitingAnswer) {
  // An unknown dirty flag counts as dirty, so such an entity is never synced.
  const auto isDirty = [](const auto& entity) { return entity.isDirty().value_or(true); };
  const auto hasServerId = [](const auto& entity) { return entity.serverId().value_or("") != ""; };
  const auto hasMediaId = [](const auto& blob) { return blob->mediaId().value_or("") != ""; };
  const auto isSynced = [&](const auto& entity) { return hasServerId(entity) && !isDirty(entity); };
  const auto awaitsAnswer = [&](const auto& entity) {
    const auto id = entity.clientId();
    return id && sentAwaitingAnswer.contains(*id);
  };
  // Counted as sent, or as uploaded, only because its request reached the server.
  const auto sentWithoutAnswer = [&](const auto& entity) { return !isSynced(entity) && awaitsAnswer(entity); };
  const auto uploadedWithoutAnswer = [&](const auto& blob) {
    return hasMediaId(blob) && isDirty(*blob) && awaitsAnswer(*blob);
  };
  const auto items = note.listItems();
  const auto blobs = note.blobs();
  NTRSentNote sent;
  // An item counts as sent when it is synced, or when its request reached the server. A note with
  // no items depends on itself alone.
  const auto isSent = [&](const auto& entity) { return isSynced(entity) || awaitsAnswer(entity); };
  sent.sent = isSent(note) && std::all_of(items.begin(), items.end(), [&](const auto& item) { return isSent(*item); });
  sent.images = blobs.size();
  // For example, take three blobs: A has a media id and is clean; B has a media id, is dirty and
  // is awaited; C has a media id, is dirty and is not awaited. This gives images 3, uploaded 2 (A
  // and B) and mediaIdsToSend 1 (C), and B sets awaitingAnswer.
  sent.uploaded = static_cast<std::size_t>(std::count_if(blobs.begin(), blobs.end(), [&](const auto& blob) {
    return (hasMediaId(blob) && !isDirty(*blob)) || uploadedWithoutAnswer(blob);
  }));
  sent.mediaIdsToSend = static_cast<std::size_t>(std::count_if(blobs.begin(), blobs.end(), [&](const auto& blob) {
    return hasMediaId(blob) && isDirty(*blob) && !awaitsAnswer(*blob);
  }));
  sent.awaitingAnswer =
      sentWithoutAnswer(note) ||
      std::any_of(items.begin(), items.end(), [&](const auto& item) { return sentWithoutAnswer(*item); }) ||
      std::any_of(blobs.begin(), blobs.end(), uploadedWithoutAnswer);
  // A blob counts here whether or not it is awaited, so it can add to sendAgain as well as to
  // uploaded.
  sent.sendAgain =
      (hasServerId(note) && isDirty(note)) ||
      std::any_of(items.begin(), items.end(), [&](const auto& item) { return hasServerId(*item) && isDirty(*item); }) ||
      std::any_of(blobs.begin(), blobs.end(), [&](const auto& blob) { return hasMediaId(blob) && isDirty(*blob); });
  return sent;
}
