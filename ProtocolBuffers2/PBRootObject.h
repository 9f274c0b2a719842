// The base of every generated message and of every generated file's root class.
#pragma once

#include "ProtocolBuffers2/PBObject.h"

class PBExtensionRegistry;

class PBRootObject : public PBObject {
 public:
  // The extensions a generated file declares, gathered with those of the files it imports. Roots
  // of files that declare extensions answer their own registry; every other class answers none.
  static const PBExtensionRegistry* extensionRegistry() { return nullptr; }
};
