// Query execution: the copy of the query, the ticket, the request and the fetcher, up to the
// moment the fetch begins; retry questions and upload progress on the ticket's callback queue.
#include "fetcher/NFKMIMEDocument.h"
#include "fetcher/NFKSessionUploadFetcher.h"
#include "platform/base/assert.h"
#include "platform/base/optional_text.h"
#include "rest_client/service/JRCRBatchQuery.h"
#include "rest_client/service/JRCRService.h"
#include "rest_client/service/JRCRServiceTicket.h"
#include "rest_client/service/internal/JRCRServiceResponse.h"

namespace {
// Content type for JSON bodies, and the default for every request that is not a batch or an
// upload.
constexpr const char* kJSONContentType = "application/json; charset=utf-8";
// A configured chunk size below this is raised to it.
constexpr std::int64_t kMinimumUploadChunkSize = 50000;

// The body, content type and length of a single-request upload with data.
struct UploadBody {
  std::shared_ptr<const platform::Bytes> body;
  std::string contentType;
  std::string contentLength;
};

// Returns nothing unless the upload is single-request with in-memory data; otherwise it builds
// either the raw data alone or a multipart/related body of the JSON part followed by the data
// part.
std::optional<UploadBody> singleRequestUploadBody(const JRCRUploadParameters& upload,
                                                  const std::shared_ptr<const platform::Bytes>& json) {
  auto data = upload.data();
  if (!upload.shouldUploadWithSingleRequest() || !data) return std::nullopt;
  const std::string mimeType = upload.MIMEType().value_or("application/octet-stream");
  // An upload-only request sends the data unwrapped, and its Content-Length is the data's byte
  // count.
  if (upload.shouldSendUploadOnly()) return UploadBody{data, mimeType, std::to_string(data->size())};
  auto document = NFKMIMEDocument::MIMEDocument();
  // The JSON part is optional, so without a JSON body the document holds only the data part.
  if (json) {
    bool added = document->addPartWithHeaders(NFKMIMEHeaders{{"Content-Type", kJSONContentType}},
                                              platform::DispatchData(json->data(), json->size()));
    if (!added) return std::nullopt;
  }
  if (!document->addPartWithHeaders(NFKMIMEHeaders{{"Content-Type", mimeType}}, platform::DispatchData(data->data(), data->size()))) {
    return std::nullopt;
  }
  platform::DispatchData generated;
  std::uint64_t length = 0;
  std::string boundary;
  document->generateDispatchData(&generated, &length, &boundary);
  auto bytes = std::make_shared<const platform::Bytes>(generated.flattened());
  // Content-Length comes from the length reported by generateDispatchData, not from the flattened
  // copy.
  return UploadBody{bytes, "multipart/related; boundary=" + boundary, std::to_string(length)};
}
}  // namespace

std::shared_ptr<JRCRServiceTicket> JRCRService::executeQuery(const std::shared_ptr<JRCRQueryProtocol>& query,
                                                             JRCRServiceCompletionHandler handler) {
  if (!query) return nullptr;
  // Batches go through executeBatchQuery with no ticket; anything else must be a JRCRQuery, which
  // the assert enforces.
  if (auto batch = std::dynamic_pointer_cast<JRCRBatchQuery>(query)) {
    return executeBatchQuery(batch, std::move(handler), nullptr);
  }
  auto single = std::dynamic_pointer_cast<JRCRQuery>(query);
  PLATFORM_ASSERT(single != nullptr, "executeQuery needs a JRCRQuery or a JRCRBatchQuery");
  return executeSingleQuery(single, std::move(handler));
}

