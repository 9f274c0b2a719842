// Writing a server node into a local entity: the fields every kind shares, then those of a note or
// list, a list item or a media entry, their timestamps, and a note's sharees and labels. Content
// the realtime-model (Weft) service owns is left alone while a node waits for it, and realtime
// versions only move forward.
#include <map>
#include <set>

#include "Source/Model/NTRBlob.h"
#include "Source/Model/NTRListItem.h"
#include "Source/Model/NTRModelConstants.h"
#include "Source/Model/NTRNodeLabel.h"
#include "Source/Model/NTRSharee.h"
#include "Source/Model/NTRTopLevelNode.h"
#include "Source/Store/NTRBlobStore.h"
#include "Source/Store/NTRLabelStore.h"
#include "Source/Store/NTRShareeStore.h"
#include "Source/Sync/NTRNodeSyncManager.h"
#include "Source/Sync/internal/NTRNodeSyncWire.h"
#include "platform/base/assert.h"
#include "platform/base/utf.h"

using namespace ntr_sync_wire;

namespace {

// A node with no recorded Weft state counts as not waiting, so the server's content is written
// into it.
bool waitsForWeft(const NTRNode& node) { return node.needsWeftSync().value_or(false); }

// An integer version held as text; absent, empty or unreadable text counts as 0.
std::int64_t textVersion(const std::optional<std::string>& text) {
  // Example: a missing value and a value that reads as no integer both give 0, so a server version
  // of "7" replaces either of them.
  return text ? integerOfText(*text).value_or(0) : 0;
}

}  // namespace

// Writes the identity, parent and version fields that nodes of every kind share. Each update
// method calls it first, and later steps read the merge-conflict token it may set.
void NTRNodeSyncManager::updateNode(NTRNode& node, const JRCRNotes_Node& serverNode, const std::string& accountId) {
  node.setAccountId(accountId);
  node.setServerId(stringOrAbsent(serverNode.serverId()));
  node.setClientId(stringOrAbsent(serverNode.identifier()));
  node.setParentId(stringOrAbsent(serverNode.parentId()));
  node.setParentServerId(stringOrAbsent(serverNode.parentServerId()));
  node.setBaseVersion(stringOrAbsent(serverNode.baseVersion()));
  // Only a list item that waits for Weft keeps its local sort value. A top-level node or a blob
  // always takes the server's value.
  const bool keepsSortValue = dynamic_cast<NTRListItem*>(&node) != nullptr && waitsForWeft(node);
  if (!keepsSortValue) node.setSortValue(integerOrAbsent(serverNode.sortValue()));
  // A token is written only when the server sends a merge conflict. A token already on the node is
  // never cleared here.
  if (auto conflict = serverNode.mergeConflict()) node.setMergeConflictToken(stringOrAbsent(conflict.value()->token()));
  // Every write from the server bumps the local version, and an absent version counts as 0.
  // Example: absent becomes 1, and 4 becomes 5.
  node.setLocalClientVersion(node.localClientVersion().value_or(0) + 1);
}

