#include "platform/dispatch/thread.h"

#include <unistd.h>

namespace platform {

// Not cached: a cached id would go stale in the child of a fork.
pid_t currentThreadId() { return gettid(); }

bool isMainThread() { return gettid() == getpid(); }

}  // namespace platform
