// Queries, creation and deletion of top-level nodes (notes and lists), list items and annotations
// in one context. Populated results carry each node's list items and blobs (filled with two
// fetches for the whole result) and are normalised: once the account's sync is complete a note
// without items gets one and a note with several becomes a list; before that such notes are left
// out. Nothing here saves; the caller does.
//
// The queries compare trash and delete times with the empty date by equality, so a node whose time
// is absent matches none of the active, non-trashed, archived, label and trashed queries. Results
// include the context's unsaved changes. Used on its context's queue only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/managed_object_context.h"
#include "Source/Model/NTRAnnotation.h"
#include "Source/Model/NTRLabel.h"
#include "Source/Model/NTRListItem.h"
#include "Source/Model/NTRTopLevelNode.h"
#include "Source/Store/NTRAccountStore.h"
#include "Source/Store/NTRBlobStore.h"

class NTRNodeStore {
 public:
  using Nodes = std::vector<std::shared_ptr<NTRTopLevelNode>>;
  using ListItems = std::vector<std::shared_ptr<NTRListItem>>;
  // Top-level nodes by client id.
  using NodeDictionary = std::map<std::string, std::shared_ptr<NTRTopLevelNode>>;
  // An account id, or nothing (absent). An empty id is not absent and is queried like any other.
  using AccountId = std::optional<std::string_view>;

  NTRNodeStore(std::shared_ptr<platform::ManagedObjectContext> context, std::shared_ptr<NTRAccountStore> accountStore,
               std::shared_ptr<NTRBlobStore> blobStore);

  const std::shared_ptr<platform::ManagedObjectContext>& context() const { return context_; }
  void setContext(std::shared_ptr<platform::ManagedObjectContext> context) { context_ = std::move(context); }
  const std::shared_ptr<NTRAccountStore>& accountStore() const { return accountStore_; }
  void setAccountStore(std::shared_ptr<NTRAccountStore> store) { accountStore_ = std::move(store); }
  const std::shared_ptr<NTRBlobStore>& blobStore() const { return blobStore_; }
  void setBlobStore(std::shared_ptr<NTRBlobStore> store) { blobStore_ = std::move(store); }

  // Queries over top-level nodes. Each returns nothing when its fetch fails (logged) and where it
  // says so; "populated" results went through populateTopLevelNodes.
  // Neither trashed, archived nor deleted; larger sort value first. Nothing for an absent account.
  std::optional<Nodes> activeNodesForAccount(AccountId account, bool fetchChildEntities);
  std::optional<Nodes> activeNodesForAccount(AccountId account);  // populated
  // The first `count` active nodes (count 0 or less: all), populated. An absent account is queried.
  std::optional<Nodes> topActiveNodes(std::int64_t count, AccountId account);
  // Neither trashed nor deleted; larger sort value first. Nothing for an absent account.
  std::optional<Nodes> nonTrashedNodesForAccount(AccountId account, bool fetchChildEntities);
  std::optional<Nodes> nonTrashedNodesForAccount(AccountId account);
  // Archived, neither trashed nor deleted; larger sort value first. Nothing for an absent account.
  std::optional<Nodes> archivedNodesForAccount(AccountId account, bool fetchChildEntities);
  std::optional<Nodes> archivedNodesForAccount(AccountId account);
  // Trashed after a bound (the empty date, or with false seven days ago) and not deleted; latest
  // trashed first; populated. Nothing for an absent account.
  std::optional<Nodes> trashedNodesForAccount(AccountId account, bool shouldFetchOldTrashedNodes);
  // Neither trashed nor deleted, with a live link to the label or one merged into it; larger sort
  // value first; populated. Nothing for an absent account.
  std::optional<Nodes> nodesWithLabel(const std::shared_ptr<NTRLabel>& label, AccountId account);
  // Dirty, except those waiting for Weft sync that have a server id; not populated. Nothing for an
  // absent account.
  std::optional<Nodes> dirtyTopLevelNodesForAccount(AccountId account);
  // The same with a client id, at most `limit` of them (0 or less: all): a sync pass reads no more
  // than it can send.
  std::optional<Nodes> dirtyTopLevelNodesForAccount(AccountId account, std::int64_t limit);
  // Waiting for Weft sync with a server id; populated. Nothing for an absent account.
  std::optional<Nodes> nodesNeedingWeftSyncForAccount(AccountId account);
  // With these client ids; not populated. Nothing for absent ids or account.
  std::optional<Nodes> nodesForIds(const std::optional<std::vector<std::string>>& ids, AccountId account);
  // Whose client id or server id is one of `ids`; populated. An empty id matches nothing. An absent
  // account is queried.
  std::optional<Nodes> nodesWithClientOrServerIds(const std::vector<std::string>& ids, AccountId account);
  // Any node with this client id or server id (of the account, when one is given); nullptr when
  // both ids are empty or absent, or none matches. Not populated.
  std::shared_ptr<NTRTopLevelNode> nodeWithClientId(std::optional<std::string_view> clientId,
                                                    std::optional<std::string_view> orServerId,
                                                    std::optional<std::string_view> andAccountId);
  // The nodes of the context with these object ids, in the order given, without a fetch (ids of
  // no node are skipped); populated.
  std::optional<Nodes> nodesWithManagedObjectIds(const std::vector<platform::ObjectId>& ids, AccountId account);

