// Sending a batch as one multipart request, and handing each query its share of the result.
#include <set>

#include "fetcher/NFKMIMEDocument.h"
#include "platform/base/json_writer.h"
#include "rest_client/service/JRCRBatchQuery.h"
#include "rest_client/service/JRCRService.h"
#include "rest_client/service/JRCRServiceTicket.h"

namespace {
// The embedded request of one query, or nothing when its body does not serialise.
std::optional<platform::Bytes> embeddedRequest(const JRCRService& service, const JRCRQuery& query) {
  // A query whose URL cannot be built yields no part, and executeBatchQuery then returns null for
  // the whole batch, so one bad member stops every member from being sent.
  auto url = service.URLFromQueryObject(query, true, false);
  if (!url) return std::nullopt;
  platform::Bytes payload;
  // Only a query with a body object gets a payload; a body object without a JSON object is
  // serialised as an empty JSON object rather than left out.
  if (auto body = query.bodyObject()) {
    platform::json::Value json = body->JSONObject() ? platform::json::Value(body->JSONObject())
                                                    : platform::json::Value(platform::json::makeObject());
    auto text = platform::json::write(json);
    if (!text) return std::nullopt;
    payload.assign(text->begin(), text->end());
  }
  // A missing method and an empty method both fall back to GET.
  std::string method = query.httpMethod().value_or("GET");
  if (method.empty()) method = "GET";
  const std::string requestLine = method + " " + url->absoluteString() + "\r\n";
  NFKMIMEHeaders headers;
  // The query's own headers go in first, so the Content-Type and Content-Length set just after
  // always replace any it supplied; a query with no body gets Content-Length 0.
  if (auto extra = query.additionalHTTPHeaders()) headers.insert(extra->begin(), extra->end());
  headers["Content-Type"] = "application/json";
  headers["Content-Length"] = std::to_string(payload.size());
  // The part is the request line, then the flattened header block, then the raw payload bytes.
  platform::Bytes part(requestLine.begin(), requestLine.end());
  const platform::Bytes headerBlock = NFKMIMEDocument::dataWithHeaders(headers).flattened();
  part.insert(part.end(), headerBlock.begin(), headerBlock.end());
  part.insert(part.end(), payload.begin(), payload.end());
  return part;
}
}  // namespace

std::shared_ptr<JRCRServiceTicket> JRCRService::executeBatchQuery(const std::shared_ptr<JRCRBatchQuery>& batch,
                                                                  JRCRServiceCompletionHandler handler,
                                                                  std::shared_ptr<JRCRServiceTicket> ticket) {
  if (!batch) return nullptr;
  // The copy is what is fetched and stored on the ticket, and the caller's batch is invalidated
  // right after copying it.
  auto copy = batch->copy();
  batch->invalidateQuery();
  // An empty batch starts no fetch and returns null.
  if (copy->queries().empty()) return nullptr;

  auto document = NFKMIMEDocument::MIMEDocument();
  std::set<std::string> seen;
  for (const auto& query : copy->queries()) {
    const std::string requestID = query->requestID();
    // The request ID becomes the part's Content-ID and is the key for finding its result later, so
    // an empty ID or a repeated one (two queries both named "q1") aborts the whole batch with
    // null.
    if (requestID.empty() || !seen.insert(requestID).second) return nullptr;
    auto part = embeddedRequest(*this, *query);
    if (!part) return nullptr;
    NFKMIMEHeaders partHeaders{{"Content-Type", "application/http"},
                               {"Content-ID", requestID},
                               {"Content-Transfer-Encoding", "binary"}};
    if (!document->addPartWithHeaders(partHeaders, platform::DispatchData(std::move(*part)))) return nullptr;
  }
  platform::DispatchData body;
  std::uint64_t length = 0;
  std::string boundary;
  // The boundary is stored on the copy because fetchObjectWithURL reads it back to build the
  // multipart/mixed Content-Type.
  document->generateDispatchData(&body, &length, &boundary);
  copy->setBoundary(boundary);

  const bool mayAuthorize = !copy->shouldSkipAuthorization();
  // The endpoint is the root URL text followed by the batch path, with either one treated as empty
  // when unset.
  const std::string urlText = rootURLString_.value_or("") + batchPath_.value_or("");
  // Service-wide and batch parameters are merged, and only a non-empty merge goes through
  // URLWithString; otherwise the text is parsed as it stands.
  auto parameters = MergeDictionaries(additionalURLQueryParameters(), copy->additionalURLQueryParameters());
  std::optional<platform::Url> url = (parameters && !parameters->empty()) ? URLWithString(urlText, parameters.get())
                                                                          : platform::Url::parse(urlText);
  auto data = std::make_shared<const platform::Bytes>(body.flattened());
  // The batch is POSTed with no body object and JRCRBatchResult as the expected class, and the
  // ticket is passed along so paging can reuse it.
  return fetchObjectWithURL(url, &JRCRBatchResult::staticClass(), nullptr, std::move(data), std::nullopt,
                            std::string("POST"), mayAuthorize, std::move(handler), copy, std::move(ticket));
}

void JRCRService::invokeBatchCompletionsWithTicket(const std::shared_ptr<JRCRServiceTicket>& ticket,
                                                   const JRCRBatchQuery& batchQuery,
                                                   const std::shared_ptr<JRCRBatchResult>& batchResult,
                                                   const std::optional<platform::Error>& error) {
  // Each member query with a completion block gets exactly one call, in query order.
  for (const auto& query : batchQuery.queries()) {
    auto block = query->completionBlock();
    if (!block) continue;
    const std::string requestID = query->requestID();
    // A transport-level error reaches every member unchanged.
    if (error) {
      block(ticket, nullptr, error);
      continue;
    }
    if (batchResult) {
      // A failure under a request ID wins over a success under the same ID.
      if (auto failure = batchResult->failures().find(requestID); failure != batchResult->failures().end()) {
        block(ticket, nullptr, failure->second->foundationError());
        continue;
      }
      if (auto success = batchResult->successes().find(requestID); success != batchResult->successes().end()) {
        block(ticket, success->second, std::nullopt);
        continue;
      }
    }
    // Reached when there is no batch result or the result has no entry for this ID.
    block(ticket, nullptr, platform::Error(kJRCRServiceErrorDomain, JRCRServiceErrorBatchResponseMissingPart));
  }
}
