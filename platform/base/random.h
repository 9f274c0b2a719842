// Random numbers: a cryptographic source by default, replaceable for tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  virtual std::uint32_t nextUInt32() = 0;
};

// Reads the kernel's cryptographic generator (getrandom).
class SecureRandomSource final : public RandomSource {
 public:
  std::uint32_t nextUInt32() override;
};

// Fills `size` bytes from the kernel's cryptographic generator, whatever source is installed.
void secureRandomBytes(void* buffer, std::size_t size);

// A uniform 32-bit value from the process's random source.
std::uint32_t randomUInt32();
// A uniform value below `upperBound` (0 when it is 0 or 1), without modulo bias.
std::uint32_t randomUniform(std::uint32_t upperBound);

std::shared_ptr<RandomSource> currentRandomSource();
// Replaces the process's random source; nullptr restores the secure one.
void setCurrentRandomSource(std::shared_ptr<RandomSource> source);

}  // namespace platform
