// The REST service: the settings of one API (root URL and paths, API key, extra headers and URL
// parameters, queues, retry and paging defaults, upload chunk size, the authoriser) and the engine
// that turns a query into an HTTPS request through the session fetcher, parses the JSON answer into
// typed objects on the service's parse queue and hands the result to the callbacks on the callback
// queue. Each execution is a ticket (JRCRServiceTicket.h).
//
// Threads: configure the service once before use; the header, URL-parameter and retry-block
// settings may change later from any thread. Execute calls return at once on the caller's thread.
// Responses are parsed one at a time on parseQueue(); completions, retry decisions and progress run
// on the ticket's callback queue (main by default) inside the ticket's callback group.
//
// Subclasses (an API's own service) override kindStringToClassMap() and may override makeTicket()
// and defaultServiceUploadChunkSize(); they are made with JRCRService::make<Subclass>().
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fetcher/NFKFetcherAuthorizationProtocol.h"
#include "fetcher/NFKSessionFetcherService.h"
#include "platform/base/bytes.h"
#include "platform/base/error.h"
#include "platform/base/executor.h"
#include "platform/base/url.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/net/url_request.h"
#include "rest_client/objects/JRCRObjectClassResolver.h"
#include "rest_client/queries/JRCRQuery.h"

class JRCRServiceTicket;
class JRCRBatchQuery;
class JRCRBatchResult;
class NFKSessionUploadFetcher;

// Domain of the service's own failures.
inline constexpr const char* kJRCRServiceErrorDomain = "com.zantor.JRCRServiceDomain";
// User-info keys of the batch errors.
inline constexpr const char* kJRCRServiceErrorBodyDataKey = "body";
inline constexpr const char* kJRCRServiceErrorContentIDKey = "contentID";
// User-info keys of the unexpected-answer errors: the HTTP status (std::int64_t) and the response's
// Content-Type (std::string, when it had one).
inline constexpr const char* kJRCRServiceErrorStatusCodeKey = "statusCode";
inline constexpr const char* kJRCRServiceErrorContentTypeKey = "contentType";

enum JRCRServiceError : std::int64_t {
  JRCRServiceErrorBatchResponseMissingPart = -3000,
  JRCRServiceErrorBatchResponseUnreadablePart = -3001,
  JRCRServiceErrorBatchResponseStatus = -3002,
  // A successful answer carried no body to a query that expects an object.
  JRCRServiceErrorEmptyResponse = -3003,
  // A successful answer's body is neither JSON nor a batch body.
  JRCRServiceErrorUnexpectedContentType = -3004,
  // Automatic paging stopped before the last page (a repeated page token or the page limit).
  JRCRServiceErrorPagingIncomplete = -3005,
};

// Notifications, posted on the main queue with the ticket as object and no user info.
inline constexpr const char* kJRCRServiceTicketStartedNotification = "kJRCRServiceTicketStartedNotification";
inline constexpr const char* kJRCRServiceTicketStoppedNotification = "kJRCRServiceTicketStoppedNotification";
inline constexpr const char* kJRCRServiceTicketParsingStartedNotification =
    "kJRCRServiceTicketParsingStartedNotification";
inline constexpr const char* kJRCRServiceTicketParsingStoppedNotification =
    "kJRCRServiceTicketParsingStoppedNotification";
// Posted synchronously on the parse queue right before a response is parsed.
inline constexpr const char* kJRCRServiceTicketParsingStartedForTestNotification =
    "kJRCRServiceTicketParsingStartedForTestNotification";

// A failure body that is not JSON reaches the error's failure reason cut to this many bytes.
inline constexpr std::size_t kJRCRServiceMaxFailureBodyLength = 64 * 1024;

// MergeDictionaries: a when b is absent, b when a is absent, else a with b's entries added (b wins).
std::shared_ptr<const platform::json::Object> MergeDictionaries(std::shared_ptr<const platform::json::Object> a,
                                                                std::shared_ptr<const platform::json::Object> b);

// The User-Agent of a client library of this version: the caller's base (the application's
// identifier when none), the library's product token with `version`, the system text and the
// addition, then " (gzip)"; a base that already names the library is sent as it is.
std::string JRCRRequestUserAgent(const std::optional<std::string>& userAgent,
                                 const std::optional<std::string>& userAgentAddition, std::string_view version);
