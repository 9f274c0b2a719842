// The uploadLogger's upload cycle: rescans the queue, posts one file per request with its account's
// authoriser, handles the answers, arms the timer and holds a background task while it works.
#include <algorithm>
#include <cmath>

#include "fetcher/NFKLogger.h"
#include "fetcher/NFKSessionCookieStorage.h"
#include "fetcher/NFKSessionFetcher.h"
#include "metrics/ZVLFellwoodLogger.h"
#include "metrics/ZVLPseudonymousIDStore.h"
#include "metrics/internal/ZVLFellwoodFileClaim.h"
#include "metrics/internal/ZVLFellwoodFiles.h"
#include "platform/base/contained_folder.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/net/url_response.h"

// One upload: its fetcher, the file it carries, and whether the background expiry stopped it
// (a stopped fetch is neither begun later nor answered).
struct ZVLFellwoodLogger::InFlight {
  std::shared_ptr<NFKSessionFetcher> fetcher;
  ZVLFellwoodRequest request;
  // Held until the answer is handled and the file removed: no other program sends it meanwhile.
  std::unique_ptr<ZVLFellwoodFileClaim> claim;
  bool stopped = false;  // main thread only
};

namespace {
auto& uploadLogger() { return *NFKLogger::sharedLogger(); }
constexpr const char* kSendFunction = "-[ZVLFellwoodLogger sendNextPendingRequest:]";

// The claim on the queue file at `path` below the queue's root, reached without following a link;
// nothing when another program holds it or it cannot be reached in place.
std::unique_ptr<ZVLFellwoodFileClaim> claimQueueFile(const std::filesystem::path& root,
                                                     const std::filesystem::path& path) {
  platform::Expected<platform::ContainedFolder> folder = ZVLOpenQueueFolderOf(root, path);
  if (!folder.ok()) {
    ZVLLogQueuePlaceLeftAlone(kSendFunction, folder.error());
    return nullptr;
  }
  return ZVLFellwoodFileClaim::claim(std::move(folder.value()), path.filename().string());
}

// Removes a sent or refused file, while it is still the file claimed.
void removeClaimedFile(const ZVLFellwoodFileClaim& claim) {
  if (platform::Expected<void> removed = claim.remove(); !removed.ok()) {
    uploadLogger().logFuncError("-[ZVLFellwoodLogger removeItemAtPath:]", "Could not remove item at path %@: %@",
                                claim.path().string(), removed.error().description());
  }
}

}  // namespace

void ZVLFellwoodLogger::flushWithCompletionHandler(std::function<void()> completion) {
  beginBackgroundTaskIfNeeded();
  sendLogsWithCompletionHandler(std::move(completion));
}

void ZVLFellwoodLogger::sendLogsWithCompletionHandler(std::function<void()> completion) {
  if (auto delegate = this->delegate(); delegate && delegate->respondsToFellwoodLoggerWillSendLogs()) {
    delegate->fellwoodLoggerWillSendLogs(*this);
  }
  std::weak_ptr<ZVLFellwoodLogger> weak = weak_from_this();
  queue_->async([weak, completion = std::move(completion)]() mutable {
    auto self = weak.lock();
    if (!self) return;
    if (completion) self->waitingCompletions_.push_back(std::move(completion));
    self->flushWriters();
    self->updatePendingRequests();
    self->sendNextPendingRequest();
  });
}

