// The fetch core and the three stages of an answer: the fetch completion on the fetcher's callback
// queue, parsing on the parse queue, and handling (callbacks) on the delegate queue or through the
// run loop of the thread the answer arrived on.
#include <algorithm>

#include "fetcher/NFKSessionUploadFetcher.h"
#include "jsonrpc_client/JRCJSONParser.h"
#include "jsonrpc_client/JRCService.h"
#include "jsonrpc_client/internal/JRCFetchState.h"
#include "platform/base/notification_center.h"
#include "platform/base/utf.h"
#include "rest_client/service/JRCRService.h"

namespace {
// The user-info key under which fetchFinished stores the text of a failure body that is not JSON.
constexpr const char* kFailureReasonKey = "NSLocalizedFailureReason";
// A failure body that is not JSON reaches the failure reason cut to this many bytes.
constexpr std::size_t kMaxFailureBodyLength = 64 * 1024;

// Returns false when there is no Content-Type, so a missing header never counts as JSON. Only the
// start is compared, so a value such as "application/json; charset=utf-8" still matches.
bool hasPrefix(const std::optional<std::string>& contentType, std::string_view prefix) {
  return contentType && contentType->starts_with(prefix);
}

// Yields no value when the fetcher is gone, has no response headers, or has no Content-Type
// header.
std::optional<std::string> contentTypeOf(const std::shared_ptr<NFKSessionFetcher>& fetcher) {
  auto headers = fetcher ? fetcher->responseHeaders() : std::nullopt;
  return headers ? headers->value("Content-Type") : std::nullopt;
}

// Posts the named notification on the default center, with the ticket as the notification's
// object.
void post(const char* name, const std::shared_ptr<JRCServiceTicket>& ticket) {
  platform::NotificationCenter::defaultCenter().post(name, ticket);
}

// Builds a service-domain error that carries only a code and no user info.
platform::Error serviceError(JRCServiceError code) { return platform::Error(kJRCServiceErrorDomain, code); }

// The error value of an answer's "error" member; a member that is no object is an invalid answer.
platform::Error errorOfMember(const platform::json::Value* member) {
  // An object member is turned into an error object whose error carries the server's own
  // description.
  if (member != nullptr && member->isObject()) return JRCErrorObject::objectWithJSON(member->object())->foundationError();
  // With no "error" member at all, the error of a default error object is returned, so a failed
  // answer still yields an error value.
  if (member == nullptr) return JRCErrorObject::object()->foundationError();
  return serviceError(JRCServiceErrorInvalidAnswer);
}
}  // namespace

// The request ID is taken from the query only when it is a JRCQuery and the call is not REST;
// startFetch later drops it again for batch queries.
std::shared_ptr<JRCServiceTicket> JRCService::fetchObjectWithURL(
    const std::optional<platform::Url>& url, const JRCRClass* objectClass, const std::shared_ptr<JRCRObject>& bodyObject,
    std::shared_ptr<const platform::Bytes> dataToPost, const std::optional<std::string>& ETag,
    const std::optional<std::string>& httpMethod, bool mayAuthorize, bool isREST, JRCServiceCompletionHandler finished,
    JRCServiceCompletionHandler completion, const std::shared_ptr<JRCQueryProtocol>& executingQuery,
    std::shared_ptr<JRCServiceTicket> ticket) {
  std::optional<std::string> requestID;
  if (auto query = std::dynamic_pointer_cast<JRCQuery>(executingQuery); query && !isREST) requestID = query->requestID();
  return startFetch(url, objectClass, bodyObject, std::move(dataToPost), ETag, httpMethod, mayAuthorize, isREST,
                    std::move(finished), std::move(completion), executingQuery, std::move(ticket), std::move(requestID));
}

