/*
 * Implements typed arrays of repeated-field values, in which one table of per-type width, name,
 * box, unbox and describe functions drives every type-dependent step. Number elements live in one
 * malloc'd byte block addressed by index times width, objects in a vector of shared references,
 * with _count and _capacity tracking both alike. Building and appending always call growTo first
 * and storeValues second, as storeValues assumes the room is already there. PBMutableArray tells
 * its delegate before additions through ensureAdditionalCapacity and bumps a mutation counter on
 * each change, which the enumerators compare after every callback.
 */
#include "ProtocolBuffers2/PBArray.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

#include "ProtocolBuffers2/PBSupport.h"
#include "ProtocolBuffers2/PBType.h"
#include "platform/base/assert.h"

namespace {

// Copying bytes out of the block avoids reading a typed value through a misaligned or differently
// typed pointer.
template <class T>
T load(const void* element) {
  T value;
  std::memcpy(&value, element, sizeof value);
  return value;
}

std::string describeObject(const void* element) {
  // For object arrays the element pointer addresses one PBObjectRef slot of _objects.
  const auto& object = *static_cast<const PBObjectRef*>(element);
  // Nested descriptions are indented one step further.
  std::string text;
  // A tab after each newline keeps a nested object's later lines under the tab the array's
  // description puts before each element.
  for (char c : object->description()) {
    text += c;
    if (c == '\n') text += '\t';
  }
  return text;
}
// Bool elements are single bytes holding 0 or 1.
std::string describeBool(const void* e) { return load<std::uint8_t>(e) ? "YES" : "NO"; }
std::string describeInt32(const void* e) { return PBStringWithFormat("%d", load<std::int32_t>(e)); }
std::string describeUInt32(const void* e) { return PBStringWithFormat("%u", load<std::uint32_t>(e)); }
std::string describeInt64(const void* e) {
  return PBStringWithFormat("%lld", static_cast<long long>(load<std::int64_t>(e)));
}
std::string describeUInt64(const void* e) {
  return PBStringWithFormat("%llu", static_cast<unsigned long long>(load<std::uint64_t>(e)));
}
// The float is widened to double, as %f in a variadic call expects.
std::string describeFloat(const void* e) { return PBStringWithFormat("%f", static_cast<double>(load<float>(e))); }
std::string describeDouble(const void* e) { return PBStringWithFormat("%lf", load<double>(e)); }

// Boxing and unboxing: elements to platform numbers and back.
template <class T>
platform::json::Value boxNumber(const void* element) {
  return platform::json::Value(load<T>(element));
}
platform::json::Value boxBool(const void* element) { return platform::json::Value(load<std::uint8_t>(element) != 0); }

// The number's integer value as a C cast from its own type would give it. Doubles are truncated
// and saturate to the signed 64-bit range, NaN gives 0: where a cast would be undefined.
std::uint64_t integerBits(const platform::json::Value& number) {
  // Booleans count as 0 or 1; integers are tried before the double path so that large 64-bit
  // values keep every bit.
  if (auto value = number.boolValue()) return *value ? 1 : 0;
  if (auto value = number.int64()) return static_cast<std::uint64_t>(*value);
  if (auto value = number.uint64()) return *value;
  const double value = number.doubleValue().value_or(0);
  if (std::isnan(value)) return 0;
  // Only doubles reach this point; 2^63 and above saturate, e.g. 1e19 gives INT64_MAX, and -1e19
  // gives INT64_MIN.
  if (value >= 9223372036854775808.0) return static_cast<std::uint64_t>(INT64_MAX);
  if (value <= -9223372036854775808.0) return static_cast<std::uint64_t>(INT64_MIN);
  // Truncates toward zero, e.g. -3.7 gives -3, stored as its two's-complement 64 bits.
  return static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
}
double floatingValue(const platform::json::Value& number) {
  if (auto value = number.boolValue()) return *value ? 1 : 0;
  return number.doubleValue().value_or(0);
}
template <class T>
void unboxInteger(const platform::json::Value& number, void* element) {
  // The 64 bits are cut down to T, e.g. 2^32 + 5 into Int32 gives 5.
  const T value = static_cast<T>(integerBits(number));
  std::memcpy(element, &value, sizeof value);
}
void unboxBool(const platform::json::Value& number, void* element) {
  // Only the low 8 bits decide, e.g. 256 gives false and 257 gives true.
  const std::uint8_t value = static_cast<std::int8_t>(integerBits(number)) != 0 ? 1 : 0;
  std::memcpy(element, &value, sizeof value);
}
template <class T>
void unboxFloating(const platform::json::Value& number, void* element) {
  // Floats go through double, so a double out of float range narrows as the cast does.
  const T value = static_cast<T>(floatingValue(number));
  std::memcpy(element, &value, sizeof value);
}

[[noreturn]] void raiseTypeMismatch(const char* expected) {
  PBRaise("PBArrayTypeMismatchException", PBStringWithFormat("array value type mismatch (expected '%s')", expected));
}

[[noreturn]] void raiseAllocationFailure(std::uint64_t bytes) {
  PBRaise("PBArrayAllocationFailureException",
          PBStringWithFormat("failed to allocate %lu bytes", static_cast<unsigned long>(bytes)));
}

void checkNotNull(const PBObjectRef& object) {
  if (!object) PBRaise("NSInvalidArgumentException", "Attempting to add nil to a PBArray");
}

}  // namespace

