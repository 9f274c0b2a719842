// The up-sync request: which dirty nodes go into one request, and how store entities become wire
// nodes and the account's user info.
#include <unordered_map>

#include "Source/Model/NTRAccount.h"
#include "Source/Model/NTRBlob.h"
#include "Source/Model/NTRLabel.h"
#include "Source/Model/NTRListItem.h"
#include "Source/Model/NTRModelConstants.h"
#include "Source/Model/NTRNodeLabel.h"
#include "Source/Model/NTRSharee.h"
#include "Source/Model/NTRTopLevelNode.h"
#include "Source/Store/NTRBlobStore.h"
#include "Source/Store/NTRNodeStore.h"
#include "Source/Store/NTRStoreManager.h"
#include "Source/Sync/NTRNodeSyncManager.h"
#include "platform/base/assert.h"
#include "platform/base/optional_text.h"
#include "rest_client/JRCRDateTime.h"

namespace {

using platform::json::Value;

// An absent date gives nullptr, which the callers' if-tests use to leave that timestamp off the
// wire.
std::shared_ptr<JRCRDateTime> dateTime(const std::optional<platform::Date>& date) {
  return date ? JRCRDateTime::dateTimeWithDate(*date) : nullptr;
}

// The members of one group: a top-level node (or none), then its list items, then its media entries.
struct Group {
  // This stays null when only children of the parent are dirty. The group then sends only those
  // children.
  std::shared_ptr<NTRTopLevelNode> node;
  std::vector<std::shared_ptr<NTRListItem>> listItems;
  std::vector<std::shared_ptr<NTRBlob>> blobs;
};

// Groups by top-level client id, in the order they were started, and the members without a parent.
class Groups {
 public:
  // A client id seen for the first time gets a new empty group at the end of the list, so groups
  // keep first-seen order. The returned reference points into a vector and must not be held across
  // another call.
  Group& forParent(const std::string& clientId) {
    auto [entry, added] = index_.try_emplace(clientId, groups_.size());
    if (added) groups_.emplace_back();
    return groups_[entry->second];
  }
  Group& orphans() { return orphans_; }
  // The groups in order, the orphans last.
  template <class Visit>
  void forEach(Visit&& visit) {
    // A visit that returns false stops the walk, and then the orphans are not visited either. The
    // orphans' own return value is ignored.
    for (auto& group : groups_)
      if (!visit(group)) return;
    visit(orphans_);
  }

 private:
  std::vector<Group> groups_;
  // This maps a parent client id to its position in groups_.
  std::unordered_map<std::string, std::size_t> index_;
  Group orphans_;
};

}  // namespace

// ---- Selection

NTRNodeClientVersions NTRNodeSyncManager::populateDirtyNodesToUpsync(JRCRNotes_UpSync& upSync,
                                                                     const std::string& accountId,
                                                                     std::vector<SentShareRequest>* sentShareRequests) {
  // The flag is cleared at the start of each pass and set again only when this pass reaches the
  // cap.
  hasPendingBatch_ = false;
  const auto nodeStore = storeManager_->nodeStore();
  const auto blobStore = storeManager_->blobStore();
  // Each kind is read only as far as one request can carry: whenever a read stops at its limit the
  // walk below reaches the cap too, so what is left over is announced by hasPendingBatch and sent
  // by the next pass. This keeps a pass's cost to the size of one request, however many nodes wait.
  const auto limit = static_cast<std::int64_t>(kMaxNodesPerUpsync);

  // Top-level nodes are read first, so a dirty parent starts its own group ahead of the groups
  // started only by its children.
  Groups groups;
  if (auto nodes = nodeStore->dirtyTopLevelNodesForAccount(accountId, limit)) {
    for (auto& node : *nodes) {
      const auto clientId = node->clientId();
      if (!platform::hasText(clientId)) continue;  // a node without a client id is never sent
      // If two dirty top-level nodes share a client id, the later one replaces the earlier one in
      // the group.
      groups.forParent(*clientId).node = node;
    }
  }
  if (auto listItems = nodeStore->dirtyListItemsForAccount(accountId, limit)) {
    for (auto& item : *listItems) {
      // A child is grouped by its parentId, which shares keys with the parents' client ids, so it
      // lands next to its dirty parent when there is one.
      const auto parentId = item->parentId();
      (platform::hasText(parentId) ? groups.forParent(*parentId) : groups.orphans()).listItems.push_back(item);
    }
  }
  if (auto blobs = blobStore->dirtyBlobsForAccount(accountId, limit)) {
    for (auto& blob : *blobs) {
      const auto parentId = blob->parentId();
      (platform::hasText(parentId) ? groups.forParent(*parentId) : groups.orphans()).blobs.push_back(blob);
    }
  }

  auto wireNodes = JRCRMakeArray();
  NTRNodeClientVersions versions;
  // A null wire node is skipped and the walk goes on. A recorded member stores its local version
  // at the time it was serialized, keyed by client id.
  auto add = [&](const NTRNode& member, std::shared_ptr<JRCRNotes_Node> wire) {
    if (!wire) return true;
    wireNodes->push_back(JRCRAPIValue(std::move(wire)));
    const auto clientId = member.clientId();
    const auto version = member.localClientVersion();
    if (clientId && version) versions[*clientId] = *version;
    // The flag is set on reaching the cap, whether or not more members wait. Example: with a cap
    // of 100, the 100th added node ends the walk.
    if (wireNodes->size() >= kMaxNodesPerUpsync) {
      hasPendingBatch_ = true;
      return false;
    }
    return true;
  };
  groups.forEach([&](Group& group) {
    // Within a group the top-level node is added before its list items and blobs, so in the
    // request a parent comes ahead of its children.
    if (group.node && !add(*group.node, serverNodeFromLocalTopLevelNode(group.node, sentShareRequests))) return false;
    for (const auto& item : group.listItems)
      if (!add(*item, serverNodeFromLocalListItem(item))) return false;
    for (const auto& blob : group.blobs)
      if (!add(*blob, serverNodeFromLocalBlob(blob))) return false;
    return true;
  });
  upSync.setNodes(wireNodes);
  return versions;
}

