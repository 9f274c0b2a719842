/*
 * Finds the forwarder stored on the object under this file's key; under one process-wide mutex,
 * the first call creates it and attaches it retained.
 */
#include "uikit/KVO/ZANKVOForwarding.h"

#include <mutex>

namespace {

// The association key: the address of this constant.
const char kZANKVOForwarderKey = 0;
std::mutex ZANKVOForwarderLock;

}  // namespace

std::shared_ptr<ZANKVOForwarder> zan_kvoForwarder(platform::ui::ObservableObject& object) {
  std::lock_guard lock(ZANKVOForwarderLock);
  auto forwarder = object.associatedObject<ZANKVOForwarder>(&kZANKVOForwarderKey);
  if (!forwarder) {
    forwarder = ZANKVOForwarder::newWithObject(object.shared_from_this());
    object.setAssociatedObject(&kZANKVOForwarderKey, forwarder, platform::ui::AssociationPolicy::Retain);
  }
  return forwarder;
}
