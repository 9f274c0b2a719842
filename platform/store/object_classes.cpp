/*
 * Keeps a process-wide map from class name to factory, written under an exclusive lock and read
 * under a shared one; a name with no registered factory is passed on to ClassRegistry.
 */
#include "platform/store/object_classes.h"

#include <map>
#include <mutex>
#include <shared_mutex>

#include "platform/base/class_registry.h"
#include "platform/store/managed_object.h"

namespace platform {

namespace {

struct Registry {
  std::shared_mutex mutex;
  std::map<std::string, ManagedObjectFactory, std::less<>> factories;
};

Registry& registry() {
  // Allocated once and never deleted, so the registry is never destroyed.
  static auto* instance = new Registry();
  return *instance;
}

}  // namespace

void registerManagedObjectFactory(std::string className, ManagedObjectFactory factory) {
  auto& shared = registry();
  std::unique_lock lock(shared.mutex);
  // Registering a name again replaces its earlier factory.
  shared.factories[std::move(className)] = std::move(factory);
}

std::shared_ptr<ManagedObject> makeManagedObjectOfClass(std::string_view className) {
  auto& shared = registry();
  {
    std::shared_lock lock(shared.mutex);
    auto it = shared.factories.find(className);
    if (it != shared.factories.end()) return it->second();
  }
  return ClassRegistry::shared().create<ManagedObject>(className);
}

}  // namespace platform
