/*
 * Turns node, list-item and annotation queries into predicate strings over one managed object
 * context, and returns typed results, populated where asked. Each query runs through nodesWhere or
 * fetchWhere: fetchWhere parses the format with its arguments, fetchNodesWithName runs the fetch
 * and logs any failure, and cast keeps the rows of the wanted type. Populated results then go
 * through populateTopLevelNodes, which keys the nodes by client id, fills their list items and
 * blobs with one fetch each through distribute, and normalises them against the account's sync
 * state. Deleting a node also deletes its list items, and its blobs through the blob store, by the
 * node's client id.
 */
#include "Source/Store/NTRNodeStore.h"

#include <functional>
#include <unordered_set>

#include "Source/Model/NTRModelConstants.h"
#include "Source/Store/internal/NTROfAccount.h"
#include "Source/Util/NTRDate.h"
#include "Source/Util/NTRError.h"

namespace {

// Entity names for the list item and annotation fetches and inserts; nodes use kEntityNode.
constexpr const char* kListItemEntity = "ListItem";
constexpr const char* kAnnotationEntity = "Annotation";
// Every logged failure gets this one name, whether the predicate failed to parse or the fetch
// itself failed.
constexpr const char* kFetchFunction = "-[NTRNodeStore fetchNodesWithName:withPredicate:withSortDescriptors:withFetchLimit:]";

// These three node filters each take three arguments in this order: the account, then the empty
// date for timeTrashed, then the empty date for timeDeleted. The active filter also counts a nil
// isArchived as not archived.
constexpr const char* kActiveFormat =
    "(accountId == %@ && timeTrashed == %@ && (isArchived == 0 || isArchived == nil) && timeDeleted == %@)";
constexpr const char* kNonTrashedFormat = "(accountId == %@ && timeTrashed == %@ && timeDeleted == %@)";
constexpr const char* kArchivedFormat = "(accountId == %@ && timeTrashed == %@ && isArchived == 1 && timeDeleted == %@)";

// The shared node order: sortValue not ascending, so larger values come first.
const std::vector<platform::SortDescriptor>& bySortValueDescending() {
  // Never destroyed: private contexts fetch on worker threads, also while the program exits.
  static const auto* sorts = new std::vector<platform::SortDescriptor>{{"sortValue", false}};
  return *sorts;
}

// Keeps the objects that are T, in fetch order, and drops any other object without notice, so the
// result can be shorter than the fetch. The vector is taken by value so that each pointer is moved
// rather than copied.
template <class T>
std::vector<std::shared_ptr<T>> cast(std::vector<std::shared_ptr<platform::ManagedObject>> objects) {
  std::vector<std::shared_ptr<T>> out;
  out.reserve(objects.size());
  for (auto& object : objects)
    if (auto typed = std::dynamic_pointer_cast<T>(std::move(object))) out.push_back(std::move(typed));
  return out;
}

// The dictionary's keys in map order. They are the IN argument of the list item and blob fetches.
std::vector<std::string> clientIdsOf(const NTRNodeStore::NodeDictionary& nodes) {
  std::vector<std::string> ids;
  ids.reserve(nodes.size());
  for (const auto& entry : nodes) ids.push_back(entry.first);
  return ids;
}

// Hands the children, sorted by parent id, to their parents in one pass: each run of one parent's
// rows becomes that parent's array; rows of no parent in `nodes` are skipped, and parents without
// rows get an empty array. A missing result (failed fetch) counts as no rows.
template <class T>
void distribute(const std::optional<std::vector<std::shared_ptr<T>>>& children,
                const NTRNodeStore::NodeDictionary& nodes,
                void (NTRTopLevelNode::*update)(const std::optional<std::vector<std::shared_ptr<T>>>&)) {
  // Parents that were handed a run go in here, so the closing loop does not overwrite them.
  std::unordered_set<const NTRTopLevelNode*> filled;
  std::vector<std::shared_ptr<T>> group;
  std::shared_ptr<NTRTopLevelNode> parent;
  std::optional<std::string> parentId;
  // Called whenever the parent id changes and once more after the last row, so the final run is
  // not lost. A run whose parent is unknown was never collected, so for it this only clears.
  const auto handOver = [&] {
    if (parent) {
      ((*parent).*update)(group);
      filled.insert(parent.get());
    }
    group.clear();
  };
  if (children) {
    for (const auto& child : *children) {
      const auto childParentId = child->parentId();
      // Example: rows with parent ids a, a, b hand two rows to a when b first appears, then one
      // row to b after the loop. parentId starts absent and parent starts null, so leading rows
      // without a parent id form a run that is skipped.
      if (childParentId != parentId) {
        handOver();
        parentId = childParentId;
        // A child with no parent id, or whose parent is not in nodes, sets parent to null, and its
        // whole run is skipped.
        const auto found = childParentId ? nodes.find(*childParentId) : nodes.end();
        parent = found == nodes.end() ? nullptr : found->second;
      }
      if (parent) group.push_back(child);
    }
    handOver();
  }
  // Every node not handed a run gets nullopt. When the fetch failed or returned no rows, that is
  // every node.
  for (const auto& entry : nodes)
    if (!filled.contains(entry.second.get())) ((*entry.second).*update)(std::nullopt);
}

}  // namespace

