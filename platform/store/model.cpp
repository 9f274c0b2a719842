/*
 * Turns the JSON text of one model version into an immutable ManagedObjectModel, and finds that
 * text in a ".momd" folder or a bundle. ModelBuilder::build checks the document in one pass over
 * the entities and collects each relationship as a pending link. Once every entity exists, it
 * resolves destinations and inverses. It then assigns storage slots, checks and normalizes
 * indexes, and fingerprints a canonical schema built from the entities in name order. The result
 * is handed out as a shared_ptr to const, which entityHandle relies on through shared_from_this.
 */
#include "platform/store/model.h"

#include <boost/json.hpp>

#include <algorithm>
#include <cstdio>
#include <set>

#include "platform/base/bundle.h"
#include "platform/base/file_io.h"
#include "platform/store/internal/schema_text.h"
#include "platform/store/store_error.h"

namespace platform {

namespace {

// Every validation failure below goes through here, so all parse errors carry
// StoreErrorCode::InvalidModel and one common prefix.
Error invalidModel(const std::string& what) {
  return storeError(StoreErrorCode::InvalidModel, "Invalid object model: " + what);
}

// Names become SQL identifiers; keeping them to letters, digits and "_" (and not starting with "_",
// which is the store's own) keeps every table and column name ours.
bool isValidName(std::string_view name) {
  // Empty names and names over 128 characters fail before the character scan; the first character
  // must be a letter, which also rules out a leading digit.
  if (name.empty() || name.size() > 128) return false;
  const auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (!alpha(name[0])) return false;
  for (char c : name)
    if (!alpha(c) && !(c >= '0' && c <= '9') && c != '_') return false;
  return true;
}

std::optional<AttributeType> parseAttributeType(std::string_view text) {
  // Compares the text with attributeTypeName of each listed type in turn, so the accepted
  // spellings are exactly what attributeTypeName returns; any other text gives nullopt.
  for (auto type : {AttributeType::String, AttributeType::Bool, AttributeType::Integer, AttributeType::Integer64,
                    AttributeType::Double, AttributeType::Date, AttributeType::Binary})
    if (attributeTypeName(type) == text) return type;
  return std::nullopt;
}

std::optional<DeleteRule> parseDeleteRule(std::string_view text) {
  if (text == "nullify") return DeleteRule::Nullify;
  if (text == "cascade") return DeleteRule::Cascade;
  if (text == "deny") return DeleteRule::Deny;
  if (text == "noAction") return DeleteRule::NoAction;
  return std::nullopt;
}

// Checks that an object has only the allowed keys.
std::optional<std::string> unknownKey(const boost::json::object& object, std::initializer_list<std::string_view> keys) {
  // Returns the first disallowed key in the object's own order, so the error names one offending
  // key; an empty object or one with only allowed keys gives nullopt.
  for (const auto& entry : object)
    if (std::find(keys.begin(), keys.end(), std::string_view(entry.key())) == keys.end())
      return std::string(entry.key());
  return std::nullopt;
}

const boost::json::string* stringMember(const boost::json::object& object, std::string_view key) {
  // A missing key and a value of another JSON type both give nullptr, so callers report the two
  // cases with one message.
  const auto* value = object.if_contains(key);
  return value ? value->if_string() : nullptr;
}

// 128-bit FNV-1a: a stable fingerprint of the schema text.
std::string fingerprint(std::string_view text) {
  // The 128-bit constants are assembled from two 64-bit halves, and the multiply wraps modulo
  // 2^128 on the unsigned __int128 type.
  unsigned __int128 hash = (static_cast<unsigned __int128>(0x6c62272e07bb0142ULL) << 64) | 0x62b821756295c58dULL;
  const unsigned __int128 prime = (static_cast<unsigned __int128>(1) << 88) | 0x13b;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= prime;
  }
  // Two zero-padded 16-digit hex halves, high half first, fill 32 characters and the 33rd byte
  // holds snprintf's terminator, so every fingerprint is exactly 32 lowercase hex digits.
  char out[33];
  std::snprintf(out, sizeof out, "%016llx%016llx", static_cast<unsigned long long>(hash >> 64),
                static_cast<unsigned long long>(hash));
  return out;
}

}  // namespace

