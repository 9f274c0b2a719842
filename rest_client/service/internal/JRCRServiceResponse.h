// The service's response handling, shared by its execution, batch, paging and test-support files:
// the fetch completion (on the parse queue), parsing and the final callbacks.
#pragma once

#include <memory>
#include <optional>

#include "fetcher/NFKSessionFetcher.h"
#include "platform/base/error.h"
#include "rest_client/service/JRCRService.h"
#include "rest_client/service/JRCRServiceTicket.h"

namespace jrcr_detail {

// What one fetch's completion needs to know.
struct FetchContext {
  std::shared_ptr<JRCRService> service;
  std::shared_ptr<JRCRServiceTicket> ticket;
  std::shared_ptr<JRCRQueryProtocol> executingQuery;
  const JRCRClass* objectClass = nullptr;
  JRCRServiceCompletionHandler handler;
};

// The fetch completion: turns data and error into an object or an error and hands them on.
void handleFetchCompletion(const FetchContext& context, const std::shared_ptr<NFKSessionFetcher>& fetcher,
                           NFKData data, std::optional<platform::Error> error);

// Stores the result on the ticket, follows next pages and, after the last, runs the callbacks.
void handleParsedObject(const FetchContext& context, std::optional<platform::Error> error,
                        std::shared_ptr<JRCRObject> object, bool hasSentParsingStartNotification);

// The query's own closure (or the batch's per-query closures) and then the handler, on the
// ticket's callback queue unless it was cancelled; then the ticket's closing steps.
void invokeFinalCallbacks(const FetchContext& context, const std::shared_ptr<JRCRObject>& object,
                          const std::optional<platform::Error>& error);

// The query's own closure (or each batch member's) and then the handler with the result; marks the
// ticket called back. Runs on the ticket's callback queue.
void deliverResult(JRCRService& service, const std::shared_ptr<JRCRServiceTicket>& ticket,
                   const std::shared_ptr<JRCRQueryProtocol>& query, const JRCRServiceCompletionHandler& handler,
                   const std::shared_ptr<JRCRObject>& object, const std::optional<platform::Error>& error);

// Whether the query expects an object as its answer (a class, a media download or a batch).
bool queryExpectsObject(const JRCRQueryProtocol& query, const JRCRClass* objectClass);

// An error of the service's domain with the answer's status and content type.
platform::Error unexpectedAnswerError(std::int64_t code, std::string description, std::int64_t status,
                                      const std::optional<std::string>& contentType);

}  // namespace jrcr_detail
