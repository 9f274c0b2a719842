// Typed value arrays: the values of repeated fields in one contiguous block of a single value type,
// plain numbers stored unboxed or shared references to objects. PBMutableArray adds the changes
// and tells a delegate before elements are added.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ProtocolBuffers2/PBObject.h"
#include "platform/base/json_value.h"

enum PBArrayValueType : std::int32_t {
  PBArrayValueTypeObject = 0,
  PBArrayValueTypeBool = 1,
  PBArrayValueTypeInt32 = 2,
  PBArrayValueTypeUInt32 = 3,
  PBArrayValueTypeInt64 = 4,
  PBArrayValueTypeUInt64 = 5,
  PBArrayValueTypeFloat = 6,
  PBArrayValueTypeDouble = 7,
};

inline constexpr std::int32_t PBArrayValueTypeCount = 8;

// The per-type facts every type-dependent operation goes through, indexed by the value type.
struct PBValueTypeInfo {
  std::size_t width;                               // bytes per element
  const char* name;                                // "PBArrayValueTypeInt32", for error texts
  // The element as a platform number, and a platform number (a JSON number or boolean) stored as an
  // element; none for objects. Unboxing converts as a C cast from the number's own type: a Bool is
  // the number's low signed 8 bits being non-zero (256 gives false).
  platform::json::Value (*box)(const void* element);
  void (*unbox)(const platform::json::Value& number, void* element);
  std::string (*describe)(const void* element);   // the element as `description` prints it
};

// One element of a platform array as the bridges below see it: a shared object (a string, byte
// string or message), or a value of platform/base's JSON model, where numbers and booleans are the
// boxed numbers and null is the marker of "no value". Key-value coding over the elements uses the
// messages' own accessors by name, so the runtime needs nothing of the view layer: a view-layer
// PropertyValue takes the JSON value as it is.
using PBPlatformValue = std::variant<platform::json::Value, PBObjectRef>;
using PBPlatformArray = std::vector<PBPlatformValue>;
extern const PBValueTypeInfo PBValueTypes[PBArrayValueTypeCount];

// The element type of a repeated field of the given PBType.
PBArrayValueType PBArrayValueTypeForPBType(std::int32_t type);

class PBMutableArray;

// Told by a mutable array before elements are added to it.
class PBMutableArrayDelegate {
 public:
  virtual ~PBMutableArrayDelegate() = default;
  virtual void pbMutableArray(PBMutableArray& array, std::uint64_t willAddElements) = 0;
};

class PBArray : public PBObject {
 public:
  // An empty array.
  explicit PBArray(PBArrayValueType valueType);
  // A copy of `count` elements at `values` (for objects: PBObjectRef elements, none of them null).
  PBArray(const void* values, std::uint64_t count, PBArrayValueType valueType);
  ~PBArray() override = default;
  PBArray(const PBArray&) = delete;
  PBArray& operator=(const PBArray&) = delete;

  static std::shared_ptr<PBArray> arrayWithValueType(PBArrayValueType valueType);
  static std::shared_ptr<PBArray> arrayWithValues(const void* values, std::uint64_t count,
                                                  PBArrayValueType valueType);
  static std::shared_ptr<PBArray> arrayWithObject(PBObjectRef object);
  static std::shared_ptr<PBArray> arrayWithInt32(std::int32_t value);
  // The platform array's elements: for objects each element must be an object (else
  // PBArrayTypeMismatchException); for numbers each must be a number or boolean, unboxed through the
  // table (else PBArrayNumberExpectedException "NSNumber expected (got '<class>')").
  PBArray(const PBPlatformArray& array, PBArrayValueType valueType);
  static std::shared_ptr<PBArray> arrayWithArray(const PBPlatformArray& array, PBArrayValueType valueType);
  // A mutable object array of the listed objects up to the first null.
  static std::shared_ptr<PBMutableArray> arrayWithObjects(std::initializer_list<PBObjectRef> objects);
  // A mutable Int32 array of the listed values up to the first 2147483647.
  static std::shared_ptr<PBMutableArray> arrayWithInt32s(std::initializer_list<std::int32_t> values);

  PBArrayValueType valueType() const { return static_cast<PBArrayValueType>(_valueType); }
  std::uint64_t count() const { return _count; }
  std::uint64_t capacity() const { return _capacity; }
  // The element block: `count` elements of the value type's width (PBObjectRef for objects);
  // null while the capacity is 0.
  const void* data() const {
    if (_capacity == 0) return nullptr;
    return _valueType == PBArrayValueTypeObject ? static_cast<const void*>(_objects.data()) : _numbers.get();
  }

