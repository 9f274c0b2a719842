/*
 * Reads the service's settings once, at construction, and then holds the state of one call
 * (fetcher, queries, results, parse operation, fetch state) behind a single mutex that every
 * accessor takes. cancelTicket sets the cancelled flag and marks any parse operation cancelled.
 * Under the lock it moves the fetcher, fetch state, closures and service out; only after releasing
 * the lock does it stop the fetcher and tell the executing query. Setting the fetcher or the
 * upload progress closure reinstalls the fetcher's send-progress hook, which holds the ticket
 * weakly. Upload pause, resume and status reads go through whichever fetcher is current.
 */
#include "jsonrpc_client/JRCServiceTicket.h"

#include <cstdio>

#include "fetcher/NFKSessionUploadFetcher.h"
#include "jsonrpc_client/JRCService.h"
#include "jsonrpc_client/internal/JRCFetchState.h"

std::shared_ptr<JRCServiceTicket> JRCServiceTicket::ticketForService(const std::shared_ptr<JRCService>& service) {
  return std::make_shared<JRCServiceTicket>(service);
}

// The service is dereferenced for every setting, so it must not be null.
JRCServiceTicket::JRCServiceTicket(const std::shared_ptr<JRCService>& service)
    : service_(service),
      properties_(service->serviceProperties()),
      surrogates_(service->surrogates()),
      shouldFetchNextPages_(service->shouldFetchNextPages()),
      retryEnabled_(service->isRetryEnabled()),
      maxRetryInterval_(service->maxRetryInterval()),
      retryBlock_(service->retryBlock()),
      uploadProgressBlock_(service->uploadProgressBlock()),
      APIKey_(service->APIKey()) {}

void JRCServiceTicket::cancelTicket() {
  std::shared_ptr<NFKSessionFetcher> fetcher;
  std::shared_ptr<JRCQueryProtocol> executing;
  std::shared_ptr<JRCService> service;
  std::shared_ptr<JRCFetchState> state;
  JRCServiceRetryBlock retry;
  JRCServiceUploadProgressBlock progress;
  {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    // The flag is set before the ticket drops its own reference, so a parse stage that still holds
    // the operation sees the cancellation and stops before delivering.
    if (parseOperation_) parseOperation_->cancelled = true;
    parseOperation_.reset();
    fetcher = std::move(objectFetcher_);
    objectFetcher_.reset();
    state = std::move(fetchState_);
    fetchState_.reset();
    // With properties gone, propertyForKey gives nullopt and properties() an empty dictionary; a
    // later setProperty starts a new dictionary.
    properties_.reset();
    // The closures are moved into locals so that their destructors run at the end of this
    // function, after the lock is released.
    retry = std::move(retryBlock_);
    retryBlock_ = nullptr;
    progress = std::move(uploadProgressBlock_);
    uploadProgressBlock_ = nullptr;
    // The executing query is kept for executionDidStop below; queryForRequestID afterwards
    // searches the original query instead.
    executing = executingQuery_;
    executingQuery_ = originalQuery_;
    service = std::move(service_);
    service_.reset();
  }
  // Outside the lock: stopping and the closures' destructors may call back into the ticket.
  if (fetcher) {
    // The hook is cleared first, so no progress report goes out while the fetch is being stopped.
    fetcher->setSendProgressBlock(nullptr);
    fetcher->stopFetching();
  }
  if (executing) executing->executionDidStop();
}

bool JRCServiceTicket::isCancelled() const {
  std::lock_guard lock(mutex_);
  return cancelled_;
}

void JRCServiceTicket::pauseUpload() {
  // Does nothing when there is no fetcher or it is not an upload fetcher.
  if (auto upload = std::dynamic_pointer_cast<NFKSessionUploadFetcher>(objectFetcher())) upload->pauseFetching();
}

void JRCServiceTicket::resumeUpload() {
  if (auto upload = std::dynamic_pointer_cast<NFKSessionUploadFetcher>(objectFetcher())) upload->resumeFetching();
}

bool JRCServiceTicket::isUploadPaused() const {
  auto upload = std::dynamic_pointer_cast<NFKSessionUploadFetcher>(objectFetcher());
  // False both without a fetcher and for a fetcher that does not upload.
  return upload && upload->isPaused();
}

std::shared_ptr<JRCQuery> JRCServiceTicket::queryForRequestID(const std::string& requestID) const {
  auto batch = std::dynamic_pointer_cast<JRCBatchQuery>(executingQuery());
  return batch ? batch->queryForRequestID(requestID) : nullptr;
}

std::int64_t JRCServiceTicket::statusCode() const {
  auto fetcher = objectFetcher();
  // 0 while no fetcher is set, including after cancelTicket has dropped it.
  return fetcher ? fetcher->statusCode() : 0;
}

void JRCServiceTicket::updateObjectFetcherProgressCallbacks() {
  // Fetcher and closure are read through the locked getters, and no lock is held while the hook is
  // set on the fetcher.
  auto fetcher = objectFetcher();
  if (!fetcher) return;
  if (!uploadProgressBlock()) {
    fetcher->setSendProgressBlock(nullptr);
    return;
  }
  // The hook keeps only a weak reference, so the fetcher's closure does not keep the ticket alive.
  std::weak_ptr<JRCServiceTicket> weakTicket = weak_from_this();
  fetcher->setSendProgressBlock([weakTicket](std::int64_t, std::int64_t totalSent, std::int64_t totalExpected) {
    auto ticket = weakTicket.lock();
    if (!ticket || ticket->isCancelled()) return;
    // Negative counts are clamped before the unsigned cast: a total of -1 arrives as 0 rather than
    // wrapping to 18446744073709551615.
    JRCService::invokeProgressCallbackForTicket(ticket, static_cast<std::uint64_t>(std::max<std::int64_t>(totalSent, 0)),
                                                static_cast<std::uint64_t>(std::max<std::int64_t>(totalExpected, 0)));
  });
}

