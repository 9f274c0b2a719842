// The JSON-RPC service: the settings of one API (endpoint URLs, API key and version, headers, URL
// parameters, queues, retry, paging and upload defaults, the authoriser) and the engine that sends
// JSON-RPC 2.0 calls and batches (POSTs of request objects to rpcURL) and REST-style fetches of
// JSON objects, parses each answer on the parse queue and calls back.
//
// Threads: configure the service before use; URL parameters, headers and the retry and progress
// closures may change later from any thread. Entry points return at once on the caller's thread.
// A failed fetch calls back on the fetcher's callback queue (the main queue by default). A parsed
// answer calls back on delegateQueue() when one is set, else through the run loop of the thread on
// which the answer arrived, in runLoopModes() (the common modes when none), which must keep
// turning. The callbacks of one call run in this order: the query's own completion (or each batch
// member's), the finished callback, the completion closure.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fetcher/NFKFetcherAuthorizationProtocol.h"
#include "fetcher/NFKSessionFetcherService.h"
#include "jsonrpc_client/JRCBatchQuery.h"
#include "jsonrpc_client/JRCServiceTicket.h"
#include "platform/base/executor.h"
#include "platform/base/url.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/net/url_request.h"

class NFKSessionUploadFetcher;

inline constexpr const char* kJRCServiceTicketParsingStartedNotification = "kJRCServiceTicketParsingStartedNotification";
inline constexpr const char* kJRCServiceTicketParsingStoppedNotification = "kJRCServiceTicketParsingStoppedNotification";
inline constexpr const char* kJRCETagWildcard = "*";
// The class default of the upload chunk size; stored as 4 MiB.
inline constexpr std::uint64_t kJRCStandardUploadChunkSize = UINT64_MAX;
// Passed as a result class: the answer's "kind" chooses the class.
inline constexpr const JRCRClass* kJRCUseRegisteredClass = nullptr;

class JRCService : public std::enable_shared_from_this<JRCService> {
 protected:
  struct ConstructionKey {};

 public:
  // init: a concurrent parse queue, a fetcher service, the class's default upload chunk size.
  template <class T = JRCService>
  static std::shared_ptr<T> make() {
    auto made = std::make_shared<T>(ConstructionKey{});
    made->setServiceUploadChunkSize(made->defaultServiceUploadChunkSize());
    return made;
  }
  explicit JRCService(ConstructionKey);
  virtual ~JRCService() = default;
  JRCService(const JRCService&) = delete;
  JRCService& operator=(const JRCService&) = delete;

  // ---- What a subclass may override
  // The ticket of one execution (ticketClass).
  virtual std::shared_ptr<JRCServiceTicket> makeTicket();
  virtual std::uint64_t defaultServiceUploadChunkSize() const { return kJRCStandardUploadChunkSize; }

