// The host on the network thread: a loop around curl_multi_perform that sleeps in libcurl's poll.
#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/dispatch/idle_spin.h"
#include "platform/net/internal/engine_host.h"

namespace platform::detail {

// ---- The network thread

void Engine::Impl::run() {
  while (!stopping.load()) {
    bool busy = runCommands();
    int running = 0;
    ++curlCall;
    checkMultiCall(curl_multi_perform(multi, &running), "curl_multi_perform");
    readCompletions();
    auto idleWait = checkIdle(SteadyClock::now());
    busy = flush() || busy;
    // Right after work the next command or response usually follows soon: the thread stays awake
    // for it, unless every CPU is busy (see IdleSpin).
    if (busy && IdleSpin::cpuToSpare() && spinBriefly()) continue;
    long curlTimeout = -1;
    curl_multi_timeout(multi, &curlTimeout);
    auto wait = std::chrono::milliseconds(curlTimeout < 0 ? 1000 : std::min<long>(curlTimeout, 1000));
    auto idleMs = std::chrono::duration_cast<std::chrono::milliseconds>(idleWait) + std::chrono::milliseconds(1);
    if (idleMs < wait) wait = idleMs;
    if (wait.count() <= 0) continue;
    // Announced before the commands are checked: a poster either sees the thread sleeping and wakes
    // it, or queued its command before the check.
    sleeping.store(true);
    if (!hasCommands.load() && !stopping.load()) sleepInPoll(static_cast<int>(wait.count()));
    sleeping.store(false);
  }
}

// True when a command or a socket event comes in within the idle spin's longest window. The
// command flag is looked at all the time, the sockets only every few microseconds: a poll is a
// system call, which costs many times the flag's read, and a command would wait for it.
bool Engine::Impl::spinBriefly() {
  constexpr auto kPollEvery = std::chrono::microseconds(5);
  auto nextPoll = SteadyClock::time_point{};
  return IdleSpin::spinUntil(
      [&] {
        if (stopping.load() || hasCommands.load()) return true;
        const auto now = SteadyClock::now();
        if (now < nextPoll) return false;
        nextPoll = now + kPollEvery;
        int ready = 0;
        if (curl_multi_poll(multi, nullptr, 0, 0, &ready) != CURLM_OK) return true;  // the loop sleeps
        return ready > 0;
      },
      MonotonicClock::now() + IdleSpin::kLongestWindow);
}

// A poll that fails returns at once; the thread then sleeps the time out instead, so that it neither
// spins nor stops: the transfers go on, driven by curl_multi_perform, a little late.
void Engine::Impl::sleepInPoll(int milliseconds) {
  auto sleepInstead = [milliseconds](CURLMcode code) {
    if (code == CURLM_OK) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  };
  if (wakeFd < 0) {
    sleepInstead(curl_multi_poll(multi, nullptr, 0, milliseconds, nullptr));
    return;
  }
  curl_waitfd extra{wakeFd, CURL_WAIT_POLLIN, 0};
  sleepInstead(curl_multi_poll(multi, &extra, 1, milliseconds, nullptr));
  if (extra.revents != 0) {
    std::uint64_t count = 0;
    while (::read(wakeFd, &count, sizeof count) < 0 && errno == EINTR) {
    }
  }
}

bool Engine::Impl::runCommands() {
  if (!hasCommands.load()) return false;
  std::vector<std::function<void()>> now;
  {
    std::lock_guard lock(commandMutex);
    now.swap(commands);
    hasCommands.store(false);
  }
  for (auto& command : now) command();
  return !now.empty();
}

}  // namespace platform::detail
