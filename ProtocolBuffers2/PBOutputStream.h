// Where a coded output stream hands its full buffers: a byte sink that is opened once, takes
// writes and is closed once.
#pragma once

#include <cstdint>

class PBOutputStream {
 public:
  virtual ~PBOutputStream() = default;
  virtual void open() {}
  // Takes up to `length` bytes and answers how many it took (-1 on failure).
  virtual std::int64_t write(const std::uint8_t* bytes, std::uint64_t length) = 0;
  virtual void close() {}
};
