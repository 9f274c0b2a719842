#include "platform/dispatch/current_thread.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>

#include "platform/base/process_info.h"

namespace platform {
namespace {

// Counts the forks this process came out of; a thread's kept ids are good for one count.
std::atomic<unsigned> forkGeneration{0};

void countFork() { forkGeneration.fetch_add(1, std::memory_order_relaxed); }

struct ThreadFacts {
  bool known = false;
  unsigned generation = 0;
  pid_t id = 0;
  bool isMain = false;
};

const ThreadFacts& facts() {
  static const bool registered = [] { return ::pthread_atfork(nullptr, nullptr, &countFork) == 0; }();
  thread_local ThreadFacts kept;
  const unsigned generation = forkGeneration.load(std::memory_order_relaxed);
  // Without the fork handler the ids cannot be trusted across a fork: then they are read each time.
  if (!registered || !kept.known || kept.generation != generation) {
    kept.id = currentThreadId();
    kept.isMain = kept.id == ::getpid();
    kept.generation = generation;
    kept.known = registered;
  }
  return kept;
}

}  // namespace

pid_t cachedCurrentThreadId() { return facts().id; }

bool cachedIsMainThread() { return facts().isMain; }

}  // namespace platform