// The entries must follow the enum order, 0 to 7, because every lookup indexes this table by
// _valueType; the object entry has no box or unbox.
const PBValueTypeInfo PBValueTypes[PBArrayValueTypeCount] = {
    {sizeof(PBObjectRef), "PBArrayValueTypeObject", nullptr, nullptr, describeObject},
    {1, "PBArrayValueTypeBool", boxBool, unboxBool, describeBool},
    {4, "PBArrayValueTypeInt32", boxNumber<std::int32_t>, unboxInteger<std::int32_t>, describeInt32},
    {4, "PBArrayValueTypeUInt32", boxNumber<std::uint32_t>, unboxInteger<std::uint32_t>, describeUInt32},
    {8, "PBArrayValueTypeInt64", boxNumber<std::int64_t>, unboxInteger<std::int64_t>, describeInt64},
    {8, "PBArrayValueTypeUInt64", boxNumber<std::uint64_t>, unboxInteger<std::uint64_t>, describeUInt64},
    {4, "PBArrayValueTypeFloat", boxNumber<float>, unboxFloating<float>, describeFloat},
    {8, "PBArrayValueTypeDouble", boxNumber<double>, unboxFloating<double>, describeDouble},
};

PBArrayValueType PBArrayValueTypeForPBType(std::int32_t type) {
  // Indexed by the PBType value itself, so the entries must follow the PBType numbering.
  static constexpr PBArrayValueType kTypes[PBTypeCount] = {
      PBArrayValueTypeBool,   PBArrayValueTypeUInt32, PBArrayValueTypeInt32,  PBArrayValueTypeFloat,
      PBArrayValueTypeUInt64, PBArrayValueTypeInt64,  PBArrayValueTypeDouble, PBArrayValueTypeInt32,
      PBArrayValueTypeInt64,  PBArrayValueTypeInt32,  PBArrayValueTypeInt64,  PBArrayValueTypeUInt32,
      PBArrayValueTypeUInt64, PBArrayValueTypeObject, PBArrayValueTypeObject, PBArrayValueTypeObject,
      PBArrayValueTypeObject, PBArrayValueTypeInt32};
  PLATFORM_ASSERT(type >= 0 && type < PBTypeCount, "Unknown field type");
  // Only types that passed the range check reach this index.
  return kTypes[type];
}

// ---- PBArray ----

PBArray::PBArray(PBArrayValueType valueType) : _valueType(valueType) {
  // Checked once here, because every later lookup in PBValueTypes trusts _valueType.
  PLATFORM_ASSERT(valueType >= 0 && valueType < PBArrayValueTypeCount, "Unknown array value type");
}

