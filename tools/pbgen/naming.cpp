/*
 * Turns schema names into the identifiers of generated code, checks those identifiers against C++
 * keywords and inherited message members, and encodes small lookup tables. lowerCamelCase,
 * upperCamelCase and fileCamelCase build identifiers. derivedFieldTextName and
 * derivedEnumValueTextName run the reverse rule, giving the text-format name that would be
 * recomputed from an identifier. Where that result differs from the schema's real name, the real
 * name can go into a compactTextFormatTable. Every case change here touches ASCII letters only.
 */
#include "naming.h"

#include <cctype>
#include <set>

namespace pbgen {
namespace {

// Plain ASCII range checks, not std::isupper, so the result never depends on the locale; any other
// byte, such as part of a UTF-8 character, passes through unchanged.
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isLower(char c) { return c >= 'a' && c <= 'z'; }
char toUpper(char c) { return isLower(c) ? static_cast<char>(c - 'a' + 'A') : c; }
char toLower(char c) { return isUpper(c) ? static_cast<char>(c - 'A' + 'a') : c; }

bool endsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Writes 7 bits per byte, lowest first, and sets the high bit on every byte but the last. The cast
// keeps only the low 8 bits, so value | 0x80 is the low 7 bits plus the continuation bit. Example
// for 300 (0x12C): first 0xAC, then 300 >> 7 = 2 gives 0x02.
void appendVarint(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
  while (value >= 0x80) {
    bytes.push_back(static_cast<std::uint8_t>(value | 0x80));
    value >>= 7;
  }
  bytes.push_back(static_cast<std::uint8_t>(value));
}

}  // namespace

// A leading underscore sets no capital, because the result is still empty: "_foo" becomes "foo".
// Repeated or trailing underscores are dropped. A digit after an underscore stays as it is, so
// "http_2_port" becomes "http2Port".
std::string lowerCamelCase(const std::string& name) {
  std::string result;
  bool upperNext = false;
  for (char c : name) {
    if (c == '_') {
      // Capitalising only when something has already been written keeps the first word's first
      // letter as written.
      upperNext = !result.empty();
      continue;
    }
    result += upperNext ? toUpper(c) : c;
    upperNext = false;
  }
  return result;
}

// Every letter except a word's first is lower-cased, so all-capital names lose their capitals:
// "IOS" becomes "Ios". A digit at a word start is kept: "EVDO_0" becomes "Evdo0".
std::string upperCamelCase(const std::string& name) {
  std::string result;
  bool wordStart = true;
  for (char c : name) {
    if (c == '_') {
      wordStart = true;
      continue;
    }
    result += wordStart ? toUpper(c) : toLower(c);
    wordStart = false;
  }
  return result;
}

// Splits at every character that is not a letter or digit, not only '_'. Unlike upperCamelCase, it
// leaves the letters inside a word unchanged. Example: "log_event-v2" becomes "LogEventV2".
std::string fileCamelCase(const std::string& stem) {
  std::string result;
  bool wordStart = true;
  for (char c : stem) {
    // The cast to unsigned char keeps negative char values, such as bytes of UTF-8 text, inside
    // the range std::isalnum accepts.
    if (!std::isalnum(static_cast<unsigned char>(c))) {
      wordStart = true;
      continue;
    }
    result += wordStart ? toUpper(c) : c;
    wordStart = false;
  }
  return result;
}

bool isCppKeyword(const std::string& name) {
  // A function-local static, so the set is built once, on first use. It includes the alternative
  // tokens such as "and" and "xor_eq".
  static const std::set<std::string> keywords = {
      "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break", "case", "catch",
      "char", "char8_t", "char16_t", "char32_t", "class", "compl", "concept", "const", "consteval", "constexpr",
      "constinit", "const_cast", "continue", "co_await", "co_return", "co_yield", "decltype", "default", "delete",
      "do", "double", "dynamic_cast", "else", "enum", "explicit", "export", "extern", "false", "float", "for",
      "friend", "goto", "if", "inline", "int", "long", "mutable", "namespace", "new", "noexcept", "not", "not_eq",
      "nullptr", "operator", "or", "or_eq", "private", "protected", "public", "register", "reinterpret_cast",
      "requires", "return", "short", "signed", "sizeof", "static", "static_assert", "static_cast", "struct",
      "switch", "template", "this", "thread_local", "throw", "true", "try", "typedef", "typeid", "typename",
      "union", "unsigned", "using", "virtual", "void", "volatile", "wchar_t", "while", "xor", "xor_eq"};
  return keywords.count(name) != 0;
}

// Exact, case-sensitive matches only: "Build" and "class_" are not reserved.
bool isReservedName(const std::string& name) {
  static const std::set<std::string> members = {
      // members every generated message inherits or declares
      "build", "builder", "catchingParseErrors", "className", "clear", "clearAutocreator", "clearValueForField",
      "copy", "copyFieldsInto", "data", "delimitedData", "description", "descriptor", "extensionRegistry",
      "extensionsSerializedSize", "fieldAt", "hasValueForField", "hash", "internalClear", "isEqual",
      "isInitialized", "mergeDelimitedFromCodedInputStream", "mergeFrom", "mergeFromCodedInputStream",
      "mergeFromData", "mergeUnknownFields", "message", "messageDescriptor", "messageStorage",
      "messageStorageBytes_", "mutableCopy", "mutableUnknownFields", "newMessageWithAutocreator",
      "parseDelimitedFromCodedInputStream", "parseFromCodedInputStream", "parseFromData", "parseMessageSet",
      "parseUnknownField", "pbClass", "pbMutableArray", "performSelector", "resolveInstanceMethod",
      "serializedSize", "setUnknownFields", "setValueForField", "shared_from_this", "unknownFields",
      "valueForField", "wasAutocreatedBy", "weak_from_this", "writeDelimitedToCodedOutputStream",
      "writeDelimitedToOutputStream", "writeExtensionsToCodedOutputStream", "writeField",
      "writeToCodedOutputStream", "writeToOutputStream",
      "addExtension", "checkExtension", "clearExtension", "clearExtensions", "copyExtensionsInto",
      "extensionValues", "extensionsCurrentlySet", "extensionsEqual", "extensionsInitialized", "getExistingExtension",
      "getExtension", "hasExtension", "mergeExtensionsFrom", "setExtension", "sortedExtensionsInUse"};
  return isCppKeyword(name) || members.count(name) != 0;
}

// The steps run in a fixed order: drop "Array" (repeated only), then drop "_p", then either
// capitalise (group) or split at capitals. "testCodeArray" becomes "testCode" and then
// "test_code". Digits start no word, so "http2Port" becomes "http2_port", not "http_2_port".
std::string derivedFieldTextName(const std::string& accessor, bool repeated, bool group) {
  std::string name = accessor;
  // 5 is the length of "Array". A non-repeated accessor keeps the suffix.
  if (repeated && endsWith(name, "Array")) name.resize(name.size() - 5);
  if (endsWith(name, "_p")) name.resize(name.size() - 2);
  if (group) {
    // A group only has its first letter raised and is not split: "itemArray" becomes "item" and
    // then "Item".
    if (!name.empty()) name[0] = toUpper(name[0]);
    return name;
  }
  std::string result;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (i > 0 && isUpper(name[i])) {
      result += '_';
      result += toLower(name[i]);
    } else {
      result += name[i];
    }
  }
  return result;
}

// Upper-cases everything and inserts '_' before each capital after the first character. Digits
// start no word, so "Evdo0" becomes "EVDO0", not "EVDO_0".
std::string derivedEnumValueTextName(const std::string& shortName) {
  std::string result;
  for (std::size_t i = 0; i < shortName.size(); ++i) {
    if (i > 0 && isUpper(shortName[i])) result += '_';
    result += toUpper(shortName[i]);
  }
  return result;
}

// Entries are written in the order given, with no sorting and no check for duplicates. Example:
// {{6, "ab"}, {300, "c"}} gives 02, 06 00 'a' 'b' 00, AC 02 00 'c' 00.
std::vector<std::uint8_t> compactTextFormatTable(const std::vector<std::pair<std::uint32_t, std::string>>& entries) {
  std::vector<std::uint8_t> table;
  appendVarint(table, static_cast<std::uint32_t>(entries.size()));
  for (const auto& [key, name] : entries) {
    appendVarint(table, key);
    table.push_back(0);
    table.insert(table.end(), name.begin(), name.end());
    table.push_back(0);
  }
  return table;
}

}  // namespace pbgen
