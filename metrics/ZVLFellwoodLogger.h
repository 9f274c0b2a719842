// The process-wide event-log logger. Callers hand it LogEvents with a log source and an account;
// it stamps their times, appends them to a queue of files on disk (one folder per request context,
// files of length-prefixed records closed past maxRequestNumBytes) and uploads the queue to the
// event-log service: one POST of a LogRequest per file, on a timer (900000 ms, or the wait the
// service asked for), when the program enters the background and when a caller flushes.
//
// A file is deleted once the service took it or refused it with status 400; any other failure
// keeps it for a later cycle. Each file is sent with its own account's authoriser; a file whose
// account has none waits (files of the account "none" go without). A cycle sends each file at most
// once. The queue is capped at maxQueueNumBytes: past it the oldest files are dropped, and logged.
// Below its folder the queue follows no symbolic link: a linked folder is logged (once per place
// and process) and left, no file reached through one is sent or removed, and nothing is written
// through one (the events of a context whose folder is behind a link are dropped).
// Programs that share the queue folder (both extensions, copies of one) each write, rescan, send
// and clean it: a folder is set up (made, its context file written, a new file made in it) under a
// shared lock on the folder, and is dropped or removed only under its exclusive lock, taken without
// waiting, so no folder goes while another program sets it up. A rescan, the size cap and the cleanup
// leave another writer's unfinished atomic-write temporary file alone.
// Failures are logged through NFKLogger and never reach the caller.
//
// Threads: logEvent, flushWithCompletionHandler, the decorators and the properties may be used from
// any thread. Everything else (the writer map, the pending list, the in-flight fetch, the send
// delay, and the queue operations below) belongs to the serial queue "fellwood"; call those only on
// queue(). Fetches are begun on the main queue, so the main run loop must turn for uploads.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "event_log.pb.h"
#include "fetcher/NFKFetcherAuthorizationProtocol.h"
#include "metrics/ZVLFellwoodRequest.h"
#include "metrics/ZVLFellwoodWriter.h"
#include "metrics/ZVLLogRequestContext.h"
#include "platform/base/application.h"
#include "platform/base/notification_center.h"
#include "platform/base/url.h"

namespace platform {
class ContainedFolder;
class DispatchQueue;
}
class NFKSessionFetcher;
class ZVLFellwoodLogger;
class ZVLPseudonymousIDStore;

inline constexpr std::int64_t kZVLFellwoodDefaultSendDelayMillis = 900000;
inline constexpr std::uint64_t kZVLFellwoodDefaultMaxRequestNumBytes = 1048576;
inline constexpr std::uint64_t kZVLFellwoodDefaultMaxQueueNumBytes = 16 * 1048576;
inline constexpr const char* kZVLFellwoodBackgroundTaskName = "ZVLFellwoodLogger Uploader";
inline constexpr const char* kZVLFellwoodDefaultHost = "eventlog.zantorapis.com";
// The setting that points uploads at another host ("localhost:8443").
inline constexpr const char* kZVLFellwoodHostSetting = "VELL_EVENTLOG_HOST";
// The event-log service's test host, where test mode sends uploads, and the setting that names
// another one.
inline constexpr const char* kZVLFellwoodDefaultTestHost = "eventlog-test.zantorapis.com";
inline constexpr const char* kZVLFellwoodTestHostSetting = "VELL_EVENTLOG_TEST_HOST";
// Posted by the platform when the wall clock jumped; the logger reads the boot time again.
inline constexpr const char* kZVLSignificantTimeChangeNotification = "UIApplicationSignificantTimeChangeNotification";

// Called on the logger's queue with every event before it is queued; may change the event.
class ZVLFellwoodDecorator {
 public:
  virtual ~ZVLFellwoodDecorator() = default;
  virtual void decorateLogEvent(LogEvent& event, std::int32_t logSource, const std::string& account) = 0;
};

class ZVLFellwoodLoggerDelegate {
 public:
  virtual ~ZVLFellwoodLoggerDelegate() = default;
  // fellwoodLoggerWillSendLogs: is optional: answer true here when it is implemented.
  virtual bool respondsToFellwoodLoggerWillSendLogs() const { return false; }
  virtual void fellwoodLoggerWillSendLogs(ZVLFellwoodLogger& /*logger*/) {}
};

// account name -> its authoriser, or nothing.
using ZVLAccountToAuthorizerBlock =
    std::function<std::shared_ptr<NFKFetcherAuthorizationProtocol>(const std::string& account)>;

// Where a context's folder stands while the logger sets it up, under the folder's shared lock.
enum class ZVLFellwoodFolderSetupStep {
  locked,          // the folder is made and locked; its context file not yet read or written
  contextWritten,  // the context file is in place; the new event file not yet made
};

