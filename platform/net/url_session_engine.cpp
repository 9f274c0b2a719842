#include "platform/net/url_session_engine.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/eventfd.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <optional>
#include <unordered_map>
#include <utility>
#include <variant>

#include "platform/base/assert.h"
#include "platform/dispatch/current_thread.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/dispatch/main_queue.h"
#include "platform/dispatch/run_loop.h"
#include "platform/dispatch/timer.h"
#include "platform/net/http_cookie.h"
#include "platform/net/url_error.h"
#include "platform/net/url_parts.h"
#include "platform/net/url_session_internal.h"

namespace platform::detail {

namespace {

using SteadyClock = std::chrono::steady_clock;
using SessionPtr = std::shared_ptr<UrlSession>;
using TaskPtr = std::shared_ptr<UrlSessionTask>;

// Bytes queued for a delegate before the transfer pauses, and the level at which it goes on.
constexpr std::int64_t kDeliveryHighWater = 8 << 20;
constexpr std::int64_t kDeliveryLowWater = 2 << 20;
constexpr int kMaxRedirects = 16;
// The body of a redirect or challenge response is kept (to deliver it when the delegate refuses to
// go on) up to this size; the rest is dropped.
constexpr std::size_t kMaxInterceptedBody = 1 << 20;
// A data task's body is offered to willCacheResponse only up to this size.
constexpr std::size_t kMaxCacheableBody = 512 << 10;

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r' || text.front() == '\n'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
    text.remove_suffix(1);
  return text;
}

// Where `needle` first occurs in `text`, compared without case; npos when it does not.
std::size_t findIgnoringCase(std::string_view text, std::string_view needle) {
  for (std::size_t at = 0; at + needle.size() <= text.size(); ++at)
    if (equalsIgnoringCase(text.substr(at, needle.size()), needle)) return at;
  return std::string_view::npos;
}

// Compares with a literal inline: the size first, then the bytes.
bool sameText(std::string_view text, std::string_view literal) {
  return text.size() == literal.size() && std::memcmp(text.data(), literal.data(), literal.size()) == 0;
}

bool isSafeHeaderText(std::string_view text) {
  for (char c : text)
    if (c == '\r' || c == '\n' || c == '\0') return false;
  return true;
}

std::int64_t urlErrorCodeForCurl(CURLcode code) {
  using namespace url_error;
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT: return kTimedOut;
    case CURLE_COULDNT_RESOLVE_HOST: return kCannotFindHost;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT: return kCannotConnectToHost;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_HTTP3: return kNetworkConnectionLost;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_CIPHER:
    case CURLE_USE_SSL_FAILED: return kSecureConnectionFailed;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE: return kServerCertificateUntrusted;
    case CURLE_UNSUPPORTED_PROTOCOL: return kUnsupportedURL;
    case CURLE_URL_MALFORMAT: return kBadURL;
    case CURLE_FILE_COULDNT_READ_FILE: return kFileDoesNotExist;
    case CURLE_ABORTED_BY_CALLBACK: return kCancelled;
    case CURLE_WRITE_ERROR: return kCannotWriteToFile;
    case CURLE_READ_ERROR:
    case CURLE_SEND_FAIL_REWIND: return kRequestBodyStreamExhausted;
    case CURLE_WEIRD_SERVER_REPLY: return kBadServerResponse;
    case CURLE_BAD_CONTENT_ENCODING: return kCannotDecodeContentData;
    case CURLE_TOO_MANY_REDIRECTS: return kHTTPTooManyRedirects;
    default: return kUnknown;
  }
}

}  // namespace

struct HeaderListFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, HeaderListFree>;

// The values a pooled handle was last given for options set per transfer, so that a transfer sets
// only those that differ: libcurl keeps every option for the handle's later transfers. Written only
// where the option is set, and forgotten when the handle is reset or made.
struct HandleOptions {
  // The request header lines the handle points to: they live as long as the handle holds them.
  HeaderList headers;
  CURLSH* share = nullptr;
  void* user = nullptr;  // the callbacks' user data and the private pointer: the transfer
  std::string url;
  std::string protocols;
  long noProgress = -1;
  long connectTimeoutMs = -1;
  long timeoutMs = -1;
  long sslVersion = -1;
  enum class AcceptEncoding { Unset, Default, Every } acceptEncoding = AcceptEncoding::Unset;
  bool httpGet = false;

  // Forgets every value (the handle's options are libcurl's defaults again, or the handle is gone);
  // keeps the storage.
  void forget() {
    headers.reset();
    share = nullptr;
    user = nullptr;
    url.clear();
    protocols.clear();
    noProgress = connectTimeoutMs = timeoutMs = sslVersion = -1;
    acceptEncoding = AcceptEncoding::Unset;
    httpGet = false;
  }
};

// A libcurl handle with what it was last set to.
struct PooledHandle {
  CURL* easy = nullptr;
  HandleOptions options;
};

// One transfer slot. A field added here gets its first value back in reset() too, or the next task
// that takes the slot would see it.
struct Transfer {
  Engine::Impl* engine = nullptr;
  SessionPtr session;
  TaskPtr task;
  std::shared_ptr<TaskRuntime> runtime;
  CURL* easy = nullptr;
  HandleOptions easyOptions;  // what `easy` was last set to
  bool inMulti = false;
  bool suspended = false;
  // Whether the handle must be reset before another transfer takes it: false only after a plain
  // GET that was never paused, whose options configure() gives their value again for any transfer.
  bool handleNeedsReset = true;

  std::shared_ptr<const UrlRequest> request;  // the task's current request, shared with it
  std::string url;
  UrlParts parts;
  // Whether `parts` were read from `url`: a slot that is given the same URL again (the next attempt
  // or the next task it serves) does not read them again.
  bool partsMatchUrl = false;
  // What the scheme of `parts` is, noted when they are read: http(s), or a file on this machine.
  bool httpScheme = false;
  bool localFileScheme = false;
  double idleTimeout = 60;
  // Set when an attempt begins and on each sign of life; read only while the transfer is in the
  // multi handle.
  SteadyClock::time_point lastActivity{};
  // The host's libcurl call in which lastActivity was last set from a callback (see markActive).
  std::uint64_t activityCall = 0;

  // The request body.
  std::shared_ptr<const Bytes> bodyData;
  std::shared_ptr<InputStream> bodyStream;
  bool requestStreamUsed = false;
  std::int64_t bodyLength = -1;
  std::int64_t bodyRead = 0;  // bytes taken from the body stream (chunked framing not counted)
  std::int64_t uploadReported = 0;

  // The response being read.
  int status = 0;
  std::string httpVersion;
  HttpHeaderFields responseHeaders;
  bool inHeaders = false;
  enum class Interception { None, Redirect, Challenge } interception = Interception::None;
  Bytes interceptedBody;
  std::shared_ptr<const UrlResponse> response;
  bool responseDelivered = false;
  std::int64_t received = 0;
  std::int64_t expected = kURLResponseUnknownLength;
  bool cacheable = false;
  // The body offered to willCacheResponse: a body of one chunk is that chunk, shared with the data
  // event; a longer one is copied together in cacheCopy.
  std::shared_ptr<const Bytes> cacheChunk;
  Bytes cacheCopy;

  // Downloads.
  int fd = -1;
  std::string downloadFileName;
  std::int64_t downloadOffset = 0;
  std::int64_t written = 0;
  bool acceptsRanges = false;

  // Redirects and authentication.
  int redirects = 0;
  int authFailures = 0;
  std::string challengeMethod;
  std::optional<UrlCredential> credential;

  // The cookie storage's ask this transfer waits for; 0 when none.
  std::uint64_t cookieAsk = 0;

  // A failure decided inside a callback, which overrides libcurl's own code.
  std::optional<Error> callbackError;

  bool isDownload() const { return task->kind() == UrlSessionTask::Kind::Download; }
  std::shared_ptr<UrlSessionDownloadTask> downloadTask() const {
    return std::static_pointer_cast<UrlSessionDownloadTask>(task);
  }
  std::filesystem::path downloadPath() const { return downloadDirectory() / downloadFileName; }

  // Empties the slot for the next task: lets go of all that this one held and gives every field
  // its first value, except the texts, which keep their storage, and the URL with the parts read
  // from it (see partsMatchUrl). The handle has gone back to the engine before.
  void reset() {
    session.reset();
    task.reset();
    runtime.reset();
    easy = nullptr;
    easyOptions.forget();
    inMulti = false;
    suspended = false;
    handleNeedsReset = true;
    request.reset();
    idleTimeout = 60;
    lastActivity = {};
    activityCall = 0;
    bodyData.reset();
    bodyStream.reset();
    requestStreamUsed = false;
    bodyLength = -1;
    bodyRead = 0;
    uploadReported = 0;
    status = 0;
    httpVersion.clear();
    responseHeaders = {};
    inHeaders = false;
    interception = Interception::None;
    interceptedBody = Bytes();  // up to a megabyte: not kept
    response.reset();
    responseDelivered = false;
    received = 0;
    expected = kURLResponseUnknownLength;
    cacheable = false;
    cacheChunk.reset();
    cacheCopy = Bytes();
    fd = -1;
    downloadFileName.clear();
    downloadOffset = 0;
    written = 0;
    acceptsRanges = false;
    redirects = 0;
    authFailures = 0;
    challengeMethod.clear();
    credential.reset();
    cookieAsk = 0;
    callbackError.reset();
  }
};