PBArray::PBArray(const void* values, std::uint64_t count, PBArrayValueType valueType) : PBArray(valueType) {
  // No elements means no allocation: the capacity stays 0 and data() stays null.
  if (count == 0) return;
  // The first growTo on a fresh array allocates exactly count elements.
  growTo(count);
  storeValues(values, count);
}

void PBArray::FreeBlock::operator()(std::uint8_t* block) const { std::free(block); }

std::shared_ptr<PBArray> PBArray::arrayWithValueType(PBArrayValueType valueType) {
  return std::make_shared<PBArray>(valueType);
}

std::shared_ptr<PBArray> PBArray::arrayWithValues(const void* values, std::uint64_t count,
                                                  PBArrayValueType valueType) {
  return std::make_shared<PBArray>(values, count, valueType);
}

std::shared_ptr<PBArray> PBArray::arrayWithObject(PBObjectRef object) {
  // object is a by-value parameter, so its address is a valid one-element source for the copy.
  return std::make_shared<PBArray>(&object, 1, PBArrayValueTypeObject);
}

std::shared_ptr<PBArray> PBArray::arrayWithInt32(std::int32_t value) {
  return std::make_shared<PBArray>(&value, 1, PBArrayValueTypeInt32);
}

std::shared_ptr<PBMutableArray> PBArray::arrayWithObjects(std::initializer_list<PBObjectRef> objects) {
  auto array = std::make_shared<PBMutableArray>(PBArrayValueTypeObject);
  for (const auto& object : objects) {
    // A null acts as the list's terminator, e.g. {a, nullptr, b} gives an array of a alone.
    if (!object) break;
    array->addObject(object);
  }
  return array;
}

std::shared_ptr<PBMutableArray> PBArray::arrayWithInt32s(std::initializer_list<std::int32_t> values) {
  auto array = std::make_shared<PBMutableArray>(PBArrayValueTypeInt32);
  for (std::int32_t value : values) {
    // INT32_MAX acts as the terminator, e.g. {1, INT32_MAX, 2} gives [1].
    if (value == INT32_MAX) break;
    array->addInt32(value);
  }
  return array;
}

void PBArray::checkValueType(PBArrayValueType expected) const {
  if (_valueType != expected) raiseTypeMismatch(PBValueTypes[expected].name);
}

void PBArray::checkIndex(std::uint64_t index) const {
  // An index is valid only below _count, so any index into an empty array raises.
  if (index >= _count) {
    PBRaise("NSRangeException", PBStringWithFormat("idx (%lu) beyond bounds (%lu)", static_cast<unsigned long>(index),
                                                   static_cast<unsigned long>(_count)));
  }
}

std::uint8_t* PBArray::numberSlot(std::uint64_t index) const {
  // Only for number arrays; for object arrays _numbers is null.
  return _numbers.get() + index * PBValueTypes[_valueType].width;
}

void PBArray::growTo(std::uint64_t needed) {
  // Never shrinks, so a smaller request leaves the block as it is.
  if (needed <= _capacity) return;
  std::uint64_t capacity = needed;
  if (_capacity != 0) {
    // The next multiple of 32 above `needed`, and at least twice the old capacity: an array
    // filled one element at a time is copied O(log n) times, not n / 32 times.
    if (needed > UINT64_MAX - 32) raiseAllocationFailure(UINT64_MAX);
    // E.g. capacity 40, needed 41: (41 + 32) rounded down to a multiple of 32 gives 64, twice 40
    // gives 80, so 80; capacity 4, needed 5 gives 32.
    capacity = std::max((needed + 32) & ~std::uint64_t{31}, _capacity > UINT64_MAX / 2 ? UINT64_MAX : 2 * _capacity);
  }
  const std::size_t width = PBValueTypes[_valueType].width;
  // Keeps capacity * width from overflowing and the byte count within what an allocation may ask
  // for.
  if (capacity > static_cast<std::uint64_t>(PTRDIFF_MAX) / width) raiseAllocationFailure(UINT64_MAX);
  const std::uint64_t bytes = capacity * width;
  if (_valueType == PBArrayValueTypeObject) {
    try {
      // reserve reports failure by throwing; the throw is turned into the array's own allocation
      // exception.
      _objects.reserve(capacity);
    } catch (const std::exception&) {
      raiseAllocationFailure(bytes);
    }
  } else {
    // With a null old block realloc allocates afresh, and it keeps the existing elements when the
    // block grows.
    void* block = std::realloc(_numbers.get(), bytes);
    if (block == nullptr) raiseAllocationFailure(bytes);  // the old block stays in place
    // release first: realloc already freed or reused the old block, so the unique_ptr must not
    // free it again.
    _numbers.release();
    _numbers.reset(static_cast<std::uint8_t*>(block));
  }
  _capacity = capacity;
}

