// HTTP authentication challenges (Basic and Digest): offered to the delegate, whose credential the
// next attempt sends.
#include "platform/net/internal/engine_host.h"
#include "platform/net/internal/engine_text.h"
#include "platform/net/url_error.h"

namespace platform::detail {

// The first WWW-Authenticate value whose scheme is Basic or Digest sets the method and realm;
// others, such as Bearer, are skipped, and with none the method stays empty and the realm absent.
void Engine::Impl::handleChallenge(Transfer& t) {
  std::string method;
  std::optional<std::string> realm;
  for (const auto& value : t.responseHeaders.values("WWW-Authenticate")) {
    std::string_view text(value);
    // The scheme is the text before the first space; a value without a space is all scheme.
    std::string_view scheme = trim(text.substr(0, text.find(' ')));
    bool basic = equalsIgnoringCase(scheme, "basic");
    if (!basic && !equalsIgnoringCase(scheme, "digest")) continue;
    method = basic ? kAuthenticationMethodHTTPBasic : kAuthenticationMethodHTTPDigest;
    auto at = findIgnoringCase(text, "realm=");
    if (at != std::string::npos) {
      // 6 is the length of "realm=". For `Digest realm="a b", nonce=x` the quoted branch gives "a
      // b"; an unquoted realm ends at the next comma and is trimmed.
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
  // Shared by every copy of the completion, so only its first call acts and later calls return at
  // once.
  auto answered = std::make_shared<std::atomic<bool>>(false);
  emit(session, [this, session, task, challenge, answered] {
    ChallengeCompletion completion = [this, task, answered](UrlSessionAuthChallengeDisposition disposition,
                                                            std::optional<UrlCredential> credential) {
      if (answered->exchange(true)) return;
      post([this, task, disposition, credential = std::move(credential)] {
        // The task is looked up again because its transfer may have ended while the delegate
        // decided.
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
              // Counted before the next attempt, so a challenge after it reports one more earlier
              // failure.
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
      // Without a delegate the challenge is answered at once with default handling.
      completion(UrlSessionAuthChallengeDisposition::PerformDefaultHandling, std::nullopt);
    }
  });
}

}  // namespace platform::detail