// The events every response brings (its response, its data, its completion), held as data rather
// than as closures: a batch keeps them in place, so that they cost no allocation of their own.
struct TaskEvent {
  enum class Kind { Response, Data, Complete };
  Kind kind = Kind::Response;
  TaskPtr task;
  std::shared_ptr<TaskRuntime> runtime;
  std::shared_ptr<const UrlResponse> response;  // Response
  std::shared_ptr<const Bytes> chunk;           // Data
  std::optional<Error> error;                   // Complete
  std::optional<CachedUrlResponse> proposed;    // Complete: a body offered for caching
};

// The events of one session from one step, run in order on its delegate queue as one block. The
// first few are held in place: a response usually brings its headers, data and completion in one
// step, and the batch then costs only the block's own allocation.
struct EventBatch {
  using Event = std::variant<std::function<void()>, TaskEvent>;
  static constexpr std::size_t kInline = 4;

  Engine::Impl* engine = nullptr;
  SessionPtr session;
  std::array<Event, kInline> first;
  std::size_t count = 0;
  std::vector<Event> more;

  // A closure event at the end.
  void add(std::function<void()> event) { nextSlot() = std::move(event); }
  // A new task event at the end, filled in place by the caller: no event is made and moved in.
  TaskEvent& addTaskEvent(TaskEvent::Kind kind) {
    TaskEvent& event = nextSlot().emplace<TaskEvent>();
    event.kind = kind;
    return event;
  }
  Event& nextSlot() { return count < kInline ? first[count++] : more.emplace_back(); }
  void operator()();
  void run(Event& event);
  // Lets go of the events and the session; the batch is kept for a later step.
  void clear() {
    for (std::size_t i = 0; i < count; ++i) first[i] = std::function<void()>();
    count = 0;
    more.clear();
    session.reset();
  }
};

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
  decltype(transfers)::node_type spareTransfer;
  // Easy handles of finished transfers, kept for the next ones; each carries the constant options.
  std::vector<PooledHandle> idleHandles;
  // The step's batches are the first batchCount; those after them are emptied ones kept for reuse
  // (a batch is large: making one costs more than emptying it).
  std::vector<EventBatch> batches;
  std::size_t batchCount = 0;
  // The emptied batches of the last flush, which the next flush takes for `batches`.
  std::vector<EventBatch> spareBatches;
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
  // Options the same for every transfer: set once on a new handle and again after each reset, so
  // that every handle held (by a transfer or in idleHandles) carries them.
  static void setConstantOptions(CURL* easy);
  static void resetHandle(CURL* easy, HandleOptions& options);
  void headersDone(Transfer& t);
  void deliverResponse(Transfer& t);
  void emitResponse(Transfer& t);
  void emitData(Transfer& t, std::shared_ptr<const Bytes> chunk);
  bool openDownloadFile(Transfer& t, bool append);
  void finish(Transfer& t, CURLcode code);
  void handleRedirect(Transfer& t);
  void handleChallenge(Transfer& t);
  void finalizeIntercepted(Transfer& t);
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
  static int onVerify(X509_STORE_CTX* context, void* user);
};

// ---- The thread

Engine& Engine::shared() {
  static Engine* engine = new Engine();  // runs until the process ends; stopped by an exit handler
  return *engine;
}

namespace {
Engine::Impl* gImpl = nullptr;

void stopEngineAtExit() {
  if (!gImpl || gImpl->stopping.exchange(true)) return;
  gImpl->wake();
  if (gImpl->thread.joinable()) gImpl->thread.join();
}
}  // namespace

Engine::Engine() : impl_(new Impl(false)), mainImpl_(new Impl(true)) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  mainImpl_->multi = curl_multi_init();
  curl_multi_setopt(mainImpl_->multi, CURLMOPT_SOCKETFUNCTION, &Impl::onSocket);
  curl_multi_setopt(mainImpl_->multi, CURLMOPT_SOCKETDATA, mainImpl_);
  curl_multi_setopt(mainImpl_->multi, CURLMOPT_TIMERFUNCTION, &Impl::onTimer);
  curl_multi_setopt(mainImpl_->multi, CURLMOPT_TIMERDATA, mainImpl_);
  impl_->multi = curl_multi_init();
  impl_->wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  gImpl = impl_;
  impl_->thread = std::thread([impl = impl_] { impl->run(); });
  impl_->threadId = impl_->thread.get_id();
  // Registered after libcurl and OpenSSL set up theirs, so it runs before they tear down.
  std::atexit(stopEngineAtExit);
}

namespace {
std::atomic<bool> gMainLoopHostAllowed{true};
}  // namespace

bool Engine::runsOnMainLoop(const std::shared_ptr<Executor>& delegateQueue) {
  return gMainLoopHostAllowed.load() && delegateQueue.get() == DispatchQueue::main().get();
}

void Engine::setMainLoopHostAllowed(bool allowed) { gMainLoopHostAllowed.store(allowed); }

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
  curl_multi_socket_action(multi, socket, mask, &running);
  readCompletions();
}

