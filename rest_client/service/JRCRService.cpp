// The service's settings and everything that decides what goes on the wire for one query: the
// User-Agent, URLs with their parameters, the request headers and the JSON body.
#include <algorithm>

#include "fetcher/NFKSessionFetcher.h"
#include "platform/base/exception.h"
#include "platform/base/json_writer.h"
#include "platform/base/optional_text.h"
#include "platform/base/utf.h"
#include "rest_client/JRCRFrameworkVersion.h"
#include "rest_client/service/JRCRService.h"
#include "rest_client/service/JRCRServiceTicket.h"
#include "rest_client/templates/JRCRURITemplate.h"

namespace {
// The library's product token; JRCRRequestUserAgent looks for it ignoring case, so a caller's
// User-Agent that already names the library does not get it twice.
constexpr const char* kLibraryUserAgentName = "zantor-api-vexa-client";

}  // namespace

// Neither input is modified. When both exist, a copy of a gets each of b's entries set on it, so b
// wins on a shared key: a {x:1, y:2} with b {y:3} gives {x:1, y:3}. Two nulls give null.
std::shared_ptr<const platform::json::Object> MergeDictionaries(std::shared_ptr<const platform::json::Object> a,
                                                                std::shared_ptr<const platform::json::Object> b) {
  if (!b) return a;
  if (!a) return b;
  auto merged = std::make_shared<platform::json::Object>(*a);
  for (const auto& [key, value] : *b) merged->set(key, value);
  return merged;
}

// ConstructionKey is protected, so outside code reaches this constructor only through make(),
// which also runs finishInit().
JRCRService::JRCRService(ConstructionKey)
    : callbackQueue_(platform::DispatchQueue::main()),
      fetcherService_(NFKSessionFetcherService::make()),
      parseQueue_(platform::DispatchQueue::makeSerial("com.zantor.JRCRServiceParse")) {
  fetcherService_->setSessionDelegateQueue(platform::DispatchQueue::makeSerial("com.zantor.JRCRServiceFetcherDelegate"));
}

// Built here and not in the constructor because kindStringToClassMap() is virtual, and a
// subclass's override is only reached once construction has finished.
void JRCRService::finishInit() { objectClassResolver_ = JRCRObjectClassResolver::resolverWithKindMap(kindStringToClassMap()); }

JRCRService::~JRCRService() = default;

// shared_from_this() requires the service to be owned by a shared_ptr, which make() ensures.
std::shared_ptr<JRCRServiceTicket> JRCRService::makeTicket(
    const std::shared_ptr<JRCRServiceExecutionParameters>& parameters) {
  return std::make_shared<JRCRServiceTicket>(shared_from_this(), parameters);
}

void JRCRService::setAuthorizer(std::shared_ptr<NFKFetcherAuthorizationProtocol> authorizer) {
  fetcherService_->setAuthorizer(std::move(authorizer));
}

JRCRServiceRetryBlock JRCRService::retryBlock() const {
  // Returned as a copy under the lock, so the caller keeps a whole value while another thread
  // replaces the setting.
  std::lock_guard lock(atomicMutex_);
  return retryBlock_;
}
void JRCRService::setRetryBlock(JRCRServiceRetryBlock block) {
  std::lock_guard lock(atomicMutex_);
  retryBlock_ = std::move(block);
}
std::shared_ptr<const platform::json::Object> JRCRService::additionalURLQueryParameters() const {
  std::lock_guard lock(atomicMutex_);
  return additionalURLQueryParameters_;
}
void JRCRService::setAdditionalURLQueryParameters(std::optional<platform::json::Object> parameters) {
  // The shared const copy is made before locking, so the lock covers only the pointer swap; a
  // reader still holding the old pointer keeps that object alive.
  auto stored = parameters ? std::make_shared<const platform::json::Object>(std::move(*parameters)) : nullptr;
  std::lock_guard lock(atomicMutex_);
  additionalURLQueryParameters_ = std::move(stored);
}
std::optional<JRCRStringDictionary> JRCRService::additionalHTTPHeaders() const {
  std::lock_guard lock(atomicMutex_);
  return additionalHTTPHeaders_;
}
void JRCRService::setAdditionalHTTPHeaders(std::optional<JRCRStringDictionary> headers) {
  std::lock_guard lock(atomicMutex_);
  additionalHTTPHeaders_ = std::move(headers);
}