// ---- Wire nodes

std::string NTRNodeSyncManager::toServerBooleanValue(std::optional<bool> value) {
  // An absent value is sent as "false".
  return value.value_or(false) ? "true" : "false";
}

// Each optional field is copied only when present. The timestamps here are the shared ones,
// because the static type is NTRNode.
std::shared_ptr<JRCRNotes_Node> NTRNodeSyncManager::serverNodeFromLocalNode(const NTRNode& node) {
  auto wire = JRCRNotes_Node::object();
  wire->setKind(kJRCRNotesKindNode);
  if (auto v = node.serverId()) wire->setServerId(*v);
  if (auto v = node.clientId()) wire->setIdentifier(*v);
  if (auto v = node.parentId()) wire->setParentId(*v);
  if (auto v = node.parentServerId()) wire->setParentServerId(*v);
  if (auto v = node.baseVersion()) wire->setBaseVersion(*v);
  if (auto v = node.sortValue()) wire->setSortValue(Value(*v));
  if (auto token = node.mergeConflictToken()) {
    auto conflict = JRCRNotes_NodeMergeConflict::object();
    conflict->setToken(*token);
    wire->setMergeConflict(conflict);
  }
  updateTimestampsForUpsync(*wire, node);
  return wire;
}

void NTRNodeSyncManager::updateTimestampsForUpsync(JRCRNotes_Node& serverNode, const NTRNode& node) {
  auto timestamps = JRCRNotes_NodeTimestamps::object();
  timestamps->setKind(kJRCRNotesKindTimestamp);
  if (auto v = dateTime(node.timeCreated())) timestamps->setCreated(v);
  if (auto v = dateTime(node.timeUpdated())) timestamps->setUpdated(v);
  if (auto v = dateTime(node.timeTrashed())) timestamps->setTrashed(v);
  if (auto v = dateTime(node.timeDeleted())) timestamps->setDeleted(v);
  serverNode.setTimestamps(timestamps);
}

void NTRNodeSyncManager::updateTimestampsForUpsync(JRCRNotes_Node& serverNode, const NTRTopLevelNode& node) {
  updateTimestampsForUpsync(serverNode, static_cast<const NTRNode&>(node));
  // The value() call relies on the call just above having set timestamps. The top-level times are
  // then added to that same object.
  auto timestamps = serverNode.timestamps().value();
  if (auto v = dateTime(node.timeRecentSharedChangesSeen())) timestamps->setRecentSharedChangesSeen(v);
  if (auto v = dateTime(node.timeShared())) timestamps->setShareRequestProcessed(v);
  if (auto v = dateTime(node.timeUserEdited())) timestamps->setUserEdited(v);
}