void NTRNodeSyncManager::updateTopLevelNode(const std::shared_ptr<NTRTopLevelNode>& node,
                                            const std::shared_ptr<JRCRNotes_Node>& serverNode,
                                            const std::string& accountId, NTRLabelStore& labelStore,
                                            NTRShareeStore& shareeStore) {
  PLATFORM_ASSERT(node != nullptr, "The node must not be nil.");
  PLATFORM_ASSERT(serverNode != nullptr, "The serverNode must not be nil.");
  updateNode(*node, *serverNode, accountId);

  // Title, type, text and list settings belong to Weft while the node waits for it, so they are
  // skipped as a group.
  if (!waitsForWeft(*node)) {
    node->setTitle(stringOrAbsent(serverNode->title()));
    node->setType(stringOrAbsent(serverNode->type()));
    node->setText(stringOrAbsent(serverNode->text()));
    // The settings are written only when the server sends them, so a response without them leaves
    // the local list settings as they were.
    if (auto settings = serverNode->nodeSettings()) {
      node->setListSettingsCheckedItemsPolicy(stringOrAbsent(settings.value()->checkedListItemsPolicy()));
      node->setListSettingsNewItemPlacement(stringOrAbsent(settings.value()->newListItemPlacement()));
      node->setListSettingsGraveyardState(stringOrAbsent(settings.value()->graveyardState()));
    }
  }
  // Archived state and color are written even while the node waits for Weft.
  node->setIsArchived(booleanOrAbsent(*serverNode, serverNode->isArchived(), "isArchived"));
  node->setColor(stringOrAbsent(serverNode->color()));

  // An empty server version is ignored outright. A non-empty one must read as a larger integer
  // than the local one to replace it.
  if (auto version = serverNode->realtimeDataServerVersion(); version && !version.value().empty()) {
    // Example: local "12" and server "9" keep "12". Local absent and server "5" set "5". Server
    // text that is not a number reads as 0 and never replaces anything.
    if (textVersion(version.value()) > textVersion(node->realtimeDataServerVersion()))
      node->setRealtimeDataServerVersion(version.value());
  }
  // The model version is replaced only when the server's is larger. An absent local version counts
  // as 0.
  if (auto version = integerOrAbsent(serverNode->realtimeModelVersion())) {
    if (*version > node->realtimeModelVersion().value_or(0)) node->setRealtimeModelVersion(*version);
  }
  node->setSharerEmail(stringOrAbsent(serverNode->sharerEmail()));
  node->setShareState(stringOrAbsent(serverNode->shareState()));
  node->setLastModifierEmail(stringOrAbsent(serverNode->lastModifierEmail()));
  if (auto feedback = serverNode->abuseFeedback()) node->setAbuseFeedbackType(stringOrAbsent(feedback.value()->type()));

  const auto timestamps = serverNode->timestamps();
  const auto serverTimes = timestamps ? timestamps.value() : nullptr;
  // The cast selects the NTRNode overload, which writes the created, trashed, deleted and updated
  // times. Without it both calls would resolve to the top-level overload.
  updateTimestampsFromDownsync(serverTimes, static_cast<NTRNode&>(*node));
  // This second overload writes only the top-level times. It sets only the ones the server sends
  // and never clears a local one.
  updateTimestampsFromDownsync(serverTimes, *node);
  // Sharees and labels are reconciled against the server's lists whether or not the node waits for
  // Weft.
  updateShareesFromDownsync(JRCRNotesElements<JRCRNotes_NodeRoleInfoItem>(serverNode->roleInfo()), node, shareeStore);
  updateNodeLabelsFromDownsync(JRCRNotesElements<JRCRNotes_NodeLabelIdsItem>(serverNode->labelIds()), node,
                               labelStore);
}

void NTRNodeSyncManager::updateListItem(const std::shared_ptr<NTRListItem>& listItem,
                                        const std::shared_ptr<JRCRNotes_Node>& serverNode,
                                        const std::string& accountId) {
  PLATFORM_ASSERT(listItem != nullptr, "The listItem must not be nil.");
  PLATFORM_ASSERT(serverNode != nullptr, "The serverNode must not be nil.");
  updateNode(*listItem, *serverNode, accountId);
  // The flag is read after updateNode, which does not change it, and the same value guards both
  // checked and text.
  const bool weft = waitsForWeft(*listItem);
  if (!weft) listItem->setChecked(booleanOrAbsent(*serverNode, serverNode->checked(), "checked"));
  // The token may have just been set by updateNode. When a token is present, the server's text
  // goes to the conflict text and the local text stays untouched, even if the item does not wait
  // for Weft.
  if (listItem->mergeConflictToken())
    listItem->setMergeConflictText(stringOrAbsent(serverNode->text()));
  else if (!weft)
    listItem->setText(stringOrAbsent(serverNode->text()));
  const auto timestamps = serverNode->timestamps();
  updateTimestampsFromDownsync(timestamps ? timestamps.value() : nullptr, *listItem);
}

