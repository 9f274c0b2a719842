// The logger's creation, properties and the road of one event into the queue.
#include "metrics/ZVLFellwoodLogger.h"

#include <algorithm>

#include "fetcher/NFKLogger.h"
#include "metrics/ZVLPseudonymousIDStore.h"
#include "metrics/internal/ZVLDeviceFacts.h"
#include "metrics/internal/ZVLFellwoodFiles.h"
#include "platform/base/file_manager.h"
#include "platform/base/settings.h"
#include "platform/base/time_zone.h"
#include "platform/dispatch/dispatch_queue.h"

namespace {

// "https://<host>/log" of the host the setting names, else of the fallback host.
platform::Url logURLOfHost(const char* setting, const char* fallback) {
  // The setting's host is used when it gives a parseable URL. Otherwise the fallback host is used,
  // and that URL is taken as valid without a check.
  const std::string host = platform::hostSetting(setting, fallback);
  if (auto url = platform::Url::parse("https://" + host + "/log")) return *url;
  return *platform::Url::parse(std::string("https://") + fallback + "/log");
}

platform::Url defaultServerURL() { return logURLOfHost(kZVLFellwoodHostSetting, kZVLFellwoodDefaultHost); }

}  // namespace

platform::Url ZVLFellwoodLogger::testServerURL() {
  return logURLOfHost(kZVLFellwoodTestHostSetting, kZVLFellwoodDefaultTestHost);
}

const std::shared_ptr<ZVLFellwoodLogger>& ZVLFellwoodLogger::sharedInstance() {
  // Lives until the process ends: destroyed at exit it would outlive the message descriptors its
  // cached client info needs, and its queue may still be working.
  static const auto* logger = new std::shared_ptr<ZVLFellwoodLogger>(make());
  return *logger;
}

std::shared_ptr<ZVLFellwoodLogger> ZVLFellwoodLogger::make(ZVLFellwoodLoggerEnvironment environment) {
  std::shared_ptr<ZVLFellwoodLogger> logger(new ZVLFellwoodLogger(std::move(environment)));
  // start runs only once the shared_ptr owns the logger, because it calls weak_from_this, which is
  // empty during construction.
  logger->start();
  return logger;
}

ZVLFellwoodLogger::ZVLFellwoodLogger(ZVLFellwoodLoggerEnvironment environment)
    : environment_(std::move(environment)),
      queue_(platform::DispatchQueue::makeSerial("fellwood")),
      serverURL_(defaultServerURL()),
      bootTimeMillis_(SystemBootTimeMillis()) {
  ZVLLogRequestContext::registerArchivableClass();
  // Each environment piece left unset falls back to a process-wide default, and pieces that were
  // supplied are kept.
  if (!environment_.application) environment_.application = platform::Application::sharedApplication();
  if (!environment_.notificationCenter) environment_.notificationCenter = &platform::NotificationCenter::defaultCenter();
  if (!environment_.pseudonymousIDStore) environment_.pseudonymousIDStore = ZVLPseudonymousIDStore::sharedInstance();
  logDirectory_ = environment_.logDirectory.value_or(platform::cachesDirectory() / "ZVLFellwoodLogger");
}

