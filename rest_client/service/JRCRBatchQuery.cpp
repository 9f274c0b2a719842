// Batch queries, batch results and the reading of a batch answer's embedded responses.
#include "rest_client/service/JRCRBatchQuery.h"

#include <cstdio>
#include <cstdlib>
#include <set>

#include "rest_client/JRCRLockedValues.h"
#include "fetcher/NFKMIMEDocument.h"
#include "platform/base/json_reader.h"
#include "platform/base/utf.h"
#include "rest_client/service/JRCRService.h"

// Registers JRCRBatchResult as a subclass of JRCRObject.
JRCR_DEFINE_CLASS(JRCRBatchResult, {.superclass = &JRCRObject::staticClass});

namespace {
// Formats the pointer with %p for the description texts; snprintf truncates rather than overruns
// the 32-byte buffer.
std::string addressText(const void* pointer) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", pointer);
  return text;
}
}  // namespace

// ---- JRCRBatchQuery

std::shared_ptr<JRCRBatchQuery> JRCRBatchQuery::batchQueryWithQueries(std::vector<std::shared_ptr<JRCRQuery>> queries) {
  // The vector is moved in, so the batch holds the given query objects themselves, not copies.
  auto made = batchQuery();
  made->queries_ = std::move(queries);
  return made;
}

// Appends without checking for null or a duplicate request id; requestIDMap_ is not touched here,
// since queryForRequestID rebuilds it on a miss.
void JRCRBatchQuery::addQuery(std::shared_ptr<JRCRQuery> query) { queries_.push_back(std::move(query)); }

// requestIDMap_ is a cache: a hit returns at once, a miss rebuilds it from the current queries and
// looks again, so queries added later are found. With duplicate ids, emplace keeps the first
// query; an unknown id costs a rebuild on every call and yields nullptr.
std::shared_ptr<JRCRQuery> JRCRBatchQuery::queryForRequestID(const std::string& requestID) const {
  if (auto found = requestIDMap_.find(requestID); found != requestIDMap_.end()) return found->second;
  requestIDMap_.clear();
  for (const auto& query : queries_) requestIDMap_.emplace(query->requestID(), query);
  auto found = requestIDMap_.find(requestID);
  return found != requestIDMap_.end() ? found->second : nullptr;
}

// Member queries are copied with copy() before any lock is taken; scoped_lock then locks both
// mutexes together without an ordering deadlock. The execution parameters object is shared rather
// than copied, and requestIDMap_ is left empty for the first lookup to rebuild.
std::shared_ptr<JRCRBatchQuery> JRCRBatchQuery::copy() const {
  auto made = batchQuery();
  for (const auto& query : queries_) made->queries_.push_back(query->copy());
  std::scoped_lock lock(mutex_, made->mutex_);
  made->executionParameters_ = executionParameters_;
  made->shouldSkipAuthorization_ = shouldSkipAuthorization_;
  made->additionalHTTPHeaders_ = additionalHTTPHeaders_;
  made->additionalURLQueryParameters_ = additionalURLQueryParameters_;
  made->boundary_ = boundary_;
  made->loggingName_ = loggingName_;
  return made;
}

// An empty parameters object, such as one created by a read of executionParameters(), counts as
// none.
bool JRCRBatchQuery::hasExecutionParameters() const {
  std::lock_guard lock(mutex_);
  return executionParameters_ && executionParameters_->hasParameters();
}

// Every member query is invalidated first, then the batch drops its own execution parameters.
void JRCRBatchQuery::invalidateQuery() {
  for (const auto& query : queries_) query->invalidateQuery();
  std::lock_guard lock(mutex_);
  executionParameters_ = nullptr;
}

std::shared_ptr<JRCRServiceExecutionParameters> JRCRBatchQuery::executionParameters() {
  std::lock_guard lock(mutex_);
  // Created on first read so a caller can always set values on the returned object and have them
  // kept.
  if (!executionParameters_) executionParameters_ = std::make_shared<JRCRServiceExecutionParameters>();
  return executionParameters_;
}

