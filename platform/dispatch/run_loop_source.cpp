#include "platform/dispatch/run_loop_source.h"

#include "platform/base/assert.h"
#include "platform/dispatch/run_loop.h"

namespace platform {

std::shared_ptr<RunLoopSource> RunLoopSource::make(std::function<void()> perform, int order) {
  PLATFORM_ASSERT(perform != nullptr, "A run-loop source needs something to perform.");
  return std::make_shared<RunLoopSource>(Passkey{}, std::move(perform), order);
}

RunLoopSource::RunLoopSource(Passkey, std::function<void()> perform, int order)
    : perform_(std::move(perform)), order_(order) {}

void RunLoopSource::attach(const std::shared_ptr<RunLoop>& loop) {
  std::lock_guard lock(mutex_);
  std::erase_if(loops_, [](const std::weak_ptr<RunLoop>& entry) { return entry.expired(); });
  for (const auto& entry : loops_)
    if (entry.lock() == loop) return;
  loops_.push_back(loop);
}

void RunLoopSource::signal() {
  if (!valid_) return;
  // A signal still pending has woken the loops already, and they take it before they wait again.
  if (signalled_.exchange(true)) return;
  // Woken under the source's lock, without copying the list: sourceSignalled() takes no lock of the loop.
  std::lock_guard lock(mutex_);
  for (const auto& entry : loops_)
    if (auto loop = entry.lock()) loop->sourceSignalled();
}

bool RunLoopSource::takeSignal() { return signalled_.exchange(false) && valid_; }

void RunLoopSource::invalidate() {
  if (valid_.exchange(false) == false) return;
  signalled_ = false;
  std::vector<std::weak_ptr<RunLoop>> loops;
  {
    std::lock_guard lock(mutex_);
    loops.swap(loops_);
  }
  for (const auto& entry : loops)
    if (auto loop = entry.lock()) loop->removeSourceEverywhere(this);
}

}  // namespace platform
