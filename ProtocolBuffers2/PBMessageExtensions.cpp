// The extension values of a message: getting, setting, adding and clearing them, and their part
// in copying, clearing, merging, equality and the required-field check.
#include <algorithm>

#include "ProtocolBuffers2/PBExtensionField.h"
#include "ProtocolBuffers2/PBExtensionValues.h"
#include "ProtocolBuffers2/PBSupport.h"
#include "platform/base/assert.h"

// Called at the end of each operation below that changes extension values. clearExtension calls it
// only when something was actually erased.
void PBBecomeVisibleToAutocreator(PBGeneratedMessage& message);

namespace {

// A new array of the extension type's array value type.
std::shared_ptr<PBMutableArray> newArrayFor(const PBExtensionField& extension) {
  // The element type follows the extension type, so an Int32 extension gets an Int32 array.
  // addExtension uses this on the first add.
  return PBMutableArray::arrayWithValueType(PBArrayValueTypeForPBType(extension.extensionDescription()->type));
}

// A deep copy of a value: arrays and messages are copied, immutable objects shared.
PBFieldValue copiedValue(const PBFieldValue& value) {
  // Arrays get a mutable copy, and any message elements in it are replaced by their own copies, so
  // the result shares no message with the source. Strings and data objects stay shared, and
  // scalars are returned as they are.
  if (const auto* array = std::get_if<std::shared_ptr<PBMutableArray>>(&value)) {
    auto copy = (*array)->mutableCopy();
    if (copy->valueType() == PBArrayValueTypeObject) {
      for (std::uint64_t i = 0; i < copy->count(); ++i) {
        const PBObjectRef& element = copy->objectAtIndex(i);
        if (element->objectKind() == PBObjectKind::Message)
          copy->replaceObjectAtIndex(i, static_cast<const PBGeneratedMessage&>(*element).copy());
      }
    }
    return copy;
  }
  if (const auto* message = std::get_if<std::shared_ptr<PBGeneratedMessage>>(&value)) return (*message)->copy();
  return value;
}

bool objectsEqual(const PBObject* a, const PBObject* b) {
  // Identical pointers, including two nulls, are equal. A single null is unequal, and otherwise
  // the comparison goes to isEqual.
  return a == b || (a != nullptr && b != nullptr && a->isEqual(*b));
}

bool valuesEqual(const PBFieldValue& a, const PBFieldValue& b) {
  // Different alternatives are never equal, so int32 5 against int64 5 gives false.
  if (a.index() != b.index()) return false;
  return std::visit(
      [&](const auto& x) -> bool {
        using T = std::decay_t<decltype(x)>;
        // std::get cannot throw here because the two indices were just checked to match.
        const T& y = std::get<T>(b);
        if constexpr (std::is_same_v<T, std::monostate>) {
          return true;
        } else if constexpr (std::is_arithmetic_v<T>) {
          return x == y;  // a NaN is never equal; 0 equals -0
        } else {
          return objectsEqual(x.get(), y.get());
        }
      },
      a);
}

}  // namespace

void PBGeneratedMessage::checkExtension(const PBExtensionField& extension) const {
  // The extension must belong to this message's descriptor by pointer identity. The error names
  // both classes, with "(null)" when the extension has no containing type.
  if (extension.containingType().get() == descriptor_) return;
  PBRaise("NSInvalidArgumentException",
          PBStringWithFormat("Extension %s used on wrong class (%s instead of %s)",
                             extension.descriptor().singletonNameC(), descriptor_->name().c_str(),
                             extension.containingType() ? extension.containingType()->name().c_str() : "(null)"));
}

PBExtensionValues& PBGeneratedMessage::extensionValues() {
  // The store is created lazily. Read-only paths test extensions_ directly so that they never
  // allocate it.
  if (extensions_ == nullptr) extensions_ = std::make_unique<PBExtensionValues>();
  return *extensions_;
}

