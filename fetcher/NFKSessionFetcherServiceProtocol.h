// The interface of a session fetcher's service: admission per host, a shared URL session and the
// reports of begin and stop.
#pragma once

#include <memory>
#include <optional>

#include "platform/base/date.h"
#include "platform/base/executor.h"
#include "platform/net/url_request.h"
#include "platform/net/url_session.h"

class NFKSessionFetcher;

class NFKSessionFetcherServiceProtocol {
 public:
  virtual ~NFKSessionFetcherServiceProtocol() = default;

  // True: begin now. False: the service holds the fetcher and begins it later itself.
  virtual bool fetcherShouldBeginFetching(const std::shared_ptr<NFKSessionFetcher>& fetcher) = 0;
  virtual void fetcherDidCreateSession(const std::shared_ptr<NFKSessionFetcher>& fetcher) = 0;
  virtual void fetcherDidBeginFetching(const std::shared_ptr<NFKSessionFetcher>& fetcher) = 0;
  virtual void fetcherDidStop(const std::shared_ptr<NFKSessionFetcher>& fetcher) = 0;

  virtual std::shared_ptr<NFKSessionFetcher> fetcherWithRequest(const platform::UrlRequest& request) = 0;
  virtual bool isDelayingFetcher(const std::shared_ptr<NFKSessionFetcher>& fetcher) = 0;

  virtual std::shared_ptr<platform::UrlSession> session() = 0;
  // The shared session, or nothing when the asking fetcher is to create it.
  virtual std::shared_ptr<platform::UrlSession> sessionForFetcherCreation() = 0;
  virtual std::shared_ptr<platform::UrlSessionDelegate> sessionDelegate() = 0;
  // When the service last stopped all its fetchers.
  virtual std::optional<platform::Date> stoppedAllFetchersDate() = 0;

  virtual std::shared_ptr<platform::Executor> callbackQueue() = 0;
  virtual void setCallbackQueue(std::shared_ptr<platform::Executor> queue) = 0;
  virtual bool reuseSession() = 0;
  virtual void setReuseSession(bool reuse) = 0;
  virtual std::shared_ptr<platform::Executor> delegateQueue() = 0;
};