void JRCRService::setSurrogates(JRCRObjectClassResolver::Surrogates surrogates) {
  // Replaces any resolver given earlier through setObjectClassResolver(), and the kind map is read
  // again.
  objectClassResolver_ = JRCRObjectClassResolver::resolverWithKindMap(kindStringToClassMap(), std::move(surrogates));
}

void JRCRService::setCallbackQueue(std::shared_ptr<platform::Executor> queue) {
  // A null queue restores the main queue, so callbackQueue_ is never null after this.
  callbackQueue_ = queue ? std::move(queue) : platform::DispatchQueue::main();
}

void JRCRService::setUserAgent(std::optional<std::string> userAgent) {
  // nullopt clears the setting; any other text is stored cleaned.
  userAgent_ = userAgent ? std::optional<std::string>(NFKFetcherCleanedUserAgentString(userAgent)) : std::nullopt;
}

std::uint64_t JRCRService::serviceUploadChunkSize() const {
  // 0 means unset, so the subclass's default applies; a stored value is used as it is.
  return serviceUploadChunkSize_ != 0 ? serviceUploadChunkSize_ : defaultServiceUploadChunkSize();
}

std::string JRCRService::requestUserAgent() const {
  return JRCRRequestUserAgent(userAgent_, userAgentAddition_, JRCRFrameworkVersionString());
}

std::string JRCRRequestUserAgent(const std::optional<std::string>& userAgent,
                                 const std::optional<std::string>& userAgentAddition, std::string_view version) {
  // An absent and an empty User-Agent are treated alike: both fall back to the application
  // identifier.
  std::string base = userAgent.value_or("");
  if (base.empty()) base = NFKFetcherApplicationIdentifier(nullptr);
  // Such a base is returned unchanged, without the system text, the addition or " (gzip)".
  if (platform::lowercased(base).find(kLibraryUserAgentName) != std::string::npos) return base;
  // Example: base "MyApp/2", version "3.1", no addition gives "MyApp/2 <token>/3.1 <system text>
  // (gzip)".
  std::string agent = base + " " + kLibraryUserAgentName + "/" + std::string(version) + " " +
                      NFKFetcherSystemVersionString();
  if (userAgentAddition) agent += " " + *userAgentAddition;
  return agent + " (gzip)";
}

platform::UrlRequest JRCRService::requestForURL(const platform::Url& url, const std::optional<std::string>& ETag,
                                                const std::optional<std::string>& httpMethod) const {
  return JRCRBaseRequest(url, ETag, httpMethod, requestUserAgent());
}

platform::UrlRequest JRCRBaseRequest(const platform::Url& url, const std::optional<std::string>& ETag,
                                     const std::optional<std::string>& httpMethod, const std::string& userAgent) {
  // 60 is the timeout in seconds.
  platform::UrlRequest request(url, platform::UrlRequestCachePolicy::ReloadIgnoringLocalCacheData, 60);
  request.setValueForHttpHeaderField(userAgent, "User-Agent");
  if (platform::hasText(httpMethod)) request.setHttpMethod(*httpMethod);
  if (platform::hasText(ETag)) {
    // A missing method counts as GET, and the method is uppercased, so "get" and "patch" match
    // too.
    const std::string method = httpMethod ? platform::uppercased(*httpMethod) : std::string("GET");
    // A weak tag ("W/...") still goes into If-None-Match for GET but yields no If-Match; POST and
    // other methods never get an ETag condition.
    const bool weak = ETag->starts_with("W/");
    if (method == "GET") {
      request.setValueForHttpHeaderField(*ETag, "If-None-Match");
    } else if (!weak && (method == "PUT" || method == "DELETE" || method == "PATCH")) {
      request.setValueForHttpHeaderField(*ETag, "If-Match");
    }
  }
  return request;
}

