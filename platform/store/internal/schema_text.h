// The canonical text of a model's storage schema, which stores keep in their metadata, and its
// reading back for migration. Internal to the store.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/error.h"

namespace platform {

class EntityDescription;

namespace schema_text {

// {"name":"E","properties":[{"name":"a","attribute":"string"},{"name":"r","toOne":"D"},
//  {"name":"m","toMany":"D","inverse":"r"}],"indexes":[["a"],["a","r"]]}, properties sorted by name.
std::string entityText(const EntityDescription& entity);

struct StoredProperty {
  std::string kind;    // "attribute", "toOne" or "toMany"
  std::string detail;  // the attribute type, or the destination entity
  std::string inverse; // to-many only
  bool operator==(const StoredProperty&) const = default;
};

struct StoredEntity {
  std::map<std::string, StoredProperty> properties;
  std::vector<std::vector<std::string>> indexes;
};

// Reads a schema written by ManagedObjectModel::schemaDescription; the text comes from a file, so
// anything else is an error.
Expected<std::map<std::string, StoredEntity>> parse(std::string_view text);

// The properties of a live entity in the same form.
StoredEntity describe(const EntityDescription& entity);

}  // namespace schema_text
}  // namespace platform
