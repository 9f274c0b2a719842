// Sessions whose delegate queue is the main queue run their transfers on the main run loop; the
// others on the network thread. Either way every event arrives on the delegate queue, in order, and
// each task completes once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/process_info.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/dispatch/monotonic_time.h"
#include "platform/dispatch/queue_frame.h"
#include "platform/dispatch/run_loop.h"
#include "platform/net/tests/session_recorder.h"
#include "platform/net/url_error.h"
#include "tools/testserver/loopback_server.h"

namespace platform {
namespace {

using testing::makeSession;
using testing::Recorder;
using testing::url;
using testserver::LoopbackServer;
namespace respond = testserver::respond;

// Records whether every event came on the main thread.
class MainThreadRecorder : public Recorder {
 public:
  bool allOnMainThread = true;

  void didReceiveResponse(const SessionPtr& s, const TaskPtr& t, const std::shared_ptr<const UrlResponse>& r,
                          std::function<void(UrlSessionResponseDisposition)> c) override {
    allOnMainThread = allOnMainThread && isMainThread();
    Recorder::didReceiveResponse(s, t, r, std::move(c));
  }
  void didReceiveData(const SessionPtr& s, const TaskPtr& t, const Bytes& chunk) override {
    allOnMainThread = allOnMainThread && isMainThread();
    Recorder::didReceiveData(s, t, chunk);
  }
  void didCompleteWithError(const SessionPtr& s, const TaskPtr& t, const std::optional<Error>& e) override {
    allOnMainThread = allOnMainThread && isMainThread();
    Recorder::didCompleteWithError(s, t, e);
  }
};

// Stops the main run loop if a test has not finished in time, so that a lost wake-up fails the
// test instead of hanging it.
class Watchdog {
 public:
  explicit Watchdog(int seconds = 20)
      : thread_([this, seconds] {
          std::unique_lock lock(mutex_);
          if (!done_.wait_for(lock, std::chrono::seconds(seconds), [this] { return finished_; })) RunLoop::main()->stop();
        }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      finished_ = true;
    }
    done_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  std::thread thread_;
};

// Sleeps in the main run loop, without a deadline, until `condition` holds; false when stopped.
bool sleepInMainLoopUntil(const std::function<bool()>& condition) {
  DispatchQueue::main();  // the main queue's source is in the loop
  while (!condition()) {
    if (RunLoop::main()->runInMode(kRunLoopDefaultMode, kWaitForever, true) == RunLoopResult::Stopped) return false;
  }
  return true;
}

TEST(MainLoopSessionTest, RequestsCompleteWhileTheMainLoopSleepsWithoutDeadline) {
  auto server = LoopbackServer::http();
  server->on("GET", "/hello", respond::with(200, "hello there"));
  server->on("GET", "/large", respond::largeBody(3 << 20, 65536));
  Watchdog watchdog;
  struct Case {
    std::string path;
    std::size_t size;
  };
  // Small answers over one kept connection, and a body that takes many reads.
  for (const Case& c : {Case{"/hello", 11}, Case{"/hello", 11}, Case{"/large", 3u << 20}, Case{"/hello", 11}}) {
    SCOPED_TRACE(c.path);
    auto recorder = std::make_shared<MainThreadRecorder>();
    auto session = makeSession(recorder);
    session->dataTaskWithRequest(UrlRequest(url(server->url(c.path))))->resume();
    ASSERT_TRUE(sleepInMainLoopUntil([&] { return recorder->completions > 0; }));
    EXPECT_FALSE(recorder->error);
    EXPECT_EQ(recorder->data.size(), c.size);
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"response", "data", "complete"}));
    EXPECT_TRUE(recorder->allOnMainThread);
    RunLoop::main()->runInMode(kRunLoopDefaultMode, 0.05);
    EXPECT_EQ(recorder->completions, 1);
  }
}

