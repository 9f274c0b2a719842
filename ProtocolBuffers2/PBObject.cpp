/*
 * Gives runtime objects their default behaviour: equality by address, a hash taken from the
 * address, and a description built from the class name and the address.
 */
#include "ProtocolBuffers2/PBObject.h"

#include <cstdio>

bool PBObject::isEqual(const PBObject& other) const { return this == &other; }

std::uint64_t PBObject::hash() const { return reinterpret_cast<std::uintptr_t>(this); }

std::string PBObject::description() const {
  std::string text = "<";
  text += className();
  text += ": ";
  text += PBAddressString(this);
  return text + ">";
}

std::string PBAddressString(const void* address) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", address);
  return text;
}
