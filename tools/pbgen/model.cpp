/*
 * Turns parsed schema declarations into models the emitter formats. loadFile reads and parses one
 * schema, loads its imports depth-first with a chain of open paths to catch cycles, and caches
 * each file by path. declare then enters every message and enum under its package-qualified name
 * in symbol maps shared by all loaded files, and resolve works out each message's fields (type,
 * flags, accessor, text name, default, storage offset) and the file's extensions. Models live in
 * deques, whose end insertions keep references valid, so the pointers held by symbols, fields and
 * files stay good as more files load.
 */
#include "model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

#include "naming.h"
#include "parser.h"

namespace pbgen {
namespace {

namespace fs = std::filesystem;

// Row flags, as the runtime defines them.
constexpr std::uint32_t kFlagRequired = 0x2;
// Each flag is a distinct bit that resolveMessage ORs into FieldModel::flags; the label sets
// exactly one of Required, Repeated or Optional.
constexpr std::uint32_t kFlagRepeated = 0x4;
constexpr std::uint32_t kFlagPackable = 0x8;
constexpr std::uint32_t kFlagOptional = 0x10;
// These high bits mark extra row data: a default value, a custom text name (set with a text-format
// table entry), and a flag set on every enum field.
constexpr std::uint32_t kFlagHasDefault = 0x100000;
constexpr std::uint32_t kFlagCustomTextName = 0x200000;
constexpr std::uint32_t kFlagEnumByName = 0x400000;

// Bytes of a shared reference in the storage, and its alignment (checked by the generated code).
constexpr std::uint64_t kObjectSlotSize = 16;

// Maps each scalar type keyword to its FieldType; resolveMessage and resolveExtensions look up any
// name missing here as a message or enum. Built once, on first call.
const std::map<std::string, FieldType>& scalarTypes() {
  static const std::map<std::string, FieldType> types = {
      {"bool", FieldType::Bool},         {"fixed32", FieldType::Fixed32}, {"sfixed32", FieldType::SFixed32},
      {"float", FieldType::Float},       {"fixed64", FieldType::Fixed64}, {"sfixed64", FieldType::SFixed64},
      {"double", FieldType::Double},     {"int32", FieldType::Int32},     {"int64", FieldType::Int64},
      {"sint32", FieldType::SInt32},     {"sint64", FieldType::SInt64},   {"uint32", FieldType::UInt32},
      {"uint64", FieldType::UInt64},     {"bytes", FieldType::Data},      {"string", FieldType::String}};
  return types;
}

// Numbers, bools and enums pass; the length-delimited types (bytes, string, message, group) cannot
// be packed.
bool isPackableType(FieldType type) {
  return type != FieldType::Data && type != FieldType::String && type != FieldType::Message && type != FieldType::Group;
}

// Bytes of a scalar slot.
std::uint64_t scalarWidth(FieldType type) {
  // Enums take 4 bytes like int32. Everything else falls to 8, object types included, so callers
  // test isObjectSlot before trusting this width.
  switch (type) {
    case FieldType::Bool: return 1;
    case FieldType::Fixed32: case FieldType::SFixed32: case FieldType::Float: case FieldType::Int32:
    case FieldType::SInt32: case FieldType::UInt32: case FieldType::Enum: return 4;
    default: return 8;
  }
}

// joinScope("", "Foo") is "Foo"; joinScope("pkg", "Foo") is "pkg.Foo".
std::string joinScope(const std::string& scope, const std::string& name) {
  return scope.empty() ? name : scope + "." + name;
}

// Reads the whole file as bytes; loadFile only passes a path that fs::exists confirmed.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// ---- default values ----

std::string hexFloat(double value, bool isFloat) {
  // NaN and infinity have no %a text that compiles as a C++ literal, so they become numeric_limits
  // expressions. Finite values use the exact hexadecimal form: 1.5 gives "0x1.8p+0", and
  // "0x1.8p+0f" for a float.
  if (std::isnan(value)) return isFloat ? "std::numeric_limits<float>::quiet_NaN()" : "std::numeric_limits<double>::quiet_NaN()";
  if (std::isinf(value)) {
    const std::string inf = isFloat ? "std::numeric_limits<float>::infinity()" : "std::numeric_limits<double>::infinity()";
    return value < 0 ? "-" + inf : inf;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%a", value);
  return std::string(text) + (isFloat ? "f" : "");
}

// The number a constant stands for, as a long double range check and as text, for integer types.
struct IntegerDefault {
  // Sign and magnitude are held apart so the whole uint64 range and the most negative int64 both
  // fit without overflow.
  bool negative;
  std::uint64_t magnitude;
};

// Only integer constants pass. A negated zero is recorded as non-negative, so "-0" is accepted by
// the unsigned types too.
IntegerDefault integerConstant(const Constant& constant, const FieldDecl& field) {
  if (constant.kind != Constant::Kind::Integer)
    throw SchemaError(constant.location, "the default of " + field.name + " must be an integer");
  return {constant.negative && constant.integer != 0, constant.integer};
}

std::string signedLiteral(const IntegerDefault& value, std::int64_t minimum, std::int64_t maximum,
                          const Constant& constant, bool is64) {
  // For negatives the limit is the magnitude of minimum, computed as -(minimum+1)+1 so the minimum
  // itself is never negated: for 32 bits, -(INT32_MIN+1) is 2147483647 and the limit is
  // 2147483648.
  const std::uint64_t limit = value.negative ? static_cast<std::uint64_t>(-(minimum + 1)) + 1 : static_cast<std::uint64_t>(maximum);
  if (value.magnitude > limit) throw SchemaError(constant.location, "default out of range");
  if (value.negative && value.magnitude == limit)  // the smallest value has no positive literal
    return is64 ? "INT64_MIN" : "INT32_MIN";
  // Other values print as digits, 64-bit ones wrapped: -5 gives "-5" for int32 and "INT64_C(-5)"
  // for int64.
  const std::string digits = std::to_string(value.magnitude);
  const std::string literal = (value.negative ? "-" : "") + digits;
  return is64 ? "INT64_C(" + literal + ")" : literal;
}

// Any negative value is refused. 32-bit literals get a "u" suffix and 64-bit ones a UINT64_C
// wrapper: 7 gives "7u" or "UINT64_C(7)".
std::string unsignedLiteral(const IntegerDefault& value, std::uint64_t maximum, const Constant& constant, bool is64) {
  if (value.negative || value.magnitude > maximum) throw SchemaError(constant.location, "default out of range");
  return is64 ? "UINT64_C(" + std::to_string(value.magnitude) + ")" : std::to_string(value.magnitude) + "u";
}

// Accepts an integer, a float, or the identifiers inf, infinity and nan. The parser's separate
// negative flag is applied last, so "-inf" yields negative infinity.
double floatingConstant(const Constant& constant, const FieldDecl& field) {
  double value = 0;
  if (constant.kind == Constant::Kind::Integer) {
    value = static_cast<double>(constant.integer);
  } else if (constant.kind == Constant::Kind::Float) {
    value = constant.floating;
  } else if (constant.kind == Constant::Kind::Identifier && (constant.text == "inf" || constant.text == "infinity")) {
    value = std::numeric_limits<double>::infinity();
  } else if (constant.kind == Constant::Kind::Identifier && constant.text == "nan") {
    value = std::numeric_limits<double>::quiet_NaN();
  } else {
    throw SchemaError(constant.location, "the default of " + field.name + " must be a number");
  }
  return constant.negative ? -value : value;
}

// A C++ string literal of the bytes, in octal escapes where needed.
std::string cppStringLiteral(const std::string& bytes) {
  std::string literal = "\"";
  for (unsigned char c : bytes) {
    if (c == '"' || c == '\\') {
      literal += '\\';
      literal += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F && c != '?') {
      literal += static_cast<char>(c);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\%03o", c);
      literal += escape;
    }
  }
  return literal + "\"";
}

}  // namespace

// Reads the flag that resolveMessage sets from the label, so it is meaningful only after that.
bool FieldModel::repeated() const { return (flags & kFlagRepeated) != 0; }
// Repeated fields of any type, strings, bytes, messages and groups each take a 16-byte
// shared-reference slot rather than an inline scalar; the storage layout in resolveMessage
// branches on this.
bool FieldModel::isObjectSlot() const {
  return repeated() || type == FieldType::Data || type == FieldType::String || isMessageType();
}

// ---- loading ----

const FileModel& SchemaSet::load(const std::string& path) {
  // Each top-level load starts with an empty import chain. A file that an earlier schema already
  // imported comes straight back from the cache.
  std::vector<std::string> chain;
  return loadFile(path, Location{path, 0, 0}, chain);
}

FileModel& SchemaSet::loadFile(const std::string& path, const Location& importedFrom, std::vector<std::string>& chain) {
  // The cache is checked before the chain, so a file reached by two import paths (a diamond) loads
  // once and is not taken for a cycle.
  if (const auto it = files_.find(path); it != files_.end()) return *it->second;
  // A path already on the chain is being imported from inside its own imports, e.g. a imports b
  // imports a; the error points at the import that closes the loop.
  if (std::find(chain.begin(), chain.end(), path) != chain.end())
    throw SchemaError(importedFrom, "import cycle through " + path);
  fs::path found;
  // Folders are tried in the order given, and the first that holds the path wins.
  for (const std::string& folder : importDirectories_) {
    if (fs::exists(fs::path(folder) / path)) {
      found = fs::path(folder) / path;
      break;
    }
  }
  if (found.empty()) throw SchemaError(importedFrom, "cannot find " + path + " in the import folders");
  // Kept absolute and normalized, in first-read order, which is the list the depfile gets.
  filesRead_.push_back(fs::absolute(found).lexically_normal().string());

  auto file = std::make_unique<FileModel>();
  file->decl = parseSchema(path, readFile(found));
  const fs::path relative(path);
  // For path "a/b_c.pbschema" the stem is "b_c" and headerPath is "a/b_c.pb.h"; the root class
  // joins the class prefix, the camel-cased stem and "Root".
  file->stem = relative.stem().string();
  file->headerPath = (relative.parent_path() / (file->stem + ".pb.h")).generic_string();
  file->rootClass = file->decl.classPrefix + fileCamelCase(file->stem) + "Root";

  // This path stays on the chain only while its own imports load, so only the current line of
  // imports counts toward a cycle.
  chain.push_back(path);
  for (const auto& [location, imported] : file->decl.imports)
    file->imports.push_back(&loadFile(imported, location, chain));
  chain.pop_back();

  // The reference is taken before the unique_ptr moves into the map; the FileModel itself does not
  // move, so the reference stays valid.
  FileModel& model = *file;
  files_.emplace(path, std::move(file));
  // Imports are fully declared and resolved by now, and every name of this file is declared before
  // any field resolves, so fields may name types declared later in the same file.
  declare(model);
  resolve(model);
  return model;
}

// ---- declaring names ----

void SchemaSet::declare(FileModel& file) {
  // Top-level messages and enums sit in the package scope and take the file's class prefix; nested
  // ones are reached through declareMessage.
  const std::string& package = file.decl.package;
  for (const MessageDecl& message : file.decl.messages) declareMessage(file, message, package, "");
  for (const EnumDecl& decl : file.decl.enums) declareEnum(file, decl, package, "", nullptr);
}

void SchemaSet::declareMessage(FileModel& file, const MessageDecl& decl, const std::string& scope,
                               const std::string& classScope) {
  // symbols_ spans every loaded file, so one full name declared in two files is rejected as
  // declared twice.
  const std::string fullName = joinScope(scope, decl.name);
  if (symbols_.count(fullName)) throw SchemaError(decl.location, fullName + " is declared twice");
  MessageModel& message = messageStore_.emplace_back();
  message.decl = &decl;
  message.file = &file;
  message.fullName = fullName;
  // Top-level classes are prefix plus name; nested ones join the enclosing class name with "_",
  // e.g. Outer_Inner.
  message.className = classScope.empty() ? file.decl.classPrefix + decl.name : classScope + "_" + decl.name;
  symbols_[fullName].message = &message;
  symbolFiles_[fullName] = &file;
  // messageOf_ lets resolveMessage find the model of a group's nested message from its
  // declaration.
  messageOf_[&decl] = &message;
  file.messages.push_back(&message);
  // Nested messages are declared right after their parent, depth-first, so file.messages lists
  // each parent before its children.
  for (const MessageDecl& nested : decl.messages) declareMessage(file, nested, fullName, message.className);
  for (const EnumDecl& nested : decl.enums) declareEnum(file, nested, fullName, message.className, &message);
}

void SchemaSet::declareEnum(FileModel& file, const EnumDecl& decl, const std::string& scope,
                            const std::string& classScope, MessageModel* owner) {
  const std::string fullName = joinScope(scope, decl.name);
  if (symbols_.count(fullName)) throw SchemaError(decl.location, fullName + " is declared twice");
  // Empty enums are refused because enum fields without a default take the first value.
  if (decl.values.empty()) throw SchemaError(decl.location, "enum " + decl.name + " has no values");
  EnumModel& model = enumStore_.emplace_back();
  model.decl = &decl;
  model.file = &file;
  model.fullName = fullName;
  model.className = classScope.empty() ? file.decl.classPrefix + decl.name : classScope + "_" + decl.name;
  std::set<std::string> names;
  std::set<std::int32_t> numbers;
  std::vector<std::pair<std::uint32_t, std::string>> textNames;
  for (const EnumValueDecl& value : decl.values) {
    EnumValueModel valueModel;
    valueModel.protoName = value.name;
    valueModel.shortName = upperCamelCase(value.name);
    valueModel.cppName = model.className + "_" + valueModel.shortName;
    valueModel.number = static_cast<std::int32_t>(value.number);
    // Uniqueness is checked on the derived short name the generated C++ uses, so two schema names
    // that derive the same short name are rejected.
    if (!names.insert(valueModel.shortName).second)
      throw SchemaError(value.location, "enum value " + value.name + " has the same name as another");
    // A repeated number is allowed only with allow_alias; the set still records every number seen.
    if (!numbers.insert(valueModel.number).second && !decl.allowAlias)
      throw SchemaError(value.location, "enum value " + value.name + " repeats a number; set option allow_alias = true");
    // Only values whose schema name differs from the name the runtime derives from the short name
    // go into the table, keyed by the value's index in declaration order.
    if (derivedEnumValueTextName(valueModel.shortName) != value.name)
      textNames.emplace_back(static_cast<std::uint32_t>(model.values.size()), value.name);
    model.values.push_back(std::move(valueModel));
  }
  // The table stays empty when every value's derived name matches.
  if (!textNames.empty()) model.textFormatTable = compactTextFormatTable(textNames);
  symbols_[fullName].enumeration = &model;
  symbolFiles_[fullName] = &file;
  file.enums.push_back(&model);
  // owner is non-null only for enums nested in a message, which then also lists the enum itself.
  if (owner != nullptr) owner->enums.push_back(&model);
}

// ---- resolving fields ----

// Looks a type name up the way protoc does: the first component in the innermost scope that has
// it, then the rest of the name inside that. The type must come from this file or one it imports.
SchemaSet::Symbol SchemaSet::lookup(const FileModel& file, const std::string& scope, const std::string& name,
                                    const Location& location) const {
  // Only the first dot-separated component picks the scope: for scope "pkg.Outer" and name
  // "Inner.Leaf", the candidates are "pkg.Outer.Inner", "pkg.Inner" and "Inner", in that order.
  const std::string first = name.substr(0, name.find('.'));
  std::string searchScope = scope;
  while (true) {
    const std::string candidate = joinScope(searchScope, first);
    // A scope qualifies if it declares the component itself or anything below it, so a package
    // prefix also counts.
    if (symbols_.count(candidate) || std::any_of(symbols_.begin(), symbols_.end(), [&](const auto& entry) {
          return entry.first.rfind(candidate + ".", 0) == 0;
        })) {
      const std::string fullName = joinScope(searchScope, name);
      const auto it = symbols_.find(fullName);
      // Once a scope qualifies, the search does not go further out: if the rest of the name is
      // missing there, the name is unknown even if an outer scope has it.
      if (it == symbols_.end()) throw SchemaError(location, "unknown type " + name);
      // symbols_ spans all loaded files, so visibility is checked here: the owner must be this
      // file or a direct import; an import of an import is refused.
      const FileModel* owner = symbolFiles_.at(fullName);
      if (owner != &file && std::find(file.imports.begin(), file.imports.end(), owner) == file.imports.end())
        throw SchemaError(location, name + " is declared in " + owner->decl.path + ", which this file does not import");
      return it->second;
    }
    // The empty scope is tried last, and then the loop stops.
    if (searchScope.empty()) break;
    const auto dot = searchScope.rfind('.');
    searchScope = dot == std::string::npos ? "" : searchScope.substr(0, dot);
  }
  throw SchemaError(location, "unknown type " + name);
}

void SchemaSet::resolve(FileModel& file) {
  // Messages resolve in declaration order, then the file's extensions.
  for (MessageModel* message : file.messages) resolveMessage(*message);
  resolveExtensions(file);
}

void SchemaSet::resolveExtensions(FileModel& file) {
  std::set<std::string> accessors;
  for (const ExtendDecl& extend : file.decl.extends) {
    // Extendees and extension types are looked up from the file's package scope.
    const Symbol extendee = lookup(file, file.decl.package, extend.extendee, extend.location);
    if (extendee.message == nullptr) throw SchemaError(extend.location, extend.extendee + " is not a message");
    for (const FieldDecl& fieldDecl : extend.fields) {
      ExtensionModel extension;
      extension.decl = &fieldDecl;
      extension.extendee = extendee.message;
      extension.number = static_cast<std::uint32_t>(fieldDecl.number);
      bool inRange = false;
      // The number must fall in one of the extendee's declared ranges, end exclusive.
      for (const auto& range : extendee.message->decl->ranges)
        inRange = inRange || (extension.number >= range.start && extension.number < range.end);
      if (!inRange)
        throw SchemaError(fieldDecl.location, "field number " + std::to_string(extension.number) +
                                                  " lies in no extension range of " + extend.extendee);
      if (fieldDecl.defaultValue) throw SchemaError(fieldDecl.defaultValue->location, "extension defaults are not supported");
      if (const auto scalar = scalarTypes().find(fieldDecl.typeName); scalar != scalarTypes().end()) {
        extension.type = scalar->second;
      } else {
        const Symbol symbol = lookup(file, file.decl.package, fieldDecl.typeName, fieldDecl.location);
        // A symbol that is not a message is taken as an enum; lookup returns only declared
        // symbols.
        extension.type = symbol.message != nullptr ? FieldType::Message : FieldType::Enum;
        extension.messageType = symbol.message;
        extension.enumType = symbol.enumeration;
      }
      // 0x4 marks a repeated extension and 0x8 a packed one; packing also needs the repeated label
      // and a packable type.
      if (fieldDecl.label == Label::Repeated) extension.options |= 0x4;
      if (fieldDecl.packed) {
        if (fieldDecl.label != Label::Repeated || !isPackableType(extension.type))
          throw SchemaError(fieldDecl.location, "only repeated extensions of numbers, bools and enums can be packed");
        extension.options |= 0x8;
      }
      extension.accessor = lowerCamelCase(fieldDecl.name);
      // The accessor is a member of the root class only: keywords and the root's own members clash.
      static const std::set<std::string> rootMembers = {"registerClasses", "extensionRegistry",
                                                        "globallyRegisterExtension", "extensionForSelector"};
      // Keywords, the root's own member names and an empty name get "_p" appended. Duplicates are
      // checked after the suffix, so two extensions whose accessors come out equal are rejected.
      if (extension.accessor.empty() || isCppKeyword(extension.accessor) || rootMembers.count(extension.accessor))
        extension.accessor += "_p";
      if (!accessors.insert(extension.accessor).second)
        throw SchemaError(fieldDecl.location, "extension " + fieldDecl.name + " is declared twice");
      // Unique within the file because accessors are.
      extension.singletonName = file.rootClass + "_" + extension.accessor;
      file.extensions.push_back(std::move(extension));
    }
  }
  // Imports resolve before the importing file, so their hasRegistry is already final; a file gains
  // a registry when any direct import has one, even with no extensions of its own.
  file.hasRegistry = !file.extensions.empty() ||
                     std::any_of(file.imports.begin(), file.imports.end(), [](const FileModel* f) { return f->hasRegistry; });
}

void SchemaSet::resolveMessage(MessageModel& message) {
  const MessageDecl& decl = *message.decl;
  const FileModel& file = *message.file;
  // A message-set message may have extension ranges but no fields.
  if (decl.messageSetWireFormat && !decl.fields.empty())
    throw SchemaError(decl.location, "a message-set message has no fields, only extension ranges");

  std::vector<const FieldDecl*> order;
  for (const FieldDecl& field : decl.fields) order.push_back(&field);
  // Fields are handled in ascending number; stable_sort keeps declaration order among equal
  // numbers, which leaves duplicates adjacent for the check below.
  std::stable_sort(order.begin(), order.end(), [](const FieldDecl* a, const FieldDecl* b) { return a->number < b->number; });

  // A message set's items carry type ids up to the largest signed 32-bit number.
  for (const auto& range : decl.ranges)
    message.ranges.emplace_back(range.start, decl.messageSetWireFormat && range.toMax ? 2147483647u : range.end);
  // Sorted by start, ranges may touch but not overlap: [10,20) and [20,30) pass, [10,20) and
  // [15,30) fail.
  std::sort(message.ranges.begin(), message.ranges.end());
  for (std::size_t i = 1; i < message.ranges.size(); ++i) {
    if (message.ranges[i].first < message.ranges[i - 1].second)
      throw SchemaError(decl.location, "extension ranges of " + decl.name + " overlap");
  }

  std::set<std::string> memberNames;
  std::vector<std::pair<std::uint32_t, std::string>> textNames;
  for (std::size_t index = 0; index < order.size(); ++index) {
    const FieldDecl& fieldDecl = *order[index];
    FieldModel field;
    field.decl = &fieldDecl;
    field.number = static_cast<std::uint32_t>(fieldDecl.number);
    // hasIndex follows the sorted order, so the lowest-numbered field uses has-bit 0.
    field.hasIndex = static_cast<std::uint32_t>(index);
    // Equal numbers sit next to each other after sorting, so comparing with the previous field
    // finds every duplicate.
    if (index > 0 && message.fields.back().number == field.number)
      throw SchemaError(fieldDecl.location, "field number " + std::to_string(field.number) + " is used twice");
    // A field may not take a number that an extension of this message could use.
    for (const auto& [start, end] : message.ranges) {
      if (field.number >= start && field.number < end)
        throw SchemaError(fieldDecl.location, "field number " + std::to_string(field.number) + " lies in an extension range");
    }

    // The type.
    if (fieldDecl.isGroup) {
      field.type = FieldType::Group;
      const MessageDecl* groupDecl = nullptr;
      // A group's message is the nested message with the group's name; if several match, the last
      // one wins.
      for (const MessageDecl& nested : decl.messages)
        if (nested.name == fieldDecl.name) groupDecl = &nested;
      field.messageType = messageOf_.at(groupDecl);
    } else if (const auto scalar = scalarTypes().find(fieldDecl.typeName); scalar != scalarTypes().end()) {
      field.type = scalar->second;
    } else {
      // Looked up from inside the message's own scope, so its nested types are found before outer
      // ones.
      const Symbol symbol = lookup(file, message.fullName, fieldDecl.typeName, fieldDecl.location);
      if (symbol.message != nullptr) {
        field.type = FieldType::Message;
        field.messageType = symbol.message;
      } else {
        field.type = FieldType::Enum;
        field.enumType = symbol.enumeration;
      }
    }

    // Flags.
    switch (fieldDecl.label) {
      case Label::Required: field.flags |= kFlagRequired; break;
      case Label::Optional: field.flags |= kFlagOptional; break;
      case Label::Repeated: field.flags |= kFlagRepeated; break;
    }
    if (fieldDecl.packed) {
      if (fieldDecl.label != Label::Repeated || !isPackableType(field.type))
        throw SchemaError(fieldDecl.location, "only repeated fields of numbers, bools and enums can be packed");
      field.flags |= kFlagPackable;
    }
    // Every enum field carries this flag.
    if (field.type == FieldType::Enum) field.flags |= kFlagEnumByName;

    // The accessor name: "Array" for repeated fields, "_p" where it would meet a reserved name.
    std::string base = fieldDecl.isGroup ? fieldDecl.name : lowerCamelCase(fieldDecl.name);
    if (fieldDecl.isGroup && !base.empty() && base[0] >= 'A' && base[0] <= 'Z') base[0] = static_cast<char>(base[0] - 'A' + 'a');
    if (base.empty()) throw SchemaError(fieldDecl.location, "field name " + fieldDecl.name + " has no letters");
    if (field.repeated()) base += "Array";
    auto capitalized = [](std::string name) {
      if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') name[0] = static_cast<char>(name[0] - 'a' + 'A');
      return name;
    };
    // A name clashes if it or any member derived from it is reserved: for base "foo" the names
    // checked are foo, setFoo, hasFoo and setHasFoo. One clash appends "_p", without a second
    // check.
    auto clashes = [&](const std::string& name) {
      const std::string upper = capitalized(name);
      return isReservedName(name) || isReservedName("set" + upper) || isReservedName("has" + upper) ||
             isReservedName("setHas" + upper);
    };
    if (clashes(base)) base += "_p";
    field.accessor = base;
    const std::string upper = capitalized(base);
    // All four derived members must be unique across the message: a field with accessor "hasFoo"
    // meets field "foo", whose has-member is also "hasFoo".
    for (const std::string& member : {base, "set" + upper, "has" + upper, "setHas" + upper}) {
      if (!memberNames.insert(member).second)
        throw SchemaError(fieldDecl.location, "accessor " + member + " of field " + fieldDecl.name +
                                                  " clashes with another field's accessor");
    }

    // The text-format name when the runtime's derived one differs from the schema's.
    const std::string wanted = fieldDecl.name;
    // Only when deriving from the accessor would not give back the schema name is a custom name
    // stored, flagged and added to the table keyed by field number.
    if (derivedFieldTextName(field.accessor, field.repeated(), field.type == FieldType::Group) != wanted) {
      field.customTextName = wanted;
      field.flags |= kFlagCustomTextName;
      textNames.emplace_back(field.number, wanted);
    }

    // The default column.
    const std::optional<Constant>& given = fieldDecl.defaultValue;
    // Repeated, message and group fields refuse defaults; any other field with a declared default
    // gets the HasDefault flag.
    if (given) {
      if (field.repeated() || field.isMessageType())
        throw SchemaError(given->location, "only singular fields of numbers, bools, enums, strings and bytes have defaults");
      field.flags |= kFlagHasDefault;
    }
    // Every field gets a default-column initializer, zero-like when the schema declares none.
    switch (field.type) {
      case FieldType::Bool: {
        bool value = false;
        if (given) {
          // Only the bare identifiers true and false are accepted; a negated one is refused.
          if (given->kind != Constant::Kind::Identifier || given->negative || (given->text != "true" && given->text != "false"))
            throw SchemaError(given->location, "the default of " + fieldDecl.name + " must be true or false");
          value = given->text == "true";
        }
        field.defaultInitializer = std::string("{.valueBool = ") + (value ? "true" : "false") + "}";
        break;
      }
      case FieldType::Int32: case FieldType::SInt32: case FieldType::SFixed32: {
        // int32, sint32 and sfixed32 share the 32-bit check: -2147483648 becomes "INT32_MIN",
        // while 2147483648 is out of range.
        const std::string literal = given ? signedLiteral(integerConstant(*given, fieldDecl), INT32_MIN, INT32_MAX, *given, false) : "0";
        field.defaultInitializer = "{.valueInt32 = " + literal + "}";
        break;
      }
      case FieldType::Int64: case FieldType::SInt64: case FieldType::SFixed64: {
        const std::string literal = given ? signedLiteral(integerConstant(*given, fieldDecl), INT64_MIN, INT64_MAX, *given, true) : "0";
        field.defaultInitializer = "{.valueInt64 = " + literal + "}";
        break;
      }
      case FieldType::UInt32: case FieldType::Fixed32: {
        // Without a declared default the literal is "0u".
        const std::string literal = given ? unsignedLiteral(integerConstant(*given, fieldDecl), UINT32_MAX, *given, false) : "0u";
        field.defaultInitializer = "{.valueUInt32 = " + literal + "}";
        break;
      }
      case FieldType::UInt64: case FieldType::Fixed64: {
        const std::string literal = given ? unsignedLiteral(integerConstant(*given, fieldDecl), UINT64_MAX, *given, true) : "0u";
        field.defaultInitializer = "{.valueUInt64 = " + literal + "}";
        break;
      }
      case FieldType::Float:
        // The value is narrowed to float before printing, so the literal is exactly the value a
        // float field holds.
        field.defaultInitializer = "{.valueFloat = " + (given ? hexFloat(static_cast<float>(floatingConstant(*given, fieldDecl)), true) : std::string("0.0f")) + "}";
        break;
      case FieldType::Double:
        field.defaultInitializer = "{.valueDouble = " + (given ? hexFloat(floatingConstant(*given, fieldDecl), false) : std::string("0.0")) + "}";
        break;
      case FieldType::Enum: {
        // Without a declared default: the first declared value.
        const EnumValueModel* value = &field.enumType->values.front();
        if (given) {
          value = nullptr;
          // A default must be an unnegated identifier matching a value's schema name.
          if (given->kind == Constant::Kind::Identifier && !given->negative) {
            for (const EnumValueModel& candidate : field.enumType->values)
              if (candidate.protoName == given->text) value = &candidate;
          }
          if (value == nullptr) throw SchemaError(given->location, "the default of " + fieldDecl.name + " must name a value of " + field.enumType->decl->name);
        }
        // INT32_MIN is written by name because in C++ -2147483648 negates a literal too large for
        // int.
        field.defaultInitializer = "{.valueEnum = " + (value->number == INT32_MIN ? std::string("INT32_MIN") : std::to_string(value->number)) + "}";
        break;
      }
      case FieldType::String:
        if (given) {
          if (given->kind != Constant::Kind::String) throw SchemaError(given->location, "the default of " + fieldDecl.name + " must be a string");
          // A zero byte is refused in string defaults; bytes defaults carry their length instead.
          if (given->text.find('\0') != std::string::npos) throw SchemaError(given->location, "a string default cannot hold a zero byte");
          field.defaultInitializer = "{.valueStringTable = " + cppStringLiteral(given->text) + "}";
        } else {
          field.defaultInitializer = "{.valueStringTable = nullptr}";
        }
        break;
      case FieldType::Data:
        if (given) {
          if (given->kind != Constant::Kind::String) throw SchemaError(given->location, "the default of " + fieldDecl.name + " must be a string");
          const auto length = static_cast<std::uint32_t>(given->text.size());
          // The table is a 4-byte big-endian length followed by the bytes: "ab" gives 00 00 00 02
          // 61 62.
          field.bytesDefault = {static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
                                static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
          field.bytesDefault.insert(field.bytesDefault.end(), given->text.begin(), given->text.end());
          field.hasBytesDefault = true;
          field.defaultInitializer = "";  // filled in by the emitter with the table's name
        } else {
          field.defaultInitializer = "{.valueDataTable = nullptr}";
        }
        break;
      case FieldType::Message: case FieldType::Group:
        // Message and group fields store zero in the default column.
        field.defaultInitializer = "{.valueUInt64 = 0}";
        break;
    }
    message.fields.push_back(std::move(field));
  }
  if (!textNames.empty()) message.textFormatTable = compactTextFormatTable(textNames);

  // Storage: has-bit words, then 4-byte and 1-byte slots, then (at a multiple of 8) 8-byte and
  // object slots; the size rounded up to 8.
  std::uint64_t offset = message.fields.empty() ? 0 : 4 * ((message.fields.size() + 31) / 32);
  for (FieldModel& field : message.fields) {
    // 4-byte scalars go first, in field-number order, right after the has-bit words.
    if (!field.isObjectSlot() && scalarWidth(field.type) == 4) {
      field.offset = offset;
      offset += 4;
    }
  }
  for (FieldModel& field : message.fields) {
    // 1-byte bools follow, packed back to back.
    if (!field.isObjectSlot() && scalarWidth(field.type) == 1) field.offset = offset++;
  }
  // Rounded up to 8, so 8-byte scalars and shared references start aligned.
  offset = (offset + 7) & ~std::uint64_t{7};
  for (FieldModel& field : message.fields) {
    if (field.isObjectSlot() || scalarWidth(field.type) == 8) {
      field.offset = offset;
      // Object slots take 16 bytes and 8-byte scalars 8.
      offset += field.isObjectSlot() ? kObjectSlotSize : 8;
    }
  }
  // Example: an int32 and a string field put the has word at 0, the int32 at 4 and the string at
  // 8, for a size of 24.
  message.storageSize = (offset + 7) & ~std::uint64_t{7};
}

}  // namespace pbgen