// Returns nullptr when the URL is missing or cannot be rebuilt, or when the callbacks already ran
// by the time beginFetch returns; otherwise it returns the ticket that will be called back.
std::shared_ptr<JRCServiceTicket> JRCService::startFetch(
    const std::optional<platform::Url>& url, const JRCRClass* objectClass, const std::shared_ptr<JRCRObject>& bodyObject,
    std::shared_ptr<const platform::Bytes> dataToPost, const std::optional<std::string>& ETag,
    const std::optional<std::string>& httpMethod, bool mayAuthorize, bool isREST, JRCServiceCompletionHandler finished,
    JRCServiceCompletionHandler completion, const std::shared_ptr<JRCQueryProtocol>& executingQuery,
    std::shared_ptr<JRCServiceTicket> ticket, std::optional<std::string> requestID) {
  if (!url) return nullptr;
  // A ticket passed in is reused, which is how every page of a paged fetch shares one ticket.
  if (!ticket) ticket = makeTicket();
  ticket->setIsREST(isREST);

  std::optional<platform::Url> requestURL = url;
  // Service-wide query parameters go onto the URL first; an empty map leaves it unchanged.
  if (auto parameters = urlQueryParameters(); parameters && !parameters->empty()) {
    requestURL = JRCUtilities::URLWithString(requestURL->absoluteString(), &*parameters);
  }
  // The API key is appended as a "key" parameter only for REST calls, and only after the
  // service-wide parameters.
  if (auto key = ticket->APIKey(); isREST && requestURL && key && !key->empty()) {
    const JRCStringDictionary keyParameter{{"key", *key}};
    requestURL = JRCUtilities::URLWithString(requestURL->absoluteString(), &keyParameter);
  }
  // URLWithString may fail to produce a URL, which ends the call without a fetch or callback.
  if (!requestURL) return nullptr;
  platform::UrlRequest request = objectRequestForURL(*requestURL, bodyObject, ETag, httpMethod, isREST,
                                                     executingQuery ? executingQuery->additionalHTTPHeaders()
                                                                    : std::nullopt);
  ticket->setPostedObject(bodyObject);
  ticket->setExecutingQuery(executingQuery);
  // The original query is set only once, so on later pages it keeps the first query while the
  // executing query follows the page being fetched.
  if (!ticket->originalQuery()) ticket->setOriginalQuery(executingQuery);

  auto original = ticket->originalQuery();
  // A test block on the query takes precedence over the service's own test block.
  JRCServiceTestBlock testBlock = original ? original->testBlock() : nullptr;
  if (!testBlock) testBlock = testBlock_;
  if (testBlock) {
    // A simulated fetch creates no fetcher and no fetch state; the test block answers through
    // simulateFetchWithTicket.
    simulateFetchWithTicket(ticket, testBlock, dataToPost, std::move(finished), std::move(completion));
    return ticket;
  }

  const auto upload = executingQuery ? executingQuery->uploadParameters() : nullptr;
  std::shared_ptr<NFKSessionFetcher> fetcher;
  if (upload) {
    fetcher = uploadFetcherWithRequest(request, fetcherService_, *upload);
  } else {
    fetcher = fetcherService_->fetcherWithRequest(request);
  }
  if (allowInsecureQueries_) {
    fetcher->setAllowLocalhostRequest(true);
    fetcher->setAllowedInsecureSchemes(std::vector<std::string>{"http"});
  }
  // Without permission to authorize, the fetcher's authorizer is cleared so the request goes out
  // unsigned.
  if (!mayAuthorize) fetcher->setAuthorizer(nullptr);
  fetcher->setRetryEnabled(ticket->isRetryEnabled());
  fetcher->setMaxRetryInterval(ticket->maxRetryInterval());
  if (ticket->retryBlock()) {
    // The ticket holds the fetcher and the fetcher holds this block, so the ticket is captured
    // weakly to avoid a reference cycle.
    std::weak_ptr<JRCServiceTicket> weakTicket = ticket;
    fetcher->setRetryBlock([weakTicket](bool suggested, std::optional<platform::Error> error,
                                        NFKSessionFetcherRetryResponse response) {
      auto owner = weakTicket.lock();
      // If the ticket is gone or cancelled, the fetcher's own suggestion decides the retry.
      auto block = owner && !owner->isCancelled() ? owner->retryBlock() : nullptr;
      response(block ? block(owner, suggested, error) : suggested);
    });
  }
  ticket->setObjectFetcher(fetcher);
  // For an upload with no body of its own, the fetcher keeps the body it took from the upload
  // parameters.
  if (!upload || dataToPost) fetcher->setBodyData(dataToPost);

  // This state is shared by all three stages (fetch completion, parse, handling). It holds the
  // service weakly, so a released service only disables its queues and options.
  auto state = std::make_shared<JRCFetchState>();
  state->service = weak_from_this();
  state->ticket = ticket;
  state->objectClass = objectClass;
  state->finished = std::move(finished);
  state->completion = std::move(completion);
  // A request ID is kept only for a single JSON-RPC call; readAnswer checks the answer's "id" only
  // when one is set.
  if (!isREST && !std::dynamic_pointer_cast<JRCBatchQuery>(executingQuery)) state->requestID = std::move(requestID);
  ticket->setFetchState(state);
  // The fetcher owns its completion handler, so it is captured weakly to avoid a cycle;
  // fetchFinished must accept a null fetcher.
  std::weak_ptr<NFKSessionFetcher> weakFetcher = fetcher;
  fetcher->beginFetchWithCompletionHandler([state, weakFetcher](NFKData data, std::optional<platform::Error> error) {
    JRCServiceEngine::fetchFinished(state, weakFetcher.lock(), std::move(data), std::move(error));
  });
  // If the callbacks have already run by the time beginFetch returns, the state is dropped and
  // nullptr is returned instead of the ticket.
  if (ticket->hasCalledCallback()) {
    ticket->setFetchState(nullptr);
    return nullptr;
  }
  return ticket;
}