std::shared_ptr<JRCRServiceTicket> JRCRService::executeSingleQuery(const std::shared_ptr<JRCRQuery>& query,
                                                                   JRCRServiceCompletionHandler handler) {
  // The copy is executed and the caller's query is invalidated, as in the batch path.
  auto copy = query->copy();
  query->invalidateQuery();

  const auto names = prettyPrintQueryParameterNames();
  const bool isResource = dynamic_cast<JRCRResourceURLQuery*>(copy.get()) != nullptr;
  // A parameter is added only when names are configured, the query is not downloading as a data
  // object and is not a resource-URL query. With names {"prettyPrint","pp"} and neither one
  // already set, prettyPrint=false is added; if "pp" is already present, nothing changes.
  if (names && !names->empty() && !platform::hasText(copy->downloadAsDataObjectType()) && !isResource) {
    auto parameters = copy->additionalURLQueryParameters();
    bool alreadySet = false;
    for (const auto& name : *names) alreadySet = alreadySet || (parameters && parameters->contains(name));
    if (!alreadySet) {
      platform::json::Object updated = parameters ? *parameters : platform::json::Object();
      updated.set(names->front(), "false");
      copy->setAdditionalURLQueryParameters(std::move(updated));
    }
  }
  const bool mayAuthorize = !copy->shouldSkipAuthorization();
  auto url = URLFromQueryObject(*copy, false, true);
  // No ETag and no ticket are passed, so the main overload makes a fresh ticket.
  return fetchObjectWithURL(url, copy->expectedObjectClass(), copy->bodyObject(), std::nullopt, copy->httpMethod(),
                            mayAuthorize, std::move(handler), copy, nullptr);
}

std::shared_ptr<JRCRServiceTicket> JRCRService::fetchObjectWithURL(
    const platform::Url& url, const JRCRClass* objectClass, std::shared_ptr<JRCRServiceExecutionParameters> parameters,
    JRCRServiceCompletionHandler handler) {
  // The URL is wrapped in a resource-URL query so it follows the normal single-query path with the
  // execution parameters attached.
  auto query = JRCRResourceURLQuery::queryWithResourceURL(url, objectClass);
  query->setExecutionParameters(std::move(parameters));
  return executeQuery(query, std::move(handler));
}

std::shared_ptr<JRCRServiceTicket> JRCRService::fetchObjectWithURL(
    const std::optional<platform::Url>& url, const JRCRClass* objectClass, const std::shared_ptr<JRCRObject>& bodyObject,
    const std::optional<std::string>& ETag, const std::optional<std::string>& httpMethod, bool mayAuthorize,
    JRCRServiceCompletionHandler handler, const std::shared_ptr<JRCRQueryProtocol>& executingQuery,
    std::shared_ptr<JRCRServiceTicket> ticket) {
  if (!url) return nullptr;
  // Upload parameters are passed only when there is an executing query to take them from.
  auto body = JSONBodyForObject(bodyObject, executingQuery ? executingQuery->uploadParameters() : nullptr);
  return fetchObjectWithURL(url, objectClass, bodyObject, std::move(body), ETag, httpMethod, mayAuthorize,
                            std::move(handler), executingQuery, std::move(ticket));
}