  // ---- Settings
  bool shouldFetchNextPages() const { return shouldFetchNextPages_; }
  void setShouldFetchNextPages(bool value) { shouldFetchNextPages_ = value; }
  bool isRetryEnabled() const { return retryEnabled_; }
  void setRetryEnabled(bool value) { retryEnabled_ = value; }
  // JSON-RPC: "key" inside "params"; REST: the URL parameter "key". Never shown in descriptions.
  std::optional<std::string> APIKey() const { return APIKey_; }
  void setAPIKey(std::optional<std::string> key) { APIKey_ = std::move(key); }
  // Held by the fetcher service.
  std::shared_ptr<NFKFetcherAuthorizationProtocol> authorizer() const { return fetcherService_->authorizer(); }
  void setAuthorizer(std::shared_ptr<NFKFetcherAuthorizationProtocol> authorizer) {
    fetcherService_->setAuthorizer(std::move(authorizer));
  }
  JRCServiceRetryBlock retryBlock() const;
  void setRetryBlock(JRCServiceRetryBlock block);
  double maxRetryInterval() const { return maxRetryInterval_; }
  void setMaxRetryInterval(double seconds) { maxRetryInterval_ = seconds; }
  // When set, calls are simulated instead of sent.
  JRCServiceTestBlock testBlock() const { return testBlock_; }
  void setTestBlock(JRCServiceTestBlock block) { testBlock_ = std::move(block); }
  // Default ticket properties, copied into every new ticket.
  std::optional<platform::InfoDictionary> serviceProperties() const { return serviceProperties_; }
  void setServiceProperties(std::optional<platform::InfoDictionary> properties) {
    serviceProperties_ = std::move(properties);
  }
  void setServiceProperty(std::optional<std::any> value, const std::string& key);
  std::optional<std::any> servicePropertyForKey(const std::string& key) const;
  void setServiceUserData(std::optional<std::any> value) { setServiceProperty(std::move(value), "_userData"); }
  std::optional<std::any> serviceUserData() const { return servicePropertyForKey("_userData"); }
  const JRCSurrogates& surrogates() const { return surrogates_; }
  void setSurrogates(JRCSurrogates surrogates) { surrogates_ = std::move(surrogates); }
  // Always true.
  bool shouldFetchInBackground() const { return true; }
  // When set, parsed answers call back as blocks on it.
  std::shared_ptr<platform::Executor> delegateQueue() const { return delegateQueue_; }
  void setDelegateQueue(std::shared_ptr<platform::Executor> queue) { delegateQueue_ = std::move(queue); }
  std::optional<std::vector<std::string>> runLoopModes() const { return runLoopModes_; }
  void setRunLoopModes(std::optional<std::vector<std::string>> modes) { runLoopModes_ = std::move(modes); }
  // Lets fetches use plain "http" and localhost.
  bool allowInsecureQueries() const { return allowInsecureQueries_; }
  void setAllowInsecureQueries(bool value) { allowInsecureQueries_ = value; }
  std::optional<std::string> userAgentAddition() const { return userAgentAddition_; }
  void setUserAgentAddition(std::optional<std::string> text) { userAgentAddition_ = std::move(text); }
  std::optional<std::string> userAgent() const { return userAgent_; }
  // Stores the cleaned text.
  void setUserAgent(std::optional<std::string> userAgent);
  void setExactUserAgent(std::optional<std::string> userAgent) { userAgent_ = std::move(userAgent); }
  // The User-Agent every request carries.
  std::string requestUserAgent() const;
  // Answers are parsed as blocks on it; nullptr parses on the thread that received the answer.
  std::shared_ptr<platform::DispatchQueue> parseQueue() const { return parseQueue_; }
  void setParseQueue(std::shared_ptr<platform::DispatchQueue> queue) { parseQueue_ = std::move(queue); }
  const std::shared_ptr<NFKSessionFetcherService>& fetcherService() const { return fetcherService_; }
  void setFetcherService(std::shared_ptr<NFKSessionFetcherService> service) { fetcherService_ = std::move(service); }
  // REST bodies are sent as {"data": ...} and answers read from their "data".
  bool isRESTDataWrapperRequired() const { return RESTDataWrapperRequired_; }
  void setIsRESTDataWrapperRequired(bool value) { RESTDataWrapperRequired_ = value; }
  std::optional<JRCStringDictionary> urlQueryParameters() const;
  void setURLQueryParameters(std::optional<JRCStringDictionary> parameters);
  std::optional<JRCStringDictionary> additionalHTTPHeaders() const;
  void setAdditionalHTTPHeaders(std::optional<JRCStringDictionary> headers);
  // Sent as "apiVersion" of every JSON-RPC request object when not empty.
  std::optional<std::string> apiVersion() const { return apiVersion_; }
  void setApiVersion(std::optional<std::string> version) { apiVersion_ = std::move(version); }
  std::optional<platform::Url> rpcURL() const { return rpcURL_; }
  void setRpcURL(std::optional<platform::Url> url) { rpcURL_ = std::move(url); }
  std::optional<platform::Url> rpcUploadURL() const { return rpcUploadURL_; }
  void setRpcUploadURL(std::optional<platform::Url> url) { rpcUploadURL_ = std::move(url); }
  // The all-ones value stores 4 MiB.
  std::uint64_t serviceUploadChunkSize() const { return serviceUploadChunkSize_; }
  void setServiceUploadChunkSize(std::uint64_t bytes);
  JRCServiceUploadProgressBlock uploadProgressBlock() const;
  void setUploadProgressBlock(JRCServiceUploadProgressBlock block);
  // Always 1.
  std::int64_t cookieStorageMethod() const { return 1; }