std::string JRCServiceTicket::description() const {
  char address[32];
  // "%p" output plus NUL fits in 32 bytes; the service and fetcher addresses print as null
  // pointers after cancelTicket.
  std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
  auto fetcher = objectFetcher();
  auto owner = service();
  char serviceAddress[32];
  std::snprintf(serviceAddress, sizeof serviceAddress, "%p", static_cast<const void*>(owner.get()));
  std::string text = std::string("JRCServiceTicket ") + address + ": {service:<JRCService " + serviceAddress + ">";
  // A key that is present and non-empty is only reported as set; its text never appears.
  if (auto key = APIKey(); key && !key->empty()) text += " devKey:(set)";
  if (fetcher && fetcher->authorizer()) text += " authorizer:(set)";
  char fetcherAddress[32];
  std::snprintf(fetcherAddress, sizeof fetcherAddress, "%p", static_cast<const void*>(fetcher.get()));
  return text + " fetcher:<NFKSessionFetcher " + fetcherAddress + "> }";
}

// A nullopt value erases the key, and erasing when there are no properties does nothing; any other
// value creates the dictionary if needed and replaces an existing entry.
void JRCServiceTicket::setProperty(std::optional<std::any> value, const std::string& key) {
  std::lock_guard lock(mutex_);
  if (!value) {
    if (properties_) properties_->erase(key);
    return;
  }
  if (!properties_) properties_.emplace();
  (*properties_)[key] = std::move(*value);
}

std::optional<std::any> JRCServiceTicket::propertyForKey(const std::string& key) const {
  std::lock_guard lock(mutex_);
  if (!properties_) return std::nullopt;
  auto found = properties_->find(key);
  if (found == properties_->end()) return std::nullopt;
  // Returns a copy of the stored std::any.
  return found->second;
}

platform::InfoDictionary JRCServiceTicket::properties() const {
  std::lock_guard lock(mutex_);
  return properties_.value_or(platform::InfoDictionary{});
}

void JRCServiceTicket::setProperties(platform::InfoDictionary properties) {
  std::lock_guard lock(mutex_);
  properties_ = std::move(properties);
}

// Each use defines a getter that returns a copy under the lock and a setter that moves the new
// value in under the lock.
#define JRC_TICKET_FIELD(Type, getter, setter, field) \
  Type JRCServiceTicket::getter() const {             \
    std::lock_guard lock(mutex_);                     \
    return field;                                     \
  }                                                   \
  void JRCServiceTicket::setter(Type value) {         \
    std::lock_guard lock(mutex_);                     \
    field = std::move(value);                         \
  }

JRC_TICKET_FIELD(JRCSurrogates, surrogates, setSurrogates, surrogates_)
JRC_TICKET_FIELD(bool, shouldFetchNextPages, setShouldFetchNextPages, shouldFetchNextPages_)
JRC_TICKET_FIELD(bool, isRetryEnabled, setRetryEnabled, retryEnabled_)
JRC_TICKET_FIELD(double, maxRetryInterval, setMaxRetryInterval, maxRetryInterval_)
JRC_TICKET_FIELD(JRCServiceRetryBlock, retryBlock, setRetryBlock, retryBlock_)
JRC_TICKET_FIELD(std::shared_ptr<JRCRObject>, postedObject, setPostedObject, postedObject_)
JRC_TICKET_FIELD(std::shared_ptr<JRCRObject>, fetchedObject, setFetchedObject, fetchedObject_)
JRC_TICKET_FIELD(std::shared_ptr<JRCQueryProtocol>, executingQuery, setExecutingQuery, executingQuery_)
JRC_TICKET_FIELD(std::shared_ptr<JRCQueryProtocol>, originalQuery, setOriginalQuery, originalQuery_)
JRC_TICKET_FIELD(std::optional<platform::Error>, fetchError, setFetchError, fetchError_)
JRC_TICKET_FIELD(std::shared_ptr<JRCParseOperation>, parseOperation, setParseOperation, parseOperation_)
JRC_TICKET_FIELD(std::shared_ptr<JRCFetchState>, fetchState, setFetchState, fetchState_)

#undef JRC_TICKET_FIELD

std::shared_ptr<JRCService> JRCServiceTicket::service() const {
  std::lock_guard lock(mutex_);
  return service_;
}

std::optional<std::string> JRCServiceTicket::APIKey() const {
  std::lock_guard lock(mutex_);
  return APIKey_;
}

std::shared_ptr<NFKSessionFetcher> JRCServiceTicket::objectFetcher() const {
  std::lock_guard lock(mutex_);
  return objectFetcher_;
}

// The hook update runs after the lock is released because it takes the same non-recursive mutex
// through the getters; calling it inside the block would deadlock.
void JRCServiceTicket::setObjectFetcher(std::shared_ptr<NFKSessionFetcher> fetcher) {
  {
    std::lock_guard lock(mutex_);
    objectFetcher_ = std::move(fetcher);
  }
  updateObjectFetcherProgressCallbacks();
}

JRCServiceUploadProgressBlock JRCServiceTicket::uploadProgressBlock() const {
  std::lock_guard lock(mutex_);
  return uploadProgressBlock_;
}

// Released before the hook update for the same reason as in setObjectFetcher.
void JRCServiceTicket::setUploadProgressBlock(JRCServiceUploadProgressBlock block) {
  {
    std::lock_guard lock(mutex_);
    uploadProgressBlock_ = std::move(block);
  }
  updateObjectFetcherProgressCallbacks();
}
