// The service's settings and the requests it builds: User-Agent, headers of each style, JSON-RPC
// request objects.
#include "jsonrpc_client/JRCService.h"

#include "fetcher/NFKSessionFetcher.h"
#include "rest_client/service/JRCRService.h"
#include "platform/base/optional_text.h"

namespace {
// Chunk size stored when a caller passes kJRCStandardUploadChunkSize, the all-ones value. It
// equals the member's initial value, 4 × 1024 × 1024 bytes.
constexpr std::uint64_t kChunkSizeForStandard = 4194304;

}  // namespace

// Only make() can reach this constructor because ConstructionKey is protected. make() applies
// defaultServiceUploadChunkSize() after construction, so a subclass override of it takes effect
// there rather than here.
JRCService::JRCService(ConstructionKey)
    : parseQueue_(platform::DispatchQueue::makeConcurrent("com.zantor.JRCServiceParse")),
      fetcherService_(NFKSessionFetcherService::make()) {}

// Gives the ticket shared ownership of this service, so the service must already be held by a
// shared_ptr, as make() ensures. On an unowned service, shared_from_this throws std::bad_weak_ptr.
std::shared_ptr<JRCServiceTicket> JRCService::makeTicket() {
  return JRCServiceTicket::ticketForService(shared_from_this());
}

// An empty optional removes the key, and does nothing when no dictionary exists yet. A present
// value creates the dictionary on first use and replaces any earlier value under the same key.
void JRCService::setServiceProperty(std::optional<std::any> value, const std::string& key) {
  if (!value) {
    if (serviceProperties_) serviceProperties_->erase(key);
    return;
  }
  if (!serviceProperties_) serviceProperties_.emplace();
  (*serviceProperties_)[key] = std::move(*value);
}

// Returns a copy of the stored std::any. The result is nullopt both when no dictionary exists and
// when the key is absent, so callers cannot tell these two cases apart.
std::optional<std::any> JRCService::servicePropertyForKey(const std::string& key) const {
  if (!serviceProperties_) return std::nullopt;
  auto found = serviceProperties_->find(key);
  if (found == serviceProperties_->end()) return std::nullopt;
  return found->second;
}

JRCServiceRetryBlock JRCService::retryBlock() const {
  // The closure is copied out while atomicMutex_ is held. The caller then keeps a stable copy even
  // if another thread replaces it right afterwards; the other locked getters follow the same
  // pattern.
  std::lock_guard lock(atomicMutex_);
  return retryBlock_;
}

void JRCService::setRetryBlock(JRCServiceRetryBlock block) {
  std::lock_guard lock(atomicMutex_);
  retryBlock_ = std::move(block);
}

JRCServiceUploadProgressBlock JRCService::uploadProgressBlock() const {
  std::lock_guard lock(atomicMutex_);
  return uploadProgressBlock_;
}

void JRCService::setUploadProgressBlock(JRCServiceUploadProgressBlock block) {
  std::lock_guard lock(atomicMutex_);
  uploadProgressBlock_ = std::move(block);
}

std::optional<JRCStringDictionary> JRCService::urlQueryParameters() const {
  std::lock_guard lock(atomicMutex_);
  return urlQueryParameters_;
}

void JRCService::setURLQueryParameters(std::optional<JRCStringDictionary> parameters) {
  std::lock_guard lock(atomicMutex_);
  urlQueryParameters_ = std::move(parameters);
}

std::optional<JRCStringDictionary> JRCService::additionalHTTPHeaders() const {
  std::lock_guard lock(atomicMutex_);
  return additionalHTTPHeaders_;
}

void JRCService::setAdditionalHTTPHeaders(std::optional<JRCStringDictionary> headers) {
  std::lock_guard lock(atomicMutex_);
  additionalHTTPHeaders_ = std::move(headers);
}

void JRCService::setServiceUploadChunkSize(std::uint64_t bytes) {
  // Example: passing UINT64_MAX stores 4194304, while passing 1000 stores 1000 unchanged. Zero is
  // stored as given.
  serviceUploadChunkSize_ = bytes == kJRCStandardUploadChunkSize ? kChunkSizeForStandard : bytes;
}