// Arms the step timer for libcurl's deadline or the next idle check (`idleWait` after `now`),
// whichever comes first. A timer already set to fire earlier is kept: firing early only runs a step
// that finds nothing due, while making a new timer for each request would cost more.
void Engine::Impl::armStepTimer(SteadyClock::time_point now, SteadyClock::duration idleWait) {
  std::optional<SteadyClock::time_point> at = curlDeadline;
  if (!transfers.empty()) {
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

// ---- The network thread

void Engine::Impl::run() {
  while (!stopping.load()) {
    bool busy = runCommands();
    int running = 0;
    ++curlCall;
    curl_multi_perform(multi, &running);
    readCompletions();
    auto idleWait = checkIdle(SteadyClock::now());
    busy = flush() || busy;
    // Right after work the next command or response usually follows within microseconds; waiting
    // for it awake saves waking a sleeping thread, which can cost tens of microseconds when its CPU
    // has gone idle.
    if (busy && spinBriefly()) continue;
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

// Waits awake for a short while; true when a command or a socket event came in that time. It
// does not yield between checks: on a loaded machine a yield hands the CPU to a busy process for a
// whole time slice, milliseconds in which the thread answers nothing.
bool Engine::Impl::spinBriefly() {
  constexpr auto kSpin = std::chrono::microseconds(200);
  const auto until = SteadyClock::now() + kSpin;
  while (SteadyClock::now() < until && !stopping.load()) {
    if (hasCommands.load()) return true;
    int ready = 0;
    curl_multi_poll(multi, nullptr, 0, 0, &ready);
    if (ready > 0) return true;
  }
  return false;
}

void Engine::Impl::sleepInPoll(int milliseconds) {
  if (wakeFd < 0) {
    curl_multi_poll(multi, nullptr, 0, milliseconds, nullptr);
    return;
  }
  curl_waitfd extra{wakeFd, CURL_WAIT_POLLIN, 0};
  curl_multi_poll(multi, &extra, 1, milliseconds, nullptr);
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

EventBatch& Engine::Impl::batchFor(const SessionPtr& session) {
  for (std::size_t i = 0; i < batchCount; ++i)
    if (batches[i].session == session) return batches[i];
  EventBatch& batch = batchCount < batches.size() ? batches[batchCount] : batches.emplace_back();
  ++batchCount;
  batch.engine = this;
  batch.session = session;
  return batch;
}

bool Engine::Impl::flush(bool runNow) {
  if (batchCount == 0) return false;
  // The emptied batches go back for the next step. A batch run at once may start another step,
  // which flushes its own list meanwhile. Lists are swapped: a swap frees nothing.
  std::vector<EventBatch> ready;
  ready.swap(batches);
  const std::size_t readyCount = std::exchange(batchCount, 0);
  batches.swap(spareBatches);
  // Only a lone batch runs at once: with two, a delegate of the first that turns the loop would
  // see the second session's later events before these.
  const auto& main = MainQueue::instance();
  if (runNow && readyCount == 1 && ready.front().session->delegateQueue().get() == main.get()) {
    main->runNowOrAsync(std::move(ready.front()));
  } else {
    for (std::size_t i = 0; i < readyCount; ++i) ready[i].session->delegateQueue()->async(std::move(ready[i]));
  }
  for (std::size_t i = 0; i < readyCount; ++i) ready[i].clear();
  spareBatches.swap(ready);
  return true;
}

void EventBatch::operator()() {
  for (std::size_t i = 0; i < count; ++i) run(first[i]);
  for (auto& event : more) run(event);
}

void EventBatch::run(Event& event) {
  if (auto* closure = std::get_if<std::function<void()>>(&event)) {
    (*closure)();
    return;
  }
  auto& taskEvent = std::get<TaskEvent>(event);
  switch (taskEvent.kind) {
    case TaskEvent::Kind::Response: engine->deliverResponseEvent(session, taskEvent); return;
    case TaskEvent::Kind::Data: engine->deliverDataEvent(session, taskEvent); return;
    case TaskEvent::Kind::Complete: Engine::Impl::deliverCompleteEvent(session, taskEvent); return;
  }
}

void Engine::Impl::readCompletions() {
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
    if (message->msg != CURLMSG_DONE) continue;
    Transfer* t = nullptr;
    curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &t);
    if (t) finish(*t, message->data.result);
  }
}

SteadyClock::duration Engine::Impl::checkIdle(SteadyClock::time_point now) {
  SteadyClock::duration next = std::chrono::seconds(1);
  std::vector<Transfer*> expired;
  for (auto& [key, t] : transfers) {
    if (!t->inMulti || t->suspended || t->runtime->pausedForDelivery.load()) continue;
    auto limit = std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(t->idleTimeout));
    auto idle = now - t->lastActivity;
    if (idle >= limit) {
      expired.push_back(t.get());
    } else {
      next = std::min(next, limit - idle);
    }
  }
  for (Transfer* t : expired) {
    removeFromMulti(*t);
    fail(*t, makeURLError(url_error::kTimedOut, t->url));
  }
  return next;
}

// ---- Commands from other threads

void Engine::startTask(std::shared_ptr<UrlSession> session, std::shared_ptr<UrlSessionTask> task) {
  Impl* impl = &hostFor(session->runsOnMainLoop());
  impl->post([impl, session = std::move(session), task = std::move(task)] { impl->start(session, task); });
}

void Engine::cancelTask(std::shared_ptr<UrlSession> session, std::shared_ptr<UrlSessionTask> task) {
  Impl* impl = &hostFor(session->runsOnMainLoop());
  impl->post([impl, session = std::move(session), task = std::move(task)] {
    if (Transfer* t = impl->find(task.get())) {
      impl->cancel(*t);
      return;
    }
    auto runtime = SessionAccess::runtime(task);
    if (runtime->completionEmitted) return;
    // A task cancelled before it started.
    Transfer t;
    t.engine = impl;
    t.session = session;
    t.task = task;
    t.runtime = runtime;
    auto request = SessionAccess::currentRequest(*task);
    t.url = request && request->url() ? request->url()->absoluteString() : "";
    impl->transfers[task.get()] = std::make_unique<Transfer>(std::move(t));
    impl->cancel(*impl->transfers[task.get()]);
  });
}

void Engine::setTaskSuspended(std::shared_ptr<UrlSession> session, std::shared_ptr<UrlSessionTask> task,
                              bool suspended) {
  Impl* impl = &hostFor(session->runsOnMainLoop());
  impl->post([impl, task = std::move(task), suspended] {
    Transfer* t = impl->find(task.get());
    if (!t) return;
    t->suspended = suspended;
    t->lastActivity = SteadyClock::now();
    if (!t->inMulti) return;
    if (suspended) t->handleNeedsReset = true;
    ++impl->curlCall;  // a resumed transfer may deliver what it holds at once
    curl_easy_pause(t->easy, suspended ? CURLPAUSE_ALL : CURLPAUSE_CONT);
  });
}

void Engine::releaseShare(bool onMainLoop, void* share) {
  Impl& host = hostFor(onMainLoop);
  auto cleanup = [&host, share] {
    // Idle handles keep the pool of their last transfer's session: they let go of it first. No
    // transfer holds it (each one holds its session).
    for (auto& idle : host.idleHandles) {
      if (idle.options.share != share) continue;
      curl_easy_setopt(idle.easy, CURLOPT_SHARE, nullptr);
      idle.options.share = nullptr;
    }
    CURLSHcode freed = curl_share_cleanup(static_cast<CURLSH*>(share));
    PLATFORM_ASSERT(freed == CURLSHE_OK, "a session's connection pool is still in use when it is freed");
  };
  // On the main thread the pool closes its connections at once: nothing may turn the loop again
  // after the last session is gone, and a peer should not wait for them.
  if (host.onMainLoop && cachedIsMainThread()) {
    host.queueEventsOfStep = true;
    host.mainStep(cleanup);
    return;
  }
  host.post(cleanup);
}

void Engine::Impl::unpause(UrlSessionTask* task) {
  Transfer* t = find(task);
  if (!t || !t->inMulti || t->suspended) return;
  t->lastActivity = SteadyClock::now();
  ++curlCall;
  curl_easy_pause(t->easy, CURLPAUSE_CONT);
}

// ---- Starting

void Engine::Impl::start(const SessionPtr& session, const TaskPtr& task) {
  if (find(task.get())) return;
  auto runtime = SessionAccess::runtime(task);
  if (runtime->completionEmitted) return;
  Transfer* slot;
  if (spareTransfer) {
    spareTransfer.key() = task.get();
    slot = transfers.insert(std::move(spareTransfer)).position->second.get();
  } else {
    auto owned = std::make_unique<Transfer>();
    slot = owned.get();
    transfers.emplace(task.get(), std::move(owned));
  }
  Transfer& t = *slot;
  t.engine = this;
  t.session = session;
  t.task = task;
  t.runtime = std::move(runtime);
  auto request = SessionAccess::currentRequest(*task);
  if (!request || !request->url()) {
    t.url.clear();  // the slot may hold its last task's
    t.partsMatchUrl = false;
    fail(t, makeURLError(url_error::kBadURL, ""));
    return;
  }
  t.request = std::move(request);
  if (const auto& resume = t.runtime->resume) {
    t.downloadFileName = resume->fileName;
    std::error_code ec;
    auto size = std::filesystem::file_size(t.downloadPath(), ec);
    t.downloadOffset = ec ? 0 : std::min<std::int64_t>(static_cast<std::int64_t>(size), resume->offset);
  }
  beginAttempt(t);
}

void Engine::Impl::beginAttempt(Transfer& t) {
  t.status = 0;
  t.httpVersion.clear();
  t.responseHeaders = {};
  t.inHeaders = false;
  t.interception = Transfer::Interception::None;
  t.interceptedBody.clear();
  t.response.reset();
  t.responseDelivered = false;
  t.received = 0;
  t.expected = kURLResponseUnknownLength;
  t.cacheable = false;
  t.cacheChunk.reset();
  t.cacheCopy.clear();
  t.uploadReported = 0;
  t.bodyRead = 0;
  t.callbackError.reset();
  t.bodyData.reset();
  t.bodyStream.reset();
  t.bodyLength = -1;

  const Url& url = *t.request->url();
  if (!t.partsMatchUrl || t.url != url.absoluteString()) {
    t.url = url.absoluteString();
    auto parts = parseUrlParts(url);
    if (!parts) {
      t.partsMatchUrl = false;
      fail(t, makeURLError(url_error::kBadURL, t.url));
      return;
    }
    t.parts = std::move(*parts);
    t.partsMatchUrl = true;
    const std::string_view scheme = t.parts.scheme;
    t.httpScheme = sameText(scheme, "http") || sameText(scheme, "https");
    t.localFileScheme = sameText(scheme, "file") && (t.parts.host.empty() || t.parts.host == "localhost");
  }
  if (!t.httpScheme && !t.localFileScheme) {
    fail(t, makeURLError(url_error::kUnsupportedURL, t.url));
    return;
  }
  double requestTimeout = t.request->timeoutInterval();
  t.idleTimeout = requestTimeout > 0 ? requestTimeout : t.session->configuration().timeoutIntervalForRequest();
  if (t.idleTimeout <= 0) t.idleTimeout = UrlRequest::kDefaultTimeoutInterval;
  // lastActivity is set when the handle goes into the multi handle (configure), the only time it is read.

  // Where the body comes from.
  const BodySource& source = t.runtime->body;
  bool needsDelegateStream = false;
  if (t.task->kind() == UrlSessionTask::Kind::Upload) {
    switch (source.kind) {
      case BodySource::Kind::Data:
        t.bodyData = source.data;
        break;
      case BodySource::Kind::File: {
        std::error_code ec;
        auto size = std::filesystem::file_size(source.file, ec);
        if (ec) {
          fail(t, makeURLError(url_error::kFileDoesNotExist, t.url));
          return;
        }
        t.bodyLength = static_cast<std::int64_t>(size);
        t.bodyStream = std::make_shared<FileInputStream>(source.file);
        break;
      }
      case BodySource::Kind::DelegateStream:
        needsDelegateStream = true;
        break;
      case BodySource::Kind::None:
        break;
    }
  } else if (t.request->httpBody()) {
    t.bodyData = t.request->httpBody();
  } else if (t.request->httpBodyStream()) {
    // The request's own stream can be read once; a second send needs a new one from the delegate.
    if (t.requestStreamUsed) {
      needsDelegateStream = true;
    } else {
      t.bodyStream = t.request->httpBodyStream();
      t.requestStreamUsed = true;
    }
  }
  if (t.bodyData) t.bodyLength = static_cast<std::int64_t>(t.bodyData->size());

  if (!needsDelegateStream) {
    prepareCookies(t);
    return;
  }
  auto session = t.session;
  auto task = t.task;
  auto answered = std::make_shared<std::atomic<bool>>(false);
  emit(session, [this, session, task, answered] {
    auto completion = [this, task, answered](std::shared_ptr<InputStream> stream) {
      if (answered->exchange(true)) return;
      post([this, task, stream] {
        Transfer* t = find(task.get());
        if (!t) return;
        if (!stream) {
          fail(*t, makeURLError(url_error::kRequestBodyStreamExhausted, t->url));
          return;
        }
        t->bodyStream = stream;
        if (auto length = t->request->valueForHttpHeaderField("Content-Length")) {
          char* end = nullptr;
          long long value = std::strtoll(length->c_str(), &end, 10);
          if (end && *end == '\0' && value >= 0) t->bodyLength = value;
        }
        prepareCookies(*t);
      });
    };
    if (auto delegate = session->delegate()) {
      delegate->needNewBodyStream(session, task, completion);
    } else {
      completion(nullptr);
    }
  });
}

void Engine::Impl::prepareCookies(Transfer& t) {
  const auto& configuration = t.session->configuration();
  const auto& storage = configuration.httpCookieStorage();
  if (!t.httpScheme || !storage || !configuration.httpShouldSetCookies() || !t.request->httpShouldHandleCookies() ||
      t.request->allHttpHeaderFields().contains("Cookie")) {
    configure(t, std::nullopt);
    return;
  }
  // A storage known to hold no cookie would answer "none" at once: go on without asking, where
  // that answer would be taken at once too (see below).
  if (storage->holdsNoCookieForTasks() && isOwnThread() && (!onMainLoop || inStep)) {
    configure(t, std::nullopt);
    return;
  }
  // The storage reads the task's current request, which is t.request already: start() takes it
  // from the task, and a redirect sets both. The answer names the ask by a number unique in this
  // host, so the completion holds no owner (it fits std::function's own storage); an answer for
  // an ask that is over, or a second one, finds no transfer and is dropped.
  std::uint64_t ask = ++lastCookieAsk;
  t.cookieAsk = ask;
  storage->getCookiesForTask(t.task, [this, ask](std::optional<std::vector<HttpCookie>> cookies) {
    auto proceed = [this, ask, cookies = std::move(cookies)] {
      for (auto& [key, transfer] : transfers) {
        if (transfer->cookieAsk != ask) continue;
        transfer->cookieAsk = 0;
        configure(*transfer, cookies);
        return;
      }
    };
    // Answered at once on the host's own thread (inside the step that asked, on the main loop).
    if (isOwnThread() && (!onMainLoop || inStep)) {
      proceed();
    } else {
      post(std::move(proceed));
    }
  });
}

void Engine::Impl::setConstantOptions(CURL* easy) {
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);  // redirects go to the delegate
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Impl::onHeader);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Impl::onWrite);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Impl::onProgress);
  // TLS: the certificate chain and host name are checked in onVerify, not by libcurl, against no
  // CA file of libcurl's.
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 0L);
  curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
  curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
  curl_easy_setopt(easy, CURLOPT_SSL_SESSIONID_CACHE, 0L);
  curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &Impl::onSslContext);
}

