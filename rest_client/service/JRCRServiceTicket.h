// One execution of a query: the settings that apply to it (the query's execution parameters over
// the service's), the fetcher, request, result and error while it runs, and the caller's handle to
// cancel it, pause or resume its upload and read its outcome.
//
// Threads: the ticket's lock guards the cancelled flag, the fetcher and the background task, since
// cancelling comes from the caller's thread while responses are handled on the service's parse
// queue. The other fields are set by the service before the fetch and on the parse queue; every
// callback and notification of the ticket runs inside callbackGroup().
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "fetcher/NFKSessionFetcher.h"
#include "fetcher/NFKSessionFetcherService.h"
#include "platform/base/application.h"
#include "platform/base/date.h"
#include "platform/base/error.h"
#include "platform/base/executor.h"
#include "platform/base/info_dictionary.h"
#include "platform/dispatch/dispatch_group.h"
#include "platform/net/url_request.h"
#include "rest_client/objects/JRCRObject.h"
#include "rest_client/objects/JRCRObjectClassResolver.h"
#include "rest_client/queries/JRCRQuery.h"
#include "rest_client/queries/JRCRServiceExecutionParameters.h"

class JRCRService;

class JRCRServiceTicket : public std::enable_shared_from_this<JRCRServiceTicket> {
 public:
  // initWithService:executionParameters:: each setting from the parameters when set, else from
  // the service; a retry closure switches retry on.
  JRCRServiceTicket(const std::shared_ptr<JRCRService>& service,
                    const std::shared_ptr<JRCRServiceExecutionParameters>& parameters);
  virtual ~JRCRServiceTicket();
  JRCRServiceTicket(const JRCRServiceTicket&) = delete;
  JRCRServiceTicket& operator=(const JRCRServiceTicket&) = delete;

  // Stops the fetch (its completion will not run), drops the service, fetcher, closures and
  // properties and invalidates the queries. The stopped notification is posted when the started
  // one was, so that observers always see the pair.
  void cancelTicket();
  bool isCancelled() const;

  // Upload fetchers only; nothing (NO) for others.
  void pauseUpload();
  void resumeUpload();
  bool isUploadPaused() const;

  // The member query of that id when the executing query is a batch, else nothing.
  std::shared_ptr<JRCRQuery> queryForRequestID(const std::string& requestID) const;
  std::int64_t statusCode() const;

  // Posts on the default centre from the main queue, asynchronously, inside the callback group;
  // nothing when no observer of `name` is registered.
  void postNotificationOnMainThreadWithName(const std::string& name);
  // Posts the started (true) or stopped (false) notification when the call changes the state.
  void notifyStarting(bool starting);
  // A background task, named after the executing query's class, from a response until its
  // callbacks ran; begun on fetcherUIApplication() and ended on the application it was begun on.
  void startBackgroundTask();
  void endBackgroundTask();
  // The application object of background tasks: the fetcher's substitute when set, else the
  // platform's shared application.
  static std::shared_ptr<platform::Application> fetcherUIApplication();
  // Drops the upload progress and retry closures (and the fetcher's progress hook).
  void releaseTicketCallbacks();
  // Points the fetcher's send-progress hook at the service's progress callback, or clears it.
  void updateObjectFetcherProgressCallbacks();
  // "JRCRServiceTicket 0x...: {service:... fetcher:... }"; the API key and authoriser are named,
  // never shown.
  std::string description() const;