platform::UrlRequest JRCRService::objectRequestForURL(const platform::Url& url, const std::shared_ptr<JRCRObject>& object,
                                                      const std::string& contentType,
                                                      const std::optional<std::string>& contentLength,
                                                      std::optional<std::string> ETag,
                                                      const std::optional<std::string>& httpMethod,
                                                      const std::optional<JRCRStringDictionary>& additionalHeaders) const {
  // The object's "etag" is used only when the caller passed none, and only when it is a string.
  if (object && !ETag) {
    if (const auto* etag = object->JSONValueForKey("etag"); etag && etag->isString()) ETag = *etag->string();
  }
  platform::UrlRequest request = requestForURL(url, ETag, httpMethod);
  request.setValueForHttpHeaderField("application/json", "Accept");
  request.setValueForHttpHeaderField(contentType, "Content-Type");
  request.setValueForHttpHeaderField("no-cache", "Cache-Control");
  if (contentLength) request.setValueForHttpHeaderField(*contentLength, "Content-Length");
  // Service headers are set after Content-Type and the others and before the per-call headers, so
  // each later set overwrites a same-named earlier one.
  if (auto serviceHeaders = additionalHTTPHeaders()) {
    for (const auto& [name, value] : *serviceHeaders) request.setValueForHttpHeaderField(value, name);
  }
  if (additionalHeaders) {
    for (const auto& [name, value] : *additionalHeaders) request.setValueForHttpHeaderField(value, name);
  }
  return request;
}

std::optional<platform::Url> JRCRService::URLWithString(std::string_view urlString,
                                                        const platform::json::Object* queryParameters) {
  // An empty string gives no URL; without parameters the string is parsed as it is.
  if (urlString.empty()) return std::nullopt;
  if (queryParameters == nullptr || queryParameters->empty()) return platform::Url::parse(urlString);
  std::vector<const platform::json::Object::Entry*> entries;
  for (const auto& entry : *queryParameters) entries.push_back(&entry);
  // Names are sorted ignoring case; the stable sort keeps the object's order for names that differ
  // only in case. Example: {b:1, A:[2]} gives the template "{?A+,b}".
  std::stable_sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) {
    return platform::caseInsensitiveCompare(a->first, b->first) < 0;
  });
  std::string templateText = "{";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    templateText += (i == 0 ? "?" : ",");
    templateText += entries[i]->first;
    if (entries[i]->second.isArray() || entries[i]->second.isObject()) templateText += "+";
  }
  templateText += "}";
  std::string expanded;
  try {
    expanded = JRCRURITemplate::expandTemplate(templateText, *queryParameters);
  } catch (const platform::Exception&) {
    return std::nullopt;  // a value the expander cannot write: no URL, so nothing is sent
  }
  if (expanded.starts_with("?")) expanded.erase(0, 1);
  std::string text(urlString);
  text += (text.find('?') != std::string::npos) ? '&' : '?';
  text += expanded;
  return platform::Url::parse(text);
}