NTRNodeStore::NTRNodeStore(std::shared_ptr<platform::ManagedObjectContext> context,
                           std::shared_ptr<NTRAccountStore> accountStore, std::shared_ptr<NTRBlobStore> blobStore)
    : context_(std::move(context)), accountStore_(std::move(accountStore)), blobStore_(std::move(blobStore)) {}

// ---- Fetching

std::optional<std::vector<std::shared_ptr<platform::ManagedObject>>> NTRNodeStore::fetchNodesWithName(
    std::string_view entityName, const std::optional<platform::Predicate>& withPredicate,
    const std::vector<platform::SortDescriptor>& withSortDescriptors, std::int64_t withFetchLimit) {
  // The predicate and the limit are set only when given. The cast is reached only for a positive
  // limit, so a negative limit cannot become a huge size.
  platform::FetchRequest request{std::string(entityName)};
  if (withPredicate) request.predicate = *withPredicate;
  request.sortDescriptors = withSortDescriptors;
  if (withFetchLimit > 0) request.fetchLimit = static_cast<std::size_t>(withFetchLimit);
  auto objects = context_->executeFetchRequest(request);
  // A failed fetch becomes nullopt after logging. A fetch that succeeds with no rows stays an
  // empty vector, so callers can tell the two apart.
  if (!objects) {
    NTRLogFetchFailure(kFetchFunction, objects.error());
    return std::nullopt;
  }
  return std::move(*objects);
}

template <class T>
std::optional<std::vector<std::shared_ptr<T>>> NTRNodeStore::fetchWhere(std::string_view entityName, const char* format,
                                                                        std::vector<platform::PredicateArgument> arguments,
                                                                        const std::vector<platform::SortDescriptor>& sorts,
                                                                        std::int64_t limit) {
  // Parsing can fail, for example when the format and the arguments do not agree. That is logged
  // and gives nothing, just like a failed fetch.
  auto predicate = platform::Predicate::parse(format, std::move(arguments));
  if (!predicate) {
    NTRLogFetchFailure(kFetchFunction, predicate.error());
    return std::nullopt;
  }
  auto objects = fetchNodesWithName(entityName, *predicate, sorts, limit);
  if (!objects) return std::nullopt;
  return cast<T>(std::move(*objects));
}

std::optional<NTRNodeStore::Nodes> NTRNodeStore::nodesWhere(const char* format,
                                                            std::vector<platform::PredicateArgument> arguments,
                                                            const std::vector<platform::SortDescriptor>& sorts,
                                                            bool populate, AccountId account, std::int64_t limit) {
  // A failed fetch returns nullopt at once, without populating. With populate false, the raw fetch
  // is returned unnormalised.
  auto nodes = fetchWhere<NTRTopLevelNode>(kEntityNode, format, std::move(arguments), sorts, limit);
  if (!nodes || !populate) return nodes;
  return populateTopLevelNodes(nodes, account);
}

// ---- Queries over top-level nodes

std::optional<NTRNodeStore::Nodes> NTRNodeStore::activeNodesForAccount(AccountId account, bool fetchChildEntities) {
  if (!account) return std::nullopt;
  return nodesWhere(kActiveFormat, {*account, NTRDate::emptyDate(), NTRDate::emptyDate()}, bySortValueDescending(),
                    fetchChildEntities, account);
}

