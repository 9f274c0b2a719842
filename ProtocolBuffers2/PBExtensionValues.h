// The extension values a message holds, by extension (compared by identity).
#pragma once

#include <memory>
#include <unordered_map>

#include "ProtocolBuffers2/PBExtensionField.h"

struct PBExtensionValues {
  struct Entry {
    std::shared_ptr<PBExtensionField> extension;
    PBFieldValue value;  // a repeated extension: its std::shared_ptr<PBMutableArray>
  };
  struct Child {
    std::shared_ptr<PBExtensionField> extension;
    std::shared_ptr<PBGeneratedMessage> message;
  };
  std::unordered_map<const PBExtensionField*, Entry> values;
  // Singular message extensions read before they were set: the empty child handed out.
  std::unordered_map<const PBExtensionField*, Child> autocreated;
};