void Engine::Impl::resetHandle(CURL* easy, HandleOptions& options) {
  // The pool is let go of first, so that a reset handle holds none whichever way libcurl treats
  // it on a reset.
  if (options.share) curl_easy_setopt(easy, CURLOPT_SHARE, nullptr);
  curl_easy_reset(easy);
  options.forget();
  setConstantOptions(easy);
}

void Engine::Impl::configure(Transfer& t, const std::optional<std::vector<HttpCookie>>& cookies) {
  if (!t.easy && !idleHandles.empty()) {
    t.easy = idleHandles.back().easy;
    t.easyOptions = std::move(idleHandles.back().options);
    idleHandles.pop_back();
  } else if (!t.easy) {
    t.easy = curl_easy_init();
    t.easyOptions.forget();
    setConstantOptions(t.easy);
  } else {
    resetHandle(t.easy, t.easyOptions);
  }
  CURL* easy = t.easy;
  void*& share = SessionAccess::share(*t.session);
  if (!share) {
    CURLSH* newShare = curl_share_init();
    curl_share_setopt(newShare, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    curl_share_setopt(newShare, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    share = newShare;
  }
  // Options per transfer, each set only when the handle holds another value. A value libcurl
  // refuses is remembered as unknown, so that the next transfer sets it again.
  HandleOptions& set = t.easyOptions;
  auto setLong = [easy](CURLoption option, long& held, long value) {
    if (held == value) return;
    held = curl_easy_setopt(easy, option, value) == CURLE_OK ? value : -1;
  };
  if (set.share != share) {
    curl_easy_setopt(easy, CURLOPT_SHARE, static_cast<CURLSH*>(share));
    set.share = static_cast<CURLSH*>(share);
  }
  if (set.url != t.url) {
    if (curl_easy_setopt(easy, CURLOPT_URL, t.url.c_str()) == CURLE_OK) {
      set.url = t.url;
    } else {
      set.url.clear();
    }
  }
  if (set.protocols != t.parts.scheme) {
    if (curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, t.parts.scheme.c_str()) == CURLE_OK) {
      set.protocols = t.parts.scheme;
    } else {
      set.protocols.clear();
    }
  }
  if (set.user != &t) {
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &t);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, &t);
    set.user = &t;
  }
  // The progress callback reports only body bytes sent: a transfer without a body goes without it.
  setLong(CURLOPT_NOPROGRESS, set.noProgress, t.bodyData || t.bodyStream ? 0L : 1L);
  setLong(CURLOPT_CONNECTTIMEOUT_MS, set.connectTimeoutMs, static_cast<long>(t.idleTimeout * 1000));
  setLong(CURLOPT_TIMEOUT_MS, set.timeoutMs,
          static_cast<long>(std::min(t.session->configuration().timeoutIntervalForResource(), 2.0e6) * 1000));

  // TLS: 1.2 or later (the session's minimum); the verification itself is set per handle.
  long tls = t.session->configuration().tlsMinimumSupportedProtocolVersion() == TlsProtocolVersion::TLSv13
                 ? CURL_SSLVERSION_TLSv1_3
                 : CURL_SSLVERSION_TLSv1_2;
  setLong(CURLOPT_SSLVERSION, set.sslVersion, tls);

  // Header fields: the request's, the configuration's additional ones, cookies, a download range.
  std::size_t lineCount = 0;
  auto appendLine = [this, &lineCount](std::string_view name, std::string_view value) {
    if (name.empty() || !isSafeHeaderText(name) || name.find(':') != std::string_view::npos) return;
    if (!isSafeHeaderText(value)) return;
    if (lineCount == headerLines.size()) headerLines.emplace_back();
    std::string& line = headerLines[lineCount++];
    line.assign(name);
    if (value.empty()) {
      line += ';';  // libcurl's form for a field sent with an empty value
    } else {
      line += ": ";
      line += value;
    }
  };
  // libcurl adds "Expect: 100-continue" before a body; the line "Expect:" keeps it (and any other
  // Expect) from being sent, where "Expect;" would send an empty field.
  auto suppressExpect = [this, &lineCount] {
    if (lineCount == headerLines.size()) headerLines.emplace_back();
    headerLines[lineCount++].assign("Expect:");
  };
  const HttpHeaderFields& requestHeaders = t.request->allHttpHeaderFields();
  const HttpHeaderFields& additional = t.session->configuration().httpAdditionalHeaders();
  bool hasCookies = cookies && !cookies->empty();
  bool hasRange = t.isDownload() && t.downloadOffset > 0 && t.runtime->resume;
  bool hasAcceptEncoding;
  if (!hasCookies && !hasRange) {
    // Nothing replaces a field: the lines are the request's fields, then the additional fields it
    // lacks (the first spelling of a name), then the Expect suppression; no merged copy is needed.
    // The same pass notes whether either set names Expect or Accept-Encoding.
    bool hasExpect = false;
    hasAcceptEncoding = false;
    auto note = [&](std::string_view name) {
      hasExpect = hasExpect || equalsIgnoringCase(name, "Expect");
      hasAcceptEncoding = hasAcceptEncoding || equalsIgnoringCase(name, "Accept-Encoding");
    };
    for (const auto& field : requestHeaders.fields()) {
      note(field.name);
      field.forEachValue([&](const std::string& value) { appendLine(field.name, value); });
    }
    const auto& extra = additional.fields();
    for (std::size_t i = 0; i < extra.size(); ++i) {
      const std::string& name = extra[i].name;
      note(name);
      bool earlier = requestHeaders.contains(name) ||
                     std::any_of(extra.begin(), extra.begin() + static_cast<std::ptrdiff_t>(i),
                                 [&](const auto& other) { return equalsIgnoringCase(other.name, name); });
      if (!earlier) appendLine(name, *additional.value(name));
    }
    if (!hasExpect) suppressExpect();
  } else {
    HttpHeaderFields headers = requestHeaders;
    for (const auto& [name, value] : additional.all())
      if (!headers.contains(name)) headers.set(name, value);
    if (hasCookies) headers.set("Cookie", *HttpCookie::requestHeaderFieldsWithCookies(*cookies).value("Cookie"));
    if (hasRange) {
      headers.set("Range", "bytes=" + std::to_string(t.downloadOffset) + "-");
      if (t.runtime->resume->entityTag) {
        headers.set("If-Range", *t.runtime->resume->entityTag);
      } else if (t.runtime->resume->lastModified) {
        headers.set("If-Range", *t.runtime->resume->lastModified);
      }
    }
    for (const auto& field : headers.fields())
      field.forEachValue([&](const std::string& value) { appendLine(field.name, value); });
    if (!headers.contains("Expect")) suppressExpect();
    hasAcceptEncoding = headers.contains("Accept-Encoding");
  }
  // The handle keeps the list it holds when this transfer's lines are the same.
  bool sameLines = true;
  const curl_slist* held = set.headers.get();
  for (std::size_t i = 0; i < lineCount; ++i) {
    if (!held || headerLines[i] != held->data) {
      sameLines = false;
      break;
    }
    held = held->next;
  }
  if (!sameLines || held) {
    curl_slist* list = nullptr;
    for (std::size_t i = 0; i < lineCount; ++i) {
      // curl_slist_append copies the line; on a failure it leaves the list as it was.
      if (curl_slist* longer = curl_slist_append(list, headerLines[i].c_str())) list = longer;
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);
    set.headers.reset(list);
  }
  // Either way: a handle taken without a reset may still carry the previous transfer's "".
  auto encoding = hasAcceptEncoding ? HandleOptions::AcceptEncoding::Default : HandleOptions::AcceptEncoding::Every;
  if (set.acceptEncoding != encoding) {
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, hasAcceptEncoding ? nullptr : "");
    set.acceptEncoding = encoding;
  }

  // Method and body.
  const std::string& methodText = t.request->httpMethod();
  std::string_view method = methodText;
  const bool isGet = sameText(method, "GET");
  bool hasBody = t.bodyData || t.bodyStream;
  if (hasBody) {
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    if (t.bodyData) {
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.bodyData->size()));
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, t.bodyData->empty() ? "" : reinterpret_cast<const char*>(t.bodyData->data()));
    } else {
      if (t.bodyStream->streamStatus() == StreamStatus::NotOpen) t.bodyStream->open();
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.bodyLength));
      curl_easy_setopt(easy, CURLOPT_READFUNCTION, &Impl::onRead);
      curl_easy_setopt(easy, CURLOPT_READDATA, &t);
    }
    if (!sameText(method, "POST")) curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, methodText.c_str());
  } else if (isGet) {
    if (!set.httpGet) curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    set.httpGet = true;
  } else if (sameText(method, "HEAD")) {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else if (sameText(method, "POST")) {
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, "");
  } else {
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, methodText.c_str());
  }
  if (hasBody) SessionAccess::addBytesSent(*t.task, 0, t.bodyLength);

  bool withCredential = t.credential && t.credential->user() && t.credential->password();
  // Every option above except the method's and the body's holds this transfer's value (set now or
  // before), and the handle's own ones stay as setConstantOptions left them. After a plain GET
  // (HTTPGET only, which is libcurl's default method) with no credential, the next transfer thus
  // gives all that this one set its own value, and the handle needs no reset between them.
  t.handleNeedsReset = hasBody || !isGet || withCredential;
  if (withCredential) {
    curl_easy_setopt(easy, CURLOPT_HTTPAUTH,
                     t.challengeMethod == kAuthenticationMethodHTTPDigest ? CURLAUTH_DIGEST : CURLAUTH_BASIC);
    curl_easy_setopt(easy, CURLOPT_USERNAME, t.credential->user()->c_str());
    curl_easy_setopt(easy, CURLOPT_PASSWORD, t.credential->password()->c_str());
  }

  t.lastActivity = SteadyClock::now();
  curl_multi_add_handle(multi, easy);
  t.inMulti = true;
  if (t.suspended) {
    t.handleNeedsReset = true;
    curl_easy_pause(easy, CURLPAUSE_ALL);
  }
}

