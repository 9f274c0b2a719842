/*
 * Thin wrappers over POSIX and glibc calls for the process name, process id, environment and
 * thread ids. processEnvironment() walks environ into a sorted map. It skips entries without "=",
 * and when a name repeats the first value is kept, because emplace does not overwrite.
 */
#include "platform/base/process_info.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace platform {

std::string processName() { return program_invocation_short_name; }

pid_t processIdentifier() { return ::getpid(); }

std::map<std::string, std::string> processEnvironment() {
  std::map<std::string, std::string> result;
  // environ may be null when the environment has been cleared, so that is checked before the first
  // entry.
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    std::string_view text(*entry);
    auto equals = text.find('=');
    if (equals == std::string_view::npos) continue;  // not a NAME=value pair
    result.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
  }
  return result;
}

std::optional<std::string> environmentValue(std::string_view name) {
  // The name is copied to get a NUL-terminated string, and the value is copied before returning so
  // later environment changes do not alter it.
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

const void* currentThreadIdentity() {
  // glibc's pthread_t is the address of the thread's control block: unique among live threads.
  return reinterpret_cast<const void*>(::pthread_self());
}

pid_t currentThreadId() { return ::gettid(); }

// Compares the kernel thread id with the process id, which are equal only on the initial thread.
bool isMainThread() { return ::gettid() == ::getpid(); }

}  // namespace platform