// A friend of both ManagedObjectModel and EntityDescription, so that it alone fills their private
// fields while the model is still mutable; build keeps no state between calls.
struct ModelBuilder {
  // A relationship whose destination and inverse can only be looked up once every entity is read;
  // it holds positions instead of pointers because entities_ and properties_ still grow while
  // entities are parsed.
  struct PendingRelationship {
    std::size_t entity;
    std::size_t property;
    std::string destination;
    std::string inverse;
  };

  // Any failure returns its error at once, and the partly built model is dropped with it; a caller
  // never sees a half-checked model.
  static Expected<std::shared_ptr<const ManagedObjectModel>> build(std::string_view json, std::string versionName) {
    boost::system::error_code ec;
    const auto root = boost::json::parse(json, ec);
    if (ec) return invalidModel("the model file is not JSON (" + ec.message() + ")");
    const auto* top = root.if_object();
    if (!top) return invalidModel("the model file must hold a JSON object");
    // Only "entities" is allowed at the top level, so a misspelled key fails here instead of being
    // ignored.
    if (auto key = unknownKey(*top, {"entities"})) return invalidModel("unknown key \"" + *key + "\" in the model");
    const auto* entitiesValue = top->if_contains("entities");
    const auto* entities = entitiesValue ? entitiesValue->if_array() : nullptr;
    if (!entities) return invalidModel("the model needs an \"entities\" array");

    // Passkey is private to ManagedObjectModel, so only code with access to it, such as this
    // friend, can call the public constructor that make_shared needs.
    auto model = std::make_shared<ManagedObjectModel>(ManagedObjectModel::Passkey{});
    model->versionName_ = std::move(versionName);
    std::vector<PendingRelationship> pending;

    for (const auto& entityValue : *entities) {
      const auto* object = entityValue.if_object();
      if (!object) return invalidModel("each entity must be a JSON object");
      if (auto key = unknownKey(*object, {"name", "class", "attributes", "relationships", "indexes"}))
        return invalidModel("unknown key \"" + *key + "\" in an entity");
      const auto* name = stringMember(*object, "name");
      if (!name || !isValidName(*name)) return invalidModel("an entity has no valid name");
      // byName_ gets an entity only at the end of its own iteration, so this catches a name
      // repeated from any earlier entity.
      if (model->byName_.count(std::string_view(*name))) return invalidModel("entity \"" + std::string(*name) + "\" is declared twice");

      auto entity = std::unique_ptr<EntityDescription>(new EntityDescription());
      entity->name_ = std::string(*name);
      entity->model_ = model.get();
      // This is the position the entity will take when it is pushed at the end of this iteration,
      // since no other entity is appended in between.
      entity->index_ = model->entities_.size();
      const std::string where = "entity \"" + entity->name_ + "\"";
      if (const auto* member = object->if_contains("class")) {
        if (!member->is_string()) return invalidModel(where + ": \"class\" must be a string");
        entity->className_ = std::string(member->get_string());
      }

      // Attributes and relationships share one name map, so an attribute and a relationship of one
      // entity cannot share a name. The map value is read before push_back, so it equals the
      // property's position in properties_.
      const auto addProperty = [&](PropertyDescription property) -> std::optional<Error> {
        if (!isValidName(property.name)) return invalidModel(where + ": invalid property name \"" + property.name + "\"");
        if (entity->byName_.count(property.name))
          return invalidModel(where + ": property \"" + property.name + "\" is declared twice");
        entity->byName_.emplace(property.name, entity->properties_.size());
        entity->properties_.push_back(std::move(property));
        return std::nullopt;
      };

      if (const auto* member = object->if_contains("attributes")) {
        if (!member->is_array()) return invalidModel(where + ": \"attributes\" must be an array");
        for (const auto& attributeValue : member->get_array()) {
          const auto* attribute = attributeValue.if_object();
          if (!attribute) return invalidModel(where + ": each attribute must be a JSON object");
          if (auto key = unknownKey(*attribute, {"name", "type"}))
            return invalidModel(where + ": unknown key \"" + *key + "\" in an attribute");
          const auto* attributeName = stringMember(*attribute, "name");
          const auto* typeName = stringMember(*attribute, "type");
          if (!attributeName) return invalidModel(where + ": an attribute has no name");
          // A missing "type" and an unknown type name lead to the same error.
          const auto type = typeName ? parseAttributeType(*typeName) : std::nullopt;
          if (!type) return invalidModel(where + ": attribute \"" + std::string(*attributeName) + "\" has no valid type");
          PropertyDescription property;
          property.name = std::string(*attributeName);
          property.kind = PropertyDescription::Kind::Attribute;
          property.attributeType = *type;
          if (auto error = addProperty(std::move(property))) return *error;
        }
      }

      if (const auto* member = object->if_contains("relationships")) {
        if (!member->is_array()) return invalidModel(where + ": \"relationships\" must be an array");
        for (const auto& relationshipValue : member->get_array()) {
          const auto* relationship = relationshipValue.if_object();
          if (!relationship) return invalidModel(where + ": each relationship must be a JSON object");
          if (auto key = unknownKey(*relationship, {"name", "destination", "inverse", "toMany", "deleteRule"}))
            return invalidModel(where + ": unknown key \"" + *key + "\" in a relationship");
          const auto* relationshipName = stringMember(*relationship, "name");
          const auto* destination = stringMember(*relationship, "destination");
          const auto* inverse = stringMember(*relationship, "inverse");
          if (!relationshipName || !destination || !inverse)
            return invalidModel(where + ": a relationship needs a name, a destination and an inverse");
          PropertyDescription property;
          property.name = std::string(*relationshipName);
          // Without "toMany", or with false, a relationship is to-one; without "deleteRule" it
          // keeps the struct's Nullify default.
          property.kind = PropertyDescription::Kind::ToOne;
          if (const auto* toMany = relationship->if_contains("toMany")) {
            if (!toMany->is_bool()) return invalidModel(where + ": \"toMany\" must be true or false");
            if (toMany->get_bool()) property.kind = PropertyDescription::Kind::ToMany;
          }
          if (const auto* rule = relationship->if_contains("deleteRule")) {
            const auto parsed = rule->is_string() ? parseDeleteRule(rule->get_string()) : std::nullopt;
            if (!parsed) return invalidModel(where + ": relationship \"" + property.name + "\" has an unknown delete rule");
            property.deleteRule = *parsed;
          }
          // Recorded before addProperty, whose push_back puts the property at exactly
          // properties_.size(); if addProperty fails, build returns and this entry is never read.
          pending.push_back({entity->index_, entity->properties_.size(), std::string(*destination), std::string(*inverse)});
          if (auto error = addProperty(std::move(property))) return *error;
        }
      }

      if (const auto* member = object->if_contains("indexes")) {
        if (!member->is_array()) return invalidModel(where + ": \"indexes\" must be an array");
        for (const auto& indexValue : member->get_array()) {
          const auto* columns = indexValue.if_array();
          // Names are only collected here; whether each one is a stored property is checked after
          // slots are assigned, because isStored reads the slot.
          if (!columns || columns->empty()) return invalidModel(where + ": each index must be a non-empty array of names");
          std::vector<std::string> index;
          for (const auto& column : *columns) {
            if (!column.is_string()) return invalidModel(where + ": index entries must be property names");
            std::string columnName(column.get_string());
            // A name repeated inside one index is an error, but the same list given as two indexes
            // is allowed and merged later.
            if (std::find(index.begin(), index.end(), columnName) != index.end())
              return invalidModel(where + ": an index names \"" + columnName + "\" twice");
            index.push_back(std::move(columnName));
          }
          entity->indexes_.push_back(std::move(index));
        }
      }

      // The entity is registered only after all of its own checks pass.
      model->byName_.emplace(entity->name_, model->entities_.size());
      model->entities_.push_back(std::move(entity));
    }

    // Relationships: destinations, inverses, and exactly one to-many side per pair.
    for (const auto& link : pending) {
      // Every entity now exists, so a destination resolves whatever its declaration order;
      // entities_ and properties_ no longer grow, so the pointers stored below stay valid.
      auto& entity = *model->entities_[link.entity];
      auto& property = entity.properties_[link.property];
      const std::string where = "relationship \"" + entity.name_ + "." + property.name + "\"";
      auto* destination = const_cast<EntityDescription*>(model->entity(link.destination));
      if (!destination) return invalidModel(where + " names an unknown destination \"" + link.destination + "\"");
      // The inverse is looked up by name in the destination only; at this point it may still be an
      // attribute, which the next check rejects.
      auto it = destination->byName_.find(link.inverse);
      if (it == destination->byName_.end())
        return invalidModel(where + " names an unknown inverse \"" + link.inverse + "\"");
      const auto& inverse = destination->properties_[it->second];
      if (inverse.isAttribute()) return invalidModel(where + ": its inverse is an attribute");
      // Example: Note.labels (to-many) with Label.note (to-one) passes; a pair of two to-one sides
      // or two to-many sides fails.
      if (property.isToMany() == inverse.isToMany())
        return invalidModel(where + ": of a relationship and its inverse exactly one must be to-many");
      property.destination = destination;
      property.inverse = &inverse;
    }
    // A second pass is needed because each side's inverse pointer is set only when its own link is
    // resolved. Every inverse is a relationship and so was resolved above, which makes
    // inverse->destination non-null here. This pass rejects A.x naming B.y while B.y names A.z as
    // its inverse.
    for (const auto& link : pending) {
      const auto& entity = *model->entities_[link.entity];
      const auto& property = entity.properties_[link.property];
      if (property.inverse->destination != &entity || property.inverse->inverse != &property)
        return invalidModel("relationship \"" + entity.name_ + "." + property.name + "\" and its inverse do not name each other");
    }

    // Slots, indexes and hashes.
    for (auto& entity : model->entities_) {
      // Slots count only the stored properties, in properties_ order, where attributes come before
      // relationships. Example: title, sortValue, labels (to-many), owner (to-one) get slots 0, 1,
      // -1 and 2, and relationships_ becomes labels, owner.
      int slot = 0;
      for (auto& property : entity->properties_) {
        if (property.isToMany()) {
          entity->relationships_.push_back(&property);
          continue;
        }
        property.slot = slot++;
        entity->stored_.push_back(&property);
        if (property.isToOne()) entity->relationships_.push_back(&property);
      }
      for (const auto& index : entity->indexes_)
        for (const auto& column : index) {
          // property() finds relationships too, so a to-many name is found here but fails isStored
          // because its slot stayed -1.
          const auto* property = entity->property(column);
          if (!property || !property->isStored())
            return invalidModel("entity \"" + entity->name_ + "\": index entry \"" + column +
                                "\" is not an attribute or to-one relationship");
        }
      // Lists compare lexicographically and unique drops repeats, so
      // [["title","sortValue"],["sortValue"],["sortValue"]] becomes
      // [["sortValue"],["title","sortValue"]], whatever the declaration order.
      std::sort(entity->indexes_.begin(), entity->indexes_.end());
      entity->indexes_.erase(std::unique(entity->indexes_.begin(), entity->indexes_.end()), entity->indexes_.end());
    }

    std::string schema = "{\"entities\":[";
    std::vector<const EntityDescription*> sorted;
    for (const auto& entity : model->entities_) sorted.push_back(entity.get());
    // Entities are joined in name order, so reordering them in the file leaves the schema and
    // every hash unchanged; each entity's own hash covers only its own text.
    std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->name() < b->name(); });
    for (std::size_t i = 0; i < sorted.size(); ++i) {
      auto* entity = const_cast<EntityDescription*>(sorted[i]);
      const auto text = schema_text::entityText(*entity);
      entity->versionHash_ = fingerprint(text);
      if (i) schema += ",";
      schema += text;
    }
    schema += "]}";
    model->schema_ = std::move(schema);
    // The model hash covers the joined text, so it changes whenever any entity's text changes.
    model->versionHash_ = fingerprint(model->schema_);
    // entityList_ keeps declaration order, unlike the schema, and is filled only after every check
    // has passed.
    for (const auto& entity : model->entities_) model->entityList_.push_back(entity.get());
    return std::shared_ptr<const ManagedObjectModel>(std::move(model));
  }
};

