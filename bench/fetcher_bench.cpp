// Small GET requests over one loopback connection: through the session fetcher (URL session,
// delegate events on the main queue, completion on the main queue) and through plain libcurl on
// one reused easy handle, against the same server. Prints the ratio of time per request.
//
// The fetcher's caller waits in two ways:
// - turning the main run loop without pause, as a busy main thread does (ratio "fetcher-get"); the
//   caller and the server then each keep a CPU of their own;
// - sleeping in the run loop until the response wakes it (ratio "fetcher-get-sleeping-wait-one-cpu"),
//   as plain libcurl sleeps in its own poll on the calling thread. A main-queue session's transfers
//   run on the main run loop, which sleeps in poll() on the connection. Both peers of this pair run
//   with every thread of the process on one CPU: a request then costs the client's and the server's
//   work and nothing else. Let free, each wake-up may land on another idle CPU, and on a virtual
//   machine whose virtual CPUs share fewer cores such a wake-up costs the hypervisor's scheduling,
//   which dwarfs and scatters what either client does; that figure is printed as a note only.
//   The two peers of this pair take turns every few requests within one run, each over its own
//   connection, so that a change in the machine's speed during the run falls on both alike.
//
// On a loaded machine one run of each says little, so the program runs several rounds; each round
// runs every pair (the peer first in even rounds, last in odd ones), 2 000 requests each, and each
// printed ratio is the median of the per-round ratios.
#include <benchmark/benchmark.h>
#include <boost/container/flat_map.hpp>
#include <curl/curl.h>

#include <sched.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <utility>
#include <vector>
#include <memory>
#include <mutex>
#include <string>

#include "bench/ratio_reporter.h"
#include "fetcher/NFKSessionFetcher.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/dispatch/run_loop.h"
#include "platform/dispatch/run_main_loop.h"
#include "tools/testserver/loopback_server.h"

namespace {

constexpr int kRequests = 2000;
constexpr int kRounds = 7;

// While it lives, every thread of the process runs on the CPU the constructing thread is on; each
// thread gets its former CPU set back at the end.
class ProcessOnOneCpu {
 public:
  ProcessOnOneCpu() {
    const int cpu = sched_getcpu();
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu < 0 ? 0 : cpu, &one);
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error)) {
      const pid_t thread = static_cast<pid_t>(std::stol(entry.path().filename().string()));
      cpu_set_t former;
      if (sched_getaffinity(thread, sizeof former, &former) == 0 && sched_setaffinity(thread, sizeof one, &one) == 0)
        saved_.emplace_back(thread, former);
    }
  }
  ~ProcessOnOneCpu() {
    for (const auto& [thread, former] : saved_) sched_setaffinity(thread, sizeof former, &former);
  }
  ProcessOnOneCpu(const ProcessOnOneCpu&) = delete;
  ProcessOnOneCpu& operator=(const ProcessOnOneCpu&) = delete;

 private:
  std::vector<std::pair<pid_t, cpu_set_t>> saved_;
};

testserver::LoopbackServer& server() {
  static auto instance = [] {
    auto s = testserver::LoopbackServer::http();
    s->on("GET", "/small", testserver::respond::with(200, "{\"ok\":true}", {}, "application/json"));
    return s;
  }();
  return *instance;
}

// Routes the events of one shared session to the fetcher that owns each task, as the fetcher
// service's dispatcher does.
class Dispatcher : public platform::UrlSessionDelegate {
 public:
  void add(const std::shared_ptr<NFKSessionFetcher>& fetcher) {
    std::lock_guard lock(mutex_);
    fetchers_[fetcher->sessionTask().get()] = fetcher;
  }