std::shared_ptr<JRCRServiceTicket> JRCRService::fetchObjectWithURL(
    const std::optional<platform::Url>& url, const JRCRClass* objectClass, const std::shared_ptr<JRCRObject>& bodyObject,
    std::shared_ptr<const platform::Bytes> dataToPost, const std::optional<std::string>& ETag,
    const std::optional<std::string>& httpMethod, bool mayAuthorize, JRCRServiceCompletionHandler handler,
    const std::shared_ptr<JRCRQueryProtocol>& executingQuery, std::shared_ptr<JRCRServiceTicket> ticket) {
  if (!url) return nullptr;
  // Execution parameters, when the query has them, configure a newly made ticket.
  auto parameters = executingQuery->hasExecutionParameters() ? executingQuery->executionParameters() : nullptr;
  // A ticket is made and notified of starting only when none is passed in; batch and paging calls
  // pass the existing ticket.
  if (!ticket) {
    ticket = makeTicket(parameters);
    ticket->notifyStarting(true);
  }
  std::optional<platform::Url> requestURL = url;
  // An API key is added as a "key" parameter, and if the rebuilt URL fails the original URL is
  // used.
  if (platform::hasText(ticket->APIKey())) {
    platform::json::Object key{{"key", *ticket->APIKey()}};
    requestURL = URLWithString(url->absoluteString(), &key);
    if (!requestURL) requestURL = url;
  }

  std::string contentType = kJSONContentType;
  std::optional<std::string> contentLength;
  auto batch = std::dynamic_pointer_cast<JRCRBatchQuery>(executingQuery);
  // The boundary is the one executeBatchQuery stored on the batch copy.
  if (batch) contentType = "multipart/mixed; boundary=" + batch->boundary().value_or("");
  auto upload = executingQuery->uploadParameters();
  if (upload) {
    // A single-request upload body replaces the JSON body and sets its own content type and
    // length.
    if (auto uploadBody = singleRequestUploadBody(*upload, dataToPost)) {
      dataToPost = uploadBody->body;
      contentType = uploadBody->contentType;
      contentLength = uploadBody->contentLength;
    }
  }
  platform::UrlRequest request = objectRequestForURL(*requestURL, bodyObject, contentType, contentLength, ETag,
                                                     httpMethod, executingQuery->additionalHTTPHeaders());
  ticket->setFetchRequest(request);
  ticket->setPostedObject(bodyObject);
  ticket->setExecutingQuery(executingQuery);
  if (!ticket->originalQuery()) ticket->setOriginalQuery(executingQuery);

  // With a test block the fetch is simulated and no fetcher is created.
  if (auto testBlock = ticket->testBlock()) {
    simulateFetchWithTicket(ticket, testBlock, dataToPost, std::move(handler));
    return ticket;
  }

  auto fetcherService = ticket->fetcherService();
  // The ticket's fetcher service is used first, and the service's own one only when the ticket has
  // none.
  if (!fetcherService) fetcherService = fetcherService_;
  std::shared_ptr<NFKSessionFetcher> fetcher;
  // Uploads that are not single-request use a chunked upload fetcher built from the upload
  // parameters.
  if (upload && !upload->shouldUploadWithSingleRequest()) {
    fetcher = uploadFetcherWithRequest(request, fetcherService, *upload);
  } else {
    fetcher = fetcherService->fetcherWithRequest(request);
  }
  if (ticket->allowInsecureQueries()) {
    fetcher->setAllowLocalhostRequest(true);
    fetcher->setAllowedInsecureSchemes(std::vector<std::string>{"http"});
  }
  if (auto name = executingQuery->loggingName(); platform::hasText(name)) {
    std::string comment = *name;
    // The counter starts at 0, so after one fetched page the comment reads "<name>, page 2".
    if (ticket->pagesFetchedCounter() >= 1) comment += ", page " + std::to_string(ticket->pagesFetchedCounter() + 1);
    fetcher->setComment(comment);
  }
  fetcher->setAuthorizer(mayAuthorize ? ticket->authorizer() : nullptr);
  fetcher->setRetryEnabled(ticket->retryEnabled());
  fetcher->setMaxRetryInterval(ticket->maxRetryInterval());
  if (ticket->retryBlock()) {
    // The retry closure holds the ticket weakly; if it is gone or has no retry block, the
    // fetcher's own suggestion stands. Otherwise the block runs on the ticket's callback queue,
    // and a cancelled ticket always declines the retry.
    std::weak_ptr<JRCRServiceTicket> weakTicket = ticket;
    fetcher->setRetryBlock([weakTicket](bool suggested, std::optional<platform::Error> error,
                                        NFKSessionFetcherRetryResponse response) {
      auto owner = weakTicket.lock();
      auto block = owner ? owner->retryBlock() : nullptr;
      if (!block) {
        response(suggested);
        return;
      }
      owner->callbackGroup()->async(owner->callbackQueue(), [owner, block, suggested, error, response] {
        response(owner->isCancelled() ? false : block(owner, suggested, error));
      });
    });
  }
  ticket->setObjectFetcher(fetcher);
  // Body data is set unless this is a chunked upload with no data to post, whose content comes
  // through the upload fetcher instead.
  if (!upload || upload->shouldUploadWithSingleRequest() || dataToPost) fetcher->setBodyData(dataToPost);
  // Fetch completion and parsing run on the parse queue, not on the ticket's callback queue.
  fetcher->setCallbackQueue(parseQueue_);
  ticket->endBackgroundTask();

  // The context keeps the service and the ticket alive until completion, while the fetcher is
  // captured weakly.
  jrcr_detail::FetchContext context{shared_from_this(), ticket, executingQuery, objectClass, std::move(handler)};
  std::weak_ptr<NFKSessionFetcher> weakFetcher = fetcher;
  fetcher->beginFetchWithCompletionHandler([context, weakFetcher](NFKData data, std::optional<platform::Error> error) {
    jrcr_detail::handleFetchCompletion(context, weakFetcher.lock(), std::move(data), std::move(error));
  });
  // If the callback already ran while the fetch was starting, null is returned instead of the
  // ticket.
  return ticket->hasCalledCallback() ? nullptr : ticket;
}