  // ---- Queries
  // A batch is executed as it is; any other query as a copy.
  std::shared_ptr<JRCServiceTicket> executeQuery(const std::shared_ptr<JRCQueryProtocol>& query,
                                                 JRCServiceCompletionHandler completion);
  // The same, calling (target->*method)(ticket, object, error); the target is held until then.
  template <class Target>
  std::shared_ptr<JRCServiceTicket> executeQuery(
      const std::shared_ptr<JRCQueryProtocol>& query, std::shared_ptr<Target> target,
      void (Target::*method)(const std::shared_ptr<JRCServiceTicket>&, const std::shared_ptr<JRCRObject>&,
                             const std::optional<platform::Error>&)) {
    return executeQuery(query, finishedCallback(std::move(target), method), nullptr);
  }
  std::shared_ptr<JRCServiceTicket> executeQuery(const std::shared_ptr<JRCQueryProtocol>& query,
                                                 JRCServiceCompletionHandler finished,
                                                 JRCServiceCompletionHandler completion);
  // Nothing when the batch is empty, a member lacks a method name or request id, two members
  // share a request id, or the body cannot be written.
  std::shared_ptr<JRCServiceTicket> executeBatchQuery(const std::shared_ptr<JRCBatchQuery>& batch,
                                                      JRCServiceCompletionHandler finished,
                                                      JRCServiceCompletionHandler completion,
                                                      std::shared_ptr<JRCServiceTicket> ticket);

  // ---- JSON-RPC calls: nothing for an empty method name, a body that cannot be written or no URL.
  std::shared_ptr<JRCServiceTicket> fetchObjectWithMethodNamed(
      const std::string& methodName, const JRCRClass* objectClass, std::shared_ptr<platform::json::Object> parameters,
      std::shared_ptr<JRCRObject> bodyObject, std::optional<std::string> requestID,
      const std::optional<JRCStringDictionary>& urlQueryParameters, JRCServiceCompletionHandler finished,
      JRCServiceCompletionHandler completion, const std::shared_ptr<JRCQuery>& executingQuery,
      std::shared_ptr<JRCServiceTicket> ticket);
  std::shared_ptr<JRCServiceTicket> fetchObjectWithMethodNamed(const std::string& methodName,
                                                               std::shared_ptr<platform::json::Object> parameters,
                                                               const JRCRClass* objectClass,
                                                               JRCServiceCompletionHandler completion);
  std::shared_ptr<JRCServiceTicket> fetchObjectWithMethodNamed(const std::string& methodName,
                                                               std::shared_ptr<platform::json::Object> parameters,
                                                               std::shared_ptr<JRCRObject> insertingObject,
                                                               const JRCRClass* objectClass,
                                                               JRCServiceCompletionHandler completion);

  // ---- REST-style fetches: nothing without a URL. A nil method means GET.
  std::shared_ptr<JRCServiceTicket> fetchObjectWithURL(const std::optional<platform::Url>& url,
                                                       const JRCRClass* objectClass,
                                                       const std::shared_ptr<JRCRObject>& bodyObject,
                                                       std::optional<std::string> ETag,
                                                       std::optional<std::string> httpMethod, bool mayAuthorize,
                                                       JRCServiceCompletionHandler finished,
                                                       JRCServiceCompletionHandler completion,
                                                       std::shared_ptr<JRCServiceTicket> ticket);
  std::shared_ptr<JRCServiceTicket> fetchObjectWithURL(const platform::Url& url, const JRCRClass* objectClass,
                                                       JRCServiceCompletionHandler completion);
  std::shared_ptr<JRCServiceTicket> fetchPublicObjectWithURL(const platform::Url& url, const JRCRClass* objectClass,
                                                             JRCServiceCompletionHandler completion);
  // POST of the object (its "etag" as the ETag), the answer built as the object's class.
  std::shared_ptr<JRCServiceTicket> fetchObjectByInsertingObject(const std::shared_ptr<JRCRObject>& object,
                                                                 const platform::Url& url,
                                                                 JRCServiceCompletionHandler completion);
  // PUT, likewise.
  std::shared_ptr<JRCServiceTicket> fetchObjectByUpdatingObject(const std::shared_ptr<JRCRObject>& object,
                                                                const platform::Url& url,
                                                                JRCServiceCompletionHandler completion);
  std::shared_ptr<JRCServiceTicket> deleteResourceURL(const platform::Url& url, std::optional<std::string> ETag,
                                                      JRCServiceCompletionHandler completion);

