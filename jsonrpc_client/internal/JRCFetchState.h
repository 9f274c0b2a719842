// What one fetch of the JSON-RPC service carries from its start through the three stages of its
// answer (completion on the fetcher's callback queue, parsing on the parse queue, handling on the
// delivery thread or queue). Written by one stage at a time, each handing it to the next; the
// ticket holds it so that cancelling can drop it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "jsonrpc_client/JRCService.h"
#include "platform/dispatch/run_loop.h"

struct JRCFetchState {
  std::weak_ptr<JRCService> service;
  std::shared_ptr<JRCServiceTicket> ticket;
  const JRCRClass* objectClass = nullptr;
  JRCServiceCompletionHandler finished;
  JRCServiceCompletionHandler completion;
  // The request id of a single JSON-RPC call, which its answer must carry.
  std::optional<std::string> requestID;
  std::optional<platform::Error> fetchError;
  std::shared_ptr<JRCRObject> parsedObject;
  // The run loop of the thread on which the answer arrived, and the modes to deliver in.
  std::shared_ptr<platform::RunLoop> callbackRunLoop;
  std::optional<std::vector<std::string>> runLoopModes;
  bool parseNotification = false;
  std::optional<JRCBatchClassMap> batchClassMap;
};

// The stages of an answer (JRCServiceFetch.cpp).
struct JRCServiceEngine {
  static void fetchFinished(const std::shared_ptr<JRCFetchState>& state, const std::shared_ptr<NFKSessionFetcher>& fetcher,
                            NFKData data, std::optional<platform::Error> error);
  static void prepareToParse(const std::shared_ptr<JRCFetchState>& state, const std::shared_ptr<NFKSessionFetcher>& fetcher,
                             NFKData data);
  static void parse(const std::shared_ptr<JRCFetchState>& state, std::optional<std::string> contentType, NFKData data);
  static void handleParsedObject(const std::shared_ptr<JRCFetchState>& state);
  // The callbacks of a finished call, in order: the query's own completion (each batch member's),
  // the finished callback, the completion closure; the original query's executionDidStop comes
  // before the finished callback or, for a simulated call, last.
  static void runCallbacks(const std::shared_ptr<JRCServiceTicket>& ticket, const std::shared_ptr<JRCRObject>& object,
                           const std::optional<platform::Error>& error, const JRCServiceCompletionHandler& finished,
                           const JRCServiceCompletionHandler& completion, bool stopBeforeFinished);
  // The object or error of a JSON answer (for a single JSON-RPC call: its "result" or "error").
  static void readAnswer(JRCFetchState& state, const platform::json::Value& json, bool isREST, bool wrapperRequired);
};
