// A host of the URL session engine: one libcurl multi handle with its transfers, driven either by
// the network thread or by the main run loop (see engine.h). Every member is used on the host's
// own thread only, except post(), wake() and the atomics they touch, which any thread may use.
#pragma once

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/dispatch/current_thread.h"
#include "platform/dispatch/run_loop.h"
#include "platform/dispatch/timer.h"
#include "platform/net/http_cookie.h"
#include "platform/base/spare.h"
#include "platform/net/internal/curl_check.h"
#include "platform/net/internal/event_batch.h"
#include "platform/net/internal/transfer.h"

namespace platform::detail {

inline constexpr int kMaxRedirects = 16;
// The body of a redirect or challenge response is kept (to deliver it when the delegate refuses to
// go on) up to this size; the rest is dropped.
inline constexpr std::size_t kMaxInterceptedBody = 1 << 20;
// A data task's body is offered to willCacheResponse only up to this size.
inline constexpr std::size_t kMaxCacheableBody = 512 << 10;

struct Engine::Impl {
  explicit Impl(bool onMainLoop) : onMainLoop(onMainLoop) {}

  // True for the host on the main run loop; false for the network thread.
  const bool onMainLoop;
  CURLM* multi = nullptr;
  std::thread thread;
  std::thread::id threadId;
  std::mutex commandMutex;
  std::vector<std::function<void()>> commands;
  std::atomic<bool> hasCommands{false};
  std::atomic<bool> stopping{false};
  std::unordered_map<UrlSessionTask*, std::unique_ptr<Transfer>> transfers;
  // The map node of the last finished transfer with its Transfer emptied, taken by the next one:
  // a new transfer then allocates neither.
  Spare<decltype(transfers)::node_type> spareTransfer;
  // Easy handles of finished transfers, kept for the next ones; each carries the constant options.
  HandlePool idleHandles;
  // Connections and TLS sessions shared between sessions: tasks whose trust the platform's
  // evaluation alone decides use them (see connection_pools.cpp). Made when the first such task
  // starts; the pools made under an earlier trusted store wait in retiredSharedPools. All of them
  // are freed, their connections closed, kSharedPoolLinger after the last session that used one
  // went (sharedPoolsFreeAt), unless another comes meanwhile.
  static constexpr std::chrono::milliseconds kSharedPoolLinger{500};
  CURLSH* sharedPool = nullptr;
  std::uint64_t sharedPoolTrustGeneration = 0;
  std::vector<CURLSH*> retiredSharedPools;
  std::size_t sharedPoolSessions = 0;  // live sessions that used a shared pool
  std::optional<SteadyClock::time_point> sharedPoolsFreeAt;
  // The step's batches are the first batchCount; those after them are emptied ones kept for reuse
  // (a batch is large: making one costs more than emptying it).
  std::vector<EventBatch> batches;
  std::size_t batchCount = 0;
  // The emptied batches of the last flush, which the next flush takes for `batches`.
  Spare<std::vector<EventBatch>> spareBatches;
  std::uint64_t lastCookieAsk = 0;  // numbers the cookie storage's asks
  // Numbers the calls into libcurl that run transfers, so that the callbacks of one call (a
  // response's header lines and body come in one) read the clock once per transfer.
  std::uint64_t curlCall = 0;
  // The request header lines configure() builds; they keep their storage between transfers.
  std::vector<std::string> headerLines;

  // Set while the thread sleeps in curl's poll (or is about to): only then does a command need to
  // wake it.
  std::atomic<bool> sleeping{false};
  // An eventfd the thread polls beside libcurl's sockets: waking through it costs one counter
  // write, less than curl_multi_wakeup's socket pair. -1 when it could not be made.
  int wakeFd = -1;

  template <class Command>
  void post(Command&& command) {
    if (onMainLoop) {
      // The run loop's block holds the command itself, not a std::function made of it first.
      RunLoop::main()->perform([this, command = std::forward<Command>(command)] { mainStep(command); });
      return;
    }
    {
      std::lock_guard lock(commandMutex);
      commands.emplace_back(std::forward<Command>(command));
      hasCommands.store(true);
    }
    if (sleeping.load()) wake();
  }

