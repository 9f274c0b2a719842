// Contexts: scratch pads of objects on one queue. A root context works on a coordinator (its
// saves write the store file in one SQLite transaction); a child context works on a parent
// context (its saves push its changes into the parent, which saves them on). Within a context a
// row is always the same object; fetches see the context's unsaved inserts, updates and deletes.
//
// A context holds its changed objects strongly and the others weakly: an unchanged object that
// nobody holds any more is made anew (without its unstored members) when it is next fetched. A
// fetch brings the values of unchanged objects up to date; values read by reference stay valid
// until then.
//
// A context and its objects are used on the context's queue only: inside perform() or
// performAndWait(), or, for a main-queue context, on the main thread. A child's fetches and saves
// wait for its parent's queue, so the main thread must keep turning its run loop while a child of
// a main-queue context works.
//
// Saves use optimistic locking. Every row has a version that each write raises; a root save whose
// updated or deleted rows no longer have the version the context read (another context or process
// wrote them) fails with StoreErrorCode::SaveConflict and writes nothing. A child save fails the
// same way, writing nothing into the parent, when the parent's values of a row it changes differ
// from those the child read.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/base/error.h"
#include "platform/store/fetch_request.h"
#include "platform/store/managed_object.h"
#include "platform/store/persistent_store_coordinator.h"

namespace platform {

class DispatchQueue;
struct FetchPlan;
struct Row;
class ContextRowResolver;

namespace detail {
struct ObjectIdState;
}

class ManagedObjectContext : public std::enable_shared_from_this<ManagedObjectContext> {
  struct Passkey {};

 public:
  enum class ConcurrencyType { MainQueue, PrivateQueue };
  using Dictionary = std::map<std::string, Value>;

  // A context on a coordinator.
  static std::shared_ptr<ManagedObjectContext> make(ConcurrencyType type,
                                                    std::shared_ptr<PersistentStoreCoordinator> coordinator);
  // A context whose parent is another context.
  static std::shared_ptr<ManagedObjectContext> makeChild(ConcurrencyType type,
                                                         std::shared_ptr<ManagedObjectContext> parent);

  ManagedObjectContext(Passkey, ConcurrencyType type, std::shared_ptr<PersistentStoreCoordinator> coordinator,
                       std::shared_ptr<ManagedObjectContext> parent);
  ~ManagedObjectContext();
  ManagedObjectContext(const ManagedObjectContext&) = delete;
  ManagedObjectContext& operator=(const ManagedObjectContext&) = delete;

  ConcurrencyType concurrencyType() const { return type_; }
  const std::shared_ptr<ManagedObjectContext>& parent() const { return parent_; }
  // The coordinator of the root of this context's chain.
  const std::shared_ptr<PersistentStoreCoordinator>& coordinator() const { return coordinator_; }
  const std::shared_ptr<const ManagedObjectModel>& model() const { return coordinator_->model(); }
  const std::shared_ptr<DispatchQueue>& queue() const { return queue_; }

  // Runs `block` on the context's queue later; the context stays alive until it has run.
  void perform(std::function<void()> block);
  // Runs `block` on the context's queue and waits for it; at once when already on that queue.
  void performAndWait(const std::function<void()>& block);

  // A new object of the entity, inserted into this context. An unknown entity is an assertion.
  std::shared_ptr<ManagedObject> insertNewObject(std::string_view entityName);
  template <class T>
  std::shared_ptr<T> insertNewObject(std::string_view entityName) {
    auto object = std::dynamic_pointer_cast<T>(insertNewObject(entityName));
    PLATFORM_ASSERT(object != nullptr, "The class of entity \"" + std::string(entityName) + "\" is not the one asked for.");
    return object;
  }

  // Marks an object deleted and applies its relationships' delete rules (cascade, nullify; deny is
  // checked when saving). An inserted object simply leaves the context.
  void deleteObject(const std::shared_ptr<ManagedObject>& object);

  Expected<std::vector<std::shared_ptr<ManagedObject>>> executeFetchRequest(const FetchRequest& request);
  template <class T>
  Expected<std::vector<std::shared_ptr<T>>> executeFetchRequestAs(const FetchRequest& request) {
    auto objects = executeFetchRequest(request);
    if (!objects) return objects.error();
    std::vector<std::shared_ptr<T>> out;
    out.reserve(objects->size());
    for (auto& object : *objects) out.push_back(std::dynamic_pointer_cast<T>(object));
    return out;
  }
  // Results as dictionaries of the request's propertiesToFetch; absent values are left out.
  Expected<std::vector<Dictionary>> executeDictionaryFetchRequest(const FetchRequest& request);
  Expected<std::size_t> countForFetchRequest(const FetchRequest& request);

  // The object with that id in this context, read from the parent or the store when needed;
  // nullptr when no row has it (or reading fails).
  std::shared_ptr<ManagedObject> objectWithId(const ObjectId& id);
  // The same, checked against the parent or the store: an error (StoreErrorCode::ObjectNotFound)
  // when the row is gone or the object is deleted in this context.
  Expected<std::shared_ptr<ManagedObject>> existingObjectWithId(const ObjectId& id);
  // Reads the object's row again. With `mergeChanges` the object's unsaved changes are applied on
  // top of the new values (and the object counts as read at the new version); without, they are
  // dropped. An error when the row is gone. Inserted objects are left as they are.
  Expected<void> refreshObject(const std::shared_ptr<ManagedObject>& object, bool mergeChanges);

