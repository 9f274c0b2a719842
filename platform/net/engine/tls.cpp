// Server trust: the peer's chain is evaluated by our own rules and offered to the delegate.
#include "platform/net/internal/engine_host.h"
#include "platform/net/url_error.h"

namespace platform::detail {

// ---- TLS

// `user` is the transfer that opens the connection, and it is gone once that transfer ends while the
// connection may serve others. So the chain is verified in the first handshake only: a server's later
// request to renegotiate (TLS 1.2) is declined, as it would run the check for a transfer that is gone.
CURLcode Engine::Impl::onSslContext(CURL*, void* sslContext, void* user) {
  auto* context = static_cast<SSL_CTX*>(sslContext);
  SSL_CTX_set_options(context, SSL_OP_NO_RENEGOTIATION);
  SSL_CTX_set_cert_verify_callback(context, &Impl::onVerify, user);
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
  if (t.trustByEvaluation || !session->delegate()) return evaluation.isTrusted() || untrusted();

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
  // On the main run loop the handshake waits below by turning the loop, which looks at the answer
  // only after it did some work or every 20 ms: an answer given on another thread (a delegate that
  // evaluates the trust on a background queue) hands the loop an empty block, so that it looks at
  // once instead of at its next poll.
  std::shared_ptr<RunLoop> waitingLoop = onMainLoop ? RunLoop::main() : nullptr;
  const std::string waitMode = waitingLoop ? waitingLoop->currentMode().value_or(kRunLoopDefaultMode) : std::string();
  session->delegateQueue()->async([session, task, runtime, challenge, waitingLoop, waitMode] {
    ChallengeCompletion completion = [runtime, waitingLoop, waitMode](UrlSessionAuthChallengeDisposition disposition,
                                                                      std::optional<UrlCredential> credential) {
      {
        std::lock_guard lock(runtime->mutex);
        if (runtime->challengeAnswer) return;
        runtime->challengeAnswer = std::make_pair(disposition, std::move(credential));
        runtime->challengeCondition.notify_all();
      }
      if (waitingLoop) waitingLoop->perform([] {}, {waitMode});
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
    waitingLoop->runUntil(
        [&] {
          std::lock_guard lock(runtime->mutex);
          return runtime->challengeAnswer.has_value() || runtime->cancelRequested;
        },
        t.idleTimeout, waitMode);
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

}  // namespace platform::detail
