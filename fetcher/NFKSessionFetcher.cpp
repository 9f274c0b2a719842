// Creating a session fetcher: constructors, factories, the shared cookie storage and its description.
#include "fetcher/NFKSessionFetcher.h"

#include <cstdio>
#include <utility>

#include "fetcher/NFKSessionCookieStorage.h"
#include "platform/base/class_registry.h"
#include "platform/base/random.h"
#include "platform/dispatch/dispatch_group.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/net/url_parts.h"

using platform::DispatchQueue;
using platform::Url;
using platform::UrlRequest;
using platform::UrlSessionConfiguration;

// An absent host is never local; a present one is judged by the platform's localhost check alone.
bool IsLocalhost(const std::optional<std::string>& host) {
  if (!host) return false;
  return platform::isLocalhostName(*host);
}

// ---- Creation

double NFKSessionFetcher::randomMinRetryInterval() { return 1.0 + platform::randomUniform(65535) / 65535.0; }

// Callbacks and session delegate events both start on the main queue; bodyLength_ stays -1
// (unknown) unless the request already carries a body.
NFKSessionFetcher::NFKSessionFetcher(std::optional<UrlRequest> request,
                                     std::optional<UrlSessionConfiguration> configuration)
    : request_(std::move(request)),
      callbackQueue_(DispatchQueue::main()),
      sessionDelegateQueue_(callbackQueue_),
      callbackGroup_(platform::DispatchGroup::make()) {
  if (request_ && request_->httpBody()) bodyLength_ = static_cast<std::int64_t>(request_->httpBody()->size());
  // Only a given configuration touches mutableExtras, so a plain fetcher built with none keeps
  // reading the shared defaults and allocates no extra state.
  if (configuration) mutableExtras().configuration = std::move(configuration);
}

NFKSessionFetcher::Extras& NFKSessionFetcher::mutableExtras() const {
  if (!extras_) extras_ = std::make_unique<Extras>();
  return *extras_;
}

// Removing the identifier here keeps the session-identifier map from naming this fetcher once it
// is gone.
NFKSessionFetcher::~NFKSessionFetcher() { forgetSessionIdentifierForFetcherWithoutSyncCheck(); }

std::shared_ptr<NFKSessionFetcher> NFKSessionFetcher::make(std::optional<UrlRequest> request,
                                                           std::optional<UrlSessionConfiguration> configuration) {
  // make_shared needs a public constructor: this subclass adds nothing but that, so that the fetcher
  // and its reference counts take one allocation.
  struct Constructible final : NFKSessionFetcher {
    Constructible(std::optional<UrlRequest> request, std::optional<UrlSessionConfiguration> configuration)
        : NFKSessionFetcher(std::move(request), std::move(configuration)) {
      // Only this final subclass sets the flag: a subclass constructed directly keeps it false, so
      // its completions never stop the fetch inside the finish's lock and its own
      // stopFetchReleasingCallbacks still runs.
      stopIsOwn_ = true;
    }
  };
  return std::make_shared<Constructible>(std::move(request), std::move(configuration));
}

std::shared_ptr<NFKSessionFetcher> NFKSessionFetcher::fetcherWithRequest(std::optional<UrlRequest> request) {
  return make(std::move(request), std::nullopt);
}

std::shared_ptr<NFKSessionFetcher> NFKSessionFetcher::fetcherWithURL(const Url& url) {
  return fetcherWithRequest(UrlRequest(url));
}

std::shared_ptr<NFKSessionFetcher> NFKSessionFetcher::fetcherWithURLString(std::string_view urlString) {
  auto url = Url::parse(urlString);
  return url ? fetcherWithURL(*url) : fetcherWithRequest(std::nullopt);
}

std::shared_ptr<NFKSessionFetcher> NFKSessionFetcher::fetcherWithDownloadResumeData(NFKData resumeData) {
  auto fetcher = fetcherWithRequest(std::nullopt);
  // With no request, description() then reports "<download resume data>", and this comment
  // replaces the default "(No fetcher comment set)".
  fetcher->setDownloadResumeData(std::move(resumeData));
  fetcher->setComment("Resuming download");
  return fetcher;
}

// The static local is initialised once even when several threads call first, so they all get one
// jar; the heap pointer is never deleted.
const std::shared_ptr<platform::HttpCookieStorage>& NFKSessionFetcher::staticCookieStorage() {
  // Never destroyed: fetches on any thread use it, also while the program exits.
  static const auto* storage =
      new std::shared_ptr<platform::HttpCookieStorage>(std::make_shared<NFKSessionCookieStorage>());
  return *storage;
}

std::string NFKSessionFetcher::description() const {
  char address[32];
  // Formatted before taking the lock; 32 bytes hold any pointer printed with %p.
  std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
  std::lock_guard lock(lock_);
  std::string what;
  // The URL wins over resume data, which wins over the background-session label, so a resumed
  // fetch that has a request shows its URL.
  if (request_ && request_->url()) {
    what = request_->url()->absoluteString();
  } else if (extras().downloadResumeData) {
    what = "<download resume data>";
  } else if (wasCreatedFromBackgroundSession_) {
    what = "<from bg session>";
  } else {
    what = "<no request>";
  }
  return std::string("NFKSessionFetcher ") + address + " (" + what + ")";
}

std::shared_ptr<NFKFetcherSharedOperations> NFKSessionFetcher::makeFetcher(
    std::optional<platform::UrlRequest> request, std::optional<platform::UrlSessionConfiguration> configuration) {
  // With URL sessions both arguments go to a session fetcher.
  if (platform::UrlSession::isAvailable()) return make(std::move(request), std::move(configuration));
  // Without a request nothing is returned, even when the older class is registered.
  if (!request) return nullptr;
  // The registry yields null when "NFKHTTPFetcher" is not registered, and that null is returned as
  // is.
  auto older = platform::ClassRegistry::shared().create<NFKFetcherSharedOperations>("NFKHTTPFetcher");
  if (older) older->setRequest(std::move(request));
  return older;
}
