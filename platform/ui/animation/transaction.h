// Layer transactions: a scope that gives the animations added in it a duration and a timing
// function, can turn implicit actions off, and runs a completion once every animation added in it
// (and in the transactions nested in it) has ended.
//
// Transactions nest; a setting not made in the innermost one is read from the ones around it.
// Outside any begin/commit an implicit transaction is opened on first use and committed at the next
// frame of the animation clock. A completion runs at a frame of the clock: once all the transaction's
// animations have ended, or at the first frame after the commit when it has none.
//
// Main thread only (each thread would have its own transactions, but only the main thread's frames
// commit implicit transactions and run completions).
#pragma once

#include <functional>
#include <optional>

#include "platform/ui/animation/timing_function.h"

namespace platform::ui {

class Transaction {
 public:
  static void begin();
  // Closes the innermost transaction opened with begin(); without one, does nothing.
  static void commit();

  // 0.25 s unless set.
  static double animationDuration();
  static void setAnimationDuration(double seconds);
  // None unless set: animations keep their own (linear when they have none).
  static std::optional<TimingFunction> animationTimingFunction();
  static void setAnimationTimingFunction(std::optional<TimingFunction> function);
  // Whether changes of layer properties skip their implicit animations. False unless set.
  static bool disableActions();
  static void setDisableActions(bool disable);
  // The completion of the innermost transaction; setting another replaces it.
  static void setCompletionBlock(std::function<void()> completion);
};

}  // namespace platform::ui
