/*
 * Stores HTTP header fields in a vector, one Field per name, in the order each name first arrived.
 * Lookup is a linear, case-insensitive scan in find(), which every other member goes through.
 * set() replaces all of a field's values, add() appends to its `more` list, and value() joins them
 * with ", ". Equality matches fields by name and ignores their order.
 */
#include "platform/net/http_headers.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

namespace detail {
// The caller must pass texts of equal length; equalsIgnoringCase checks the sizes before calling.
bool equalsIgnoringCaseSameLength(std::string_view a, std::string_view b) {
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && lower(a[i]) != lower(b[i])) return false;
  return true;
}
}  // namespace detail

std::string asciiLowercase(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = lower(c);
  return result;
}

bool isCredentialHeaderField(std::string_view name) {
  return equalsIgnoringCase(name, "Authorization") || equalsIgnoringCase(name, "Cookie") ||
         equalsIgnoringCase(name, "Proxy-Authorization");
}

HttpHeaderFields::HttpHeaderFields(std::initializer_list<std::pair<std::string, std::string>> fields) {
  for (const auto& [name, value] : fields) set(name, value);
}

const HttpHeaderFields::Field* HttpHeaderFields::find(std::string_view name) const {
  for (const auto& field : fields_)
    if (field.name.size() == name.size() && equalsIgnoringCase(field.name, name)) return &field;
  return nullptr;
}

HttpHeaderFields::Field* HttpHeaderFields::find(std::string_view name) {
  // Casting away const is valid here because the object itself is not const.
  return const_cast<Field*>(static_cast<const HttpHeaderFields*>(this)->find(name));
}

std::optional<std::string> HttpHeaderFields::value(std::string_view name) const {
  const Field* field = find(name);
  if (!field) return std::nullopt;
  // A single value is returned as it is; values "a" and "b" give "a, b".
  if (field->more.empty()) return field->value;
  std::string joined;
  field->forEachValue([&](const std::string& v) {
    if (!joined.empty()) joined += ", ";
    joined += v;
  });
  return joined;
}

std::vector<std::string> HttpHeaderFields::values(std::string_view name) const {
  const Field* field = find(name);
  std::vector<std::string> result;
  if (!field) return result;
  result.reserve(field->valueCount());
  field->forEachValue([&](const std::string& value) { result.push_back(value); });
  return result;
}

void HttpHeaderFields::append(std::string_view name, std::string&& value) {
  // Room for a request's few fields or a short response's; a longer list grows from there.
  if (fields_.empty()) fields_.reserve(4);
  fields_.emplace_back(name, std::move(value));
}

void HttpHeaderFields::set(std::string_view name, std::string value) {
  if (Field* field = find(name)) {
    field->value = std::move(value);
    // Clearing `more` makes set() drop the values that add() appended earlier.
    field->more.clear();
  } else {
    append(name, std::move(value));
  }
}

void HttpHeaderFields::add(std::string_view name, std::string value) {
  if (Field* field = find(name)) {
    field->more.push_back(std::move(value));
  } else {
    append(name, std::move(value));
  }
}

void HttpHeaderFields::remove(std::string_view name) {
  // Because set() and add() look a name up before appending, at most one field matches.
  std::erase_if(fields_, [&](const Field& field) { return equalsIgnoringCase(field.name, name); });
}

std::vector<std::pair<std::string, std::string>> HttpHeaderFields::all() const {
  std::vector<std::pair<std::string, std::string>> result;
  result.reserve(fields_.size());
  // Dereferencing is valid because the field was just found by its own name.
  for (const auto& field : fields_) result.emplace_back(field.name, *value(field.name));
  return result;
}

bool HttpHeaderFields::operator==(const HttpHeaderFields& other) const {
  // Names are unique within each object, so equal sizes plus a match for every field means both
  // hold the same names, in any order.
  if (size() != other.size()) return false;
  for (const auto& field : fields_) {
    const Field* match = other.find(field.name);
    if (!match || match->value != field.value || match->more != field.more) return false;
  }
  return true;
}

}  // namespace platform
