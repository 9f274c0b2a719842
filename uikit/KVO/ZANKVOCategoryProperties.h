// Properties that the kit adds to platform classes it cannot change (a navigation item's maximum
// title scale factor, say): stored beside the object, announced with will/didChangeValueForKey, and
// read here by class and key. The KVO forwarder reads a key through zan_valueForKey, so such a key
// can be forwarded like a declared one.
//
// Threads: any; registration is meant for start-up or first use.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <typeindex>

#include "platform/ui/observe/observable_object.h"

// Registers `getter` for `key` on objects of type T (and its subclasses). Registering again replaces.
void ZANRegisterCategoryProperty(std::string key, std::function<bool(const platform::ui::ObservableObject&)> appliesTo,
                                 std::function<platform::ui::PropertyValue(const platform::ui::ObservableObject&)> getter);
template <class T, class Getter>
void ZANRegisterCategoryProperty(std::string key, Getter getter) {
  ZANRegisterCategoryProperty(
      std::move(key), [](const platform::ui::ObservableObject& object) { return dynamic_cast<const T*>(&object) != nullptr; },
      [getter](const platform::ui::ObservableObject& object) { return getter(static_cast<const T&>(object)); });
}

// Whether `key` is a kit-added property of `object`.
bool ZANIsCategoryProperty(const platform::ui::ObservableObject& object, std::string_view key);
// The kit-added property's value, else key-value coding's.
platform::ui::PropertyValue zan_valueForKey(const platform::ui::ObservableObject& object, std::string_view key);
