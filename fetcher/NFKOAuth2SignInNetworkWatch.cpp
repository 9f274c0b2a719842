// The network watch of the web sign-in: a loss of the authorisation host that lasts longer than the
// timeout is announced once, and its end once.
#include "fetcher/NFKOAuth2SignIn.h"
#include "platform/base/notification_center.h"
#include "platform/dispatch/run_loop.h"
#include "platform/dispatch/timer.h"

void NFKOAuth2SignIn::startReachabilityCheck() {
  // Nothing starts when the timeout is zero or negative, or when a target is already held, so a
  // second call keeps the first watch. It also stops when the authorisation URL or its host is
  // missing, or when no target can be made.
  if (networkLossTimeoutInterval() <= 0 || reachabilityTarget_) return;
  if (!authorizationURL_ || !authorizationURL_->host()) return;
  auto target = NFKOAuth2ReachabilityTarget::targetWithName(*authorizationURL_->host());
  if (!target) return;
  std::weak_ptr<NFKOAuth2SignIn> weak = weak_from_this();
  NFKOAuth2ReachabilityTarget* raw = target.get();
  auto runLoop = platform::RunLoop::current();
  // The callback holds the sign-in only weakly. The sign-in owns the target and the target holds
  // the callback, so a strong capture would keep the sign-in alive through its own member. A
  // report after the sign-in is gone does nothing.
  bool registered = target->setCallback([weak, raw](std::uint32_t flags) {
    if (auto signIn = weak.lock()) signIn->reachabilityTarget(raw, flags);
  });
  // If either step fails, the callback is cleared and the target is dropped with no member set, so
  // a later call may try again.
  if (!registered || !target->scheduleWithRunLoop(runLoop, platform::kRunLoopDefaultMode)) {
    target->setCallback(nullptr);
    return;  // no watch then
  }
  reachabilityTarget_ = std::move(target);
  reachabilityRunLoop_ = std::move(runLoop);
}

void NFKOAuth2SignIn::stopReachabilityCheck() {
  destroyUnreachabilityTimer();
  if (!reachabilityTarget_) return;
  // Moving the target out first leaves reachabilityTarget_ empty, so startReachabilityCheck can
  // build a fresh watch afterwards.
  auto target = std::move(reachabilityTarget_);
  reachabilityTarget_.reset();
  target->unscheduleFromRunLoop(reachabilityRunLoop_, platform::kRunLoopDefaultMode);
  target->setCallback(nullptr);
  reachabilityRunLoop_.reset();
}

void NFKOAuth2SignIn::reachabilityTarget(NFKOAuth2ReachabilityTarget*, std::uint32_t flags) {
  // A host counts as reachable only with the reachable bit set and the connection-required bit
  // clear. For example, flags 6 (2|4) count as lost and flags 2 count as reachable.
  bool reachable = (flags & kNFKOAuth2ReachabilityFlagReachable) != 0 &&
                   (flags & kNFKOAuth2ReachabilityFlagConnectionRequired) == 0;
  if (!reachable) {
    double timeout = networkLossTimeoutInterval();
    // Only one countdown runs at a time, and none starts once the loss has been announced.
    // Repeated loss reports before the timeout neither restart the countdown nor announce twice.
    if (networkLossTimer_ || timeout <= 0 || hasNotifiedNetworkLoss_) return;
    TimerScheduler scheduler;
    {
      // The scheduler is copied under the mutex and called outside it.
      std::lock_guard lock(mutex_);
      scheduler = timerScheduler_;
    }
    std::weak_ptr<NFKOAuth2SignIn> weak = weak_from_this();
    auto fired = [weak] {
      if (auto signIn = weak.lock()) signIn->reachabilityTimerFired();
    };
    // An installed scheduler replaces the platform's one-shot timer; either way the firing goes
    // through the weak reference.
    if (scheduler) {
      networkLossTimer_ = scheduler(timeout, std::move(fired));
    } else {
      networkLossTimer_ = platform::Timer::scheduled(timeout, false, [fired](platform::Timer&) { fired(); });
    }
    return;
  }
  // Any reachable report cancels a pending countdown, so a loss shorter than the timeout is never
  // announced.
  destroyUnreachabilityTimer();
  // Network found is posted only after network lost was posted. Clearing the flag lets the next
  // loss be announced again.
  if (hasNotifiedNetworkLoss_) {
    hasNotifiedNetworkLoss_ = false;
    platform::NotificationCenter::defaultCenter().post(kNFKOAuth2NetworkFound, shared_from_this());
  }
}

void NFKOAuth2SignIn::reachabilityTimerFired() {
  if (!hasNotifiedNetworkLoss_) {
    hasNotifiedNetworkLoss_ = true;
    platform::NotificationCenter::defaultCenter().post(kNFKOAuth2NetworkLost, shared_from_this());
  }
  destroyUnreachabilityTimer();
}

void NFKOAuth2SignIn::destroyUnreachabilityTimer() {
  if (!networkLossTimer_) return;
  // The timer is taken out of the member before it is invalidated, so networkLossTimer_ is already
  // empty during invalidation.
  auto timer = std::move(networkLossTimer_);
  networkLossTimer_.reset();
  timer->invalidate();
}
