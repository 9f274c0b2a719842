// Reading the notes API's wire values into store values, shared by the merges. Internal to the
// node sync.
#pragma once

#include <charconv>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Source/Service/Notes/JRCRNotesObjects.h"
#include "Source/Util/NTRDate.h"
#include "platform/base/date.h"
#include "platform/base/optional_text.h"
#include "rest_client/JRCRDateTime.h"

namespace ntr_sync_wire {

inline std::optional<std::string> stringOrAbsent(const JRCRPropertyValue<std::string>& value) {
  return value ? std::optional<std::string>(value.value()) : std::nullopt;
}

// The date of a date-time field read as its instant (its `...AsDate()` reader, which builds no
// date-time value), or the empty date when the field is absent or holds no date.
inline platform::Date dateOrEmpty(const std::optional<platform::Date>& date) {
  return date.value_or(NTRDate::emptyDate());
}

// A decimal integer text, or nothing when the text is not one.
inline std::optional<std::int64_t> integerOfText(const std::string& text) {
  std::int64_t value = 0;
  const auto* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end || text.empty()) return std::nullopt;
  return value;
}

// A number field as an integer: a JSON integer, or a decimal string (64-bit numbers often travel
// as strings); nothing for anything else, absence included.
inline std::optional<std::int64_t> integerOrAbsent(const JRCRPropertyValue<platform::json::Value>& value) {
  const auto* json = value.raw().json();
  if (json == nullptr) return std::nullopt;
  if (auto integer = json->int64()) return integer;
  if (const auto* text = json->string()) return integerOfText(*text);
  return std::nullopt;
}

// A boolean field: absent stays absent; otherwise as JRCRNotesBoolean reads the member.
inline std::optional<bool> booleanOrAbsent(const JRCRObject& object, const JRCRPropertyValue<platform::json::Value>& value,
                                           std::string_view member) {
  const auto* json = value.raw().json();
  if (json == nullptr || json->isNull()) return std::nullopt;
  return JRCRNotesBoolean(object, member);
}

}  // namespace ntr_sync_wire