void PBArray::storeValues(const void* values, std::uint64_t count) {
  if (count == 0) return;
  if (_valueType == PBArrayValueTypeObject) {
    const auto* objects = static_cast<const PBObjectRef*>(values);
    // Every element is checked before any is added, so a null leaves the array as it was.
    for (std::uint64_t i = 0; i < count; ++i) checkNotNull(objects[i]);
    // Room is already made, so the vector does not move even when `objects` lies inside it.
    for (std::uint64_t i = 0; i < count; ++i) _objects.push_back(objects[i]);
  } else {
    // memmove: the source may be this array's own block (appending an array to itself).
    std::memmove(numberSlot(_count), values, count * PBValueTypes[_valueType].width);
  }
  // The count grows only after the copy, so numberSlot(_count) above still pointed past the old
  // elements.
  _count += count;
}

void PBArray::releaseAll() {
  _objects.clear();
  // Asks the vector to give back its storage, to match the capacity of 0 recorded below.
  _objects.shrink_to_fit();
  _numbers.reset();
  _count = 0;
  _capacity = 0;
}

const PBObjectRef& PBArray::objectAtIndex(std::uint64_t index) const {
  // The index is checked before the type, so a bad index raises NSRangeException even on an array
  // of another type.
  checkIndex(index);
  checkValueType(PBArrayValueTypeObject);
  return _objects[index];
}

bool PBArray::boolAtIndex(std::uint64_t index) const {
  checkIndex(index);
  checkValueType(PBArrayValueTypeBool);
  return *numberSlot(index) != 0;
}

std::int32_t PBArray::int32AtIndex(std::uint64_t index) const {
  checkIndex(index);
  checkValueType(PBArrayValueTypeInt32);
  return load<std::int32_t>(numberSlot(index));
}

std::uint32_t PBArray::uint32AtIndex(std::uint64_t index) const {
  checkIndex(index);
  checkValueType(PBArrayValueTypeUInt32);
  return load<std::uint32_t>(numberSlot(index));
}

std::int64_t PBArray::int64AtIndex(std::uint64_t index) const {
  checkIndex(index);
  checkValueType(PBArrayValueTypeInt64);
  return load<std::int64_t>(numberSlot(index));
}

std::uint64_t PBArray::uint64AtIndex(std::uint64_t index) const {
  checkIndex(index);
  checkValueType(PBArrayValueTypeUInt64);
  return load<std::uint64_t>(numberSlot(index));
}

float PBArray::floatAtIndex(std::uint64_t index) const {
  checkIndex(index);
  checkValueType(PBArrayValueTypeFloat);
  return load<float>(numberSlot(index));
}

double PBArray::doubleAtIndex(std::uint64_t index) const {
  checkIndex(index);
  checkValueType(PBArrayValueTypeDouble);
  return load<double>(numberSlot(index));
}

PBObjectRef PBArray::firstObject() const {
  checkValueType(PBArrayValueTypeObject);
  // An empty array answers null here, where objectAtIndex(0) would raise.
  return _count == 0 ? nullptr : _objects.front();
}