std::optional<platform::Url> JRCRService::URLFromQueryObject(const JRCRQuery& query, bool usePartialPaths,
                                                             bool includeServiceURLQueryParams) const {
  // A resource URL query keeps its URL; only the service's parameters may be appended, never the
  // query's JSON or its own extra parameters.
  if (const auto* resource = dynamic_cast<const JRCRResourceURLQuery*>(&query)) {
    auto url = resource->resourceURL();
    if (!url) return std::nullopt;
    auto serviceParameters = additionalURLQueryParameters();
    if (includeServiceURLQueryParams && serviceParameters && !serviceParameters->empty()) {
      return URLWithString(url->absoluteString(), serviceParameters.get());
    }
    return url;
  }
  // Never destroyed: queries are made on any thread, also while the program exits.
  static const auto& noParameters = *new platform::json::Object;
  // A query without JSON expands its template against the empty object.
  const platform::json::Object& values = query.JSON() ? *query.JSON() : noParameters;
  std::string path;
  try {
    path = JRCRURITemplate::expandTemplate(query.pathURITemplate(), values);
  } catch (const platform::Exception&) {
    // A path that cannot be expanded gives no URL, so the query is not sent.
    return std::nullopt;
  }
  std::string servicePart = servicePath_.value_or("");
  std::string uploadPart;
  bool singleRequestUpload = false;
  bool uploadOnly = false;
  if (auto upload = query.uploadParameters()) {
    singleRequestUpload = upload->shouldUploadWithSingleRequest();
    uploadOnly = upload->shouldSendUploadOnly();
    auto overrideTemplate = singleRequestUpload ? query.simpleUploadPathURITemplateOverride()
                                                : query.resumableUploadPathURITemplateOverride();
    if (platform::hasText(overrideTemplate)) {
      try {
        path = JRCRURITemplate::expandTemplate(*overrideTemplate, values);
      } catch (const platform::Exception&) {
        return std::nullopt;
      }
      // An override template replaces both the path and the service path, and no upload path is
      // added.
      servicePart.clear();
    } else {
      uploadPart = (singleRequestUpload ? simpleUploadPath_ : resumableUploadPath_).value_or("");
    }
  }
  const auto downloadType = query.downloadAsDataObjectType();
  const std::string downloadPart = (query.useMediaDownloadService() && platform::hasText(downloadType)) ? "download/" : "";
  const std::string root = usePartialPaths ? std::string("/") : rootURLString_.value_or("");
  const std::string urlText = root + downloadPart + uploadPart + servicePart + path;

  auto parameters = std::make_shared<platform::json::Object>(values);
  // Values already used in the path are removed so they are not repeated as URL parameters; the
  // remaining JSON values become parameters.
  for (const auto& name : query.pathParameterNames()) parameters->erase(name);
  // Only single-request uploads get uploadType: "media" when only the upload is sent, else
  // "multipart".
  if (query.uploadParameters() && singleRequestUpload) parameters->set("uploadType", uploadOnly ? "media" : "multipart");
  if (platform::hasText(downloadType)) parameters->set("alt", *downloadType);
  std::shared_ptr<const platform::json::Object> merged =
      MergeDictionaries(parameters, query.additionalURLQueryParameters());
  if (includeServiceURLQueryParams) merged = MergeDictionaries(additionalURLQueryParameters(), merged);
  return URLWithString(urlText, merged.get());
}

std::optional<platform::UrlRequest> JRCRService::requestForQuery(const JRCRQuery& query) const {
  auto url = URLFromQueryObject(query, false, true);
  if (!url) return std::nullopt;
  if (platform::hasText(APIKey_)) {
    platform::json::Object key{{"key", *APIKey_}};
    // The key is appended after all other parameters, joined with '&' because the URL now has a
    // query.
    url = URLWithString(url->absoluteString(), &key);
    if (!url) return std::nullopt;
  }
  // Requests made here carry no ETag condition.
  platform::UrlRequest request = requestForURL(*url, std::nullopt, query.httpMethod());
  if (auto headers = additionalHTTPHeaders()) {
    for (const auto& [name, value] : *headers) request.setValueForHttpHeaderField(value, name);
  }
  if (auto headers = query.additionalHTTPHeaders()) {
    for (const auto& [name, value] : *headers) request.setValueForHttpHeaderField(value, name);
  }
  return request;
}

std::shared_ptr<const platform::Bytes> JRCRService::JSONBodyForObject(
    const std::shared_ptr<JRCRObject>& bodyObject, const std::shared_ptr<JRCRUploadParameters>& upload) const {
  // No body for an absent object or an upload-only query; the upload data is then sent without
  // JSON.
  if (!bodyObject || (upload && upload->shouldSendUploadOnly())) return nullptr;
  // An object without JSON is sent as "{}".
  platform::json::Value json = bodyObject->JSONObject() ? platform::json::Value(bodyObject->JSONObject())
                                                        : platform::json::Value(platform::json::makeObject());
  // Example: {"a":1} becomes {"data":{"a":1}}.
  if (dataWrapperRequired_) json = platform::json::Value(platform::json::makeObject({{"data", json}}));
  auto text = platform::json::write(json);
  // A failed serialisation returns null, the same as having no body, so the request goes out
  // without one.
  if (!text) return nullptr;
  return std::make_shared<const platform::Bytes>(text->begin(), text->end());
}