// What varies between the shared logger and a test's: defaults are the real ones.
struct ZVLFellwoodLoggerEnvironment {
  // The queue's root; default: the caches folder joined with "ZVLFellwoodLogger".
  std::optional<std::filesystem::path> logDirectory;
  // Background tasks; default: the shared application.
  std::shared_ptr<platform::Application> application;
  // Where the life-cycle notifications are observed; default: the default centre.
  platform::NotificationCenter* notificationCenter = nullptr;
  // Arms the upload timer: runs `block` after `millis`. Default: on the logger's queue after that
  // delay. Tests record the delay and fire the block themselves.
  std::function<void(std::int64_t millis, std::function<void()> block)> scheduleAfter;
  // The pseudonymous-id store; default: its shared instance.
  std::shared_ptr<ZVLPseudonymousIDStore> pseudonymousIDStore;
  // Test hook: runs on the logger's queue at each step of setting up a context's folder, with the
  // folder's path, so that a test can have another program act on the folder right then. Nothing by
  // default.
  std::function<void(ZVLFellwoodFolderSetupStep step, const std::filesystem::path& folder)> folderSetupHook;
};

class ZVLFellwoodLogger : public std::enable_shared_from_this<ZVLFellwoodLogger> {
 public:
  // The one logger of the process, made on first use; making it arms the first timed cycle.
  static const std::shared_ptr<ZVLFellwoodLogger>& sharedInstance();
  // A logger of its own (tests, tools): armed and observing like the shared one.
  static std::shared_ptr<ZVLFellwoodLogger> make(ZVLFellwoodLoggerEnvironment environment = {});
  ~ZVLFellwoodLogger();
  ZVLFellwoodLogger(const ZVLFellwoodLogger&) = delete;
  ZVLFellwoodLogger& operator=(const ZVLFellwoodLogger&) = delete;

  // Stamps the event's missing times and queues it; an absent or empty account becomes "none".
  void logEvent(const std::shared_ptr<LogEvent>& event, std::int32_t logSource,
                const std::optional<std::string>& account);
  // Starts an upload cycle now. `completion` runs on the logger's queue once a cycle has gone
  // through the queue (also when this flush found a cycle already running), or on the expiring
  // thread when the background time runs out first.
  void flushWithCompletionHandler(std::function<void()> completion);

  // Decorators are held strongly; adding one twice keeps one.
  void addLogEventDecorator(const std::shared_ptr<ZVLFellwoodDecorator>& decorator);
  void removeLogEventDecorator(const std::shared_ptr<ZVLFellwoodDecorator>& decorator);

  // Waits for the logger's queue (never call it there); a new folder closes the open files.
  void setLogDirectory(const std::filesystem::path& logDirectory);
  std::filesystem::path logDirectory() const;

  std::string applicationBuild() const;
  void setApplicationBuild(std::string applicationBuild);
  std::uint64_t maxRequestNumBytes() const;
  void setMaxRequestNumBytes(std::uint64_t maxRequestNumBytes);
  std::uint64_t maxQueueNumBytes() const;
  void setMaxQueueNumBytes(std::uint64_t maxQueueNumBytes);
  std::optional<std::string> installIdentifier() const;
  void setInstallIdentifier(std::optional<std::string> installIdentifier);
  // "https://<host>/log" of the test host (from its setting, else the default test host).
  static platform::Url testServerURL();
  platform::Url serverURL() const;
  void setServerURL(platform::Url serverURL);
  ZVLAccountToAuthorizerBlock accountToAuthorizerBlock() const;
  void setAccountToAuthorizerBlock(ZVLAccountToAuthorizerBlock block);
  std::shared_ptr<ZVLFellwoodLoggerDelegate> delegate() const;
  void setDelegate(const std::shared_ptr<ZVLFellwoodLoggerDelegate>& delegate);  // held weakly
  bool disableLogging() const;
  void setDisableLogging(bool disableLogging);
  std::int64_t bootTimeMillis() const;

  const std::shared_ptr<platform::DispatchQueue>& queue() const { return queue_; }

  // ---- on the logger's queue ----

