// Tickets: settings of one execution, cancelling, notifications, background tasks and progress.
#include "rest_client/service/JRCRServiceTicket.h"

#include <algorithm>
#include <cstdio>

#include "rest_client/JRCRLockedValues.h"
#include "fetcher/NFKSessionUploadFetcher.h"
#include "platform/base/notification_center.h"
#include "platform/dispatch/dispatch_queue.h"
#include "rest_client/service/JRCRBatchQuery.h"
#include "rest_client/service/JRCRService.h"

namespace {
// A value set in the execution parameters wins. An unset optional falls back to the service's
// value.
template <class T>
T settingOr(const std::shared_ptr<JRCRServiceExecutionParameters>& parameters,
            std::optional<T> (JRCRServiceExecutionParameters::*get)() const, T fallback) {
  if (!parameters) return fallback;
  auto value = ((*parameters).*get)();
  return value ? *value : fallback;
}

// Same as settingOr, but for values where an empty one, rather than nullopt, means unset.
template <class T>
T blockOr(const std::shared_ptr<JRCRServiceExecutionParameters>& parameters,
          T (JRCRServiceExecutionParameters::*get)() const, T fallback) {
  if (!parameters) return fallback;
  auto value = ((*parameters).*get)();
  return value ? value : fallback;
}

// On a shared key the parameters' value wins, and a missing side returns the other side unchanged.
// For example, service {a:1,b:2} with parameters {b:3} gives {a:1,b:3}.
std::optional<platform::InfoDictionary> mergedProperties(std::optional<platform::InfoDictionary> service,
                                                         std::optional<platform::InfoDictionary> parameters) {
  if (!parameters) return service;
  if (!service) return parameters;
  for (auto& [key, value] : *parameters) (*service)[key] = std::move(value);
  return service;
}
}  // namespace

JRCRServiceTicket::JRCRServiceTicket(const std::shared_ptr<JRCRService>& service,
                                     const std::shared_ptr<JRCRServiceExecutionParameters>& parameters)
    : service_(service),
      fetcherService_(service->fetcherService()),
      authorizer_(service->authorizer()),
      creationDate_(platform::Date::now()),
      callbackQueue_(blockOr(parameters, &JRCRServiceExecutionParameters::callbackQueue, service->callbackQueue())),
      callbackGroup_(platform::DispatchGroup::make()),
      APIKey_(service->APIKey()),
      allowInsecureQueries_(service->allowInsecureQueries()) {
  // Properties, resolver, retry, paging and the callbacks are all read once here, so a ticket
  // keeps the settings it had at creation.
  ticketProperties_ = mergedProperties(service->serviceProperties(),
                                       parameters ? parameters->ticketProperties() : std::nullopt);
  objectClassResolver_ =
      blockOr(parameters, &JRCRServiceExecutionParameters::objectClassResolver, service->objectClassResolver());
  retryEnabled_ = settingOr(parameters, &JRCRServiceExecutionParameters::isRetryEnabled, service->isRetryEnabled());
  maxRetryInterval_ =
      settingOr(parameters, &JRCRServiceExecutionParameters::maxRetryInterval, service->maxRetryInterval());
  shouldFetchNextPages_ =
      settingOr(parameters, &JRCRServiceExecutionParameters::shouldFetchNextPages, service->shouldFetchNextPages());
  uploadProgressBlock_ =
      blockOr(parameters, &JRCRServiceExecutionParameters::uploadProgressBlock, service->uploadProgressBlock());
  retryBlock_ = blockOr(parameters, &JRCRServiceExecutionParameters::retryBlock, service->retryBlock());
  // Having a retry block turns retries on, even when the parameters turned them off.
  if (retryBlock_) retryEnabled_ = true;
  testBlock_ = blockOr(parameters, &JRCRServiceExecutionParameters::testBlock, service->testBlock());
}

JRCRServiceTicket::~JRCRServiceTicket() = default;

