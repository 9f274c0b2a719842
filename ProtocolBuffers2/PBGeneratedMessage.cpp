// Storage, autocreation and attachment of generated messages, and their unknown-field set.
#include "ProtocolBuffers2/PBGeneratedMessage.h"

#include "ProtocolBuffers2/PBExtensionValues.h"
#include "ProtocolBuffers2/PBTextFormat.h"

#include <new>

#include "ProtocolBuffers2/PBSupport.h"
#include "platform/base/assert.h"

platform::Error MessageErrorFromException(const platform::Exception& exception) {
  platform::InfoDictionary userInfo;
  userInfo.emplace(PBErrorReasonKey, exception.reason());
  return platform::Error(PBGeneratedMessageErrorDomain, PBGeneratedMessageErrorCodeParse, std::move(userInfo));
}

// ---- life cycle ----

PBGeneratedMessage::PBGeneratedMessage(const PBDescriptor& descriptor, std::uint8_t* storage)
    : descriptor_(&descriptor), messageStorage_(storage) {
  PLATFORM_ASSERT(storage != nullptr, "NULL typeptr");
  PLATFORM_ASSERT(descriptor.hasValidStorageLayout(),
                  "The field table of " + descriptor.name() + " does not fit its storage");
  constructObjectSlots();
}

PBGeneratedMessage::~PBGeneratedMessage() {
  // internalClear() and the slots' destruction in one pass.
  for (const PBFieldLayout& layout : descriptor_->fieldLayouts()) {
    if (!layout.objectSlot) continue;
    auto* slot = std::launder(reinterpret_cast<PBObjectRef*>(messageStorage_ + layout.offset));
    // The slot is detached before its reference is destroyed, so an array handed out earlier stops
    // reporting to this message, and a child autocreated by it loses its raw back-pointer while
    // the message still exists.
    if (*slot != nullptr) detachUnsetSlot(layout);
    std::destroy_at(slot);
  }
  clearExtensions();
  unknownFields_.reset();
  // autocreator_ is a raw pointer, so the parent must have called clearAutocreator() (as the slot
  // detaching above does) before releasing this child; otherwise the child would keep pointing at
  // a freed parent.
  PLATFORM_ASSERT(autocreator_ == nullptr, "Autocreator was not cleared before dealloc.");
}

// The object slots hold shared references, which must be constructed in the zero-filled storage
// before use and destroyed with the message.
void PBGeneratedMessage::constructObjectSlots() {
  // Placement-new on the descriptor's object-slot offsets; destroyObjectSlots() walks the same
  // offsets, so the two must stay paired. Every accessor that reads a slot through std::launder
  // relies on this having run first.
  for (std::uint64_t offset : descriptor_->objectSlotOffsets()) new (messageStorage_ + offset) PBObjectRef();
}

void PBGeneratedMessage::destroyObjectSlots() {
  for (std::uint64_t offset : descriptor_->objectSlotOffsets())
    std::destroy_at(std::launder(reinterpret_cast<PBObjectRef*>(messageStorage_ + offset)));
}

std::shared_ptr<PBDescriptor> PBGeneratedMessage::descriptor() const {
  // descriptor_ is a raw pointer; shared ownership comes from the descriptor's own
  // shared_from_this(), which works only while a shared_ptr holds the descriptor.
  return std::static_pointer_cast<PBDescriptor>(std::const_pointer_cast<PBObject>(descriptor_->shared_from_this()));
}

std::shared_ptr<PBGeneratedMessage> PBGeneratedMessage::builder() const {
  return descriptor_->messageClass()->newMessage();
}

std::shared_ptr<PBGeneratedMessage> PBGeneratedMessage::build() {
  // Needs the message to be held by a shared_ptr, as message() makes it.
  return std::static_pointer_cast<PBGeneratedMessage>(shared_from_this());
}

std::string PBGeneratedMessage::className() const { return descriptor_->name(); }