// ---- Reading the response

size_t Engine::Impl::onHeader(char* data, size_t size, size_t count, void* user) {
  Transfer& t = *static_cast<Transfer*>(user);
  size_t length = size * count;
  t.engine->markActive(t);
  std::string_view line(data, length);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {
    auto space = line.find(' ');
    t.httpVersion.assign(line.data(), std::min(space, line.size()));
    t.status = 0;
    if (space != std::string_view::npos) {
      std::string_view rest = line.substr(space + 1);
      int status = 0;
      std::size_t digits = 0;
      while (digits < rest.size() && digits < 3 && rest[digits] >= '0' && rest[digits] <= '9')
        status = status * 10 + (rest[digits++] - '0');
      t.status = digits == 3 ? status : 0;
    }
    // Drops an interim response's fields; fields handed to a response were moved out already.
    if (!t.responseHeaders.empty()) t.responseHeaders = {};
    t.inHeaders = true;
    return length;
  }
  if (line.empty()) {
    if (t.inHeaders) {
      t.inHeaders = false;
      if (t.status >= 200 || t.status == 0) t.engine->headersDone(t);
    }
    return length;
  }
  if (!t.inHeaders) return length;
  if (line.front() == ' ' || line.front() == '\t') {
    // An obsolete folded line continues the previous field.
    if (!t.responseHeaders.fields().empty()) {
      const auto& last = t.responseHeaders.fields().back();
      auto values = t.responseHeaders.values(last.name);
      values.back() += " " + std::string(trim(line));
      std::string name = last.name;
      t.responseHeaders.remove(name);
      for (auto& value : values) t.responseHeaders.add(name, value);
    }
    return length;
  }
  auto colon = line.find(':');
  if (colon == std::string_view::npos) return length;
  const std::string_view name = trim(std::string_view(line.data(), colon));
  const std::string_view value = trim(std::string_view(line.data() + colon + 1, line.size() - colon - 1));
  t.responseHeaders.add(name, std::string(value));
  return length;
}

void Engine::Impl::headersDone(Transfer& t) {
  const auto& configuration = t.session->configuration();
  if (const auto& storage = configuration.httpCookieStorage();
      storage && configuration.httpShouldSetCookies() && t.request->httpShouldHandleCookies()) {
    auto cookies = HttpCookie::cookiesWithResponseHeaderFields(t.responseHeaders, *t.request->url());
    if (!cookies.empty()) {
      SessionAccess::setCurrentRequest(*t.task, t.request);
      storage->storeCookies(cookies, t.task);
    }
  }
  bool redirect = (t.status == 301 || t.status == 302 || t.status == 303 || t.status == 307 || t.status == 308) &&
                  t.responseHeaders.contains("Location");
  if (redirect) {
    t.interception = Transfer::Interception::Redirect;
    return;
  }
  if (t.status == 401 && t.responseHeaders.contains("WWW-Authenticate")) {
    for (const auto& value : t.responseHeaders.values("WWW-Authenticate")) {
      std::string_view scheme = trim(std::string_view(value).substr(0, value.find(' ')));
      if (equalsIgnoringCase(scheme, "basic") || equalsIgnoringCase(scheme, "digest")) {
        t.interception = Transfer::Interception::Challenge;
        return;
      }
    }
  }
  deliverResponse(t);
}

void Engine::Impl::deliverResponse(Transfer& t) {
  if (t.status > 0) {
    // Only a download reads the fields again (its range and validators); other transfers hand them
    // over.
    t.response = std::make_shared<HttpUrlResponse>(*t.request->url(), t.status, t.httpVersion,
                                                   t.isDownload() ? t.responseHeaders : std::move(t.responseHeaders));
  } else {
    curl_off_t length = -1;
    if (t.easy) curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    t.response = std::make_shared<UrlResponse>(*t.request->url(), std::nullopt, length >= 0 ? length : kURLResponseUnknownLength);
  }
  t.responseDelivered = true;
  t.expected = t.response->expectedContentLength();
  SessionAccess::setResponse(*t.task, t.response, t.expected);
  if (t.isDownload()) {
    bool resumed = t.downloadOffset > 0 && t.status == 206;
    if (!resumed && t.downloadOffset > 0) t.downloadOffset = 0;  // the server sent the whole body again
    if (t.downloadFileName.empty()) t.downloadFileName = newDownloadFileName();
    t.acceptsRanges = t.responseHeaders.value("Accept-Ranges").value_or("").find("bytes") != std::string::npos ||
                      t.responseHeaders.contains("ETag") || t.responseHeaders.contains("Last-Modified");
    if (!openDownloadFile(t, resumed)) return;
    if (t.runtime->resume) {
      std::int64_t offset = t.downloadOffset;
      std::int64_t total = t.expected >= 0 ? t.expected + offset : kURLResponseUnknownLength;
      auto session = t.session;
      auto task = t.downloadTask();
      emit(session, [session, task, offset, total] {
        if (auto delegate = session->delegate()) delegate->didResumeAtOffset(session, task, offset, total);
      });
    }
    return;
  }
  t.cacheable = t.status >= 200 && t.status < 300 && sameText(t.request->httpMethod(), "GET");
  emitResponse(t);
}

bool Engine::Impl::openDownloadFile(Transfer& t, bool append) {
  if (t.fd >= 0) ::close(t.fd);
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (append ? O_APPEND : O_TRUNC);
  t.fd = ::open(t.downloadPath().c_str(), flags, 0600);
  if (t.fd < 0) {
    t.callbackError = makeURLError(url_error::kCannotCreateFile, t.url);
    return false;
  }
  t.written = append ? t.downloadOffset : 0;
  return true;
}

