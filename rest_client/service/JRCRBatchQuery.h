// Batches: several queries sent in one "multipart/mixed" request whose parts are embedded HTTP
// requests, and the result split per query (successes and failures by request id).
//
// Threads: fill a batch on one thread before executing it; the execution parameters are read and
// written under the batch's lock, the other fields whole under the same lock.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/bytes.h"
#include "platform/base/error.h"
#include "rest_client/JRCRErrorObject.h"
#include "rest_client/objects/JRCRObject.h"
#include "rest_client/objects/JRCRObjectClassResolver.h"
#include "rest_client/queries/JRCRQuery.h"

class JRCRBatchQuery : public JRCRQueryProtocol {
 public:
  static std::shared_ptr<JRCRBatchQuery> batchQuery() { return std::make_shared<JRCRBatchQuery>(); }
  static std::shared_ptr<JRCRBatchQuery> batchQueryWithQueries(std::vector<std::shared_ptr<JRCRQuery>> queries);

  void addQuery(std::shared_ptr<JRCRQuery> query);
  // The live list, in sending order.
  std::vector<std::shared_ptr<JRCRQuery>>& queries() { return queries_; }
  const std::vector<std::shared_ptr<JRCRQuery>>& queries() const { return queries_; }
  void setQueries(std::vector<std::shared_ptr<JRCRQuery>> queries) { queries_ = std::move(queries); }
  std::shared_ptr<JRCRQuery> queryForRequestID(const std::string& requestID) const;

  // A new batch holding a copy of every query (same ids and closures), sharing the execution
  // parameters.
  std::shared_ptr<JRCRBatchQuery> copy() const;
  std::shared_ptr<JRCRQueryProtocol> copyQuery() const override { return copy(); }

  bool isBatchQuery() const override { return true; }
  // Whether a stored parameters object has any setting (reading does not create one here).
  bool hasExecutionParameters() const override;
  bool shouldSkipAuthorization() const override;
  void setShouldSkipAuthorization(bool value);
  // Invalidates every query and drops the execution parameters.
  void invalidateQuery() override;
  std::optional<JRCRStringDictionary> additionalHTTPHeaders() const override;
  void setAdditionalHTTPHeaders(std::optional<JRCRStringDictionary> headers);
  std::shared_ptr<const platform::json::Object> additionalURLQueryParameters() const override;
  void setAdditionalURLQueryParameters(std::optional<platform::json::Object> parameters);
  std::optional<std::string> loggingName() const override;
  void setLoggingName(std::optional<std::string> name);
  // A batch carries no upload.
  std::shared_ptr<JRCRUploadParameters> uploadParameters() const override { return nullptr; }
  std::shared_ptr<JRCRServiceExecutionParameters> executionParameters() override;
  void setExecutionParameters(std::shared_ptr<JRCRServiceExecutionParameters> parameters) override;
  // The multipart boundary of the last send.
  std::optional<std::string> boundary() const;
  void setBoundary(std::optional<std::string> boundary);
  // "JRCRBatchQuery 0x... (queries:<n> - <distinct logging names joined by ",">)".
  std::string description() const;

 private:
  std::vector<std::shared_ptr<JRCRQuery>> queries_;
  mutable std::map<std::string, std::shared_ptr<JRCRQuery>, std::less<>> requestIDMap_;
  mutable std::mutex mutex_;
  std::shared_ptr<JRCRServiceExecutionParameters> executionParameters_;
  bool shouldSkipAuthorization_ = false;
  std::optional<JRCRStringDictionary> additionalHTTPHeaders_;
  std::shared_ptr<const platform::json::Object> additionalURLQueryParameters_;
  std::optional<std::string> boundary_;
  std::optional<std::string> loggingName_;
};

// The result of a batch: each query's object (nullptr stands for the null object) or error object,
// by request id.
class JRCRBatchResult : public JRCRObject {
  JRCR_CLASS(JRCRBatchResult)

 public:
  using Successes = std::map<std::string, std::shared_ptr<JRCRObject>, std::less<>>;
  using Failures = std::map<std::string, std::shared_ptr<JRCRErrorObject>, std::less<>>;

  const Successes& successes() const { return successes_; }
  void setSuccesses(Successes successes) { successes_ = std::move(successes); }
  const Failures& failures() const { return failures_; }
  void setFailures(Failures failures) { failures_ = std::move(failures); }

  // Copies both dictionaries (the objects inside are shared).
  std::shared_ptr<JRCRObject> copy() const override;
  // "JRCRBatchResult 0x... (successes:<n> failures:<n>)"
  std::string description() const override;

 private:
  Successes successes_;
  Failures failures_;
};

// One embedded response of a batch answer.
struct JRCRBatchResponsePart {
  std::string contentID;
  std::int64_t statusCode = 0;
  std::optional<std::string> statusString;
  std::optional<std::map<std::string, std::string>> headers;
  std::shared_ptr<platform::json::Object> JSON;
  std::optional<platform::Error> parseError;
};

// Whether the Content-Type announces "multipart/mixed; boundary=..."; the boundary is the rest of
// the line.
bool JRCRBatchIsContentTypeMultipart(std::string_view contentType, std::string* boundary);
// "HTTP/1.1 200 OK": the status code (-1 when absent) and the status text ("???" when absent).
void JRCRBatchGetResponseLine(std::string_view head, std::int64_t* statusCode, std::string* statusString);
// One embedded response from a MIME part's headers and body.
JRCRBatchResponsePart JRCRBatchResponsePartWithMIMEPart(const std::map<std::string, std::string>& partHeaders,
                                                        const platform::Bytes& body);
// The per-query result of the parts; a later part of one content id replaces an earlier one.
std::shared_ptr<JRCRBatchResult> JRCRBatchResultWithResponseParts(
    const std::vector<JRCRBatchResponsePart>& parts, const std::map<std::string, const JRCRClass*>& batchClassMap,
    const std::shared_ptr<JRCRObjectClassResolver>& resolver);
// Splits a multipart answer body and builds the result for the batch's queries; nothing when the
// body does not split.
std::shared_ptr<JRCRBatchResult> JRCRBatchResultFromBody(const std::string& boundary, const platform::Bytes& body,
                                                         const JRCRBatchQuery& batch,
                                                         const std::shared_ptr<JRCRObjectClassResolver>& resolver);