PBObjectRef PBArray::lastObject() const {
  checkValueType(PBArrayValueTypeObject);
  return _count == 0 ? nullptr : _objects.back();
}

std::shared_ptr<PBArray> PBArray::arrayByAppendingArray(const PBArray& array) const {
  if (array._valueType != _valueType) raiseTypeMismatch("array->_valueType");
  // The result has the receiver's class: appending to a mutable array gives a mutable one.
  const bool isMutable = dynamic_cast<const PBMutableArray*>(this) != nullptr;
  const auto type = static_cast<PBArrayValueType>(_valueType);
  std::shared_ptr<PBArray> result = isMutable ? std::make_shared<PBMutableArray>(type) : std::make_shared<PBArray>(type);
  // An empty result keeps capacity 0 and a null block.
  if (_count + array._count == 0) return result;
  // One growTo covers both parts, and on the fresh result it allocates exactly their total.
  result->growTo(_count + array._count);
  // data() may be null when _count is 0; storeValues returns before reading it.
  result->storeValues(data(), _count);
  result->storeValues(array.data(), array._count);
  return result;
}

void PBArray::enumerateObjectsUsingBlock(
    const std::function<void(const PBObjectRef& object, std::uint64_t index, bool& stop)>& block) const {
  checkValueType(PBArrayValueTypeObject);
  // Immutable arrays always answer 0, so for them the check below never fires.
  const std::uint64_t mutations = enumerationMutationCount();
  bool stop = false;
  for (std::uint64_t i = 0; i < _count && !stop; ++i) {
    const PBObjectRef object = _objects[i];  // kept alive even if the closure empties the array
    block(object, i, stop);
    // Checked after every call, so the change is reported right after the call that made it and
    // the loop ends by raising.
    if (enumerationMutationCount() != mutations) {
      PBRaise("NSGenericException",
              PBStringWithFormat("*** Collection <%s: %s> was mutated while being enumerated.",
                                 className().c_str(), PBAddressString(this).c_str()));
    }
  }
}

void PBArray::enumerateInt32sUsingBlock(
    const std::function<void(std::int32_t value, std::uint64_t index, bool& stop)>& block) const {
  checkValueType(PBArrayValueTypeInt32);
  const std::uint64_t mutations = enumerationMutationCount();
  bool stop = false;
  for (std::uint64_t i = 0; i < _count && !stop; ++i) {
    block(load<std::int32_t>(numberSlot(i)), i, stop);
    if (enumerationMutationCount() != mutations) {
      PBRaise("NSGenericException",
              PBStringWithFormat("*** Collection <%s: %s> was mutated while being enumerated.",
                                 className().c_str(), PBAddressString(this).c_str()));
    }
  }
}

std::shared_ptr<PBArray> PBArray::copy() const {
  // An immutable array answers the same object, shared; the const_cast is needed only because
  // shared_from_this is const here.
  return std::static_pointer_cast<PBArray>(std::const_pointer_cast<PBObject>(shared_from_this()));
}

std::shared_ptr<PBMutableArray> PBArray::mutableCopy() const {
  return std::make_shared<PBMutableArray>(data(), _count, static_cast<PBArrayValueType>(_valueType));
}

bool PBArray::isEqual(const PBObject& other) const {
  if (this == &other) return true;
  const auto* array = dynamic_cast<const PBArray*>(&other);
  // Arrays of different types or counts are never equal, even when empty.
  if (array == nullptr || array->_valueType != _valueType || array->_count != _count) return false;
  if (_valueType == PBArrayValueTypeObject) {
    for (std::uint64_t i = 0; i < _count; ++i) {
      // Elements are compared with their own isEqual; none can be null, since adding and storing
      // reject null.
      if (!_objects[i]->isEqual(*array->_objects[i])) return false;
    }
    return true;
  }
  // Compared byte for byte, so a float 0.0 and -0.0 differ; the count 0 test comes first because
  // both blocks may be null.
  return _count == 0 || std::memcmp(_numbers.get(), array->_numbers.get(), _count * PBValueTypes[_valueType].width) == 0;
}