  void didReceiveResponse(const SessionPtr& s, const TaskPtr& t, const std::shared_ptr<const platform::UrlResponse>& r,
                          std::function<void(platform::UrlSessionResponseDisposition)> c) override {
    if (auto f = find(t)) f->didReceiveResponse(s, t, r, std::move(c));
  }
  void didReceiveData(const SessionPtr& s, const TaskPtr& t, const platform::Bytes& d) override {
    if (auto f = find(t)) f->didReceiveData(s, t, d);
  }
  void didReceiveSharedData(const SessionPtr& s, const TaskPtr& t,
                            const std::shared_ptr<const platform::Bytes>& d) override {
    if (auto f = find(t)) f->didReceiveSharedData(s, t, d);
  }
  void willCacheResponse(const SessionPtr& s, const TaskPtr& t, const platform::CachedUrlResponse& p,
                         std::function<void(std::optional<platform::CachedUrlResponse>)> c) override {
    if (auto f = find(t)) f->willCacheResponse(s, t, p, std::move(c));
  }
  void didCompleteWithError(const SessionPtr& s, const TaskPtr& t, const std::optional<platform::Error>& e) override {
    std::shared_ptr<NFKSessionFetcher> f;
    {
      std::lock_guard lock(mutex_);
      auto it = fetchers_.find(t.get());
      if (it == fetchers_.end()) return;
      f = std::move(it->second);
      fetchers_.erase(it);
    }
    f->didCompleteWithError(s, t, e);
  }

 private:
  std::shared_ptr<NFKSessionFetcher> find(const TaskPtr& t) {
    std::lock_guard lock(mutex_);
    auto it = fetchers_.find(t.get());
    return it == fetchers_.end() ? nullptr : it->second;
  }
  std::mutex mutex_;
  boost::container::flat_map<platform::UrlSessionTask*, std::shared_ptr<NFKSessionFetcher>> fetchers_;
};

struct FetcherClient {
  std::shared_ptr<Dispatcher> dispatcher = std::make_shared<Dispatcher>();
  std::shared_ptr<platform::UrlSession> session = platform::UrlSession::make(
      platform::UrlSessionConfiguration::ephemeralSessionConfiguration(), dispatcher, platform::DispatchQueue::main());
  platform::Url url = *platform::Url::parse(server().url("/small"));

  FetcherClient() = default;
  FetcherClient(const FetcherClient&) = delete;
  FetcherClient& operator=(const FetcherClient&) = delete;
  // A session lives until it is invalidated; a client that left its session running would leave
  // its connection and its run loop sources to slow down the runs after it.
  ~FetcherClient() {
    session->invalidateAndCancel();
    platform::runMainLoopUntil([] { return false; }, 0.05);
  }

  bool get(bool spin) {
    platform::UrlRequest request(url);
    request.setValueForHttpHeaderField("identity", "Accept-Encoding");  // the server answers uncompressed
    auto fetcher = NFKSessionFetcher::fetcherWithRequest(request);
    fetcher->setAllowLocalhostRequest(true);
    fetcher->setSession(session);
    bool done = false, ok = false;
    fetcher->beginFetchWithCompletionHandler([&](NFKData data, std::optional<platform::Error> error) {
      ok = !error && data && data->size() == 11;
      done = true;
    });
    dispatcher->add(fetcher);
    if (spin) {
      auto loop = platform::RunLoop::main();
      while (!done) loop->runInMode(platform::kRunLoopDefaultMode, 0);
    } else if (!platform::runMainLoopUntil([&] { return done; }, 10)) {
      return false;
    }
    return ok;
  }
};

