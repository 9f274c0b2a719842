// Copying and clearing generated messages.
#include "ProtocolBuffers2/PBGeneratedMessage.h"

#include <cstring>
#include <new>

#include "platform/base/assert.h"

namespace {

// The slot width of a scalar field.
std::size_t scalarWidth(const PBFieldDescriptor& field) {
  return PBValueTypes[PBArrayValueTypeForPBType(field.type())].width;
}

}  // namespace

void PBGeneratedMessage::releaseObjectSlot(const PBFieldLayout& layout) {
  PBObjectRef& slot = *std::launder(reinterpret_cast<PBObjectRef*>(messageStorage_ + layout.offset));
  if (slot == nullptr) return;
  if (layout.repeated) {
    auto& array = static_cast<PBMutableArray&>(*slot);
    if (array.delegate() == this) array.setDelegate(nullptr);
  } else if (PBTypeIsMessage(layout.type)) {
    auto& child = static_cast<PBGeneratedMessage&>(*slot);
    if (child.wasAutocreatedBy(this)) child.clearAutocreator();
  }
  slot.reset();
}

std::shared_ptr<PBGeneratedMessage> PBGeneratedMessage::copy() const {
  auto result = descriptor_->messageClass()->newMessage();
  copyFieldsInto(*result);
  if (unknownFields_ != nullptr) result->unknownFields_ = unknownFields_->copy();
  copyExtensionsInto(*result);
  return result;
}

void PBGeneratedMessage::copyFieldsInto(PBGeneratedMessage& message) const {
  PLATFORM_ASSERT(message.descriptor_ == descriptor_, "Fields can only be copied into a message of the same class");
  if (&message == this) return;
  std::memcpy(message.messageStorage_, messageStorage_, descriptor_->hasWordCount() * 4);
  for (const PBFieldLayout& layout : descriptor_->fieldLayouts()) {
    const PBFieldDescriptor& field = *layout.field;
    if (!layout.objectSlot) {
      std::memcpy(PBFieldSlot(message, field), PBFieldSlot(*this, field), scalarWidth(field));
      continue;
    }
    message.releaseObjectSlot(layout);
    // Unset children and arrays handed out before are not copied.
    if (!PBGetHasIvar(*this, field.hasIndex())) continue;
    const PBObjectRef& value = PBObjectSlot(*this, field);
    PBObjectRef copied;
    if (field.isRepeated()) {
      const auto& array = static_cast<const PBArray&>(*value);
      if (field.isMessage()) {
        auto elements = PBMutableArray::arrayWithValueType(PBArrayValueTypeObject, array.count());
        for (std::uint64_t i = 0; i < array.count(); ++i)
          elements->addObject(static_cast<const PBGeneratedMessage&>(*array.objectAtIndex(i)).copy());
        copied = std::move(elements);
      } else {
        copied = array.mutableCopy();
      }
    } else if (field.isMessage()) {
      copied = static_cast<const PBGeneratedMessage&>(*value).copy();
    } else {
      copied = value;  // strings and byte strings are immutable
    }
    PBSetRetainedObjectIvarWithField(message, field, std::move(copied));
  }
}

// A child or array this message made for a field and handed out stays in that field's slot, unset,
// until it is attached (which cuts the link) or the slot is emptied (which detaches it). A set slot
// may hold it as well, but then its own unset slot still does: detaching unset slots is enough.
void PBGeneratedMessage::detachUnsetSlot(const PBFieldLayout& layout) {
  std::uint32_t word;
  std::memcpy(&word, messageStorage_ + 4 * layout.hasWord, sizeof word);
  if ((word & layout.hasMask) == 0) releaseObjectSlot(layout);
}

void PBGeneratedMessage::internalClear() {
  for (const PBFieldLayout& layout : descriptor_->fieldLayouts()) {
    if (!layout.objectSlot) continue;
    detachUnsetSlot(layout);
    std::launder(reinterpret_cast<PBObjectRef*>(messageStorage_ + layout.offset))->reset();
  }
  clearExtensions();
  unknownFields_.reset();
}

void PBGeneratedMessage::clear() {
  internalClear();
  destroyObjectSlots();
  std::memset(messageStorage_, 0, descriptor_->storageSize());
  constructObjectSlots();
}