void ZVLFellwoodLogger::sendNextPendingRequest() {
  if (inFlight_) {
    uploadLogger().logFuncInfo(kSendFunction, "Already sending logs.");
    return;
  }
  while (!pendingRequests_.empty()) {
    ZVLFellwoodRequest request = std::move(pendingRequests_.back());
    pendingRequests_.pop_back();
    sentThisCycle_.insert(request.path);

    // Another program sharing the queue sends this file, or still writes it: it is theirs for now.
    std::unique_ptr<ZVLFellwoodFileClaim> claim = claimQueueFile(logDirectory(), request.path);
    if (!claim) continue;
    std::shared_ptr<LogRequest> logRequest = logRequestFromRequest(request);
    if (!logRequest) {
      removeClaimedFile(*claim);
      continue;
    }
    std::shared_ptr<NFKFetcherAuthorizationProtocol> authorizer;
    const std::string& account = request.logContext->account();
    if (account != "none") {
      ZVLAccountToAuthorizerBlock block = accountToAuthorizerBlock();
      if (!block) {
        uploadLogger().logFuncError(kSendFunction, "Set accountToAuthorizerBlock to be able to send authorized requests.");
      } else {
        authorizer = block(account);
      }
      // Another account's authoriser never stands in, and an account's events never go out
      // unauthorised: the file waits for a cycle that has its authoriser.
      if (!authorizer) {
        uploadLogger().logFuncError(kSendFunction, "No authorizer for account %@: its logs wait.", account);
        continue;
      }
    }

    auto fetch = std::make_shared<InFlight>();
    fetch->fetcher = fetcherWithLogRequest(*logRequest, std::move(authorizer));
    fetch->request = std::move(request);
    fetch->claim = std::move(claim);
    inFlight_ = fetch;
    std::weak_ptr<ZVLFellwoodLogger> weak = weak_from_this();
    platform::DispatchQueue::main()->async([weak, fetch] {
      if (fetch->stopped) return;
      fetch->fetcher->beginFetchWithCompletionHandler([weak, fetch](NFKData body, std::optional<platform::Error> error) {
        auto self = weak.lock();
        if (!self) return;
        self->queue_->async([self, fetch, body = std::move(body), error = std::move(error)] {
          self->handleResponse(fetch, body, error);
        });
      });
    });
    return;
  }
  finishCycle();
}

void ZVLFellwoodLogger::handleResponse(const std::shared_ptr<InFlight>& fetch,
                                       const std::shared_ptr<const platform::Bytes>& body,
                                       const std::optional<platform::Error>& error) {
  if (inFlight_ != fetch) return;  // stopped by the background expiry and forgotten
  inFlight_.reset();
  if (error) {
    uploadLogger().logFuncError("-[ZVLFellwoodLogger handleResponse]", "Error posting to Fellwood: %@", error->description());
    sendDelayMillis_ = kZVLFellwoodDefaultSendDelayMillis;
    if (fetch->fetcher->statusCode() == 400) removeClaimedFile(*fetch->claim);
  } else {
    auto response = std::dynamic_pointer_cast<const platform::HttpUrlResponse>(fetch->fetcher->response());
    if (response) environment_.pseudonymousIDStore->setPseudonymousIDFromResponse(*response);
    removeClaimedFile(*fetch->claim);
    std::optional<platform::Error> parseError;
    auto logResponse = LogResponse::parseFromData(PBData::dataWithBytes(body ? *body : platform::Bytes{}), parseError);
    const std::int64_t wait = logResponse ? logResponse->nextRequestWaitMillis() : -1;
    uploadLogger().logFuncInfo("-[ZVLFellwoodLogger handleResponse]", "Fellwood post completed. Next request time: %lld",
                         static_cast<long long>(wait));
    sendDelayMillis_ = wait > 0 ? wait : kZVLFellwoodDefaultSendDelayMillis;
  }
  sendNextPendingRequest();
}

void ZVLFellwoodLogger::finishCycle() {
  cleanupEmptyDirectories();
  sentThisCycle_.clear();
  scheduleNextSend();
  endBackgroundTask();
  std::vector<std::function<void()>> completions = std::move(waitingCompletions_);
  waitingCompletions_.clear();
  for (auto& completion : completions) completion();
}

void ZVLFellwoodLogger::scheduleNextSend() {
  if (sendScheduled_) return;
  sendScheduled_ = true;
  std::weak_ptr<ZVLFellwoodLogger> weak = weak_from_this();
  environment_.scheduleAfter(sendDelayMillis_, [weak] {
    auto self = weak.lock();
    if (!self) return;
    self->queue_->async([self] {
      self->sendScheduled_ = false;
      self->beginBackgroundTaskIfNeeded();
      self->sendLogsWithCompletionHandler(nullptr);
    });
  });
}

void ZVLFellwoodLogger::beginBackgroundTaskIfNeeded() {
  std::lock_guard lock(propertiesMutex_);
  if (backgroundTaskId_ != platform::kInvalidBackgroundTask) return;
  std::weak_ptr<ZVLFellwoodLogger> weak = weak_from_this();
  backgroundTaskId_ = environment_.application->beginBackgroundTask(kZVLFellwoodBackgroundTaskName, [weak] {
    if (auto self = weak.lock()) self->backgroundTimeExpired();
  });
}

void ZVLFellwoodLogger::endBackgroundTask() {
  platform::BackgroundTaskIdentifier task;
  {
    std::lock_guard lock(propertiesMutex_);
    task = std::exchange(backgroundTaskId_, platform::kInvalidBackgroundTask);
  }
  if (task != platform::kInvalidBackgroundTask) environment_.application->endBackgroundTask(task);
}

