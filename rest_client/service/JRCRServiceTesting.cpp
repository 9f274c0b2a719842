// Test support: a test closure answers queries in place of the network with the same callbacks,
// progress reports and notifications as a real fetch; a mock service and a wait for a ticket.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/dispatch/run_loop.h"
#include "rest_client/service/JRCRBatchQuery.h"
#include "rest_client/service/JRCRService.h"
#include "rest_client/service/JRCRServiceTicket.h"
#include "rest_client/service/internal/JRCRServiceResponse.h"

void JRCRService::simulateFetchWithTicket(const std::shared_ptr<JRCRServiceTicket>& ticket,
                                          const JRCRServiceTestBlock& testBlock,
                                          const std::shared_ptr<const platform::Bytes>& dataToPost,
                                          JRCRServiceCompletionHandler handler) {
  // No request is built, so the executing query is the original one. The test block is called
  // right away, and it decides when respond is called.
  ticket->setExecutingQuery(ticket->originalQuery());
  testBlock(ticket, [ticket, dataToPost, handler](std::shared_ptr<JRCRObject> object,
                                                  std::optional<platform::Error> error) {
    // Delivery goes through the callback group and queue, as in a real fetch, so waitForTicket
    // waits for it.
    ticket->callbackGroup()->async(ticket->callbackQueue(), [ticket, dataToPost, handler, object, error] {
      auto query = ticket->executingQuery();
      if (!ticket->isCancelled() && query) {
        if (error) {
          // On an error only the retry block is called, with false, and its return value is
          // ignored. The error is then delivered as it is.
          if (auto retry = ticket->retryBlock()) retry(ticket, false, error);
        } else if (auto progress = ticket->uploadProgressBlock()) {
          const std::uint64_t total = simulatedUploadLengthForQuery(*query, dataToPost);
          if (total > 0) {
            // This gives at most three progress reports, and the last one equals total. With total
            // 10 the step is 4, so the reports are 4, 8 and min(12,10)=10. With total 1 there is a
            // single report of 1.
            const std::uint64_t step = total / 3 + 1;
            for (std::uint64_t sent = step; sent < total + step; sent += step) progress(ticket, std::min(sent, total), total);
          }
          ticket->postNotificationOnMainThreadWithName(kJRCRServiceTicketParsingStartedNotification);
          ticket->postNotificationOnMainThreadWithName(kJRCRServiceTicketParsingStoppedNotification);
        }
        // After cancelTicket the ticket has no service, so nothing is delivered. The
        // started/stopped bookkeeping and the query invalidation below still run.
        if (auto service = ticket->service()) jrcr_detail::deliverResult(*service, ticket, query, handler, object, error);
      }
      ticket->notifyStarting(false);
      if (query) query->invalidateQuery();
    });
  });
}

// The length is the posted body plus the upload data, or the file's size, or the handle's end
// offset. A file whose size cannot be read adds nothing, and so does a file URL without a path.
std::uint64_t JRCRService::simulatedUploadLengthForQuery(const JRCRQueryProtocol& query,
                                                         const std::shared_ptr<const platform::Bytes>& dataToPost) {
  std::uint64_t length = dataToPost ? dataToPost->size() : 0;
  auto upload = query.uploadParameters();
  if (!upload) return length;
  if (auto data = upload->data()) return length + data->size();
  if (auto fileURL = upload->fileURL()) {
    if (auto path = fileURL->filePath()) {
      std::error_code failure;
      const auto size = std::filesystem::file_size(*path, failure);
      if (!failure) length += size;
    }
    return length;
  }
  if (auto handle = upload->fileHandle()) {
    if (auto end = handle->seekToEndOfFile(); end.ok() && *end > 0) length += static_cast<std::uint64_t>(*end);
  }
  return length;
}

std::shared_ptr<JRCRService> JRCRService::mockServiceWithFakedObject(std::shared_ptr<JRCRObject> object,
                                                                     std::optional<platform::Error> error) {
  auto service = make();
  // A reserved name (RFC 2606) that never resolves.
  service->setRootURLString("https://mock.invalid/");
  service->setTestBlock([object, error](const std::shared_ptr<JRCRServiceTicket>&, JRCRServiceTestResponse respond) {
    // Every query on this service gets the same object and error.
    respond(object, error);
  });
  return service;
}

bool JRCRService::waitForTicket(const std::shared_ptr<JRCRServiceTicket>& ticket, double timeoutSeconds) {
  // The group is idle once every callback and notification queued for the ticket has run.
  auto finished = [&ticket] {
    // wait(0) only polls the group; it does not block. Both conditions are needed: the group must
    // be idle, and either a callback must have run or the ticket must be cancelled.
    return ticket->callbackGroup()->wait(0) && (ticket->hasCalledCallback() || ticket->isCancelled());
  };
  return platform::RunLoop::current()->runUntil(finished, timeoutSeconds);
}
