/*
 * Defines the collection, result-array and data-object classes. collectionItems is the one source
 * of items: for result arrays it builds them from the object's own JSON array and caches them; for
 * other collections it reads the items property through its installed accessor. Indexing and
 * enumeration both call it again on each use. Data objects keep their bytes and content type
 * outside the JSON, under their own mutex, and extend the base copy and description with them.
 */
#include "rest_client/objects/JRCRCollectionObject.h"

#include "platform/base/exception.h"
#include "platform/base/format.h"

JRCR_DEFINE_CLASS(JRCRCollectionObject, {.superclass = &JRCRObject::staticClass});
JRCR_DEFINE_CLASS(JRCRResultArray, {.superclass = &JRCRCollectionObject::staticClass});
JRCR_DEFINE_CLASS(JRCRDataObject, {.superclass = &JRCRObject::staticClass});

namespace {
inline constexpr const char* kResultArrayItemsKey = "result_array_items";
}

std::shared_ptr<JRCRArray> JRCRCollectionObject::collectionItems() const {
  const std::string key = collectionItemsKey();
  // A result array's items are its own JSON array; collections read their items property.
  if (objectClass().isSubclassOfClass(JRCRResultArray::staticClass())) {
    const auto value = static_cast<const JRCRResultArray*>(this)->itemsWithItemClass(nullptr);
    const auto* array = value.array();
    return array ? *array : nullptr;
  }
  // Without an accessor for the key, the items are nullptr; a value that is not an array also
  // gives nullptr.
  if (accessorForMethod(key, objectClass()) == nullptr) return nullptr;
  const JRCRAPIValue value = valueForKey(key);
  const auto* array = value.array();
  return array ? *array : nullptr;
}

JRCRAPIValue JRCRCollectionObject::objectAtIndexedSubscript(std::size_t index) const {
  const auto array = collectionItems();
  if (!array) {
    throw platform::Exception("NSRangeException",
                              platform::format("index %tu beyond bounds (%@ property \"%@\" is nil)", index,
                                               objectClass().name(), collectionItemsKey())
                                  .value_or("index beyond bounds"));
  }
  // With 3 items, index 3 throws with "[0 .. 2]". The signed cast makes an empty array read "[0 ..
  // -1]". value_or supplies a plain message when formatting fails.
  if (index >= array->size()) {
    throw platform::Exception("NSRangeException",
                              platform::format("*** -[NSArray objectAtIndex:]: index %tu beyond bounds [0 .. %td]",
                                               index, static_cast<std::ptrdiff_t>(array->size()) - 1)
                                  .value_or("index beyond bounds"));
  }
  return (*array)[index];
}

JRCRAPIValue JRCRResultArray::itemsWithItemClass(const JRCRClass* itemClass) const {
  return JRCRResultArrayItems(*this, itemClass);
}

JRCRAPIValue JRCRResultArrayItems(const JRCRObject& owner, const JRCRClass* itemClass) {
  // A cached value is returned whatever itemClass this call asks for.
  if (const JRCRAPIValue* cached = owner.cacheChildForKey(kResultArrayItemsKey)) return *cached;
  JRCRAPIValue result;
  if (owner.JSON().isArray()) {
    result = JRCRRuntimeCommon::objectFromJSON(owner.JSON(), itemClass, owner.objectClassResolver(), nullptr);
  } else if (!owner.JSON().isNull()) {
    result = JRCRAPIValue(owner.JSON());
  }
  owner.setCacheChild(result, kResultArrayItemsKey);
  return result;
}

std::shared_ptr<const platform::Bytes> JRCRDataObject::data() const {
  std::lock_guard lock(mutex_);
  return data_;
}

void JRCRDataObject::setData(std::shared_ptr<const platform::Bytes> data) {
  std::lock_guard lock(mutex_);
  data_ = std::move(data);
}

std::optional<std::string> JRCRDataObject::contentType() const {
  std::lock_guard lock(mutex_);
  return contentType_;
}

void JRCRDataObject::setContentType(std::optional<std::string> contentType) {
  std::lock_guard lock(mutex_);
  contentType_ = std::move(contentType);
}

std::shared_ptr<JRCRObject> JRCRDataObject::copy() const {
  // The base copy makes an instance of this object's class, which is why the cast to
  // JRCRDataObject holds. The lock is taken only after it, to read this object's fields.
  auto made = std::static_pointer_cast<JRCRDataObject>(JRCRObject::copy());
  std::lock_guard lock(mutex_);
  made->data_ = data_;  // the bytes are immutable: sharing them is a copy
  made->contentType_ = contentType_;
  return made;
}

std::string JRCRDataObject::description() const {
  const auto bytes = data();
  const auto type = contentType();
  const auto& object = JSONObject();
  // The braces and JSON text appear only when the object has a non-empty JSON dictionary.
  const std::string json = (object && !object->empty()) ? "{" + JSONDescription() + "}" : std::string();
  return platform::format("%@ %p: %tu bytes, contentType:%@ %@", objectClass().name(), static_cast<const void*>(this),
                          bytes ? bytes->size() : std::size_t{0}, type, json)
      .value_or("");
}
