// The object model: entities with attributes, relationships and indexes, and the class that
// represents each entity.
//
// A compiled model is a folder "<Name>.momd" that holds one file per model version and a file that
// names the current one:
//
//   VellModel.momd/
//     VersionInfo.json     {"currentVersion": "VellModel 2"}
//     VellModel.mom        an older version, kept for the record
//     VellModel 2.mom      the version that is loaded
//
// Each ".mom" file is a JSON object:
//
//   {"entities": [
//     {"name": "Note",                    entity name: letters, digits, "_"; not starting with "_"
//      "class": "NTRNote",                class made for its objects (see ClassRegistry); optional
//      "attributes": [                    every attribute is optional: absent is a value of its own
//        {"name": "title", "type": "string"},      types: string, bool, integer, integer64,
//        {"name": "sortValue", "type": "integer64"}       double, date, binary
//      ],
//      "relationships": [
//        {"name": "labels", "destination": "Label", "inverse": "note",
//         "toMany": true, "deleteRule": "cascade"}     nullify (default), cascade, deny, noAction
//      ],
//      "indexes": [["sortValue"], ["title", "sortValue"]]   attributes or to-one relationships
//     }
//   ]}
//
// Every relationship names its inverse, and of the two exactly one is to-many: the to-one side is
// stored (as the destination's primary key), the to-many side is the set of objects whose to-one
// side points back. Unknown keys are an error, so that a typo does not pass unnoticed.
//
// The version hash covers what decides the storage: entity names, property names, kinds and
// types, relationship destinations and indexes (not classes and delete rules). Two models with the
// same hash read and write the same stores.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/error.h"
#include "platform/store/value.h"

namespace platform {

class Bundle;
class EntityDescription;
class ManagedObject;
class ManagedObjectModel;

enum class DeleteRule { Nullify, Cascade, Deny, NoAction };

struct PropertyDescription {
  enum class Kind { Attribute, ToOne, ToMany };

  std::string name;
  Kind kind = Kind::Attribute;
  AttributeType attributeType = AttributeType::String;  // attributes only
  // Relationships only.
  const EntityDescription* destination = nullptr;
  const PropertyDescription* inverse = nullptr;
  DeleteRule deleteRule = DeleteRule::Nullify;
  // The property's place among an object's stored values (attributes and to-one relationships);
  // -1 for to-many relationships, which are not stored on this side.
  int slot = -1;

  bool isAttribute() const { return kind == Kind::Attribute; }
  bool isToOne() const { return kind == Kind::ToOne; }
  bool isToMany() const { return kind == Kind::ToMany; }
  bool isStored() const { return slot >= 0; }
};

class EntityDescription {
 public:
  EntityDescription(const EntityDescription&) = delete;
  EntityDescription& operator=(const EntityDescription&) = delete;

  const std::string& name() const { return name_; }
  // The class made for this entity's objects; empty for the plain ManagedObject.
  const std::string& className() const { return className_; }
  const ManagedObjectModel& model() const { return *model_; }
  // The entity's position in its model.
  std::size_t index() const { return index_; }

  const std::vector<PropertyDescription>& properties() const { return properties_; }
  const PropertyDescription* property(std::string_view name) const;
  // The stored properties in slot order.
  const std::vector<const PropertyDescription*>& storedProperties() const { return stored_; }
  const std::vector<const PropertyDescription*>& relationships() const { return relationships_; }
  // Each index as the names of its stored properties.
  const std::vector<std::vector<std::string>>& indexes() const { return indexes_; }
  const std::string& versionHash() const { return versionHash_; }

 private:
  friend class ManagedObjectModel;
  friend struct ModelBuilder;
  EntityDescription() = default;

  std::string name_;
  std::string className_;
  const ManagedObjectModel* model_ = nullptr;
  std::size_t index_ = 0;
  std::vector<PropertyDescription> properties_;
  std::vector<const PropertyDescription*> stored_;
  std::vector<const PropertyDescription*> relationships_;
  std::map<std::string, std::size_t, std::less<>> byName_;
  std::vector<std::vector<std::string>> indexes_;
  std::string versionHash_;
};

// What a store records about the model it was written with.
struct StoreMetadata {
  std::string storeType;         // "SQLite"
  std::string storeIdentifier;   // a UUID made when the store was created
  std::string modelVersionHash;
  std::map<std::string, std::string> entityVersionHashes;
  std::string schema;            // the model's storage schema (ManagedObjectModel::schemaDescription)
};

class ManagedObjectModel : public std::enable_shared_from_this<ManagedObjectModel> {
  struct Passkey {};

 public:
  // Loads the current version of a ".momd" folder. A missing folder, a missing or malformed file
  // and an inconsistent model are errors (StoreErrorCode::InvalidModel).
  static Expected<std::shared_ptr<const ManagedObjectModel>> loadFromFolder(const std::filesystem::path& folder);
  // Loads the resource `name`.`extension` (a ".momd" folder) of a bundle: "VellModel", "momd".
  static Expected<std::shared_ptr<const ManagedObjectModel>> loadFromBundle(const Bundle& bundle, std::string_view name,
                                                                           std::string_view extension = "momd");
  // Builds a model from the JSON text of one version file.
  static Expected<std::shared_ptr<const ManagedObjectModel>> parse(std::string_view json, std::string versionName = {});

  explicit ManagedObjectModel(Passkey) {}
  ManagedObjectModel(const ManagedObjectModel&) = delete;
  ManagedObjectModel& operator=(const ManagedObjectModel&) = delete;

  const std::string& versionName() const { return versionName_; }
  const std::vector<const EntityDescription*>& entities() const { return entityList_; }
  const EntityDescription* entity(std::string_view name) const;
  // A handle on an entity of this model that keeps the model alive.
  std::shared_ptr<const EntityDescription> entityHandle(const EntityDescription& entity) const;

  const std::string& versionHash() const { return versionHash_; }
  std::map<std::string, std::string> entityVersionHashes() const;
  // The storage schema as canonical JSON: entities, stored and to-many properties, indexes.
  const std::string& schemaDescription() const { return schema_; }

  // Whether a store written with the model described by `metadata` can be used with this model
  // as it is (no migration).
  bool isCompatibleWithStoreMetadata(const StoreMetadata& metadata) const;

  // A new object of the entity that belongs to no context: it is never saved. nullptr for an
  // unknown entity. Its class is the entity's registered class, else ManagedObject.
  std::shared_ptr<ManagedObject> makeObject(std::string_view entityName) const;

 private:
  friend struct ModelBuilder;

  std::string versionName_;
  std::vector<std::unique_ptr<EntityDescription>> entities_;
  std::vector<const EntityDescription*> entityList_;
  std::map<std::string, std::size_t, std::less<>> byName_;
  std::string versionHash_;
  std::string schema_;
};

}  // namespace platform