std::shared_ptr<PBGeneratedMessage> PBGeneratedMessage::newMessageWithAutocreator(
    PBGeneratedMessage* autocreator, std::shared_ptr<PBExtensionField> extension) {
  // Asserts that the extension has a creatable message or group class. The new empty child records
  // this message as its autocreator, together with the extension.
  const PBClass* messageClass = extension->messageOrGroupClass();
  PLATFORM_ASSERT(messageClass != nullptr && messageClass->newMessage != nullptr, "Extension has no message class");
  auto child = messageClass->newMessage();
  child->autocreator_ = autocreator;
  child->autocreatorExtension_ = std::move(extension);
  return child;
}

// A stored value wins. Otherwise repeated and non-message extensions return the extension's
// default without storing it. Message extensions get an autocreated child kept in `autocreated`,
// not in `values`, so hasExtension stays false until a value is set.
PBFieldValue PBGeneratedMessage::getExtension(const std::shared_ptr<PBExtensionField>& extension) {
  checkExtension(*extension);
  if (extensions_ != nullptr) {
    const auto found = extensions_->values.find(extension.get());
    if (found != extensions_->values.end()) return found->second.value;
  }
  if (extension->isRepeated() || !PBTypeIsMessage(extension->extensionDescription()->type))
    return extension->defaultValue();
  // Readers may get here at the same time: the lock makes the child once.
  std::lock_guard<PBAutocreationLock> guard(readOnlyLock_);
  auto& autocreated = extensionValues().autocreated;
  auto child = autocreated.find(extension.get());
  // Repeated reads return the same child, because it is created only when no entry exists under
  // the lock.
  if (child == autocreated.end())
    child = autocreated.emplace(extension.get(), PBExtensionValues::Child{extension, newMessageWithAutocreator(this, extension)}).first;
  return child->second.message;
}

// Never autocreates and never falls back to a default; an unset extension gives std::monostate.
PBFieldValue PBGeneratedMessage::getExistingExtension(const PBExtensionField& extension) const {
  if (extensions_ == nullptr) return std::monostate{};
  const auto found = extensions_->values.find(&extension);
  return found == extensions_->values.end() ? PBFieldValue{} : found->second.value;
}

bool PBGeneratedMessage::hasExtension(const PBExtensionField& extension) const {
  return extensions_ != nullptr && extensions_->values.count(&extension) != 0;
}

std::vector<std::shared_ptr<PBExtensionField>> PBGeneratedMessage::extensionsCurrentlySet() const {
  std::vector<std::shared_ptr<PBExtensionField>> result;
  // The order follows the map's iteration order. sortedExtensionsInUse re-sorts the result by
  // field number.
  if (extensions_ != nullptr)
    for (const auto& entry : extensions_->values) result.push_back(entry.second.extension);
  return result;
}

std::vector<std::shared_ptr<PBExtensionField>> PBGeneratedMessage::sortedExtensionsInUse() const {
  auto result = extensionsCurrentlySet();
  std::sort(result.begin(), result.end(),
            [](const auto& a, const auto& b) { return a->compareByFieldNumber(*b) < 0; });
  return result;
}

void PBGeneratedMessage::setExtension(const std::shared_ptr<PBExtensionField>& extension, const PBFieldValue& value) {
  // std::monostate clears the extension instead of storing it.
  if (std::holds_alternative<std::monostate>(value)) {
    clearExtension(extension);
    return;
  }
  checkExtension(*extension);
  if (extension->isRepeated()) PBRaise("NSInvalidArgumentException", "Must call addExtension() for repeated types.");
  const std::int32_t type = extension->extensionDescription()->type;
  // An object type whose checked value carries no object clears the extension rather than storing
  // a missing value.
  const PBValue checked = PBValueFromObjectAndType(value, type, false);  // raises for a value of the wrong kind
  if (PBTypeIsObject(type) && checked.valueObject == nullptr) {
    clearExtension(extension);
    return;
  }
  PBExtensionValues& values = extensionValues();
  // Stores the value that was passed in, not a copy, replacing any earlier entry.
  values.values[extension.get()] = PBExtensionValues::Entry{extension, value};
  // Once a message is stored it answers getExtension, so any autocreated child for this extension
  // is removed from the table. Its autocreator link is then cut while `message` still keeps it
  // alive.
  if (PBTypeIsMessage(type)) {
    const auto child = values.autocreated.find(extension.get());
    if (child != values.autocreated.end()) {
      const auto message = child->second.message;
      values.autocreated.erase(child);
      message->clearAutocreator();
    }
  }
  PBBecomeVisibleToAutocreator(*this);
}

