/*
 * Keeps a process-wide list of kit-added keys, each with a type test and a getter, guarded by one
 * mutex. Registering replaces by key. A lookup takes the first entry whose key matches and whose
 * test accepts the object, and a read with no such entry falls back to the object's own key-value
 * coding.
 */
#include "uikit/KVO/ZANKVOCategoryProperties.h"

#include <mutex>
#include <vector>

namespace {

struct CategoryProperty {
  std::string key;
  std::function<bool(const platform::ui::ObservableObject&)> appliesTo;
  std::function<platform::ui::PropertyValue(const platform::ui::ObservableObject&)> getter;
};

std::mutex registryLock;
std::vector<CategoryProperty>& registry() {
  static std::vector<CategoryProperty> properties;
  return properties;
}

const CategoryProperty* find(const platform::ui::ObservableObject& object, std::string_view key) {
  for (const auto& property : registry())
    if (property.key == key && property.appliesTo(object)) return &property;
  return nullptr;
}

}  // namespace

void ZANRegisterCategoryProperty(std::string key, std::function<bool(const platform::ui::ObservableObject&)> appliesTo,
                                 std::function<platform::ui::PropertyValue(const platform::ui::ObservableObject&)> getter) {
  std::lock_guard lock(registryLock);
  // The match is on the key alone, so a key keeps one entry whatever type an earlier registration
  // applied to.
  std::erase_if(registry(), [&](const CategoryProperty& property) { return property.key == key; });
  registry().push_back({std::move(key), std::move(appliesTo), std::move(getter)});
}

bool ZANIsCategoryProperty(const platform::ui::ObservableObject& object, std::string_view key) {
  std::lock_guard lock(registryLock);
  return find(object, key) != nullptr;
}

platform::ui::PropertyValue zan_valueForKey(const platform::ui::ObservableObject& object, std::string_view key) {
  std::function<platform::ui::PropertyValue(const platform::ui::ObservableObject&)> getter;
  {
    std::lock_guard lock(registryLock);
    // The getter is copied out because the pointer from find can dangle once a later registration
    // reshapes the vector; it then runs after the lock is released.
    if (auto* property = find(object, key)) getter = property->getter;
  }
  return getter ? getter(object) : object.valueForKey(key);
}
