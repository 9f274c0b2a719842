// The schema files as read: a subset of the proto2 language (messages, groups, enumerations,
// extension ranges, imports and a few options), before names are resolved.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace pbgen {

struct Location {
  std::string file;
  int line = 0;
  int column = 0;
};

// A mistake in a schema, reported as "<file>:<line>:<column>: <message>".
class SchemaError : public std::runtime_error {
 public:
  SchemaError(const Location& location, const std::string& message)
      : std::runtime_error(location.file + ":" + std::to_string(location.line) + ":" +
                           std::to_string(location.column) + ": " + message) {}
};

// A constant on the right of "=" in an option: an identifier (true, false, inf, nan, an enum
// value), an integer, a floating-point number or a string.
struct Constant {
  enum class Kind { Identifier, Integer, Float, String };
  Kind kind = Kind::Integer;
  Location location;
  bool negative = false;       // a leading "-"
  std::uint64_t integer = 0;   // Integer: the magnitude
  double floating = 0;         // Float: the magnitude
  std::string text;            // Identifier: the name; String: the bytes after unescaping
};

enum class Label { Optional, Required, Repeated };

struct MessageDecl;

struct FieldDecl {
  Location location;
  Label label = Label::Optional;
  std::string typeName;  // a scalar type's keyword, or the (possibly dotted) name of a message or enum
  std::string name;      // for a group: the group's type name
  bool isGroup = false;
  std::int64_t number = 0;
  std::optional<Constant> defaultValue;
  bool packed = false;
};

struct EnumValueDecl {
  Location location;
  std::string name;
  std::int64_t number = 0;
};

struct EnumDecl {
  Location location;
  std::string name;
  bool allowAlias = false;
  std::vector<EnumValueDecl> values;
};

// Extension numbers from `start` up to, not including, `end`.
struct ExtensionRangeDecl {
  Location location;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  bool toMax = false;  // written "to max"
};

struct MessageDecl {
  Location location;
  std::string name;
  std::vector<FieldDecl> fields;
  std::vector<MessageDecl> messages;  // nested messages, groups' types included
  std::vector<EnumDecl> enums;
  std::vector<ExtensionRangeDecl> ranges;
  bool messageSetWireFormat = false;
};

// `extend <extendee> { fields }` at file level: extensions of another message.
struct ExtendDecl {
  Location location;
  std::string extendee;  // the (possibly dotted) name of the extended message
  std::vector<FieldDecl> fields;
};

struct FileDecl {
  std::string path;  // relative to its import folder, as other files import it
  std::string package;
  std::string classPrefix;  // option objc_class_prefix
  std::vector<std::pair<Location, std::string>> imports;
  std::vector<MessageDecl> messages;
  std::vector<EnumDecl> enums;
  std::vector<ExtendDecl> extends;
};

}  // namespace pbgen
