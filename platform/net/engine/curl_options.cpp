// The libcurl options of a transfer: constant ones per handle, the rest per transfer, each set only
// when the handle holds another value.
#include <algorithm>

#include "platform/net/internal/curl_check.h"
#include "platform/net/internal/engine_host.h"
#include "platform/net/internal/engine_text.h"

namespace platform::detail {

bool Engine::Impl::setConstantOptions(CurlOptionSetter& options) {
  options.set(CURLOPT_NOSIGNAL, 1L);
  options.set(CURLOPT_FOLLOWLOCATION, 0L);  // redirects go to the delegate
  options.set(CURLOPT_HEADERFUNCTION, &Impl::onHeader);
  options.set(CURLOPT_WRITEFUNCTION, &Impl::onWrite);
  options.set(CURLOPT_XFERINFOFUNCTION, &Impl::onProgress);
  // TLS: the certificate chain and host name are checked in onVerify, not by libcurl, against no
  // CA file of libcurl's.
  options.set(CURLOPT_SSL_VERIFYPEER, 1L);
  options.set(CURLOPT_SSL_VERIFYHOST, 0L);
  options.set(CURLOPT_CAINFO, nullptr);
  options.set(CURLOPT_CAPATH, nullptr);
  options.set(CURLOPT_SSL_SESSIONID_CACHE, 0L);
  options.set(CURLOPT_SSL_CTX_FUNCTION, &Impl::onSslContext);
  options.set(CURLOPT_PREREQFUNCTION, &Impl::onRequestIssued);
  return options.ok();
}

bool Engine::Impl::resetHandle(CURL* easy, HandleOptions& options) {
  CurlOptionSetter setter(easy);
  // The pool is let go of first, so that a reset handle holds none whichever way libcurl treats
  // it on a reset.
  if (options.share) setter.set(CURLOPT_SHARE, static_cast<CURLSH*>(nullptr));
  curl_easy_reset(easy);
  options.forget();
  return setConstantOptions(setter);
}

void Engine::Impl::configure(Transfer& t, const std::optional<std::vector<HttpCookie>>& cookies) {
  // Whatever fails below fails the transfer; its handle is then reset before another takes it.
  auto refuse = [this, &t](const CurlOptionSetter& failed) {
    t.handleNeedsReset = true;
    fail(t, *failed.error(t.url));
  };
  std::optional<PooledHandle> idle = t.easy ? std::nullopt : idleHandles.take();
  if (idle) {
    t.easy = idle->easy;
    t.easyOptions = std::move(idle->options);
  } else if (!t.easy) {
    t.easy = curl_easy_init();
    t.easyOptions.forget();
    CurlOptionSetter setter(t.easy);
    if (!t.easy) setter.noteFailure("libcurl could not make a handle", CURLE_OUT_OF_MEMORY);
    if (!t.easy || !setConstantOptions(setter)) return refuse(setter);
  } else if (!resetHandle(t.easy, t.easyOptions)) {
    CurlOptionSetter setter(nullptr);
    setter.noteFailure("libcurl refused the options every transfer sets", CURLE_UNKNOWN_OPTION);
    return refuse(setter);
  }
  CURL* easy = t.easy;
  CurlOptionSetter options(easy);
  {
    auto delegate = t.session->delegate();
    t.trustByEvaluation = !delegate || delegate->answersServerTrustByDefault(t.session, t.task);
  }
  CURLSH* share = connectionPoolFor(t, options);
  if (!share) return refuse(options);
  // Options per transfer, each set only when the handle holds another value. A value libcurl
  // refuses is remembered as unknown (and fails the transfer), so that the next one sets it again.
  HandleOptions& set = t.easyOptions;
  auto setLong = [&options](CURLoption option, long& held, long value) {
    if (held == value) return;
    held = options.set(option, value) ? value : -1;
  };
  if (set.share != share) {
    // TLS sessions are kept and resumed in the shared pool only (a resumed session skips the
    // certificate check): the option goes with the pool.
    const bool attached = options.set(CURLOPT_SHARE, share);
    set.share = attached ? share : nullptr;
    if (attached) options.set(CURLOPT_SSL_SESSIONID_CACHE, share == sharedPool ? 1L : 0L);
  }
  if (set.url != t.url) {
    if (options.set(CURLOPT_URL, t.url.c_str())) {
      set.url = t.url;
    } else {
      set.url.clear();
    }
  }
  if (set.protocols != t.parts.scheme) {
    if (options.set(CURLOPT_PROTOCOLS_STR, t.parts.scheme.c_str())) {
      set.protocols = t.parts.scheme;
    } else {
      set.protocols.clear();
    }
  }
  if (set.user != &t) {
    bool all = options.set(CURLOPT_PRIVATE, &t);
    all = options.set(CURLOPT_HEADERDATA, &t) && all;
    all = options.set(CURLOPT_WRITEDATA, &t) && all;
    all = options.set(CURLOPT_XFERINFODATA, &t) && all;
    all = options.set(CURLOPT_SSL_CTX_DATA, &t) && all;
    all = options.set(CURLOPT_PREREQDATA, &t) && all;
    set.user = all ? &t : nullptr;
  }
  // The progress callback reports only body bytes sent: a transfer without a body goes without it.
  setLong(CURLOPT_NOPROGRESS, set.noProgress, t.bodyData || t.bodyStream ? 0L : 1L);
  setLong(CURLOPT_CONNECTTIMEOUT_MS, set.connectTimeoutMs, static_cast<long>(t.idleTimeout * 1000));
  setLong(CURLOPT_TIMEOUT_MS, set.timeoutMs,
          static_cast<long>(std::min(t.session->configuration().timeoutIntervalForResource(), 2.0e6) * 1000));

  // A proxy named in the environment (https_proxy, all_proxy, no_proxy...) is used as the device's
  // proxy setting would be, except forced offline, where nothing may leave the machine: not even a
  // loopback request goes through a proxy then. An empty proxy name is libcurl's "no proxy at all".
  const auto proxy = t.forcedOffline ? HandleOptions::Proxy::None : HandleOptions::Proxy::FromEnvironment;
  if (set.proxy != proxy) {
    set.proxy = options.set(CURLOPT_PROXY, proxy == HandleOptions::Proxy::None ? "" : nullptr)
                    ? proxy
                    : HandleOptions::Proxy::Unset;
  }

  // TLS: 1.2 or later (the session's minimum); the verification itself is set per handle.
  long tls = t.session->configuration().tlsMinimumSupportedProtocolVersion() == TlsProtocolVersion::TLSv13
                 ? CURL_SSLVERSION_TLSv1_3
                 : CURL_SSLVERSION_TLSv1_2;
  setLong(CURLOPT_SSLVERSION, set.sslVersion, tls);

  const std::string& methodText = t.request->httpMethod();
  std::string_view method = methodText;
  const bool isGet = sameText(method, "GET");
  const bool hasBody = t.bodyData || t.bodyStream;
  // A PUT or PATCH without a body says that it has none, as a POST does (libcurl sends the POST's):
  // HTTP asks it of methods whose requests carry content, and a server may otherwise wait for a
  // body until it gives up on the connection.
  const bool announceNoBody = !hasBody && (sameText(method, "PUT") || sameText(method, "PATCH"));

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
    // lacks (the first spelling of a name), then the Expect suppression and the length of no body;
    // no merged copy is needed. The same pass notes whether either set names Expect,
    // Content-Length or Accept-Encoding.
    bool hasExpect = false;
    bool hasLength = false;
    hasAcceptEncoding = false;
    auto note = [&](std::string_view name) {
      hasExpect = hasExpect || equalsIgnoringCase(name, "Expect");
      hasLength = hasLength || equalsIgnoringCase(name, "Content-Length");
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
    if (announceNoBody && !hasLength) appendLine("Content-Length", "0");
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
    if (announceNoBody && !headers.contains("Content-Length")) appendLine("Content-Length", "0");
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
    HeaderList list;
    for (std::size_t i = 0; i < lineCount; ++i) {
      // curl_slist_append copies the line; on a failure it leaves the list as it was, and the
      // request would go out without a field it was given.
      curl_slist* longer = curl_slist_append(list.get(), headerLines[i].c_str());
      if (!longer) {
        options.noteFailure("libcurl could not hold the request's header fields", CURLE_OUT_OF_MEMORY);
        return refuse(options);
      }
      (void)list.release();
      list.reset(longer);
    }
    if (!options.set(CURLOPT_HTTPHEADER, list.get())) return refuse(options);
    set.headers = std::move(list);
  }
  // Either way: a handle taken without a reset may still carry the previous transfer's "".
  auto encoding = hasAcceptEncoding ? HandleOptions::AcceptEncoding::Default : HandleOptions::AcceptEncoding::Every;
  if (set.acceptEncoding != encoding) {
    set.acceptEncoding = options.set(CURLOPT_ACCEPT_ENCODING, hasAcceptEncoding ? nullptr : "")
                             ? encoding
                             : HandleOptions::AcceptEncoding::Unset;
  }

  // Method and body.
  if (hasBody) {
    options.set(CURLOPT_POST, 1L);
    if (t.bodyData) {
      options.set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.bodyData->size()));
      options.set(CURLOPT_POSTFIELDS, t.bodyData->empty() ? "" : reinterpret_cast<const char*>(t.bodyData->data()));
    } else {
      if (t.bodyStream->streamStatus() == StreamStatus::NotOpen) t.bodyStream->open();
      options.set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.bodyLength));
      options.set(CURLOPT_READFUNCTION, &Impl::onRead);
      options.set(CURLOPT_READDATA, &t);
    }
    if (!sameText(method, "POST")) options.set(CURLOPT_CUSTOMREQUEST, methodText.c_str());
  } else if (isGet) {
    if (!set.httpGet) set.httpGet = options.set(CURLOPT_HTTPGET, 1L);
  } else if (sameText(method, "HEAD")) {
    options.set(CURLOPT_NOBODY, 1L);
  } else if (sameText(method, "POST")) {
    options.set(CURLOPT_POST, 1L);
    options.set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
    options.set(CURLOPT_POSTFIELDS, "");
  } else {
    options.set(CURLOPT_CUSTOMREQUEST, methodText.c_str());
  }
  if (hasBody) SessionAccess::addBytesSent(*t.task, 0, t.bodyLength);

  bool withCredential = t.credential && t.credential->user() && t.credential->password();
  // Every option above except the method's and the body's holds this transfer's value (set now or
  // before), and the handle's own ones stay as setConstantOptions left them. After a plain GET
  // (HTTPGET only, which is libcurl's default method) with no credential, the next transfer thus
  // gives all that this one set its own value, and the handle needs no reset between them.
  t.handleNeedsReset = hasBody || !isGet || withCredential;
  if (withCredential) {
    options.set(CURLOPT_HTTPAUTH,
                     t.challengeMethod == kAuthenticationMethodHTTPDigest ? CURLAUTH_DIGEST : CURLAUTH_BASIC);
    options.set(CURLOPT_USERNAME, t.credential->user()->c_str());
    options.set(CURLOPT_PASSWORD, t.credential->password()->c_str());
  }

  if (!options.ok()) return refuse(options);

  t.lastActivity = SteadyClock::now();
  if (CURLMcode code = curl_multi_add_handle(multi, easy); code != CURLM_OK) {
    options.noteFailure(std::string("libcurl could not start the transfer: ") + curl_multi_strerror(code), code);
    return refuse(options);
  }
  t.inMulti = true;
  if (t.suspended) {
    t.handleNeedsReset = true;
    pauseTransfer(t, CURLPAUSE_ALL);
  }
}

}  // namespace platform::detail