std::optional<NTRNodeStore::Nodes> NTRNodeStore::activeNodesForAccount(AccountId account) {
  return activeNodesForAccount(account, true);
}

std::optional<NTRNodeStore::Nodes> NTRNodeStore::topActiveNodes(std::int64_t count, AccountId account) {
  // The limit goes into the fetch: only `count` rows are read, however many notes there are.
  return nodesWhere(kActiveFormat, {account, NTRDate::emptyDate(), NTRDate::emptyDate()}, bySortValueDescending(), true,
                    account, count);
}

std::optional<NTRNodeStore::Nodes> NTRNodeStore::nonTrashedNodesForAccount(AccountId account, bool fetchChildEntities) {
  if (!account) return std::nullopt;
  return nodesWhere(kNonTrashedFormat, {*account, NTRDate::emptyDate(), NTRDate::emptyDate()}, bySortValueDescending(),
                    fetchChildEntities, account);
}

std::optional<NTRNodeStore::Nodes> NTRNodeStore::nonTrashedNodesForAccount(AccountId account) {
  return nonTrashedNodesForAccount(account, true);
}

std::optional<NTRNodeStore::Nodes> NTRNodeStore::archivedNodesForAccount(AccountId account, bool fetchChildEntities) {
  if (!account) return std::nullopt;
  return nodesWhere(kArchivedFormat, {*account, NTRDate::emptyDate(), NTRDate::emptyDate()}, bySortValueDescending(),
                    fetchChildEntities, account);
}

std::optional<NTRNodeStore::Nodes> NTRNodeStore::archivedNodesForAccount(AccountId account) {
  return archivedNodesForAccount(account, true);
}

std::optional<NTRNodeStore::Nodes> NTRNodeStore::trashedNodesForAccount(AccountId account,
                                                                        bool shouldFetchOldTrashedNodes) {
  if (!account) return std::nullopt;
  // With false, only nodes trashed within the last seven days match. With true, any trash time
  // after the empty date matches. Either way the latest trashed node comes first.
  const auto lowerBound = shouldFetchOldTrashedNodes ? NTRDate::emptyDate() : NTRDate::dateWithDaysFromNow(-7);
  return nodesWhere("(accountId == %@ && timeTrashed > %@ && timeDeleted == %@)",
                    {*account, lowerBound, NTRDate::emptyDate()}, {{"timeTrashed", false}}, true, account);
}

std::optional<NTRNodeStore::Nodes> NTRNodeStore::nodesWithLabel(const std::shared_ptr<NTRLabel>& label,
                                                                AccountId account) {
  if (!account) return std::nullopt;
  // Merged ids come first, then the label's own id if it is not empty. A null label, or one with
  // no ids, leaves the list empty, so the IN test matches no link and no node is returned.
  std::vector<std::string> labelIds;
  if (label) {
    if (auto merged = label->mergedIdsArray()) labelIds = std::move(*merged);
    if (auto labelId = label->labelId(); labelId && !labelId->empty()) labelIds.push_back(*labelId);
  }
  // The SUBQUERY counts the node's links whose labelId is in labelIds and whose timeDeleted is the
  // empty date. The node matches when that count is above zero. The five arguments fill the %@
  // slots in order.
  return nodesWhere(
      "(accountId == %@ && timeTrashed == %@ && timeDeleted == %@ && SUBQUERY(nodeLabels, $nodeLabel, "
      "$nodeLabel.labelId IN %@ && $nodeLabel.timeDeleted == %@).@count > 0)",
      {*account, NTRDate::emptyDate(), NTRDate::emptyDate(), labelIds, NTRDate::emptyDate()}, bySortValueDescending(),
      true, account);
}

std::optional<NTRNodeStore::Nodes> NTRNodeStore::dirtyTopLevelNodesForAccount(AccountId account) {
  if (!account) return std::nullopt;
  // This filter and nodesNeedingWeftSyncForAccount's cannot both match one node. A node with
  // needsWeftSync 1 and a non-empty server id belongs only to the other query.
  return nodesWhere(
      "accountId == %@ && isDirty == 1 && (needsWeftSync == 0 || needsWeftSync == nil || serverId == nil || serverId == '')",
      {*account}, {}, false, account);
}

