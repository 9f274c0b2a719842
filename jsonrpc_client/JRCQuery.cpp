/*
 * Implements JRCQuery. Each query keeps its parameters in a JRCObject and forwards the runtime
 * accessors (JSON values and the child cache) to it, while every other setting sits behind the
 * query's mutex and is read and written whole. Request ids come from one process-wide counter.
 * copy() builds a sibling through the virtual makeInstanceOfSameClass, so a subclass declared with
 * JRC_QUERY_CLASS copies as its own class. executionDidStop drops the closures once a call ends.
 */
#include "jsonrpc_client/JRCQuery.h"

#include <algorithm>
#include <cstdio>

#include "rest_client/queries/JRCRQuery.h"

const JRCRClass& JRCMakeQueryClass(const char* name, JRCRClassDefinition definition) {
  // A definition without an ancestor gets JRCQuery, so the class-map merge for query classes stops
  // there.
  if (definition.ancestorClass == nullptr) definition.ancestorClass = &JRCQuery::staticClass;
  return JRCRMakeQueryClass(name, std::move(definition));
}

JRC_DEFINE_QUERY_CLASS(JRCQuery, {.superclass = &JRCRRootClass, .ancestorClass = &JRCQuery::staticClass});
JRC_DEFINE_QUERY_CLASS(JRCQueryCollectionImpl,
                       {.superclass = &JRCQuery::staticClass,
                        .properties = {{"pageToken", "T@\"NSString\",C,N,D"}, {"startIndex", "T@\"NSNumber\",&,N,D"}}});

std::string JRCQuery::nextRequestID() {
  // Function-local statics shared by every query; the lock makes increment and read one step.
  // Example: the first call in the process gives "jrc_1", the second "jrc_2".
  static std::mutex mutex;
  static unsigned long counter = 0;
  std::lock_guard lock(mutex);
  ++counter;
  return "jrc_" + std::to_string(counter);
}

JRCQuery::JRCQuery(ConstructionKey, std::string methodName)
    : methodName_(std::move(methodName)), parameters_(JRCObject::object()), requestID_(nextRequestID()) {}

JRCQuery::~JRCQuery() = default;

std::shared_ptr<JRCQuery> JRCQuery::makeInstanceOfSameClass(std::string methodName) const {
  return std::make_shared<JRCQuery>(ConstructionKey{}, std::move(methodName));
}

std::shared_ptr<JRCQuery> JRCQuery::copy() const {
  // The new query's constructor draws a fresh id, which is overwritten with this query's id below.
  auto made = makeInstanceOfSameClass(methodName_);
  // The parameters are deep-copied, so editing the copy leaves this query unchanged; absent or
  // empty parameters leave the copy its own empty object. JSON() is read before the lock because
  // parameters_ is not guarded by mutex_.
  if (auto json = JSON(); json && !json->empty()) made->setJSON(DeepMutableCopyOfJSONDictionary(json.get()));
  // Only this query's mutex is taken; made is still local to this call, so its fields are written
  // directly.
  std::lock_guard lock(mutex_);
  made->bodyObject_ = bodyObject_;
  made->requestID_ = requestID_;
  // Upload parameters get their own copy, as setUploadParameters does; the body object pointer is
  // shared.
  made->uploadParameters_ = uploadParameters_ ? uploadParameters_->copy() : nullptr;
  made->urlQueryParameters_ = urlQueryParameters_;
  made->additionalHTTPHeaders_ = additionalHTTPHeaders_;
  made->expectedObjectClass_ = expectedObjectClass_;
  made->shouldSkipAuthorization_ = shouldSkipAuthorization_;
  made->completionBlock_ = completionBlock_;
  made->testBlock_ = testBlock_;
  return made;
}

bool JRCQuery::shouldSkipAuthorization() const {
  std::lock_guard lock(mutex_);
  return shouldSkipAuthorization_;
}

void JRCQuery::setShouldSkipAuthorization(bool value) {
  std::lock_guard lock(mutex_);
  shouldSkipAuthorization_ = value;
}

void JRCQuery::executionDidStop() {
  // Declared before the lock_guard, these locals are destroyed after it.
  JRCServiceCompletionHandler completion;
  JRCServiceTestBlock test;
  std::lock_guard lock(mutex_);
  // The closures are destroyed after the lock is let go: they may hold this query.
  completion.swap(completionBlock_);
  test.swap(testBlock_);
}

std::optional<JRCStringDictionary> JRCQuery::additionalHTTPHeaders() const {
  std::lock_guard lock(mutex_);
  return additionalHTTPHeaders_;
}

void JRCQuery::setAdditionalHTTPHeaders(std::optional<JRCStringDictionary> headers) {
  std::lock_guard lock(mutex_);
  additionalHTTPHeaders_ = std::move(headers);
}

