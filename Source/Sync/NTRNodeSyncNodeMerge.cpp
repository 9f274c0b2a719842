// The merge of the answer's nodes into the account's local nodes: matching by client id, the rule
// that decides whether a server copy may overwrite a local node, deletion, creation of the nodes
// the store does not hold, and the order of notes newly shared with the user.
#include <algorithm>
#include <map>
#include <unordered_set>

#include "Source/Model/NTRBlob.h"
#include "Source/Model/NTRListItem.h"
#include "Source/Model/NTRModelConstants.h"
#include "Source/Model/NTRSharee.h"
#include "Source/Model/NTRTopLevelNode.h"
#include "Source/Store/NTRBlobStore.h"
#include "Source/Store/NTRNodeStore.h"
#include "Source/Sync/NTRNodeSyncManager.h"
#include "Source/Sync/internal/NTRNodeSyncWire.h"
#include "Source/Sync/internal/NTRParentLoops.h"
#include "Source/Util/NTRSortValueUtil.h"
#include "fetcher/NFKLogger.h"
#include "platform/base/optional_text.h"

using namespace ntr_sync_wire;

namespace {

// The local node is kept over the server's copy: it learns the copy's ids, and stays due to be sent
// so that the server comes to hold what the store holds.
void keepLocalNode(NTRNode& node, const JRCRNotes_Node& serverNode) {
  node.setBaseVersion(stringOrAbsent(serverNode.baseVersion()));
  node.setServerId(stringOrAbsent(serverNode.serverId()));
  node.setParentServerId(stringOrAbsent(serverNode.parentServerId()));
  if (!node.isDeleted()) node.setIsDirty(true);
}

// Whether the server's copy is older than the node the store holds: an answer built before another
// program's merge stored a later copy. Versions are compared only when both are whole numbers.
bool isOlderThanStored(const NTRNode& node, const JRCRNotes_Node& serverNode) {
  const auto local = node.baseVersion();
  const auto server = stringOrAbsent(serverNode.baseVersion());
  if (!local || !server) return false;
  const auto localVersion = integerOfText(*local);
  const auto serverVersion = integerOfText(*server);
  return localVersion && serverVersion && *serverVersion < *localVersion;
}

// Whether the server's copy of a media entry names its media.
bool namesMedia(const JRCRNotes_Node& serverNode) {
  const auto wire = serverNode.blob();
  if (!wire) return false;
  return platform::hasText(stringOrAbsent(wire.value()->mediaId()));
}

bool isType(const JRCRNotes_Node& serverNode, std::initializer_list<const char*> types) {
  const auto type = serverNode.type();
  if (!type) return false;
  for (const char* one : types)
    if (type.value() == one) return true;
  return false;
}

// Shared with the user by someone else and not yet seen: a sharee other than the owner, state "NEW".
bool isNewlyShared(const NTRTopLevelNode& note) {
  if (note.shareState() != kShareStateNew) return false;
  const auto sharees = note.sharees();
  return std::any_of(sharees.begin(), sharees.end(),
                     [](const std::shared_ptr<NTRSharee>& sharee) { return sharee->role() != kShareeRoleOwner; });
}

}  // namespace

bool NTRNodeSyncManager::isServerNodeDeleted(const JRCRNotes_Node& serverNode) {
  auto timestamps = serverNode.timestamps();
  if (!timestamps) return false;
  auto deleted = timestamps.value()->deleted();
  if (!deleted) return false;
  auto date = deleted.value()->date();
  return date && date->secondsSince1970() > 0;
}

bool NTRNodeSyncManager::isTopLevelNode(const JRCRNotes_Node& serverNode) {
  return isType(serverNode, {kNodeTypeNote, kNodeTypeList});
}
bool NTRNodeSyncManager::isListItem(const JRCRNotes_Node& serverNode) { return isType(serverNode, {kNodeTypeListItem}); }
bool NTRNodeSyncManager::isBlob(const JRCRNotes_Node& serverNode) { return isType(serverNode, {kNodeTypeBlob}); }