std::optional<NTRNodeStore::Nodes> NTRNodeStore::dirtyTopLevelNodesForAccount(AccountId account, std::int64_t limit) {
  if (!account) return std::nullopt;
  // The added client id test means every node returned here can be keyed by client id.
  return nodesWhere(
      "accountId == %@ && isDirty == 1 && clientId != nil && clientId != '' && "
      "(needsWeftSync == 0 || needsWeftSync == nil || serverId == nil || serverId == '')",
      {*account}, {}, false, account, limit);
}

std::optional<NTRNodeStore::Nodes> NTRNodeStore::nodesNeedingWeftSyncForAccount(AccountId account) {
  if (!account) return std::nullopt;
  return nodesWhere("accountId == %@ && needsWeftSync == 1 && serverId != nil && serverId != ''", {*account}, {}, true,
                    account);
}

std::optional<NTRNodeStore::Nodes> NTRNodeStore::nodesForIds(const std::optional<std::vector<std::string>>& ids,
                                                             AccountId account) {
  if (!ids || !account) return std::nullopt;
  // Only the ids go into the predicate. The account is applied afterwards, to the fetched result,
  // by ntr_store::ofAccount.
  return ntr_store::ofAccount(nodesWhere(ntr_store::kClientIdInFormat, {*ids}, {}, false, account), *account);
}

std::optional<NTRNodeStore::Nodes> NTRNodeStore::nodesWithClientOrServerIds(const std::vector<std::string>& ids,
                                                                            AccountId account) {
  // An empty id names no node: it would match every node whose server id is still empty.
  std::vector<std::string> given;
  given.reserve(ids.size());
  for (const auto& id : ids)
    if (!id.empty()) given.push_back(id);
  // given fills both IN slots. When every id was empty, given is empty and no node matches.
  return nodesWhere("(accountId == %@ && (clientId IN %@ || serverId IN %@))", {account, given, given}, {}, true,
                    account);
}

std::shared_ptr<NTRTopLevelNode> NTRNodeStore::nodeWithClientId(std::optional<std::string_view> clientId,
                                                                std::optional<std::string_view> orServerId,
                                                                std::optional<std::string_view> andAccountId) {
  const bool byClient = clientId && !clientId->empty();
  const bool byServer = orServerId && !orServerId->empty();
  if (!byClient && !byServer) return nullptr;
  // Only a given id is compared: an empty one would match every node whose id is empty.
  std::string format;
  std::vector<platform::PredicateArgument> arguments;
  // Example: clientId "c1" with serverId "" builds "clientId == %@" with one argument. Both ids
  // given build the OR, with the arguments in the same order.
  if (byClient && byServer) {
    format = "(clientId == %@ || serverId == %@)";
    arguments = {*clientId, *orServerId};
  } else {
    format = byClient ? "clientId == %@" : "serverId == %@";
    arguments = {byClient ? *clientId : *orServerId};
  }
  // An empty account id is treated as absent here, so the search then runs over every account.
  if (andAccountId && !andAccountId->empty()) {
    format = "(" + format + ") && accountId = %@";
    arguments.emplace_back(*andAccountId);
  }
  // There is no sort and no limit, so when several nodes match, the store's order decides which
  // one is returned.
  auto nodes = fetchWhere<NTRTopLevelNode>(kEntityNode, format.c_str(), std::move(arguments), {});
  if (!nodes || nodes->empty()) return nullptr;
  return nodes->front();
}

std::optional<NTRNodeStore::Nodes> NTRNodeStore::nodesWithManagedObjectIds(const std::vector<platform::ObjectId>& ids,
                                                                           AccountId account) {
  Nodes nodes;
  nodes.reserve(ids.size());
  for (const auto& id : ids) {
    // Null ids are skipped. Objects that are not top-level nodes fail the cast and are dropped.
    // Normalisation may still filter the result.
    if (!id) continue;
    if (auto node = std::dynamic_pointer_cast<NTRTopLevelNode>(context_->objectWithId(id))) nodes.push_back(std::move(node));
  }
  return populateTopLevelNodes(nodes, account);
}

// ---- Queries over list items

