// Small GET requests over one loopback connection: through the session fetcher (URL session,
// delegate events on the main queue, completion on the main queue) and through plain libcurl on
// one reused easy handle, against the same server. Prints the ratio of time per request.
//
// Plain libcurl's caller sleeps in poll() until its response arrives; the fetcher's caller sleeps
// in the main run loop, which sleeps in poll() on the connection (a main-queue session's transfers
// run on the main run loop). The pair runs in three setups:
// - "fetcher-get", the figure: every thread of the process on one CPU, so that a request costs the
//   client's and the server's work and nothing else;
// - as the process is placed by the system, printed as a note only: each wake-up may land on
//   another idle CPU, and on a virtual machine whose virtual CPUs share fewer cores such a wake-up
//   costs the hypervisor's scheduling, which dwarfs and scatters what either client does;
// - a busy caller that turns the run loop without pause, printed as a note only: it keeps a CPU
//   busy that the server would otherwise use, so on a machine with fewer cores than virtual CPUs it
//   measures the machine more than the client.
//
// In each setup the two peers take turns every few requests within one run, each over its own
// connection, so that a change in the machine's speed during the run falls on both alike. On a
// loaded machine one run says little, so the program runs several rounds of every setup, and each
// printed figure is the median of the per-round ratios.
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
#include <iterator>
#include <mutex>
#include <optional>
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
    auto fetcher = NFKSessionFetcher::fetcherWithRequest(std::move(request));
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

// How the fetcher's caller waits, and where the process runs, in one pair of peers.
struct PairSetup {
  const char* name;   // the benchmark's name within a round
  const char* ratio;  // the printed ratio's name
  const char* note;   // for a figure that is no target, why; empty for the target
  bool spin;          // the caller turns the run loop without pause instead of sleeping in it
  bool oneCpu;        // every thread of the process on one CPU
};

constexpr PairSetup kPairs[] = {
    {"Pair/sleep/oneCpu", "fetcher-get", "", false, true},
    {"Pair/sleep", "fetcher-get-any-cpu", " (scheduling-bound, not a target)", false, false},
    {"Pair/spin", "fetcher-get-busy-caller", " (bound by the machine's cores, not a target)", true, false},
};

// The per-round ratios of each pair, by the pair's index in kPairs.
std::vector<double>& pairRatios(std::size_t pair) {
  static std::vector<double> ratios[std::size(kPairs)];
  return ratios[pair];
}

// The fetcher and plain libcurl taking turns every kTurn requests until each has sent kRequests
// (the first turn of each pair of turns alternates between them). Reports each peer's time per
// request and their ratio.
void PairInTurns(benchmark::State& state, std::size_t pair) {
  constexpr int kTurn = 50;
  using Clock = std::chrono::steady_clock;
  const PairSetup& setup = kPairs[pair];
  std::optional<ProcessOnOneCpu> pinned;
  if (setup.oneCpu) pinned.emplace();
  FetcherClient fetcher;
  CurlClient curl;
  if (!fetcher.get(setup.spin) || !curl.get()) {  // opens the connections
    state.SkipWithError("first request failed");
    return;
  }
  for (auto _ : state) {
    Clock::duration ours{}, peer{};
    bool ok = true;
    auto turn = [&](bool isOurs) {
      const auto start = Clock::now();
      for (int i = 0; i < kTurn; ++i) ok = (isOurs ? fetcher.get(setup.spin) : curl.get()) && ok;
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
    pairRatios(pair).push_back(oursMicros / peerMicros);
  }
}

void registerRounds() {
  for (int round = 0; round < kRounds; ++round) {
    for (std::size_t pair = 0; pair < std::size(kPairs); ++pair) {
      const std::string name = "round" + std::to_string(round) + "/" + kPairs[pair].name;
      benchmark::RegisterBenchmark(name.c_str(), [pair](benchmark::State& state) { PairInTurns(state, pair); })
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  benchmark::Initialize(&argc, argv);
  registerRounds();
  benchmark::RunSpecifiedBenchmarks();
  for (std::size_t pair = 0; pair < std::size(kPairs); ++pair) {
    if (pairRatios(pair).empty()) continue;
    const PairSetup& setup = kPairs[pair];
    const bool target = *setup.note == '\0';
    std::printf("%s: %s%s %.3f\n", target ? "ratio" : "note", setup.ratio, setup.note,
                RatioReporter::median(pairRatios(pair)));
  }
  return 0;
}
