// A stand-in of the event-log service on loopback HTTPS, for tests and the demo. It takes POSTs of
// serialised LogRequests on "/log", decodes each with our runtime, checks it as the service expects
// it from this program (the client description, the log source, the times, exactly one element of
// serialized events made of whole length-prefixed LogEvent records, each stamped), keeps what it
// received, and answers a LogResponse with a configurable nextRequestWaitMillis, or a failure
// status. A request that fails a check is refused with status 400 and its problems are kept.
//
// Thread-safe: requests are served on the server's threads; the test reads and configures from any.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "event_log.pb.h"
#include "tools/testserver/loopback_server.h"
#include "tools/testserver/test_ca.h"

namespace eventlogserver {

inline constexpr const char* kLogPath = "/log";
inline constexpr std::int32_t kVellLogSource = 128;

// One request as the service received it.
struct ReceivedUpload {
  std::string authorization;  // the Authorization header, empty when absent
  std::string cacheControl;
  std::string cookie;
  std::string contentType;
  std::shared_ptr<LogRequest> request;          // nothing when the body did not parse
  std::vector<std::shared_ptr<LogEvent>> events;  // the records of the one serialized element
  std::vector<std::string> problems;            // failed checks; empty for a good request
  int status = 0;                               // the status answered
};

class EventLogServer {
 public:
  // HTTPS presenting `certificate` (issued for "localhost" and 127.0.0.1).
  static std::unique_ptr<EventLogServer> https(const testserver::TestCertificate& certificate);
  ~EventLogServer();
  EventLogServer(const EventLogServer&) = delete;
  EventLogServer& operator=(const EventLogServer&) = delete;

  int port() const;
  // "https://<host>:<port>/log".
  std::string logURL(const std::string& host = "localhost") const;

  // The wait every successful answer carries; nothing leaves the field unset.
  void setNextRequestWaitMillis(std::optional<std::int64_t> millis);
  // A raw body for successful answers in place of the LogResponse; nothing goes back to it.
  void setSuccessBody(std::optional<std::string> body);
  // Statuses for the next requests, one each, in order (a status of 300 or more answers a failure);
  // after them requests are answered 200 again.
  void queueStatuses(std::vector<int> statuses);
  // The log source a request must name (default 128).
  void setExpectedLogSource(std::int32_t logSource);

  std::vector<ReceivedUpload> uploads() const;
  // Every request the server answered, as it saw them.
  const testserver::LoopbackServer& loopback() const { return *server_; }
  std::size_t uploadCount() const;
  // Every problem of every upload so far.
  std::vector<std::string> problems() const;

 private:
  explicit EventLogServer(std::unique_ptr<testserver::LoopbackServer> server);
  void handle(const httplib::Request& request, const std::string& body, httplib::Response& response);

  std::unique_ptr<testserver::LoopbackServer> server_;
  mutable std::mutex mutex_;
  std::optional<std::int64_t> nextRequestWaitMillis_;
  std::optional<std::string> successBody_;
  std::deque<int> statuses_;
  std::int32_t expectedLogSource_ = kVellLogSource;
  std::vector<ReceivedUpload> uploads_;
};

// Checks one upload's LogRequest; answers the problems found (empty when it is as expected) and
// fills `events` with the decoded records.
std::vector<std::string> checkLogRequest(const LogRequest& request, std::int32_t expectedLogSource,
                                         std::vector<std::shared_ptr<LogEvent>>& events);

}  // namespace eventlogserver
