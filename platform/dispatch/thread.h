// Facts about the calling thread.
#pragma once

#include <sys/types.h>

namespace platform {

// The kernel's id of the calling thread.
pid_t currentThreadId();

// Whether the calling thread is the process's initial thread, whose id equals the process id.
bool isMainThread();

}  // namespace platform