void PBGeneratedMessage::addExtension(const std::shared_ptr<PBExtensionField>& extension, const PBFieldValue& value) {
  checkExtension(*extension);
  if (!extension->isRepeated()) PBRaise("NSInvalidArgumentException", "Must call setExtension() for singular types.");
  const std::int32_t type = extension->extensionDescription()->type;
  const PBValue checked = PBValueFromObjectAndType(value, type, false);
  // Unlike setExtension, a missing object value raises here instead of clearing.
  if (PBTypeIsObject(type) && checked.valueObject == nullptr)
    PBRaise("NSInvalidArgumentException", "Cannot add a missing value to a repeated extension.");
  PBExtensionValues& values = extensionValues();
  auto found = values.values.find(extension.get());
  // The first add creates an empty array of the extension's type, and later adds append to that
  // same array.
  if (found == values.values.end())
    found = values.values.emplace(extension.get(), PBExtensionValues::Entry{extension, newArrayFor(*extension)}).first;
  PBArrayAddFieldValue(*std::get<std::shared_ptr<PBMutableArray>>(found->second.value), value, type);
  PBBecomeVisibleToAutocreator(*this);
}

void PBGeneratedMessage::setExtension(const std::shared_ptr<PBExtensionField>& extension, std::uint64_t index,
                                      const PBFieldValue& value) {
  checkExtension(*extension);
  if (!extension->isRepeated()) PBRaise("NSInvalidArgumentException", "Must call setExtension() for singular types.");
  // Replaces the element at `index` only when an array is already stored. With no stored array,
  // nothing is replaced.
  if (extensions_ != nullptr) {
    const auto found = extensions_->values.find(extension.get());
    if (found != extensions_->values.end()) {
      PBMutableArray& array = *std::get<std::shared_ptr<PBMutableArray>>(found->second.value);
      const PBValue v = PBValueFromObjectAndType(value, extension->extensionDescription()->type, false);
      switch (array.valueType()) {
        case PBArrayValueTypeObject:
          // Object arrays cannot hold a missing value, so the element is stored through its shared
          // owner.
          if (v.valueObject == nullptr) PBRaise("NSInvalidArgumentException", "Cannot store a missing value.");
          array.replaceObjectAtIndex(index, v.valueObject->shared_from_this());
          break;
        case PBArrayValueTypeBool: array.replaceBoolAtIndex(index, v.valueBool); break;
        case PBArrayValueTypeInt32: array.replaceInt32AtIndex(index, v.valueInt32); break;
        case PBArrayValueTypeUInt32: array.replaceUInt32AtIndex(index, v.valueUInt32); break;
        case PBArrayValueTypeInt64: array.replaceInt64AtIndex(index, v.valueInt64); break;
        case PBArrayValueTypeUInt64: array.replaceUInt64AtIndex(index, v.valueUInt64); break;
        case PBArrayValueTypeFloat: array.replaceFloatAtIndex(index, v.valueFloat); break;
        case PBArrayValueTypeDouble: array.replaceDoubleAtIndex(index, v.valueDouble); break;
      }
    }
  }
  PBBecomeVisibleToAutocreator(*this);
}

void PBGeneratedMessage::clearExtension(const std::shared_ptr<PBExtensionField>& extension) {
  checkExtension(*extension);
  // Autocreated children are not touched here; only stored values are erased.
  if (extensions_ == nullptr || extensions_->values.erase(extension.get()) == 0) return;
  PBBecomeVisibleToAutocreator(*this);
}

// ---- whole-message operations ----

void PBGeneratedMessage::copyExtensionsInto(PBGeneratedMessage& message) const {
  // Each value is deep-copied into the target, overwriting entries with the same key. Autocreated
  // children are not copied.
  if (extensions_ == nullptr || extensions_->values.empty()) return;
  PBExtensionValues& target = message.extensionValues();
  for (const auto& [key, entry] : extensions_->values)
    target.values[key] = PBExtensionValues::Entry{entry.extension, copiedValue(entry.value)};
}