  // ---- state
  std::shared_ptr<JRCRService> service() const;
  platform::Date creationDate() const { return creationDate_; }
  std::shared_ptr<NFKSessionFetcher> objectFetcher() const;
  void setObjectFetcher(std::shared_ptr<NFKSessionFetcher> fetcher);
  std::optional<platform::UrlRequest> fetchRequest() const;
  void setFetchRequest(std::optional<platform::UrlRequest> request);
  const std::shared_ptr<platform::Executor>& callbackQueue() const { return callbackQueue_; }
  const std::shared_ptr<platform::DispatchGroup>& callbackGroup() const { return callbackGroup_; }
  const std::optional<std::string>& APIKey() const { return APIKey_; }
  std::optional<platform::Error> fetchError() const;
  void setFetchError(std::optional<platform::Error> error);
  bool hasCalledCallback() const { return hasCalledCallback_; }
  void setHasCalledCallback(bool value) { hasCalledCallback_ = value; }
  bool shouldFetchNextPages() const { return shouldFetchNextPages_; }
  void setShouldFetchNextPages(bool value) { shouldFetchNextPages_ = value; }
  std::uint64_t pagesFetchedCounter() const { return pagesFetchedCounter_; }
  void setPagesFetchedCounter(std::uint64_t count) { pagesFetchedCounter_ = count; }
  std::optional<platform::InfoDictionary> ticketProperties() const;
  std::shared_ptr<JRCRObject> postedObject() const;
  void setPostedObject(std::shared_ptr<JRCRObject> object);
  std::shared_ptr<JRCRObject> fetchedObject() const;
  void setFetchedObject(std::shared_ptr<JRCRObject> object);
  std::shared_ptr<JRCRQueryProtocol> executingQuery() const;
  void setExecutingQuery(std::shared_ptr<JRCRQueryProtocol> query);
  std::shared_ptr<JRCRQueryProtocol> originalQuery() const;
  void setOriginalQuery(std::shared_ptr<JRCRQueryProtocol> query);
  std::shared_ptr<JRCRObjectClassResolver> objectClassResolver() const;
  bool allowInsecureQueries() const { return allowInsecureQueries_; }
  std::shared_ptr<NFKSessionFetcherService> fetcherService() const;
  std::shared_ptr<NFKFetcherAuthorizationProtocol> authorizer() const;
  bool retryEnabled() const { return retryEnabled_; }
  double maxRetryInterval() const { return maxRetryInterval_; }
  JRCRServiceRetryBlock retryBlock() const;
  JRCRServiceUploadProgressBlock uploadProgressBlock() const;
  void setUploadProgressBlock(JRCRServiceUploadProgressBlock block);
  JRCRServiceTestBlock testBlock() const;
  platform::BackgroundTaskIdentifier backgroundTaskIdentifier() const;
  // Page tokens already followed in this execution: a repeated one ends automatic paging.
  bool rememberPageToken(const std::string& token);

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<JRCRService> service_;
  std::shared_ptr<NFKSessionFetcherService> fetcherService_;
  std::shared_ptr<NFKFetcherAuthorizationProtocol> authorizer_;
  std::shared_ptr<NFKSessionFetcher> objectFetcher_;
  std::optional<platform::UrlRequest> fetchRequest_;
  std::optional<platform::InfoDictionary> ticketProperties_;
  std::shared_ptr<JRCRObject> postedObject_, fetchedObject_;
  std::optional<platform::Error> fetchError_;
  std::shared_ptr<JRCRQueryProtocol> executingQuery_, originalQuery_;
  std::shared_ptr<JRCRObjectClassResolver> objectClassResolver_;
  JRCRServiceRetryBlock retryBlock_;
  JRCRServiceUploadProgressBlock uploadProgressBlock_;
  JRCRServiceTestBlock testBlock_;
  platform::BackgroundTaskIdentifier backgroundTask_ = platform::kInvalidBackgroundTask;
  std::shared_ptr<platform::Application> backgroundTaskApplication_;
  bool cancelled_ = false;
  bool needsStopNotification_ = false;
  std::vector<std::string> followedPageTokens_;

  const platform::Date creationDate_;
  const std::shared_ptr<platform::Executor> callbackQueue_;
  const std::shared_ptr<platform::DispatchGroup> callbackGroup_;
  const std::optional<std::string> APIKey_;
  const bool allowInsecureQueries_;
  bool retryEnabled_ = false;
  double maxRetryInterval_ = 0;
  std::atomic<bool> shouldFetchNextPages_{false};
  std::atomic<bool> hasCalledCallback_{false};
  std::atomic<std::uint64_t> pagesFetchedCounter_{0};
};
