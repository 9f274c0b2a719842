// Saving: a root context writes its changes to the store in one transaction; a child pushes them
// into its parent. Either way all of the changes go, or none.
#include "platform/store/internal/context_internal.h"
#include "platform/store/internal/sqlite_store.h"
#include "platform/store/store_error.h"

namespace platform {

using detail::ObjectIdAccess;

// With no changes, nothing is read or written. Deny rules are checked before any write, so a
// denied deletion leaves both the store and the parent untouched.
Expected<void> ManagedObjectContext::save() {
  if (!hasChanges()) return {};
  promoteTemporaries();
  if (auto denied = checkDenyRules(); !denied) return denied;
  return parent_ ? saveToParent() : saveToStore();
}

// Acts only on a SaveConflict error that lists the conflicting ids under kConflictingObjectsKey,
// and returns the ids whose changes were actually dropped.
std::vector<ObjectId> ManagedObjectContext::discardConflictingChanges(const Error& saveError) {
  if (!saveError.is(kStoreErrorDomain, static_cast<std::int64_t>(StoreErrorCode::SaveConflict))) return {};
  const auto* conflicting = infoValue<std::vector<ObjectId>>(saveError.userInfo(), kConflictingObjectsKey);
  if (!conflicting) return {};
  // Inserts never conflict: an inserted object named here is left as it is.
  return discardChangesOf(*conflicting, false);
}

std::vector<ObjectId> ManagedObjectContext::discardChanges(const std::vector<ObjectId>& ids) {
  return discardChangesOf(ids, true);
}

// Ids that are unknown here, or whose objects have no changes, are skipped. Any other object is
// reset to its source row: values and version are replaced and the snapshot is cleared. If the row
// no longer exists, the object leaves the context.
std::vector<ObjectId> ManagedObjectContext::discardChangesOf(const std::vector<ObjectId>& ids, bool includingInserts) {
  std::vector<ObjectId> discarded;
  promoteTemporaries();
  for (const auto& id : ids) {
    auto object = lookup(id);
    if (!object || !object->hasChanges()) continue;
    if (object->inserted_) {
      if (!includingInserts) continue;
      markDeleted(*object);  // never saved: it just leaves the context
      discarded.push_back(id);
      continue;
    }
    auto row = sourceRow(id);
    if (!row) continue;  // unreadable now: the changes stay, and the next save tells again
    const auto entity = object->entity().index();
    if (object->deleted_) {
      object->deleted_ = false;
      std::erase_if(deleted_, [&](const auto& listed) { return listed == object; });
      // The pending counts must match the lists, since fetches and counts use them to decide
      // whether to merge this context's changes.
      --pending_[entity];
      --pendingTotal_;
    } else {
      clearChange(*object);
    }
    object->snapshot_.clear();
    object->hasSnapshot_ = false;
    if (*row) {
      object->values_ = std::move((*row)->values);
      object->version_ = (*row)->version;
    } else {
      unregister(*object);  // the row is gone: so is the object
    }
    discarded.push_back(id);
  }
  return discarded;
}

// Each deleted object's Deny relationships must be empty. A to-many relationship counts as in use
// when its related fetch returns any row. A to-one counts as in use when its target exists and is
// not deleted here. The first violation fails with ValidationFailed.
Expected<void> ManagedObjectContext::checkDenyRules() {
  for (const auto& object : deletedObjects()) {
    for (const auto* relationship : object->entity().relationships()) {
      if (relationship->deleteRule != DeleteRule::Deny) continue;
      bool inUse = false;
      if (relationship->isToMany()) {
        inUse = !relatedObjects(*object, *relationship).empty();
      } else {
        auto target = object->toOne(relationship->name);
        inUse = target && !target->deleted_;
      }
      if (inUse)
        return storeError(StoreErrorCode::ValidationFailed, "Cannot delete " + object->id_.description() +
                                                                ": its relationship \"" + relationship->name +
                                                                "\" is not empty and denies deletion");
    }
  }
  return {};
}

Expected<void> ManagedObjectContext::saveToStore() {
  auto store = coordinator_->store();
  if (!store) return storeError(StoreErrorCode::NoStore, "The coordinator has no store");
  const auto inserts = insertedObjects();
  auto updates = updatedObjects();
  const auto deletes = deletedObjects();
  // Updates whose values came back to the saved ones write nothing.
  std::erase_if(updates, [](const auto& object) { return object->values_ == object->snapshot_; });

  // The batch holds pointers into the objects, which the three vectors above keep alive until the
  // store's save returns.
  SaveBatch batch;
  batch.inserts.reserve(inserts.size());
  for (const auto& object : inserts) batch.inserts.push_back({&object->id_, 1, &object->values_});
  for (const auto& object : updates) batch.updates.push_back({&object->id_, object->version_, &object->values_});
  for (const auto& object : deletes) batch.deletes.push_back({&object->id_, object->version_, nullptr});
  auto keys = store->impl_->save(batch);
  if (!keys) return keys.error();

  // The store returns one key per insert in batch order, so (*keys)[i] belongs to inserts[i]. Each
  // entity's map is reserved once before the inserts are registered.
  std::vector<std::size_t> perEntity(byKey_.size(), 0);
  for (const auto& object : inserts) ++perEntity[object->entity().index()];
  for (std::size_t e = 0; e < perEntity.size(); ++e)
    if (perEntity[e]) byKey_[e].reserve(byKey_[e].size() + perEntity[e]);
  for (std::size_t i = 0; i < inserts.size(); ++i) {
    auto& object = *inserts[i];
    // Moves the object from its temporary id to its new primary key and registers it under that
    // key in its entity's map.
    unsaved_.erase(ObjectIdAccess::state(object.id_));
    ObjectIdAccess::assignPrimaryKey(object.id_, store->impl_->identifierHandle(), (*keys)[i]);
    byKey_[object.entity().index()][(*keys)[i]] = Registered{inserts[i]};
    object.inserted_ = false;
    object.version_ = 1;
  }
  // Updated objects take the version the store now holds. Updates dropped above as no-ops keep
  // their version, but forgetSavedChanges still clears them, since it rereads updatedObjects().
  for (const auto& object : updates) ++object->version_;
  forgetSavedChanges(deletes);
  return {};
}

// Sends inserts as full rows at version 1. Updates go only as the slots that differ from the
// snapshot, plus the values the child read, and deletes go with their committed values. If the
// parent rejects the changes, this context keeps all of them, so they can be discarded or saved
// again.
Expected<void> ManagedObjectContext::saveToParent() {
  ChildChanges changes;
  const auto inserts = insertedObjects();
  const auto updates = updatedObjects();
  const auto deletes = deletedObjects();
  for (const auto& object : inserts) changes.inserts.push_back(Row{object->id_, 1, object->values_});
  for (const auto& object : updates) {
    ChildChanges::Update update{object->id_, object->snapshot_, {}};
    // Compares slot by slot, which relies on the snapshot having as many slots as the values.
    for (std::size_t slot = 0; slot < object->values_.size(); ++slot)
      if (!(object->values_[slot] == object->snapshot_[slot])) update.changed.emplace_back(slot, object->values_[slot]);
    if (!update.changed.empty()) changes.updates.push_back(std::move(update));
  }
  for (const auto& object : deletes) changes.deletes.push_back({object->id_, object->committedValues()});

  Expected<void> result;
  parent_->performAndWait([&] { result = parent_->applyChildChanges(changes); });
  if (!result) return result;

  for (const auto& object : inserts) object->inserted_ = false;
  forgetSavedChanges(deletes);
  return {};
}

// The callers clear the inserted flags themselves. This clears update flags and snapshots, drops
// deleted objects, and empties every change list and pending count.
void ManagedObjectContext::forgetSavedChanges(const std::vector<std::shared_ptr<ManagedObject>>& deletes) {
  for (const auto& object : updatedObjects()) {
    object->updated_ = false;
    object->snapshot_.clear();
    object->hasSnapshot_ = false;
  }
  for (const auto& object : deletes) unregister(*object);
  inserted_.clear();
  updated_.clear();
  deleted_.clear();
  std::fill(pending_.begin(), pending_.end(), 0);
  pendingTotal_ = 0;
}

// Runs in two phases: every update and delete target is checked before anything is applied, so one
// conflict rejects the whole child save. A target conflicts if it is missing, deleted here, or its
// values differ from those the child read.
Expected<void> ManagedObjectContext::applyChildChanges(ChildChanges& changes) {
  promoteTemporaries();
  // Every changed row must still hold, in this context, the values the child read.
  std::vector<ObjectId> conflicts;
  std::vector<std::shared_ptr<ManagedObject>> updateTargets, deleteTargets;
  const auto target = [&](const ObjectId& id, const std::vector<Value>& committed) -> std::shared_ptr<ManagedObject> {
    auto object = objectWithId(id);
    if (!object || object->deleted_ || !(object->values_ == committed)) {
      conflicts.push_back(id);
      return nullptr;
    }
    return object;
  };
  for (const auto& update : changes.updates) updateTargets.push_back(target(update.id, update.committed));
  for (const auto& deletion : changes.deletes) deleteTargets.push_back(target(deletion.id, deletion.committed));
  if (!conflicts.empty()) {
    std::string list;
    // The message names at most 10 ids; the full list goes into the user info for
    // discardConflictingChanges.
    for (std::size_t i = 0; i < conflicts.size() && i < 10; ++i) list += (i ? ", " : "") + conflicts[i].description();
    auto error = storeError(StoreErrorCode::SaveConflict,
                            "The save failed: " + std::to_string(conflicts.size()) +
                                " object(s) changed or were deleted in the parent context since they were read (" +
                                list + ")");
    error.mutableUserInfo()[kConflictingObjectsKey] = std::move(conflicts);
    return error;
  }

  // A child's inserts become pending inserts of this context, counted in pending_ so its fetches
  // merge them until it saves them itself.
  for (auto& row : changes.inserts) {
    auto entity = ObjectIdAccess::state(row.id)->entity;
    auto object = ObjectAccess::make(std::move(entity), row.id, std::move(row.values));
    object->context_ = this;
    object->inserted_ = true;
    object->version_ = 1;
    registerObject(object);
    inserted_.push_back(object);
    ++pending_[object->entity().index()];
    ++pendingTotal_;
  }
  // Every updateTargets entry is non-null here, because any conflict returned above. Only the
  // changed slots are written.
  for (std::size_t i = 0; i < changes.updates.size(); ++i)
    for (auto& [slot, value] : changes.updates[i].changed) updateTargets[i]->setValueAt(slot, std::move(value));
  for (const auto& object : deleteTargets) markDeleted(*object);
  return {};
}

}  // namespace platform
