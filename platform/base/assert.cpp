/*
 * Keeps one process-wide assertion handler behind its own mutex. assertionFailed copies the
 * handler out under the lock and calls it without the lock held. A throwing handler therefore
 * unwinds without holding the mutex. Only when the handler returns, or none is set, does
 * assertionFailed print and abort.
 */
#include "platform/base/assert.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace platform {
namespace {

std::mutex& handlerMutex() {
  static std::mutex mutex;
  return mutex;
}

AssertionHandler& installedHandler() {
  // Never destroyed: an assertion may fail on a thread still running while the program exits.
  static auto* handler = new AssertionHandler;
  return *handler;
}

std::string describe(const AssertionSite& site, const std::string& message) {
  return "*** Assertion failure in " + std::string(site.function) + ", " + site.file + ":" +
         std::to_string(site.line) + ": " + message;
}

}  // namespace

AssertionFailure::AssertionFailure(AssertionSite site, std::string message)
    : std::logic_error(describe(site, message)), site_(site), message_(std::move(message)) {}

void assertionFailed(AssertionSite site, const std::string& message) {
  AssertionHandler handler;
  {
    std::lock_guard lock(handlerMutex());
    // The copy lets the handler run without the lock. Calling it under the lock would deadlock if
    // the handler, or a ScopedThrowingAssertions destroyed while unwinding, called
    // setAssertionHandler.
    handler = installedHandler();
  }
  if (handler) handler(site, message);
  std::fprintf(stderr, "%s\n", describe(site, message).c_str());
  std::fflush(stderr);
  std::abort();
}

void setAssertionHandler(AssertionHandler handler) {
  std::lock_guard lock(handlerMutex());
  installedHandler() = std::move(handler);
}

ScopedThrowingAssertions::ScopedThrowingAssertions() {
  setAssertionHandler([](const AssertionSite& site, const std::string& message) {
    throw AssertionFailure(site, message);
  });
}

// Installing an empty handler brings back print-and-abort.
ScopedThrowingAssertions::~ScopedThrowingAssertions() { setAssertionHandler({}); }

}  // namespace platform