void JRCRBatchQuery::setExecutionParameters(std::shared_ptr<JRCRServiceExecutionParameters> parameters) {
  std::lock_guard lock(mutex_);
  executionParameters_ = std::move(parameters);
}

JRCR_LOCKED_ACCESSORS(JRCRBatchQuery, bool, shouldSkipAuthorization, setShouldSkipAuthorization, shouldSkipAuthorization_)
JRCR_LOCKED_ACCESSORS(JRCRBatchQuery, std::optional<JRCRStringDictionary>, additionalHTTPHeaders, setAdditionalHTTPHeaders,
                  additionalHTTPHeaders_)
JRCR_LOCKED_ACCESSORS(JRCRBatchQuery, std::optional<std::string>, loggingName, setLoggingName, loggingName_)
JRCR_LOCKED_ACCESSORS(JRCRBatchQuery, std::optional<std::string>, boundary, setBoundary, boundary_)

std::shared_ptr<const platform::json::Object> JRCRBatchQuery::additionalURLQueryParameters() const {
  std::lock_guard lock(mutex_);
  return additionalURLQueryParameters_;
}

void JRCRBatchQuery::setAdditionalURLQueryParameters(std::optional<platform::json::Object> parameters) {
  // The immutable shared object is built before the lock is taken; nullopt clears it. A caller
  // still holding the previous pointer keeps that object unchanged.
  auto stored = parameters ? std::make_shared<const platform::json::Object>(std::move(*parameters)) : nullptr;
  std::lock_guard lock(mutex_);
  additionalURLQueryParameters_ = std::move(stored);
}

// Lists distinct logging names in first-seen order, skipping queries without one; four queries
// named a, b, a and none give "(queries:4 - a,b)".
std::string JRCRBatchQuery::description() const {
  std::vector<std::string> names;
  std::set<std::string> seen;
  for (const auto& query : queries_) {
    auto name = query->loggingName();
    if (name && seen.insert(*name).second) names.push_back(*name);
  }
  std::string joined;
  for (const auto& name : names) joined += (joined.empty() ? "" : ",") + name;
  return "JRCRBatchQuery " + addressText(this) + " (queries:" + std::to_string(queries_.size()) + " - " + joined + ")";
}

// ---- JRCRBatchResult

std::shared_ptr<JRCRObject> JRCRBatchResult::copy() const {
  // The JSON is deep-copied only when present; the successes and failures maps are copied as they
  // stand.
  auto made = object();
  if (JSONObject()) made->setJSON(DeepMutableCopyOfJSONDictionary(JSONObject().get()));
  made->setObjectClassResolver(objectClassResolver());
  made->successes_ = successes_;
  made->failures_ = failures_;
  return made;
}

std::string JRCRBatchResult::description() const {
  return "JRCRBatchResult " + addressText(this) + " (successes:" + std::to_string(successes_.size()) +
         " failures:" + std::to_string(failures_.size()) + ")";
}

// ---- reading the answer

bool JRCRBatchIsContentTypeMultipart(std::string_view contentType, std::string* boundary) {
  // Matches only the exact text "multipart/mixed; boundary=", ignoring case, after leading spaces
  // and tabs. The boundary is the rest up to the first CR or LF, quotes kept: " Multipart/Mixed;
  // boundary=b1\r\n" yields "b1". An empty boundary returns false and leaves *boundary untouched.
  constexpr std::string_view kPrefix = "multipart/mixed; boundary=";
  std::size_t start = 0;
  while (start < contentType.size() && (contentType[start] == ' ' || contentType[start] == '\t')) ++start;
  std::string_view rest = contentType.substr(start);
  if (rest.size() < kPrefix.size() || !platform::caseInsensitiveEqual(rest.substr(0, kPrefix.size()), kPrefix)) {
    return false;
  }
  rest.remove_prefix(kPrefix.size());
  rest = rest.substr(0, rest.find_first_of("\r\n"));
  if (rest.empty()) return false;
  if (boundary) *boundary = std::string(rest);
  return true;
}

