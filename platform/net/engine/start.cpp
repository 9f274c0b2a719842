// Starting a transfer and each of its attempts: the URL, the timeout, the body's source, cookies.
#include <arpa/inet.h>

#include <cstdlib>
#include <string_view>

#include "platform/base/settings.h"
#include "platform/net/internal/engine_host.h"
#include "platform/net/internal/engine_text.h"
#include "platform/net/url_error.h"

namespace platform::detail {

namespace {

// "localhost" and names under it, 127.0.0.0/8 and ::1.
bool isLoopbackHost(std::string_view host) {
  if (!host.empty() && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (equalsIgnoringCase(host, "localhost") ||
      (host.size() > 10 && equalsIgnoringCase(host.substr(host.size() - 10), ".localhost")))
    return true;
  if (host == "::1") return true;
  in_addr address{};
  const std::string text(host);
  return ::inet_pton(AF_INET, text.c_str(), &address) == 1 && (ntohl(address.s_addr) >> 24) == 127;
}

}  // namespace

// ---- Starting

void Engine::Impl::start(const SessionPtr& session, const TaskPtr& task) {
  if (find(task.get())) return;
  auto runtime = SessionAccess::runtime(task);
  if (runtime->completionEmitted) return;
  Transfer* slot;
  if (auto node = spareTransfer.take()) {
    node->key() = task.get();
    slot = transfers.insert(std::move(*node)).position->second.get();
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
  t.requestsIssued = 0;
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
  // Forced offline, nothing leaves the machine: every attempt (each redirect too) to a host other
  // than this one fails as a device without a network would.
  t.forcedOffline = t.httpScheme && flagSetting("VELL_FORCE_OFFLINE");
  if (t.forcedOffline && !isLoopbackHost(t.parts.host)) {
    fail(t, makeURLError(url_error::kNotConnectedToInternet, t.url));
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

}  // namespace platform::detail