  // Queries over list items; nothing for an absent account (or ids).
  std::optional<ListItems> dirtyListItemsForAccount(AccountId account);
  // The same, at most `limit` of them (0 or less: all).
  std::optional<ListItems> dirtyListItemsForAccount(AccountId account, std::int64_t limit);
  std::optional<ListItems> listItemsForIds(const std::optional<std::vector<std::string>>& ids, AccountId account);

  // New blank objects in the context; the creator calls initializeNewNode and sets the rest.
  std::shared_ptr<NTRTopLevelNode> createNewNode();
  std::shared_ptr<NTRListItem> createNewListItem();
  std::shared_ptr<NTRAnnotation> createNewAnnotation();
  // Deletes the node, then its list items and its blobs (with their files).
  void deleteNode(const std::shared_ptr<NTRTopLevelNode>& node);
  void deleteListItem(const std::shared_ptr<NTRListItem>& listItem);
  void deleteAnnotation(const std::shared_ptr<NTRAnnotation>& annotation);
  void deleteListItemsForParentId(std::optional<std::string_view> parentId, AccountId account);
  void deleteNodesForAccount(AccountId account);
  void deleteListItemsForAccount(AccountId account);

  // Reads the node again from the store (pending changes kept) and refills its list items and
  // blobs; false when it is absent or no longer exists.
  bool refreshNode(const std::shared_ptr<NTRTopLevelNode>& node);

  // Fetches `entityName` with the predicate, sort descriptors and limit set only when given (a
  // limit of 0 or less is none); nothing when the fetch fails (logged).
  std::optional<std::vector<std::shared_ptr<platform::ManagedObject>>> fetchNodesWithName(
      std::string_view entityName, const std::optional<platform::Predicate>& withPredicate,
      const std::vector<platform::SortDescriptor>& withSortDescriptors, std::int64_t withFetchLimit = 0);

  // Fills every node's list items and blobs (two fetches for all of them), then normalises; the
  // normalised array. Nothing for nothing.
  std::optional<Nodes> populateTopLevelNodes(const std::optional<Nodes>& nodes, AccountId account);
  // Fills the list items, then the blobs, of the nodes of the dictionary.
  void populateNodeEntities(const NodeDictionary& nodes, AccountId account);
  void populateListItemsForNodes(const NodeDictionary& nodes, AccountId account);
  void populateBlobsForNodes(const NodeDictionary& nodes, AccountId account);
  // With the account's sync complete, changes the notes in place (an item for a note without one,
  // "LIST" for a note with several) and returns the same array; otherwise returns the typed nodes
  // that are not notes without items.
  Nodes normalizeTopLevelNodes(const Nodes& nodes, AccountId account);

 private:
  template <class T>
  std::optional<std::vector<std::shared_ptr<T>>> fetchWhere(std::string_view entityName, const char* format,
                                                            std::vector<platform::PredicateArgument> arguments,
                                                            const std::vector<platform::SortDescriptor>& sorts,
                                                            std::int64_t limit = 0);
  std::optional<Nodes> nodesWhere(const char* format, std::vector<platform::PredicateArgument> arguments,
                                  const std::vector<platform::SortDescriptor>& sorts, bool populate,
                                  AccountId account, std::int64_t limit = 0);

  std::shared_ptr<platform::ManagedObjectContext> context_;
  std::shared_ptr<NTRAccountStore> accountStore_;
  std::shared_ptr<NTRBlobStore> blobStore_;
};