  // ---- Requests
  platform::UrlRequest requestForURL(const platform::Url& url, const std::optional<std::string>& ETag,
                                     const std::optional<std::string>& httpMethod) const;
  // The request of every fetch: the base request, the style's Accept, Content-Type and
  // Cache-Control, then the service's and the given headers. The body object's "etag" stands in
  // for a missing ETag.
  platform::UrlRequest objectRequestForURL(const platform::Url& url, const std::shared_ptr<JRCRObject>& object,
                                           std::optional<std::string> ETag, const std::optional<std::string>& httpMethod,
                                           bool isREST, const std::optional<JRCStringDictionary>& additionalHeaders) const;
  // The JSON-RPC request object of one call.
  std::shared_ptr<platform::json::Object> rpcPayloadForMethodNamed(const std::string& methodName,
                                                                   const std::shared_ptr<platform::json::Object>& parameters,
                                                                   const std::shared_ptr<JRCRObject>& bodyObject,
                                                                   const std::string& requestID) const;

  // ---- The fetch core every entry point ends in
  std::shared_ptr<JRCServiceTicket> fetchObjectWithURL(
      const std::optional<platform::Url>& url, const JRCRClass* objectClass, const std::shared_ptr<JRCRObject>& bodyObject,
      std::shared_ptr<const platform::Bytes> dataToPost, const std::optional<std::string>& ETag,
      const std::optional<std::string>& httpMethod, bool mayAuthorize, bool isREST,
      JRCServiceCompletionHandler finished, JRCServiceCompletionHandler completion,
      const std::shared_ptr<JRCQueryProtocol>& executingQuery, std::shared_ptr<JRCServiceTicket> ticket);
  // The resumable upload fetcher of an upload call; the slug goes into "Slug".
  std::shared_ptr<NFKSessionUploadFetcher> uploadFetcherWithRequest(
      const platform::UrlRequest& request, const std::shared_ptr<NFKSessionFetcherService>& fetcherService,
      const JRCUploadParameters& params) const;
  // Calls the ticket's upload progress closure.
  static void invokeProgressCallbackForTicket(const std::shared_ptr<JRCServiceTicket>& ticket, std::uint64_t delivered,
                                              std::uint64_t total);
  // The batch members' own completions, in order: the whole batch's error, else each member's
  // failure, success, or error -3000 for a member without an answer.
  static void invokeBatchCompletionsWithTicket(const std::shared_ptr<JRCServiceTicket>& ticket,
                                               const JRCBatchQuery& batchQuery,
                                               const std::shared_ptr<JRCBatchResult>& batchResult,
                                               const std::optional<platform::Error>& error);

  // ---- Paging
  // The query of the next page, or nullptr.
  std::shared_ptr<JRCQueryProtocol> nextPageQueryForQuery(const std::shared_ptr<JRCQueryProtocol>& query,
                                                          const std::shared_ptr<JRCRObject>& result,
                                                          const std::shared_ptr<JRCServiceTicket>& ticket);
  // Starts the next page on the ticket; false when it did not (page limit, or no request).
  bool fetchNextPageWithQuery(const std::shared_ptr<JRCQueryProtocol>& query, JRCServiceCompletionHandler finished,
                              JRCServiceCompletionHandler completion, const std::shared_ptr<JRCServiceTicket>& ticket);
  static std::shared_ptr<JRCRObject> mergedNewResultObject(const std::shared_ptr<JRCRObject>& newResult,
                                                           const std::shared_ptr<JRCRObject>& oldResult,
                                                           const std::shared_ptr<JRCQueryProtocol>& query);

