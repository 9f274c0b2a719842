// How schema names become the names of generated classes, accessors and enumeration values, the
// text-format names the runtime derives from them, and the compact tables that give the
// text-format names those rules would get wrong.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pbgen {

// "event_time_ms" → "eventTimeMs": underscores dropped, the letter after each upper-cased, the
// first word left as written.
std::string lowerCamelCase(const std::string& name);
// "LOG_HEADER_ONLY" → "LogHeaderOnly", "EVDO_0" → "Evdo0": each word capitalised, the rest lower-cased.
std::string upperCamelCase(const std::string& name);
// "test_messages" → "TestMessages": words split at anything but letters and digits, first letters upper-cased.
std::string fileCamelCase(const std::string& stem);

// C++ keywords and the names of generated messages' inherited members: accessors must avoid them.
bool isReservedName(const std::string& name);
// A C++ keyword or alternative token.
bool isCppKeyword(const std::string& name);

// The text-format name the runtime derives from an accessor name: "Array" dropped from repeated
// fields, "_p" dropped, then groups capitalised and other fields split at capitals
// ("eventTimeMs" → "event_time_ms").
std::string derivedFieldTextName(const std::string& accessor, bool repeated, bool group);
// The text-format name the runtime derives from a value's short name ("TypeDouble" → "TYPE_DOUBLE").
std::string derivedEnumValueTextName(const std::string& shortName);

// A compact text-format table: a varint entry count, then per entry a varint key, a byte 0, the
// name and a byte 0.
std::vector<std::uint8_t> compactTextFormatTable(const std::vector<std::pair<std::uint32_t, std::string>>& entries);

}  // namespace pbgen