void ZVLFellwoodLogger::start() {
  std::weak_ptr<ZVLFellwoodLogger> weak = weak_from_this();
  if (!environment_.scheduleAfter) {
    // The default scheduler runs the block on the logger's serial queue after millis / 1000
    // seconds, and does nothing if the logger is already gone.
    environment_.scheduleAfter = [weak](std::int64_t millis, std::function<void()> block) {
      if (auto self = weak.lock()) self->queue_->asyncAfter(static_cast<double>(millis) / 1000.0, std::move(block));
    };
  }
  platform::NotificationCenter& center = *environment_.notificationCenter;
  // Observers capture only weak pointers, so the notification center does not keep the logger
  // alive, and a notification after destruction does nothing.
  observers_.push_back(center.addObserver(platform::kApplicationDidEnterBackgroundNotification, nullptr, nullptr,
                                          [weak](const platform::Notification&) {
                                            if (auto self = weak.lock()) self->flushWithCompletionHandler(nullptr);
                                          }));
  observers_.push_back(center.addObserver(kZVLSignificantTimeChangeNotification, nullptr, nullptr,
                                          [weak](const platform::Notification&) {
                                            if (auto self = weak.lock()) {
                                              std::lock_guard lock(self->propertiesMutex_);
                                              // Boot time is read again because event uptime is
                                              // derived as wall time minus boot time, and a clock
                                              // jump shifts the wall time.
                                              self->bootTimeMillis_ = SystemBootTimeMillis();
                                            }
                                          }));
  // The time zone is read anew for every event, so a change of zone needs no handler.
  queue_->async([weak] {
    // The first send is scheduled from the queue, so it runs after start returns and in queue
    // order.
    if (auto self = weak.lock()) self->scheduleNextSend();
  });
}

ZVLFellwoodLogger::~ZVLFellwoodLogger() {
  // The constructor always sets the center, so the tokens from start are removed from the same
  // center they were added to.
  for (const auto& token : observers_) environment_.notificationCenter->removeObserver(token);
}

void ZVLFellwoodLogger::logEvent(const std::shared_ptr<LogEvent>& event, std::int32_t logSource,
                                 const std::optional<std::string>& account) {
  // The check comes before any field is filled in, so a dropped event is left exactly as the
  // caller passed it.
  if (disableLogging()) {
    NFKLogger::sharedLogger()->logFuncInfo("-[ZVLFellwoodLogger logEvent:logSource:account:]",
                                           "Fellwood logging is disabled, ignoring log request");
    return;
  }
  // A missing or empty account is filed under "none".
  std::string accountName = account && !account->empty() ? *account : "none";
  if (!event->hasEventTimeMs()) event->setEventTimeMs(ZVLCurrentTimeMillis());
  // For example, an event at 1,000,000 ms with boot at 400,000 ms gets an uptime of 600,000 ms.
  if (!event->hasEventUptimeMs()) event->setEventUptimeMs(event->eventTimeMs() - bootTimeMillis());
  if (!event->hasTimezoneOffsetSeconds()) {
    event->setTimezoneOffsetSeconds(platform::TimeZone::local().secondsFromGMT(platform::Date::now()));
  }
  // Events wait in a list that one queue block takes as a whole: a burst of events costs the queue
  // one wake-up, not one per event. The block is queued with the first event of the list, so every
  // event is on disk before any queue work asked for after it.
  bool firstWaiting;
  {
    std::lock_guard lock(waitingEventsMutex_);
    firstWaiting = waitingEvents_.empty();
    waitingEvents_.push_back({event, logSource, std::move(accountName)});
  }
  // Only the caller that found the list empty queues a block. For example, three quick events
  // queue one block, which takes all three, because later callers only append.
  if (!firstWaiting) return;
  std::weak_ptr<ZVLFellwoodLogger> weak = weak_from_this();
  queue_->async([weak] {
    if (auto self = weak.lock()) self->appendWaitingEvents();
  });
}

// Runs only as a block on the serial queue, so logWriters_, lastContext_ and clientInfo_ are
// touched from one thread at a time.
void ZVLFellwoodLogger::appendWaitingEvents() {
  // The list handed back to logEvent is the one emptied last time: its storage is reused, so a
  // burst of events does not grow a fresh list (and touch fresh memory) on every turn.
  std::vector<WaitingEvent> events = std::move(spareWaitingEvents_);
  // A moved-from vector has an unspecified state, so it is cleared before use.
  events.clear();
  {
    std::lock_guard lock(waitingEventsMutex_);
    // The swap hands out the waiting events and leaves the empty list in their place, so the lock
    // is held only for the swap and not while events are written.
    events.swap(waitingEvents_);
  }
  for (const WaitingEvent& waiting : events) appendLogEvent(waiting.event, waiting.logSource, waiting.account);
  // The list's records reach their files together, before any later queue work runs.
  for (auto it = logWriters_.begin(); it != logWriters_.end();) {
    // A writer that fails to flush is reported and dropped, so the next event for its context
    // opens a new writer.
    if (it->second->flush()) {
      ++it;
      continue;
    }
    logWriteFailure(it->first->account(), it->first->logSource());
    it = logWriters_.erase(it);
  }
  events.clear();
  // A list whose capacity grew past kMaxSpareWaitingEvents is freed instead of kept, which bounds
  // the memory held between bursts.
  if (events.capacity() <= kMaxSpareWaitingEvents) spareWaitingEvents_ = std::move(events);
}