const PropertyDescription* EntityDescription::property(std::string_view name) const {
  auto it = byName_.find(name);
  // Points into properties_, which build no longer changes once it returns.
  return it == byName_.end() ? nullptr : &properties_[it->second];
}

Expected<std::shared_ptr<const ManagedObjectModel>> ManagedObjectModel::parse(std::string_view json,
                                                                              std::string versionName) {
  return ModelBuilder::build(json, std::move(versionName));
}

Expected<std::shared_ptr<const ManagedObjectModel>> ManagedObjectModel::loadFromFolder(
    const std::filesystem::path& folder) {
  std::error_code ec;
  // A filesystem error reported through ec is treated like a missing folder.
  if (!std::filesystem::is_directory(folder, ec))
    return invalidModel("no model folder at \"" + folder.string() + "\"");
  auto info = readFile(folder / "VersionInfo.json");
  if (!info) return invalidModel("the model folder has no readable VersionInfo.json");
  boost::system::error_code jsonError;
  const auto root = boost::json::parse(stringFromBytes(*info), jsonError);
  // Malformed JSON, a root that is not an object, and a missing or non-string currentVersion all
  // end in the same error below.
  const auto* object = jsonError ? nullptr : root.if_object();
  const auto* current = object ? stringMember(*object, "currentVersion") : nullptr;
  if (!current) return invalidModel("VersionInfo.json does not name the current version");
  const std::string version(*current);
  // The version names a file in this folder, nothing else.
  if (version.empty() || version.find('/') != std::string::npos || version == "." || version == "..")
    return invalidModel("VersionInfo.json names an invalid version \"" + version + "\"");
  // Example: currentVersion "VellModel 2" reads "VellModel 2.mom", and "VellModel 2" becomes the
  // model's versionName.
  auto text = readFile(folder / (version + ".mom"));
  if (!text) return invalidModel("the current version \"" + version + ".mom\" cannot be read");
  return parse(stringFromBytes(*text), version);
}