bool NTRNodeSyncManager::canUpdateNode(NTRNode& node, const std::shared_ptr<JRCRNotes_Node>& serverNode,
                                       const NTRNodeClientVersions& nodeClientVersionsDuringUpsync,
                                       const std::set<std::string>& nodeIdsNeedingWeftSync) {
  const auto clientId = node.clientId();
  if (!serverNode || !platform::hasText(clientId)) return false;
  if (platform::hasText(node.serverId()) && node.needsWeftSync().value_or(false)) return false;
  if (const auto parentId = node.parentId(); platform::hasText(parentId) && nodeIdsNeedingWeftSync.contains(*parentId))
    return false;
  // The store already holds a later copy: nothing of this one is taken, its ids included.
  if (isOlderThanStored(node, *serverNode)) return false;
  if (node.hasChanges()) {
    keepLocalNode(node, *serverNode);
    return false;
  }
  const bool dirty = node.isDirty().value_or(false);
  const auto sent = nodeClientVersionsDuringUpsync.find(*clientId);
  if (sent == nodeClientVersionsDuringUpsync.end()) {
    if (!dirty) return true;
    keepLocalNode(node, *serverNode);
    return false;
  }
  const auto version = node.localClientVersion();
  // A clean node whose version moved after the request was changed only by another program's merge
  // of a server copy: there is no local change to keep, and the server's copy is the later one.
  if (!version || *version == sent->second || !dirty) return true;
  keepLocalNode(node, *serverNode);
  return false;
}

bool NTRNodeSyncManager::syncTopLevelNode(const std::shared_ptr<NTRTopLevelNode>& node,
                                          const std::shared_ptr<JRCRNotes_Node>& serverNode, const std::string& accountId,
                                          NTRNodeStore& nodeStore, NTRLabelStore& labelStore,
                                          NTRShareeStore& shareeStore) {
  if (isServerNodeDeleted(*serverNode)) {
    nodeStore.deleteNode(node);
    return true;
  }
  if (isTopLevelNode(*serverNode)) {
    updateTopLevelNode(node, serverNode, accountId,
                       labelStore, shareeStore);
    if (!node->needsWeftSync().value_or(false)) node->setIsDirty(false);
  }
  return false;
}

void NTRNodeSyncManager::syncListItem(const std::shared_ptr<NTRListItem>& listItem, const std::shared_ptr<JRCRNotes_Node>& serverNode,
                                      const std::string& accountId, NTRNodeStore& nodeStore) {
  if (isServerNodeDeleted(*serverNode)) {
    nodeStore.deleteListItem(listItem);
  } else if (isListItem(*serverNode)) {
    updateListItem(listItem, serverNode, accountId);
    if (!listItem->needsWeftSync().value_or(false)) listItem->setIsDirty(false);
  }
}

void NTRNodeSyncManager::syncBlob(const std::shared_ptr<NTRBlob>& blob, const std::shared_ptr<JRCRNotes_Node>& serverNode,
                                  const std::string& accountId, NTRBlobStore& blobStore) {
  if (isServerNodeDeleted(*serverNode)) {
    blobStore.deleteBlob(blob);
  } else if (isBlob(*serverNode)) {
    // Media entries have no Weft exception. A media id the server's copy lacks (another program
    // sent the entry as it read it before the upload) is kept, and sent again.
    const bool hadMedia = platform::hasText(blob->mediaId());
    updateBlob(blob, serverNode, accountId, blobStore);
    blob->setIsDirty(hadMedia && !namesMedia(*serverNode));
  }
}

namespace {

void logRefused(const std::string& id, const char* why) {
  NFKLogger::sharedLogger()->logFuncError("-[NTRNodeSyncManager updateNodesFromServerNodes:]",
                                          "The server's copy of node %@ is refused and the local node kept: %@", id,
                                          std::string(why));
}

// Whether a server node would turn a local node into another kind (a note into a list item or a
// media entry): such a copy is refused and the local node kept as it was. So is a deletion that
// names another kind: it is not meant for this node. A deletion that names no type is taken.
bool changesKind(const JRCRNotes_Node& serverNode, bool (*isSameKind)(const JRCRNotes_Node&)) {
  if (isSameKind(serverNode)) return false;
  const auto type = serverNode.type();
  if (NTRNodeSyncManager::isServerNodeDeleted(serverNode) && (!type || type.value().empty())) return false;
  logRefused(serverNode.identifier().value_or(""), "it names another kind of node");
  return true;
}

}  // namespace