// The upload fetcher uses the service's chunk size; a non-empty slug is sent as the "Slug" request
// header.
std::shared_ptr<NFKSessionUploadFetcher> JRCService::uploadFetcherWithRequest(
    const platform::UrlRequest& request, const std::shared_ptr<NFKSessionFetcherService>& fetcherService,
    const JRCUploadParameters& params) const {
  auto fetcher = JRCRUploadFetcherWithRequest(request, fetcherService, params, serviceUploadChunkSize_);
  if (auto slug = params.slug(); slug && !slug->empty()) fetcher->setRequestValue(*slug, "Slug");
  return fetcher;
}

// Progress is forwarded only when the ticket has an upload progress block.
void JRCService::invokeProgressCallbackForTicket(const std::shared_ptr<JRCServiceTicket>& ticket,
                                                 std::uint64_t delivered, std::uint64_t total) {
  if (auto block = ticket->uploadProgressBlock()) block(ticket, delivered, total);
}

// First stage of an answer. A cancelled ticket stops here and gets no callback. An error with a
// body replaces the fetcher's error with the server's explanation. An error then goes straight to
// handling, while a non-empty successful body goes on to parsing.
void JRCServiceEngine::fetchFinished(const std::shared_ptr<JRCFetchState>& state,
                                     const std::shared_ptr<NFKSessionFetcher>& fetcher, NFKData data,
                                     std::optional<platform::Error> error) {
  if (state->ticket->isCancelled()) return;
  if (error) {
    // The fetcher's downloaded data is preferred; the completion data is used when that is missing
    // or empty.
    NFKData body = fetcher ? fetcher->downloadedData() : nullptr;
    if (!body || body->empty()) body = data;
    // An error code below 300, or an empty body, keeps the fetcher's error unchanged.
    if (error->code() >= 300 && body && !body->empty()) {
      const auto contentType = contentTypeOf(fetcher);
      const std::string_view text(reinterpret_cast<const char*>(body->data()), body->size());
      if (hasPrefix(contentType, "application/json")) {
        std::optional<platform::Error> parseError;
        auto json = JRCJSONParser::objectWithString(text, &parseError);
        if (!json) {
          // A JSON content type whose body does not parse reports the parse error instead of the
          // HTTP error.
          error = parseError;
        } else {
          const auto& object = json->object();
          // JSON that is not an object, or has no "error" member, gives the default error object's
          // error through errorOfMember.
          error = errorOfMember(object ? object->find("error") : nullptr);
        }
      } else {
        platform::InfoDictionary userInfo;
        // For example, a 100,000-byte HTML error page yields a reason made of its first 65,536
        // bytes.
        std::string_view reason = text.substr(0, kMaxFailureBodyLength);
        // A reason cut inside a character, or a body that is not text, is left out.
        if (platform::isValidUtf8(reason)) userInfo[kFailureReasonKey] = std::string(reason);
        // The status-domain error keeps the HTTP code; the user info holds the reason only when it
        // passed the UTF-8 check.
        error = platform::Error(kNFKSessionFetcherStatusDomain, error->code(), std::move(userInfo));
      }
    }
    state->fetchError = std::move(error);
    // Errors skip parsing, so no parsing notifications are posted and handling runs on the current
    // thread.
    handleParsedObject(state);
    return;
  }
  // A successful answer with an empty body is handled with no object and no error.
  if (data && !data->empty()) {
    prepareToParse(state, fetcher, std::move(data));
  } else {
    handleParsedObject(state);
  }
}