// A main-queue session set to run off the main loop: its connection and request go out while the
// main thread works without turning its loop, and its events still arrive on the main thread.
TEST(MainLoopSessionTest, ASessionSetToRunOffTheMainLoopSendsWhileTheMainThreadWorks) {
  auto server = LoopbackServer::http();
  server->on("GET", "/hello", respond::with(200, "hello there"));
  Watchdog watchdog;
  auto recorder = std::make_shared<MainThreadRecorder>();
  auto configuration = UrlSessionConfiguration::ephemeralSessionConfiguration();
  configuration.setRunsOffMainLoop(true);
  auto session = makeSession(recorder, configuration);
  EXPECT_FALSE(session->runsOnMainLoop());
  session->dataTaskWithRequest(UrlRequest(url(server->url("/hello"))))->resume();
  // The main thread is busy: it waits for the server without turning its loop.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (server->requestCount() == 0 && std::chrono::steady_clock::now() < giveUp)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(server->requestCount(), 1u);
  EXPECT_EQ(recorder->completions, 0);
  ASSERT_TRUE(sleepInMainLoopUntil([&] { return recorder->completions > 0; }));
  EXPECT_FALSE(recorder->error);
  EXPECT_EQ(recorder->body(), "hello there");
  EXPECT_EQ(recorder->events, (std::vector<std::string>{"response", "data", "complete"}));
  EXPECT_TRUE(recorder->allOnMainThread);
}

// Keeps cores busy while alive, so that the main thread, the server and the wakers are preempted
// at every point of their hand-overs.
class CpuLoad {
 public:
  explicit CpuLoad(unsigned threads) {
    for (unsigned i = 0; i < threads; ++i)
      threads_.emplace_back([this] {
        volatile std::uint64_t spin = 0;
        while (!stop_.load(std::memory_order_relaxed)) spin = spin + 1;
      });
  }
  ~CpuLoad() {
    stop_ = true;
    for (auto& thread : threads_) thread.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

// Several sessions' transfers at once, large and small, on a main loop that sleeps without deadline
// between its turns, while every core is busy: each completes once with all its bytes. A wake-up of
// the main loop lost anywhere between the sockets, the step timer and the main queue leaves a
// transfer waiting until the watchdog stops the loop.
TEST(MainLoopSessionTest, ParallelTransfersUnderLoadAllCompleteWhileTheMainLoopSleeps) {
  auto server = LoopbackServer::http();
  server->on("GET", "/hello", respond::with(200, "hello there"));
  server->on("GET", "/large", respond::largeBody(3 << 20, 65536));
  CpuLoad load(2);
  Watchdog watchdog(120);
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<std::shared_ptr<MainThreadRecorder>> recorders;
    std::vector<std::shared_ptr<UrlSession>> sessions;
    for (int i = 0; i < 6; ++i) {
      recorders.push_back(std::make_shared<MainThreadRecorder>());
      sessions.push_back(makeSession(recorders.back()));
      const char* path = i % 2 == 0 ? "/large" : "/hello";
      sessions.back()->dataTaskWithRequest(UrlRequest(url(server->url(path))))->resume();
    }
    ASSERT_TRUE(sleepInMainLoopUntil([&] {
      return std::all_of(recorders.begin(), recorders.end(), [](const auto& r) { return r->completions > 0; });
    }));
    for (std::size_t i = 0; i < recorders.size(); ++i) {
      EXPECT_FALSE(recorders[i]->error) << i;
      EXPECT_EQ(recorders[i]->data.size(), i % 2 == 0 ? std::size_t{3} << 20 : 11u) << i;
      EXPECT_EQ(recorders[i]->completions, 1) << i;
      EXPECT_TRUE(recorders[i]->allOnMainThread) << i;
    }
  }
}

TEST(MainLoopSessionTest, CommandsFromOtherThreadsReachTheMainLoop) {
  auto server = LoopbackServer::http();
  server->on("GET", "/slow", respond::after(1500, respond::with(200, "late")));
  server->on("GET", "/hello", respond::with(200, "hello"));
  Watchdog watchdog;

  // Resumed on another thread while the main loop sleeps.
  auto recorder = std::make_shared<MainThreadRecorder>();
  auto session = makeSession(recorder);
  auto task = session->dataTaskWithRequest(UrlRequest(url(server->url("/hello"))));
  std::thread([task] { task->resume(); }).join();
  ASSERT_TRUE(sleepInMainLoopUntil([&] { return recorder->completions > 0; }));
  EXPECT_EQ(recorder->body(), "hello");
  EXPECT_TRUE(recorder->allOnMainThread);

  // Cancelled on another thread once the request reached the server.
  auto slowRecorder = std::make_shared<MainThreadRecorder>();
  auto slowSession = makeSession(slowRecorder);
  auto slow = slowSession->dataTaskWithRequest(UrlRequest(url(server->url("/slow"))));
  slow->resume();
  const std::size_t before = server->requestCount();
  ASSERT_TRUE(RunLoop::main()->runUntil([&] { return server->requestCount() > before; }, 10));
  std::thread([slow] { slow->cancel(); }).join();
  ASSERT_TRUE(sleepInMainLoopUntil([&] { return slowRecorder->completions > 0; }));
  ASSERT_TRUE(slowRecorder->error);
  EXPECT_EQ(slowRecorder->error->code(), url_error::kCancelled);
  RunLoop::main()->runInMode(kRunLoopDefaultMode, 0.05);
  EXPECT_EQ(slowRecorder->completions, 1);
  EXPECT_TRUE(slowRecorder->allOnMainThread);
}

// Records whether each completion ran as a block of the main queue; the first one starts a second
// task and turns the main loop until that one completes too.
class NestingRecorder : public Recorder {
 public:
  std::string url;
  bool allOnMainQueue = true;
  bool secondCompletedInside = false;

