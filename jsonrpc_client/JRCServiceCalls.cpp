// The entry points of the service: queries, batches, JSON-RPC method calls and REST-style fetches,
// each ending in the fetch core.
#include <set>

#include "jsonrpc_client/JRCJSONParser.h"
#include "jsonrpc_client/JRCService.h"
#include "platform/base/optional_text.h"

namespace {
// Copies the text's characters into an immutable shared byte buffer, which serves as the request
// body.
std::shared_ptr<const platform::Bytes> bytesOf(const std::string& text) {
  return std::make_shared<const platform::Bytes>(text.begin(), text.end());
}

// The URL text with the parameters appended, or the URL itself without parameters.
std::optional<platform::Url> withParameters(const std::optional<platform::Url>& url,
                                            const std::optional<JRCStringDictionary>& parameters) {
  // Returns the URL unchanged when the URL is missing or there are no parameters. Otherwise it
  // rebuilds the URL from its absolute string, with JRCUtilities::URLWithString appending the
  // parameters.
  if (!url || !parameters || parameters->empty()) return url;
  return JRCUtilities::URLWithString(url->absoluteString(), &*parameters);
}
}  // namespace

std::shared_ptr<JRCServiceTicket> JRCService::executeQuery(const std::shared_ptr<JRCQueryProtocol>& query,
                                                           JRCServiceCompletionHandler completion) {
  // No finished callback is passed, so only the completion closure receives the result.
  return executeQuery(query, nullptr, std::move(completion));
}

std::shared_ptr<JRCServiceTicket> JRCService::executeQuery(const std::shared_ptr<JRCQueryProtocol>& query,
                                                           JRCServiceCompletionHandler finished,
                                                           JRCServiceCompletionHandler completion) {
  // A null query yields nullptr. The batch check comes first; a query that is neither a
  // JRCBatchQuery nor a JRCQuery also yields nullptr.
  if (!query) return nullptr;
  if (auto batch = std::dynamic_pointer_cast<JRCBatchQuery>(query)) {
    return executeBatchQuery(batch, std::move(finished), std::move(completion), nullptr);
  }
  auto single = std::dynamic_pointer_cast<JRCQuery>(query);
  if (!single) return nullptr;
  // Working on a copy leaves the caller's query untouched during the fetch. The copy is also
  // passed as executingQuery, so its upload parameters and skip-authorization flag drive the call.
  auto copy = single->copy();
  return fetchObjectWithMethodNamed(copy->methodName(), copy->expectedObjectClass(), copy->JSON(), copy->bodyObject(),
                                    copy->requestID(), copy->urlQueryParameters(), std::move(finished),
                                    std::move(completion), copy, nullptr);
}

std::shared_ptr<JRCServiceTicket> JRCService::fetchObjectWithMethodNamed(
    const std::string& methodName, const JRCRClass* objectClass, std::shared_ptr<platform::json::Object> parameters,
    std::shared_ptr<JRCRObject> bodyObject, std::optional<std::string> requestID,
    const std::optional<JRCStringDictionary>& urlQueryParameters, JRCServiceCompletionHandler finished,
    JRCServiceCompletionHandler completion, const std::shared_ptr<JRCQuery>& executingQuery,
    std::shared_ptr<JRCServiceTicket> ticket) {
  // An empty method name returns nullptr before any id is generated or body is built.
  if (methodName.empty()) return nullptr;
  // A missing or empty id is replaced by JRCQuery::nextRequestID(). The same id goes into the
  // payload and to startFetch, which needs the id the answer must carry.
  if (!platform::hasText(requestID)) requestID = JRCQuery::nextRequestID();
  const auto upload = executingQuery ? executingQuery->uploadParameters() : nullptr;
  std::shared_ptr<const platform::Bytes> body;
  // When the upload parameters ask to send the upload only, no JSON-RPC body is built. body stays
  // null, and the payload-writing failure path cannot end the call.
  if (!upload || !upload->shouldSendUploadOnly()) {
    auto payload = rpcPayloadForMethodNamed(methodName, parameters, bodyObject, *requestID);
    auto text = JRCJSONParser::dataWithObject(platform::json::Value(payload), false, nullptr);
    if (!text) return nullptr;
    body = bytesOf(*text);
  }
  // Uploads go to rpcUploadURL_ and all other calls go to rpcURL_; an unset URL stays empty. Only
  // the per-call parameters are appended in this function.
  auto url = withParameters(upload ? rpcUploadURL_ : rpcURL_, urlQueryParameters);
  // Authorization is allowed unless the executing query asks to skip it. A call without a query
  // may always authorize.
  const bool mayAuthorize = !executingQuery || !executingQuery->shouldSkipAuthorization();
  // The counter is read before startFetch so the label names the page about to be fetched. With
  // two pages already fetched, the label reads "files.list (page 3)"; with no ticket, it is just
  // the method name.
  const std::uint64_t pagesBefore = ticket ? ticket->pagesFetchedCounter() : 0;
  // JSON-RPC calls always POST with no ETag. isREST false selects the json-rpc Accept and
  // Content-Type in objectRequestForURL.
  auto started = startFetch(url, objectClass, bodyObject, std::move(body), std::nullopt, "POST", mayAuthorize, false,
                            std::move(finished), std::move(completion), executingQuery, ticket, requestID);
  // Both the returned ticket and its object fetcher are checked before the label is set.
  if (started) {
    if (auto fetcher = started->objectFetcher()) {
      fetcher->setComment(pagesBefore == 0 ? methodName
                                           : methodName + " (page " + std::to_string(pagesBefore + 1) + ")");
    }
  }
  return started;
}