void Engine::Impl::emitResponse(Transfer& t) {
  TaskEvent& event = batchFor(t.session).addTaskEvent(TaskEvent::Kind::Response);
  event.task = t.task;
  event.runtime = t.runtime;
  event.response = t.response;
}

void Engine::Impl::deliverResponseEvent(const SessionPtr& session, TaskEvent& event) {
  const auto& runtime = event.runtime;
  {
    std::lock_guard lock(runtime->mutex);
    if (runtime->gate == TaskRuntime::Gate::Open) runtime->setGate(TaskRuntime::Gate::Waiting);
  }
  // A task delivers one response (redirects and challenges are not); its first answer counts. The
  // closure holds only the task: its runtime and delegate queue are reached through it.
  auto completion = [task = event.task](UrlSessionResponseDisposition disposition) {
    auto runtime = SessionAccess::runtime(task);
    if (runtime->responseAnswered.exchange(true)) return;
    bool cancel = disposition == UrlSessionResponseDisposition::Cancel;
    openGate(runtime, cancel);
    if (cancel) task->cancel();
  };
  if (auto delegate = session->delegate()) {
    delegate->didReceiveResponse(session, event.task, event.response, std::move(completion));
  } else {
    completion(UrlSessionResponseDisposition::Allow);
  }
}

void Engine::Impl::emitData(Transfer& t, std::shared_ptr<const Bytes> chunk) {
  t.runtime->undeliveredBytes.fetch_add(static_cast<std::int64_t>(chunk->size()));
  TaskEvent& event = batchFor(t.session).addTaskEvent(TaskEvent::Kind::Data);
  event.task = t.task;
  event.runtime = t.runtime;
  event.chunk = std::move(chunk);
}

void Engine::Impl::dataDelivered(const TaskPtr& task, TaskRuntime& runtime, std::int64_t size) {
  if (runtime.undeliveredBytes.fetch_sub(size) - size <= kDeliveryLowWater && runtime.pausedForDelivery.exchange(false))
    post([this, task] { unpause(task.get()); });
}

void Engine::Impl::deliverDataEvent(const SessionPtr& session, TaskEvent& event) {
  auto size = static_cast<std::int64_t>(event.chunk->size());
  if (event.runtime->gateIsOpen.load(std::memory_order_acquire)) {
    // An open gate (the usual case) runs the delivery at once, from the event itself: nothing is
    // copied for it.
    if (auto delegate = session->delegate()) delegate->didReceiveSharedData(session, event.task, event.chunk);
    dataDelivered(event.task, *event.runtime, size);
    return;
  }
  // The delivery may have to wait: it holds what it needs. The event is not read again, so its
  // task and chunk move into it.
  auto delivered = [this, task = event.task, runtime = event.runtime, size] { dataDelivered(task, *runtime, size); };
  runGatedHeld(
      event.runtime,
      [session, task = std::move(event.task), chunk = std::move(event.chunk), delivered] {
        if (auto delegate = session->delegate()) delegate->didReceiveSharedData(session, task, chunk);
        delivered();
      },
      false, delivered);
}

size_t Engine::Impl::onWrite(char* data, size_t size, size_t count, void* user) {
  Transfer& t = *static_cast<Transfer*>(user);
  size_t length = size * count;
  t.engine->markActive(t);
  if (t.interception != Transfer::Interception::None) {
    std::size_t room = kMaxInterceptedBody - std::min(kMaxInterceptedBody, t.interceptedBody.size());
    t.interceptedBody.insert(t.interceptedBody.end(), data, data + std::min(room, length));
    return length;
  }
  if (!t.responseDelivered) t.engine->deliverResponse(t);
  if (t.callbackError) return 0;
  if (t.isDownload()) {
    std::size_t done = 0;
    while (done < length) {
      ssize_t n = ::write(t.fd, data + done, length - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        t.callbackError = makeURLError(url_error::kCannotWriteToFile, t.url);
        return 0;
      }
      done += static_cast<std::size_t>(n);
    }
    t.written += static_cast<std::int64_t>(length);
    t.received += static_cast<std::int64_t>(length);
    std::int64_t total = t.written;
    std::int64_t expected = t.expected >= 0 ? t.expected + t.downloadOffset : kURLResponseUnknownLength;
    SessionAccess::addBytesReceived(*t.task, t.received, t.expected);
    auto session = t.session;
    auto task = t.downloadTask();
    auto written = static_cast<std::int64_t>(length);
    t.engine->emit(session, [session, task, written, total, expected] {
      if (auto delegate = session->delegate()) delegate->didWriteData(session, task, written, total, expected);
    });
    return length;
  }
  // Keep the delegate queue from piling up more than a few megabytes.
  auto& runtime = *t.runtime;
  if (runtime.undeliveredBytes.load() > kDeliveryHighWater) {
    runtime.pausedForDelivery.store(true);
    if (runtime.undeliveredBytes.load() > kDeliveryLowWater) {
      t.handleNeedsReset = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    runtime.pausedForDelivery.store(false);
  }
  t.received += static_cast<std::int64_t>(length);
  SessionAccess::addBytesReceived(*t.task, t.received, t.expected);
  auto chunk = std::make_shared<const Bytes>(data, data + length);
  if (t.cacheable) {
    std::size_t kept = t.cacheChunk ? t.cacheChunk->size() : t.cacheCopy.size();
    if (kept + length > kMaxCacheableBody) {
      t.cacheable = false;
      t.cacheChunk.reset();
      Bytes().swap(t.cacheCopy);
    } else if (!t.cacheChunk && t.cacheCopy.empty()) {
      t.cacheChunk = chunk;
    } else {
      if (t.cacheChunk) {
        t.cacheCopy = *t.cacheChunk;
        t.cacheChunk.reset();
      }
      t.cacheCopy.insert(t.cacheCopy.end(), data, data + length);
    }
  }
  t.engine->emitData(t, std::move(chunk));
  return length;
}

size_t Engine::Impl::onRead(char* buffer, size_t size, size_t count, void* user) {
  Transfer& t = *static_cast<Transfer*>(user);
  if (!t.bodyStream) return 0;
  ssize_t n = t.bodyStream->read(reinterpret_cast<std::uint8_t*>(buffer), size * count);
  if (n < 0) {
    Error error = makeURLError(url_error::kRequestBodyStreamExhausted, t.url);
    if (auto streamError = t.bodyStream->streamError()) error.mutableUserInfo()[kUnderlyingErrorKey] = *streamError;
    t.callbackError = error;
    return CURL_READFUNC_ABORT;
  }
  t.lastActivity = SteadyClock::now();
  t.bodyRead += n;
  return static_cast<size_t>(n);
}

int Engine::Impl::onProgress(void* user, curl_off_t, curl_off_t, curl_off_t ultotal, curl_off_t uploaded) {
  Transfer& t = *static_cast<Transfer*>(user);
  // Body bytes sent: libcurl's count, which includes chunk framing when the body is a stream.
  std::int64_t ulnow = t.bodyStream ? std::min<std::int64_t>(uploaded, t.bodyRead) : uploaded;
  if (ulnow > t.uploadReported) {
    std::int64_t sent = ulnow - t.uploadReported;
    t.uploadReported = ulnow;
    t.lastActivity = SteadyClock::now();
    std::int64_t expected = t.bodyLength >= 0 ? t.bodyLength : (ultotal > 0 ? ultotal : kUrlSessionTransferSizeUnknown);
    std::int64_t total = ulnow;
    SessionAccess::addBytesSent(*t.task, total, expected);
    auto session = t.session;
    auto task = t.task;
    t.engine->emit(session, [session, task, sent, total, expected] {
      if (auto delegate = session->delegate()) delegate->didSendBodyData(session, task, sent, total, expected);
    });
  }
  return 0;
}

// ---- TLS

CURLcode Engine::Impl::onSslContext(CURL*, void* sslContext, void* user) {
  SSL_CTX_set_cert_verify_callback(static_cast<SSL_CTX*>(sslContext), &Impl::onVerify, user);
  return CURLE_OK;
}

int Engine::Impl::onVerify(X509_STORE_CTX* context, void* user) {
  Transfer& t = *static_cast<Transfer*>(user);
  auto trust = ServerTrust::fromOpenSSLChain(X509_STORE_CTX_get0_untrusted(context), t.parts.host);
  bool accept = t.engine->decideTrust(t, trust);
  X509_STORE_CTX_set_error(context, accept ? X509_V_OK : X509_V_ERR_APPLICATION_VERIFICATION);
  return accept ? 1 : 0;
}

// Asks the delegate about the server's certificate and waits for the answer: the handshake cannot
// go on without it. The wait ends at the request's timeout or when the task is cancelled.
bool Engine::Impl::decideTrust(Transfer& t, const std::shared_ptr<ServerTrust>& trust) {
  TrustEvaluation evaluation = evaluateServerTrust(*trust);
  // The evaluation's own code (untrusted chain, bad date, wrong host), for the request's URL.
  auto untrusted = [&] {
    t.callbackError =
        makeURLError(evaluation.error ? evaluation.error->code() : url_error::kServerCertificateUntrusted, t.url);
    return false;
  };
  auto session = t.session;
  if (!session->delegate()) return evaluation.isTrusted() || untrusted();

  flush();  // events of the task so far come first
  auto task = t.task;
  auto runtime = t.runtime;
  UrlAuthenticationChallenge challenge(
      UrlProtectionSpace(t.parts.host, t.parts.port, t.parts.scheme, std::nullopt, kAuthenticationMethodServerTrust,
                         false, trust),
      std::nullopt, 0, nullptr, std::nullopt);
  {
    std::lock_guard lock(runtime->mutex);
    runtime->challengeAnswer.reset();
  }
  session->delegateQueue()->async([session, task, runtime, challenge] {
    ChallengeCompletion completion = [runtime](UrlSessionAuthChallengeDisposition disposition,
                                               std::optional<UrlCredential> credential) {
      std::lock_guard lock(runtime->mutex);
      if (runtime->challengeAnswer) return;
      runtime->challengeAnswer = std::make_pair(disposition, std::move(credential));
      runtime->challengeCondition.notify_all();
    };
    if (auto delegate = session->delegate()) {
      delegate->didReceiveChallenge(session, task, challenge, completion);
    } else {
      completion(UrlSessionAuthChallengeDisposition::PerformDefaultHandling, std::nullopt);
    }
  });

  auto deadline = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                           std::chrono::duration<double>(t.idleTimeout));
  if (onMainLoop) {
    // The answer comes on the main queue, that is on this thread: turn the loop until it does.
    // Socket events and commands for this host wait for the end of the running step meanwhile (a
    // socket that stays readable keeps the loop turning without sleep until then).
    auto loop = RunLoop::main();
    loop->runUntil(
        [&] {
          std::lock_guard lock(runtime->mutex);
          return runtime->challengeAnswer.has_value() || runtime->cancelRequested;
        },
        t.idleTimeout, loop->currentMode().value_or(kRunLoopDefaultMode));
  }
  std::unique_lock lock(runtime->mutex);
  runtime->challengeCondition.wait_until(lock, deadline,
                                         [&] { return runtime->challengeAnswer.has_value() || runtime->cancelRequested; });
  if (runtime->cancelRequested) {
    t.callbackError = makeURLError(url_error::kCancelled, t.url);
    return false;
  }
  if (!runtime->challengeAnswer) {
    t.callbackError = makeURLError(url_error::kTimedOut, t.url);
    return false;
  }
  auto [disposition, credential] = *runtime->challengeAnswer;
  lock.unlock();
  t.lastActivity = SteadyClock::now();
  switch (disposition) {
    case UrlSessionAuthChallengeDisposition::UseCredential:
      if (credential && credential->serverTrust()) return true;
      return untrusted();
    case UrlSessionAuthChallengeDisposition::CancelAuthenticationChallenge:
      // A delegate that refuses a certificate that fails evaluation reports that failure; only the
      // refusal of a sound certificate is the delegate's own cancellation.
      if (!evaluation.isTrusted()) return untrusted();
      t.callbackError = makeURLError(url_error::kCancelled, t.url);
      return false;
    case UrlSessionAuthChallengeDisposition::PerformDefaultHandling:
    case UrlSessionAuthChallengeDisposition::RejectProtectionSpace:
      return evaluation.isTrusted() || untrusted();
  }
  return false;
}

