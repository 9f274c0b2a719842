// Queries: request ids, copying, invalidation and the parameter storage the accessors use.
#include "rest_client/queries/JRCRQuery.h"

#include "rest_client/JRCRLockedValues.h"
#include "platform/base/format.h"

// The definition's name is set here. A definition without an ancestor gets JRCRQuery's, so query
// classes merge their maps up to JRCRQuery unless they name another ancestor.
const JRCRClass& JRCRMakeQueryClass(const char* name, JRCRClassDefinition definition) {
  definition.name = name;
  if (definition.ancestorClass == nullptr) definition.ancestorClass = &JRCRQuery::staticClass;
  return *new JRCRClass(std::move(definition));  // class objects live for the process
}

// JRCRQuery is its own ancestor class, which makes resolution search it and stop above it.
JRCR_DEFINE_QUERY_CLASS(JRCRQuery, {.superclass = &JRCRRootClass, .ancestorClass = &JRCRQuery::staticClass});
// The attribute text of pageToken starts with the String row's prefix, so pageToken and
// setPageToken: resolve to string accessors on this class.
JRCR_DEFINE_QUERY_CLASS(JRCRQueryCollectionImpl,
                        {.superclass = &JRCRQuery::staticClass,
                         .properties = {{"pageToken", "T@\"NSString\",C,N,D"}}});
JRCR_DEFINE_QUERY_CLASS(JRCRResourceURLQuery, {.superclass = &JRCRQuery::staticClass});

namespace {
std::mutex& requestCounterMutex() {
  static std::mutex mutex;
  return mutex;
}
// Shared by every query in the process and read or written only under requestCounterMutex.
std::uint64_t requestCounter = 0;

// Kept apart from the object family's caches. Those caches are keyed by class alone, while query
// maps always stop at JRCRQuery, so sharing a cache could hand back a map merged to a different
// stop.
JRCRMergedMapCache<std::string>& queryKeyMapCache() {
  static auto* cache = new JRCRMergedMapCache<std::string>;
  return *cache;
}
JRCRMergedMapCache<JRCRClassRef>& queryArrayMapCache() {
  static auto* cache = new JRCRMergedMapCache<JRCRClassRef>;
  return *cache;
}
}  // namespace

// Each construction takes a new request id; copy() then overwrites it with the source's id.
JRCRQuery::JRCRQuery(ConstructionKey, std::string pathURITemplate, std::optional<std::string> httpMethod,
                     std::vector<std::string> pathParameterNames)
    : pathURITemplate_(std::move(pathURITemplate)),
      httpMethod_(std::move(httpMethod)),
      pathParameterNames_(std::move(pathParameterNames)),
      requestID_(nextRequestID()) {}

JRCRQuery::~JRCRQuery() = default;

std::string JRCRQuery::nextRequestID() {
  std::uint64_t number;
  {
    std::lock_guard lock(requestCounterMutex());
    // Pre-increment from 0, so the first id is "jrcr_1". The lock gives concurrent constructions
    // distinct numbers.
    number = ++requestCounter;
  }
  return "jrcr_" + std::to_string(number);
}

std::shared_ptr<JRCRQuery> JRCRQuery::makeInstanceOfSameClass() const {
  // Builds a plain JRCRQuery from the three construction values only. Every other field is left
  // for copy() to fill.
  return std::make_shared<JRCRQuery>(ConstructionKey{}, pathURITemplate_, httpMethod_, pathParameterNames_);
}

std::shared_ptr<JRCRQuery> JRCRQuery::copy() const {
  auto made = makeInstanceOfSameClass();
  // The JSON dictionary is deep-copied only when it holds entries, so an empty one leaves the copy
  // with none.
  if (json_ && !json_->empty()) made->json_ = DeepMutableCopyOfJSONDictionary(json_.get());
  // executionParameters() takes mutex_ itself, so it is called before the scoped_lock below. It
  // creates the parameters if absent, and the copy ends up sharing the same parameters object as
  // the source.
  auto parameters = const_cast<JRCRQuery*>(this)->executionParameters();
  {
    // scoped_lock takes both queries' locks without deadlock, whatever order other threads lock
    // them in.
    std::scoped_lock lock(mutex_, made->mutex_);
    made->executionParameters_ = std::move(parameters);
    made->additionalHTTPHeaders_ = additionalHTTPHeaders_;
    made->additionalURLQueryParameters_ = additionalURLQueryParameters_;
    made->bodyObject_ = bodyObject_;
    made->completionBlock_ = completionBlock_;
    made->downloadAsDataObjectType_ = downloadAsDataObjectType_;
    made->expectedObjectClass_ = expectedObjectClass_;
    made->loggingName_ = loggingName_;
    made->queryInvalid_ = queryInvalid_;
    made->requestID_ = requestID_;
    made->resumableUploadPathURITemplateOverride_ = resumableUploadPathURITemplateOverride_;
    made->shouldSkipAuthorization_ = shouldSkipAuthorization_;
    made->simpleUploadPathURITemplateOverride_ = simpleUploadPathURITemplateOverride_;
    // Upload parameters are duplicated, so changes on one query do not reach the other.
    made->uploadParameters_ = uploadParameters_ ? uploadParameters_->copy() : nullptr;
    made->useMediaDownloadService_ = useMediaDownloadService_;
  }
  // Called after both locks are released; a subclass copies its own fields here under its own
  // locking.
  made->copyExtraFieldsFrom(*this);
  return made;
}