std::shared_ptr<JRCServiceTicket> JRCService::fetchObjectWithMethodNamed(const std::string& methodName,
                                                                         std::shared_ptr<platform::json::Object> parameters,
                                                                         const JRCRClass* objectClass,
                                                                         JRCServiceCompletionHandler completion) {
  // Convenience form with no body object, a generated request id, no per-call URL parameters, no
  // finished callback, no executing query and no ticket.
  return fetchObjectWithMethodNamed(methodName, objectClass, std::move(parameters), nullptr, std::nullopt, std::nullopt,
                                    nullptr, std::move(completion), nullptr, nullptr);
}

std::shared_ptr<JRCServiceTicket> JRCService::fetchObjectWithMethodNamed(const std::string& methodName,
                                                                         std::shared_ptr<platform::json::Object> parameters,
                                                                         std::shared_ptr<JRCRObject> insertingObject,
                                                                         const JRCRClass* objectClass,
                                                                         JRCServiceCompletionHandler completion) {
  // Same defaults as the form above. The inserted object ends up under "resource" in params
  // through rpcPayloadForMethodNamed.
  return fetchObjectWithMethodNamed(methodName, objectClass, std::move(parameters), std::move(insertingObject),
                                    std::nullopt, std::nullopt, nullptr, std::move(completion), nullptr, nullptr);
}

std::shared_ptr<JRCServiceTicket> JRCService::executeBatchQuery(const std::shared_ptr<JRCBatchQuery>& batch,
                                                                JRCServiceCompletionHandler finished,
                                                                JRCServiceCompletionHandler completion,
                                                                std::shared_ptr<JRCServiceTicket> ticket) {
  if (!batch) return nullptr;
  // Members are read from the copy, and so is the skip-authorization flag below. The URL
  // parameters and the executingQuery argument come from the original batch.
  auto copy = batch->copy();
  const auto members = copy->queries();
  if (members.empty()) return nullptr;
  auto payloads = platform::json::makeArray();
  std::set<std::string> seen;
  for (const auto& member : members) {
    const std::string requestID = member->requestID();
    // Every member needs a method name and a request id. Unlike a single call, no id is generated
    // here, so one missing id makes the whole batch return nullptr.
    if (member->methodName().empty() || requestID.empty()) return nullptr;
    // Answers are matched to calls by id: two calls of one id could not be told apart.
    if (!seen.insert(requestID).second) return nullptr;
    // Example: members with ids "1" and "2" produce a JSON array of two request objects in member
    // order. A third member with id "1" aborts before anything is sent.
    payloads->push_back(rpcPayloadForMethodNamed(member->methodName(), member->JSON(), member->bodyObject(), requestID));
  }
  auto text = JRCJSONParser::dataWithObject(platform::json::Value(payloads), false, nullptr);
  if (!text) return nullptr;
  const bool mayAuthorize = !copy->shouldSkipAuthorization();
  auto url = withParameters(rpcURL_, batch->urlQueryParameters());
  // The result class is always JRCBatchResult. The batch goes as executingQuery so each member's
  // completion can be matched to its answer by id.
  return fetchObjectWithURL(url, &JRCBatchResult::staticClass(), nullptr, bytesOf(*text), std::nullopt, "POST",
                            mayAuthorize, false, std::move(finished), std::move(completion), batch, std::move(ticket));
}

