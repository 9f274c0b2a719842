// A once-guard: the first call runs its block; every other call, on any thread, waits until that
// block has finished and then returns without running its own.
//
//   static DispatchOnce once;
//   static std::shared_ptr<Logger> shared;
//   once.perform([] { shared = std::make_shared<Logger>(); });
//
// A block that throws does not count: the next call runs its block. (A function-local static gives
// the same guarantee for a value that is made once.)
#pragma once

#include <mutex>
#include <utility>

namespace platform {

class DispatchOnce {
 public:
  template <class Block>
  void perform(Block&& block) {
    std::call_once(flag_, std::forward<Block>(block));
  }

 private:
  std::once_flag flag_;
};

}  // namespace platform