  void wake() {
    if (wakeFd < 0) {
      curl_multi_wakeup(multi);
      return;
    }
    const std::uint64_t one = 1;
    while (::write(wakeFd, &one, sizeof one) < 0 && errno == EINTR) {
    }
  }

  // True on the thread that owns the multi handle.
  bool isOwnThread() const { return onMainLoop ? cachedIsMainThread() : std::this_thread::get_id() == threadId; }

  // --- The main run loop's host: the multi handle is driven through libcurl's socket interface.

  struct WatchedSocket {
    curl_socket_t socket = CURL_SOCKET_BAD;
    FdSourceId source = 0;
    unsigned events = 0;  // 0: libcurl does not watch the socket now, and its source is idle
  };
  // A few sockets at most: a list searched in order. A socket libcurl stops watching keeps its
  // run-loop source, made idle (not polled, so the loop's turns cost no poll() for it), so that a
  // kept-alive connection watched again for the next request costs no new source and handler. A
  // source belongs to a descriptor number: libcurl's next socket usually takes the number of the
  // one it closed. At most kMaxIdleSockets idle ones are kept.
  static constexpr std::size_t kMaxIdleSockets = 4;
  std::vector<WatchedSocket> sockets;
  // When libcurl wants curl_multi_socket_action(CURL_SOCKET_TIMEOUT); nullopt when it wants none.
  std::optional<SteadyClock::time_point> curlDeadline;
  // The run-loop timer that starts a step at the earliest deadline, and when it fires.
  std::shared_ptr<Timer> stepTimer;
  SteadyClock::time_point stepTimerAt{};
  // Set while a step runs. Work that arrives meanwhile (from a nested run of the loop inside a
  // callback) waits in `deferred` and `pendingSockets` until the step's end: libcurl must not be
  // entered again from inside its own calls.
  bool inStep = false;
  // Set by a caller that runs a step from its own code, so that the step's events are queued on the
  // delegate queue rather than run inside that code; cleared by the step's end.
  bool queueEventsOfStep = false;
  std::vector<std::function<void()>> deferred;
  std::unordered_map<curl_socket_t, int> pendingSockets;

  // Runs `work` on the main thread, then what it leads to: libcurl's due timeout, finished
  // transfers, idle checks, the events flushed to the delegate queues, the timer armed again.
  template <class Work>
  void mainStep(const Work& work) {
    if (inStep) {
      deferred.emplace_back(work);
      return;
    }
    inStep = true;
    work();
    endStep();
  }
  // The rest of a step, after its work.
  void endStep();
  void socketAction(curl_socket_t socket, int mask);
  void armStepTimer(SteadyClock::time_point now, SteadyClock::duration idleWait);
  static int onSocket(CURL*, curl_socket_t socket, int what, void* user, void*);
  static int onTimer(CURLM*, long milliseconds, void* user);

  // Sleeps in curl's poll for at most `milliseconds`, until a socket is ready or wake() is called.
  void sleepInPoll(int milliseconds);
  bool spinBriefly();

  void run();
  bool runCommands();
  void readCompletions();
  // After a call that runs the transfers (curl_multi_perform, curl_multi_socket_action): a failure
  // leaves no transfer of the multi handle in a known state, so every one fails with an error that
  // names the call, and none is left waiting for an end that would never come.
  void checkMultiCall(CURLMcode code, const char* call);
  // Fails the transfers idle for too long at `now`; returns how long until the next may be.
  SteadyClock::duration checkIdle(SteadyClock::time_point now);
  // Hands each session's events of the step to its delegate queue. With `runNow`, only at the end of
  // a main-loop step, the main queue runs them at once when it would run them next anyway.
  bool flush(bool runNow = false);
  void emit(const SessionPtr& session, std::function<void()> event) { batchFor(session).add(std::move(event)); }
  EventBatch& batchFor(const SessionPtr& session);
  // The bodies of the task events, on the delegate queue.
  void deliverResponseEvent(const SessionPtr& session, TaskEvent& event);
  void deliverDataEvent(const SessionPtr& session, TaskEvent& event);
  static void deliverCompleteEvent(const SessionPtr& session, TaskEvent& event);
  // Counts `size` bytes of the task as delivered; goes on with a transfer paused for delivery.
  void dataDelivered(const TaskPtr& task, TaskRuntime& runtime, std::int64_t size);

