/*
 * Converts entity descriptions to and from the JSON text of a store's schema record. describe
 * reduces an entity to a mapping from property name to kind, detail (attribute type name or
 * destination entity) and inverse, plus its index column lists. entityText writes one entity as a
 * JSON object by hand from that form. parse reads a whole record, whose "entities" array holds
 * such objects, back into StoredEntity values keyed by entity name. Any malformed part fails the
 * parse with a ForeignStore error.
 */
#include "platform/store/internal/schema_text.h"

#include <boost/json.hpp>

#include <algorithm>

#include "platform/store/model.h"
#include "platform/store/store_error.h"

namespace platform::schema_text {

StoredEntity describe(const EntityDescription& entity) {
  StoredEntity out;
  for (const auto& property : entity.properties()) {
    StoredProperty stored;
    switch (property.kind) {
      case PropertyDescription::Kind::Attribute:
        stored.kind = "attribute";
        stored.detail = std::string(attributeTypeName(property.attributeType));
        break;
      case PropertyDescription::Kind::ToOne:
        stored.kind = "toOne";
        // For relationships, the detail is the destination entity's name rather than a type.
        stored.detail = property.destination->name();
        break;
      case PropertyDescription::Kind::ToMany:
        stored.kind = "toMany";
        stored.detail = property.destination->name();
        // Only to-many properties record an inverse; entityText writes an "inverse" key only when
        // it is non-empty.
        stored.inverse = property.inverse->name;
        break;
    }
    // emplace keeps the first entry if two properties share a name.
    out.properties.emplace(property.name, std::move(stored));
  }
  out.indexes = entity.indexes();
  return out;
}

std::string entityText(const EntityDescription& entity) {
  const auto described = describe(entity);
  // Names are letters, digits and "_" (checked when the model loads): nothing needs escaping.
  std::string text = "{\"name\":\"" + entity.name() + "\",\"properties\":[";
  bool first = true;
  for (const auto& [name, property] : described.properties) {
    if (!first) text += ",";
    first = false;
    // The kind is the JSON key and the detail its value, for example
    // {"name":"age","attribute":"..."}; parse looks for exactly these three kind keys.
    text += "{\"name\":\"" + name + "\",\"" + property.kind + "\":\"" + property.detail + "\"";
    if (!property.inverse.empty()) text += ",\"inverse\":\"" + property.inverse + "\"";
    text += "}";
  }
  text += "],\"indexes\":[";
  // Each index is written as an array of column names.
  for (std::size_t i = 0; i < described.indexes.size(); ++i) {
    if (i) text += ",";
    text += "[";
    for (std::size_t j = 0; j < described.indexes[i].size(); ++j) {
      if (j) text += ",";
      text += "\"" + described.indexes[i][j] + "\"";
    }
    text += "]";
  }
  return text + "]}";
}

namespace {

Error badSchema(const std::string& what) {
  return storeError(StoreErrorCode::ForeignStore, "The store's schema record is unreadable: " + what);
}

}  // namespace

Expected<std::map<std::string, StoredEntity>> parse(std::string_view text) {
  boost::system::error_code ec;
  // The error_code overload reports malformed JSON through ec instead of throwing.
  const auto root = boost::json::parse(text, ec);
  if (ec) return badSchema(ec.message());
  const auto* object = root.if_object();
  const auto* entities = object && object->if_contains("entities") ? object->at("entities").if_array() : nullptr;
  if (!entities) return badSchema("no entities");
  std::map<std::string, StoredEntity> out;
  for (const auto& entityValue : *entities) {
    const auto* entity = entityValue.if_object();
    const auto* name = entity && entity->if_contains("name") ? entity->at("name").if_string() : nullptr;
    const auto* properties = entity && entity->if_contains("properties") ? entity->at("properties").if_array() : nullptr;
    const auto* indexes = entity && entity->if_contains("indexes") ? entity->at("indexes").if_array() : nullptr;
    // name, properties and indexes must all be present with the right JSON types; any other keys
    // are ignored.
    if (!name || !properties || !indexes) return badSchema("an entity is incomplete");
    StoredEntity stored;
    for (const auto& propertyValue : *properties) {
      const auto* property = propertyValue.if_object();
      const auto* propertyName = property && property->if_contains("name") ? property->at("name").if_string() : nullptr;
      if (!propertyName) return badSchema("a property has no name");
      StoredProperty described;
      // Each of the three kind keys is tried in turn, so if several are present the last one in
      // this order wins.
      for (const char* kind : {"attribute", "toOne", "toMany"})
        if (const auto* detail = property->if_contains(kind); detail && detail->is_string()) {
          described.kind = kind;
          described.detail = std::string(detail->get_string());
        }
      if (described.kind.empty()) return badSchema("property \"" + std::string(*propertyName) + "\" has no kind");
      if (const auto* inverse = property->if_contains("inverse"); inverse && inverse->is_string())
        described.inverse = std::string(inverse->get_string());
      // With duplicate property names, the first one read is kept.
      stored.properties.emplace(std::string(*propertyName), std::move(described));
    }
    for (const auto& indexValue : *indexes) {
      const auto* columns = indexValue.if_array();
      if (!columns) return badSchema("an index is not a list");
      std::vector<std::string> index;
      for (const auto& column : *columns) {
        if (!column.is_string()) return badSchema("an index entry is not a name");
        index.emplace_back(column.get_string());
      }
      stored.indexes.push_back(std::move(index));
    }
    // With duplicate entity names, the first one read is kept.
    out.emplace(std::string(*name), std::move(stored));
  }
  return out;
}

}  // namespace platform::schema_text