void NTRNodeSyncManager::refuseParentCycles(std::map<std::string, std::shared_ptr<JRCRNotes_Node>>& byId) {
  // A node whose parent chain within the answer comes back to it (its own id as parent, or a loop
  // through other nodes) would be detached from its note: all of the loop is refused.
  std::vector<std::string_view> ids;
  ids.reserve(byId.size());
  for (const auto& entry : byId) ids.emplace_back(entry.first);
  const auto parentOf = [&byId](std::string_view id) -> std::optional<std::string> {
    auto found = byId.find(std::string(id));
    if (found == byId.end()) return std::nullopt;
    auto parent = found->second->parentId();
    if (!parent || parent.value().empty()) return std::nullopt;
    return parent.value();
  };
  for (const auto& id : ntr_parent_loops::nodesOnParentLoops(ids, parentOf)) {
    logRefused(id, "its parent chain is a loop");
    byId.erase(id);
  }
}

bool NTRNodeSyncManager::updateNodesFromServerNodes(const std::vector<std::shared_ptr<JRCRNotes_Node>>& serverNodes,
                                                    const std::string& accountId, NTRNodeStore& nodeStore,
                                                    NTRBlobStore& blobStore, NTRLabelStore& labelStore,
                                                    NTRShareeStore& shareeStore,
                                                    const NTRNodeClientVersions& nodeClientVersionsDuringUpsync,
                                                    NTRDownsyncedNodeIds& downsyncedNodeIds) {
  // A later server node with the same id replaces an earlier one; one without an id has no key.
  std::map<std::string, std::shared_ptr<JRCRNotes_Node>> byId;
  for (const auto& serverNode : serverNodes)
    if (serverNode)
      if (auto id = serverNode->identifier()) byId[id.value()] = serverNode;
  refuseParentCycles(byId);
  if (byId.empty()) return false;
  std::vector<std::string> ids;
  ids.reserve(byId.size());
  for (const auto& [id, node] : byId) ids.push_back(id);

  std::set<std::string> weft;
  if (auto waiting = nodeStore.nodesNeedingWeftSyncForAccount(accountId)) {
    for (const auto& node : *waiting)
      if (auto id = node->clientId()) weft.insert(*id);
  }
  // The server copy of a local node; it leaves the index, whatever the rule decides.
  auto takeServerNode = [&](const NTRNode& node) -> std::shared_ptr<JRCRNotes_Node> {
    auto found = byId.find(node.clientId().value_or(""));
    if (found == byId.end()) return nullptr;
    auto serverNode = std::move(found->second);
    byId.erase(found);
    return serverNode;
  };
  auto& updated = downsyncedNodeIds[NTRDownsyncedNodesUpdated];

  if (auto nodes = nodeStore.nodesForIds(ids, accountId)) {
    for (const auto& node : *nodes) {
      auto serverNode = takeServerNode(*node);
      if (!canUpdateNode(*node, serverNode, nodeClientVersionsDuringUpsync, weft)) continue;
      if (changesKind(*serverNode, isTopLevelNode)) continue;
      const auto clientId = *node->clientId();
      if (syncTopLevelNode(node, serverNode, accountId, nodeStore, labelStore, shareeStore))
        downsyncedNodeIds[NTRDownsyncedNodesDeleted].insert(clientId);
      else
        updated.insert(clientId);
    }
  }
  // An updated child puts its parent's client id into the report.
  if (auto items = nodeStore.listItemsForIds(ids, accountId)) {
    for (const auto& item : *items) {
      auto serverNode = takeServerNode(*item);
      if (!canUpdateNode(*item, serverNode, nodeClientVersionsDuringUpsync, weft)) continue;
      if (changesKind(*serverNode, isListItem)) continue;
      syncListItem(item, serverNode, accountId, nodeStore);
      if (auto parent = item->parentId()) updated.insert(*parent);
    }
  }
  if (auto blobs = blobStore.blobsForIds(ids, accountId)) {
    for (const auto& blob : *blobs) {
      auto serverNode = takeServerNode(*blob);
      if (!canUpdateNode(*blob, serverNode, nodeClientVersionsDuringUpsync, weft)) continue;
      if (changesKind(*serverNode, isBlob)) continue;
      syncBlob(blob, serverNode, accountId, blobStore);
      if (auto parent = blob->parentId()) updated.insert(*parent);
    }
  }

  // What is left is new to this device. A deleted server node is created with its deletion time.
  std::vector<std::shared_ptr<NTRTopLevelNode>> newlyShared;
  std::vector<std::shared_ptr<NTRTopLevelNode>> created;
  for (const auto& [id, serverNode] : byId) {
    if (isTopLevelNode(*serverNode)) {
      auto note = nodeStore.createNewNode();
      updateTopLevelNode(note, serverNode, accountId, labelStore, shareeStore);
      (isNewlyShared(*note) ? newlyShared : created).push_back(note);
      downsyncedNodeIds[NTRDownsyncedNodesInserted].insert(id);
    } else if (isListItem(*serverNode)) {
      updateListItem(nodeStore.createNewListItem(), serverNode, accountId);
    } else if (isBlob(*serverNode)) {
      auto blob = blobStore.createNewBlob();
      updateBlob(blob, serverNode, accountId, blobStore);
      blob->setUploadState(NTRBlobUploadStateUploaded);
    }
  }
  if (newlyShared.empty()) return false;
  // Only a newly shared note needs the account's other notes (it takes a place at the top), so they
  // are read only then: reading them on every merge would make each pass cost the whole account.
  std::unordered_set<const NTRTopLevelNode*> fresh;
  for (const auto& note : newlyShared) fresh.insert(note.get());
  for (const auto& note : created) fresh.insert(note.get());
  std::vector<std::shared_ptr<NTRTopLevelNode>> activeNodes;
  for (auto& note : nodeStore.activeNodesForAccount(accountId, false).value_or(NTRNodeStore::Nodes{}))
    if (!fresh.contains(note.get())) activeNodes.push_back(std::move(note));
  activeNodes.insert(activeNodes.end(), created.begin(), created.end());
  return setSortValuesForNewlySharedNodes(newlyShared, activeNodes);
}