// The background time ran out mid-cycle: the upload stops, the cycle's waiting flushes are answered
// and the uploadLogger forgets the stopped fetch and re-arms its timer, so that later cycles send again.
// Runs on the thread that expires the task (the main thread in the programs).
void ZVLFellwoodLogger::backgroundTimeExpired() {
  std::shared_ptr<InFlight> fetch;
  std::vector<std::function<void()>> completions;
  queue_->sync([&] {
    fetch = std::exchange(inFlight_, nullptr);
    pendingRequests_.clear();
    sentThisCycle_.clear();
    completions = std::move(waitingCompletions_);
    waitingCompletions_.clear();
    scheduleNextSend();
  });
  if (fetch) {
    fetch->stopped = true;
    fetch->fetcher->stopFetching();
  }
  endBackgroundTask();
  for (auto& completion : completions) completion();
}

std::shared_ptr<LogRequest> ZVLFellwoodLogger::logRequestFromRequest(const ZVLFellwoodRequest& request) {
  // Read through its folder, opened without following a link; a file larger than the queue may
  // hold is not one the queue wrote.
  const std::uint64_t bound = std::max({kZVLFellwoodDefaultMaxQueueNumBytes, maxQueueNumBytes(), maxRequestNumBytes()});
  platform::Expected<platform::ContainedFolder> folder = ZVLOpenQueueFolderOf(logDirectory(), request.path);
  platform::Expected<platform::Bytes> file = folder.ok()
                                                 ? folder.value().readFile(request.path.filename().string(), bound)
                                                 : platform::Expected<platform::Bytes>(folder.error());
  if (!file.ok()) return nullptr;
  // A process killed while appending can leave a torn record at the end: only whole ones go out.
  platform::Bytes& bytes = file.value();
  const std::size_t whole = ZVLWholeRecordsLength(bytes);
  if (whole == 0) return nullptr;
  if (whole < bytes.size()) {
    uploadLogger().logFuncError("-[ZVLFellwoodLogger logRequestFromRequest:]",
                          "Skipping a torn record of %llu bytes at the end of %@",
                          static_cast<unsigned long long>(bytes.size() - whole), request.path.string());
    bytes.resize(whole);
  }

  auto logRequest = LogRequest::message();
  const ZVLLogRequestContext& context = *request.logContext;
  logRequest->setLogSource(static_cast<LogRequest_LogSource>(context.logSource()));
  logRequest->serializedLogEventsArray()->addObject(PBData::dataWithBytes(std::move(bytes)));
  std::optional<std::string> pseudonymousID;
  if (context.clientInfo()) {
    logRequest->setClientInfo(context.clientInfo()->copy());
    pseudonymousID = context.pseudonymousID();
  } else {
    logRequest->setClientInfo(createClientInfo()->copy());
    pseudonymousID = environment_.pseudonymousIDStore->pseudonymousID();
  }
  if (pseudonymousID) logRequest->setPellrowCookie(*pseudonymousID);
  return logRequest;
}

std::shared_ptr<NFKSessionFetcher> ZVLFellwoodLogger::fetcherWithLogRequest(
    LogRequest& logRequest, std::shared_ptr<NFKFetcherAuthorizationProtocol> authorizer) {
  const std::int64_t now = ZVLCurrentTimeMillis();
  logRequest.setRequestTimeMs(now);
  logRequest.setRequestUptimeMs(now - bootTimeMillis());

  platform::UrlRequest urlRequest(serverURL());
  urlRequest.setValueForHttpHeaderField("no-cache", "Cache-Control");
  environment_.pseudonymousIDStore->updateRequestWithPseudonymousID(urlRequest);

  std::shared_ptr<NFKSessionFetcher> fetcher = NFKSessionFetcher::fetcherWithRequest(urlRequest);
  fetcher->setAuthorizer(std::move(authorizer));
  auto body = std::make_shared<const platform::Bytes>(logRequest.data()->bytes());
  fetcher->setBodyData(std::move(body));
  fetcher->setComment("FellwoodLogger");
  // A jar of its own: no cookie of other requests goes out, none received outlives the fetch.
  fetcher->setCookieStorage(std::make_shared<NFKSessionCookieStorage>());
  fetcher->setRetryEnabled(false);
  return fetcher;
}
