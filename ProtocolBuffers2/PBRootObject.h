// The base of every generated message and of every generated file's root class. It holds the
// process-wide table of extension singletons by name ("<RootClass>_<accessor>"), filled when each
// root's registry is built at start-up and only read afterwards.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "ProtocolBuffers2/PBObject.h"

class PBExtensionField;
class PBExtensionRegistry;

class PBRootObject : public PBObject {
 public:
  // The extensions a generated file declares, gathered with those of the files it imports. Roots
  // of files that declare extensions answer their own registry; every other class answers none.
  static const PBExtensionRegistry* extensionRegistry() { return nullptr; }

  // Files the extension under its singleton name, replacing an earlier one of the same name.
  static void globallyRegisterExtension(std::shared_ptr<PBExtensionField> extension);
  // The extension a root class answers under an accessor name: the singleton named
  // "<rootClassName>_<selector>", or none.
  static std::shared_ptr<PBExtensionField> extensionForSelector(std::string_view rootClassName,
                                                                std::string_view selector);
};

// Jenkins' one-at-a-time hash of a NUL-terminated key, its bytes taken as signed 8-bit values.
std::uint32_t PBRootExtensionKeyHash(const char* key);
