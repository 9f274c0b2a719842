// Response handling on the service's parse queue: failure bodies become errors, success bodies
// become objects, and after the last page the callbacks run on the ticket's callback queue.
#include "rest_client/service/internal/JRCRServiceResponse.h"

#include "platform/base/json_reader.h"
#include "platform/base/notification_center.h"
#include "platform/base/utf.h"
#include "platform/net/url_error.h"
#include "rest_client/JRCRErrorObject.h"
#include "rest_client/objects/JRCRCollectionObject.h"
#include "rest_client/service/JRCRBatchQuery.h"

namespace jrcr_detail {
namespace {

// Returns an empty view for null data, so the JSON parser and failureBodyText see zero bytes
// instead of a null buffer. The view points into the buffer, so it is only valid while data is
// alive.
std::string_view bytesView(const NFKData& data) {
  return data ? std::string_view(reinterpret_cast<const char*>(data->data()), data->size()) : std::string_view();
}

// Null data and zero-length data count the same. handleFetchCompletion uses this test to choose
// between parsing the body and the empty-answer path.
bool isEmptyData(const NFKData& data) { return !data || data->empty(); }

// Returns nullopt when there is no fetcher, no header set or no Content-Type header.
// hasMediaTypePrefix treats each of these as no match.
std::optional<std::string> responseContentType(const std::shared_ptr<NFKSessionFetcher>& fetcher) {
  if (!fetcher) return std::nullopt;
  auto headers = fetcher->responseHeaders();
  return headers ? headers->value("Content-Type") : std::nullopt;
}

// The test ignores case and surrounding whitespace, and it only checks the start of the value, so
// parameters still match. For example, " Application/JSON; charset=UTF-8" becomes
// "application/json; charset=utf-8" after trimming and lowercasing, and that starts with
// "application/json".
bool hasMediaTypePrefix(const std::optional<std::string>& contentType, std::string_view prefix) {
  if (!contentType) return false;
  const std::string trimmed = platform::trimmingWhitespaceAndNewlines(*contentType);
  return platform::lowercased(trimmed).starts_with(prefix);
}

// The body as text for an error's failure reason: at most kJRCRServiceMaxFailureBodyLength bytes,
// never cut inside a character, ill-formed bytes shown as U+FFFD.
std::string failureBodyText(std::string_view body) {
  std::string text;
  std::size_t offset = 0;
  while (offset < body.size()) {
    // Each pass decodes one character at offset and appends it, so decodeUtf8 must move offset
    // forward or this loop never ends.
    const std::size_t before = text.size();
    platform::appendUtf8(text, platform::decodeUtf8(body, offset));
    // If a character pushes the text past the limit, all of that character is removed again. For
    // example, with a limit of 10 and 9 bytes already kept, a 3-byte character makes 12, so the
    // text goes back to 9 bytes.
    if (text.size() > kJRCRServiceMaxFailureBodyLength) {
      text.resize(before);
      break;
    }
  }
  return text;
}

// A status error whose body was labelled JSON: the parser's error, the error object's error, or
// the status error unchanged.
platform::Error errorFromJSONFailureBody(std::string_view body, platform::Error statusError) {
  auto parsed = platform::json::parse(body);
  // A body labelled JSON that does not parse replaces the status error with the parser's error.
  if (!parsed) return parsed.error();
  if (const auto& object = parsed->object()) {
    // The body is used only when the top level is an object with an "error" member that is itself
    // an object. Bodies like {"error":"x"} or a top-level array fall through and keep the status
    // error.
    if (const auto* member = object->find("error"); member && member->isObject()) {
      return JRCRErrorObject::objectWithJSON(member->object())->foundationError();
    }
  }
  return statusError;
}

void parseObjectFromData(const FetchContext& context, const std::shared_ptr<NFKSessionFetcher>& fetcher,
                         const NFKData& data) {
  auto& ticket = context.ticket;
  // Two notifications go out here. The ticket's notification goes to the main thread only when it
  // has observers, and the test notification is posted straight from this queue. Passing true at
  // the end of this function makes handleParsedObject post the matching parsing-stopped
  // notification.
  ticket->postNotificationOnMainThreadWithName(kJRCRServiceTicketParsingStartedNotification);
  platform::NotificationCenter::defaultCenter().post(kJRCRServiceTicketParsingStartedForTestNotification,
                                                     std::shared_ptr<const void>(ticket));
  auto batch = std::dynamic_pointer_cast<JRCRBatchQuery>(context.executingQuery);
  auto single = std::dynamic_pointer_cast<JRCRQuery>(context.executingQuery);
  const auto contentType = responseContentType(fetcher);
  const auto mediaType = single ? single->downloadAsDataObjectType() : std::nullopt;
  // The status is 0 without a fetcher. It only feeds the info of the errors built below.
  const std::int64_t status = fetcher ? fetcher->statusCode() : 0;
  const auto resolver = ticket->objectClassResolver();

  std::optional<platform::Error> error;
  std::shared_ptr<JRCRObject> object;
  std::string boundary;
  // The branches are checked in order. A single query that asks for a data object wins over any
  // content type, so even a JSON body is kept as raw bytes in a JRCRDataObject.
  if (mediaType && !mediaType->empty()) {
    auto dataObject = JRCRDataObject::object();
    dataObject->setData(data);
    dataObject->setContentType(contentType);
    object = dataObject;
  } else if (hasMediaTypePrefix(contentType, "application/json")) {
    auto parsed = platform::json::parse(bytesView(data));
    if (!parsed) {
      error = parsed.error();
    } else {
      platform::json::Value json = std::move(*parsed);
      bool present = true;
      // With a data wrapper required, the object is built from the top-level "data" member, so
      // {"data":{"id":1}} yields {"id":1}. A missing member, or a top level that is not an object,
      // leaves object null. The check below turns that into an empty-response error when the query
      // expects an object.
      if (context.service->dataWrapperRequired()) {
        const auto* wrapped = json.isObject() ? json.object()->find("data") : nullptr;
        present = wrapped != nullptr;
        if (wrapped) json = *wrapped;
      }
      if (present) object = JRCRObject::objectForJSON(json, context.objectClass, resolver);
    }
  } else if (batch && contentType && JRCRBatchIsContentTypeMultipart(*contentType, &boundary)) {
    object = JRCRBatchResultFromBody(boundary, *data, *batch, resolver);
  } else if (queryExpectsObject(*context.executingQuery, context.objectClass)) {
    error = unexpectedAnswerError(JRCRServiceErrorUnexpectedContentType,
                                  "The server's answer is not JSON.", status, contentType);
  }  // else a query that expects no object (a delete) succeeds, whatever the body says
  // An answer without object or error would reach the caller as an empty success.
  if (!error && !object && queryExpectsObject(*context.executingQuery, context.objectClass)) {
    error = unexpectedAnswerError(JRCRServiceErrorEmptyResponse, "The server's answer holds no object.", status,
                                  contentType);
  }
  // true because the parsing-started notification was posted above.
  handleParsedObject(context, std::move(error), std::move(object), true);
}

}  // namespace

// Returns true for any batch query and for any query with an object class. Otherwise it returns
// true only for a single query with a non-empty download-as-data type. A delete with neither gets
// false, so an empty or non-JSON answer still succeeds.
bool queryExpectsObject(const JRCRQueryProtocol& query, const JRCRClass* objectClass) {
  if (query.isBatchQuery() || objectClass != nullptr) return true;
  const auto* single = dynamic_cast<const JRCRQuery*>(&query);
  auto mediaType = single ? single->downloadAsDataObjectType() : std::nullopt;
  return mediaType && !mediaType->empty();
}

platform::Error unexpectedAnswerError(std::int64_t code, std::string description, std::int64_t status,
                                      const std::optional<std::string>& contentType) {
  platform::InfoDictionary info{{platform::kLocalizedDescriptionKey, std::move(description)},
                                {kJRCRServiceErrorStatusCodeKey, status}};
  // The content-type key is added only when the header was present, so a missing header leaves no
  // key at all instead of an empty value.
  if (contentType) info[kJRCRServiceErrorContentTypeKey] = *contentType;
  return platform::Error(kJRCRServiceErrorDomain, code, std::move(info));
}

void handleFetchCompletion(const FetchContext& context, const std::shared_ptr<NFKSessionFetcher>& fetcher,
                           NFKData data, std::optional<platform::Error> error) {
  auto& ticket = context.ticket;
  // The background task begun here is ended by the block that invokeFinalCallbacks queues, or by
  // cancelTicket. On the paging path the next page's completion calls this again, and
  // startBackgroundTask then ends the earlier task.
  ticket->startBackgroundTask();
  // Cancellation overrides whatever the fetch returned: the body is dropped and the error becomes
  // a URL cancellation, so a cancelled ticket never parses.
  if (ticket->isCancelled()) {
    data.reset();
    error = platform::Error(platform::kURLErrorDomain, platform::url_error::kCancelled);
  }
  const std::int64_t status = fetcher ? fetcher->statusCode() : 0;
  if (!error) {
    if (!isEmptyData(data)) {
      parseObjectFromData(context, fetcher, data);
      return;
    }
    std::optional<platform::Error> emptyError;
    if (queryExpectsObject(*context.executingQuery, context.objectClass)) {
      emptyError = unexpectedAnswerError(JRCRServiceErrorEmptyResponse, "The server's answer is empty.", status,
                                         responseContentType(fetcher));
    }
    // Passes false because no parsing-started notification was posted on this path. An empty
    // answer is a success with no object unless the query expects one.
    handleParsedObject(context, std::move(emptyError), nullptr, false);
    return;
  }
  // A status error of 300 or more is rewritten only when the body is non-empty. Bodies labelled
  // JSON go through errorFromJSONFailureBody. For other bodies a new error is built with the same
  // domain and code, whose info holds only the body text as the failure reason.
  if (error->domain() == kNFKSessionFetcherStatusDomain && error->code() >= 300 && !isEmptyData(data) &&
      fetcher && !isEmptyData(fetcher->downloadedData())) {
    const auto contentType = responseContentType(fetcher);
    if (hasMediaTypePrefix(contentType, "application/json")) {
      error = errorFromJSONFailureBody(bytesView(data), std::move(*error));
    } else {
      platform::InfoDictionary info{{kJRCRLocalizedFailureReasonKey, failureBodyText(bytesView(data))}};
      error = platform::Error(kNFKSessionFetcherStatusDomain, error->code(), std::move(info));
    }
  }
  handleParsedObject(context, std::move(error), nullptr, false);
}

void handleParsedObject(const FetchContext& context, std::optional<platform::Error> error,
                        std::shared_ptr<JRCRObject> object, bool hasSentParsingStartNotification) {
  auto& ticket = context.ticket;
  // Paging applies only when the ticket should fetch next pages and the executing query is not a
  // JRCRResourceURLQuery.
  const bool pagingOn = ticket->shouldFetchNextPages() &&
                        dynamic_cast<const JRCRResourceURLQuery*>(context.executingQuery.get()) == nullptr;
  const auto previous = ticket->fetchedObject();
  if (pagingOn && object && previous) {
    // A later page's object is merged with the result accumulated so far. The merged object is
    // then stored, so the page after it merges into the whole collection.
    object = context.service->mergedNewResultObject(object, previous, context.executingQuery, ticket);
  }
  // The object and error are stored before the stopped notification and the callbacks, so both can
  // read the result from the ticket.
  ticket->setFetchedObject(object);
  ticket->setFetchError(error);
  if (hasSentParsingStartNotification) {
    ticket->postNotificationOnMainThreadWithName(kJRCRServiceTicketParsingStoppedNotification);
  }
  if (!error && !ticket->isCancelled()) {
    // The counter goes up for each successful response of a ticket that is not cancelled, whether
    // or not paging is on.
    ticket->setPagesFetchedCounter(ticket->pagesFetchedCounter() + 1);
    if (pagingOn) {
      if (auto next = context.service->nextPageQueryForQuery(context.executingQuery, object, ticket)) {
        // When the next page's fetch starts, this returns without callbacks, and that page's
        // completion comes back here. If it does not start, the merged object is delivered
        // together with the paging error.
        if (context.service->fetchNextPageWithQuery(next, context.handler, ticket)) return;
        // A next page exists but will not be fetched: the accumulated result is incomplete.
        error = unexpectedAnswerError(JRCRServiceErrorPagingIncomplete,
                                      "Not every page of the collection was fetched.", ticket->statusCode(),
                                      std::nullopt);
        ticket->setFetchError(error);
      }
    }
  }
  if (previous) context.executingQuery->invalidateQuery();
  // The executing query is reset to the original before the callbacks, so queryForRequestID and
  // the callbacks resolve against the original query.
  ticket->setExecutingQuery(ticket->originalQuery());
  invokeFinalCallbacks(context, object, error);
}

// Shared by real and simulated fetches. The query's own callbacks run first, then the handler.
// hasCalledCallback is set last, and waitForTicket polls it.
void deliverResult(JRCRService& service, const std::shared_ptr<JRCRServiceTicket>& ticket,
                   const std::shared_ptr<JRCRQueryProtocol>& query, const JRCRServiceCompletionHandler& handler,
                   const std::shared_ptr<JRCRObject>& object, const std::optional<platform::Error>& error) {
  if (auto batch = std::dynamic_pointer_cast<JRCRBatchQuery>(query)) {
    // A non-batch or null object becomes a null batch result.
    service.invokeBatchCompletionsWithTicket(ticket, *batch, std::dynamic_pointer_cast<JRCRBatchResult>(object), error);
  } else if (auto single = std::dynamic_pointer_cast<JRCRQuery>(query)) {
    if (auto block = single->completionBlock()) block(ticket, object, error);
  }
  if (handler) handler(ticket, object, error);
  ticket->setHasCalledCallback(true);
}

void invokeFinalCallbacks(const FetchContext& context, const std::shared_ptr<JRCRObject>& object,
                          const std::optional<platform::Error>& error) {
  auto ticket = context.ticket;
  auto service = context.service;
  auto handler = context.handler;
  // The block holds ticket, service and handler until it runs on the callback queue. Running it
  // through callbackGroup means waitForTicket sees it as still pending.
  ticket->callbackGroup()->async(ticket->callbackQueue(), [ticket, service, handler, object, error] {
    auto original = ticket->originalQuery();
    // A ticket cancelled before the block runs gets no callbacks. The cleanup after this line
    // still runs: callbacks released, background task ended, stopped notification, original query
    // invalidated.
    if (!ticket->isCancelled()) deliverResult(*service, ticket, original, handler, object, error);
    ticket->releaseTicketCallbacks();
    ticket->endBackgroundTask();
    ticket->notifyStarting(false);
    if (original) original->invalidateQuery();
  });
}

}  // namespace jrcr_detail