namespace {

// Whether the blob's local file is the content that was uploaded for it, so that the server's media,
// whatever its id, is that file: a file made on this device that has no media id yet (the server's
// media can only be an upload of it, by another program sharing the container), or a file uploaded
// from here whose size is the size the server reports. Such a file is never dropped by a merge:
// another program's second upload of the same image would otherwise leave it only on the server.
bool holdsUploadedContent(const NTRBlob& blob, std::optional<std::int64_t> serverByteSize) {
  const auto localPath = blob.localPath();
  // Without a local file there is nothing to keep, so the caller may drop the contents.
  if (!localPath || localPath->empty()) return false;
  const auto mediaId = blob.mediaId();
  // The blob has no media id yet, so any server media is taken to be an upload of this file.
  if (!mediaId || mediaId->empty()) return true;
  // Both the server size and the local size must be known and equal. An absent local size never
  // matches.
  return blob.uploadState() == NTRBlobUploadStateUploaded && serverByteSize && blob.byteSize() == serverByteSize;
}

}  // namespace

void NTRNodeSyncManager::updateBlob(const std::shared_ptr<NTRBlob>& blob,
                                    const std::shared_ptr<JRCRNotes_Node>& serverNode, const std::string& accountId,
                                    NTRBlobStore& blobStore) {
  PLATFORM_ASSERT(blob != nullptr, "The blob must not be nil.");
  PLATFORM_ASSERT(serverNode != nullptr, "The serverNode must not be nil.");
  updateNode(*blob, *serverNode, accountId);

  if (auto wire = serverNode->blob()) {
    const auto& media = *wire.value();
    if (auto mediaId = media.mediaId()) {
      // Other media, or the same media at other measures: the local files no longer show it.
      const auto width = integerOrAbsent(media.width());
      const auto height = integerOrAbsent(media.height());
      // An absent local media id counts as different, so the first media id from the server also
      // triggers the check.
      const bool otherMedia = blob->mediaId() != mediaId.value();
      // A width or height change counts only when both the local and the server value are known.
      const bool otherWidth = blob->width() && width && *blob->width() != *width;
      const bool otherHeight = blob->height() && height && *blob->height() != *height;
      // The local contents are deleted and the path cleared only when the file is not the uploaded
      // content. An uploaded file survives a new media id.
      if ((otherMedia || otherWidth || otherHeight) && !holdsUploadedContent(*blob, integerOrAbsent(media.byteSize()))) {
        blobStore.deleteBlobContentsForBlob(blob);
        blob->setLocalPath(std::nullopt);
      }
      // The server's media id is always adopted, whether or not the contents were dropped.
      blob->setMediaId(mediaId.value());
    }
    // Each media field is written only when the server sends it, so an absent field keeps its
    // local value.
    if (auto v = media.type()) blob->setBlobType(v.value());
    if (auto v = integerOrAbsent(media.byteSize())) blob->setByteSize(v);
    if (auto v = media.mimetype()) blob->setMimetype(v.value());
    if (auto v = media.extractionStatus()) blob->setExtractionStatus(v.value());
    if (auto v = media.extractedText()) blob->setExtractedText(v.value());
    if (auto v = integerOrAbsent(media.height())) blob->setHeight(v);
    if (auto v = integerOrAbsent(media.width())) blob->setWidth(v);
    if (auto v = integerOrAbsent(media.length())) blob->setLength(v);
  }
  const auto timestamps = serverNode->timestamps();
  updateTimestampsFromDownsync(timestamps ? timestamps.value() : nullptr, *blob);
}

void NTRNodeSyncManager::updateTimestampsFromDownsync(const std::shared_ptr<JRCRNotes_NodeTimestamps>& timestamps,
                                                      NTRNode& node) {
  // With no timestamps from the server, none of the node's times change.
  if (!timestamps) return;
  // The created, trashed and deleted times are always overwritten with whatever dateOrEmpty gives
  // for the server's value.
  node.setTimeCreated(dateOrEmpty(timestamps->createdAsDate()));
  node.setTimeTrashed(dateOrEmpty(timestamps->trashedAsDate()));
  node.setTimeDeleted(dateOrEmpty(timestamps->deletedAsDate()));
  const auto updated = dateOrEmpty(timestamps->updatedAsDate());
  // During a merge conflict the server's update time is stored apart, and the local time updated
  // stays as it was.
  if (node.mergeConflictToken())
    node.setMergeConflictTimeUpdated(updated);
  else
    node.setTimeUpdated(updated);
}

