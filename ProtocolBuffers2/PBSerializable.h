// What the coded output stream asks of a message or an unknown-field set it writes as a nested
// message or group: its exact size and its fields.
#pragma once

#include <cstdint>

class PBCodedOutputStream;

class PBSerializable {
 public:
  virtual ~PBSerializable() = default;
  virtual std::uint64_t serializedSize() const = 0;
  virtual void writeToCodedOutputStream(PBCodedOutputStream& output) const = 0;
};
