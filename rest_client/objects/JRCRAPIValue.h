// The values API objects hand out and take in: nothing, a JSON value (string, number, boolean, the
// JSON null, or a container kept as it was stored), an API object, a date-time, or an array of such
// values. Objects, date-times and arrays are held by reference, so a getter can hand out the very
// array or object a setter was given. Not synchronised: a value is used by one thread at a time, as
// the object it came from.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/base/json_value.h"

class JRCRObject;
class JRCRDateTime;
class JRCRArray;

// Stands for the JSON null where a typed setter takes a value.
struct JRCRNull {};
inline constexpr JRCRNull kJRCRNull{};

class JRCRAPIValue {
 public:
  JRCRAPIValue() = default;  // nothing
  JRCRAPIValue(JRCRNull) : value_(platform::json::Value()) {}
  JRCRAPIValue(const platform::json::Value& value) : value_(std::in_place_type<platform::json::Value>, value) {}
  JRCRAPIValue(platform::json::Value&& value)
      : value_(std::in_place_type<platform::json::Value>, std::move(value)) {}
  JRCRAPIValue(std::string value) : value_(platform::json::Value(std::move(value))) {}
  JRCRAPIValue(const char* value) : value_(platform::json::Value(value)) {}
  // A null pointer gives nothing.
  JRCRAPIValue(std::shared_ptr<JRCRObject> object);
  template <class T>
    requires(std::is_base_of_v<JRCRObject, T> && !std::is_same_v<T, JRCRObject>)
  JRCRAPIValue(std::shared_ptr<T> object) : JRCRAPIValue(std::shared_ptr<JRCRObject>(std::move(object))) {}
  JRCRAPIValue(std::shared_ptr<JRCRDateTime> dateTime);
  JRCRAPIValue(std::shared_ptr<JRCRArray> array);

  bool isNone() const { return value_.index() == 0; }
  // The JSON null.
  bool isNull() const;
  const platform::json::Value* json() const { return std::get_if<platform::json::Value>(&value_); }
  const std::string* string() const;
  const std::shared_ptr<JRCRObject>* object() const { return std::get_if<std::shared_ptr<JRCRObject>>(&value_); }
  // The object when it is a T (or derives from it).
  // (Defined in JRCRObject.h.)
  template <class T>
  std::shared_ptr<T> objectAs() const;
  const std::shared_ptr<JRCRDateTime>* dateTime() const { return std::get_if<std::shared_ptr<JRCRDateTime>>(&value_); }
  const std::shared_ptr<JRCRArray>* array() const { return std::get_if<std::shared_ptr<JRCRArray>>(&value_); }

  // Same kind and same content: JSON values compare deeply, objects by isEqual, date-times by
  // value, arrays element by element.
  friend bool operator==(const JRCRAPIValue& a, const JRCRAPIValue& b);

 private:
  std::variant<std::monostate, platform::json::Value, std::shared_ptr<JRCRObject>, std::shared_ptr<JRCRDateTime>,
               std::shared_ptr<JRCRArray>>
      value_;
};

// A mutable array of API values, shared by reference.
class JRCRArray : public std::vector<JRCRAPIValue> {
 public:
  using std::vector<JRCRAPIValue>::vector;
};

std::shared_ptr<JRCRArray> JRCRMakeArray(std::initializer_list<JRCRAPIValue> values = {});
