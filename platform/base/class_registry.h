// The process's classes by name: code registers each class it wants to be creatable by name with a
// factory (explicitly, at start-up), and callers create instances by name as the base type they
// expect. A class that does not derive from that base is refused.
//
// A class may also have a load function: work it does once when the program starts, before any
// client code uses it (a fetcher class taking up the transfers an earlier process left). Its code
// registers the function when it is linked into the program; the program's host runs the load
// functions at its start.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/base/assert.h"

namespace platform {

class ClassRegistry {
 public:
  // The process-wide registry.
  static ClassRegistry& shared();

  ClassRegistry() = default;
  ClassRegistry(const ClassRegistry&) = delete;
  ClassRegistry& operator=(const ClassRegistry&) = delete;

  // Registers `T` under `name`, made by `factory`. Registering the same class again replaces its
  // factory; a name taken by another class is an assertion.
  template <class T>
  void registerClass(std::string name, std::function<std::shared_ptr<T>()> factory);
  // The same, made by T's default constructor.
  template <class T>
  void registerClass(std::string name);

  bool hasClass(std::string_view name) const;

  // Registers the load function of the class named `className`; registering it again before the
  // load functions ran replaces it. Any thread, also during static initialisation.
  void registerLoadFunction(std::string className, std::function<void()> load);
  // Runs, in the order of registration, each registered load function that has not run yet in
  // this process. The program's host calls it at its start; main thread.
  void runLoadFunctions();

  // Makes an instance of the class registered under `name` as a `Base`. nullptr when no class has
  // that name, when the class is not `Base` or publicly derived from it, or when its factory
  // returned nothing.
  template <class Base>
  std::shared_ptr<Base> create(std::string_view name) const;

 private:
  struct Entry {
    std::type_index type;
    std::function<std::shared_ptr<void>()> make;
    // Throws the object pointer (or a null one) as T*, so that a handler for Base* catches it exactly
    // when T converts to Base: how a type-erased pointer is checked against any base class.
    void (*throwAsClass)(void* object);
  };

  void add(std::string name, Entry entry);
  std::shared_ptr<const Entry> find(std::string_view name) const;

  mutable std::shared_mutex mutex_;
  std::map<std::string, std::shared_ptr<const Entry>, std::less<>> entries_;
  // Load functions by class name, in the order of registration; a run one is left empty.
  std::vector<std::pair<std::string, std::function<void()>>> loadFunctions_;
};

template <class T>
void ClassRegistry::registerClass(std::string name, std::function<std::shared_ptr<T>()> factory) {
  static_assert(std::is_class_v<T>, "Only classes can be registered.");
  PLATFORM_ASSERT(factory != nullptr, "Class \"" + name + "\" needs a factory.");
  add(std::move(name), Entry{std::type_index(typeid(T)),
                             [factory = std::move(factory)]() -> std::shared_ptr<void> { return factory(); },
                             [](void* object) { throw static_cast<T*>(object); }});
}

template <class T>
void ClassRegistry::registerClass(std::string name) {
  static_assert(std::is_default_constructible_v<T>, "A class without a default constructor needs a factory.");
  registerClass<T>(std::move(name), [] { return std::make_shared<T>(); });
}

template <class Base>
std::shared_ptr<Base> ClassRegistry::create(std::string_view name) const {
  static_assert(std::is_class_v<Base>, "Instances are created as a class type.");
  const auto entry = find(name);
  if (!entry) return nullptr;
  // Checked before anything is made, with a null pointer of the registered class.
  try {
    entry->throwAsClass(nullptr);
  } catch (Base*) {
  } catch (...) {
    return nullptr;
  }
  std::shared_ptr<void> object = entry->make();
  if (!object) return nullptr;
  try {
    entry->throwAsClass(object.get());
  } catch (Base* converted) {
    return std::shared_ptr<Base>(object, converted);  // shares ownership of the whole object
  } catch (...) {
  }
  return nullptr;
}

}  // namespace platform