// Uses only the count and the type, so arrays that isEqual accepts hash alike; e.g. three Int32s
// give 3 + 2 * 100000 = 200003.
std::uint64_t PBArray::hash() const { return _count + static_cast<std::uint64_t>(_valueType) * 100000; }

std::string PBArray::description() const {
  const PBValueTypeInfo& info = PBValueTypes[_valueType];
  const bool objects = _valueType == PBArrayValueTypeObject;
  std::string text = "<";
  text += className();
  text += " ";
  text += PBAddressString(this);
  text += "> { ";
  for (std::uint64_t i = 0; i < _count; ++i) {
    const bool last = i + 1 == _count;
    // Objects each go on their own tab-indented line; numbers go on one line separated by ", ",
    // e.g. "{ 1, 2 }".
    if (objects) text += i == 0 ? "\n\t" : "\t";
    text += info.describe(objects ? static_cast<const void*>(&_objects[i]) : numberSlot(i));
    if (objects) {
      text += last ? "\n" : ",\n";
    } else if (!last) {
      text += ", ";
    }
  }
  return text + " }";
}

// ---- PBMutableArray ----

PBMutableArray::PBMutableArray(PBArrayValueType valueType, std::uint64_t capacity) : PBArray(valueType) {
  // A capacity of 0 allocates nothing, as the plain constructor does.
  if (capacity > 0) growTo(capacity);
}

PBMutableArray::~PBMutableArray() {
  PLATFORM_ASSERT(_delegate == nullptr, "Delegate must be cleared before release.");
}

std::shared_ptr<PBMutableArray> PBMutableArray::arrayWithValueType(PBArrayValueType valueType) {
  return std::make_shared<PBMutableArray>(valueType);
}

std::shared_ptr<PBMutableArray> PBMutableArray::arrayWithValueType(PBArrayValueType valueType,
                                                                   std::uint64_t capacity) {
  return std::make_shared<PBMutableArray>(valueType, capacity);
}

std::shared_ptr<PBMutableArray> PBMutableArray::arrayWithValues(const void* values, std::uint64_t count,
                                                                PBArrayValueType valueType) {
  return std::make_shared<PBMutableArray>(values, count, valueType);
}

std::shared_ptr<PBMutableArray> PBMutableArray::arrayWithObject(PBObjectRef object) {
  return std::make_shared<PBMutableArray>(&object, 1, PBArrayValueTypeObject);
}

std::shared_ptr<PBMutableArray> PBMutableArray::arrayWithInt32(std::int32_t value) {
  return std::make_shared<PBMutableArray>(&value, 1, PBArrayValueTypeInt32);
}

void PBMutableArray::ensureAdditionalCapacity(std::uint64_t count) {
  // The delegate hears of every addition, whether or not the block grows. It may change the
  // array, so the room needed is worked out after it has been told.
  if (_delegate != nullptr) _delegate->pbMutableArray(*this, count);
  // Checked after the delegate has been told, against the count as the delegate left it.
  if (count > UINT64_MAX - _count) raiseAllocationFailure(UINT64_MAX);
  growTo(_count + count);
}

void PBMutableArray::addNumberChecked(PBArrayValueType type, const void* value) {
  // A wrong type raises before the delegate hears anything.
  checkValueType(type);
  ensureAdditionalCapacity(1);
  storeValues(value, 1);
  ++_mutationCount;
}

void PBMutableArray::addObject(PBObjectRef object) {
  checkValueType(PBArrayValueTypeObject);
  checkNotNull(object);
  ensureAdditionalCapacity(1);
  // Room was made just above, so this push_back stays within the reserved storage and the capacity
  // is still right.
  _objects.push_back(std::move(object));
  ++_count;
  ++_mutationCount;
}

void PBArrayAddRetainedObject(PBMutableArray& array, PBObjectRef object) { array.addObject(std::move(object)); }

