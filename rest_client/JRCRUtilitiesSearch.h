// Searches of arrays of API objects by the value at a key path (offered to callers; the client
// itself does not use them). Threads: as the objects searched.
#pragma once

#include <memory>
#include <string_view>

#include "rest_client/objects/JRCRAPIValue.h"

class JRCRUtilities {
 public:
  // The elements whose value at the dotted key path equals `value` (nothing equals nothing), in
  // array order. Elements that are not objects have nothing at any path.
  static std::shared_ptr<JRCRArray> objectsFromArray(const JRCRArray& array, const JRCRAPIValue& value,
                                                     std::string_view keyPath);
  // The first such element, or nothing.
  static JRCRAPIValue firstObjectFromArray(const JRCRArray& array, const JRCRAPIValue& value, std::string_view keyPath);
};
