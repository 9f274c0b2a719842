/*
 * Implements ObjectId over one shared ObjectIdState. A temporary id has key 0 and a process-wide
 * sequence number, and assignPrimaryKey later writes a key into that same state, so every copy of
 * the id sees it. Reads go through ObjectIdAccess::key, an acquire load that pairs with the
 * release stores here.
 */
#include "platform/store/object_id.h"

#include "platform/base/assert.h"
#include "platform/store/model.h"

namespace platform {

namespace {
// Starts at 1, and fetch_add gives each call a distinct value even with relaxed order.
std::atomic<std::uint64_t> nextSequence{1};
std::atomic<std::uint64_t> assignedKeys{0};
}

const EntityDescription& ObjectId::entity() const {
  PLATFORM_ASSERT(state_ != nullptr, "The object id is empty.");
  return *state_->entity;
}

// An empty id also counts as temporary, because key returns 0 when there is no state.
bool ObjectId::isTemporary() const { return detail::ObjectIdAccess::key(*this) == 0; }

std::optional<std::int64_t> ObjectId::primaryKey() const {
  const auto key = detail::ObjectIdAccess::key(*this);
  if (key == 0) return std::nullopt;
  return key;
}

std::string ObjectId::storeIdentifier() const {
  // key returns 0 for an empty id, so the short-circuit keeps a null state_ from being
  // dereferenced.
  if (detail::ObjectIdAccess::key(*this) == 0 || !state_->storeIdentifier) return {};
  return *state_->storeIdentifier;
}

std::string ObjectId::description() const {
  if (!state_) return "(no object)";
  const auto key = detail::ObjectIdAccess::key(*this);
  if (key != 0) return state_->entity->name() + "/p" + std::to_string(key);
  return state_->entity->name() + "/t" + std::to_string(state_->sequence);
}

// Two empty ids are equal through the first test. A temporary id equals only an id sharing its
// state, since a key of 0 never matches. Entities match by pointer or, across models, by name;
// store identifiers match when both are null or hold equal strings.
bool ObjectId::operator==(const ObjectId& other) const {
  if (state_ == other.state_) return true;
  if (!state_ || !other.state_) return false;
  const auto a = detail::ObjectIdAccess::key(*this);
  const auto b = detail::ObjectIdAccess::key(other);
  if (a == 0 || b == 0 || a != b) return false;
  if (state_->entity != other.state_->entity && state_->entity->name() != other.state_->entity->name()) return false;
  const auto& mine = state_->storeIdentifier;
  const auto& theirs = other.state_->storeIdentifier;
  return mine == theirs || (mine && theirs && *mine == *theirs);
}

namespace detail {

ObjectId ObjectIdAccess::makeTemporary(std::shared_ptr<const EntityDescription> entity) {
  auto state = std::make_shared<ObjectIdState>();
  state->entity = std::move(entity);
  state->sequence = nextSequence.fetch_add(1, std::memory_order_relaxed);
  return ObjectId(std::move(state));
}

ObjectId ObjectIdAccess::makePermanent(std::shared_ptr<const EntityDescription> entity,
                                       std::shared_ptr<const std::string> storeIdentifier, std::int64_t primaryKey) {
  PLATFORM_ASSERT(primaryKey > 0, "Primary keys start at 1.");
  auto state = std::make_shared<ObjectIdState>();
  state->entity = std::move(entity);
  state->storeIdentifier = std::move(storeIdentifier);
  state->primaryKey.store(primaryKey, std::memory_order_release);
  return ObjectId(std::move(state));
}

void ObjectIdAccess::assignPrimaryKey(const ObjectId& id, std::shared_ptr<const std::string> storeIdentifier,
                                      std::int64_t primaryKey) {
  PLATFORM_ASSERT(id.state_ && key(id) == 0, "Only a temporary id gets a primary key.");
  // The identifier is written before the release store of the key, so a reader whose acquire load
  // sees the key also sees the identifier.
  id.state_->storeIdentifier = std::move(storeIdentifier);
  id.state_->primaryKey.store(primaryKey, std::memory_order_release);
  // The count is raised only after the key is published.
  assignedKeys.fetch_add(1, std::memory_order_release);
}

std::uint64_t ObjectIdAccess::assignments() { return assignedKeys.load(std::memory_order_acquire); }

}  // namespace detail
}  // namespace platform