// The base request of every fetch: reloads ignoring local cache data, 60 s, the User-Agent, the
// method (when not empty) and the ETag condition ("If-None-Match" for GET, "If-Match" for PUT,
// DELETE and PATCH unless the ETag is weak).
platform::UrlRequest JRCRBaseRequest(const platform::Url& url, const std::optional<std::string>& ETag,
                                     const std::optional<std::string>& httpMethod, const std::string& userAgent);

// The resumable upload fetcher of an upload (chunks of the given size, at least 50 000 bytes): a
// continued upload at the parameters' upload location takes their file, else their data (for a
// caller that read the file itself, through folders it trusts); otherwise the file, else the data,
// else the file handle is uploaded.
std::shared_ptr<NFKSessionUploadFetcher> JRCRUploadFetcherWithRequest(
    const platform::UrlRequest& request, const std::shared_ptr<NFKSessionFetcherService>& fetcherService,
    const JRCRUploadParameters& params, std::uint64_t serviceChunkSize);

class JRCRService : public std::enable_shared_from_this<JRCRService> {
 public:
  // init: a serial parse queue "com.zantor.JRCRServiceParse", the main queue for callbacks, a
  // fetcher service whose session events run on a serial queue "com.zantor.JRCRServiceFetcherDelegate",
  // and a resolver over the class's kind map.
  template <class T = JRCRService>
  static std::shared_ptr<T> make() {
    auto made = std::make_shared<T>(ConstructionKey{});
    made->finishInit();
    return made;
  }
  virtual ~JRCRService();
  JRCRService(const JRCRService&) = delete;
  JRCRService& operator=(const JRCRService&) = delete;

  // ---- What a subclass overrides
  // JSON "kind" to class.
  virtual JRCRObjectClassResolver::KindMap kindStringToClassMap() const { return {}; }
  virtual std::uint64_t defaultServiceUploadChunkSize() const { return 4194304; }
  // The ticket of one execution (ticketClass).
  virtual std::shared_ptr<JRCRServiceTicket> makeTicket(
      const std::shared_ptr<JRCRServiceExecutionParameters>& parameters);

