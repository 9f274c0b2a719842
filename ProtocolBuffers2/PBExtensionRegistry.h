// Maps a containing message type and a field number to its extension. The parser consults the
// registry it is given to recognise extension fields; without an entry a field stays unknown.
// Registries are filled when the program starts and only read afterwards.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>

#include "ProtocolBuffers2/PBObject.h"

class PBDescriptor;
class PBExtensionField;

class PBExtensionRegistry final : public PBObject {
 public:
  using ExtensionMap = std::map<std::int32_t, std::shared_ptr<PBExtensionField>>;

  // Files the extension under its containing type and number, replacing an earlier one with the
  // same number; none is ignored.
  void addExtension(std::shared_ptr<PBExtensionField> extension);
  // Copies the other registry's entries in, replacing entries with the same type and number; none
  // is ignored.
  void addExtensions(const PBExtensionRegistry* registry);
  // The extension, or none; a type never seen gets no entry.
  std::shared_ptr<PBExtensionField> getExtension(const PBDescriptor* containingType, std::int32_t fieldNumber) const;
  // The extensions of a containing type, made empty on first use.
  ExtensionMap& extensionMapForContainingType(const PBDescriptor* containingType);

  std::string className() const override { return "PBExtensionRegistry"; }

 private:
  // By the containing descriptor's identity.
  std::unordered_map<const PBDescriptor*, ExtensionMap> mutableClassMap_;
};
