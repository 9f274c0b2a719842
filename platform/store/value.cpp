/*
 * Holds Value's out-of-line parts: the text names of attribute types; the constructors that leave
 * a NaN number, a NaN date or an ObjectId that tests false absent; and description(), which
 * renders each kind for messages.
 */
#include "platform/store/value.h"

#include <cmath>
#include <cstdio>

namespace platform {

std::string_view attributeTypeName(AttributeType type) {
  switch (type) {
    case AttributeType::String: return "string";
    case AttributeType::Bool: return "bool";
    case AttributeType::Integer: return "integer";
    case AttributeType::Integer64: return "integer64";
    case AttributeType::Double: return "double";
    case AttributeType::Date: return "date";
    case AttributeType::Binary: return "binary";
  }
  // Reached only for a value outside the enumerators.
  return "unknown";
}

Value::Value(double number) {
  if (!std::isnan(number)) storage_ = number;
}

Value::Value(Date date) {
  // A NaN date is absent too, just like a NaN double.
  if (!std::isnan(date.secondsSince1970())) storage_ = date;
}

Value::Value(ObjectId id) {
  // An ObjectId that converts to false leaves the value absent.
  if (id) storage_ = std::move(id);
}

bool Value::isNumeric() const {
  const auto k = kind();
  return k == Kind::Bool || k == Kind::Integer || k == Kind::Double;
}

std::string Value::description() const {
  char buffer[64];
  switch (kind()) {
    case Kind::Absent: return "nil";
    case Kind::String: {
      std::string out = "\"";
      for (char c : *string()) {
        // Quotes and backslashes are escaped with a backslash: a"b becomes "a\"b".
        if (c == '"' || c == '\\') out += '\\';
        out += c;
      }
      return out + "\"";
    }
    case Kind::Bool: return *boolean() ? "YES" : "NO";
    case Kind::Integer: return std::to_string(*integer());
    case Kind::Double:
      // %.17g prints enough digits to read the same double back: 0.1 prints as
      // 0.10000000000000001.
      std::snprintf(buffer, sizeof buffer, "%.17g", *real());
      return buffer;
    case Kind::Date:
      std::snprintf(buffer, sizeof buffer, "date(%.17g)", date()->secondsSince1970());
      return buffer;
    case Kind::Binary: return "<" + std::to_string(bytes()->size()) + " bytes>";
    case Kind::Object: return object()->description();
  }
  // Reached only for a kind outside the enumerators.
  return "?";
}

}  // namespace platform
