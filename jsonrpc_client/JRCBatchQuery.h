// Batches of JSON-RPC calls and their answers. A batch is an ordered list of queries that the
// service sends as one JSON array; its result sorts the answer objects into successes and failures
// by their "id", and leaves out the calls that got no answer (the service then fails those calls).
//
// Threads: the batch's fields are read and written under its lock; the result is used by one thread
// at a time, as any API object.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "jsonrpc_client/JRCErrorObject.h"
#include "jsonrpc_client/JRCQuery.h"

// Codes of kJRCServiceErrorDomain.
inline constexpr const char* kJRCServiceErrorDomain = "com.zantor.JRCServiceDomain";
enum JRCServiceError : std::int64_t {
  // A batch member got no answer.
  JRCServiceErrorBatchResponseMissingAnswer = -3000,
  // A wait for a ticket ran out.
  JRCServiceErrorWaitTimedOut = -3001,
  // An answer held neither "result" nor "error", or was not a JSON-RPC answer object.
  JRCServiceErrorInvalidAnswer = -3002,
  // An answer named another call than the one sent, or a call was answered more than once.
  JRCServiceErrorAnswerIDMismatch = -3003,
};

class JRCBatchQuery : public JRCQueryProtocol {
 public:
  static std::shared_ptr<JRCBatchQuery> batchQuery() { return std::make_shared<JRCBatchQuery>(); }
  static std::shared_ptr<JRCBatchQuery> batchQueryWithQueries(std::vector<std::shared_ptr<JRCQuery>> queries);

  std::vector<std::shared_ptr<JRCQuery>> queries() const;
  void setQueries(std::vector<std::shared_ptr<JRCQuery>> queries);
  void addQuery(std::shared_ptr<JRCQuery> query);
  // The member with that request id (a later member wins over an earlier one of the same id).
  std::shared_ptr<JRCQuery> queryForRequestID(const std::string& requestID) const;

  // Copies of the members (with their ids) and the same settings.
  std::shared_ptr<JRCBatchQuery> copy() const;

  // ---- JRCQueryProtocol
  bool isBatchQuery() const override { return true; }
  bool shouldSkipAuthorization() const override;
  void setShouldSkipAuthorization(bool value);
  // Every member drops its closures.
  void executionDidStop() override;
  std::optional<JRCStringDictionary> additionalHTTPHeaders() const override;
  void setAdditionalHTTPHeaders(std::optional<JRCStringDictionary> headers);
  std::optional<JRCStringDictionary> urlQueryParameters() const override;
  void setURLQueryParameters(std::optional<JRCStringDictionary> parameters);
  std::shared_ptr<JRCUploadParameters> uploadParameters() const override { return nullptr; }
  JRCServiceTestBlock testBlock() const override;
  void setTestBlock(JRCServiceTestBlock block);

  // "JRCBatchQuery 0x... (queries:<n> methods:<a,b>)"
  std::string description() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<JRCQuery>> queries_;
  mutable std::map<std::string, std::shared_ptr<JRCQuery>, std::less<>> requestIDMap_;
  bool shouldSkipAuthorization_ = false;
  std::optional<JRCStringDictionary> additionalHTTPHeaders_;
  std::optional<JRCStringDictionary> urlQueryParameters_;
  JRCServiceTestBlock testBlock_;
};

class JRCBatchResult : public JRCObject, public JRCBatchItemCreationProtocol {
  JRC_CLASS(JRCBatchResult)

 public:
  // Sorts the answer objects of the JSON array, in order: an answer with "error" fails its id with
  // that error object, one with "result" succeeds with the object built for the id's class (the
  // kind decides without one; nullptr for a null or empty result); an answer with neither, a
  // second answer for one id, or an "error" that is no object fails that id with a client error.
  // Answers without a string "id" name no call and are left out.
  void createItemsWithClassMap(const JRCBatchClassMap* classMap) override;

  // Request id to result; a null pointer stands for a null result.
  std::map<std::string, std::shared_ptr<JRCRObject>, std::less<>>& successes() { return successes_; }
  const std::map<std::string, std::shared_ptr<JRCRObject>, std::less<>>& successes() const { return successes_; }
  std::map<std::string, std::shared_ptr<JRCErrorObject>, std::less<>>& failures() { return failures_; }
  const std::map<std::string, std::shared_ptr<JRCErrorObject>, std::less<>>& failures() const { return failures_; }

  std::shared_ptr<JRCRObject> copy() const override;
  std::string description() const override;

 private:
  std::map<std::string, std::shared_ptr<JRCRObject>, std::less<>> successes_;
  std::map<std::string, std::shared_ptr<JRCErrorObject>, std::less<>> failures_;
};
