// Something that runs blocks later: a dispatch queue, the main queue, an operation queue.
#pragma once

#include <functional>

namespace platform {

class Executor {
 public:
  virtual ~Executor() = default;
  // Schedules `block` to run once, later, in this executor's context.
  virtual void async(std::function<void()> block) = 0;
};

}  // namespace platform