bool JRCRQuery::hasExecutionParameters() const {
  // Creates an empty parameters object when none exists yet, and then asks it.
  return const_cast<JRCRQuery*>(this)->executionParameters()->hasParameters();
}

void JRCRQuery::invalidateQuery() {
  std::lock_guard lock(mutex_);
  queryInvalid_ = true;
  completionBlock_ = nullptr;
  // A later executionParameters() call starts again from a fresh, empty object.
  executionParameters_ = nullptr;
}

std::shared_ptr<JRCRServiceExecutionParameters> JRCRQuery::executionParameters() {
  std::lock_guard lock(mutex_);
  if (!executionParameters_) executionParameters_ = std::make_shared<JRCRServiceExecutionParameters>();
  return executionParameters_;
}

void JRCRQuery::setExecutionParameters(std::shared_ptr<JRCRServiceExecutionParameters> parameters) {
  std::lock_guard lock(mutex_);
  executionParameters_ = std::move(parameters);
}

// ---- whole-value fields under the lock

JRCR_LOCKED_ACCESSORS(JRCRQuery, std::shared_ptr<JRCRObject>, bodyObject, setBodyObject, bodyObject_)
JRCR_LOCKED_ACCESSORS(JRCRQuery, std::string, requestID, setRequestID, requestID_)
JRCR_LOCKED_ACCESSORS(JRCRQuery, std::optional<std::string>, downloadAsDataObjectType, setDownloadAsDataObjectType,
                  downloadAsDataObjectType_)
JRCR_LOCKED_ACCESSORS(JRCRQuery, bool, useMediaDownloadService, setUseMediaDownloadService, useMediaDownloadService_)
JRCR_LOCKED_ACCESSORS(JRCRQuery, bool, shouldSkipAuthorization, setShouldSkipAuthorization, shouldSkipAuthorization_)
JRCR_LOCKED_ACCESSORS(JRCRQuery, JRCRServiceCompletionHandler, completionBlock, setCompletionBlock, completionBlock_)
JRCR_LOCKED_ACCESSORS(JRCRQuery, std::optional<std::string>, resumableUploadPathURITemplateOverride,
                  setResumableUploadPathURITemplateOverride, resumableUploadPathURITemplateOverride_)
JRCR_LOCKED_ACCESSORS(JRCRQuery, std::optional<std::string>, simpleUploadPathURITemplateOverride,
                  setSimpleUploadPathURITemplateOverride, simpleUploadPathURITemplateOverride_)
JRCR_LOCKED_ACCESSORS(JRCRQuery, const JRCRClass*, expectedObjectClass, setExpectedObjectClass, expectedObjectClass_)
JRCR_LOCKED_ACCESSORS(JRCRQuery, bool, isQueryInvalid, setQueryInvalid, queryInvalid_)