// ---- Ending an attempt

void Engine::Impl::removeFromMulti(Transfer& t) {
  if (t.inMulti) {
    curl_multi_remove_handle(multi, t.easy);
    t.inMulti = false;
  }
  if (t.bodyStream) t.bodyStream->close();
}

void Engine::Impl::finish(Transfer& t, CURLcode code) {
  removeFromMulti(t);
  if (t.runtime->cancelRequested) {
    cancel(t);
    return;
  }
  if (code != CURLE_OK || t.callbackError) {
    std::int64_t urlCode = urlErrorCodeForCurl(code);
    // libcurl runs out of room while reading the answer's fields only for a field line longer than
    // it takes: the answer cannot be parsed.
    if (code == CURLE_OUT_OF_MEMORY && !t.responseDelivered) urlCode = url_error::kCannotParseResponse;
    Error error = t.callbackError ? *t.callbackError : makeURLError(urlCode, t.url);
    fail(t, error);
    return;
  }
  if (t.interception == Transfer::Interception::Redirect) {
    handleRedirect(t);
    return;
  }
  if (t.interception == Transfer::Interception::Challenge) {
    handleChallenge(t);
    return;
  }
  if (!t.responseDelivered) {
    deliverResponse(t);
    if (t.callbackError) {
      fail(t, *t.callbackError);
      return;
    }
  }
  if (t.isDownload()) {
    if (t.fd >= 0) ::close(t.fd);
    t.fd = -1;
    auto session = t.session;
    auto task = t.downloadTask();
    auto path = t.downloadPath();
    emit(session, [session, task, path] {
      if (auto delegate = session->delegate()) delegate->didFinishDownloadingToURL(session, task, path);
      std::error_code ignored;
      std::filesystem::remove(path, ignored);
    });
  } else if (t.cacheable) {
    auto body = t.cacheChunk ? std::move(t.cacheChunk) : std::make_shared<const Bytes>(std::move(t.cacheCopy));
    complete(t, std::nullopt, CachedUrlResponse{t.response, std::move(body)});
    return;
  }
  complete(t, std::nullopt);
}

namespace {

// The request a redirect proposes: the method changes to GET where HTTP says so, and credentials
// and cookies never travel to another origin.
UrlRequest makeRedirectRequest(const UrlRequest& current, int status, const Url& location) {
  UrlRequest next = current;
  next.setUrl(location);
  const std::string& method = current.httpMethod();
  if (((status == 301 || status == 302) && method == "POST") || (status == 303 && method != "HEAD")) {
    next.setHttpMethod("GET");
    next.setHttpBody(std::optional<Bytes>());
    next.setHttpBodyStream(nullptr);
    next.setValueForHttpHeaderField(std::nullopt, "Content-Type");
    next.setValueForHttpHeaderField(std::nullopt, "Content-Length");
  }
  if (!current.url() || !isSameOrigin(current.url()->absoluteString(), location.absoluteString())) {
    next.removeCredentialHeaderFields();
  }
  return next;
}

}  // namespace

void Engine::Impl::handleRedirect(Transfer& t) {
  if (++t.redirects > kMaxRedirects) {
    fail(t, makeURLError(url_error::kHTTPTooManyRedirects, t.url));
    return;
  }
  auto response = std::make_shared<const HttpUrlResponse>(*t.request->url(), t.status, t.httpVersion, t.responseHeaders);
  auto location = response->valueForHttpHeaderField("Location");
  auto target = location ? Url::parse(*location, *t.request->url()) : std::nullopt;
  auto targetParts = target ? parseUrlParts(target->absoluteString()) : std::nullopt;
  if (!targetParts || (targetParts->scheme != "http" && targetParts->scheme != "https") || targetParts->host.empty()) {
    finalizeIntercepted(t);  // nowhere to go: the redirect response is the answer
    return;
  }
  UrlRequest proposed = makeRedirectRequest(*t.request, t.status, *target);
  auto session = t.session;
  auto task = t.task;
  auto answered = std::make_shared<std::atomic<bool>>(false);
  emit(session, [this, session, task, response, proposed, answered] {
    auto completion = [this, task, answered](std::optional<UrlRequest> next) {
      if (answered->exchange(true)) return;
      post([this, task, next = std::move(next)] {
        Transfer* t = find(task.get());
        if (!t) return;
        if (t->runtime->cancelRequested) {
          cancel(*t);
          return;
        }
        if (next && next->url()) {
          t->request = std::make_shared<const UrlRequest>(std::move(*next));
          t->credential.reset();
          SessionAccess::setCurrentRequest(*task, t->request);
          beginAttempt(*t);
        } else {
          finalizeIntercepted(*t);
        }
      });
    };
    if (auto delegate = session->delegate()) {
      delegate->willPerformHttpRedirection(session, task, response, proposed, completion);
    } else {
      completion(proposed);
    }
  });
}