std::string PBGeneratedMessage::description() const {
  // The text format may be absent, in which case the braces enclose nothing.
  return "<" + className() + " " + PBAddressString(this) + ">: {\n" + PBTextFormatForMessage(this, "    ").value_or("") + "}";
}

// ---- autocreation and attachment ----

std::shared_ptr<PBGeneratedMessage> PBGeneratedMessage::newMessageWithAutocreator(PBGeneratedMessage* autocreator,
                                                                                  const PBFieldDescriptor& field) {
  const PBClass* messageClass = field.msgClass();
  PLATFORM_ASSERT(messageClass != nullptr && messageClass->newMessage != nullptr,
                  "Field " + field.name() + " has no message class");
  auto child = messageClass->newMessage();
  // Only the child records the link here; nothing is stored in the parent, whose has-bit stays
  // clear until the child changes.
  child->autocreator_ = autocreator;
  child->autocreatorField_ = &field;
  return child;
}

void PBGeneratedMessage::clearAutocreator() {
  if (autocreator_ == nullptr) return;
  autocreator_ = nullptr;
  autocreatorField_ = nullptr;
  // Clearing both the field and the extension link keeps a detached child from attaching itself
  // anywhere later.
  autocreatorExtension_.reset();
}

PBObjectRef PBGetObjectIvarWithField(const PBGeneratedMessage& message, const PBFieldDescriptor& field) {
  if (field.isRepeated()) return PBGetArrayIvarWithField(message, field);
  if (PBGetHasIvar(message, field.hasIndex())) return PBObjectSlot(message, field);
  // Unset bytes and string fields answer the default object without touching the slot.
  if (!field.isMessage()) return field.defaultObject();
  // Readers may get here at the same time: the lock makes the child once.
  std::lock_guard<PBAutocreationLock> guard(message.readOnlyLock_);
  PBObjectRef& slot = PBObjectSlot(message, field);
  // The slot is checked again under the lock: when two readers of an unset child both get here,
  // the first makes it and the second finds it and answers the same object.
  if (slot == nullptr) {
    // Reading is const, but autocreation writes the slot; the has-bit still stays clear.
    auto& self = const_cast<PBGeneratedMessage&>(message);
    PBSetAutocreatedRetainedObjectIvarWithField(self, field, PBGeneratedMessage::newMessageWithAutocreator(&self, field));
  }
  return slot;
}

PBMutableArray& PBArrayIvarRef(const PBGeneratedMessage& message, const PBFieldDescriptor& field) {
  PLATFORM_ASSERT(field.isRepeated(), "Field " + field.name() + " is not repeated");
  PBObjectRef& slot = PBObjectSlot(message, field);
  // A set field always holds its array, and nothing replaces it while readers run.
  if (PBGetHasIvar(message, field.hasIndex())) return static_cast<PBMutableArray&>(*slot);
  std::lock_guard<PBAutocreationLock> guard(message.readOnlyLock_);
  if (slot == nullptr) {
    auto& self = const_cast<PBGeneratedMessage&>(message);
    auto array = std::make_shared<PBMutableArray>(PBArrayValueTypeForPBType(field.type()));
    // As delegate, the message hears of the array's first added element through pbMutableArray(),
    // which sets the has-bit.
    array->setDelegate(&self);
    PBSetAutocreatedRetainedObjectIvarWithField(self, field, std::move(array));
  }
  return static_cast<PBMutableArray&>(*slot);
}

std::shared_ptr<PBMutableArray> PBGetArrayIvarWithField(const PBGeneratedMessage& message,
                                                        const PBFieldDescriptor& field) {
  PBMutableArray& array = PBArrayIvarRef(message, field);
  return std::static_pointer_cast<PBMutableArray>(array.shared_from_this());
}