void JRCRBatchGetResponseLine(std::string_view head, std::int64_t* statusCode, std::string* statusString) {
  *statusCode = -1;
  *statusString = "???";
  if (!platform::isValidUtf8(head)) return;
  std::size_t i = 0;
  auto skipSpace = [&] {
    while (i < head.size() && (head[i] == ' ' || head[i] == '\t' || head[i] == '\r' || head[i] == '\n')) ++i;
  };
  skipSpace();
  while (i < head.size() && head[i] != ' ' && head[i] != '\t' && head[i] != '\r' && head[i] != '\n') ++i;
  while (i < head.size() && (head[i] == ' ' || head[i] == '\t')) ++i;
  // At most nine digits are read, so strtoll cannot overflow; further digits become part of the
  // status text.
  std::size_t digits = i;
  while (digits < head.size() && digits - i < 9 && head[digits] >= '0' && head[digits] <= '9') ++digits;
  if (digits == i) return;
  *statusCode = std::strtoll(std::string(head.substr(i, digits - i)).c_str(), nullptr, 10);
  std::size_t textStart = digits;
  while (textStart < head.size() && (head[textStart] == ' ' || head[textStart] == '\t')) ++textStart;
  // Without a line break the status text runs to the end of the head.
  const std::size_t lineEnd = head.find_first_of("\r\n", textStart);
  *statusString = std::string(head.substr(textStart, lineEnd == std::string_view::npos ? lineEnd : lineEnd - textStart));
}

namespace {
platform::Error unreadablePartError(const platform::Bytes& body, const std::string& contentID) {
  return platform::Error(kJRCRServiceErrorDomain, JRCRServiceErrorBatchResponseUnreadablePart,
                         {{kJRCRServiceErrorBodyDataKey, body}, {kJRCRServiceErrorContentIDKey, contentID}});
}
}  // namespace

JRCRBatchResponsePart JRCRBatchResponsePartWithMIMEPart(const std::map<std::string, std::string>& partHeaders,
                                                        const platform::Bytes& body) {
  JRCRBatchResponsePart part;
  // The key lookup is exact. Nine is the length of "response-", so "response-jrcr_3" becomes
  // "jrcr_3", the form of the request ids that JRCRBatchResultFromBody keys classes by.
  if (auto found = partHeaders.find("Content-ID"); found != partHeaders.end()) {
    part.contentID = found->second;
    if (part.contentID.starts_with("response-")) part.contentID.erase(0, 9);
  }
  const std::string_view text(reinterpret_cast<const char*>(body.data()), body.size());
  // The part body is an embedded HTTP response: head, blank line, payload. Without the blank line
  // the part is unreadable and no status is read.
  const std::size_t blank = text.find("\r\n\r\n");
  if (blank == std::string_view::npos) {
    part.parseError = unreadablePartError(body, part.contentID);
    return part;
  }
  const std::string_view head = text.substr(0, blank);
  // Four skips the CRLFCRLF itself.
  const std::string_view payload = text.substr(blank + 4);
  // The head is the status line and any header lines. A head of a status line and a single header
  // is the usual form of a successful part, so the status is read whenever a head is there.
  if (!head.empty()) {
    std::int64_t status = 0;
    std::string statusText;
    JRCRBatchGetResponseLine(head, &status, &statusText);
    part.statusCode = status;
    part.statusString = statusText;
    const std::size_t firstBreak = head.find("\r\n");
    // Headers are parsed only when something follows the status line.
    if (firstBreak != std::string_view::npos && firstBreak + 2 < head.size()) {
      part.headers = NFKMIMEDocument::headersWithData(platform::DispatchData(head.substr(firstBreak + 2)));
    }
  }
  // A part with a status but no payload is still recorded as unreadable, keeping the status it
  // read.
  if (payload.empty()) {
    part.parseError = unreadablePartError(body, part.contentID);
    return part;
  }
  auto parsed = platform::json::parse(payload);
  if (!parsed) {
    // The JSON parser's own error is kept, with the body and content ID added so a failure can be
    // traced to its part.
    platform::Error error = parsed.error();
    error.mutableUserInfo()[kJRCRServiceErrorBodyDataKey] = body;
    error.mutableUserInfo()[kJRCRServiceErrorContentIDKey] = part.contentID;
    part.parseError = std::move(error);
  } else if (parsed->isObject()) {
    part.JSON = parsed->object();
  } else {
    // Only an object can carry a result or an "error" member.
    part.parseError = unreadablePartError(body, part.contentID);
  }
  return part;
}

