// The identity of an object's row. An object inserted into a context gets a temporary id; the save
// that writes its row gives that same id its primary key, so an id taken at any time keeps naming
// the object after saves, in every context of the store.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform {

class EntityDescription;

namespace detail {
struct ObjectIdState;
struct ObjectIdAccess;
}

class ObjectId {
 public:
  ObjectId() = default;  // no object

  explicit operator bool() const { return state_ != nullptr; }

  const EntityDescription& entity() const;
  // True until a save has written the object's row.
  bool isTemporary() const;
  // The row's primary key in its store, or nothing while temporary.
  std::optional<std::int64_t> primaryKey() const;
  // The identifier of the store the row lives in; empty while temporary.
  std::string storeIdentifier() const;

  // "<Entity>/p<primary key>" for saved rows, "<Entity>/t<n>" for temporary ids.
  std::string description() const;

  // The same object: one id, or two ids of the same row of the same store.
  bool operator==(const ObjectId& other) const;

 private:
  friend struct detail::ObjectIdAccess;
  explicit ObjectId(std::shared_ptr<detail::ObjectIdState> state) : state_(std::move(state)) {}
  std::shared_ptr<detail::ObjectIdState> state_;
};

namespace detail {

struct ObjectIdState {
  std::shared_ptr<const EntityDescription> entity;
  // The order in which temporary ids were made: unsaved objects sort in insertion order.
  std::uint64_t sequence = 0;
  // Written once, before `primaryKey` is published with release order.
  std::shared_ptr<const std::string> storeIdentifier;
  std::atomic<std::int64_t> primaryKey{0};  // 0 while temporary
};

// The store's and the contexts' access to an id's shared state.
struct ObjectIdAccess {
  static ObjectId makeTemporary(std::shared_ptr<const EntityDescription> entity);
  static ObjectId makePermanent(std::shared_ptr<const EntityDescription> entity,
                                std::shared_ptr<const std::string> storeIdentifier, std::int64_t primaryKey);
  static ObjectIdState* state(const ObjectId& id) { return id.state_.get(); }
  // Gives a temporary id its row; once only.
  static void assignPrimaryKey(const ObjectId& id, std::shared_ptr<const std::string> storeIdentifier,
                               std::int64_t primaryKey);
  // How many temporary ids have been given keys so far, process-wide.
  static std::uint64_t assignments();
  // The primary key, or 0 while temporary.
  static std::int64_t key(const ObjectId& id) {
    return id.state_ ? id.state_->primaryKey.load(std::memory_order_acquire) : 0;
  }
};

}  // namespace detail
}  // namespace platform
