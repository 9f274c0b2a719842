// The engine's two hosts, made once per process, and the commands other threads send them.
#include <sys/eventfd.h>

#include <cstdlib>
#include <mutex>

#include "platform/base/assert.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/net/internal/curl_check.h"
#include "platform/net/internal/engine_host.h"
#include "platform/net/internal/engine_text.h"
#include "platform/net/server_trust.h"
#include "platform/net/url_error.h"
#include "platform/security/openssl_lifetime.h"

namespace platform::detail {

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
  // Without these no transfer could run at all, and they fail only when the process is out of
  // memory or libcurl lacks what it was built with: stop here with the reason rather than let
  // every task hang. OpenSSL is started first, kept for the whole process: libcurl would start it
  // with an exit handler that frees it under the threads still running as the program exits.
  keepOpenSSLForTheProcess();
  const CURLcode global = curl_global_init(CURL_GLOBAL_DEFAULT);
  PLATFORM_ASSERT(global == CURLE_OK, std::string("libcurl could not start: ") + curl_easy_strerror(global));
  mainImpl_->multi = curl_multi_init();
  impl_->multi = curl_multi_init();
  PLATFORM_ASSERT(mainImpl_->multi && impl_->multi, "libcurl could not make a multi handle");
  bool hooked = curl_multi_setopt(mainImpl_->multi, CURLMOPT_SOCKETFUNCTION, &Impl::onSocket) == CURLM_OK;
  hooked = curl_multi_setopt(mainImpl_->multi, CURLMOPT_SOCKETDATA, mainImpl_) == CURLM_OK && hooked;
  hooked = curl_multi_setopt(mainImpl_->multi, CURLMOPT_TIMERFUNCTION, &Impl::onTimer) == CURLM_OK && hooked;
  hooked = curl_multi_setopt(mainImpl_->multi, CURLMOPT_TIMERDATA, mainImpl_) == CURLM_OK && hooked;
  PLATFORM_ASSERT(hooked, "libcurl refused the main run loop's socket and timer callbacks");
  impl_->wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  gImpl = impl_;
  impl_->thread = std::thread([impl = impl_] { impl->run(); });
  impl_->threadId = impl_->thread.get_id();
  // At exit the network thread is stopped and joined: no transfer goes on while the exit handlers
  // registered before the engine run.
  std::atexit(stopEngineAtExit);
}

namespace {
std::atomic<bool> gMainLoopHostAllowed{true};
}  // namespace

bool Engine::runsOnMainLoop(const std::shared_ptr<Executor>& delegateQueue) {
  return gMainLoopHostAllowed.load() && delegateQueue.get() == DispatchQueue::main().get();
}

void Engine::setMainLoopHostAllowed(bool allowed) { gMainLoopHostAllowed.store(allowed); }

// ---- Commands from other threads

void Engine::startTask(std::shared_ptr<UrlSession> session, std::shared_ptr<UrlSessionTask> task) {
  // The trusted store is built when the first https task starts, not before: a process that only
  // speaks http (an upload to a local peer) never loads the system's CA bundle, which costs
  // megabytes. The build is handed to the network thread, and it is done there while the
  // connection is being made.
  if (auto request = SessionAccess::currentRequest(*task); request && request->url()) {
    if (sameText(request->url()->scheme().value_or(""), "https")) prepareTrust();
  }
  Impl* impl = &hostFor(session->runsOnMainLoop());
  impl->post([impl, session = std::move(session), task = std::move(task)] { impl->start(session, task); });
}

void Engine::prepareTrust() {
  static std::once_flag once;
  std::call_once(once, [this] { impl_->post([] { prepareTrustedStore(); }); });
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
    impl->pauseTransfer(*t, suspended ? CURLPAUSE_ALL : CURLPAUSE_CONT);
  });
}

void Engine::releaseShare(bool onMainLoop, void* share) {
  Impl& host = hostFor(onMainLoop);
  auto cleanup = [&host, share] {
    // Idle handles keep the pool of their last transfer's session: they let go of it first. No
    // transfer holds it (each one holds its session).
    host.idleHandles.releaseShare(static_cast<CURLSH*>(share));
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
  pauseTransfer(*t, CURLPAUSE_CONT);
}

bool Engine::Impl::pauseTransfer(Transfer& t, int bitmask) {
  const CURLcode code = curl_easy_pause(t.easy, bitmask);
  if (code == CURLE_OK) return true;
  removeFromMulti(t);
  t.handleNeedsReset = true;
  fail(t, makeCurlSetupError(t.url, std::string("libcurl could not pause or resume the transfer: ") +
                                        curl_easy_strerror(code), code));
  return false;
}

}  // namespace platform::detail
