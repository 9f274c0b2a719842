/*
 * Keeps, per key, a set of weakly held targets and whether the forwarder is registered on the
 * object for that key. Registering a target observes the key once, adds the target without
 * duplicates and pushes the current value. Each notification with this forwarder's context copies
 * the targets under lock_ and writes the value to every live one. A key whose targets are all gone
 * or removed is unobserved, but its entry stays, so a later registration observes it again.
 */
#include "uikit/KVO/ZANKVOForwarder.h"

#include <algorithm>

#include "platform/base/assert.h"
#include "uikit/KVO/ZANKVOCategoryProperties.h"

using platform::ui::KeyValueChange;
using platform::ui::ObservingOptions;
using platform::ui::PropertyValue;

namespace {

// The forwarder's observation context: its notifications are told from others by this address.
const char kKVOContext = 0;

// Drops the targets that have gone; true when any target is left.
bool pruneReleased(std::vector<std::weak_ptr<platform::ui::ObservableObject>>& targets) {
  std::erase_if(targets, [](const auto& target) { return target.expired(); });
  return !targets.empty();
}

}  // namespace

std::shared_ptr<ZANKVOForwarder> ZANKVOForwarder::newWithObject(const std::shared_ptr<ObservableObject>& object) {
  auto forwarder = std::make_shared<ZANKVOForwarder>(Passkey{});
  forwarder->from_ = object;
  return forwarder;
}

ZANKVOForwarder::ZANKVOForwarder(Passkey) {}

ZANKVOForwarder::~ZANKVOForwarder() { stopForwarding(); }

void ZANKVOForwarder::forwardKeyPath(std::string_view keyPath, const std::shared_ptr<ObservableObject>& target) {
  if (keyPath.empty()) return;
  forwardKeyPaths({std::string(keyPath)}, target);
}

void ZANKVOForwarder::forwardKeyPaths(const std::vector<std::string>& keyPaths,
                                      const std::shared_ptr<ObservableObject>& target) {
  if (!target) return;
  for (const auto& keyPath : keyPaths) kvof_forwardKeyPath(keyPath, target);
}

void ZANKVOForwarder::kvof_forwardKeyPath(const std::string& keyPath, const std::shared_ptr<ObservableObject>& target) {
  // The check comes first, so when the assertion throws a dotted key registers nothing and pushes
  // nothing.
  PLATFORM_ASSERT(keyPath.find('.') == std::string::npos,
                  "Subscripted keypaths are unsupported by ZANKVOForwarder. Use the sub-object's zan_kvoForwarder instead.");
  // The object is locked outside lock_, and the current value is pushed after lock_ is released,
  // so the target's setter never runs under the forwarder's mutex.
  auto from = from_.lock();
  {
    std::lock_guard lock(lock_);
    Entry& entry = keyPathToObjects_[keyPath];
    pruneReleased(entry.targets);
    if (!entry.observed && from) {
      // A kit-added property is not readable by key-value coding: its value is read here instead.
      const auto options = ZANIsCategoryProperty(*from, keyPath) ? ObservingOptions::None : ObservingOptions::New;
      from->addObserver(shared_from_this(), keyPath, options, &kKVOContext);
      entry.observed = true;
    }
    // Targets are compared by identity, so registering the same target twice keeps one entry but
    // still pushes the value again.
    const bool present = std::any_of(entry.targets.begin(), entry.targets.end(),
                                     [&](const auto& known) { return known.lock() == target; });
    if (!present) entry.targets.push_back(target);
  }
  // Only the new target gets the current value, also when it was registered before.
  if (from) target->setValueForKeyPath(zan_valueForKey(*from, keyPath), keyPath);
}

void ZANKVOForwarder::observeValue(const std::string& keyPath, ObservableObject& object, const KeyValueChange& change,
                                   const void* context) {
  if (context != &kKVOContext) return;
  Targets targets;
  {
    std::lock_guard lock(lock_);
    auto found = keyPathToObjects_.find(keyPath);
    if (found == keyPathToObjects_.end()) return;
    if (!pruneReleased(found->second.targets)) {
      // Every target has gone: the key rests until a new target asks for it.
      unobserve(keyPath, found->second);
      return;
    }
    // The copy lets delivery run without lock_, so a target may register or remove targets
    // meanwhile.
    targets = found->second.targets;
  }
  const PropertyValue value = change.newValue ? *change.newValue : zan_valueForKey(object, keyPath);
  for (const auto& weak : targets)
    if (auto target = weak.lock()) target->setValueForKeyPath(value, keyPath);
}

void ZANKVOForwarder::stopForwardingTo(const ObservableObject& target) {
  std::lock_guard lock(lock_);
  for (auto& [keyPath, entry] : keyPathToObjects_) {
    std::erase_if(entry.targets, [&](const auto& known) {
      auto alive = known.lock();
      // Expired targets are swept along with the removed one; the match is by address because
      // `target` is not owned here.
      return !alive || alive.get() == &target;
    });
    if (entry.targets.empty()) unobserve(keyPath, entry);
  }
}

void ZANKVOForwarder::stopForwarding() {
  std::lock_guard lock(lock_);
  for (auto& [keyPath, entry] : keyPathToObjects_) unobserve(keyPath, entry);
  keyPathToObjects_.clear();
}

std::vector<std::string> ZANKVOForwarder::observedKeyPaths() const {
  std::lock_guard lock(lock_);
  std::vector<std::string> keys;
  for (const auto& [keyPath, entry] : keyPathToObjects_)
    if (entry.observed) keys.push_back(keyPath);
  return keys;
}

void ZANKVOForwarder::unobserve(const std::string& keyPath, Entry& entry) {
  if (!entry.observed) return;
  // The flag is cleared even when the object is gone, so the destructor and later calls skip this
  // key.
  entry.observed = false;
  // An object already gone has ended its observations itself.
  if (auto from = from_.lock()) from->removeObserver(*this, keyPath, &kKVOContext);
}