void PBGeneratedMessage::clearExtensions() {
  if (extensions_ == nullptr) return;
  // Every autocreated child is detached before the store is dropped, so none of them still refers
  // to this message.
  for (auto& [key, child] : extensions_->autocreated) {
    PLATFORM_ASSERT(child.message->wasAutocreatedBy(this), "Autocreated extension does not refer back to self.");
    child.message->clearAutocreator();
  }
  extensions_.reset();
}

void PBGeneratedMessage::mergeExtensionsFrom(const PBGeneratedMessage& other) {
  if (other.extensions_ == nullptr || other.extensions_->values.empty()) return;
  PBExtensionValues& values = extensionValues();
  for (const auto& [key, entry] : other.extensions_->values) {
    auto mine = values.values.find(key);
    // For repeated extensions, a deep copy of the other message's elements is appended; for
    // example [1,2] merged with [3] gives [1,2,3]. When this message has none, it takes a copy of
    // the whole array.
    if (entry.extension->isRepeated()) {
      if (mine == values.values.end()) {
        values.values[key] = PBExtensionValues::Entry{entry.extension, copiedValue(entry.value)};
      } else {
        auto& array = *std::get<std::shared_ptr<PBMutableArray>>(mine->second.value);
        const auto added = std::get<std::shared_ptr<PBMutableArray>>(copiedValue(entry.value));
        array.appendArray(added.get());
      }
      continue;
    }
    const auto* theirs = std::get_if<std::shared_ptr<PBGeneratedMessage>>(&entry.value);
    if (theirs != nullptr && mine != values.values.end()) {
      // Merged into a copy, so that neither message shares the sub-message with the other.
      auto merged = std::get<std::shared_ptr<PBGeneratedMessage>>(mine->second.value)->copy();
      merged->mergeFrom(**theirs);
      mine->second.value = merged;
    } else {
      values.values[key] = PBExtensionValues::Entry{entry.extension, copiedValue(entry.value)};
      // A message taken from the other side replaces any autocreated child, which is removed and
      // detached.
      if (theirs != nullptr) {
        const auto child = values.autocreated.find(key);
        if (child != values.autocreated.end()) {
          child->second.message->clearAutocreator();
          values.autocreated.erase(child);
        }
      }
    }
  }
  PBBecomeVisibleToAutocreator(*this);
}

bool PBGeneratedMessage::extensionsEqual(const PBGeneratedMessage& other) const {
  const std::size_t mine = extensions_ ? extensions_->values.size() : 0;
  const std::size_t theirs = other.extensions_ ? other.extensions_->values.size() : 0;
  // Equal counts plus every key found in the other message means the key sets are the same.
  // Autocreated children are ignored.
  if (mine != theirs) return false;
  if (mine == 0) return true;
  for (const auto& [key, entry] : extensions_->values) {
    const auto found = other.extensions_->values.find(key);
    if (found == other.extensions_->values.end() || !valuesEqual(entry.value, found->second.value)) return false;
  }
  return true;
}

bool PBGeneratedMessage::extensionsInitialized() const {
  // Only message values, and the message elements of object arrays, are checked. Scalars, strings
  // and data always pass.
  if (extensions_ == nullptr) return true;
  for (const auto& [key, entry] : extensions_->values) {
    if (const auto* message = std::get_if<std::shared_ptr<PBGeneratedMessage>>(&entry.value)) {
      if (!(*message)->isInitialized()) return false;
    } else if (const auto* array = std::get_if<std::shared_ptr<PBMutableArray>>(&entry.value)) {
      if ((*array)->valueType() != PBArrayValueTypeObject) continue;
      for (std::uint64_t i = 0; i < (*array)->count(); ++i) {
        const PBObjectRef& element = (*array)->objectAtIndex(i);
        if (element->objectKind() == PBObjectKind::Message &&
            !static_cast<const PBGeneratedMessage&>(*element).isInitialized())
          return false;
      }
    }
  }
  return true;
}