std::optional<NTRNodeStore::ListItems> NTRNodeStore::dirtyListItemsForAccount(AccountId account) {
  if (!account) return std::nullopt;
  return fetchWhere<NTRListItem>(kListItemEntity,
                                 "accountId == %@ && isDirty == 1 && (needsWeftSync == 0 || needsWeftSync == nil || "
                                 "parentServerId == nil || parentServerId == '')",
                                 {*account}, {});
}

std::optional<NTRNodeStore::ListItems> NTRNodeStore::dirtyListItemsForAccount(AccountId account, std::int64_t limit) {
  if (!account) return std::nullopt;
  return fetchWhere<NTRListItem>(kListItemEntity,
                                 "accountId == %@ && isDirty == 1 && (needsWeftSync == 0 || needsWeftSync == nil || "
                                 "parentServerId == nil || parentServerId == '')",
                                 {*account}, {}, limit);
}

std::optional<NTRNodeStore::ListItems> NTRNodeStore::listItemsForIds(const std::optional<std::vector<std::string>>& ids,
                                                                     AccountId account) {
  if (!ids || !account) return std::nullopt;
  return ntr_store::ofAccount(fetchWhere<NTRListItem>(kListItemEntity, ntr_store::kClientIdInFormat, {*ids}, {}), *account);
}

// ---- Creation and deletion

std::shared_ptr<NTRTopLevelNode> NTRNodeStore::createNewNode() {
  return context_->insertNewObject<NTRTopLevelNode>(kEntityNode);
}

std::shared_ptr<NTRListItem> NTRNodeStore::createNewListItem() {
  return context_->insertNewObject<NTRListItem>(kListItemEntity);
}

std::shared_ptr<NTRAnnotation> NTRNodeStore::createNewAnnotation() {
  return context_->insertNewObject<NTRAnnotation>(kAnnotationEntity);
}

void NTRNodeStore::deleteNode(const std::shared_ptr<NTRTopLevelNode>& node) {
  if (!node) return;
  context_->deleteObject(node);
  // Children are found by the node's client id; a node without one has none, and must not take
  // every item and blob without a parent with it.
  const auto clientId = node->clientId();
  if (!clientId) return;
  // Children are matched by parentId equal to this client id and by the node's own account id,
  // which may be absent.
  const auto accountId = node->accountId();
  deleteListItemsForParentId(*clientId, accountId);
  blobStore_->deleteBlobsForParentId(*clientId, accountId);
}

void NTRNodeStore::deleteListItem(const std::shared_ptr<NTRListItem>& listItem) {
  if (listItem) context_->deleteObject(listItem);
}

void NTRNodeStore::deleteAnnotation(const std::shared_ptr<NTRAnnotation>& annotation) {
  if (annotation) context_->deleteObject(annotation);
}

void NTRNodeStore::deleteListItemsForParentId(std::optional<std::string_view> parentId, AccountId account) {
  const auto items =
      fetchWhere<NTRListItem>(kListItemEntity, "(accountId == %@ && parentId == %@)", {account, parentId}, {});
  if (!items) return;
  for (const auto& item : *items) deleteListItem(item);
}

void NTRNodeStore::deleteNodesForAccount(AccountId account) {
  const auto nodes = fetchWhere<NTRTopLevelNode>(kEntityNode, "accountId == %@", {account}, {});
  if (!nodes) return;
  // Each node goes through deleteNode, so each one also deletes its items and blobs, with one
  // fetch per node.
  for (const auto& node : *nodes) deleteNode(node);
}

void NTRNodeStore::deleteListItemsForAccount(AccountId account) {
  const auto items = fetchWhere<NTRListItem>(kListItemEntity, "accountId == %@", {account}, {});
  if (!items) return;
  for (const auto& item : *items) deleteListItem(item);
}

bool NTRNodeStore::refreshNode(const std::shared_ptr<NTRTopLevelNode>& node) {
  // A node without an object id, or whose object no longer exists in the store, returns false
  // before anything is refreshed or refilled.
  if (!node || !node->objectId()) return false;
  if (!context_->existingObjectWithId(node->objectId())) return false;
  if (!context_->refreshObject(node, true)) return false;
  // Children are refilled only after a successful refresh, keyed by client id as in
  // populateTopLevelNodes.
  if (const auto clientId = node->clientId()) {
    populateNodeEntities(NodeDictionary{{*clientId, node}}, node->accountId());
  } else {
    node->updateListItems(std::nullopt);
    node->updateBlobs(std::nullopt);
  }
  return true;
}