std::shared_ptr<NFKSessionUploadFetcher> JRCRService::uploadFetcherWithRequest(
    const platform::UrlRequest& request, const std::shared_ptr<NFKSessionFetcherService>& fetcherService,
    const JRCRUploadParameters& params) const {
  return JRCRUploadFetcherWithRequest(request, fetcherService, params, serviceUploadChunkSize());
}

std::shared_ptr<NFKSessionUploadFetcher> JRCRUploadFetcherWithRequest(
    const platform::UrlRequest& request, const std::shared_ptr<NFKSessionFetcherService>& fetcherService,
    const JRCRUploadParameters& params, std::uint64_t serviceChunkSize) {
  // The service size is capped at INT64_MAX and then raised to at least 50000, so 0 becomes 50000
  // and 1000000 stays 1000000.
  const auto chunkSize = std::max<std::int64_t>(static_cast<std::int64_t>(std::min<std::uint64_t>(serviceChunkSize, INT64_MAX)),
                                                kMinimumUploadChunkSize);
  const std::string mimeType = params.MIMEType().value_or("");
  std::shared_ptr<NFKSessionUploadFetcher> fetcher;
  // With a location URL the fetcher is built from that location; in both branches a file URL is
  // preferred over in-memory data, and a file handle is used only in the request branch.
  if (auto location = params.uploadLocationURL()) {
    fetcher = NFKSessionUploadFetcher::uploadFetcherWithLocation(location, mimeType, chunkSize, fetcherService);
    if (auto fileURL = params.fileURL()) {
      fetcher->setUploadFileURL(fileURL);
    } else if (auto data = params.data()) {
      fetcher->setUploadData(data);
    }
  } else {
    fetcher = NFKSessionUploadFetcher::uploadFetcherWithRequest(request, mimeType, chunkSize, fetcherService);
    if (auto fileURL = params.fileURL()) {
      fetcher->setUploadFileURL(fileURL);
    } else if (auto data = params.data()) {
      fetcher->setUploadData(data);
    } else if (auto handle = params.fileHandle()) {
      fetcher->setUploadFileHandle(handle);
    }
  }
  // The background session is only ever switched on here, never off.
  if (params.useBackgroundSession()) fetcher->setUseBackgroundSession(true);
  return fetcher;
}

void JRCRService::invokeProgressCallbackForTicket(const std::shared_ptr<JRCRServiceTicket>& ticket,
                                                  std::uint64_t delivered, std::uint64_t total) {
  auto block = ticket->uploadProgressBlock();
  if (!block) return;
  // Progress is delivered on the ticket's callback queue and dropped if the ticket is cancelled by
  // the time it runs.
  ticket->callbackGroup()->async(ticket->callbackQueue(), [ticket, block, delivered, total] {
    if (!ticket->isCancelled()) block(ticket, delivered, total);
  });
}
