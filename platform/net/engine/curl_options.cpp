// The libcurl options of a transfer: constant ones per handle, the rest per transfer, each set only
// when the handle holds another value.
#include <algorithm>

#include "platform/net/internal/engine_host.h"
#include "platform/net/internal/engine_text.h"

namespace platform::detail {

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

}  // namespace platform::detail
