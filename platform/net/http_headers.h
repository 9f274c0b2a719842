// HTTP header fields: names compared without case, the first spelling of a name kept, fields in the
// order they were first set. A name that a response repeats keeps each value; value() joins them.
#pragma once

#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

namespace detail {
// equalsIgnoringCase for texts of equal length that differ in their bytes.
bool equalsIgnoringCaseSameLength(std::string_view a, std::string_view b);
}  // namespace detail

// ASCII case-insensitive comparison of header names, schemes and host names. Texts of different
// lengths (most pairs a search compares) are told apart without a call, and texts spelled alike
// (most names that match) by a plain comparison, which the compiler does in place for a literal.
inline bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0 ||
                                  detail::equalsIgnoringCaseSameLength(a, b));
}
std::string asciiLowercase(std::string_view text);

// The fields that carry credentials ("Authorization", "Cookie", "Proxy-Authorization"): they never
// travel to another origin and never go into files.
bool isCredentialHeaderField(std::string_view name);

class HttpHeaderFields {
 public:
  // A field's first value is held in place: most fields have one, and a vector for it would cost
  // an allocation more per field.
  struct Field {
    Field() = default;
    // The name is copied once, straight from the text it came in.
    Field(std::string_view name, std::string&& value) : name(name), value(std::move(value)) {}

    std::string name;
    std::string value;              // the first value
    std::vector<std::string> more;  // the values after it, in order received

    std::size_t valueCount() const { return 1 + more.size(); }
    // Calls `visit` with each value in order received.
    template <class Visit>
    void forEachValue(Visit&& visit) const {
      visit(value);
      for (const auto& next : more) visit(next);
    }
  };

  HttpHeaderFields() = default;
  HttpHeaderFields(std::initializer_list<std::pair<std::string, std::string>> fields);

  // The field's values joined with ", ", or nothing when absent.
  std::optional<std::string> value(std::string_view name) const;
  // Every value of the field, in order received.
  std::vector<std::string> values(std::string_view name) const;
  bool contains(std::string_view name) const { return find(name) != nullptr; }
  // The field itself, read in place; null when absent. Valid until the fields change.
  const Field* field(std::string_view name) const { return find(name); }

  // Replaces the field (a new field goes last).
  void set(std::string_view name, std::string value);
  // Adds one more value to the field.
  void add(std::string_view name, std::string value);
  void remove(std::string_view name);

  // Each field as (name, joined value), in order.
  std::vector<std::pair<std::string, std::string>> all() const;
  const std::vector<Field>& fields() const { return fields_; }
  bool empty() const { return fields_.empty(); }
  std::size_t size() const { return fields_.size(); }

  bool operator==(const HttpHeaderFields& other) const;

 private:
  const Field* find(std::string_view name) const;
  Field* find(std::string_view name);
  // Appends a new field; the first one makes room for a few.
  void append(std::string_view name, std::string&& value);
  std::vector<Field> fields_;
};

}  // namespace platform