  // ---- Settings
  std::optional<std::string> rootURLString() const { return rootURLString_; }
  void setRootURLString(std::optional<std::string> text) { rootURLString_ = std::move(text); }
  std::optional<std::string> servicePath() const { return servicePath_; }
  void setServicePath(std::optional<std::string> text) { servicePath_ = std::move(text); }
  std::optional<std::string> resumableUploadPath() const { return resumableUploadPath_; }
  void setResumableUploadPath(std::optional<std::string> text) { resumableUploadPath_ = std::move(text); }
  std::optional<std::string> simpleUploadPath() const { return simpleUploadPath_; }
  void setSimpleUploadPath(std::optional<std::string> text) { simpleUploadPath_ = std::move(text); }
  std::optional<std::string> batchPath() const { return batchPath_; }
  void setBatchPath(std::optional<std::string> text) { batchPath_ = std::move(text); }
  // Sent as the URL parameter "key"; never shown in descriptions.
  std::optional<std::string> APIKey() const { return APIKey_; }
  void setAPIKey(std::optional<std::string> key) { APIKey_ = std::move(key); }
  // Held by the fetcher service.
  std::shared_ptr<NFKFetcherAuthorizationProtocol> authorizer() const { return fetcherService_->authorizer(); }
  void setAuthorizer(std::shared_ptr<NFKFetcherAuthorizationProtocol> authorizer);
  bool isRetryEnabled() const { return retryEnabled_; }
  void setRetryEnabled(bool value) { retryEnabled_ = value; }
  JRCRServiceRetryBlock retryBlock() const;
  void setRetryBlock(JRCRServiceRetryBlock block);
  double maxRetryInterval() const { return maxRetryInterval_; }
  void setMaxRetryInterval(double seconds) { maxRetryInterval_ = seconds; }
  bool shouldFetchNextPages() const { return shouldFetchNextPages_; }
  void setShouldFetchNextPages(bool value) { shouldFetchNextPages_ = value; }
  JRCRServiceTestBlock testBlock() const { return testBlock_; }
  void setTestBlock(JRCRServiceTestBlock block) { testBlock_ = std::move(block); }
  std::optional<platform::InfoDictionary> serviceProperties() const { return serviceProperties_; }
  void setServiceProperties(std::optional<platform::InfoDictionary> properties) {
    serviceProperties_ = std::move(properties);
  }
  std::shared_ptr<JRCRObjectClassResolver> objectClassResolver() const { return objectClassResolver_; }
  void setObjectClassResolver(std::shared_ptr<JRCRObjectClassResolver> resolver) {
    objectClassResolver_ = std::move(resolver);
  }
  // A resolver over the kind map with these surrogates.
  void setSurrogates(JRCRObjectClassResolver::Surrogates surrogates);
  std::shared_ptr<platform::Executor> callbackQueue() const { return callbackQueue_; }
  // Nothing sets the main queue.
  void setCallbackQueue(std::shared_ptr<platform::Executor> queue);
  // Lets fetches use plain "http" and localhost.
  bool allowInsecureQueries() const { return allowInsecureQueries_; }
  void setAllowInsecureQueries(bool value) { allowInsecureQueries_ = value; }
  const std::shared_ptr<NFKSessionFetcherService>& fetcherService() const { return fetcherService_; }
  void setFetcherService(std::shared_ptr<NFKSessionFetcherService> service) { fetcherService_ = std::move(service); }
  std::optional<std::string> userAgent() const { return userAgent_; }
  // Stores the cleaned text (NFKFetcherCleanedUserAgentString).
  void setUserAgent(std::optional<std::string> userAgent);
  // Stores the text unchanged.
  void setExactUserAgent(std::optional<std::string> userAgent) { userAgent_ = std::move(userAgent); }
  std::optional<std::string> userAgentAddition() const { return userAgentAddition_; }
  void setUserAgentAddition(std::optional<std::string> text) { userAgentAddition_ = std::move(text); }
  // The User-Agent every request carries.
  std::string requestUserAgent() const;
  std::shared_ptr<const platform::json::Object> additionalURLQueryParameters() const;
  void setAdditionalURLQueryParameters(std::optional<platform::json::Object> parameters);
  std::optional<JRCRStringDictionary> additionalHTTPHeaders() const;
  void setAdditionalHTTPHeaders(std::optional<JRCRStringDictionary> headers);
  JRCRServiceUploadProgressBlock uploadProgressBlock() const { return uploadProgressBlock_; }
  void setUploadProgressBlock(JRCRServiceUploadProgressBlock block) { uploadProgressBlock_ = std::move(block); }
  // 0 reads as defaultServiceUploadChunkSize().
  std::uint64_t serviceUploadChunkSize() const;
  void setServiceUploadChunkSize(std::uint64_t bytes) { serviceUploadChunkSize_ = bytes; }
  const std::shared_ptr<platform::DispatchQueue>& parseQueue() const { return parseQueue_; }
  std::optional<std::vector<std::string>> prettyPrintQueryParameterNames() const { return prettyPrintNames_; }
  void setPrettyPrintQueryParameterNames(std::optional<std::vector<std::string>> names) {
    prettyPrintNames_ = std::move(names);
  }
  // Request and response JSON wrapped in an object under "data".
  bool dataWrapperRequired() const { return dataWrapperRequired_; }
  void setDataWrapperRequired(bool value) { dataWrapperRequired_ = value; }

  // ---- URLs and requests
  // The base request: User-Agent, method (when not empty), the ETag condition; reloads, 60 s.
  platform::UrlRequest requestForURL(const platform::Url& url, const std::optional<std::string>& ETag,
                                     const std::optional<std::string>& httpMethod) const;
  // The request of every fetch: the base request with Accept, Content-Type, Cache-Control, the
  // given Content-Length, then the service's and the given headers. The body object's "etag"
  // stands in for a missing ETag.
  platform::UrlRequest objectRequestForURL(const platform::Url& url, const std::shared_ptr<JRCRObject>& object,
                                           const std::string& contentType,
                                           const std::optional<std::string>& contentLength,
                                           std::optional<std::string> ETag, const std::optional<std::string>& httpMethod,
                                           const std::optional<JRCRStringDictionary>& additionalHeaders) const;
  // The absolute URL of a query; partial paths put "/" in place of the root.
  std::optional<platform::Url> URLFromQueryObject(const JRCRQuery& query, bool usePartialPaths,
                                                  bool includeServiceURLQueryParams) const;
  // The URL with the parameters appended, names sorted ignoring case, values escaped by the URI
  // template expander; nothing for an empty or unparsable URL string.
  static std::optional<platform::Url> URLWithString(std::string_view urlString,
                                                    const platform::json::Object* queryParameters);
  // A finished request for the query without fetching it.
  std::optional<platform::UrlRequest> requestForQuery(const JRCRQuery& query) const;
  // The compact JSON body of a body object (wrapped under "data" when required); nothing without
  // a body object, for an upload-only query, or when it does not serialise.
  std::shared_ptr<const platform::Bytes> JSONBodyForObject(const std::shared_ptr<JRCRObject>& bodyObject,
                                                           const std::shared_ptr<JRCRUploadParameters>& upload) const;