size_t collect(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// Plain libcurl: one easy handle, reused, so that its connection stays open between requests.
class CurlClient {
 public:
  CurlClient() : easy_(curl_easy_init()), headers_(curl_slist_append(nullptr, "Accept-Encoding: identity")) {
    curl_easy_setopt(easy_, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, &body_);
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
  }
  ~CurlClient() {
    curl_easy_cleanup(easy_);
    curl_slist_free_all(headers_);
  }
  CurlClient(const CurlClient&) = delete;
  CurlClient& operator=(const CurlClient&) = delete;

  bool get() {
    body_.clear();
    return curl_easy_perform(easy_) == CURLE_OK && body_.size() == 11;
  }

 private:
  std::string url_ = server().url("/small");
  std::string body_;
  CURL* easy_;
  curl_slist* headers_;
};

void FetcherGet(benchmark::State& state, bool spin) {
  FetcherClient client;
  client.get(spin);  // opens the connection
  for (auto _ : state) {
    if (!client.get(spin)) state.SkipWithError("fetch failed");
  }
}

void CurlGet(benchmark::State& state) {
  CurlClient client;
  client.get();  // opens the connection
  for (auto _ : state) {
    if (!client.get()) state.SkipWithError("curl failed");
  }
}

// The per-round ratios of the pinned pair, in the order the rounds ran.
std::vector<double>& oneCpuRatios() {
  static std::vector<double> ratios;
  return ratios;
}

// The fetcher with a sleeping caller and plain libcurl, every thread of the process on one CPU,
// taking turns every kTurn requests until each has sent kRequests (the first turn of each pair of
// turns alternates between them). Reports each peer's time per request and their ratio.
void SleepingPairOnOneCpu(benchmark::State& state) {
  constexpr int kTurn = 50;
  using Clock = std::chrono::steady_clock;
  ProcessOnOneCpu pinned;
  FetcherClient fetcher;
  CurlClient curl;
  if (!fetcher.get(false) || !curl.get()) {  // opens the connections
    state.SkipWithError("first request failed");
    return;
  }
  for (auto _ : state) {
    Clock::duration ours{}, peer{};
    bool ok = true;
    auto turn = [&](bool isOurs) {
      const auto start = Clock::now();
      for (int i = 0; i < kTurn; ++i) ok = (isOurs ? fetcher.get(false) : curl.get()) && ok;
      (isOurs ? ours : peer) += Clock::now() - start;
    };
    for (int sent = 0; sent < kRequests; sent += kTurn) {
      const bool oursFirst = (sent / kTurn) % 2 == 0;
      turn(oursFirst);
      turn(!oursFirst);
    }
    if (!ok) {
      state.SkipWithError("a request failed");
      return;
    }
    const double oursMicros = std::chrono::duration<double, std::micro>(ours).count() / kRequests;
    const double peerMicros = std::chrono::duration<double, std::micro>(peer).count() / kRequests;
    state.counters["fetcher_us"] = oursMicros;
    state.counters["curl_us"] = peerMicros;
    state.counters["ratio"] = oursMicros / peerMicros;
    oneCpuRatios().push_back(oursMicros / peerMicros);
  }
}

std::string roundName(int round, const char* what) { return "round" + std::to_string(round) + "/" + what; }

// The name a run reports: the registered name with its fixed iteration count.
std::string runName(int round, const char* what) {
  return roundName(round, what) + "/iterations:" + std::to_string(kRequests);
}

using BenchmarkFunction = void (*)(benchmark::State&);

void fetcherSpin(benchmark::State& s) { FetcherGet(s, true); }
void fetcherSleep(benchmark::State& s) { FetcherGet(s, false); }

// One group of a round: our variants and the peer they are compared with, the peer first in even
// rounds and last in odd ones.
void registerGroup(int round, std::vector<std::pair<const char*, BenchmarkFunction>> ours,
                   std::pair<const char*, BenchmarkFunction> peer) {
  auto add = [round](const std::pair<const char*, BenchmarkFunction>& entry) {
    benchmark::RegisterBenchmark(roundName(round, entry.first).c_str(), entry.second)
        ->Iterations(kRequests)
        ->Unit(benchmark::kMicrosecond);
  };
  if (round % 2 == 0) add(peer);
  for (const auto& entry : ours) add(entry);
  if (round % 2 == 1) add(peer);
}

void registerRounds() {
  for (int round = 0; round < kRounds; ++round) {
    registerGroup(round, {{"FetcherGet/spin", fetcherSpin}, {"FetcherGet/sleep", fetcherSleep}}, {"CurlGet", CurlGet});
    benchmark::RegisterBenchmark(roundName(round, "SleepingPair/oneCpu").c_str(), SleepingPairOnOneCpu)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  }
}

std::vector<std::pair<std::string, std::string>> roundPairs(const char* ours, const char* peer) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (int round = 0; round < kRounds; ++round) pairs.emplace_back(runName(round, ours), runName(round, peer));
  return pairs;
}

}  // namespace

int main(int argc, char** argv) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  benchmark::Initialize(&argc, argv);
  registerRounds();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printMedianRatio("fetcher-get", roundPairs("FetcherGet/spin", "CurlGet"));
  if (!oneCpuRatios().empty())
    std::printf("ratio: fetcher-get-sleeping-wait-one-cpu %.3f\n", RatioReporter::median(oneCpuRatios()));
  if (const double free = reporter.medianRatio(roundPairs("FetcherGet/sleep", "CurlGet")); free > 0)
    std::printf("note: fetcher-get-sleeping-wait on any CPU (scheduling-bound, not a target) %.3f\n", free);
  return 0;
}