  // ---- Test support
  // A service answering every call with `object` and `error`, without network.
  static std::shared_ptr<JRCService> mockServiceWithFakedObject(std::shared_ptr<JRCRObject> object,
                                                                std::optional<platform::Error> error);
  // Turns the calling thread's run loop until the ticket has called back or `timeoutSeconds`
  // pass; true when there is no error. A wait that runs out gives error -3001.
  static bool waitForTicket(const std::shared_ptr<JRCServiceTicket>& ticket, double timeoutSeconds,
                            std::shared_ptr<JRCRObject>* fetchedObject, std::optional<platform::Error>* error);
  // The byte count a simulated upload reports: the body plus the upload's data or file.
  static std::uint64_t simulatedUploadLengthForQuery(const JRCQueryProtocol* query,
                                                     const std::shared_ptr<const platform::Bytes>& dataToPost);

 private:
  friend struct JRCServiceEngine;

  template <class Target>
  static JRCServiceCompletionHandler finishedCallback(
      std::shared_ptr<Target> target, void (Target::*method)(const std::shared_ptr<JRCServiceTicket>&,
                                                             const std::shared_ptr<JRCRObject>&,
                                                             const std::optional<platform::Error>&)) {
    return [target, method](const std::shared_ptr<JRCServiceTicket>& ticket, const std::shared_ptr<JRCRObject>& object,
                            const std::optional<platform::Error>& error) {
      if (target && method) ((*target).*method)(ticket, object, error);
    };
  }
  // The fetch core, with the request id a single JSON-RPC call's answer must carry.
  std::shared_ptr<JRCServiceTicket> startFetch(
      const std::optional<platform::Url>& url, const JRCRClass* objectClass, const std::shared_ptr<JRCRObject>& bodyObject,
      std::shared_ptr<const platform::Bytes> dataToPost, const std::optional<std::string>& ETag,
      const std::optional<std::string>& httpMethod, bool mayAuthorize, bool isREST,
      JRCServiceCompletionHandler finished, JRCServiceCompletionHandler completion,
      const std::shared_ptr<JRCQueryProtocol>& executingQuery, std::shared_ptr<JRCServiceTicket> ticket,
      std::optional<std::string> requestID);
  void simulateFetchWithTicket(const std::shared_ptr<JRCServiceTicket>& ticket, const JRCServiceTestBlock& testBlock,
                               const std::shared_ptr<const platform::Bytes>& dataToPost,
                               JRCServiceCompletionHandler finished, JRCServiceCompletionHandler completion);

  bool shouldFetchNextPages_ = false;
  bool retryEnabled_ = false;
  std::optional<std::string> APIKey_;
  double maxRetryInterval_ = 0;
  JRCServiceTestBlock testBlock_;
  std::optional<platform::InfoDictionary> serviceProperties_;
  JRCSurrogates surrogates_;
  std::shared_ptr<platform::Executor> delegateQueue_;
  std::optional<std::vector<std::string>> runLoopModes_;
  bool allowInsecureQueries_ = false;
  std::optional<std::string> userAgentAddition_, userAgent_;
  std::shared_ptr<platform::DispatchQueue> parseQueue_;
  std::shared_ptr<NFKSessionFetcherService> fetcherService_;
  bool RESTDataWrapperRequired_ = false;
  std::optional<std::string> apiVersion_;
  std::optional<platform::Url> rpcURL_, rpcUploadURL_;
  std::uint64_t serviceUploadChunkSize_ = 4194304;

  mutable std::mutex atomicMutex_;  // the four settings below
  std::optional<JRCStringDictionary> urlQueryParameters_;
  std::optional<JRCStringDictionary> additionalHTTPHeaders_;
  JRCServiceRetryBlock retryBlock_;
  JRCServiceUploadProgressBlock uploadProgressBlock_;
};
