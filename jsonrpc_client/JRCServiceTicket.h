// One execution of a call of the JSON-RPC service: the settings that apply to it (copied from the
// service when the ticket is made), the fetcher, the result and the error while it runs, and the
// caller's handle to cancel it, pause or resume its upload, read its outcome and carry its own
// data.
//
// Threads: the ticket's lock guards every field, so the parse stage (on the service's parse queue)
// and cancelTicket (on the caller's thread) may meet; callers read the outcome after the callbacks.
#pragma once

#include <any>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "fetcher/NFKSessionFetcher.h"
#include "jsonrpc_client/JRCQuery.h"
#include "platform/base/info_dictionary.h"

class JRCService;
struct JRCFetchState;

// (ticket, suggested-will-retry, error) → retry or not.
using JRCServiceRetryBlock = std::function<bool(const std::shared_ptr<JRCServiceTicket>& ticket, bool suggestedWillRetry,
                                                const std::optional<platform::Error>& error)>;
// (ticket, bytes delivered so far, total bytes).
using JRCServiceUploadProgressBlock =
    std::function<void(const std::shared_ptr<JRCServiceTicket>& ticket, std::uint64_t delivered, std::uint64_t total)>;

// The parsing of one answer on the parse queue; cancelling makes it stop before it delivers.
struct JRCParseOperation {
  std::atomic<bool> cancelled{false};
};

class JRCServiceTicket : public std::enable_shared_from_this<JRCServiceTicket> {
 public:
  // Takes from the service, now: the service, a copy of its properties, its surrogates, retry
  // switch, retry closure, retry cap, paging switch, API key and upload progress closure.
  static std::shared_ptr<JRCServiceTicket> ticketForService(const std::shared_ptr<JRCService>& service);
  explicit JRCServiceTicket(const std::shared_ptr<JRCService>& service);
  virtual ~JRCServiceTicket() = default;
  JRCServiceTicket(const JRCServiceTicket&) = delete;
  JRCServiceTicket& operator=(const JRCServiceTicket&) = delete;

  // Stops the parse and the fetch, drops the fetcher, properties, closures and service, and tells
  // the executing query its execution stopped. No callback follows.
  void cancelTicket();
  bool isCancelled() const;

  // Upload fetchers only; nothing (NO) otherwise.
  void pauseUpload();
  void resumeUpload();
  bool isUploadPaused() const;

  // The member of that id when the executing query is a batch, else nullptr.
  std::shared_ptr<JRCQuery> queryForRequestID(const std::string& requestID) const;
  std::int64_t statusCode() const;
  // Points the fetcher's send-progress hook at the service's progress callback, or clears it.
  void updateObjectFetcherProgressCallbacks();
  // "JRCServiceTicket 0x...: {service:... devKey:set authorizer:... fetcher:... }"; the API key is
  // named, never shown.
  std::string description() const;

  // ---- caller data
  void setProperty(std::optional<std::any> value, const std::string& key);
  std::optional<std::any> propertyForKey(const std::string& key) const;
  platform::InfoDictionary properties() const;
  void setProperties(platform::InfoDictionary properties);
  void setUserData(std::optional<std::any> value) { setProperty(std::move(value), "_userData"); }
  std::optional<std::any> userData() const { return propertyForKey("_userData"); }

  // ---- state
  std::shared_ptr<JRCService> service() const;
  JRCSurrogates surrogates() const;
  void setSurrogates(JRCSurrogates surrogates);
  std::shared_ptr<NFKSessionFetcher> objectFetcher() const;
  void setObjectFetcher(std::shared_ptr<NFKSessionFetcher> fetcher);
  bool shouldFetchNextPages() const;
  void setShouldFetchNextPages(bool value);
  bool isRetryEnabled() const;
  void setRetryEnabled(bool value);
  double maxRetryInterval() const;
  void setMaxRetryInterval(double seconds);
  JRCServiceRetryBlock retryBlock() const;
  void setRetryBlock(JRCServiceRetryBlock block);
  JRCServiceUploadProgressBlock uploadProgressBlock() const;
  void setUploadProgressBlock(JRCServiceUploadProgressBlock block);
  std::shared_ptr<JRCRObject> postedObject() const;
  void setPostedObject(std::shared_ptr<JRCRObject> object);
  std::shared_ptr<JRCRObject> fetchedObject() const;
  void setFetchedObject(std::shared_ptr<JRCRObject> object);
  std::shared_ptr<JRCQueryProtocol> executingQuery() const;
  void setExecutingQuery(std::shared_ptr<JRCQueryProtocol> query);
  std::shared_ptr<JRCQueryProtocol> originalQuery() const;
  void setOriginalQuery(std::shared_ptr<JRCQueryProtocol> query);
  std::optional<platform::Error> fetchError() const;
  void setFetchError(std::optional<platform::Error> error);
  bool hasCalledCallback() const { return hasCalledCallback_; }
  void setHasCalledCallback(bool value) { hasCalledCallback_ = value; }
  std::uint64_t pagesFetchedCounter() const { return pagesFetchedCounter_; }
  void setPagesFetchedCounter(std::uint64_t count) { pagesFetchedCounter_ = count; }
  std::optional<std::string> APIKey() const;
  bool isREST() const { return isREST_; }
  void setIsREST(bool value) { isREST_ = value; }
  std::shared_ptr<JRCParseOperation> parseOperation() const;
  void setParseOperation(std::shared_ptr<JRCParseOperation> operation);
  // The state of the fetch in flight, dropped when the ticket is cancelled.
  std::shared_ptr<JRCFetchState> fetchState() const;
  void setFetchState(std::shared_ptr<JRCFetchState> state);

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<JRCService> service_;
  std::optional<platform::InfoDictionary> properties_;
  JRCSurrogates surrogates_;
  std::shared_ptr<NFKSessionFetcher> objectFetcher_;
  bool shouldFetchNextPages_ = false;
  bool retryEnabled_ = false;
  double maxRetryInterval_ = 0;
  JRCServiceRetryBlock retryBlock_;
  JRCServiceUploadProgressBlock uploadProgressBlock_;
  std::shared_ptr<JRCRObject> postedObject_, fetchedObject_;
  std::shared_ptr<JRCQueryProtocol> executingQuery_, originalQuery_;
  std::optional<platform::Error> fetchError_;
  std::optional<std::string> APIKey_;
  std::shared_ptr<JRCParseOperation> parseOperation_;
  std::shared_ptr<JRCFetchState> fetchState_;
  bool cancelled_ = false;
  std::atomic<bool> hasCalledCallback_{false};
  std::atomic<std::uint64_t> pagesFetchedCounter_{0};
  std::atomic<bool> isREST_{false};
};