void JRCRServiceTicket::cancelTicket() {
  std::shared_ptr<NFKSessionFetcher> fetcher;
  {
    std::lock_guard lock(mutex_);
    // Cancelled is set, and the fetcher and request are taken, in one locked step. A reader that
    // sees no fetcher therefore also sees the ticket as cancelled.
    cancelled_ = true;
    fetcher = std::move(objectFetcher_);
    fetchRequest_.reset();
    ticketProperties_.reset();
  }
  // The fetcher is stopped outside the lock, so the ticket's mutex is not held while it stops.
  if (fetcher) fetcher->stopFetching();
  releaseTicketCallbacks();
  endBackgroundTask();
  auto executing = executingQuery();
  auto original = originalQuery();
  if (executing) executing->invalidateQuery();
  // As in handleParsedObject, the executing query falls back to the original. Both queries are
  // invalidated.
  setExecutingQuery(original);
  if (original) original->invalidateQuery();
  notifyStarting(false);
  std::lock_guard lock(mutex_);
  // The service, fetcher service, authorizer and test block are dropped last. From then on
  // service() returns null, so late progress reports and simulated deliveries go nowhere.
  service_.reset();
  fetcherService_.reset();
  authorizer_.reset();
  testBlock_ = nullptr;
}

bool JRCRServiceTicket::isCancelled() const {
  std::lock_guard lock(mutex_);
  return cancelled_;
}

void JRCRServiceTicket::pauseUpload() {
  // Pausing, resuming and the paused test apply only when the fetcher is an upload fetcher.
  // Otherwise they do nothing or return false.
  if (auto upload = std::dynamic_pointer_cast<NFKSessionUploadFetcher>(objectFetcher())) upload->pauseFetching();
}

void JRCRServiceTicket::resumeUpload() {
  if (auto upload = std::dynamic_pointer_cast<NFKSessionUploadFetcher>(objectFetcher())) upload->resumeFetching();
}

bool JRCRServiceTicket::isUploadPaused() const {
  auto upload = std::dynamic_pointer_cast<NFKSessionUploadFetcher>(objectFetcher());
  return upload && upload->isPaused();
}

std::shared_ptr<JRCRQuery> JRCRServiceTicket::queryForRequestID(const std::string& requestID) const {
  auto batch = std::dynamic_pointer_cast<JRCRBatchQuery>(executingQuery());
  // A request ID resolves only while the executing query is a batch; otherwise this returns null.
  return batch ? batch->queryForRequestID(requestID) : nullptr;
}

std::int64_t JRCRServiceTicket::statusCode() const {
  auto fetcher = objectFetcher();
  // Returns 0 when there is no fetcher, including after cancelTicket has taken it.
  return fetcher ? fetcher->statusCode() : 0;
}

void JRCRServiceTicket::postNotificationOnMainThreadWithName(const std::string& name) {
  // Posted from the parse queue at each response, a notification nobody observes would cost the
  // main thread a wake-up for nothing. An observer added after this check is added after the event
  // too, and gets the later ones.
  if (!platform::NotificationCenter::defaultCenter().hasObservers(name)) return;
  std::shared_ptr<const void> object = shared_from_this();
  // The block holds the ticket until the notification is posted. Sending it through callbackGroup
  // makes waitForTicket wait for it.
  callbackGroup_->async(platform::DispatchQueue::main(), [name, object] {
    platform::NotificationCenter::defaultCenter().post(name, object);
  });
}

void JRCRServiceTicket::notifyStarting(bool starting) {
  {
    std::lock_guard lock(mutex_);
    // The flag makes this post only on a change. cancelTicket and the final callback block both
    // call notifyStarting(false), but only the first of them posts a stopped notification.
    if (needsStopNotification_ == starting) return;
    needsStopNotification_ = starting;
  }
  postNotificationOnMainThreadWithName(starting ? kJRCRServiceTicketStartedNotification
                                                : kJRCRServiceTicketStoppedNotification);
}

std::shared_ptr<platform::Application> JRCRServiceTicket::fetcherUIApplication() {
  return NFKSessionFetcher::fetcherUIApplication();
}