  const PBObjectRef& objectAtIndex(std::uint64_t index) const;
  const PBObjectRef& objectAtIndexedSubscript(std::uint64_t index) const { return objectAtIndex(index); }
  bool boolAtIndex(std::uint64_t index) const;
  std::int32_t int32AtIndex(std::uint64_t index) const;
  std::uint32_t uint32AtIndex(std::uint64_t index) const;
  std::int64_t int64AtIndex(std::uint64_t index) const;
  std::uint64_t uint64AtIndex(std::uint64_t index) const;
  float floatAtIndex(std::uint64_t index) const;
  double doubleAtIndex(std::uint64_t index) const;
  // First or last element of an object array, null when empty.
  PBObjectRef firstObject() const;
  PBObjectRef lastObject() const;

  // ---- bridges to the platform's collections ----

  // The elements as a platform array: objects as they are, numbers boxed.
  PBPlatformArray array() const;
  // The closure's results for each element in order (numbers boxed first), leaving out nothing.
  PBPlatformArray arrayWithConversion(
      const std::function<std::optional<PBPlatformValue>(const PBPlatformValue& element)>& conversion) const;
  // Object arrays of messages: each element's value for the key (a field's accessor name, e.g.
  // "eventCode" or "impressionsArray"), the null marker where an element has no value. An element
  // that is no message, or a key no field answers, raises "UndefinedKeyException".
  PBPlatformArray valueForKey(std::string_view key) const;
  // Sets the key's field on each element: numbers converted to the field's type, objects of the
  // field's kind (else NSInvalidArgumentException); the null marker clears the field.
  void setValue(const PBPlatformValue& value, std::string_view forKey) const;

  // A new array of the receiver's class: the receiver's elements, then the other's.
  std::shared_ptr<PBArray> arrayByAppendingArray(const PBArray& array) const;

  // Calls the closure per element until it sets `stop`. On a mutable array a change made by the
  // closure raises NSGenericException after the call that made it.
  void enumerateObjectsUsingBlock(
      const std::function<void(const PBObjectRef& object, std::uint64_t index, bool& stop)>& block) const;
  void enumerateInt32sUsingBlock(
      const std::function<void(std::int32_t value, std::uint64_t index, bool& stop)>& block) const;

  // An immutable array answers itself; a mutable one a new immutable array of its elements.
  virtual std::shared_ptr<PBArray> copy() const;
  // A new mutable array of the elements, without a delegate.
  std::shared_ptr<PBMutableArray> mutableCopy() const;

  std::string className() const override { return "PBArray"; }
  // Same value type and count; objects equal one by one, numbers equal byte for byte.
  bool isEqual(const PBObject& other) const override;
  std::uint64_t hash() const override;
  std::string description() const override;

 protected:
  // Mutation count seen by enumeration; immutable arrays never change.
  virtual std::uint64_t enumerationMutationCount() const { return 0; }

  void checkValueType(PBArrayValueType expected) const;
  void checkIndex(std::uint64_t index) const;
  // Makes room for `needed` elements in all: exact on the first allocation, else the next multiple
  // of 32 above `needed` or twice the old capacity, whichever is larger.
  void growTo(std::uint64_t needed);
  // Appends `count` elements of the array's own type from `values` (room already made).
  void storeValues(const void* values, std::uint64_t count);
  void releaseAll();
  std::uint8_t* numberSlot(std::uint64_t index) const;

  // The count and the element blocks first: what reading and writing an array touch lies together.
  std::uint64_t _count = 0;
  struct FreeBlock {
    void operator()(std::uint8_t* block) const;
  };
  std::unique_ptr<std::uint8_t, FreeBlock> _numbers;  // number arrays: the element block (malloc'd)
  std::vector<PBObjectRef> _objects;  // object arrays: `_count` elements, room for `_capacity`
  std::int32_t _valueType;
  std::uint64_t _capacity = 0;
};

class PBMutableArray final : public PBArray {
 public:
  explicit PBMutableArray(PBArrayValueType valueType) : PBArray(valueType) {}
  PBMutableArray(PBArrayValueType valueType, std::uint64_t capacity);
  PBMutableArray(const void* values, std::uint64_t count, PBArrayValueType valueType)
      : PBArray(values, count, valueType) {}
  // A mutable array must have no delegate when it is destroyed (the owner clears it first).
  ~PBMutableArray() override;

