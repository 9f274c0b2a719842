/*
 * Files extensions in a two-level map, first by the containing type's descriptor pointer and then
 * by field number. The same key added again replaces the earlier entry. Lookups never add entries.
 */
#include "ProtocolBuffers2/PBExtensionRegistry.h"

#include "ProtocolBuffers2/PBExtensionField.h"

void PBExtensionRegistry::addExtension(std::shared_ptr<PBExtensionField> extension) {
  // An extension with no containing type is filed under a null descriptor key.
  if (extension == nullptr) return;
  const std::int32_t number = extension->fieldNumber();
  extensionMapForContainingType(extension->containingType().get())[number] = std::move(extension);
}

void PBExtensionRegistry::addExtensions(const PBExtensionRegistry* registry) {
  // Merging a registry into itself does nothing. The other registry's entries are shared, not
  // copied.
  if (registry == nullptr || registry == this) return;
  for (const auto& [type, extensions] : registry->mutableClassMap_) {
    ExtensionMap& mine = extensionMapForContainingType(type);
    for (const auto& [number, extension] : extensions) mine[number] = extension;
  }
}

std::shared_ptr<PBExtensionField> PBExtensionRegistry::getExtension(const PBDescriptor* containingType,
                                                                    std::int32_t fieldNumber) const {
  // Uses find rather than the indexing operator, so looking up a type that was never seen leaves
  // the map unchanged.
  const auto type = mutableClassMap_.find(containingType);
  if (type == mutableClassMap_.end()) return nullptr;
  const auto found = type->second.find(fieldNumber);
  return found == type->second.end() ? nullptr : found->second;
}

PBExtensionRegistry::ExtensionMap& PBExtensionRegistry::extensionMapForContainingType(const PBDescriptor* containingType) {
  // The indexing operator creates an empty ExtensionMap the first time a containing type is used.
  return mutableClassMap_[containingType];
}