void Engine::Impl::handleChallenge(Transfer& t) {
  std::string method;
  std::optional<std::string> realm;
  for (const auto& value : t.responseHeaders.values("WWW-Authenticate")) {
    std::string_view text(value);
    std::string_view scheme = trim(text.substr(0, text.find(' ')));
    bool basic = equalsIgnoringCase(scheme, "basic");
    if (!basic && !equalsIgnoringCase(scheme, "digest")) continue;
    method = basic ? kAuthenticationMethodHTTPBasic : kAuthenticationMethodHTTPDigest;
    auto at = findIgnoringCase(text, "realm=");
    if (at != std::string::npos) {
      std::string_view rest = text.substr(at + 6);
      if (!rest.empty() && rest.front() == '"') {
        rest.remove_prefix(1);
        realm = std::string(rest.substr(0, rest.find('"')));
      } else {
        realm = std::string(trim(rest.substr(0, rest.find(','))));
      }
    }
    break;
  }
  t.challengeMethod = method;
  auto response = std::make_shared<const HttpUrlResponse>(*t.request->url(), t.status, t.httpVersion, t.responseHeaders);
  UrlAuthenticationChallenge challenge(UrlProtectionSpace(t.parts.host, t.parts.port, t.parts.scheme, realm, method),
                                       std::nullopt, t.authFailures, response, std::nullopt);
  auto session = t.session;
  auto task = t.task;
  auto answered = std::make_shared<std::atomic<bool>>(false);
  emit(session, [this, session, task, challenge, answered] {
    ChallengeCompletion completion = [this, task, answered](UrlSessionAuthChallengeDisposition disposition,
                                                            std::optional<UrlCredential> credential) {
      if (answered->exchange(true)) return;
      post([this, task, disposition, credential = std::move(credential)] {
        Transfer* t = find(task.get());
        if (!t) return;
        if (t->runtime->cancelRequested) {
          cancel(*t);
          return;
        }
        switch (disposition) {
          case UrlSessionAuthChallengeDisposition::UseCredential:
            if (credential && credential->user() && credential->password()) {
              t->credential = credential;
              ++t->authFailures;
              beginAttempt(*t);
              return;
            }
            finalizeIntercepted(*t);
            return;
          case UrlSessionAuthChallengeDisposition::CancelAuthenticationChallenge:
            complete(*t, makeURLError(url_error::kCancelled, t->url));
            return;
          case UrlSessionAuthChallengeDisposition::PerformDefaultHandling:
          case UrlSessionAuthChallengeDisposition::RejectProtectionSpace:
            finalizeIntercepted(*t);
            return;
        }
      });
    };
    if (auto delegate = session->delegate()) {
      delegate->didReceiveChallenge(session, task, challenge, completion);
    } else {
      completion(UrlSessionAuthChallengeDisposition::PerformDefaultHandling, std::nullopt);
    }
  });
}

// The redirect or challenge response becomes the task's answer, with the body kept of it.
void Engine::Impl::finalizeIntercepted(Transfer& t) {
  t.interception = Transfer::Interception::None;
  Bytes body = std::move(t.interceptedBody);
  t.interceptedBody.clear();
  deliverResponse(t);
  if (t.callbackError) {
    fail(t, *t.callbackError);
    return;
  }
  if (!body.empty()) {
    if (t.isDownload()) {
      if (::write(t.fd, body.data(), body.size()) != static_cast<ssize_t>(body.size())) {
        fail(t, makeURLError(url_error::kCannotWriteToFile, t.url));
        return;
      }
      t.written += static_cast<std::int64_t>(body.size());
    } else {
      t.received = static_cast<std::int64_t>(body.size());
      SessionAccess::addBytesReceived(*t.task, t.received, t.expected);
      emitData(t, std::make_shared<const Bytes>(std::move(body)));
    }
  }
  if (t.isDownload()) {
    finish(t, CURLE_OK);
    return;
  }
  complete(t, std::nullopt);
}

void Engine::Impl::fail(Transfer& t, Error error) {
  if (t.isDownload()) {
    bool resumable = t.written > 0 && t.acceptsRanges && (t.status == 200 || t.status == 206);
    if (resumable) {
      ResumeInfo info;
      info.url = t.url;
      info.fileName = t.downloadFileName;
      info.offset = t.written;
      info.entityTag = t.responseHeaders.value("ETag");
      info.lastModified = t.responseHeaders.value("Last-Modified");
      info.headers = t.request->allHttpHeaderFields();
      error.mutableUserInfo()[kURLSessionDownloadTaskResumeDataKey] = makeResumeData(info);
      t.downloadFileName.clear();  // the file stays for the resumed download
    }
  }
  complete(t, std::move(error));
}

void Engine::Impl::cancel(Transfer& t) {
  removeFromMulti(t);
  Error error = makeURLError(url_error::kCancelled, t.url);
  std::function<void(std::optional<Bytes>)> resumeCompletion;
  {
    std::lock_guard lock(t.runtime->mutex);
    resumeCompletion = std::move(t.runtime->resumeDataCompletion);
    t.runtime->resumeDataCompletion = nullptr;
  }
  if (t.isDownload()) {
    std::optional<Bytes> resumeData;
    if (t.written > 0 && !t.downloadFileName.empty() && (t.status == 200 || t.status == 206)) {
      ResumeInfo info;
      info.url = t.url;
      info.fileName = t.downloadFileName;
      info.offset = t.written;
      info.entityTag = t.responseHeaders.value("ETag");
      info.lastModified = t.responseHeaders.value("Last-Modified");
      info.headers = t.request->allHttpHeaderFields();
      resumeData = makeResumeData(info);
      error.mutableUserInfo()[kURLSessionDownloadTaskResumeDataKey] = *resumeData;
      t.downloadFileName.clear();  // kept for the resumed download
    }
    if (resumeCompletion) {
      emit(t.session, [resumeCompletion, resumeData] { resumeCompletion(resumeData); });
    }
  } else if (resumeCompletion) {
    emit(t.session, [resumeCompletion] { resumeCompletion(std::nullopt); });
  }
  complete(t, std::move(error));
}

namespace {

// Reports the task's end to `delegate`, the session's.
void deliverCompletion(const SessionPtr& session, const TaskPtr& task, const TaskRuntime& runtime,
                       const std::optional<Error>& error, const std::shared_ptr<UrlSessionDelegate>& delegate) {
  auto result = error;
  if (runtime.dispositionCancelled.load() && (!result || result->code() != url_error::kCancelled)) {
    // The transfer's URL: the task's current request's, which every attempt takes.
    auto request = SessionAccess::currentRequest(*task);
    result = makeURLError(url_error::kCancelled,
                          request && request->url() ? request->url()->absoluteString() : std::string());
  }
  SessionAccess::setCompleted(*task, result);
  if (delegate) delegate->didCompleteWithError(session, task, result);
  SessionAccess::taskCompletionDelivered(*session);
}

// Offers the response and its body for caching; nothing is kept whatever the delegate answers.
void offerForCaching(const SessionPtr& session, const TaskPtr& task, const CachedUrlResponse& proposed,
                     const std::shared_ptr<UrlSessionDelegate>& delegate) {
  if (delegate) delegate->willCacheResponse(session, task, proposed, [](std::optional<CachedUrlResponse>) {});
}

}  // namespace

void Engine::Impl::deliverCompleteEvent(const SessionPtr& session, TaskEvent& event) {
  const auto& runtime = event.runtime;  // the event lives until its batch is done
  const auto& task = event.task;
  if (runtime->gateIsOpen.load(std::memory_order_acquire)) {
    // An open gate (the usual case) runs both at once, from the event itself. Only a response event
    // closes the gate, so it stays open between them; the delegate, let go of only after the
    // session's last completion, is the same for both.
    auto delegate = session->delegate();
    if (event.proposed) offerForCaching(session, task, *event.proposed, delegate);
    deliverCompletion(session, task, *runtime, event.error, delegate);
    return;
  }
  // Either may have to wait: each holds what it needs.
  if (event.proposed) {
    // Gated like the data: a cancelled disposition drops it.
    runGatedHeld(
        runtime,
        [session, task, proposed = std::move(*event.proposed)] {
          offerForCaching(session, task, proposed, session->delegate());
        },
        false, nullptr);
  }
  runGatedHeld(
      runtime,
      [session, task, runtime, error = std::move(event.error)] {
        deliverCompletion(session, task, *runtime, error, session->delegate());
      },
      true, nullptr);
}

void Engine::Impl::complete(Transfer& t, std::optional<Error> error, std::optional<CachedUrlResponse> proposed) {
  removeFromMulti(t);
  if (t.fd >= 0) ::close(t.fd);
  t.fd = -1;
  if (t.isDownload() && !t.downloadFileName.empty() && (error || !t.responseDelivered)) {
    std::error_code ignored;
    std::filesystem::remove(t.downloadPath(), ignored);
  }
  t.runtime->completionEmitted = true;
  // The transfer is emptied below: its task and runtime go to the event as they are.
  UrlSessionTask* key = t.task.get();
  TaskEvent& event = batchFor(t.session).addTaskEvent(TaskEvent::Kind::Complete);
  event.task = std::move(t.task);
  event.runtime = std::move(t.runtime);
  event.error = std::move(error);
  event.proposed = std::move(proposed);
  if (t.easy) {
    // Options stay until the next transfer sets them again where they differ (see configure),
    // with the header lines they point to; the session's pool too, which lets go of its idle
    // handles before it is freed.
    if (t.handleNeedsReset) resetHandle(t.easy, t.easyOptions);
    if (idleHandles.size() < 16) {
      auto& idle = idleHandles.emplace_back();  // made in place: one move of the options
      idle.easy = t.easy;
      idle.options = std::move(t.easyOptions);
    } else {
      curl_easy_cleanup(t.easy);
      t.easyOptions.forget();
    }
    t.easy = nullptr;
  }
  auto node = transfers.extract(key);
  if (!spareTransfer) {
    // Empties t (it lets go of its session and task) in place and keeps it for the next transfer.
    t.reset();
    spareTransfer = std::move(node);
  }
  // Otherwise the node goes here, and t with it.
}

}  // namespace platform::detail
