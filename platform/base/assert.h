// Assertions for programming errors: they carry the function, file and line of the failed check.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

struct AssertionSite {
  const char* function;
  const char* file;
  int line;
};

// Thrown by the handler that tests install with ScopedThrowingAssertions.
class AssertionFailure : public std::logic_error {
 public:
  AssertionFailure(AssertionSite site, std::string message);
  const AssertionSite& site() const { return site_; }
  const std::string& message() const { return message_; }

 private:
  AssertionSite site_;
  std::string message_;
};

using AssertionHandler = std::function<void(const AssertionSite&, const std::string& message)>;

// Reports a failed assertion: prints "*** Assertion failure in <function>, <file>:<line>: <message>"
// to standard error and aborts, unless a handler is installed. Never returns.
[[noreturn]] void assertionFailed(AssertionSite site, const std::string& message);

// Installs a process-wide handler (empty restores the default). A handler must not return.
void setAssertionHandler(AssertionHandler handler);

// While alive, failed assertions throw AssertionFailure instead of aborting (for tests).
class ScopedThrowingAssertions {
 public:
  ScopedThrowingAssertions();
  ~ScopedThrowingAssertions();
  ScopedThrowingAssertions(const ScopedThrowingAssertions&) = delete;
  ScopedThrowingAssertions& operator=(const ScopedThrowingAssertions&) = delete;
};

}  // namespace platform

#define PLATFORM_ASSERT(condition, message)                                          \
  do {                                                                               \
    if (!(condition))                                                                \
      ::platform::assertionFailed({__func__, __FILE__, __LINE__}, std::string(message)); \
  } while (false)