// A later part with the same content ID replaces the earlier one, so each ID ends up in exactly
// one map. Checks run in order: parse error, an "error" member (even with a 2xx status), status
// 200 to 399 as success, else a status error carrying the status text.
std::shared_ptr<JRCRBatchResult> JRCRBatchResultWithResponseParts(
    const std::vector<JRCRBatchResponsePart>& parts, const std::map<std::string, const JRCRClass*>& batchClassMap,
    const std::shared_ptr<JRCRObjectClassResolver>& resolver) {
  auto result = JRCRBatchResult::object();
  JRCRBatchResult::Successes successes;
  JRCRBatchResult::Failures failures;
  for (const auto& part : parts) {
    successes.erase(part.contentID);
    failures.erase(part.contentID);
    if (part.parseError) {
      failures[part.contentID] = JRCRErrorObject::objectWithFoundationError(*part.parseError);
      continue;
    }
    if (const auto* member = part.JSON ? part.JSON->find("error") : nullptr) {
      // A non-object "error" member still counts as a failure, with an empty error object.
      failures[part.contentID] = member->isObject() ? JRCRErrorObject::objectWithJSON(member->object())
                                                    : JRCRErrorObject::object();
      continue;
    }
    if (part.statusCode >= 200 && part.statusCode < 400) {
      // The expected class comes from the request ID; an ID with no query gives nullptr. The JSON
      // is deep-copied so the result does not share the part's object.
      auto found = batchClassMap.find(part.contentID);
      const JRCRClass* cls = found != batchClassMap.end() ? found->second : nullptr;
      successes[part.contentID] = JRCRObject::objectForJSON(
          platform::json::Value(DeepMutableCopyOfJSONDictionary(part.JSON.get())), cls, resolver);
      continue;
    }
    failures[part.contentID] = JRCRErrorObject::objectWithFoundationError(
        platform::Error(kJRCRServiceErrorDomain, JRCRServiceErrorBatchResponseStatus,
                        {{kJRCRServiceErrorStringKey, part.statusString.value_or("<unknown>")}}));
  }
  result->setSuccesses(std::move(successes));
  result->setFailures(std::move(failures));
  return result;
}

std::shared_ptr<JRCRBatchResult> JRCRBatchResultFromBody(const std::string& boundary, const platform::Bytes& body,
                                                         const JRCRBatchQuery& batch,
                                                         const std::shared_ptr<JRCRObjectClassResolver>& resolver) {
  auto mimeParts = NFKMIMEDocument::MIMEPartsWithBoundary(boundary, platform::DispatchData(body.data(), body.size()));
  // nullptr when the body cannot be split at the boundary; a part without headers gets an empty
  // map.
  if (!mimeParts) return nullptr;
  std::vector<JRCRBatchResponsePart> parts;
  for (const auto& mimePart : *mimeParts) {
    std::map<std::string, std::string> headers;
    if (mimePart->headers()) headers = *mimePart->headers();
    parts.push_back(JRCRBatchResponsePartWithMIMEPart(headers, mimePart->body().flattened()));
  }
  std::map<std::string, const JRCRClass*> classMap;
  // Keyed by request ID; with duplicate ids the later query's class wins.
  for (const auto& query : batch.queries()) classMap[query->requestID()] = query->expectedObjectClass();
  return JRCRBatchResultWithResponseParts(parts, classMap, resolver);
}