void JRCService::setUserAgent(std::optional<std::string> userAgent) {
  // Only a present value is cleaned. nullopt clears the stored agent. setExactUserAgent is the way
  // to store text without cleaning.
  userAgent_ = userAgent ? std::optional<std::string>(NFKFetcherCleanedUserAgentString(userAgent)) : std::nullopt;
}

std::string JRCService::requestUserAgent() const {
  // The string is rebuilt on every call from the stored agent, the addition and the framework
  // version, so a change to either setting applies to the next request.
  return JRCRRequestUserAgent(userAgent_, userAgentAddition_, JRCFrameworkVersionString());
}

platform::UrlRequest JRCService::requestForURL(const platform::Url& url, const std::optional<std::string>& ETag,
                                               const std::optional<std::string>& httpMethod) const {
  return JRCRBaseRequest(url, ETag, httpMethod, requestUserAgent());
}

platform::UrlRequest JRCService::objectRequestForURL(const platform::Url& url, const std::shared_ptr<JRCRObject>& object,
                                                     std::optional<std::string> ETag,
                                                     const std::optional<std::string>& httpMethod, bool isREST,
                                                     const std::optional<JRCStringDictionary>& additionalHeaders) const {
  if (object && !ETag) {
    // The object's "etag" is used only when the caller gave no ETag and the value is a JSON
    // string, so an explicit ETag always takes precedence.
    if (const auto* etag = object->JSONValueForKey("etag"); etag && etag->isString()) ETag = *etag->string();
  }
  platform::UrlRequest request = requestForURL(url, ETag, httpMethod);
  // JSON-RPC requests send application/json-rpc and REST requests send application/json. Both
  // styles declare utf-8 in Content-Type.
  request.setValueForHttpHeaderField(isREST ? "application/json" : "application/json-rpc", "Accept");
  request.setValueForHttpHeaderField(isREST ? "application/json; charset=utf-8" : "application/json-rpc; charset=utf-8",
                                     "Content-Type");
  request.setValueForHttpHeaderField("no-cache", "Cache-Control");
  // The service-wide headers are applied after Accept, Content-Type and Cache-Control, and before
  // the per-call headers. additionalHTTPHeaders() copies the dictionary under the lock, so this
  // loop is unaffected by concurrent setters.
  if (auto serviceHeaders = additionalHTTPHeaders()) {
    for (const auto& [name, value] : *serviceHeaders) request.setValueForHttpHeaderField(value, name);
  }
  if (additionalHeaders) {
    for (const auto& [name, value] : *additionalHeaders) request.setValueForHttpHeaderField(value, name);
  }
  return request;
}

std::shared_ptr<platform::json::Object> JRCService::rpcPayloadForMethodNamed(
    const std::string& methodName, const std::shared_ptr<platform::json::Object>& parameters,
    const std::shared_ptr<JRCRObject>& bodyObject, const std::string& requestID) const {
  // params aliases the caller's object unless something must be added. The copy made before adding
  // "key" or "resource" leaves the caller's parameters, such as a query's JSON, unmodified.
  std::shared_ptr<platform::json::Object> params = parameters;
  if (bodyObject || platform::hasText(APIKey_)) {
    params = parameters ? std::make_shared<platform::json::Object>(*parameters) : platform::json::makeObject();
    // A "key" already present in the parameters is kept as given; the service API key only fills a
    // missing one.
    if (platform::hasText(APIKey_) && !params->contains("key")) params->set("key", *APIKey_);
    // A body object whose JSON is null adds no "resource".
    if (bodyObject && !bodyObject->JSON().isNull()) params->set("resource", bodyObject->JSON());
  }
  // Example: method "files.get", id "7", apiVersion "v2", parameters {"q":1} and no API key
  // produce {"jsonrpc":"2.0","method":"files.get","id":"7","apiVersion":"v2","params":{"q":1}}.
  auto payload = platform::json::makeObject({{"jsonrpc", "2.0"}, {"method", methodName}, {"id", requestID}});
  if (platform::hasText(apiVersion_)) payload->set("apiVersion", *apiVersion_);
  // An absent or empty params object is omitted rather than sent as {}.
  if (params && !params->empty()) payload->set("params", params);
  return payload;
}
