/*
 * Keeps two tables behind one shared mutex: the map of names to entries, which find reads under a
 * shared lock and add changes under an exclusive one, and the list of load functions, which
 * runLoadFunctions walks one index at a time so that each function runs with the lock released.
 * Entries are held as shared pointers to const, so an entry a caller got from find stays valid
 * even after a later add replaces it under the same name.
 */
#include "platform/base/class_registry.h"

#include <mutex>

namespace platform {

ClassRegistry& ClassRegistry::shared() {
  // Never destroyed: registered factories may be used while the process exits.
  static auto* registry = new ClassRegistry();
  return *registry;
}

void ClassRegistry::add(std::string name, Entry entry) {
  PLATFORM_ASSERT(!name.empty(), "A class needs a name.");
  auto shared = std::make_shared<const Entry>(std::move(entry));
  std::unique_lock lock(mutex_);
  auto found = entries_.find(name);
  if (found != entries_.end()) {
    const bool sameClass = found->second->type == shared->type;
    // The lock is released before a failing assertion, so whatever the assertion does runs without
    // the registry's mutex held.
    if (!sameClass) lock.unlock();
    PLATFORM_ASSERT(sameClass, "Class name \"" + name + "\" is already registered for another class.");
    found->second = std::move(shared);
    return;
  }
  entries_.emplace(std::move(name), std::move(shared));
}

std::shared_ptr<const ClassRegistry::Entry> ClassRegistry::find(std::string_view name) const {
  std::shared_lock lock(mutex_);
  auto found = entries_.find(name);
  return found == entries_.end() ? nullptr : found->second;
}

bool ClassRegistry::hasClass(std::string_view name) const { return find(name) != nullptr; }

void ClassRegistry::registerLoadFunction(std::string className, std::function<void()> load) {
  PLATFORM_ASSERT(load != nullptr, "Class \"" + className + "\" needs a load function.");
  std::unique_lock lock(mutex_);
  for (auto& [name, function] : loadFunctions_) {
    if (name != className) continue;
    // An empty function marks one that runLoadFunctions has already taken, so a new registration
    // under that name is dropped and each name's load function runs at most once.
    if (function) function = std::move(load);  // one that ran stays run
    return;
  }
  loadFunctions_.emplace_back(std::move(className), std::move(load));
}

void ClassRegistry::runLoadFunctions() {
  // One at a time, outside the lock: a load function may register classes or use the registry.
  for (std::size_t i = 0;; ++i) {
    std::function<void()> load;
    {
      std::unique_lock lock(mutex_);
      if (i >= loadFunctions_.size()) return;
      // Taking the function out leaves an empty one in its place, which registerLoadFunction reads
      // as already run.
      load = std::exchange(loadFunctions_[i].second, nullptr);
    }
    if (load) load();
  }
}

}  // namespace platform
