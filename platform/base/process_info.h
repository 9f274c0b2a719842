// Facts about the running process and the calling thread.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace platform {

// The program's file name without its folder ("Sendlet"), as the kernel started it.
std::string processName();

// The process id.
pid_t processIdentifier();

// A copy of the whole environment.
std::map<std::string, std::string> processEnvironment();

// The value of one environment variable, or nothing when it is not set.
std::optional<std::string> environmentValue(std::string_view name);

// A value that names the calling thread for as long as it runs, printed with "%p" in log lines.
const void* currentThreadIdentity();

// The kernel's id of the calling thread (not cached, so it stays right in the child of a fork).
pid_t currentThreadId();

// True on the process's initial thread (its thread id equals the process id): the main thread.
bool isMainThread();

}  // namespace platform