void JRCRServiceTicket::startBackgroundTask() {
  auto application = fetcherUIApplication();
  std::string name = "JRCRServiceTicket";
  // The task is named after the query's object class when the executing query is a JRCRQuery.
  if (auto query = std::dynamic_pointer_cast<JRCRQuery>(executingQuery())) name = query->objectClass().name();
  std::weak_ptr<JRCRServiceTicket> weak = weak_from_this();
  std::weak_ptr<platform::Application> weakApplication = application;
  // The task is begun and recorded under the lock its expiry handler takes (the application calls
  // nothing back while it begins a task): a handler that runs meanwhile waits for the record, then
  // clears it and ends the task, so the ticket never keeps an ended task to end again.
  auto begun = std::make_shared<std::atomic<platform::BackgroundTaskIdentifier>>(platform::kInvalidBackgroundTask);
  // The handler holds the ticket weakly, so a pending expiry does not keep it alive. It clears the
  // record only if the record still names this task and this application, so a newer task is never
  // erased. It ends the task even when the ticket is gone.
  auto expired = [weak, begun, weakApplication] {
    auto app = weakApplication.lock();
    if (!app) return;
    platform::BackgroundTaskIdentifier task;
    if (auto ticket = weak.lock()) {
      std::lock_guard lock(ticket->mutex_);
      task = begun->load();
      if (ticket->backgroundTask_ == task && ticket->backgroundTaskApplication_ == app) {
        ticket->backgroundTask_ = platform::kInvalidBackgroundTask;
        ticket->backgroundTaskApplication_.reset();
      }
    } else {
      task = begun->load();
    }
    if (task != platform::kInvalidBackgroundTask) app->endBackgroundTask(task);
  };
  platform::BackgroundTaskIdentifier previous;
  std::shared_ptr<platform::Application> previousApplication;
  {
    std::lock_guard lock(mutex_);
    const auto identifier = application->beginBackgroundTask(name, std::move(expired));
    begun->store(identifier);
    previous = std::exchange(backgroundTask_, identifier);
    previousApplication = std::exchange(backgroundTaskApplication_, std::move(application));
  }
  // A task from an earlier call is ended only after the new one is recorded, so the ticket records
  // at most one task at a time.
  if (previous != platform::kInvalidBackgroundTask && previousApplication)
    previousApplication->endBackgroundTask(previous);
}

void JRCRServiceTicket::endBackgroundTask() {
  platform::BackgroundTaskIdentifier task;
  std::shared_ptr<platform::Application> application;
  {
    std::lock_guard lock(mutex_);
    // The task is taken out under the lock and ended outside it. A second call, or the expiry
    // handler, then finds nothing left to end.
    task = std::exchange(backgroundTask_, platform::kInvalidBackgroundTask);
    application = std::move(backgroundTaskApplication_);
    backgroundTaskApplication_.reset();
  }
  if (task != platform::kInvalidBackgroundTask && application) application->endBackgroundTask(task);
}

void JRCRServiceTicket::releaseTicketCallbacks() {
  // Clearing the progress block through its setter also removes the fetcher's send-progress
  // callback.
  setUploadProgressBlock(nullptr);
  std::lock_guard lock(mutex_);
  retryBlock_ = nullptr;
}

void JRCRServiceTicket::updateObjectFetcherProgressCallbacks() {
  auto fetcher = objectFetcher();
  if (!fetcher) return;
  if (!uploadProgressBlock()) {
    fetcher->setSendProgressBlock(nullptr);
    return;
  }
  std::weak_ptr<JRCRServiceTicket> weak = weak_from_this();
  // The callback holds the ticket weakly and routes through the service. Negative counts are
  // clamped to 0, so -1 is reported as 0.
  fetcher->setSendProgressBlock([weak](std::int64_t, std::int64_t totalSent, std::int64_t totalExpected) {
    auto ticket = weak.lock();
    if (!ticket) return;
    if (auto service = ticket->service()) {
      service->invokeProgressCallbackForTicket(ticket, static_cast<std::uint64_t>(std::max<std::int64_t>(totalSent, 0)),
                                               static_cast<std::uint64_t>(std::max<std::int64_t>(totalExpected, 0)));
    }
  });
}

std::string JRCRServiceTicket::description() const {
  char address[32];
  std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
  auto fetcher = objectFetcher();
  std::string text = std::string("JRCRServiceTicket ") + address + ": {service:";
  if (auto service = this->service()) {
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(service.get()));
    text += address;
  }
  // The API key and the authorizer are only reported as set. Their values are never printed.
  if (APIKey_ && !APIKey_->empty()) text += " devKey:<set>";
  if (fetcher && fetcher->authorizer()) text += " authorizer:<set>";
  text += " fetcher:" + (fetcher ? fetcher->description() : std::string("(null)")) + " }";
  return text;
}

