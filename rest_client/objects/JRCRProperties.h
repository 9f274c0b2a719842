// Typed C++ accessors of declared properties. Each macro defines a getter and a setter that reach
// the accessor the run-time resolution installs for their method names: it is looked up once, on
// the first call (under the C++ runtime's lock for static locals), and called directly afterwards.
// A macro names a property that its class (or a superclass) declares in its class definition; one
// that is not declared, or declared with another type, is a programming error at the first call.
//
//   class JRCRNotes_User : public JRCRObject {
//     JRCR_CLASS(JRCRNotes_User)
//    public:
//     JRCR_STRING_PROPERTY(email, setEmail)
//     JRCR_INT64_PROPERTY(quota, setQuota)
//   };
//
// Object-typed getters answer a JRCRPropertyValue, which tells an absent key from the JSON null,
// from a value of the declared type, and from a stored value of another kind (kept in raw()).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/base/assert.h"
#include "rest_client/JRCRDateTime.h"
#include "rest_client/objects/JRCRAPIValue.h"
#include "rest_client/objects/JRCRAccessors.h"
#include "rest_client/objects/JRCRObject.h"
#include "rest_client/objects/JRCRRuntimeCommon.h"

// How a property's API value is seen as T.
template <class T>
struct JRCRPropertyTraits;

template <>
struct JRCRPropertyTraits<std::string> {
  static bool has(const JRCRAPIValue& value) { return value.string() != nullptr; }
  static const std::string& get(const JRCRAPIValue& value) { return *value.string(); }
};

// Numbers (and booleans, which the API also sends as numbers) as JSON values.
template <>
struct JRCRPropertyTraits<platform::json::Value> {
  static bool has(const JRCRAPIValue& value) {
    const auto* json = value.json();
    return json && (json->isNumber() || json->isBool());
  }
  static const platform::json::Value& get(const JRCRAPIValue& value) { return *value.json(); }
};

template <>
struct JRCRPropertyTraits<std::shared_ptr<JRCRDateTime>> {
  static bool has(const JRCRAPIValue& value) { return value.dateTime() != nullptr; }
  static const std::shared_ptr<JRCRDateTime>& get(const JRCRAPIValue& value) { return *value.dateTime(); }
};

template <>
struct JRCRPropertyTraits<std::shared_ptr<JRCRArray>> {
  static bool has(const JRCRAPIValue& value) { return value.array() != nullptr; }
  static const std::shared_ptr<JRCRArray>& get(const JRCRAPIValue& value) { return *value.array(); }
};

template <class T>
  requires std::is_base_of_v<JRCRObject, T>
struct JRCRPropertyTraits<std::shared_ptr<T>> {
  // Checked without taking a reference: the getter's result is tested before it is read.
  static bool has(const JRCRAPIValue& value) {
    const auto* held = value.object();
    if (held == nullptr || *held == nullptr) return false;
    if constexpr (requires { T::staticClass(); }) {
      if (&(*held)->objectClass() == &T::staticClass()) return true;
    }
    return dynamic_cast<const T*>(held->get()) != nullptr;
  }
  static std::shared_ptr<T> get(const JRCRAPIValue& value) { return value.objectAs<T>(); }
};

template <class T>
class JRCRPropertyValue {
 public:
  explicit JRCRPropertyValue(JRCRAPIValue raw) : raw_(std::move(raw)) {}
  // Holds what `get` answers, built in place.
  template <class Get>
  JRCRPropertyValue(std::in_place_t, Get&& get) : raw_(get()) {}

  // The key is absent.
  bool isAbsent() const { return raw_.isNone(); }
  // The JSON null is stored (or was set).
  bool isNull() const { return raw_.isNull(); }
  // A value of the declared type.
  bool hasValue() const { return JRCRPropertyTraits<T>::has(raw_); }
  explicit operator bool() const { return hasValue(); }
  decltype(auto) value() const {
    PLATFORM_ASSERT(hasValue(), "The property holds no value of its declared type.");
    return JRCRPropertyTraits<T>::get(raw_);
  }
  decltype(auto) operator*() const { return value(); }
  T value_or(T fallback) const { return hasValue() ? T(JRCRPropertyTraits<T>::get(raw_)) : std::move(fallback); }
  const JRCRAPIValue& raw() const { return raw_; }

