// An object's observation registrations, published so that the main thread, where the view system
// announces its changes, finds an announcement's observers without a lock.
//
// The list is immutable once published: every registration change builds a new list under the
// object's mutex and publishes it. Other threads read the list under the mutex and keep a reference
// to it while they announce. The main thread reads the published pointer without the mutex and
// keeps no reference; instead a list is never freed while the main thread may be reading it:
//   - a list replaced on the main thread is freed at once unless one of the main thread's
//     announcements in progress reads it; then it is freed when the last of those ends;
//   - a list replaced on another thread is freed at once when the main thread reads no list (a
//     flag the main thread sets around its outermost read says so, ordered against the replacement
//     by a sequentially consistent store and load there and a full fence on the replacing side);
//     otherwise it is handed over and freed when the main thread's outermost read ends.
// Registration changes are rare beside announcements; copying a short list for each costs less
// than a lock for each announcement.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ui {

struct Observation;

// An observation watching one key of one object; `depth` is the key's index in its path.
struct Registration {
  std::string key;
  std::shared_ptr<Observation> observation;
  std::size_t depth = 0;
  std::uint64_t keyBit = 0;  // PublishedRegistrations::keyBit(key), compared before the key
};

using Registrations = std::vector<Registration>;
using RegistrationsRef = std::shared_ptr<const Registrations>;

class PublishedRegistrations {
 public:
  PublishedRegistrations() = default;
  PublishedRegistrations(const PublishedRegistrations&) = delete;
  PublishedRegistrations& operator=(const PublishedRegistrations&) = delete;

  // One bit of 64 for a key: keys with different bits differ.
  static std::uint64_t keyBit(std::string_view key) {
    if (key.empty()) return 1;
    const auto mix = key.size() * 7 + static_cast<unsigned char>(key.front()) * 3 +
                     static_cast<unsigned char>(key.back());
    return std::uint64_t{1} << (mix & 63);
  }
  // False when no registration watches a key of this bit: one load, for the announcements nobody
  // observes. True may be wrong (keys share bits); the list then says.
  bool mayWatch(std::uint64_t keyBit) const { return (keyBits_.load(std::memory_order_relaxed) & keyBit) != 0; }

  // Under the owning object's mutex: the current list, null when there is none.
  const RegistrationsRef& current() const { return current_; }
  // Under the owning object's mutex: publishes `next` (null or empty for none) and gives back the
  // list it replaces, which the caller hands to releaseRegistrations once the mutex is released.
  [[nodiscard]] RegistrationsRef replace(RegistrationsRef next);

  // Main thread only, through MainThreadRead.
  const Registrations* published() const { return published_.load(std::memory_order_seq_cst); }

 private:
  RegistrationsRef current_;
  std::atomic<const Registrations*> published_{nullptr};
  std::atomic<std::uint64_t> keyBits_{0};
};

// Lets go of a list that `replace` gave back, on any thread, keeping it for as long as the main
// thread may be reading it (see above).
void releaseRegistrations(RegistrationsRef list);

// The main thread reading an object's published list without a lock, for the length of one
// announcement: the list and the observations it holds stay alive until the read ends. Reads nest
// (an observer's own changes announce inside the announcement that called it).
class MainThreadRead {
 public:
  // Main thread only.
  explicit MainThreadRead(const PublishedRegistrations& registrations);
  ~MainThreadRead();
  MainThreadRead(const MainThreadRead&) = delete;
  MainThreadRead& operator=(const MainThreadRead&) = delete;

  // Null when the object has no registrations.
  const Registrations* list() const { return list_; }

 private:
  const Registrations* list_;
};

}  // namespace platform::ui