const NTRNodeSyncManager::ShareDateComparator& NTRNodeSyncManager::compareByShareDate() {
  // Never destroyed: merges run on worker threads, also while the program exits.
  static const auto& comparator = *new ShareDateComparator([](const std::shared_ptr<NTRTopLevelNode>& a,
                                                              const std::shared_ptr<NTRTopLevelNode>& b) {
    const auto first = a ? a->timeShared() : std::nullopt;
    const auto second = b ? b->timeShared() : std::nullopt;
    if (first && second) {
      if (*first > *second) return std::weak_ordering::less;
      if (*first < *second) return std::weak_ordering::greater;
      return std::weak_ordering::equivalent;
    }
    if (first) return std::weak_ordering::less;
    if (second) return std::weak_ordering::greater;
    return std::weak_ordering::equivalent;
  });
  return comparator;
}

bool NTRNodeSyncManager::setSortValuesForNewlySharedNodes(
    const std::vector<std::shared_ptr<NTRTopLevelNode>>& newlySharedNodes,
    std::vector<std::shared_ptr<NTRTopLevelNode>>& activeNodes) {
  if (newlySharedNodes.empty()) return false;
  auto shared = newlySharedNodes;
  std::stable_sort(shared.begin(), shared.end(),
                   [](const auto& a, const auto& b) { return compareByShareDate()(a, b) < 0; });
  const auto& bySortValue = NTRSortValueUtil::sortValueComparator();
  std::stable_sort(activeNodes.begin(), activeNodes.end(),
                   [&](const auto& a, const auto& b) { return bySortValue(a, b) < 0; });
  std::vector<std::shared_ptr<NTRTopLevelNode>> list = std::move(shared);
  list.insert(list.end(), activeNodes.begin(), activeNodes.end());
  NTRSortValueUtil::updateSortValueForTopNNodesInRange(static_cast<std::int64_t>(newlySharedNodes.size()), list);
  return true;
}
