/*
 * Builds the "$objects" table of a keyed archive from an ArchiveObject graph and writes it as a
 * binary property list. encode walks the graph depth first and appends plain values directly. For
 * dates, containers and registered objects it first reserves a slot, so the parent's UID is fixed
 * before its children are appended. classReference adds each class dictionary once and reuses its
 * UID. Registered objects are found again by identity, and errors are kept in error_, which finish
 * returns instead of bytes.
 */
#include "platform/base/internal/keyed_archive_internal.h"

namespace platform::keyed_archive_detail {
namespace {

// Counts one level of nesting for as long as it lives.
class DepthGuard {
 public:
  // Counting up in the constructor and down in the destructor keeps depth_ right on every return
  // path of encode.
  explicit DepthGuard(std::size_t& depth) : depth_(depth) { ++depth_; }
  ~DepthGuard() { --depth_; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  std::size_t& depth_;
};

}  // namespace

// The returned UID is the new value's index in the table.
PropertyList::Uid Writer::append(PropertyList value) {
  objects_.push_back(std::move(value));
  return PropertyList::Uid{objects_.size() - 1};
}

// The empty slot keeps a parent's index fixed while its children are appended after it; the caller
// must overwrite it.
std::size_t Writer::reserve() {
  objects_.emplace_back();
  return objects_.size() - 1;
}

// Only the first description is kept, and every encoding error carries kKeyedArchiveEncodeError.
void Writer::fail(std::string description) {
  if (!error_) error_ = archiveError(kKeyedArchiveEncodeError, std::move(description));
}

PropertyList::Uid Writer::classReference(const std::string& name, const std::vector<std::string>& chain) {
  // The cache is keyed by class name only, so the chain given at the first use is the one written.
  if (auto it = classReferences_.find(name); it != classReferences_.end()) return PropertyList::Uid{it->second};
  PropertyList::Array classes(chain.begin(), chain.end());
  PropertyList::Dictionary entry{{"$classname", PropertyList(name)}, {"$classes", PropertyList(std::move(classes))}};
  PropertyList::Uid reference = append(PropertyList(std::move(entry)));
  classReferences_.emplace(name, reference.value);
  return reference;
}

// Keys are plain values (strings or integers); values are encoded objects.
template <class Entries>
PropertyList::Uid Writer::encodeDictionary(const Entries& entries) {
  std::size_t index = reserve();
  PropertyList::Array keys, values;
  // All keys are appended as plain values before any value is encoded, so the keys take
  // consecutive slots after the reserved one.
  for (const auto& entry : entries) keys.push_back(append(PropertyList(entry.first)));
  for (const auto& entry : entries) values.push_back(encode(entry.second));
  PropertyList::Dictionary stored;
  stored.emplace("NS.keys", PropertyList(std::move(keys)));
  stored.emplace("NS.objects", PropertyList(std::move(values)));
  stored.emplace(kClassKey, classReference(kArchiveDictionaryClass, {kArchiveDictionaryClass, "NSObject"}));
  objects_[index] = PropertyList(std::move(stored));
  return PropertyList::Uid{index};
}

PropertyList::Uid Writer::encode(const ArchiveObject& object) {
  // Once an error is set, encoding adds no more entries; the UID 0 returned here is never written
  // out, because finish returns the error.
  if (error_) return PropertyList::Uid{0};
  if (depth_ >= kKeyedArchiveMaxDepth) {
    fail("The objects to archive nest too deeply.");
    return PropertyList::Uid{0};
  }
  DepthGuard guard(depth_);
  switch (object.type()) {
    case ArchiveObject::Type::String:
      return append(PropertyList(*object.asString()));
    case ArchiveObject::Type::Integer:
      return append(PropertyList(*object.asInteger()));
    case ArchiveObject::Type::Real:
      return append(PropertyList(*object.asReal()));
    case ArchiveObject::Type::Boolean:
      return append(PropertyList(*object.asBoolean()));
    case ArchiveObject::Type::Data:
      return append(PropertyList(*object.asData()));
    case ArchiveObject::Type::Date: {
      std::size_t index = reserve();
      PropertyList::Dictionary values;
      values.emplace("NS.time", PropertyList(object.asDate()->secondsSince1970() - kSecondsFrom1970To2001));
      values.emplace(kClassKey, classReference(kArchiveDateClass, {kArchiveDateClass, "NSObject"}));
      objects_[index] = PropertyList(std::move(values));
      return PropertyList::Uid{index};
    }
    case ArchiveObject::Type::Array: {
      std::size_t index = reserve();
      PropertyList::Array references;
      for (const ArchiveObject& element : *object.asArray()) references.push_back(encode(element));
      PropertyList::Dictionary values;
      values.emplace("NS.objects", PropertyList(std::move(references)));
      values.emplace(kClassKey, classReference(kArchiveArrayClass, {kArchiveArrayClass, "NSObject"}));
      objects_[index] = PropertyList(std::move(values));
      return PropertyList::Uid{index};
    }
    case ArchiveObject::Type::Dictionary:
      return encodeDictionary(*object.asDictionary());
    case ArchiveObject::Type::IntegerKeyedDictionary:
      return encodeDictionary(*object.asIntegerKeyedDictionary());
    case ArchiveObject::Type::Object:
      break;
  }
  // A registered object: written once, then referenced; its UID is known before its values are
  // encoded, so a cycle back to it becomes a reference.
  const void* identity = object.identity();
  // Example: an array holding the same object twice encodes it at the first element and gives the
  // same UID for the second.
  if (auto it = objectReferences_.find(identity); it != objectReferences_.end()) return PropertyList::Uid{it->second};
  auto archivable = classOfType(std::get<ArchiveObject::Custom>(object.value_).type);
  if (!archivable) {
    fail("An object to archive belongs to a class that is not registered.");
    return PropertyList::Uid{0};
  }
  std::size_t index = reserve();
  // The index is recorded before encode runs, so a cycle back to this object ends at the reserved
  // slot.
  objectReferences_.emplace(identity, index);
  // Holding the object keeps its address from being taken by another object while the archive is
  // built, so identities stay distinct.
  retained_.push_back(std::get<ArchiveObject::Custom>(object.value_).object);
  PropertyList::Dictionary values;
  KeyedEncoder encoder(*this, values);
  archivable->encode(identity, encoder);
  // insert_or_assign makes the class reference replace any value an encode function put under the
  // same key.
  values.insert_or_assign(kClassKey, classReference(archivable->name, archivable->classes));
  objects_[index] = PropertyList(std::move(values));
  return PropertyList::Uid{index};
}

Expected<Bytes> Writer::finish(PropertyList::Uid root) {
  if (error_) return *error_;
  PropertyList::Dictionary archive;
  archive.emplace("$archiver", PropertyList("NSKeyedArchiver"));
  archive.emplace("$version", PropertyList(100000));
  archive.emplace("$objects", PropertyList(std::move(objects_)));
  archive.emplace("$top", PropertyList(PropertyList::Dictionary{{"root", PropertyList(root)}}));
  auto bytes = writePropertyList(PropertyList(std::move(archive)), PropertyListFormat::Binary);
  if (!bytes) {
    Error error = archiveError(kKeyedArchiveEncodeError, "The archive cannot be written as a property list.");
    // The property-list writer's error is kept as the underlying error.
    error.mutableUserInfo()[kUnderlyingErrorKey] = bytes.error();
    return error;
  }
  return bytes;
}

}  // namespace platform::keyed_archive_detail