// Captures where callbacks must run, posts the parsing-started notification, and builds the batch
// class map. It then parses on the service's parse queue, or inline when there is none.
void JRCServiceEngine::prepareToParse(const std::shared_ptr<JRCFetchState>& state,
                                      const std::shared_ptr<NFKSessionFetcher>& fetcher, NFKData data) {
  auto service = state->service.lock();
  // The run loop must be captured here, on the thread the answer arrived on, because parse later
  // performs handling on this loop when there is no delegate queue.
  state->callbackRunLoop = platform::RunLoop::current();
  state->runLoopModes = service ? service->runLoopModes() : std::nullopt;
  post(kJRCServiceTicketParsingStartedNotification, state->ticket);
  // This flag makes handleParsedObject post the matching parsing-stopped notification.
  state->parseNotification = true;
  if (auto batch = std::dynamic_pointer_cast<JRCBatchQuery>(state->ticket->executingQuery())) {
    JRCBatchClassMap classes;
    for (const auto& member : batch->queries()) {
      // Only members that declare an expected class are entered, keyed by their request ID.
      if (const JRCRClass* cls = member->expectedObjectClass()) classes[member->requestID()] = cls;
    }
    state->batchClassMap = std::move(classes);
  }
  auto contentType = contentTypeOf(fetcher);
  auto queue = service ? service->parseQueue() : nullptr;
  if (!queue) {
    parse(state, std::move(contentType), std::move(data));
    return;
  }
  // The operation is registered on the ticket so cancellation can mark it; parse checks its
  // cancelled flag.
  auto operation = std::make_shared<JRCParseOperation>();
  state->ticket->setParseOperation(operation);
  queue->async([state, contentType = std::move(contentType), data = std::move(data)] { parse(state, contentType, data); });
}