  bool hasChanges() const;
  std::vector<std::shared_ptr<ManagedObject>> insertedObjects() const;
  std::vector<std::shared_ptr<ManagedObject>> updatedObjects() const;
  std::vector<std::shared_ptr<ManagedObject>> deletedObjects() const;

  // Saves: a root context writes its changes to the store in one transaction; a child pushes them
  // into its parent. On failure nothing is written and the context keeps its changes.
  Expected<void> save();

  // After a save that failed with StoreErrorCode::SaveConflict: drops the unsaved changes of the
  // objects the error names (kConflictingObjectsKey), reading their values again from the parent
  // or the store; a deleted one is no longer deleted, and one whose row is gone leaves the context.
  // The context's other changes stay, so that a later save of them can go through. Returns the ids
  // of the objects whose changes were dropped; nothing for any other error.
  std::vector<ObjectId> discardConflictingChanges(const Error& saveError);
  // Drops the unsaved changes of the objects with these ids: an updated or deleted one reads its
  // values again from the parent or the store (one whose row is gone leaves the context), an
  // inserted one leaves the context. Objects without changes, and ids this context does not hold,
  // are passed over. Returns the ids whose changes were dropped.
  std::vector<ObjectId> discardChanges(const std::vector<ObjectId>& ids);

 private:
  friend class ManagedObject;
  friend class ContextRowResolver;
  friend class Predicate;

  struct ChildChanges;
  struct Registered {
    std::weak_ptr<ManagedObject> object;
  };

  // Object registry.
  std::shared_ptr<ManagedObject> lookup(const ObjectId& id);
  void registerObject(const std::shared_ptr<ManagedObject>& object);
  void unregister(ManagedObject& object);
  void promoteTemporaries();
  std::shared_ptr<ManagedObject> materialize(Row&& row);
  void refreshClean(ManagedObject& object, Row& row);

  // Change tracking.
  void objectWillChange(ManagedObject& object);
  void markDeleted(ManagedObject& object);
  void clearChange(ManagedObject& object);
  std::vector<std::shared_ptr<ManagedObject>> live(const std::vector<std::shared_ptr<ManagedObject>>& list,
                                                   bool ManagedObject::*flag) const;

  // Reading through the chain.
  Expected<FetchPlan> plan(const FetchRequest& request) const;
  // With `onlyPending`, the parent and the store are not asked: for the to-many rows of an object
  // inserted in this context, which nothing outside it can point at yet.
  Expected<std::vector<Row>> rowsFor(const FetchPlan& plan, bool onlyPending = false);
  Expected<std::vector<Row>> sourceRows(const FetchPlan& plan);
  Expected<std::size_t> countFor(const FetchPlan& plan);
  Expected<std::optional<Row>> rowFor(const ObjectId& id);
  Expected<std::optional<Row>> sourceRow(const ObjectId& id);
  bool matches(const FetchPlan& plan, const ManagedObject& object);
  std::vector<std::shared_ptr<ManagedObject>> relatedObjects(const ManagedObject& owner,
                                                             const PropertyDescription& toMany);
  FetchPlan relatedPlan(const ObjectId& owner, const PropertyDescription& toMany) const;

  // Saving.
  Expected<void> checkDenyRules();
  Expected<void> saveToStore();
  Expected<void> saveToParent();
  // After a save: no object counts as changed any more; the deleted ones leave the context.
  void forgetSavedChanges(const std::vector<std::shared_ptr<ManagedObject>>& deletes);
  Expected<void> applyChildChanges(ChildChanges& changes);
  std::vector<ObjectId> discardChangesOf(const std::vector<ObjectId>& ids, bool includingInserts);

  ConcurrencyType type_;
  std::shared_ptr<PersistentStoreCoordinator> coordinator_;
  std::shared_ptr<ManagedObjectContext> parent_;
  std::shared_ptr<DispatchQueue> queue_;

  // Objects of saved rows by primary key, per entity; unsaved objects by their id. An unsaved
  // object whose id got its key from a save (of this context or of an ancestor) moves over.
  std::vector<std::unordered_map<std::int64_t, Registered>> byKey_;
  std::unordered_map<const detail::ObjectIdState*, Registered> unsaved_;
  std::uint64_t keysSeen_ = 0;  // the key-assignment count when unsaved objects were last checked
  std::size_t registered_ = 0;
  std::size_t registryHighWater_ = 1024;

  std::vector<std::shared_ptr<ManagedObject>> inserted_;
  std::vector<std::shared_ptr<ManagedObject>> updated_;
  std::vector<std::shared_ptr<ManagedObject>> deleted_;
  std::vector<std::size_t> pending_;  // objects with changes, per entity
  std::size_t pendingTotal_ = 0;
};

}  // namespace platform
