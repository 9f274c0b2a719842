/*
 * Reaches a collection's "items" through key-value access, but only when the object's class
 * declares the accessor. The identifier lookup builds its map once from those items and keeps it.
 * The result array overrides items to read the top-level JSON array with no item class.
 */
#include "jsonrpc_client/JRCCollectionObject.h"

JRCR_DEFINE_CLASS(JRCCollectionObject, {.superclass = &JRCObject::staticClass});
JRCR_DEFINE_CLASS(JRCResultArray, {.superclass = &JRCCollectionObject::staticClass});

std::shared_ptr<JRCRArray> JRCCollectionObject::items() const {
  // Without a declared "items" accessor this returns nullptr instead of calling valueForKey.
  if (accessorForMethod("items", objectClass()) == nullptr) return nullptr;
  const JRCRAPIValue value = valueForKey("items");
  const auto* array = value.array();
  return array ? *array : nullptr;
}

void JRCCollectionObject::setItems(std::shared_ptr<JRCRArray> items) {
  // No-op without a "setItems:" accessor. Null items store an empty value.
  if (accessorForMethod("setItems:", objectClass()) == nullptr) return;
  setValueForKey(items ? JRCRAPIValue(std::move(items)) : JRCRAPIValue(), "items");
}

JRCRAPIValue JRCCollectionObject::itemAtIndex(std::size_t index) const {
  const auto array = items();
  // An index at or past the end, such as 3 for three items, gives an empty value.
  if (!array || index >= array->size()) return {};
  return (*array)[index];
}

JRCRAPIValue JRCCollectionObject::objectAtIndexedSubscript(std::int64_t index) const {
  // Checked before the cast so a negative index never becomes a large unsigned one.
  if (index < 0) return {};
  return itemAtIndex(static_cast<std::size_t>(index));
}

JRCRAPIValue JRCCollectionObject::itemForIdentifier(const JRCRAPIValue& identifier) const {
  // Built only on the first lookup. Later changes to the items stay unseen until
  // resetIdentifierMap clears the cache.
  if (!identifierMap_) {
    auto map = std::make_shared<std::vector<std::pair<JRCRAPIValue, JRCRAPIValue>>>();
    if (const auto array = items()) {
      for (const auto& item : *array) {
        const auto* object = item.object();
        if (object == nullptr || !*object) continue;
        // Key-value access where the class declares the property, else the JSON member itself.
        JRCRAPIValue value;
        if (accessorForMethod("identifier", (*object)->objectClass()) != nullptr) {
          value = (*object)->valueForKey("identifier");
        } else if (const auto* json = (*object)->JSONValueForKey("identifier")) {
          value = JRCRAPIValue(*json);
        }
        // Items with no identifier, or a null one, are never entered, so they cannot be found.
        if (value.isNone() || value.isNull()) continue;
        // The map is a vector compared by equality only. A linear scan keeps the first item for
        // each identifier, so of two items with identifier "x" the earlier one is returned.
        bool seen = false;
        for (const auto& entry : *map) seen = seen || entry.first == value;
        if (!seen) map->emplace_back(std::move(value), item);
      }
    }
    identifierMap_ = std::move(map);
  }
  for (const auto& [key, item] : *identifierMap_) {
    if (key == identifier) return item;
  }
  return {};
}

std::shared_ptr<JRCRArray> JRCResultArray::items() const {
  // No item class is passed, so elements come back as itemsWithItemClass builds them without one.
  const JRCRAPIValue value = itemsWithItemClass(nullptr);
  const auto* array = value.array();
  return array ? *array : nullptr;
}