  // Notes activity on `t` from inside a libcurl callback: the clock is read at the first callback
  // of a call; the later ones of the same call happen at that moment too.
  void markActive(Transfer& t) {
    if (t.activityCall == curlCall) return;
    t.activityCall = curlCall;
    t.lastActivity = SteadyClock::now();
  }

  Transfer* find(UrlSessionTask* task) {
    auto it = transfers.find(task);
    return it == transfers.end() ? nullptr : it->second.get();
  }

  // Steps of a transfer, all on the network thread.
  void start(const SessionPtr& session, const TaskPtr& task);
  void beginAttempt(Transfer& t);
  void prepareCookies(Transfer& t);
  void configure(Transfer& t, const std::optional<std::vector<HttpCookie>>& cookies);
  // The connection pool of `t`'s attempt: the shared one for a task whose trust is decided by the
  // evaluation alone, else its session's own; made when first needed. Null when libcurl could not
  // make one (noted in `options`).
  CURLSH* connectionPoolFor(Transfer& t, CurlOptionSetter& options);
  // Frees every shared pool, once no session uses one.
  void freeSharedPools();
  // Frees them when their time has come at `now`; how long until it comes otherwise (at most
  // `wait`).
  SteadyClock::duration checkSharedPools(SteadyClock::time_point now, SteadyClock::duration wait);
  // Options the same for every transfer: set once on a new handle and again after each reset, so
  // that every handle held (by a transfer or in idleHandles) carries them.
  // Both return false when libcurl refused one of them: the handle is then of no further use.
  static bool setConstantOptions(CurlOptionSetter& options);
  static bool resetHandle(CURL* easy, HandleOptions& options);
  // curl_easy_pause on a transfer in the multi handle; a refusal fails the transfer (then false).
  bool pauseTransfer(Transfer& t, int bitmask);
  void headersDone(Transfer& t);
  void deliverResponse(Transfer& t);
  void emitResponse(Transfer& t);
  void emitData(Transfer& t, std::shared_ptr<const Bytes> chunk);
  bool openDownloadFile(Transfer& t, bool append);
  void finish(Transfer& t, CURLcode code);
  bool shouldResendAfterLostConnection(Transfer& t, CURLcode code);
  void handleRedirect(Transfer& t);
  void handleChallenge(Transfer& t);
  void finalizeIntercepted(Transfer& t);
  // Resume data for the download `t` stopping now, by resumeInfoForStoppedDownload's rule; its file
  // then stays for the resumed download. Nullopt for other tasks.
  std::optional<Bytes> takeResumeData(Transfer& t);
  void fail(Transfer& t, Error error);
  void cancel(Transfer& t);
  // Ends the task. `proposed`, a body to offer for caching, goes to the delegate just before the
  // completion, in the same event.
  void complete(Transfer& t, std::optional<Error> error, std::optional<CachedUrlResponse> proposed = std::nullopt);
  void removeFromMulti(Transfer& t);
  bool decideTrust(Transfer& t, const std::shared_ptr<ServerTrust>& trust);
  void unpause(UrlSessionTask* task);

  // libcurl and OpenSSL callbacks.
  static size_t onHeader(char* data, size_t size, size_t count, void* user);
  static size_t onWrite(char* data, size_t size, size_t count, void* user);
  static size_t onRead(char* buffer, size_t size, size_t count, void* user);
  static int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t ultotal, curl_off_t ulnow);
  static CURLcode onSslContext(CURL*, void* sslContext, void* user);
  static int onRequestIssued(void* user, char*, char*, int, int);
  static int onVerify(X509_STORE_CTX* context, void* user);
};

}  // namespace platform::detail
