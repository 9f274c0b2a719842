// The merge of the answer's nodes into the account's local nodes: matching by client id, the rule
// that decides whether a server copy may overwrite a local node, deletion and clean marking. A
// matched node takes the server's ids (serverId, baseVersion, parentServerId); the other fields of
// server copies, and server nodes the store does not hold yet, are not written here.
#include <map>

#include "Source/Model/NTRBlob.h"
#include "Source/Model/NTRListItem.h"
#include "Source/Model/NTRModelConstants.h"
#include "Source/Model/NTRTopLevelNode.h"
#include "Source/Store/NTRBlobStore.h"
#include "Source/Store/NTRNodeStore.h"
#include "Source/Sync/NTRNodeSyncManager.h"

namespace {

bool nonEmpty(const std::optional<std::string>& text) { return text && !text->empty(); }

void copyIds(NTRNode& node, const JRCRNotes_Node& serverNode) {
  auto text = [](const JRCRPropertyValue<std::string>& value) {
    return value ? std::optional<std::string>(value.value()) : std::nullopt;
  };
  node.setBaseVersion(text(serverNode.baseVersion()));
  node.setServerId(text(serverNode.serverId()));
  node.setParentServerId(text(serverNode.parentServerId()));
}

bool isType(const JRCRNotes_Node& serverNode, std::initializer_list<const char*> types) {
  const auto type = serverNode.type();
  if (!type) return false;
  for (const char* one : types)
    if (type.value() == one) return true;
  return false;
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

bool NTRNodeSyncManager::canUpdateNode(NTRNode& node, const std::shared_ptr<JRCRNotes_Node>& serverNode,
                                       const NTRNodeClientVersions& nodeClientVersionsDuringUpsync,
                                       const std::set<std::string>& nodeIdsNeedingWeftSync) {
  const auto clientId = node.clientId();
  if (!serverNode || !nonEmpty(clientId)) return false;
  if (nonEmpty(node.serverId()) && node.needsWeftSync().value_or(false)) return false;
  if (const auto parentId = node.parentId(); nonEmpty(parentId) && nodeIdsNeedingWeftSync.contains(*parentId))
    return false;
  if (node.hasChanges()) {
    copyIds(node, *serverNode);
    return false;
  }
  const auto sent = nodeClientVersionsDuringUpsync.find(*clientId);
  if (sent == nodeClientVersionsDuringUpsync.end()) {
    if (!node.isDirty().value_or(false)) return true;
    copyIds(node, *serverNode);
    return false;
  }
  const auto version = node.localClientVersion();
  if (!version || *version == sent->second) return true;
  copyIds(node, *serverNode);
  return false;
}

bool NTRNodeSyncManager::updateNodesFromServerNodes(const std::vector<std::shared_ptr<JRCRNotes_Node>>& serverNodes,
                                                    const std::string& accountId, NTRNodeStore& nodeStore,
                                                    NTRBlobStore& blobStore,
                                                    const NTRNodeClientVersions& nodeClientVersionsDuringUpsync,
                                                    NTRDownsyncedNodeIds& downsyncedNodeIds) {
  std::map<std::string, std::shared_ptr<JRCRNotes_Node>> byId;
  for (const auto& serverNode : serverNodes)
    if (auto id = serverNode->identifier()) byId[id.value()] = serverNode;
  if (byId.empty()) return false;
  std::vector<std::string> ids;
  ids.reserve(byId.size());
  for (const auto& [id, node] : byId) ids.push_back(id);

  std::set<std::string> weft;
  if (auto waiting = nodeStore.nodesNeedingWeftSyncForAccount(accountId)) {
    for (const auto& node : *waiting)
      if (auto id = node->clientId()) weft.insert(*id);
  }
  auto serverNodeFor = [&](const NTRNode& node) -> std::shared_ptr<JRCRNotes_Node> {
    auto found = byId.find(node.clientId().value_or(""));
    return found == byId.end() ? nullptr : found->second;
  };
  auto& updated = downsyncedNodeIds[NTRDownsyncedNodesUpdated];

  if (auto nodes = nodeStore.nodesForIds(ids, accountId)) {
    for (const auto& node : *nodes) {
      auto serverNode = serverNodeFor(*node);
      if (!canUpdateNode(*node, serverNode, nodeClientVersionsDuringUpsync, weft)) continue;
      const auto clientId = *node->clientId();
      if (isServerNodeDeleted(*serverNode)) {
        nodeStore.deleteNode(node);
        downsyncedNodeIds[NTRDownsyncedNodesDeleted].insert(clientId);
        continue;
      }
      if (isType(*serverNode, {kNodeTypeNote, kNodeTypeList})) {
        copyIds(*node, *serverNode);
        if (!node->needsWeftSync().value_or(false)) node->setIsDirty(false);
      }
      updated.insert(clientId);
    }
  }
  // List items and media entries: an updated child puts its parent's client id into the report.
  auto syncChildren = [&](const auto& children, const char* type, auto deleteChild, bool keepsWeftDirty) {
    if (!children) return;
    for (const auto& child : *children) {
      auto serverNode = serverNodeFor(*child);
      if (!canUpdateNode(*child, serverNode, nodeClientVersionsDuringUpsync, weft)) continue;
      if (isServerNodeDeleted(*serverNode)) {
        deleteChild(child);
      } else if (isType(*serverNode, {type})) {
        copyIds(*child, *serverNode);
        if (!keepsWeftDirty || !child->needsWeftSync().value_or(false)) child->setIsDirty(false);
      }
      if (auto parent = child->parentId()) updated.insert(*parent);
    }
  };
  syncChildren(nodeStore.listItemsForIds(ids, accountId), kNodeTypeListItem,
               [&](const std::shared_ptr<NTRListItem>& item) { nodeStore.deleteListItem(item); }, true);
  // Media entries have no Weft exception.
  syncChildren(blobStore.blobsForIds(ids, accountId), kNodeTypeBlob,
               [&](const std::shared_ptr<NTRBlob>& blob) { blobStore.deleteBlob(blob); }, false);
  return false;
}
