// Test support of the service: simulated calls answered by a test closure, a service answering
// every call with a fixed result, and a wait on a ticket that turns the calling thread's run loop.
#include <filesystem>

#include "jsonrpc_client/JRCService.h"
#include "jsonrpc_client/internal/JRCFetchState.h"
#include "platform/base/assert.h"
#include "platform/base/file_handle.h"
#include "platform/dispatch/run_loop.h"

// The test block is called right away; its response is delivered on the delegate queue, or on the
// main queue when there is none. A cancelled ticket, or one already called back, ignores the
// response.
void JRCService::simulateFetchWithTicket(const std::shared_ptr<JRCServiceTicket>& ticket,
                                         const JRCServiceTestBlock& testBlock,
                                         const std::shared_ptr<const platform::Bytes>& dataToPost,
                                         JRCServiceCompletionHandler finished, JRCServiceCompletionHandler completion) {
  // A simulated fetch always reports the original query as the executing one.
  ticket->setExecutingQuery(ticket->originalQuery());
  std::shared_ptr<platform::Executor> queue = delegateQueue_;
  if (!queue) queue = platform::DispatchQueue::main();
  testBlock(ticket, [ticket, queue, dataToPost, finished, completion](std::shared_ptr<JRCRObject> object,
                                                                      std::optional<platform::Error> error) {
    queue->async([ticket, dataToPost, finished, completion, object, error] {
      if (ticket->isCancelled() || ticket->hasCalledCallback()) return;
      if (error) {
        // The retry block is called with a suggestion of false and its answer is discarded, so a
        // simulated error never retries.
        if (auto retry = ticket->retryBlock()) (void)retry(ticket, false, error);
      } else if (ticket->uploadProgressBlock()) {
        const std::uint64_t total = simulatedUploadLengthForQuery(ticket->originalQuery().get(), dataToPost);
        if (total != 0) {
          // Progress is reported in about three steps; for example, a total of 10 gives a step of
          // 4 and reports 4, 8 and 10.
          const std::uint64_t step = total / 3 + 1;
          for (std::uint64_t delivered = 0; delivered < total;) {
            delivered += std::min(step, total - delivered);
            invokeProgressCallbackForTicket(ticket, delivered, total);
          }
        }
      }
      JRCServiceEngine::runCallbacks(ticket, object, error, finished, completion, false);
    });
  });
}

// Adds the posted body to the upload's data size, file size, or file handle end offset found by
// seeking to its end. A file that cannot be sized adds nothing.
std::uint64_t JRCService::simulatedUploadLengthForQuery(const JRCQueryProtocol* query,
                                                        const std::shared_ptr<const platform::Bytes>& dataToPost) {
  std::uint64_t length = dataToPost ? dataToPost->size() : 0;
  const auto upload = query ? query->uploadParameters() : nullptr;
  if (!upload) return length;
  if (auto data = upload->data()) {
    length += data->size();
  } else if (auto fileURL = upload->fileURL()) {
    std::error_code error;
    const auto path = fileURL->filePath();
    const auto size = path ? std::filesystem::file_size(*path, error) : 0;
    if (path && !error) length += size;
  } else if (auto handle = upload->fileHandle()) {
    if (auto end = handle->seekToEndOfFile(); end.ok() && *end > 0) length += static_cast<std::uint64_t>(*end);
  }
  return length;
}

// Every call on the returned service is answered with the same object and error through its test
// block.
std::shared_ptr<JRCService> JRCService::mockServiceWithFakedObject(std::shared_ptr<JRCRObject> object,
                                                                   std::optional<platform::Error> error) {
  auto service = make();
  // A reserved name that never resolves: nothing can reach a server.
  service->setRpcURL(platform::Url::parse("https://mock.invalid/rpc"));
  service->setTestBlock([object, error](const std::shared_ptr<JRCServiceTicket>&, JRCServiceTestResponse response) {
    response(object, error);
  });
  return service;
}

// Turns the current run loop until the ticket has been called back or the timeout passes. It
// returns true only when no error results, and it copies out the fetched object even after a
// timeout.
bool JRCService::waitForTicket(const std::shared_ptr<JRCServiceTicket>& ticket, double timeoutSeconds,
                               std::shared_ptr<JRCRObject>* fetchedObject, std::optional<platform::Error>* error) {
  PLATFORM_ASSERT(ticket != nullptr, "The ticket must not be nil.");
  platform::RunLoop::current()->runUntil([&] { return ticket->hasCalledCallback(); }, timeoutSeconds);
  std::optional<platform::Error> outcome = ticket->fetchError();
  // A timeout with no recorded fetch error becomes WaitTimedOut; a recorded fetch error is
  // reported as it is.
  if (!ticket->hasCalledCallback() && !outcome) outcome = platform::Error(kJRCServiceErrorDomain, JRCServiceErrorWaitTimedOut);
  if (fetchedObject) *fetchedObject = ticket->fetchedObject();
  if (error) *error = outcome;
  return !outcome;
}