void PBMutableArray::replaceNumber(PBArrayValueType type, std::uint64_t index, const void* value) {
  checkValueType(type);
  checkIndex(index);
  std::memcpy(numberSlot(index), value, PBValueTypes[type].width);
  ++_mutationCount;
}

void PBMutableArray::replaceObjectAtIndex(std::uint64_t index, PBObjectRef withObject) {
  checkValueType(PBArrayValueTypeObject);
  checkIndex(index);
  checkNotNull(withObject);
  // Assignment is skipped when the same object is already there, but the change is still counted.
  if (_objects[index] != withObject) _objects[index] = std::move(withObject);
  ++_mutationCount;
}

void PBMutableArray::setObject(PBObjectRef object, std::uint64_t atIndexedSubscript) {
  // An index equal to the count appends; a larger one raises through replaceObjectAtIndex's index
  // check.
  if (atIndexedSubscript == _count) {
    addObject(std::move(object));
  } else {
    replaceObjectAtIndex(atIndexedSubscript, std::move(object));
  }
}

void PBMutableArray::replaceBoolAtIndex(std::uint64_t index, bool withBool) {
  const std::uint8_t byte = withBool ? 1 : 0;
  replaceNumber(PBArrayValueTypeBool, index, &byte);
}
void PBMutableArray::replaceInt32AtIndex(std::uint64_t index, std::int32_t withInt32) {
  replaceNumber(PBArrayValueTypeInt32, index, &withInt32);
}
void PBMutableArray::replaceUInt32AtIndex(std::uint64_t index, std::uint32_t withUInt32) {
  replaceNumber(PBArrayValueTypeUInt32, index, &withUInt32);
}
void PBMutableArray::replaceInt64AtIndex(std::uint64_t index, std::int64_t withInt64) {
  replaceNumber(PBArrayValueTypeInt64, index, &withInt64);
}
void PBMutableArray::replaceUInt64AtIndex(std::uint64_t index, std::uint64_t withUInt64) {
  replaceNumber(PBArrayValueTypeUInt64, index, &withUInt64);
}
void PBMutableArray::replaceFloatAtIndex(std::uint64_t index, float withFloat) {
  replaceNumber(PBArrayValueTypeFloat, index, &withFloat);
}
void PBMutableArray::replaceDoubleAtIndex(std::uint64_t index, double withDouble) {
  replaceNumber(PBArrayValueTypeDouble, index, &withDouble);
}

void PBMutableArray::appendArray(const PBArray* array) {
  // An array that was never filled returns here with no delegate call and no counted change; an
  // emptied one that still holds a block goes on.
  if (array == nullptr || (array->count() == 0 && array->capacity() == 0)) return;
  if (array->valueType() != _valueType) raiseTypeMismatch("array->_valueType");
  // The count is taken before the delegate runs, which may change the source.
  const std::uint64_t count = array->count();
  ensureAdditionalCapacity(count);
  // Read the source only now: it may be this very array, whose block has just moved (and which
  // the delegate may have changed). Room is made, so the block does not move while it is copied.
  storeValues(array->data(), std::min(count, array->count()));
  ++_mutationCount;
}

void PBMutableArray::appendValues(const void* values, PBArrayValueType valueType, std::uint64_t count) {
  if (valueType != _valueType) raiseTypeMismatch("valueType");
  ensureAdditionalCapacity(count);
  storeValues(values, count);
  ++_mutationCount;
}

void PBMutableArray::setArray(const PBArray* array) {
  // Setting the array to itself returns here, as emptying it first would also empty the source.
  if (array == this) return;
  // The change is counted here even when array is null or empty.
  removeAllValues();
  appendArray(array);
}

void PBMutableArray::removeAllValues() {
  releaseAll();
  ++_mutationCount;
}

std::shared_ptr<PBArray> PBMutableArray::copy() const {
  // Unlike PBArray::copy, this makes a new immutable snapshot, so later changes to this array do
  // not show in it.
  return std::make_shared<PBArray>(data(), _count, static_cast<PBArrayValueType>(_valueType));
}