std::shared_ptr<JRCRNotes_Node> NTRNodeSyncManager::serverNodeFromLocalTopLevelNode(
    const std::shared_ptr<NTRTopLevelNode>& node, std::vector<SentShareRequest>* sentShareRequests) {
  PLATFORM_ASSERT(node != nullptr, "The node must not be nil.");
  auto wire = serverNodeFromLocalNode(*node);
  if (auto v = node->title()) wire->setTitle(*v);
  // The archived flag is always sent, with absent sent as "false".
  wire->setIsArchived(toServerBooleanValue(node->isArchived()));
  if (auto v = node->color()) wire->setColor(*v);
  if (auto v = node->realtimeDataServerVersion()) wire->setRealtimeDataServerVersion(*v);
  if (auto v = node->realtimeModelVersion()) wire->setRealtimeModelVersion(Value(*v));
  if (auto v = node->sharerEmail()) wire->setSharerEmail(*v);
  if (auto v = node->shareState()) wire->setShareState(*v);
  if (auto v = node->lastModifierEmail()) wire->setLastModifierEmail(*v);
  const auto type = node->type();
  if (type) wire->setType(*type);
  if (auto v = node->abuseFeedbackType()) {
    auto feedback = JRCRNotes_NodeAbuseFeedback::object();
    feedback->setType(*v);
    wire->setAbuseFeedback(feedback);
  }
  // List settings are sent only for a list. The policy and placement come from isListGraveyardOn
  // and shouldAddListItemsToTop, not from the stored policy and placement strings.
  if (type == kNodeTypeList) {
    auto settings = JRCRNotes_NodeNodeSettings::object();
    settings->setCheckedListItemsPolicy(node->isListGraveyardOn() ? kListSettingsCheckedItemsPolicyGraveyard
                                                                  : kListSettingsCheckedItemsPolicyDefault);
    settings->setNewListItemPlacement(node->shouldAddListItemsToTop() ? kListSettingsNewItemPlacementTop
                                                                      : kListSettingsNewItemPlacementBottom);
    if (auto v = node->listSettingsGraveyardState()) settings->setGraveyardState(*v);
    wire->setNodeSettings(settings);
  }
  // This runs after serverNodeFromLocalNode has set the shared timestamps. The call at the end
  // then replaces them with an object that also holds the top-level times.
  updateShareesForUpsync(*wire, *node, sentShareRequests);
  updateNodeLabelsForUpsync(*wire, *node);
  updateTimestampsForUpsync(*wire, *node);
  return wire;
}

void NTRNodeSyncManager::updateShareesForUpsync(JRCRNotes_Node& serverNode, const NTRTopLevelNode& node,
                                                std::vector<SentShareRequest>* sentShareRequests) {
  // No share requests are sent until the node has a server id and a realtime data server version.
  if (!platform::hasText(node.serverId()) || !platform::hasText(node.realtimeDataServerVersion())) return;
  auto requests = JRCRMakeArray();
  for (const auto& sharee : node.sharees()) {
    const auto state = sharee->requestType();
    // A pending write is sent as a written request and a pending removal as a removed one. Sharees
    // in any other state are skipped.
    const char* sentType = state == kShareeRequestWritePendingUpsync    ? kShareeRequestWriteUpsynced
                           : state == kShareeRequestRemovePendingUpsync ? kShareeRequestRemoveUpsynced
                                                                        : nullptr;
    if (sentType == nullptr) continue;
    auto item = JRCRNotes_NodeShareRequestsItem::object();
    if (auto email = sharee->email()) item->setEmail(*email);
    item->setType(sentType);
    requests->push_back(JRCRAPIValue(item));
    // The sharee keeps its pending state until the server has taken the request.
    if (sentShareRequests) sentShareRequests->push_back({sharee, sentType});
  }
  // Share requests are set only when at least one is being sent.
  if (!requests->empty()) serverNode.setShareRequests(requests);
}

// Every node label is sent, and one marked deleted carries its deletion time. The label list is
// set even when it is empty.
void NTRNodeSyncManager::updateNodeLabelsForUpsync(JRCRNotes_Node& serverNode, const NTRTopLevelNode& node) {
  auto labelIds = JRCRMakeArray();
  for (const auto& nodeLabel : node.nodeLabels()) {
    auto item = JRCRNotes_NodeLabelIdsItem::object();
    if (auto v = nodeLabel->labelId()) item->setLabelId(*v);
    if (auto v = dateTime(nodeLabel->timeDeleted())) item->setDeleted(v);
    labelIds->push_back(JRCRAPIValue(item));
  }
  serverNode.setLabelIds(labelIds);
}

std::shared_ptr<JRCRNotes_Node> NTRNodeSyncManager::serverNodeFromLocalListItem(
    const std::shared_ptr<NTRListItem>& listItem) {
  PLATFORM_ASSERT(listItem != nullptr, "The listItem must not be nil.");
  auto wire = serverNodeFromLocalNode(*listItem);
  // The checked flag is always sent, with absent sent as "false", and the type is always the
  // list-item type.
  wire->setChecked(toServerBooleanValue(listItem->checked()));
  if (auto v = listItem->text()) wire->setText(*v);
  wire->setType(kNodeTypeListItem);
  return wire;
}