  void didCompleteWithError(const SessionPtr& s, const TaskPtr& t, const std::optional<Error>& e) override {
    allOnMainQueue = allOnMainQueue && queueFrameChainContains(DispatchQueue::main().get());
    Recorder::didCompleteWithError(s, t, e);
    if (completions != 1) return;
    s->dataTaskWithRequest(UrlRequest(testing::url(url)))->resume();
    secondCompletedInside = RunLoop::main()->runUntil([this] { return completions == 2; }, 10);
    events.push_back("after nested wait");
  }
};

// A delegate may start a task and turn the loop until it completes: the transfer's steps run in
// full meanwhile, and the second task's events come in order after the first's, on the main queue.
TEST(MainLoopSessionTest, ADelegateMayTurnTheLoopUntilAnotherTaskCompletes) {
  auto server = LoopbackServer::http();
  server->on("GET", "/hello", respond::with(200, "hello there"));
  Watchdog watchdog;
  auto recorder = std::make_shared<NestingRecorder>();
  recorder->url = server->url("/hello");
  auto session = makeSession(recorder);
  session->dataTaskWithRequest(UrlRequest(url(recorder->url)))->resume();
  ASSERT_TRUE(sleepInMainLoopUntil([&] { return recorder->completions == 2 && !recorder->events.empty() &&
                                                 recorder->events.back() == "after nested wait"; }));
  EXPECT_TRUE(recorder->secondCompletedInside);
  EXPECT_TRUE(recorder->allOnMainQueue);
  EXPECT_EQ(recorder->events, (std::vector<std::string>{"response", "data", "complete", "response", "data",
                                                        "complete", "after nested wait"}));
  EXPECT_EQ(recorder->data.size(), 22u);
}

// A delegate on a serial queue, read by the test thread under a lock.
class QueueDelegate : public UrlSessionDelegate {
 public:
  explicit QueueDelegate(std::shared_ptr<DispatchQueue> queue) : queue_(std::move(queue)) {}

  void didReceiveResponse(const SessionPtr&, const TaskPtr&, const std::shared_ptr<const UrlResponse>&,
                          std::function<void(UrlSessionResponseDisposition)> completion) override {
    record("response");
    completion(UrlSessionResponseDisposition::Allow);
  }
  void didReceiveData(const SessionPtr&, const TaskPtr&, const Bytes& chunk) override {
    std::lock_guard lock(mutex_);
    if (events_.empty() || events_.back() != "data") events_.push_back("data");
    bytes_ += chunk.size();
    onQueue_ = onQueue_ && queue_->isCurrent();
  }
  void didCompleteWithError(const SessionPtr&, const TaskPtr&, const std::optional<Error>& error) override {
    record(error ? "failed" : "complete");
    done_.notify_all();
  }

