/*
 * Supplies random numbers from one process-wide source that can be replaced, and that defaults to
 * a generator reading the kernel's getrandom. A mutex-guarded slot holds a shared_ptr to the
 * current source. Readers copy the pointer under the lock, so a source swapped out mid-draw stays
 * alive until its callers finish. randomUniform maps 32-bit draws onto a smaller range by
 * rejection. secureRandomBytes calls the kernel directly and never goes through the slot.
 */
#include "platform/base/random.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "platform/base/assert.h"

namespace platform {
namespace {

std::mutex& sourceMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<RandomSource>& sourceSlot() {
  // Never destroyed: any thread draws from it, also while the program exits.
  static auto* source = new std::shared_ptr<RandomSource>(std::make_shared<SecureRandomSource>());
  return *source;
}

}  // namespace

void secureRandomBytes(void* buffer, std::size_t size) {
  auto* out = static_cast<unsigned char*>(buffer);
  // getrandom may return fewer bytes than asked, so the loop advances past each partial read; a
  // call interrupted by a signal is retried instead of counted as a failure.
  while (size > 0) {
    ssize_t n = ::getrandom(out, size, 0);
    if (n < 0 && errno == EINTR) continue;
    PLATFORM_ASSERT(n > 0, "The kernel's random generator failed.");
    out += n;
    size -= static_cast<std::size_t>(n);
  }
}

std::uint32_t SecureRandomSource::nextUInt32() {
  std::uint32_t value;
  secureRandomBytes(&value, sizeof value);
  return value;
}

std::uint32_t randomUInt32() { return currentRandomSource()->nextUInt32(); }

std::uint32_t randomUniform(std::uint32_t upperBound) {
  if (upperBound < 2) return 0;
  // Reject the values below 2^32 mod upperBound so that every remainder is equally likely.
  std::uint32_t threshold = static_cast<std::uint32_t>(-upperBound) % upperBound;
  // The source is fetched once, so every retry draws from the same source even if another thread
  // installs a new one meanwhile.
  auto source = currentRandomSource();
  while (true) {
    std::uint32_t value = source->nextUInt32();
    if (value >= threshold) return value % upperBound;
  }
}

std::shared_ptr<RandomSource> currentRandomSource() {
  std::lock_guard lock(sourceMutex());
  return sourceSlot();
}

void setCurrentRandomSource(std::shared_ptr<RandomSource> source) {
  std::lock_guard lock(sourceMutex());
  sourceSlot() = source ? std::move(source) : std::make_shared<SecureRandomSource>();
}

}  // namespace platform