void PBClearAutocreatedMessageIvarWithField(PBGeneratedMessage& message, const PBFieldDescriptor& field) {
  if (PBGetHasIvar(message, field.hasIndex())) return;
  PBObjectRef& slot = PBObjectSlot(message, field);
  if (slot == nullptr) return;
  auto& child = static_cast<PBGeneratedMessage&>(*slot);
  // Only a child linked to this message is detached; the slot is emptied either way.
  if (child.wasAutocreatedBy(&message)) child.clearAutocreator();
  slot.reset();
}

void PBSetObjectIvarWithField(PBGeneratedMessage& message, const PBFieldDescriptor& field, PBObjectRef object) {
  PBSetRetainedObjectIvarWithField(message, field, std::move(object));
}

void PBSetHasObjectIvarWithField(PBGeneratedMessage& message, const PBFieldDescriptor& field) {
  PBObjectRef& slot = PBObjectSlot(message, field);
  if (field.isRepeated()) {
    if (slot != nullptr) {
      auto& array = static_cast<PBMutableArray&>(*slot);
      // The array is handed back to its holder without reporting to this message, since the field
      // is being cleared.
      if (array.delegate() == &message) array.setDelegate(nullptr);
    }
  } else if (field.isMessage() && slot != nullptr &&
             static_cast<PBGeneratedMessage&>(*slot).wasAutocreatedBy(&message)) {
    // The has-bit is already clear because a still-linked child is unset, so the child stays in
    // the slot and later reads answer the same object.
    return;  // an unset child handed out before stays where it is
  }
  slot.reset();
  PBSetHasIvar(message, field.hasIndex(), false);
}

void PBBecomeVisibleToAutocreator(PBGeneratedMessage& message) {
  PBGeneratedMessage* parent = message.autocreator_;
  if (parent == nullptr) return;
  // An extension link takes precedence over the field link.
  if (message.autocreatorExtension_ != nullptr) {
    // Stored as the parent's extension value, which clears the link.
    const auto extension = message.autocreatorExtension_;
    parent->setExtension(extension, PBFieldValue(std::static_pointer_cast<PBGeneratedMessage>(message.shared_from_this())));
    return;
  }
  if (message.autocreatorField_ == nullptr) return;
  // Storing the child in its own slot clears its link, sets the parent's has-bit and makes the
  // parent visible to its own autocreator in turn.
  PBSetRetainedObjectIvarWithField(*parent, *message.autocreatorField_, message.shared_from_this());
}

void PBGeneratedMessage::pbMutableArray(PBMutableArray& array, std::uint64_t) {
  for (const PBFieldDescriptor* field : descriptor_->fieldList()) {
    // A linear search over the fields finds the repeated field whose slot holds this array.
    if (!field->isRepeated() || PBObjectSlot(*this, *field).get() != &array) continue;
    // Clearing the delegate means later additions do not call back.
    array.setDelegate(nullptr);  // only the first addition is reported
    PBSetHasIvar(*this, field->hasIndex(), true);
    PBBecomeVisibleToAutocreator(*this);
    return;
  }
  PLATFORM_ASSERT(false, "Unknown array in delegate method.");
}

// ---- unknown fields ----

const std::shared_ptr<PBUnknownFieldSet>& PBGeneratedMessage::mutableUnknownFields() {
  if (unknownFields_ == nullptr) {
    unknownFields_ = std::make_shared<PBUnknownFieldSet>();
    // Only the first call counts as a change; later calls find the set and do not attach again.
    PBBecomeVisibleToAutocreator(*this);
  }
  return unknownFields_;
}

void PBGeneratedMessage::setUnknownFields(const PBUnknownFieldSet* unknownFields) {
  // Passing the set already held changes nothing and does not attach.
  if (unknownFields == unknownFields_.get()) return;
  // A copy is kept, so later changes to the caller's set do not reach this message.
  unknownFields_ = unknownFields != nullptr ? unknownFields->copy() : nullptr;
  PBBecomeVisibleToAutocreator(*this);
}
