// The per-thread stack of transactions and their completion bookkeeping.
#include "platform/ui/animation/transaction.h"

#include <memory>
#include <vector>

#include "platform/ui/animation/animation_clock.h"
#include "platform/ui/animation/internal/animation_engine.h"
#include "platform/ui/animation/internal/transaction_group.h"
#include "platform/ui/animation/layer_animations.h"

namespace platform::ui {
namespace {

// One open transaction. An unset optional means the setting is read from an enclosing frame.
struct Frame {
  std::optional<double> duration;
  // The outer optional says whether the curve was set at all; the inner one may be set to none. An
  // inner frame set to none therefore hides an outer frame's curve.
  std::optional<std::optional<TimingFunction>> timingFunction;
  std::optional<bool> disableActions;
  // Shared, so that animations holding the group can outlive the frame once it is popped.
  std::shared_ptr<TransactionGroup> group = std::make_shared<TransactionGroup>();
  bool implicit = false;
};

thread_local std::vector<Frame> stack;

// The fired flag makes the completion run at most once, whichever path reaches it first: close's
// posted task or release.
void fire(const std::shared_ptr<TransactionGroup>& group) {
  if (group->fired) return;
  group->fired = true;
  auto completion = std::move(group->completion);
  if (completion) completion(group->allFinished);
}

void close(Frame& frame) {
  frame.group->committed = true;
  // With no animation outstanding, the completion is posted to the engine to run later, not inside
  // commit; otherwise the last release fires it.
  if (frame.group->outstanding == 0)
    AnimationClock::shared().engine().post([group = frame.group] { fire(group); });
}

// The innermost transaction, opening the implicit one when none is open.
Frame& top() {
  if (stack.empty()) {
    stack.emplace_back().implicit = true;
    // The implicit frame is committed by commitImplicit, so frames are requested to get there.
    AnimationClock::shared().requestFrames();  // its commit comes with the next frame
  }
  return stack.back();
}

// Returns the value from the innermost frame that set the member, or nullopt when no frame did.
template <class T, class Member>
std::optional<T> lookup(Member member) {
  for (auto it = stack.rbegin(); it != stack.rend(); ++it)
    if ((*it).*member) return *((*it).*member);
  return std::nullopt;
}

}  // namespace

void Transaction::begin() {
  LayerAnimations::ensureChangeHook();
  stack.emplace_back();
}

void Transaction::commit() {
  // The implicit frame is never closed here; only commitImplicit closes it.
  if (stack.empty() || stack.back().implicit) return;
  Frame frame = std::move(stack.back());
  stack.pop_back();
  close(frame);
}

double Transaction::animationDuration() { return lookup<double>(&Frame::duration).value_or(0.25); }
void Transaction::setAnimationDuration(double seconds) { top().duration = seconds; }

std::optional<TimingFunction> Transaction::animationTimingFunction() {
  return lookup<std::optional<TimingFunction>>(&Frame::timingFunction).value_or(std::nullopt);
}
void Transaction::setAnimationTimingFunction(std::optional<TimingFunction> function) {
  top().timingFunction = std::move(function);
}

bool Transaction::disableActions() { return lookup<bool>(&Frame::disableActions).value_or(false); }
void Transaction::setDisableActions(bool disable) { top().disableActions = disable; }

void Transaction::setCompletionBlock(std::function<void()> completion) {
  if (!completion) {
    top().group->completion = nullptr;
    return;
  }
  // Wrapped to ignore the finished flag, which this form of completion does not take.
  top().group->completion = [completion = std::move(completion)](bool) { completion(); };
}

namespace transaction_internal {

// Every open frame, the implicit one included, counts one more outstanding animation, so each
// enclosing transaction waits for it. The caller must pass the same groups to release exactly
// once.
TransactionGroups captureGroups() {
  top();
  TransactionGroups groups;
  groups.reserve(stack.size());
  for (auto& frame : stack) {
    ++frame.group->outstanding;
    groups.push_back(frame.group);
  }
  return groups;
}

void setCompletion(std::function<void(bool finished)> completion) { top().group->completion = std::move(completion); }

void release(const TransactionGroups& groups, bool finished) {
  // Innermost first, so that a nested transaction completes before the one around it.
  for (auto it = groups.rbegin(); it != groups.rend(); ++it) {
    auto& group = *it;
    // One unfinished animation makes the whole group report finished as false.
    if (!finished) group->allFinished = false;
    // A group that has not yet been committed does not fire here; its close later finds
    // outstanding at 0 and posts the completion.
    if (--group->outstanding == 0 && group->committed) fire(group);
  }
}

void commitImplicit() {
  // Acts only when the implicit frame is the only one; with an explicit transaction still open, it
  // waits.
  if (stack.size() != 1 || !stack.back().implicit) return;
  Frame frame = std::move(stack.back());
  stack.pop_back();
  close(frame);
}

}  // namespace transaction_internal
}  // namespace platform::ui