  // ---- Execution
  // Runs a copy of the query (the caller's query is invalidated at once) and returns its ticket;
  // nothing when no request could be made (no URL, an empty or invalid batch).
  std::shared_ptr<JRCRServiceTicket> executeQuery(const std::shared_ptr<JRCRQueryProtocol>& query,
                                                  JRCRServiceCompletionHandler handler);
  // As executeQuery, calling (target->*method)(ticket, object, error); the target is held until then.
  template <class Target>
  std::shared_ptr<JRCRServiceTicket> executeQuery(
      const std::shared_ptr<JRCRQueryProtocol>& query, std::shared_ptr<Target> target,
      void (Target::*method)(const std::shared_ptr<JRCRServiceTicket>&, const std::shared_ptr<JRCRObject>&,
                             const std::optional<platform::Error>&)) {
    return executeQuery(query, [target, method](const std::shared_ptr<JRCRServiceTicket>& ticket,
                                                const std::shared_ptr<JRCRObject>& object,
                                                const std::optional<platform::Error>& error) {
      if (target && method) ((*target).*method)(ticket, object, error);
    });
  }
  // GET of an absolute URL, its answer built as `objectClass`.
  std::shared_ptr<JRCRServiceTicket> fetchObjectWithURL(const platform::Url& url, const JRCRClass* objectClass,
                                                        std::shared_ptr<JRCRServiceExecutionParameters> parameters,
                                                        JRCRServiceCompletionHandler handler);
  // The body-object entry: the JSON body of the object, then the common fetch.
  std::shared_ptr<JRCRServiceTicket> fetchObjectWithURL(
      const std::optional<platform::Url>& url, const JRCRClass* objectClass, const std::shared_ptr<JRCRObject>& bodyObject,
      const std::optional<std::string>& ETag, const std::optional<std::string>& httpMethod, bool mayAuthorize,
      JRCRServiceCompletionHandler handler, const std::shared_ptr<JRCRQueryProtocol>& executingQuery,
      std::shared_ptr<JRCRServiceTicket> ticket);
  // The common fetch every entry ends in.
  std::shared_ptr<JRCRServiceTicket> fetchObjectWithURL(
      const std::optional<platform::Url>& url, const JRCRClass* objectClass, const std::shared_ptr<JRCRObject>& bodyObject,
      std::shared_ptr<const platform::Bytes> dataToPost, const std::optional<std::string>& ETag,
      const std::optional<std::string>& httpMethod, bool mayAuthorize, JRCRServiceCompletionHandler handler,
      const std::shared_ptr<JRCRQueryProtocol>& executingQuery, std::shared_ptr<JRCRServiceTicket> ticket);
  // The resumable upload fetcher of an upload query (chunks of at least 50 000 bytes).
  std::shared_ptr<NFKSessionUploadFetcher> uploadFetcherWithRequest(
      const platform::UrlRequest& request, const std::shared_ptr<NFKSessionFetcherService>& fetcherService,
      const JRCRUploadParameters& params) const;
  // Calls the ticket's upload progress closure on its callback queue unless it was cancelled.
  void invokeProgressCallbackForTicket(const std::shared_ptr<JRCRServiceTicket>& ticket, std::uint64_t delivered,
                                       std::uint64_t total);