Expected<std::shared_ptr<const ManagedObjectModel>> ManagedObjectModel::loadFromBundle(const Bundle& bundle,
                                                                                      std::string_view name,
                                                                                      std::string_view extension) {
  const auto folder = bundle.pathForResource(name, extension);
  // pathForResource gives nothing when the bundle lacks the resource, and that becomes an
  // InvalidModel error that names the bundle path.
  if (!folder)
    return invalidModel("the bundle at \"" + bundle.bundlePath().string() + "\" has no resource \"" + std::string(name) +
                        "." + std::string(extension) + "\"");
  return loadFromFolder(*folder);
}

const EntityDescription* ManagedObjectModel::entity(std::string_view name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : entities_[it->second].get();
}

std::shared_ptr<const EntityDescription> ManagedObjectModel::entityHandle(const EntityDescription& entity) const {
  PLATFORM_ASSERT(&entity.model() == this, "The entity belongs to another model.");
  // Aliasing constructor: the handle points at the entity but shares ownership of the model, so
  // the entity cannot outlive its model. shared_from_this needs the model to be owned by a
  // shared_ptr, which build ensures.
  return std::shared_ptr<const EntityDescription>(shared_from_this(), &entity);
}

std::map<std::string, std::string> ManagedObjectModel::entityVersionHashes() const {
  std::map<std::string, std::string> hashes;
  // A std::map, so the result is keyed and ordered by entity name whatever the declaration order,
  // and it compares equal to a recorded map holding the same pairs.
  for (const auto& entity : entities_) hashes.emplace(entity->name(), entity->versionHash());
  return hashes;
}

bool ManagedObjectModel::isCompatibleWithStoreMetadata(const StoreMetadata& metadata) const {
  // Both the whole-model hash and each entity's hash must match; an extra or missing entity name
  // in the metadata makes the maps differ.
  return metadata.modelVersionHash == versionHash_ && metadata.entityVersionHashes == entityVersionHashes();
}

}  // namespace platform