// ---- state under the lock

JRCR_LOCKED_ACCESSORS(JRCRServiceTicket, std::optional<platform::UrlRequest>, fetchRequest, setFetchRequest, fetchRequest_)
JRCR_LOCKED_ACCESSORS(JRCRServiceTicket, std::optional<platform::Error>, fetchError, setFetchError, fetchError_)
JRCR_LOCKED_ACCESSORS(JRCRServiceTicket, std::shared_ptr<JRCRObject>, postedObject, setPostedObject, postedObject_)
JRCR_LOCKED_ACCESSORS(JRCRServiceTicket, std::shared_ptr<JRCRObject>, fetchedObject, setFetchedObject, fetchedObject_)
JRCR_LOCKED_ACCESSORS(JRCRServiceTicket, std::shared_ptr<JRCRQueryProtocol>, executingQuery, setExecutingQuery, executingQuery_)
JRCR_LOCKED_ACCESSORS(JRCRServiceTicket, std::shared_ptr<JRCRQueryProtocol>, originalQuery, setOriginalQuery, originalQuery_)

std::shared_ptr<NFKSessionFetcher> JRCRServiceTicket::objectFetcher() const {
  std::lock_guard lock(mutex_);
  return objectFetcher_;
}

void JRCRServiceTicket::setObjectFetcher(std::shared_ptr<NFKSessionFetcher> fetcher) {
  {
    std::lock_guard lock(mutex_);
    objectFetcher_ = std::move(fetcher);
  }
  // The refresh gives a newly set fetcher the current progress callback, or removes it from that
  // fetcher when there is no block.
  updateObjectFetcherProgressCallbacks();
}

std::shared_ptr<JRCRService> JRCRServiceTicket::service() const {
  std::lock_guard lock(mutex_);
  return service_;
}
std::optional<platform::InfoDictionary> JRCRServiceTicket::ticketProperties() const {
  std::lock_guard lock(mutex_);
  return ticketProperties_;
}
std::shared_ptr<JRCRObjectClassResolver> JRCRServiceTicket::objectClassResolver() const {
  std::lock_guard lock(mutex_);
  return objectClassResolver_;
}
std::shared_ptr<NFKSessionFetcherService> JRCRServiceTicket::fetcherService() const {
  std::lock_guard lock(mutex_);
  return fetcherService_;
}
std::shared_ptr<NFKFetcherAuthorizationProtocol> JRCRServiceTicket::authorizer() const {
  std::lock_guard lock(mutex_);
  return authorizer_;
}
JRCRServiceRetryBlock JRCRServiceTicket::retryBlock() const {
  std::lock_guard lock(mutex_);
  return retryBlock_;
}
JRCRServiceUploadProgressBlock JRCRServiceTicket::uploadProgressBlock() const {
  std::lock_guard lock(mutex_);
  return uploadProgressBlock_;
}
void JRCRServiceTicket::setUploadProgressBlock(JRCRServiceUploadProgressBlock block) {
  bool changed;
  {
    std::lock_guard lock(mutex_);
    // The refresh runs when a non-empty block is set, or when a set block is cleared. Clearing a
    // block that is already empty does nothing.
    changed = static_cast<bool>(uploadProgressBlock_) != static_cast<bool>(block) || block;
    uploadProgressBlock_ = std::move(block);
  }
  if (changed) updateObjectFetcherProgressCallbacks();
}
JRCRServiceTestBlock JRCRServiceTicket::testBlock() const {
  std::lock_guard lock(mutex_);
  return testBlock_;
}
platform::BackgroundTaskIdentifier JRCRServiceTicket::backgroundTaskIdentifier() const {
  std::lock_guard lock(mutex_);
  return backgroundTask_;
}

// Returns false for a token already recorded on this ticket. Otherwise it records the token and
// returns true. The lookup is a linear search.
bool JRCRServiceTicket::rememberPageToken(const std::string& token) {
  std::lock_guard lock(mutex_);
  if (std::find(followedPageTokens_.begin(), followedPageTokens_.end(), token) != followedPageTokens_.end()) return false;
  followedPageTokens_.push_back(token);
  return true;
}
