// The calling thread's kernel id, and whether it is the main thread, without a system call per
// query: the run loops and the main queue ask on every turn. Both facts are kept per thread and
// looked up again after a fork, where the forking thread lives on in the child with new ids.
#pragma once

#include <sys/types.h>

namespace platform {

// The same value as currentThreadId().
pid_t cachedCurrentThreadId();
// The same value as isMainThread().
bool cachedIsMainThread();

}  // namespace platform