void NTRNodeSyncManager::updateTimestampsFromDownsync(const std::shared_ptr<JRCRNotes_NodeTimestamps>& timestamps,
                                                      NTRTopLevelNode& node) {
  if (!timestamps) return;
  if (auto date = timestamps->userEditedAsDate()) node.setTimeUserEdited(date);
  if (auto date = timestamps->recentSharedChangesSeenAsDate()) node.setTimeRecentSharedChangesSeen(date);
  if (auto date = timestamps->shareRequestProcessedAsDate()) node.setTimeShared(date);
}

void NTRNodeSyncManager::updateShareesFromDownsync(
    const std::vector<std::shared_ptr<JRCRNotes_NodeRoleInfoItem>>& roleInfo,
    const std::shared_ptr<NTRTopLevelNode>& node, NTRShareeStore& shareeStore) {
  PLATFORM_ASSERT(node != nullptr, "The node must not be nil.");
  // The key is the lowercased email, so matching ignores case. When the server lists an email
  // twice, the later item wins, and items without an email are ignored.
  std::map<std::string, std::shared_ptr<JRCRNotes_NodeRoleInfoItem>> byEmail;
  for (const auto& item : roleInfo)
    if (auto email = item->email()) byEmail[platform::lowercased(email.value())] = item;

  // Each local sharee either matches a server item or is deleted. A sharee whose addition is still
  // pending upsync is kept in both cases.
  for (const auto& sharee : node->sharees()) {
    const auto email = sharee->email();
    // A local sharee without an email never matches, so it is deleted unless its addition is
    // pending.
    auto found = email ? byEmail.find(platform::lowercased(*email)) : byEmail.end();
    const auto request = sharee->requestType();
    if (found == byEmail.end()) {
      // An addition not yet sent stays until it has been sent.
      if (request != kShareeRequestWritePendingUpsync) shareeStore.deleteSharee(sharee);
      continue;
    }
    // A removal not yet sent stays pending.
    if (request != kShareeRequestRemovePendingUpsync) sharee->setRequestType(std::nullopt);
    sharee->setRole(stringOrAbsent(found->second->role()));
    // A matched item is erased, so a second local sharee with the same email finds nothing. That
    // sharee is then deleted unless it is pending.
    byEmail.erase(found);
  }
  // What is left are server sharees unknown locally. Each becomes a new sharee whose email is the
  // lowercased form.
  for (const auto& [email, item] : byEmail) {
    auto sharee = shareeStore.createNewSharee();
    sharee->setEmail(email);
    sharee->setRole(stringOrAbsent(item->role()));
    sharee->setNode(node);
  }
}

void NTRNodeSyncManager::updateNodeLabelsFromDownsync(
    const std::vector<std::shared_ptr<JRCRNotes_NodeLabelIdsItem>>& labelIds,
    const std::shared_ptr<NTRTopLevelNode>& node, NTRLabelStore& labelStore) {
  PLATFORM_ASSERT(node != nullptr, "The node must not be nil.");
  // A set keeps each server label id once, and items without an id are skipped.
  std::set<std::string> ids;
  for (const auto& item : labelIds)
    if (auto id = item->labelId()) ids.insert(id.value());
  for (const auto& nodeLabel : node->nodeLabels()) {
    const auto labelId = nodeLabel->labelId();
    // A node label without an id never matches, so it is deleted.
    auto found = labelId ? ids.find(*labelId) : ids.end();
    if (found == ids.end()) {
      labelStore.deleteNodeLabel(nodeLabel);
      continue;
    }
    // Erasing the id means a duplicate local node label for the same id is deleted on the next
    // match.
    ids.erase(found);
  }
  // Ids left over exist only on the server and become new node labels attached to this node.
  for (const auto& id : ids) {
    auto nodeLabel = labelStore.createNewNodeLabel();
    nodeLabel->setLabelId(id);
    nodeLabel->setNode(node);
    // A new node label starts with an empty deletion time.
    nodeLabel->setTimeDeleted(NTRDate::emptyDate());
  }
}