  std::int64_t sendDelayMillis() const { return sendDelayMillis_; }
  bool isSending() const { return inFlight_ != nullptr; }
  const std::vector<ZVLFellwoodRequest>& pendingRequests() const { return pendingRequests_; }
  // A client description of this device and program.
  std::shared_ptr<const ClientInfo> createClientInfo();
  // The open writer of the context, else a new one in its folder; nothing when its folder belongs
  // to another context, cannot be reached without following a link, or the context file cannot be
  // written.
  std::shared_ptr<ZVLFellwoodWriter> writerForContext(const std::shared_ptr<const ZVLLogRequestContext>& context);
  // The folder joined with the current time in milliseconds.
  std::filesystem::path filenameWithCurrentTimeInDirectory(const std::filesystem::path& directory) const;
  // The context archived in the file; nothing when it holds none.
  std::shared_ptr<const ZVLLogRequestContext> logRequestContextFromFile(const std::filesystem::path& path) const;
  void removeItemAtPath(const std::filesystem::path& path) const;
  void flushWriters();
  void updatePendingRequests();
  void cleanupEmptyDirectories();
  // The upload of one file; nothing when the file cannot be read or holds no whole record.
  std::shared_ptr<LogRequest> logRequestFromRequest(const ZVLFellwoodRequest& request);
  std::shared_ptr<NFKSessionFetcher> fetcherWithLogRequest(LogRequest& logRequest,
                                                           std::shared_ptr<NFKFetcherAuthorizationProtocol> authorizer);

 private:
  struct InFlight;
  explicit ZVLFellwoodLogger(ZVLFellwoodLoggerEnvironment environment);
  void start();

  // Queue side of logEvent: the events logged since the last call, each through appendLogEvent,
  // then every open file's waiting records written.
  void appendWaitingEvents();
  // Decorators, then one record for the context's file.
  void appendLogEvent(const std::shared_ptr<LogEvent>& event, std::int32_t logSource, const std::string& account);
  void logWriteFailure(const std::string& account, std::int32_t logSource);
  std::shared_ptr<ZVLFellwoodWriter> openNewWriter(const platform::ContainedFolder& folder);
  // Drops the oldest closed files while the queue is over maxQueueNumBytes.
  void enforceQueueSizeCap();
  void sendLogsWithCompletionHandler(std::function<void()> completion);
  void sendNextPendingRequest();
  void handleResponse(const std::shared_ptr<InFlight>& fetch, const std::shared_ptr<const platform::Bytes>& body,
                      const std::optional<platform::Error>& error);
  void finishCycle();
  void scheduleNextSend();
  void beginBackgroundTaskIfNeeded();
  void endBackgroundTask();
  void backgroundTimeExpired();

  ZVLFellwoodLoggerEnvironment environment_;
  std::shared_ptr<platform::DispatchQueue> queue_;
  std::vector<platform::NotificationCenter::ObserverToken> observers_;

  // Properties, any thread.
  mutable std::mutex propertiesMutex_;
  std::string applicationBuild_ = "0";
  std::uint64_t maxRequestNumBytes_ = kZVLFellwoodDefaultMaxRequestNumBytes;
  std::uint64_t maxQueueNumBytes_ = kZVLFellwoodDefaultMaxQueueNumBytes;
  std::optional<std::string> installIdentifier_;
  platform::Url serverURL_;
  ZVLAccountToAuthorizerBlock accountToAuthorizerBlock_;
  std::weak_ptr<ZVLFellwoodLoggerDelegate> delegate_;
  bool disableLogging_ = false;
  std::int64_t bootTimeMillis_ = 0;
  std::vector<std::shared_ptr<ZVLFellwoodDecorator>> logDecorators_;

  // Events logged and not yet taken by the logger's queue.
  struct WaitingEvent {
    std::shared_ptr<LogEvent> event;
    std::int32_t logSource;
    std::string account;
  };
  std::mutex waitingEventsMutex_;
  std::vector<WaitingEvent> waitingEvents_;
  // The logger's queue only: the last emptied list, kept for reuse while it is not too large.
  static constexpr std::size_t kMaxSpareWaitingEvents = 16384;
  std::vector<WaitingEvent> spareWaitingEvents_;
  platform::BackgroundTaskIdentifier backgroundTaskId_ = platform::kInvalidBackgroundTask;

  // The logger's queue only.
  std::filesystem::path logDirectory_;
  std::unordered_map<std::shared_ptr<const ZVLLogRequestContext>, std::shared_ptr<ZVLFellwoodWriter>,
                     ZVLLogRequestContextHash, ZVLLogRequestContextEqual>
      logWriters_;
  std::int64_t sendDelayMillis_ = kZVLFellwoodDefaultSendDelayMillis;
  bool sendScheduled_ = false;
  std::vector<ZVLFellwoodRequest> pendingRequests_;
  // Files taken off the pending list in the running cycle: a rescan does not list them again.
  std::set<std::filesystem::path> sentThisCycle_;
  std::shared_ptr<InFlight> inFlight_;
  // Completions of the flushes the running cycle answers.
  std::vector<std::function<void()>> waitingCompletions_;
  // The client info of the last event, reused while the properties it holds stay the same.
  std::shared_ptr<const ClientInfo> clientInfo_;
  // The context of the last event.
  std::shared_ptr<const ZVLLogRequestContext> lastContext_;
};