// Only a non-empty body with a JSON content type is parsed; any other answer is handled with no
// object and no error. Cancellation is checked after parsing and again before dispatch, so a
// cancelled parse never calls back.
void JRCServiceEngine::parse(const std::shared_ptr<JRCFetchState>& state, std::optional<std::string> contentType,
                             NFKData data) {
  auto operation = state->ticket->parseOperation();
  auto isCancelled = [&] { return state->ticket->isCancelled() || (operation && operation->cancelled); };
  auto service = state->service.lock();
  if (data && !data->empty() && hasPrefix(contentType, "application/json")) {
    std::optional<platform::Error> parseError;
    auto json = JRCJSONParser::objectWithData(*data, &parseError);
    if (isCancelled()) return;
    if (!json) {
      state->fetchError = parseError;
    } else {
      readAnswer(*state, *json, state->ticket->isREST(), service && service->isRESTDataWrapperRequired());
    }
  }
  if (isCancelled()) return;
  auto delegateQueue = service ? service->delegateQueue() : nullptr;
  if (delegateQueue) {
    delegateQueue->async([state] { handleParsedObject(state); });
    return;
  }
  // Without a delegate queue, handling runs on the captured run loop, in the service's modes or
  // else the common modes.
  auto modes = state->runLoopModes.value_or(std::vector<std::string>{platform::kRunLoopCommonModes});
  state->callbackRunLoop->perform([state] { handleParsedObject(state); }, std::move(modes));
}

// Fills either state.parsedObject or state.fetchError. REST answers use the whole JSON or its
// "data" member. Batches need an array. A single call is checked in order for "error", then
// "result", then a matching "id".
void JRCServiceEngine::readAnswer(JRCFetchState& state, const platform::json::Value& json, bool isREST,
                                  bool wrapperRequired) {
  const auto surrogates = state.ticket->surrogates();
  // The class map is present only for batch queries, so single calls pass a null map.
  const JRCBatchClassMap* classMap = state.batchClassMap ? &*state.batchClassMap : nullptr;
  auto build = [&](const platform::json::Value& value) {
    state.parsedObject = JRCObject::objectForJSON(value, state.objectClass, &surrogates, classMap);
  };
  const auto& object = json.object();
  if (isREST) {
    if (!wrapperRequired) {
      build(json);
    } else if (const auto* data = object ? object->find("data") : nullptr) {
      // A REST answer that requires the data wrapper but lacks "data" ends with neither an object
      // nor an error.
      build(*data);
    }
    return;
  }
  if (state.batchClassMap) {
    if (json.isArray()) {
      build(json);
    } else {
      // A batch the server could not read is answered by one error for all of it.
      const auto* error = object ? object->find("error") : nullptr;
      state.fetchError = error ? errorOfMember(error) : serviceError(JRCServiceErrorInvalidAnswer);
    }
    return;
  }
  if (!object) {
    state.fetchError = serviceError(JRCServiceErrorInvalidAnswer);
    return;
  }
  // The server's error wins over a result sent beside it: a failed call is never reported as done.
  if (const auto* error = object->find("error")) {
    state.fetchError = errorOfMember(error);
    return;
  }
  const auto* result = object->find("result");
  if (result == nullptr) {
    state.fetchError = serviceError(JRCServiceErrorInvalidAnswer);
    return;
  }
  const auto* id = object->find("id");
  // The answer's "id" must be a string equal to the request ID; for example, request ID "7"
  // against "id": 7 is a mismatch because a number never matches.
  if (state.requestID && (id == nullptr || !id->isString() || *id->string() != *state.requestID)) {
    state.fetchError = serviceError(JRCServiceErrorAnswerIDMismatch);
    return;
  }
  build(*result);
}

