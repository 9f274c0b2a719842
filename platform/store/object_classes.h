// The classes that entities name: registered once at start-up, then made for every object of an
// entity whose model names that class. A class not registered here is looked up in the process's
// ClassRegistry (slower: it checks the class on every object); an unknown class gives a plain
// ManagedObject.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

namespace platform {

class ManagedObject;

using ManagedObjectFactory = std::function<std::shared_ptr<ManagedObject>()>;

void registerManagedObjectFactory(std::string className, ManagedObjectFactory factory);

template <class T>
void registerManagedObjectClass(std::string className) {
  static_assert(std::is_base_of_v<ManagedObject, T>, "Entity classes derive from ManagedObject.");
  registerManagedObjectFactory(std::move(className), [] { return std::make_shared<T>(); });
}

// An object of the named class, or nullptr when no class has that name.
std::shared_ptr<ManagedObject> makeManagedObjectOfClass(std::string_view className);

}  // namespace platform