std::shared_ptr<JRCRNotes_Node> NTRNodeSyncManager::serverNodeFromLocalBlob(const std::shared_ptr<NTRBlob>& blob) {
  PLATFORM_ASSERT(blob != nullptr, "The blob must not be nil.");
  auto wire = serverNodeFromLocalNode(*blob);
  wire->setType(kNodeTypeBlob);
  const auto mediaId = blob->mediaId();
  // A blob without a media id is sent with no media part, only its node fields.
  if (!mediaId) return wire;
  auto media = JRCRNotes_Blob::object();
  media->setKind(kJRCRNotesKindBlob);
  media->setBlobId(*mediaId);
  // The one local media id is sent as both the blob id and the media id.
  media->setMediaId(*mediaId);
  const auto type = blob->blobType();
  if (type) media->setType(*type);
  if (auto v = blob->mimetype()) media->setMimetype(*v);
  if (auto v = blob->byteSize()) media->setByteSize(Value(*v));
  if (auto v = blob->extractedText()) media->setExtractedText(*v);
  if (auto v = blob->extractionStatus()) media->setExtractionStatus(*v);
  // Height and width are sent only for images and length only for audio, whatever other values are
  // stored.
  if (type == kBlobTypeImage) {
    if (auto v = blob->height()) media->setHeight(Value(*v));
    if (auto v = blob->width()) media->setWidth(Value(*v));
  } else if (type == kBlobTypeAudio) {
    if (auto v = blob->length()) media->setLength(Value(*v));
  }
  wire->setBlob(media);
  return wire;
}

// ---- User info

std::shared_ptr<JRCRNotes_UserInfo> NTRNodeSyncManager::serverUserInfoFromAccount(const NTRAccount& account) {
  auto userInfo = JRCRNotes_UserInfo::object();

  auto settings = JRCRMakeArray();
  // A setting is added only when its stored value has text. The settings object is attached only
  // when at least one setting exists.
  if (auto policy = account.listSettingsCheckedItemsPolicy(); platform::hasText(policy)) {
    auto item = JRCRNotes_UserInfoSettingsSingleSettingsItem::object();
    item->setType("GLOBAL_CHECKED_LIST_ITEMS_POLICY");
    item->setGlobalCheckedListItemsPolicyValue(*policy);
    settings->push_back(JRCRAPIValue(item));
  }
  if (auto placement = account.listSettingsNewItemPlacement(); platform::hasText(placement)) {
    auto item = JRCRNotes_UserInfoSettingsSingleSettingsItem::object();
    item->setType("GLOBAL_NEW_LIST_ITEM_PLACEMENT");
    item->setGlobalNewListItemPlacementValue(*placement);
    settings->push_back(JRCRAPIValue(item));
  }
  if (!settings->empty()) {
    auto wireSettings = JRCRNotes_UserInfoSettings::object();
    wireSettings->setSingleSettings(settings);
    userInfo->setSettings(wireSettings);
  }

  auto labels = JRCRMakeArray();
  // Every label of the account is sent. The list and the timestamps object are set even when
  // empty.
  for (const auto& label : account.labels()) labels->push_back(JRCRAPIValue(userInfoLabelItemFromLocalLabel(*label)));
  userInfo->setLabels(labels);

  auto timestamps = JRCRNotes_UserInfoTimestamps::object();
  if (auto v = dateTime(account.timeCreated())) timestamps->setCreated(v);
  if (auto v = dateTime(account.timeUpdated())) timestamps->setUpdated(v);
  userInfo->setTimestamps(timestamps);
  return userInfo;
}

std::shared_ptr<JRCRNotes_UserInfoLabelsItem> NTRNodeSyncManager::userInfoLabelItemFromLocalLabel(const NTRLabel& label) {
  auto item = JRCRNotes_UserInfoLabelsItem::object();
  if (auto v = label.labelId()) item->setMainId(*v);
  if (auto v = label.name()) item->setName(*v);
  if (auto v = label.baseVersion()) item->setRevision(Value(*v));
  if (auto ids = label.mergedIdsArray()) {
    auto merged = JRCRMakeArray();
    for (auto& id : *ids) merged->push_back(JRCRAPIValue(id));
    item->setMergedIds(merged);
  }
  if (auto v = dateTime(label.timeMerged())) item->setLastMerged(v);
  updateServerUserInfoLabelTimestamps(*item, label);
  return item;
}

void NTRNodeSyncManager::updateServerUserInfoLabelTimestamps(JRCRNotes_UserInfoLabelsItem& item, const NTRLabel& label) {
  auto timestamps = JRCRNotes_UserInfoLabelsItemTimestamps::object();
  if (auto v = dateTime(label.timeCreated())) timestamps->setCreated(v);
  // The label's last-used time is sent as the updated time.
  if (auto v = dateTime(label.timeLastUsed())) timestamps->setUpdated(v);
  if (auto v = dateTime(label.timeUserEdited())) timestamps->setUserEdited(v);
  if (auto v = dateTime(label.timeDeleted())) timestamps->setDeleted(v);
  item.setTimestamps(timestamps);
}