std::optional<JRCStringDictionary> JRCQuery::urlQueryParameters() const {
  std::lock_guard lock(mutex_);
  return urlQueryParameters_;
}

void JRCQuery::setURLQueryParameters(std::optional<JRCStringDictionary> parameters) {
  std::lock_guard lock(mutex_);
  urlQueryParameters_ = std::move(parameters);
}

std::shared_ptr<JRCUploadParameters> JRCQuery::uploadParameters() const {
  std::lock_guard lock(mutex_);
  return uploadParameters_;
}

void JRCQuery::setUploadParameters(const std::shared_ptr<JRCUploadParameters>& parameters) {
  // The copy is made before locking, so copying runs without the mutex held; null clears the
  // field.
  auto copied = parameters ? parameters->copy() : nullptr;
  std::lock_guard lock(mutex_);
  uploadParameters_ = std::move(copied);
}

JRCServiceTestBlock JRCQuery::testBlock() const {
  std::lock_guard lock(mutex_);
  return testBlock_;
}

void JRCQuery::setTestBlock(JRCServiceTestBlock block) {
  std::lock_guard lock(mutex_);
  testBlock_ = std::move(block);
}

JRCServiceCompletionHandler JRCQuery::completionBlock() const {
  std::lock_guard lock(mutex_);
  return completionBlock_;
}

void JRCQuery::setCompletionBlock(JRCServiceCompletionHandler block) {
  std::lock_guard lock(mutex_);
  completionBlock_ = std::move(block);
}

const platform::json::Value* JRCQuery::JSONValueForKey(std::string_view key) const {
  return parameters_->JSONValueForKey(key);
}

void JRCQuery::setJSONValue(std::optional<platform::json::Value> value, std::string_view key) {
  parameters_->setJSONValue(std::move(value), key);
}

const JRCRAPIValue* JRCQuery::cacheChildForKey(std::string_view key) const { return parameters_->cacheChildForKey(key); }

void JRCQuery::setCacheChild(JRCRAPIValue value, std::string_view key) const {
  parameters_->setCacheChild(std::move(value), key);
}

std::shared_ptr<platform::json::Object> JRCQuery::JSON() const { return parameters_->JSONObject(); }

void JRCQuery::setJSON(std::shared_ptr<platform::json::Object> json) {
  // A null pointer resets the parameters to the JSON null instead of storing a null object.
  if (json) {
    parameters_->setJSON(std::move(json));
  } else {
    parameters_->setJSON(platform::json::Value());
  }
}

std::shared_ptr<JRCRObject> JRCQuery::bodyObject() const {
  std::lock_guard lock(mutex_);
  return bodyObject_;
}

void JRCQuery::setBodyObject(std::shared_ptr<JRCRObject> object) {
  std::lock_guard lock(mutex_);
  bodyObject_ = std::move(object);
}

std::string JRCQuery::requestID() const {
  std::lock_guard lock(mutex_);
  return requestID_;
}

void JRCQuery::setRequestID(std::string requestID) {
  std::lock_guard lock(mutex_);
  requestID_ = std::move(requestID);
}

const JRCRClass* JRCQuery::expectedObjectClass() const {
  std::lock_guard lock(mutex_);
  return expectedObjectClass_;
}

void JRCQuery::setExpectedObjectClass(const JRCRClass* cls) {
  std::lock_guard lock(mutex_);
  expectedObjectClass_ = cls;
}

namespace {
std::string joinedSortedNames(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  std::string joined;
  // Example: {"b","a","c"} gives "a,b,c"; an empty list gives "".
  for (const auto& name : names) joined += (joined.empty() ? "" : ",") + name;
  return joined;
}
}  // namespace

std::string JRCQuery::description() const {
  char address[32];
  // Formats this query's address with %p; 32 bytes hold that text.
  std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
  std::string text = objectClass().name() + " " + address + ": {method:" + methodName_;
  // Only parameter names are listed, never values, and only when there is at least one.
  if (auto json = JSON(); json && !json->empty()) {
    std::vector<std::string> names;
    for (const auto& [name, value] : *json) names.push_back(std::string(name));
    text += " params:(" + joinedSortedNames(std::move(names)) + ")";
  }
  // description holds no lock itself, so these accessors can take the non-recursive mutex without
  // deadlocking.
  if (auto parameters = urlQueryParameters(); parameters && !parameters->empty()) {
    std::vector<std::string> names;
    for (const auto& [name, value] : *parameters) names.push_back(name);
    text += " urlQParams:(" + joinedSortedNames(std::move(names)) + ")";
  }
  // Example: "JRCQuery 0x1: {method:m params:(a,b) bodyObject:JRCObject upload}".
  if (auto body = bodyObject()) text += " bodyObject:" + body->objectClass().name();
  if (uploadParameters()) text += " upload";
  return text + "}";
}