void ZVLFellwoodLogger::logWriteFailure(const std::string& account, std::int32_t logSource) {
  NFKLogger::sharedLogger()->logFuncError("-[ZVLFellwoodLogger logEvent:logSource:account:]",
                                          "Failure to write data for account %@, logSource %d. Discarding.", account,
                                          logSource);
}

void ZVLFellwoodLogger::appendLogEvent(const std::shared_ptr<LogEvent>& event, std::int32_t logSource,
                                       const std::string& account) {
  std::vector<std::shared_ptr<ZVLFellwoodDecorator>> decorators;
  {
    std::lock_guard lock(propertiesMutex_);
    // The decorators are copied under the lock and run outside it, so a decorator may add or
    // remove decorators without deadlocking.
    decorators = logDecorators_;
  }
  for (const auto& decorator : decorators) decorator->decorateLogEvent(*event, logSource, account);

  std::optional<std::string> pseudonymousID = environment_.pseudonymousIDStore->pseudonymousID();
  std::shared_ptr<const ClientInfo> clientInfo = createClientInfo();
  // Events mostly come in runs of one context: the last one serves again while it matches.
  if (!lastContext_ || lastContext_->account() != account || lastContext_->logSource() != logSource ||
      lastContext_->pseudonymousID() != pseudonymousID || lastContext_->clientInfo() != clientInfo) {
    lastContext_ = std::make_shared<const ZVLLogRequestContext>(account, logSource, std::move(pseudonymousID),
                                                                std::move(clientInfo));
  }
  const std::shared_ptr<const ZVLLogRequestContext> context = lastContext_;
  std::shared_ptr<ZVLFellwoodWriter> writer = writerForContext(context);
  if (!writer || !writer->appendLogEvent(*event)) {
    logWriteFailure(account, logSource);
    // Dropping the writer makes the next event for this context try a fresh writer.
    logWriters_.erase(context);
    return;
  }
  // The size is checked after appending, so a closed writer can exceed maxRequestNumBytes by up to
  // one event. The next event for the context starts a new writer.
  if (writer->numBytes() > maxRequestNumBytes()) {
    writer->close();
    logWriters_.erase(context);
  }
}

std::shared_ptr<const ClientInfo> ZVLFellwoodLogger::createClientInfo() {
  const std::string build = applicationBuild();
  const std::optional<std::string> installIdentifier = this->installIdentifier();
  // The description depends on nothing else that changes while the program runs, so the last one
  // is handed out again (it is never changed once made).
  if (clientInfo_) {
    // Every cached client info was built below with its iOS part set, so this dereference has a
    // value.
    const IosClientInfo& ios = *clientInfo_->iosClientInfo();
    // An absent identifier compares as empty, so an absent identifier and an empty one count as
    // the same.
    const std::string loggingId = installIdentifier.value_or("");
    if (ios.applicationBuild() == build && ios.loggingId() == loggingId) return clientInfo_;
  }
  auto ios = IosClientInfo::message();
  ios->setApplicationBuild(build);
  ios->setModel(ZVLDeviceModel());
  ios->setOsFullVersion(ZVLOperatingSystemVersion());
  // An empty identifier is left unset, matching the comparison above.
  if (installIdentifier && !installIdentifier->empty()) ios->setLoggingId(*installIdentifier);
  ios->setCountry(ZVLLocaleCountryCode());
  ios->setLanguageCode(ZVLPreferredLanguageCode());
  auto info = ClientInfo::message();
  info->setClientType(ClientInfo_ClientType_Ios);
  info->setIosClientInfo(ios);
  clientInfo_ = info;
  return clientInfo_;
}