// Third stage. Merges a new page into the held result, records the object and error on the ticket,
// and may start the next page on the same ticket. Otherwise it runs the callbacks and then
// releases the retry and progress blocks.
void JRCServiceEngine::handleParsedObject(const std::shared_ptr<JRCFetchState>& state) {
  const auto& ticket = state->ticket;
  if (ticket->isCancelled()) return;
  ticket->setParseOperation(nullptr);
  auto object = state->parsedObject;
  const auto error = state->fetchError;
  auto service = state->service.lock();
  // Only a successful page is merged, with earlier pages' items placed before its own.
  if (object && ticket->shouldFetchNextPages()) {
    if (auto held = ticket->fetchedObject()) {
      object = JRCService::mergedNewResultObject(object, held, ticket->executingQuery());
    }
  }
  ticket->setFetchedObject(object);
  ticket->setFetchError(error);
  if (state->parseNotification) post(kJRCServiceTicketParsingStoppedNotification, ticket);

  bool pageStarted = false;
  // A next page is sought only when there is no error and the service still exists.
  if (service && ticket->shouldFetchNextPages() && !error) {
    if (auto next = service->nextPageQueryForQuery(ticket->executingQuery(), object, ticket)) {
      pageStarted = service->fetchNextPageWithQuery(next, state->finished, state->completion, ticket);
    }
  }
  // The executing query is reset to the original, so the callbacks see the first query and not the
  // last page's copy.
  ticket->setExecutingQuery(ticket->originalQuery());
  // Starting the next page may already have given the ticket a new state, so only this stage's own
  // state is cleared.
  if (ticket->fetchState() == state) ticket->setFetchState(nullptr);
  if (pageStarted) return;  // the last page calls back
  runCallbacks(ticket, object, error, state->finished, state->completion, true);
  ticket->setRetryBlock(nullptr);
  ticket->setUploadProgressBlock(nullptr);
}

// Per-query completion blocks run first, then finished, then completion, and the ticket is then
// marked as called back. The flag decides whether the original query's executionDidStop runs
// before finished or after that mark; real fetches pass true and simulated ones false.
void JRCServiceEngine::runCallbacks(const std::shared_ptr<JRCServiceTicket>& ticket,
                                    const std::shared_ptr<JRCRObject>& object, const std::optional<platform::Error>& error,
                                    const JRCServiceCompletionHandler& finished,
                                    const JRCServiceCompletionHandler& completion, bool stopBeforeFinished) {
  auto original = ticket->originalQuery();
  if (auto batch = std::dynamic_pointer_cast<JRCBatchQuery>(original)) {
    JRCService::invokeBatchCompletionsWithTicket(ticket, *batch, std::dynamic_pointer_cast<JRCBatchResult>(object),
                                                 error);
  } else if (auto query = std::dynamic_pointer_cast<JRCQuery>(original)) {
    if (auto own = query->completionBlock()) own(ticket, object, error);
  }
  if (original && stopBeforeFinished) original->executionDidStop();
  if (finished) finished(ticket, object, error);
  if (completion) completion(ticket, object, error);
  // The mark is set after all callbacks, and startFetch and waitForTicket check it.
  ticket->setHasCalledCallback(true);
  if (original && !stopBeforeFinished) original->executionDidStop();
}

// Each member with a completion block gets one answer. An overall error goes to every member;
// otherwise the member's failure, then its success, is looked up by request ID. A member with
// neither gets BatchResponseMissingAnswer.
void JRCService::invokeBatchCompletionsWithTicket(const std::shared_ptr<JRCServiceTicket>& ticket,
                                                  const JRCBatchQuery& batchQuery,
                                                  const std::shared_ptr<JRCBatchResult>& batchResult,
                                                  const std::optional<platform::Error>& error) {
  for (const auto& member : batchQuery.queries()) {
    auto own = member->completionBlock();
    if (!own) continue;
    if (error) {
      own(ticket, nullptr, error);
      continue;
    }
    const std::string id = member->requestID();
    if (batchResult) {
      // Failures are checked before successes, so an ID present in both reports the failure.
      if (auto failure = batchResult->failures().find(id); failure != batchResult->failures().end()) {
        own(ticket, nullptr, failure->second->foundationError());
        continue;
      }
      if (auto success = batchResult->successes().find(id); success != batchResult->successes().end()) {
        own(ticket, success->second, std::nullopt);
        continue;
      }
    }
    own(ticket, nullptr, serviceError(JRCServiceErrorBatchResponseMissingAnswer));
  }
}
