// Spare<T>: one spent object kept for the next user of its kind.
//
// Where objects of one kind are made and dropped at a steady pace (a map node per transfer, a
// handler per descriptor source, the lists of one step's events), keeping the last spent one and
// handing it to the next user saves an allocation per use, and with it the allocator's locks on the
// hot path. The user empties the object before keeping it (it must hold nothing another owner
// expects to be freed) and fills it again after taking it.
//
// Not thread-safe: the owner's thread or lock guards it.
#pragma once

#include <optional>
#include <utility>

namespace platform {

template <class T>
class Spare {
 public:
  // Keeps `spent` when no spare is held yet, else drops it; true when it was kept.
  bool keep(T&& spent) {
    if (held_) return false;
    held_.emplace(std::move(spent));
    return true;
  }
  // The spare, leaving none; nullopt when none is held.
  std::optional<T> take() {
    std::optional<T> out = std::move(held_);
    held_.reset();
    return out;
  }
  bool empty() const { return !held_.has_value(); }

 private:
  std::optional<T> held_;
};

}  // namespace platform
