// The root of every object the runtime holds by shared reference: byte strings, strings, arrays,
// descriptors, unknown-field sets and (later) messages. It stands in for the platform's root object
// class: identity, equality, hash, a readable description and the class name used in descriptions.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

// What an object is, so that the runtime's loops can check the elements of object arrays
// without a dynamic_cast each.
enum class PBObjectKind { Other, Data, String, Message };

class PBObject : public std::enable_shared_from_this<PBObject> {
 public:
  virtual ~PBObject() = default;

  virtual PBObjectKind objectKind() const { return PBObjectKind::Other; }

  // The name used in descriptions, e.g. "PBMutableArray".
  virtual std::string className() const = 0;
  // Identity unless a class compares content.
  virtual bool isEqual(const PBObject& other) const;
  virtual std::uint64_t hash() const;
  // "<ClassName: 0x…>" unless a class describes its content.
  virtual std::string description() const;

 protected:
  PBObject() = default;
  PBObject(const PBObject&) = default;
  PBObject& operator=(const PBObject&) = default;
};

using PBObjectRef = std::shared_ptr<PBObject>;

// "%p" of an object, as descriptions print addresses.
std::string PBAddressString(const void* address);