// ---- Population and normalisation

std::optional<NTRNodeStore::Nodes> NTRNodeStore::populateTopLevelNodes(const std::optional<Nodes>& nodes,
                                                                       AccountId account) {
  if (!nodes) return std::nullopt;
  NodeDictionary dictionary;
  for (const auto& node : *nodes) {
    // A later node with the same client id replaces an earlier one. A node without a client id
    // can have no children by id.
    if (const auto clientId = node->clientId()) {
      dictionary.insert_or_assign(*clientId, node);
    } else {
      node->updateListItems(std::nullopt);
      node->updateBlobs(std::nullopt);
    }
  }
  // Children are filled before normalising, because normalisation reads listItems. The full array,
  // duplicates included, is what gets normalised. A node displaced in the dictionary by a later
  // duplicate is not refilled here and keeps its earlier arrays.
  populateNodeEntities(dictionary, account);
  return normalizeTopLevelNodes(*nodes, account);
}

void NTRNodeStore::populateNodeEntities(const NodeDictionary& nodes, AccountId account) {
  populateListItemsForNodes(nodes, account);
  populateBlobsForNodes(nodes, account);
}

void NTRNodeStore::populateListItemsForNodes(const NodeDictionary& nodes, AccountId account) {
  // One fetch for every node's items, sorted by parent and then larger sort value first.
  std::optional<ListItems> items;
  // With no nodes the fetch is skipped, and distribute sees no rows.
  if (!nodes.empty())
    items = fetchWhere<NTRListItem>(kListItemEntity, "(accountId == %@ && parentId IN %@ && timeDeleted == %@)",
                                    {account, clientIdsOf(nodes), NTRDate::emptyDate()},
                                    {{"parentId", true}, {"sortValue", false}});
  distribute(items, nodes, &NTRTopLevelNode::updateListItems);
}

void NTRNodeStore::populateBlobsForNodes(const NodeDictionary& nodes, AccountId account) {
  std::optional<NTRBlobStore::Blobs> blobs;
  // distribute hands over a run each time the parent id changes, so each parent's blobs must come
  // grouped together.
  if (!nodes.empty()) blobs = blobStore_->blobsForParentIds(clientIdsOf(nodes), account);
  distribute(blobs, nodes, &NTRTopLevelNode::updateBlobs);
}

NTRNodeStore::Nodes NTRNodeStore::normalizeTopLevelNodes(const Nodes& nodes, AccountId account) {
  // With no account, no such record, or sync not known to be complete, the filtering branch below
  // runs instead.
  const auto record = account ? accountStore_->getAccountById(*account) : nullptr;
  if (record && record->isSyncComplete().value_or(false)) {
    for (const auto& node : nodes) {
      if (node->type() != kNodeTypeNote) continue;
      // Example with sync complete: a note with 0 items gets one new item holding the node's text,
      // and both are marked dirty. A note with 3 items becomes a list. A note with exactly 1 item
      // is left untouched.
      const auto itemCount = node->listItems().size();
      if (itemCount == 0) {
        // A note's body is its single item: make it from the text held on the node.
        auto item = createNewListItem();
        item->initializeNewNode();
        if (auto text = node->text(); text && !text->empty()) item->setText(std::move(text));
        node->addListItem(item);
        item->markDirty(false);
        node->markDirty(true, false);
      } else if (itemCount >= 2) {
        node->setType(std::string(kNodeTypeList));
        node->markDirty(true, false);
      }
    }
    // The same array is returned: nodes were only changed in place, and none was removed.
    return nodes;
  }
  Nodes kept;
  kept.reserve(nodes.size());
  for (const auto& node : nodes) {
    const auto type = node->type();
    // Before sync completes, nodes without a type and notes without items are left out. Lists and
    // other types are kept whatever their item count.
    if (!type || type->empty()) continue;
    if (*type == kNodeTypeNote && node->listItems().empty()) continue;
    kept.push_back(node);
  }
  return kept;
}
