/*
 * Keeps a batch's member queries and settings behind one mutex, where each accessor locks it and
 * hands back copies. Request-id lookups go through a lazily rebuilt map. A batch result walks the
 * answer array of its JSON once and files each string id under successes or failures, and its copy
 * carries both maps along.
 */
#include "jsonrpc_client/JRCBatchQuery.h"

#include <cstdio>
#include <set>

JRCR_DEFINE_CLASS(JRCBatchResult, {.superclass = &JRCObject::staticClass});

std::shared_ptr<JRCBatchQuery> JRCBatchQuery::batchQueryWithQueries(std::vector<std::shared_ptr<JRCQuery>> queries) {
  auto batch = batchQuery();
  batch->setQueries(std::move(queries));
  return batch;
}

// Returns a copy of the vector, so callers such as executionDidStop and description can iterate
// without holding the lock.
std::vector<std::shared_ptr<JRCQuery>> JRCBatchQuery::queries() const {
  std::lock_guard lock(mutex_);
  return queries_;
}

void JRCBatchQuery::setQueries(std::vector<std::shared_ptr<JRCQuery>> queries) {
  std::lock_guard lock(mutex_);
  queries_ = std::move(queries);
}

void JRCBatchQuery::addQuery(std::shared_ptr<JRCQuery> query) {
  // A null query is dropped without being added.
  if (!query) return;
  std::lock_guard lock(mutex_);
  queries_.push_back(std::move(query));
}

std::shared_ptr<JRCQuery> JRCBatchQuery::queryForRequestID(const std::string& requestID) const {
  std::lock_guard lock(mutex_);
  if (auto found = requestIDMap_.find(requestID); found != requestIDMap_.end()) return found->second;
  // A miss rebuilds the map from the current members, so members added later are found.
  requestIDMap_.clear();
  // A later member with the same id overwrites an earlier one. With members whose ids are "1",
  // "2", "1", the entry for "1" points at the third member.
  for (const auto& query : queries_) requestIDMap_[query->requestID()] = query;
  auto found = requestIDMap_.find(requestID);
  return found == requestIDMap_.end() ? nullptr : found->second;
}

std::shared_ptr<JRCBatchQuery> JRCBatchQuery::copy() const {
  // The new batch is not yet shared, so its fields are written without taking its own lock.
  // Members are copied one by one. requestIDMap_ is left empty and is rebuilt at the first lookup.
  auto made = batchQuery();
  std::lock_guard lock(mutex_);
  for (const auto& query : queries_) made->queries_.push_back(query->copy());
  made->shouldSkipAuthorization_ = shouldSkipAuthorization_;
  made->additionalHTTPHeaders_ = additionalHTTPHeaders_;
  made->urlQueryParameters_ = urlQueryParameters_;
  made->testBlock_ = testBlock_;
  return made;
}

bool JRCBatchQuery::shouldSkipAuthorization() const {
  std::lock_guard lock(mutex_);
  return shouldSkipAuthorization_;
}

void JRCBatchQuery::setShouldSkipAuthorization(bool value) {
  std::lock_guard lock(mutex_);
  shouldSkipAuthorization_ = value;
}

void JRCBatchQuery::executionDidStop() {
  // Works on the snapshot from queries(), so each member runs executionDidStop without the batch
  // lock held.
  for (const auto& query : queries()) query->executionDidStop();
}

std::optional<JRCStringDictionary> JRCBatchQuery::additionalHTTPHeaders() const {
  std::lock_guard lock(mutex_);
  return additionalHTTPHeaders_;
}

void JRCBatchQuery::setAdditionalHTTPHeaders(std::optional<JRCStringDictionary> headers) {
  std::lock_guard lock(mutex_);
  additionalHTTPHeaders_ = std::move(headers);
}

std::optional<JRCStringDictionary> JRCBatchQuery::urlQueryParameters() const {
  std::lock_guard lock(mutex_);
  return urlQueryParameters_;
}

