// Contexts: the registry of objects, change tracking, reading objects through the chain of
// parents, refresh. Fetching is in context_fetch.cpp, saving in context_save.cpp.
#include "platform/store/managed_object_context.h"

#include <algorithm>
#include <unordered_set>

#include "platform/dispatch/dispatch_queue.h"
#include "platform/store/internal/context_internal.h"
#include "platform/store/internal/sqlite_store.h"
#include "platform/store/store_error.h"

namespace platform {

using detail::ObjectIdAccess;

// Makes a root context: it has no parent, so sourceRow reads its rows straight from the
// coordinator's store.
std::shared_ptr<ManagedObjectContext> ManagedObjectContext::make(ConcurrencyType type,
                                                                 std::shared_ptr<PersistentStoreCoordinator> coordinator) {
  PLATFORM_ASSERT(coordinator != nullptr, "A context needs a coordinator.");
  return std::make_shared<ManagedObjectContext>(Passkey{}, type, std::move(coordinator), nullptr);
}

std::shared_ptr<ManagedObjectContext> ManagedObjectContext::makeChild(ConcurrencyType type,
                                                                      std::shared_ptr<ManagedObjectContext> parent) {
  PLATFORM_ASSERT(parent != nullptr, "A child context needs a parent.");
  // A child takes its parent's coordinator, so every context in a chain uses the root's model.
  // This matters because lookup and objectWithId compare ids against that model.
  auto coordinator = parent->coordinator_;
  return std::make_shared<ManagedObjectContext>(Passkey{}, type, std::move(coordinator), std::move(parent));
}

ManagedObjectContext::ManagedObjectContext(Passkey, ConcurrencyType type,
                                           std::shared_ptr<PersistentStoreCoordinator> coordinator,
                                           std::shared_ptr<ManagedObjectContext> parent)
    : type_(type),
      coordinator_(std::move(coordinator)),
      parent_(std::move(parent)),
      queue_(type == ConcurrencyType::MainQueue ? DispatchQueue::main()
                                                : DispatchQueue::makeSerial("platform.store.context")) {
  // byKey_ and pending_ get one entry per entity of the model, indexed by
  // EntityDescription::index(). The registry and the change counters rely on that index being in
  // range.
  const auto entities = coordinator_->model()->entities().size();
  byKey_.resize(entities);
  pending_.resize(entities, 0);
}

ManagedObjectContext::~ManagedObjectContext() {
  // Objects that outlive their context belong to no context from now on.
  const auto detach = [this](const Registered& registered) {
    // Only an object that is still alive and still points at this context is detached. An object
    // that was unregistered earlier already has a null context.
    if (auto object = registered.object.lock(); object && object->context_ == this) object->context_ = nullptr;
  };
  for (auto& keyed : byKey_)
    for (auto& [key, registered] : keyed) detach(registered);
  for (auto& [state, registered] : unsaved_) detach(registered);
}

void ManagedObjectContext::perform(std::function<void()> block) {
  // The captured shared_ptr keeps the context alive until the block has run. It also requires the
  // context to be owned by a shared_ptr, which make and makeChild ensure.
  queue_->async([self = shared_from_this(), block = std::move(block)] { block(); });
}

void ManagedObjectContext::performAndWait(const std::function<void()>& block) {
  // Running the block in place when already on the queue avoids a sync onto the current queue.
  // Such a sync would wait on itself.
  if (queue_->isCurrent()) {
    block();
  } else {
    queue_->sync(block);
  }
}

// ---- registry

std::shared_ptr<ManagedObject> ManagedObjectContext::lookup(const ObjectId& id) {
  const auto* state = ObjectIdAccess::state(id);
  // An id without state cannot be registered anywhere.
  if (!state) return nullptr;
  // A key of zero means the row is not saved yet. The model check keeps a foreign id's entity
  // index from being used on byKey_, which is sized for this model only.
  if (const auto key = ObjectIdAccess::key(id); key != 0 && &id.entity().model() == model().get()) {
    auto& keyed = byKey_[id.entity().index()];
    if (auto it = keyed.find(key); it != keyed.end())
      if (auto object = it->second.object.lock(); object && object->id_ == id) return object;
  }
  // Unsaved objects are found by the address of their id state, so two copies of one temporary id
  // find the same object.
  if (auto it = unsaved_.find(state); it != unsaved_.end())
    if (auto object = it->second.object.lock()) return object;
  return nullptr;
}

void ManagedObjectContext::registerObject(const std::shared_ptr<ManagedObject>& object) {
  // A nonzero key files the object under its entity and key; otherwise it is filed under its id
  // state until promoteTemporaries moves it.
  if (const auto key = ObjectIdAccess::key(object->id_))
    byKey_[object->entity().index()][key] = Registered{object};
  else
    unsaved_[ObjectIdAccess::state(object->id_)] = Registered{object};
  // Objects with pending changes are held by the change lists and cannot expire, so they do not
  // bring the next sweep nearer: a bulk insert then sweeps nothing.
  if (++registered_ > registryHighWater_ + pendingTotal_) {
    // Drops the entries of objects nobody holds any more.
    const auto expired = [](const auto& entry) { return entry.second.object.expired(); };
    // Example: with the high-water mark at 1024 and nothing pending, the 1025th registration
    // sweeps. If 300 entries survive, registered_ becomes 300 and the mark stays 1024. If 2000
    // survive, the mark rises to 4000.
    std::erase_if(unsaved_, expired);
    registered_ = unsaved_.size();
    for (auto& keyed : byKey_) {
      std::erase_if(keyed, expired);
      registered_ += keyed.size();
    }
    registryHighWater_ = std::max<std::size_t>(1024, registered_ * 2);
  }
}

void ManagedObjectContext::unregister(ManagedObject& object) {
  unsaved_.erase(ObjectIdAccess::state(object.id_));
  if (const auto key = ObjectIdAccess::key(object.id_)) {
    auto& keyed = byKey_[object.entity().index()];
    if (auto it = keyed.find(key); it != keyed.end()) {
      auto registered = it->second.object.lock();
      // The keyed entry is erased only when it has expired or is this very object, so a different
      // live object under the same key keeps its place.
      if (!registered || registered.get() == &object) keyed.erase(it);
    }
  }
  object.context_ = nullptr;
}

void ManagedObjectContext::promoteTemporaries() {
  // Only after some save gave keys since the last look.
  const auto assigned = ObjectIdAccess::assignments();
  // ObjectIdAccess::assignments() counts key assignments. When that count has not moved since the
  // last look, no unsaved id can have gained a key, and the scan is skipped.
  if (assigned == keysSeen_ || unsaved_.empty()) {
    keysSeen_ = assigned;
    return;
  }
  keysSeen_ = assigned;
  // Expired entries are dropped, objects still without a key stay, and objects that gained a key
  // move into byKey_.
  std::erase_if(unsaved_, [this](const auto& entry) {
    auto object = entry.second.object.lock();
    if (!object) return true;
    const auto key = ObjectIdAccess::key(object->id_);
    if (key == 0) return false;
    byKey_[object->entity().index()][key] = Registered{object};
    return true;
  });
}

std::shared_ptr<ManagedObject> ManagedObjectContext::materialize(Row&& row) {
  // Returning the registered object keeps one object per row in this context. Its values are not
  // replaced here.
  if (auto object = lookup(row.id)) return object;
  auto entity = ObjectIdAccess::state(row.id)->entity;
  const auto version = row.version;
  auto object = ObjectAccess::make(std::move(entity), std::move(row.id), std::move(row.values));
  object->context_ = this;
  object->version_ = version;
  registerObject(object);
  return object;
}

void ManagedObjectContext::refreshClean(ManagedObject& object, Row& row) {
  // Callers use this only for objects without changes: rowFor has already returned for changed
  // ones, and existingObjectWithId checks hasChanges first. Otherwise unsaved values would be
  // lost.
  object.values_ = row.values;
  object.version_ = row.version;
  object.snapshot_.clear();
  object.hasSnapshot_ = false;
}

// ---- change tracking

void ManagedObjectContext::objectWillChange(ManagedObject& object) {
  // An inserted object keeps no snapshot, because it has nothing committed and is already counted
  // as pending.
  if (object.inserted_) return;
  // The snapshot is taken once, at the first change, so it holds the values last read and not the
  // values from an intermediate edit.
  if (!object.hasSnapshot_) {
    object.snapshot_ = object.values_;
    object.hasSnapshot_ = true;
  }
  // An object that is already updated or deleted is already counted and listed, so it must not be
  // counted twice.
  if (object.updated_ || object.deleted_) return;
  object.updated_ = true;
  updated_.push_back(object.shared_from_this());
  ++pending_[object.entity().index()];
  ++pendingTotal_;
}

void ManagedObjectContext::markDeleted(ManagedObject& object) {
  if (object.deleted_) return;
  const auto entity = object.entity().index();
  // The inserted_ list keeps its entry, but the cleared flag makes live() pass it over.
  // Unregistering also nulls its context.
  if (object.inserted_) {
    // Never saved: it just leaves the context.
    object.inserted_ = false;
    object.deleted_ = true;
    --pending_[entity];
    --pendingTotal_;
    unregister(object);
    return;
  }
  if (!object.hasSnapshot_) {
    object.snapshot_ = object.values_;
    object.hasSnapshot_ = true;
  }
  // An updated object is already counted, so it only switches flags. A clean object becomes
  // pending here.
  if (object.updated_) {
    object.updated_ = false;
  } else {
    ++pending_[entity];
    ++pendingTotal_;
  }
  object.deleted_ = true;
  deleted_.push_back(object.shared_from_this());
}

void ManagedObjectContext::clearChange(ManagedObject& object) {
  // The object stays in the updated_ list; live() skips it while the flag is clear.
  if (!object.updated_) return;
  object.updated_ = false;
  --pending_[object.entity().index()];
  --pendingTotal_;
}

std::vector<std::shared_ptr<ManagedObject>> ManagedObjectContext::live(
    const std::vector<std::shared_ptr<ManagedObject>>& list, bool ManagedObject::*flag) const {
  std::vector<std::shared_ptr<ManagedObject>> out;
  out.reserve(list.size());
  // Only an update can be listed twice (changed, refreshed back, changed again).
  if (flag != &ManagedObject::updated_) {
    for (const auto& object : list)
      if ((*object).*flag && object->context_ == this) out.push_back(object);
    return out;
  }
  std::unordered_set<const ManagedObject*> seen;
  for (const auto& object : list)
    if ((*object).*flag && object->context_ == this && seen.insert(object.get()).second) out.push_back(object);
  return out;
}

// The counter is kept by insert, change, delete and clear, so no list has to be walked.
bool ManagedObjectContext::hasChanges() const { return pendingTotal_ > 0; }

std::vector<std::shared_ptr<ManagedObject>> ManagedObjectContext::insertedObjects() const {
  return live(inserted_, &ManagedObject::inserted_);
}
std::vector<std::shared_ptr<ManagedObject>> ManagedObjectContext::updatedObjects() const {
  return live(updated_, &ManagedObject::updated_);
}
std::vector<std::shared_ptr<ManagedObject>> ManagedObjectContext::deletedObjects() const {
  return live(deleted_, &ManagedObject::deleted_);
}

std::shared_ptr<ManagedObject> ManagedObjectContext::insertNewObject(std::string_view entityName) {
  const auto* entity = model()->entity(entityName);
  PLATFORM_ASSERT(entity != nullptr, "The model has no entity \"" + std::string(entityName) + "\".");
  auto handle = model()->entityHandle(*entity);
  // A temporary id has no key, so registerObject files the object under unsaved_.
  auto id = ObjectIdAccess::makeTemporary(handle);
  auto object = ObjectAccess::make(std::move(handle), std::move(id), {});
  object->context_ = this;
  object->inserted_ = true;
  object->version_ = 1;  // the version its insert will write
  registerObject(object);
  inserted_.push_back(object);
  ++pending_[entity->index()];
  ++pendingTotal_;
  return object;
}

void ManagedObjectContext::deleteObject(const std::shared_ptr<ManagedObject>& object) {
  PLATFORM_ASSERT(object != nullptr, "The object to delete must not be null.");
  // The early return for deleted objects also ends cascades that come back around a cycle.
  if (object->deleted_) return;
  PLATFORM_ASSERT(object->context_ == this, "The object belongs to another context.");
  // The rules' targets are found first: an inserted object leaves the context when marked.
  std::vector<std::shared_ptr<ManagedObject>> cascade;
  std::vector<std::pair<std::shared_ptr<ManagedObject>, std::size_t>> nullify;
  for (const auto* relationship : object->entity().relationships()) {
    if (relationship->deleteRule == DeleteRule::Cascade) {
      if (relationship->isToMany()) {
        auto targets = relatedObjects(*object, *relationship);
        cascade.insert(cascade.end(), targets.begin(), targets.end());
      } else if (auto target = object->toOne(relationship->name)) {
        cascade.push_back(std::move(target));
      }
    } else if (relationship->deleteRule == DeleteRule::Nullify && relationship->isToMany()) {
      for (auto& target : relatedObjects(*object, *relationship))
        nullify.emplace_back(std::move(target), static_cast<std::size_t>(relationship->inverse->slot));
    }
  }
  markDeleted(*object);
  for (auto& [target, slot] : nullify)
    if (!target->deleted_ && target->context_ == this) target->setValueAt(slot, Value());
  for (auto& target : cascade)
    if (target->context_ == this) deleteObject(target);
}

// ---- reading through the chain

Expected<std::optional<Row>> ManagedObjectContext::sourceRow(const ObjectId& id) {
  if (parent_) {
    Expected<std::optional<Row>> result = std::optional<Row>();
    // A child reads its parent's view of the row on the parent's queue and waits. That view
    // includes the parent's unsaved changes.
    parent_->performAndWait([&] { result = parent_->rowFor(id); });
    return result;
  }
  auto store = coordinator_->store();
  if (!store) return storeError(StoreErrorCode::NoStore, "The coordinator has no store");
  // A root context asks the store directly and reports an error when the coordinator has no store.
  return store->impl_->row(id);
}

Expected<std::optional<Row>> ManagedObjectContext::rowFor(const ObjectId& id) {
  // Promotion comes first so that an id that got its key from a save is found in byKey_.
  promoteTemporaries();
  auto object = lookup(id);
  if (object) {
    // To a child, a row deleted here looks gone.
    if (object->deleted_) return std::optional<Row>();
    // A changed object answers with its current values and version, which lets a child see the
    // parent's unsaved state.
    if (object->inserted_ || object->updated_) return std::optional<Row>(Row{object->id_, object->version_, object->values_});
  }
  auto row = sourceRow(id);
  if (!row) return row.error();
  // A clean object here is brought up to date with the row just read from further up the chain.
  if (object && *row) refreshClean(*object, **row);
  return row;
}

std::shared_ptr<ManagedObject> ManagedObjectContext::objectWithId(const ObjectId& id) {
  // A null id or an id of another model gives nullptr. Read errors and missing rows give nullptr
  // too, and a deleted object is still returned.
  if (!id || &id.entity().model() != model().get()) return nullptr;
  promoteTemporaries();
  if (auto object = lookup(id)) return object;
  auto row = sourceRow(id);
  if (!row || !*row) return nullptr;
  return materialize(std::move(**row));
}

Expected<std::shared_ptr<ManagedObject>> ManagedObjectContext::existingObjectWithId(const ObjectId& id) {
  if (!id || &id.entity().model() != model().get())
    return storeError(StoreErrorCode::ObjectNotFound, "No object of this store has the id " + id.description());
  promoteTemporaries();
  auto object = lookup(id);
  if (object && object->deleted_)
    return storeError(StoreErrorCode::ObjectNotFound, "The object " + id.description() + " is deleted");
  // An inserted object has no row outside this context, so the parent or store is not asked.
  if (object && object->inserted_) return object;
  auto row = sourceRow(id);
  if (!row) return row.error();
  if (!*row) return storeError(StoreErrorCode::ObjectNotFound, "The object " + id.description() + " no longer exists");
  if (object) {
    // A changed object keeps its values. The read only proves that its row still exists.
    if (!object->hasChanges()) refreshClean(*object, **row);
    return object;
  }
  return materialize(std::move(**row));
}

Expected<void> ManagedObjectContext::refreshObject(const std::shared_ptr<ManagedObject>& object, bool mergeChanges) {
  PLATFORM_ASSERT(object != nullptr && object->context_ == this, "The object belongs to another context.");
  if (object->inserted_) return {};
  auto row = sourceRow(object->id_);
  if (!row) return row.error();
  if (!*row)
    return storeError(StoreErrorCode::ObjectNotFound, "The object " + object->id_.description() + " no longer exists");
  auto& fresh = **row;
  // Example: with snapshot [a, b], values [a, B2] and fresh values [A1, b1], the merged result is
  // [A1, B2]. The snapshot becomes [A1, b1], and the version becomes the fresh one, so a later
  // save is checked against it.
  if (mergeChanges && object->hasSnapshot_) {
    // The object's own changes, applied on top of the values just read.
    std::vector<Value> merged = fresh.values;
    bool changed = false;
    for (std::size_t slot = 0; slot < merged.size(); ++slot)
      if (!(object->values_[slot] == object->snapshot_[slot])) {
        merged[slot] = object->values_[slot];
        changed = true;
      }
    object->snapshot_ = std::move(fresh.values);
    object->values_ = std::move(merged);
    object->version_ = fresh.version;
    // When the object had no changes of its own, it counts as clean again, unless it is deleted.
    if (!changed && !object->deleted_) {
      clearChange(*object);
      object->snapshot_.clear();
      object->hasSnapshot_ = false;
    }
    return {};
  }
  // A deleted object stays deleted. Its snapshot becomes the fresh values, so that they are taken
  // as the values it was read with.
  if (!object->deleted_) clearChange(*object);
  object->values_ = std::move(fresh.values);
  object->version_ = fresh.version;
  if (object->deleted_) {
    object->snapshot_ = object->values_;
  } else {
    object->snapshot_.clear();
    object->hasSnapshot_ = false;
  }
  return {};
}

// ---- evaluation in memory

std::optional<Row> ContextRowResolver::row(const ObjectId& id) {
  // objectWithId may read and materialize the object. A deleted object counts as absent to the
  // predicate.
  auto object = context_.objectWithId(id);
  if (!object || object->deleted_) return std::nullopt;
  return Row{object->id_, object->version_, object->values_};
}

std::vector<Row> ContextRowResolver::related(const ObjectId& owner, const PropertyDescription& toMany) {
  auto rows = context_.rowsFor(context_.relatedPlan(owner, toMany));
  // A failed read of related rows counts as no related rows.
  return rows ? std::move(*rows) : std::vector<Row>();
}

namespace {

// An object of no context has no relationships to follow.
class DetachedResolver final : public predicate::RowResolver {
 public:
  std::optional<Row> row(const ObjectId&) override { return std::nullopt; }
  std::vector<Row> related(const ObjectId&, const PropertyDescription&) override { return {}; }
};

}  // namespace

Expected<bool> Predicate::evaluate(const ManagedObject& object) const {
  auto resolved = predicate::resolve(*root_, object.entity());
  if (!resolved) return resolved.error();
  if (auto* context = object.managedObjectContext()) {
    ContextRowResolver resolver(*context);
    // An object in a context follows relationships through its context, so unsaved changes count.
    // Without a context, relationships resolve to nothing.
    return predicate::evaluate(**resolved, object.objectId(), object.values(), resolver);
  }
  DetachedResolver resolver;
  return predicate::evaluate(**resolved, object.objectId(), object.values(), resolver);
}

}  // namespace platform
