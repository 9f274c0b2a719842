// The host on the main run loop: libcurl's sockets are run-loop sources and its timeout a run-loop
// timer, so main-queue sessions run without a thread hop.
#include <algorithm>

#include "platform/net/internal/engine_host.h"

namespace platform::detail {

// ---- The main run loop's host

void Engine::Impl::endStep() {
  for (;;) {
    if (!deferred.empty()) {
      auto now = std::move(deferred);
      deferred.clear();
      for (auto& item : now) item();
      continue;
    }
    if (!pendingSockets.empty()) {
      auto now = std::move(pendingSockets);
      pendingSockets.clear();
      for (auto [socket, mask] : now) socketAction(socket, mask);
      continue;
    }
    // One clock read serves the deadline, the idle checks and the timer of this round.
    const auto now = SteadyClock::now();
    if (curlDeadline && *curlDeadline <= now) {
      curlDeadline.reset();
      socketAction(CURL_SOCKET_TIMEOUT, 0);
      continue;
    }
    auto idleWait = checkIdle(now);
    readCompletions();
    if (!deferred.empty() || !pendingSockets.empty()) continue;
    armStepTimer(now, idleWait);
    break;
  }
  inStep = false;
  // The step is over and libcurl is not on the stack: the delegates may run now, start or cancel
  // tasks, or turn the loop (a step they cause runs in full, not deferred). A step entered from a
  // caller's own code (a session released) only queues them: that code is not to be interrupted.
  const bool runNow = !queueEventsOfStep;
  queueEventsOfStep = false;
  flush(runNow);
}

void Engine::Impl::socketAction(curl_socket_t socket, int mask) {
  int running = 0;
  ++curlCall;
  checkMultiCall(curl_multi_socket_action(multi, socket, mask, &running), "curl_multi_socket_action");
  readCompletions();
}

// Arms the step timer for libcurl's deadline or the next idle check or end of the shared pools
// (`idleWait` after `now`), whichever comes first. A timer already set to fire earlier is kept: firing early only runs a step
// that finds nothing due, while making a new timer for each request would cost more.
void Engine::Impl::armStepTimer(SteadyClock::time_point now, SteadyClock::duration idleWait) {
  std::optional<SteadyClock::time_point> at = curlDeadline;
  if (!transfers.empty() || sharedPoolsFreeAt) {
    auto idleAt = now + idleWait;
    if (!at || idleAt < *at) at = idleAt;
  }
  if (!at) return;
  if (stepTimer && stepTimer->isValid() && stepTimerAt <= *at) return;
  if (stepTimer) stepTimer->invalidate();
  double seconds = std::chrono::duration<double>(*at - now).count();
  stepTimer = Timer::make(std::max(0.0, seconds), false, [this](Timer& fired) {
    // A one-shot timer stays valid until its block returns: forget it first, so that the step arms
    // a new one.
    if (stepTimer.get() == &fired) stepTimer.reset();
    mainStep([] {});
  });
  stepTimerAt = *at;
  RunLoop::main()->addTimer(stepTimer, kRunLoopCommonModes);
}

int Engine::Impl::onSocket(CURL*, curl_socket_t socket, int what, void* user, void*) {
  auto* impl = static_cast<Impl*>(user);
  unsigned events = 0;
  if (what == CURL_POLL_IN || what == CURL_POLL_INOUT) events |= kFdReadable;
  if (what == CURL_POLL_OUT || what == CURL_POLL_INOUT) events |= kFdWritable;
  auto& sockets = impl->sockets;
  auto found = std::find_if(sockets.begin(), sockets.end(),
                            [socket](const WatchedSocket& watched) { return watched.socket == socket; });
  if (found != sockets.end() && found->events == events) return 0;
  // A readiness seen for what the socket was watched for before is not served.
  if (!impl->pendingSockets.empty()) impl->pendingSockets.erase(socket);
  if (found != sockets.end()) {
    RunLoop::main()->setFdSourceEvents(found->source, events);
    found->events = events;
    if (events != 0) return 0;
    // Keeps the newest idle sources; the oldest beyond the limit goes.
    std::size_t idle = 0;
    for (const auto& watched : sockets) idle += watched.events == 0 ? 1 : 0;
    if (idle > kMaxIdleSockets) {
      auto oldest = std::find_if(sockets.begin(), sockets.end(), [socket](const WatchedSocket& watched) {
        return watched.events == 0 && watched.socket != socket;
      });
      RunLoop::main()->removeFdSource(oldest->source);
      sockets.erase(oldest);
    }
    return 0;
  }
  if (events == 0) return 0;
  FdSourceId source = RunLoop::main()->addFdSource(
      socket, events,
      [impl, socket](unsigned ready) {
        int mask = 0;
        if (ready & kFdReadable) mask |= CURL_CSELECT_IN;
        if (ready & kFdWritable) mask |= CURL_CSELECT_OUT;
        if (ready & kFdError) mask |= CURL_CSELECT_ERR;
        if (impl->inStep) {
          // Served when the running step ends; a level-triggered descriptor reports again meanwhile.
          impl->pendingSockets[socket] |= mask;
          return;
        }
        impl->mainStep([impl, socket, mask] { impl->socketAction(socket, mask); });
      },
      kRunLoopCommonModes);
  sockets.push_back(WatchedSocket{socket, source, events});
  return 0;
}

int Engine::Impl::onTimer(CURLM*, long milliseconds, void* user) {
  auto* impl = static_cast<Impl*>(user);
  if (milliseconds < 0) {
    impl->curlDeadline.reset();
  } else if (milliseconds == 0) {
    // Due at once (libcurl asks so for each transfer it is given): the clock's epoch, long past,
    // needs no clock read.
    impl->curlDeadline = SteadyClock::time_point{};
  } else {
    impl->curlDeadline = SteadyClock::now() + std::chrono::milliseconds(milliseconds);
  }
  // Called inside libcurl, so always within a step, which acts on the deadline before it ends.
  return 0;
}

}  // namespace platform::detail