 private:
  JRCRAPIValue raw_;
};

// The accessor of `name` on the class whose body holds the macro, found at the first call.
#define JRCR_ACCESSOR_(name, row, isSetter)                                                                  \
  []() -> const JRCRAccessor& {                                                                             \
    static const JRCRAccessor& accessor =                                                                   \
        JRCRRuntimeCommon::requireAccessor(name, staticClass(), JRCRDynamicImpInfo::row, isSetter);          \
    return accessor;                                                                                        \
  }()

#define JRCR_SCALAR_PROPERTY_(getter, setter, Type, row, Get, Set)                                          \
  Type getter() const { return JRCRAccessors::Get(*this, JRCR_ACCESSOR_(#getter, row, false)); }            \
  void setter(Type value) { JRCRAccessors::Set(*this, JRCR_ACCESSOR_(#setter ":", row, true), value); }

#define JRCR_OBJECT_PROPERTY_(getter, setter, Type, row)                                                    \
  JRCRPropertyValue<Type> getter() const {                                                                  \
    return JRCRPropertyValue<Type>(std::in_place,                                                           \
                                   [this] { return JRCRAccessors::getObject(*this, JRCR_ACCESSOR_(#getter, row, false)); }); \
  }                                                                                                         \
  void setter(const JRCRAPIValue& value) {                                                                  \
    JRCRAccessors::setObject(*this, JRCR_ACCESSOR_(#setter ":", row, true), value);                          \
  }

// "Tq", "TQ", "Tf", "Td", "TB"
#define JRCR_INT64_PROPERTY(getter, setter) JRCR_SCALAR_PROPERTY_(getter, setter, std::int64_t, SignedInteger, getInt64, setInt64)
#define JRCR_UINT64_PROPERTY(getter, setter) JRCR_SCALAR_PROPERTY_(getter, setter, std::uint64_t, UnsignedInteger, getUInt64, setUInt64)
#define JRCR_FLOAT_PROPERTY(getter, setter) JRCR_SCALAR_PROPERTY_(getter, setter, float, Float, getFloat, setFloat)
#define JRCR_DOUBLE_PROPERTY(getter, setter) JRCR_SCALAR_PROPERTY_(getter, setter, double, Double, getDouble, setDouble)
#define JRCR_BOOL_PROPERTY(getter, setter) JRCR_SCALAR_PROPERTY_(getter, setter, bool, Boolean, getBool, setBool)
// "T@\"NSString\"", "T@\"NSNumber\"", "T@\"JRCRDateTime\"", "T@\"NSArray\"", "T@", "T@\"<Class>\""
#define JRCR_STRING_PROPERTY(getter, setter) JRCR_OBJECT_PROPERTY_(getter, setter, std::string, String)
#define JRCR_NUMBER_PROPERTY(getter, setter) JRCR_OBJECT_PROPERTY_(getter, setter, platform::json::Value, Number)
// A date-time property also reads as its instant alone, `<getter>AsDate()` (JRCRAccessors::getDate).
#define JRCR_DATETIME_PROPERTY(getter, setter)                                                              \
  JRCR_OBJECT_PROPERTY_(getter, setter, std::shared_ptr<JRCRDateTime>, DateTime)                           \
  std::optional<platform::Date> getter##AsDate() const {                                                    \
    return JRCRAccessors::getDate(*this, JRCR_ACCESSOR_(#getter, DateTime, false));                         \
  }
#define JRCR_ARRAY_PROPERTY(getter, setter) JRCR_OBJECT_PROPERTY_(getter, setter, std::shared_ptr<JRCRArray>, Array)
#define JRCR_ANY_PROPERTY(getter, setter) JRCR_OBJECT_PROPERTY_(getter, setter, JRCRAPIValue, AnyObject)
#define JRCR_CLASS_PROPERTY(getter, setter, Class) JRCR_OBJECT_PROPERTY_(getter, setter, std::shared_ptr<Class>, NamedObject)

template <>
struct JRCRPropertyTraits<JRCRAPIValue> {
  static bool has(const JRCRAPIValue& value) { return !value.isNone() && !value.isNull(); }
  static const JRCRAPIValue& get(const JRCRAPIValue& value) { return value; }
};
