// The value of a declared property as key-value coding and observing see it: null, a JSON-like value
// (numbers, booleans, strings, shared arrays and objects of platform/base's JSON model), an
// observable object, or any other copyable C++ value (a point, a colour, ...).
//
// Values are cheap to copy (objects and JSON containers are shared, not copied). Not synchronised:
// a value may be read from several threads, but not changed while another thread reads it.
#pragma once

#include <any>
#include <concepts>
#include <cstddef>
#include <new>
#include <typeinfo>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>

#include "platform/base/json_value.h"

namespace platform::ui {

class ObservableObject;

class PropertyValue {
 public:
  PropertyValue() = default;  // null
  PropertyValue(std::nullptr_t) {}
  PropertyValue(json::Value value);
  PropertyValue(bool value) : PropertyValue(json::Value(value)) {}
  template <class T>
    requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>)
  PropertyValue(T value) : PropertyValue(json::Value(value)) {}
  PropertyValue(const char* value) : PropertyValue(json::Value(value)) {}
  PropertyValue(std::string value) : PropertyValue(json::Value(std::move(value))) {}
  // A null pointer gives the null value.
  template <class T>
    requires std::is_base_of_v<ObservableObject, T>
  PropertyValue(std::shared_ptr<T> object) {
    if (object) data_.template emplace<2>(std::move(object));
  }
  // Any other value, stored by copy and read back with `as<T>()`.
  template <class T>
  static PropertyValue of(T value) {
    PropertyValue result;
    if constexpr (isSmall<T>()) {
      // Points, sizes, rects and the like are kept in place: observers read them on every change.
      auto& small = result.data_.template emplace<Small>();
      small.type = &typeid(T);
      if constexpr (std::equality_comparable<T>)
        small.equal = [](const void* a, const void* b) { return *static_cast<const T*>(a) == *static_cast<const T*>(b); };
      ::new (static_cast<void*>(small.bytes)) T(std::move(value));
    } else {
      bool (*equal)(const std::any&, const std::any&) = nullptr;
      if constexpr (std::equality_comparable<T>)
        equal = [](const std::any& a, const std::any& b) { return *std::any_cast<T>(&a) == *std::any_cast<T>(&b); };
      result.data_ = Other{std::any(std::move(value)), equal};
    }
    return result;
  }

  bool isNull() const;
  // The JSON-like value; null when the value holds an object or another type.
  const json::Value& json() const;
  // The object; null when the value holds none.
  const std::shared_ptr<ObservableObject>& object() const;
  template <class T>
  std::shared_ptr<T> objectAs() const {
    return std::dynamic_pointer_cast<T>(object());
  }
  // The stored value of type T, or null when the value holds something else.
  template <class T>
  const T* as() const {
    if constexpr (isSmall<T>()) {
      auto* small = std::get_if<Small>(&data_);
      if (!small || *small->type != typeid(T)) return nullptr;
      return std::launder(reinterpret_cast<const T*>(small->bytes));
    } else {
      auto* other = std::get_if<Other>(&data_);
      return other ? std::any_cast<T>(&other->value) : nullptr;
    }
  }

  // Null equals null; JSON values compare by content, objects by identity, other values only when
  // they are both of one type with operator==, which `of` records.
  friend bool operator==(const PropertyValue& a, const PropertyValue& b);

 private:
  struct Other {
    std::any value;
    bool (*equal)(const std::any&, const std::any&);  // null for a type without operator==
  };
  // A trivially copyable value of at most kSmallSize bytes, stored in place of an allocation.
  static constexpr std::size_t kSmallSize = 32;
  template <class T>
  static constexpr bool isSmall() {
    return std::is_trivially_copyable_v<T> && sizeof(T) <= kSmallSize && alignof(T) <= alignof(std::max_align_t);
  }
  struct Small {
    alignas(std::max_align_t) unsigned char bytes[kSmallSize];
    const std::type_info* type;
    bool (*equal)(const void*, const void*);  // null for a type without operator==
  };
  std::variant<std::monostate, json::Value, std::shared_ptr<ObservableObject>, Other, Small> data_;
};

}  // namespace platform::ui