std::optional<std::string> JRCRQuery::loggingName() const {
  std::lock_guard lock(mutex_);
  return loggingName_;
}
void JRCRQuery::setLoggingName(std::optional<std::string> name) {
  std::lock_guard lock(mutex_);
  loggingName_ = std::move(name);
}
std::optional<JRCRStringDictionary> JRCRQuery::additionalHTTPHeaders() const {
  std::lock_guard lock(mutex_);
  return additionalHTTPHeaders_;
}
void JRCRQuery::setAdditionalHTTPHeaders(std::optional<JRCRStringDictionary> headers) {
  std::lock_guard lock(mutex_);
  additionalHTTPHeaders_ = std::move(headers);
}
std::shared_ptr<const platform::json::Object> JRCRQuery::additionalURLQueryParameters() const {
  std::lock_guard lock(mutex_);
  return additionalURLQueryParameters_;
}
void JRCRQuery::setAdditionalURLQueryParameters(std::optional<platform::json::Object> parameters) {
  // The shared, immutable object is built before the lock is taken. Getters then hand out the same
  // pointer instead of copying the dictionary.
  auto stored = parameters ? std::make_shared<const platform::json::Object>(std::move(*parameters)) : nullptr;
  std::lock_guard lock(mutex_);
  additionalURLQueryParameters_ = std::move(stored);
}
std::shared_ptr<JRCRUploadParameters> JRCRQuery::uploadParameters() const {
  std::lock_guard lock(mutex_);
  return uploadParameters_;
}
void JRCRQuery::setUploadParameters(const std::shared_ptr<JRCRUploadParameters>& parameters) {
  // Stores a copy, so later changes to the caller's parameters do not reach the query.
  auto stored = parameters ? parameters->copy() : nullptr;
  std::lock_guard lock(mutex_);
  uploadParameters_ = std::move(stored);
}

// ---- parameters

const platform::json::Value* JRCRQuery::JSONValueForKey(std::string_view key) const {
  // nullptr until a first value is stored, since the dictionary is created on demand.
  return json_ ? json_->find(key) : nullptr;
}

void JRCRQuery::setJSONValue(std::optional<platform::json::Value> value, std::string_view key) {
  if (!value) {
    // Removing a key when no dictionary exists does nothing.
    if (json_) json_->erase(key);
    return;
  }
  if (!json_) json_ = platform::json::makeObject();
  json_->set(std::string(key), std::move(*value));
}

const JRCRAPIValue* JRCRQuery::cacheChildForKey(std::string_view key) const {
  // A linear search over the cached pairs, which holds at most one entry per key.
  for (const auto& [cachedKey, value] : childCache_) {
    if (cachedKey == key) return &value;
  }
  return nullptr;
}

void JRCRQuery::setCacheChild(JRCRAPIValue value, std::string_view key) const {
  // None values are never cached; caching an existing key replaces its value in place.
  if (value.isNone()) return;
  for (auto& [cachedKey, cached] : childCache_) {
    if (cachedKey == key) {
      cached = std::move(value);
      return;
    }
  }
  childCache_.emplace_back(std::string(key), std::move(value));
}

const std::map<std::string, std::string, std::less<>>& JRCRQuery::propertyToJSONKeyMapForClass(const JRCRClass& cls) {
  // Query maps always stop at JRCRQuery, whatever ancestor the class names.
  return *mergedClassDictionary(&JRCRClass::propertyToJSONKeyMap, cls, staticClass(), queryKeyMapCache());
}

const std::map<std::string, JRCRClassRef, std::less<>>& JRCRQuery::arrayPropertyToClassMapForClass(
    const JRCRClass& cls) {
  return *mergedClassDictionary(&JRCRClass::arrayPropertyToClassMap, cls, staticClass(), queryArrayMapCache());
}

bool JRCRQueryAnswersPageToken(const JRCRQuery& query) {
  // True for JRCRQueryCollectionImpl and its subclasses, the classes that declare pageToken.
  return query.objectClass().isSubclassOfClass(JRCRQueryCollectionImpl::staticClass());
}

// ---- resource URL query

std::shared_ptr<JRCRResourceURLQuery> JRCRResourceURLQuery::queryWithResourceURL(platform::Url resourceURL,
                                                                                 const JRCRClass* objectClass) {
  auto made = make<JRCRResourceURLQuery>("_usingJRCRResourceURLQuery_");
  // The expected class and the URL are set through their locked setters.
  made->setExpectedObjectClass(objectClass);
  made->setResourceURL(std::move(resourceURL));
  return made;
}

std::optional<platform::Url> JRCRResourceURLQuery::resourceURL() const {
  // The URL has its own urlMutex_, separate from mutex_, so copyExtraFieldsFrom can read and write
  // it after copy() has released both queries' locks.
  std::lock_guard lock(urlMutex_);
  return resourceURL_;
}

void JRCRResourceURLQuery::setResourceURL(std::optional<platform::Url> url) {
  std::lock_guard lock(urlMutex_);
  resourceURL_ = std::move(url);
}

void JRCRResourceURLQuery::copyExtraFieldsFrom(const JRCRQuery& source) {
  // A source that is not a resource URL query leaves the URL unset.
  if (const auto* resource = dynamic_cast<const JRCRResourceURLQuery*>(&source)) setResourceURL(resource->resourceURL());
}