  static std::shared_ptr<PBMutableArray> arrayWithValueType(PBArrayValueType valueType);
  static std::shared_ptr<PBMutableArray> arrayWithValueType(PBArrayValueType valueType,
                                                            std::uint64_t capacity);
  static std::shared_ptr<PBMutableArray> arrayWithValues(const void* values, std::uint64_t count,
                                                         PBArrayValueType valueType);
  static std::shared_ptr<PBMutableArray> arrayWithObject(PBObjectRef object);
  static std::shared_ptr<PBMutableArray> arrayWithInt32(std::int32_t value);
  PBMutableArray(const PBPlatformArray& array, PBArrayValueType valueType) : PBArray(array, valueType) {}
  static std::shared_ptr<PBMutableArray> arrayWithArray(const PBPlatformArray& array, PBArrayValueType valueType);

  // Appending. A null object raises NSInvalidArgumentException.
  void addObject(PBObjectRef object);
  void addBool(bool value) {
    const std::uint8_t byte = value ? 1 : 0;
    addNumber(PBArrayValueTypeBool, &byte);
  }
  void addInt32(std::int32_t value) { addNumber(PBArrayValueTypeInt32, &value); }
  void addUInt32(std::uint32_t value) { addNumber(PBArrayValueTypeUInt32, &value); }
  void addInt64(std::int64_t value) { addNumber(PBArrayValueTypeInt64, &value); }
  void addUInt64(std::uint64_t value) { addNumber(PBArrayValueTypeUInt64, &value); }
  void addFloat(float value) { addNumber(PBArrayValueTypeFloat, &value); }
  void addDouble(double value) { addNumber(PBArrayValueTypeDouble, &value); }

  // Replacing. A null object raises NSInvalidArgumentException, as adding does.
  void replaceObjectAtIndex(std::uint64_t index, PBObjectRef withObject);
  // Replaces, or appends when the index equals the count.
  void setObject(PBObjectRef object, std::uint64_t atIndexedSubscript);
  void replaceBoolAtIndex(std::uint64_t index, bool withBool);
  void replaceInt32AtIndex(std::uint64_t index, std::int32_t withInt32);
  void replaceUInt32AtIndex(std::uint64_t index, std::uint32_t withUInt32);
  void replaceInt64AtIndex(std::uint64_t index, std::int64_t withInt64);
  void replaceUInt64AtIndex(std::uint64_t index, std::uint64_t withUInt64);
  void replaceFloatAtIndex(std::uint64_t index, float withFloat);
  void replaceDoubleAtIndex(std::uint64_t index, double withDouble);

  // Appends the other array's elements; a null or never-filled array changes nothing at all.
  void appendArray(const PBArray* array);
  // Appends a block of `count` elements of the array's own value type.
  void appendValues(const void* values, PBArrayValueType valueType, std::uint64_t count);
  // Replaces the content with the other array's.
  void setArray(const PBArray* array);
  // Empties the array and frees its block; the delegate is not told.
  void removeAllValues();
  // Tells the delegate, then makes room for `count` more elements.
  void ensureAdditionalCapacity(std::uint64_t count);

  // The delegate is not owned: whoever makes itself the delegate clears it before it goes away.
  PBMutableArrayDelegate* delegate() const { return _delegate; }
  void setDelegate(PBMutableArrayDelegate* delegate) { _delegate = delegate; }
  std::uint64_t mutationCount() const { return _mutationCount; }

  std::shared_ptr<PBArray> copy() const override;
  std::string className() const override { return "PBMutableArray"; }

 protected:
  std::uint64_t enumerationMutationCount() const override { return _mutationCount; }

 private:
  // Appends one number: in place when the type matches, there is room and no delegate to tell;
  // otherwise through the checked path.
  template <class T>
  void addNumber(PBArrayValueType type, const T* value) {
    if (type == _valueType && _count < _capacity && _delegate == nullptr) {
      std::memcpy(_numbers.get() + _count * sizeof(T), value, sizeof(T));
      ++_count;
      ++_mutationCount;
      return;
    }
    addNumberChecked(type, value);
  }
  void addNumberChecked(PBArrayValueType type, const void* value);
  void replaceNumber(PBArrayValueType type, std::uint64_t index, const void* value);

  std::uint64_t _mutationCount = 0;
  PBMutableArrayDelegate* _delegate = nullptr;

  friend void PBArrayAddRetainedObject(PBMutableArray& array, PBObjectRef object);
};

// The count, 0 for no array.
inline std::uint64_t PBArrayCount(const PBArray* array) { return array ? array->count() : 0; }

// Appends an object whose reference the caller hands over (moved in, not copied).
void PBArrayAddRetainedObject(PBMutableArray& array, PBObjectRef object);