void JRCBatchQuery::setURLQueryParameters(std::optional<JRCStringDictionary> parameters) {
  std::lock_guard lock(mutex_);
  urlQueryParameters_ = std::move(parameters);
}

JRCServiceTestBlock JRCBatchQuery::testBlock() const {
  std::lock_guard lock(mutex_);
  return testBlock_;
}

void JRCBatchQuery::setTestBlock(JRCServiceTestBlock block) {
  std::lock_guard lock(mutex_);
  testBlock_ = std::move(block);
}

std::string JRCBatchQuery::description() const {
  const auto members = queries();
  // The set sorts the method names and removes duplicates. Members "b", "a", "b" give "queries:3
  // methods:a,b".
  std::set<std::string> methods;
  for (const auto& query : members) methods.insert(query->methodName());
  std::string joined;
  for (const auto& method : methods) joined += (joined.empty() ? "" : ",") + method;
  char address[32];
  std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
  return std::string("JRCBatchQuery ") + address + " (queries:" + std::to_string(members.size()) +
         " methods:" + joined + ")";
}

namespace {
std::shared_ptr<JRCErrorObject> clientFailure(JRCServiceError code) {
  return JRCErrorObject::objectWithClientError(platform::Error(kJRCServiceErrorDomain, code));
}
}  // namespace

void JRCBatchResult::createItemsWithClassMap(const JRCBatchClassMap* classMap) {
  std::map<std::string, std::shared_ptr<JRCRObject>, std::less<>> successes;
  std::map<std::string, std::shared_ptr<JRCErrorObject>, std::less<>> failures;
  std::set<std::string, std::less<>> answered;
  // If the JSON is not an array, both maps end up empty and every member counts as unanswered.
  const auto& answers = JSON().array();
  const JRCSurrogates surrogates = this->surrogates();
  if (answers) {
    for (const auto& answer : *answers) {
      const auto& object = answer.object();
      const platform::json::Value* idValue = object ? object->find("id") : nullptr;
      const std::string* id = idValue ? idValue->string() : nullptr;
      if (id == nullptr) continue;
      // For answers with id "7" (a result, then an error), the first sets successes["7"]. The
      // second finds "7" already answered, removes the success and records a mismatch failure. Any
      // further answer for "7" lands here too, so the failure stays.
      if (!answered.insert(*id).second) {
        // Two answers for one call: neither can be trusted.
        successes.erase(*id);
        failures[*id] = clientFailure(JRCServiceErrorAnswerIDMismatch);
        continue;
      }
      // "error" is checked before "result", so an answer holding both fails.
      if (const auto* error = object->find("error")) {
        failures[*id] = error->isObject() ? JRCErrorObject::objectWithJSON(error->object())
                                          : clientFailure(JRCServiceErrorInvalidAnswer);
      } else if (const auto* result = object->find("result")) {
        // With no class map, or no entry for this id, cls stays null and objectForJSON picks the
        // class without it.
        const JRCRClass* cls = nullptr;
        if (classMap) {
          if (auto found = classMap->find(*id); found != classMap->end()) cls = found->second;
        }
        successes[*id] = JRCObject::objectForJSON(*result, cls, &surrogates, nullptr);
      } else {
        failures[*id] = clientFailure(JRCServiceErrorInvalidAnswer);
      }
    }
  }
  // Results are built in locals and moved in at the end, so any earlier contents are fully
  // replaced.
  successes_ = std::move(successes);
  failures_ = std::move(failures);
}

std::shared_ptr<JRCRObject> JRCBatchResult::copy() const {
  // Copying maps of shared pointers shares the result and error objects between the original and
  // the copy.
  auto made = std::static_pointer_cast<JRCBatchResult>(JRCObject::copy());
  made->successes_ = successes_;
  made->failures_ = failures_;
  return made;
}

std::string JRCBatchResult::description() const {
  char address[32];
  std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
  return std::string("JRCBatchResult ") + address + " (successes:" + std::to_string(successes_.size()) +
         " failures:" + std::to_string(failures_.size()) + ")";
}
