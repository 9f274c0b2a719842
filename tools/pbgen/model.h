// The schema files with every name resolved and every table row worked out: class names,
// accessor names, field types and flags, has indexes, storage offsets, defaults and text-format
// tables. The emitter only formats what is here.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "schema.h"

namespace pbgen {

// The runtime's field types (PBType), with the numbers the rows store.
enum class FieldType {
  Bool = 0, Fixed32, SFixed32, Float, Fixed64, SFixed64, Double, Int32, Int64, SInt32, SInt64, UInt32, UInt64,
  Data, String, Message, Group, Enum,
};

struct FileModel;
struct MessageModel;

struct EnumValueModel {
  std::string protoName;  // as written: "LOG_HEADER_ONLY"
  std::string shortName;  // "LogHeaderOnly"
  std::string cppName;    // "<Enumeration>_LogHeaderOnly"
  std::int32_t number = 0;
};

struct EnumModel {
  const EnumDecl* decl = nullptr;
  const FileModel* file = nullptr;
  std::string fullName;   // package-qualified schema name, "vell.ClientInfo.ClientType"
  std::string className;  // "ClientInfo_ClientType"
  std::vector<EnumValueModel> values;
  std::vector<std::uint8_t> textFormatTable;  // empty when every value's name follows the rule
};

struct FieldModel {
  const FieldDecl* decl = nullptr;
  std::string accessor;  // "eventTimeMs", "testCodeArray"
  FieldType type = FieldType::Int32;
  std::uint32_t number = 0;
  std::uint32_t hasIndex = 0;
  std::uint32_t flags = 0;
  std::uint64_t offset = 0;
  const MessageModel* messageType = nullptr;  // message and group fields
  const EnumModel* enumType = nullptr;        // enum fields
  // The default column as a C++ PBValue initializer, e.g. "{.valueInt64 = 180000}".
  std::string defaultInitializer;
  std::vector<std::uint8_t> bytesDefault;  // bytes fields with a declared default: the table bytes
  bool hasBytesDefault = false;
  std::optional<std::string> customTextName;  // when the runtime's derived name would be wrong

  bool repeated() const;
  bool isMessageType() const { return type == FieldType::Message || type == FieldType::Group; }
  bool isObjectSlot() const;
};

struct MessageModel {
  const MessageDecl* decl = nullptr;
  const FileModel* file = nullptr;
  std::string fullName;
  std::string className;
  std::vector<FieldModel> fields;  // ascending field number
  std::vector<const EnumModel*> enums;  // the enumerations declared inside it
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;  // extension ranges: start, end
  std::uint64_t storageSize = 0;
  std::vector<std::uint8_t> textFormatTable;
};

// One extension an extend block declares.
struct ExtensionModel {
  const FieldDecl* decl = nullptr;
  std::string accessor;       // the root class's accessor, "tessicFileOptions"
  std::string singletonName;  // "<RootClass>_<accessor>"
  FieldType type = FieldType::Int32;
  std::uint32_t number = 0;
  std::uint32_t options = 0;  // PBExtensionOptions
  const MessageModel* extendee = nullptr;
  const MessageModel* messageType = nullptr;  // message extensions
  const EnumModel* enumType = nullptr;        // enum extensions
};

struct FileModel {
  FileDecl decl;
  std::string stem;        // file name without folder and extension
  std::string headerPath;  // "<folder>/<stem>.pb.h", as other generated files include it
  std::string rootClass;
  std::vector<const FileModel*> imports;
  // Every message and enumeration of the file, nested ones included, in declaration order.
  std::vector<MessageModel*> messages;
  std::vector<EnumModel*> enums;
  std::vector<ExtensionModel> extensions;
  // The root has an extension registry: the file declares extensions or imports a file whose root has one.
  bool hasRegistry = false;
};

// Loads schema files and the files they import, and resolves them.
class SchemaSet {
 public:
  explicit SchemaSet(std::vector<std::string> importDirectories) : importDirectories_(std::move(importDirectories)) {}

  // The file at `path`, relative to one of the import folders; loaded with its imports on first use.
  const FileModel& load(const std::string& path);
  // Every schema file read so far, for dependency lists.
  std::vector<std::string> filesRead() const { return filesRead_; }

 private:
  struct Symbol {
    MessageModel* message = nullptr;
    EnumModel* enumeration = nullptr;
  };

  FileModel& loadFile(const std::string& path, const Location& importedFrom, std::vector<std::string>& chain);
  void declare(FileModel& file);
  void declareMessage(FileModel& file, const MessageDecl& decl, const std::string& scope, const std::string& classScope);
  void declareEnum(FileModel& file, const EnumDecl& decl, const std::string& scope, const std::string& classScope,
                   MessageModel* owner);
  void resolve(FileModel& file);
  void resolveMessage(MessageModel& message);
  void resolveExtensions(FileModel& file);
  Symbol lookup(const FileModel& file, const std::string& scope, const std::string& name, const Location& location) const;

  std::vector<std::string> importDirectories_;
  std::map<std::string, std::unique_ptr<FileModel>> files_;
  std::vector<std::string> filesRead_;
  std::map<std::string, Symbol> symbols_;  // by full name
  std::map<std::string, const FileModel*> symbolFiles_;
  std::deque<MessageModel> messageStore_;
  std::deque<EnumModel> enumStore_;
  std::map<const MessageDecl*, MessageModel*> messageOf_;
};

}  // namespace pbgen