  // Waits (without turning the main loop) until the task completed.
  bool waitForCompletion() {
    std::unique_lock lock(mutex_);
    return done_.wait_for(lock, std::chrono::seconds(20),
                          [this] { return !events_.empty() && events_.back() != "data" && events_.back() != "response"; });
  }
  std::vector<std::string> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::size_t bytes() {
    std::lock_guard lock(mutex_);
    return bytes_;
  }
  bool onQueue() {
    std::lock_guard lock(mutex_);
    return onQueue_;
  }

 private:
  void record(const std::string& event) {
    std::lock_guard lock(mutex_);
    events_.push_back(event);
    onQueue_ = onQueue_ && queue_->isCurrent();
  }

  std::shared_ptr<DispatchQueue> queue_;
  std::mutex mutex_;
  std::condition_variable done_;
  std::vector<std::string> events_;
  std::size_t bytes_ = 0;
  bool onQueue_ = true;
};

// Keeps every chunk as the session hands it over.
class SharedChunkDelegate : public UrlSessionDelegate {
 public:
  void didReceiveData(const SessionPtr&, const TaskPtr&, const Bytes&) override {
    std::lock_guard lock(mutex_);
    ++copiedDeliveries_;
  }
  void didReceiveSharedData(const SessionPtr&, const TaskPtr&, const std::shared_ptr<const Bytes>& chunk) override {
    std::lock_guard lock(mutex_);
    chunks_.push_back(chunk);
  }
  void didCompleteWithError(const SessionPtr&, const TaskPtr&, const std::optional<Error>&) override {
    std::lock_guard lock(mutex_);
    complete_ = true;
    done_.notify_all();
  }
  bool waitForCompletion() {
    std::unique_lock lock(mutex_);
    return done_.wait_for(lock, std::chrono::seconds(20), [this] { return complete_; });
  }

  std::mutex mutex_;
  std::condition_variable done_;
  std::vector<std::shared_ptr<const Bytes>> chunks_;
  int copiedDeliveries_ = 0;
  bool complete_ = false;
};

TEST(MainLoopSessionTest, SharedChunksAreDeliveredOnceAndStayIntact) {
  constexpr std::size_t kLength = 200000;
  auto server = LoopbackServer::http();
  server->on("GET", "/chunks", respond::largeBody(kLength, 1000));
  auto queue = DispatchQueue::makeSerial("shared-chunks");
  auto delegate = std::make_shared<SharedChunkDelegate>();
  auto session = UrlSession::make(UrlSessionConfiguration::ephemeralSessionConfiguration(), delegate, queue);
  session->dataTaskWithRequest(UrlRequest(url(server->url("/chunks"))))->resume();
  ASSERT_TRUE(delegate->waitForCompletion());
  std::lock_guard lock(delegate->mutex_);
  // The shared form replaces the copied one instead of adding to it.
  EXPECT_EQ(delegate->copiedDeliveries_, 0);
  EXPECT_GT(delegate->chunks_.size(), 1u);
  // Chunks kept until the end still hold what arrived, in order.
  std::size_t offset = 0;
  for (const auto& chunk : delegate->chunks_) {
    ASSERT_TRUE(chunk);
    for (std::size_t i = 0; i < chunk->size(); ++i)
      ASSERT_EQ((*chunk)[i], testserver::patternByte(offset + i)) << "byte " << offset + i;
    offset += chunk->size();
  }
  EXPECT_EQ(offset, kLength);
}

TEST(MainLoopSessionTest, SessionsWithAnotherDelegateQueueRunWithoutTheMainLoop) {
  auto server = LoopbackServer::http();
  server->on("GET", "/hello", respond::with(200, "hello there"));
  auto queue = DispatchQueue::makeSerial("session-delegate");
  auto delegate = std::make_shared<QueueDelegate>(queue);
  auto session = UrlSession::make(UrlSessionConfiguration::ephemeralSessionConfiguration(), delegate, queue);
  session->dataTaskWithRequest(UrlRequest(url(server->url("/hello"))))->resume();
  // The main thread only waits: the transfer must not need its run loop.
  ASSERT_TRUE(delegate->waitForCompletion());
  EXPECT_EQ(delegate->events(), (std::vector<std::string>{"response", "data", "complete"}));
  EXPECT_EQ(delegate->bytes(), 11u);
  EXPECT_TRUE(delegate->onQueue());
}

}  // namespace
}  // namespace platform