std::shared_ptr<JRCServiceTicket> JRCService::fetchObjectWithURL(
    const std::optional<platform::Url>& url, const JRCRClass* objectClass, const std::shared_ptr<JRCRObject>& bodyObject,
    std::optional<std::string> ETag, std::optional<std::string> httpMethod, bool mayAuthorize,
    JRCServiceCompletionHandler finished, JRCServiceCompletionHandler completion, std::shared_ptr<JRCServiceTicket> ticket) {
  // Without a URL the call returns nullptr before any body is built.
  if (!url) return nullptr;
  std::shared_ptr<const platform::Bytes> body;
  if (bodyObject) {
    platform::json::Value json = bodyObject->JSON();
    // With the wrapper flag set, a body {"name":"x"} is sent as {"data":{"name":"x"}}.
    if (RESTDataWrapperRequired_) json = platform::json::Value(platform::json::makeObject({{"data", json}}));
    // A body that cannot be written is left out, as it always was for this style.
    if (auto text = JRCJSONParser::dataWithObject(json, false, nullptr)) body = bytesOf(*text);
  }
  // isREST true selects the plain JSON headers. No executing query is passed.
  return fetchObjectWithURL(url, objectClass, bodyObject, std::move(body), ETag, httpMethod, mayAuthorize, true,
                            std::move(finished), std::move(completion), nullptr, std::move(ticket));
}

std::shared_ptr<JRCServiceTicket> JRCService::fetchObjectWithURL(const platform::Url& url, const JRCRClass* objectClass,
                                                                 JRCServiceCompletionHandler completion) {
  // Authorized GET: the nil method means GET, with no body and no ETag.
  return fetchObjectWithURL(url, objectClass, nullptr, std::nullopt, std::nullopt, true, nullptr, std::move(completion),
                            nullptr);
}

std::shared_ptr<JRCServiceTicket> JRCService::fetchPublicObjectWithURL(const platform::Url& url,
                                                                       const JRCRClass* objectClass,
                                                                       JRCServiceCompletionHandler completion) {
  // Differs from fetchObjectWithURL only by passing mayAuthorize false, so the core is told not to
  // authorize the request.
  return fetchObjectWithURL(url, objectClass, nullptr, std::nullopt, std::nullopt, false, nullptr,
                            std::move(completion), nullptr);
}

namespace {
std::optional<std::string> etagOf(const std::shared_ptr<JRCRObject>& object) {
  // A null object, a missing "etag" or a non-string value gives nullopt.
  const auto* etag = object ? object->JSONValueForKey("etag") : nullptr;
  return etag && etag->isString() ? std::optional<std::string>(*etag->string()) : std::nullopt;
}
}  // namespace

std::shared_ptr<JRCServiceTicket> JRCService::fetchObjectByInsertingObject(const std::shared_ptr<JRCRObject>& object,
                                                                           const platform::Url& url,
                                                                           JRCServiceCompletionHandler completion) {
  // The answer is built as the object's own class. A null object gives a null class and no body.
  return fetchObjectWithURL(url, object ? &object->objectClass() : nullptr, object, etagOf(object), "POST", true,
                            nullptr, std::move(completion), nullptr);
}

std::shared_ptr<JRCServiceTicket> JRCService::fetchObjectByUpdatingObject(const std::shared_ptr<JRCRObject>& object,
                                                                          const platform::Url& url,
                                                                          JRCServiceCompletionHandler completion) {
  return fetchObjectWithURL(url, object ? &object->objectClass() : nullptr, object, etagOf(object), "PUT", true,
                            nullptr, std::move(completion), nullptr);
}

std::shared_ptr<JRCServiceTicket> JRCService::deleteResourceURL(const platform::Url& url, std::optional<std::string> ETag,
                                                                JRCServiceCompletionHandler completion) {
  // No result class and no body. The caller's ETag, possibly kJRCETagWildcard, is passed through
  // as given.
  return fetchObjectWithURL(url, nullptr, nullptr, std::move(ETag), "DELETE", true, nullptr, std::move(completion),
                            nullptr);
}
