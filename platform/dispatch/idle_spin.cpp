#include "platform/dispatch/idle_spin.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <optional>
#include <string_view>

namespace platform {
namespace {

// -1, or the answer a test fixed: 0 or 1.
std::atomic<int> answerForTesting{-1};

// How long a reading of the run queue serves.
constexpr auto kReadingLifetime = std::chrono::milliseconds(20);

// The run queue as /proc/loadavg tells it; nullopt when it cannot be read.
std::optional<long> runnableThreads() {
  const int fd = ::open("/proc/loadavg", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char buffer[128];
  ssize_t size;
  while ((size = ::read(fd, buffer, sizeof buffer)) < 0 && errno == EINTR) {
  }
  ::close(fd);
  if (size <= 0) return std::nullopt;
  return IdleSpin::runnableThreadsIn(std::string_view(buffer, static_cast<std::size_t>(size)));
}

// Whether the calling thread may run on more than one CPU, from a reading of its affinity taken at
// most kReadingLifetime ago. A thread bound to one CPU that stays awake keeps from it the very
// threads whose work it waits for.
bool threadMayRunOnSeveralCpus() {
  thread_local MonotonicTime readAt{};
  thread_local bool several = false;
  const MonotonicTime now = MonotonicClock::now();
  if (readAt != MonotonicTime{} && now - readAt < kReadingLifetime) return several;
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  several = ::sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) > 1;
  readAt = now;
  return several;
}

}  // namespace

bool IdleSpin::cpuToSpare() {
  if (const int forced = answerForTesting.load(std::memory_order_relaxed); forced >= 0) return forced == 1;
  if (!threadMayRunOnSeveralCpus()) return false;
  static std::atomic<MonotonicClock::rep> readAt{0};
  static std::atomic<bool> spare{false};
  static std::atomic<bool> reading{false};
  const MonotonicClock::rep now = MonotonicClock::now().time_since_epoch().count();
  const MonotonicClock::rep last = readAt.load(std::memory_order_relaxed);
  if (last != 0 && now - last < MonotonicClock::duration(kReadingLifetime).count()) return spare.load();
  // One thread reads at a time; the others go by the last reading meanwhile.
  if (reading.exchange(true)) return spare.load();
  static const long cpus = ::get_nprocs();
  const auto running = runnableThreads();
  spare.store(running && *running < cpus);
  readAt.store(now, std::memory_order_relaxed);
  reading.store(false);
  return spare.load();
}

std::optional<long> IdleSpin::runnableThreadsIn(std::string_view loadavg) {
  // Three load averages, then "running/total".
  for (int field = 0; field < 3; ++field) {
    const auto space = loadavg.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    loadavg.remove_prefix(space + 1);
  }
  long running = 0;
  const char* end = loadavg.data() + loadavg.size();
  const auto [stop, error] = std::from_chars(loadavg.data(), end, running);
  if (error != std::errc() || stop == loadavg.data() || stop == end || *stop != '/' || running < 0) return std::nullopt;
  return running;
}

void IdleSpin::setCpuToSpareForTesting(std::optional<bool> answer) {
  answerForTesting.store(answer ? (*answer ? 1 : 0) : -1);
}

}  // namespace platform