  // ---- Batches
  std::shared_ptr<JRCRServiceTicket> executeBatchQuery(const std::shared_ptr<JRCRBatchQuery>& batch,
                                                       JRCRServiceCompletionHandler handler,
                                                       std::shared_ptr<JRCRServiceTicket> ticket);
  void invokeBatchCompletionsWithTicket(const std::shared_ptr<JRCRServiceTicket>& ticket,
                                        const JRCRBatchQuery& batchQuery,
                                        const std::shared_ptr<JRCRBatchResult>& batchResult,
                                        const std::optional<platform::Error>& error);

  // ---- Paging
  // The query of the next page, or nothing.
  std::shared_ptr<JRCRQueryProtocol> nextPageQueryForQuery(const std::shared_ptr<JRCRQueryProtocol>& query,
                                                           const std::shared_ptr<JRCRObject>& result,
                                                           const std::shared_ptr<JRCRServiceTicket>& ticket);
  // Starts the next page's fetch on the ticket; false when it did not.
  bool fetchNextPageWithQuery(const std::shared_ptr<JRCRQueryProtocol>& query, JRCRServiceCompletionHandler handler,
                              const std::shared_ptr<JRCRServiceTicket>& ticket);
  // The accumulated result after a new page.
  std::shared_ptr<JRCRObject> mergedNewResultObject(const std::shared_ptr<JRCRObject>& newResult,
                                                    const std::shared_ptr<JRCRObject>& oldResult,
                                                    const std::shared_ptr<JRCRQueryProtocol>& query,
                                                    const std::shared_ptr<JRCRServiceTicket>& ticket);

  // ---- Test support
  // A service that answers every query with `object` and `error`, never touching the network.
  static std::shared_ptr<JRCRService> mockServiceWithFakedObject(std::shared_ptr<JRCRObject> object,
                                                                 std::optional<platform::Error> error);
  // Turns the calling thread's run loop until the ticket has called back or was cancelled, and its
  // callbacks ran; false when `timeoutSeconds` passed first.
  static bool waitForTicket(const std::shared_ptr<JRCRServiceTicket>& ticket, double timeoutSeconds);
  // The byte count a simulated upload reports: the body plus the upload's data or file.
  static std::uint64_t simulatedUploadLengthForQuery(const JRCRQueryProtocol& query,
                                                     const std::shared_ptr<const platform::Bytes>& dataToPost);

 protected:
  struct ConstructionKey {};

 public:
  explicit JRCRService(ConstructionKey);

 private:
  friend class JRCRServiceResponseHandler;
  void finishInit();
  std::shared_ptr<JRCRServiceTicket> executeSingleQuery(const std::shared_ptr<JRCRQuery>& query,
                                                        JRCRServiceCompletionHandler handler);
  void simulateFetchWithTicket(const std::shared_ptr<JRCRServiceTicket>& ticket, const JRCRServiceTestBlock& testBlock,
                               const std::shared_ptr<const platform::Bytes>& dataToPost,
                               JRCRServiceCompletionHandler handler);

  std::optional<std::string> rootURLString_, servicePath_, resumableUploadPath_, simpleUploadPath_, batchPath_;
  std::optional<std::string> APIKey_;
  bool retryEnabled_ = false;
  double maxRetryInterval_ = 0;
  bool shouldFetchNextPages_ = false;
  JRCRServiceTestBlock testBlock_;
  std::optional<platform::InfoDictionary> serviceProperties_;
  std::shared_ptr<JRCRObjectClassResolver> objectClassResolver_;
  std::shared_ptr<platform::Executor> callbackQueue_;
  bool allowInsecureQueries_ = false;
  std::shared_ptr<NFKSessionFetcherService> fetcherService_;
  std::optional<std::string> userAgent_, userAgentAddition_;
  JRCRServiceUploadProgressBlock uploadProgressBlock_;
  std::uint64_t serviceUploadChunkSize_ = 0;
  std::shared_ptr<platform::DispatchQueue> parseQueue_;
  std::optional<std::vector<std::string>> prettyPrintNames_;
  bool dataWrapperRequired_ = false;

  mutable std::mutex atomicMutex_;  // the three settings below
  std::shared_ptr<const platform::json::Object> additionalURLQueryParameters_;
  std::optional<JRCRStringDictionary> additionalHTTPHeaders_;
  JRCRServiceRetryBlock retryBlock_;
};