void ZVLFellwoodLogger::addLogEventDecorator(const std::shared_ptr<ZVLFellwoodDecorator>& decorator) {
  if (!decorator) return;
  std::lock_guard lock(propertiesMutex_);
  // Adding the same decorator twice keeps a single entry, and null is ignored.
  if (std::find(logDecorators_.begin(), logDecorators_.end(), decorator) == logDecorators_.end()) {
    logDecorators_.push_back(decorator);
  }
}

void ZVLFellwoodLogger::removeLogEventDecorator(const std::shared_ptr<ZVLFellwoodDecorator>& decorator) {
  std::lock_guard lock(propertiesMutex_);
  // Removing a decorator that was never added changes nothing.
  std::erase(logDecorators_, decorator);
}

void ZVLFellwoodLogger::setLogDirectory(const std::filesystem::path& logDirectory) {
  // Setting the same directory returns without touching the queue.
  if (this->logDirectory() == logDirectory) return;
  // Both steps run synchronously on the serial queue, so no event is written between the change
  // and the flush. Calling this from that queue itself would block forever.
  queue_->sync([&] {
    {
      std::lock_guard lock(propertiesMutex_);
      logDirectory_ = logDirectory;
    }
    flushWriters();
  });
}

std::filesystem::path ZVLFellwoodLogger::logDirectory() const {
  std::lock_guard lock(propertiesMutex_);
  return logDirectory_;
}

// Each property gets a getter that returns a copy and a setter, both under propertiesMutex_, so
// they can be used from any thread.
#define ZVL_PROPERTY(Type, getter, setter, member)   \
  Type ZVLFellwoodLogger::getter() const {            \
    std::lock_guard lock(propertiesMutex_);           \
    return member;                                    \
  }                                                   \
  void ZVLFellwoodLogger::setter(Type value) {        \
    std::lock_guard lock(propertiesMutex_);           \
    member = std::move(value);                        \
  }

ZVL_PROPERTY(std::string, applicationBuild, setApplicationBuild, applicationBuild_)
ZVL_PROPERTY(std::uint64_t, maxRequestNumBytes, setMaxRequestNumBytes, maxRequestNumBytes_)
ZVL_PROPERTY(std::uint64_t, maxQueueNumBytes, setMaxQueueNumBytes, maxQueueNumBytes_)
ZVL_PROPERTY(std::optional<std::string>, installIdentifier, setInstallIdentifier, installIdentifier_)
ZVL_PROPERTY(platform::Url, serverURL, setServerURL, serverURL_)
ZVL_PROPERTY(ZVLAccountToAuthorizerBlock, accountToAuthorizerBlock, setAccountToAuthorizerBlock,
             accountToAuthorizerBlock_)
ZVL_PROPERTY(bool, disableLogging, setDisableLogging, disableLogging_)
#undef ZVL_PROPERTY

std::shared_ptr<ZVLFellwoodLoggerDelegate> ZVLFellwoodLogger::delegate() const {
  std::lock_guard lock(propertiesMutex_);
  // The delegate is held weakly, so this returns null once its owner has released it.
  return delegate_.lock();
}

void ZVLFellwoodLogger::setDelegate(const std::shared_ptr<ZVLFellwoodLoggerDelegate>& delegate) {
  std::lock_guard lock(propertiesMutex_);
  delegate_ = delegate;
}

std::int64_t ZVLFellwoodLogger::bootTimeMillis() const {
  // Read under the lock because the time-change observer can rewrite the value from the thread
  // that posts the notification.
  std::lock_guard lock(propertiesMutex_);
  return bootTimeMillis_;
}
