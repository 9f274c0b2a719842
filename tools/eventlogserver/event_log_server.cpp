/*
 * Receives event-log uploads on a loopback HTTPS server, checks each one and keeps a record of it
 * for the test to read. The constructor sends POSTs on the log path through a handler that reads
 * the whole body itself, up to a cap, and sends every other request to the catch-all route with
 * the body the library read. Both routes end in handle, which parses the body as a LogRequest and
 * runs checkLogRequest on it. checkLogRequest in turn unpacks the single serialized element into
 * LogEvent records with decodeRecords. Then handle picks a status and an answer and appends a
 * ReceivedUpload. The settings and the upload list share one mutex, which the setters, the readers
 * and handle all take.
 */
#include "tools/eventlogserver/event_log_server.h"

#include "ProtocolBuffers2/PBCodedInputStream.h"
#include "ProtocolBuffers2/PBData.h"
#include "platform/base/exception.h"

namespace eventlogserver {

namespace {

// Larger bodies than any queue file are cut short (and then fail to parse).
constexpr std::size_t kMaxBodyBytes = 16 * 1024 * 1024;

// Both an absent field and an empty string produce the same single problem, "<name> is not set".
void requireString(bool has, const std::string& value, const char* name, std::vector<std::string>& problems) {
  if (!has || value.empty()) problems.push_back(std::string(name) + " is not set");
}

// The records of one queue file: varint length, then a LogEvent, to the end.
void decodeRecords(const PBData& file, std::vector<std::shared_ptr<LogEvent>>& events,
                   std::vector<std::string>& problems) {
  const platform::Bytes& bytes = file.bytes();
  std::size_t position = 0;
  while (position < bytes.size()) {
    std::uint64_t length = 0;
    int shift = 0;
    bool complete = false;
    // Reads a base-128 varint, low group first. For example, bytes 0x96 0x01 give 0x16 | (1 << 7)
    // = 150. Stopping at a shift of 35 limits the prefix to five bytes.
    while (position < bytes.size() && shift < 35) {
      const std::uint8_t byte = bytes[position++];
      length |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
      shift += 7;
      if ((byte & 0x80) == 0) {
        complete = true;
        break;
      }
    }
    // A prefix with no end byte, or a length longer than the bytes left, stops decoding with one
    // problem. Records decoded before it stay in events. The subtraction cannot wrap, because
    // position never passes size.
    if (!complete || length > bytes.size() - position) {
      problems.push_back("a record is cut short at byte " + std::to_string(position));
      return;
    }
    platform::Bytes record(bytes.begin() + static_cast<std::ptrdiff_t>(position),
                           bytes.begin() + static_cast<std::ptrdiff_t>(position + length));
    position += length;
    std::optional<platform::Error> error;
    auto event = LogEvent::parseFromData(PBData::dataWithBytes(std::move(record)), error);
    // A record that fails to parse ends decoding, so no later bytes are tried.
    if (!event) {
      problems.push_back("a record is not a LogEvent: " + error->description());
      return;
    }
    // A missing timestamp is only noted: the event is still kept and decoding goes on.
    if (!event->hasEventTimeMs()) problems.push_back("an event has no eventTimeMs");
    if (!event->hasEventUptimeMs()) problems.push_back("an event has no eventUptimeMs");
    if (!event->hasTimezoneOffsetSeconds()) problems.push_back("an event has no timezoneOffsetSeconds");
    events.push_back(std::move(event));
  }
}

}  // namespace

// Gathers every failed check instead of stopping at the first, so one refused answer lists them
// all.
std::vector<std::string> checkLogRequest(const LogRequest& request, std::int32_t expectedLogSource,
                                         std::vector<std::shared_ptr<LogEvent>>& events) {
  std::vector<std::string> problems;
  if (!request.hasLogSource()) {
    problems.push_back("logSource is not set");
  } else if (request.logSource() != expectedLogSource) {
    problems.push_back("logSource is " + std::to_string(request.logSource()) + ", not " +
                       std::to_string(expectedLogSource));
  }
  if (!request.hasRequestTimeMs()) problems.push_back("requestTimeMs is not set");
  if (!request.hasRequestUptimeMs()) problems.push_back("requestUptimeMs is not set");
  // Events are accepted only through serializedLogEvents; any entry in logEvent is a problem.
  if (request.logEventArray()->count() != 0) problems.push_back("logEvent is used; events go in serializedLogEvents");
  if (!request.hasClientInfo()) {
    problems.push_back("clientInfo is not set");
  } else {
    const ClientInfo& info = *request.clientInfo();
    if (info.clientType() != ClientInfo_ClientType_Ios) problems.push_back("clientType is not 3");
    if (!info.hasIosClientInfo()) {
      problems.push_back("iosClientInfo is not set");
    } else {
      const IosClientInfo& ios = *info.iosClientInfo();
      requireString(ios.hasApplicationBuild(), ios.applicationBuild(), "applicationBuild", problems);
      requireString(ios.hasOsFullVersion(), ios.osFullVersion(), "osFullVersion", problems);
      requireString(ios.hasLanguageCode(), ios.languageCode(), "languageCode", problems);
    }
  }
  const auto& serialized = *request.serializedLogEventsArray();
  // With zero elements or several, nothing is decoded and events stays empty.
  if (serialized.count() != 1) {
    problems.push_back("serializedLogEvents has " + std::to_string(serialized.count()) + " elements, not 1");
  } else {
    // The element is used as PBData without a type check.
    auto file = std::static_pointer_cast<PBData>(serialized.objectAtIndex(0));
    // An empty element is reported here; decodeRecords then adds nothing, because its loop never
    // runs.
    if (file->length() == 0) problems.push_back("serializedLogEvents holds no record");
    decodeRecords(*file, events, problems);
  }
  return problems;
}

std::unique_ptr<EventLogServer> EventLogServer::https(const testserver::TestCertificate& certificate) {
  // The constructor is private, so std::make_unique cannot call it and new is used.
  std::unique_ptr<EventLogServer> server(new EventLogServer(testserver::LoopbackServer::https(certificate)));
  return server;
}

EventLogServer::EventLogServer(std::unique_ptr<testserver::LoopbackServer> server) : server_(std::move(server)) {
  // Uploads carry no content type of their own, so the client's default (a form) labels them. The
  // library reads such bodies only up to a few kilobytes, unless the handler reads them itself.
  server_->server().Post(kLogPath, [this](const httplib::Request& request, httplib::Response& response,
                                          const httplib::ContentReader& read) {
    std::string body;
    read([&](const char* data, std::size_t length) {
      body.append(data, length);
      // Reading stops at the first chunk that takes the body past kMaxBodyBytes, so the body can
      // end up to one chunk over the cap.
      return body.size() <= kMaxBodyBytes;
    });
    handle(request, body, response);
  });
  // Anything else is recorded as a refused upload.
  server_->on("*", "*", [this](const httplib::Request& request, httplib::Response& response) {
    // The library has already read this body, so it is passed on unchanged.
    handle(request, request.body, response);
  });
}

EventLogServer::~EventLogServer() {
  // Stopped first: a handler still running uses the server and the state, which must outlive it.
  server_->stop();
}

int EventLogServer::port() const { return server_->port(); }

std::string EventLogServer::logURL(const std::string& host) const { return server_->url(kLogPath, host); }

// handle reads this under the same mutex, so a change applies to every request handled after it.
void EventLogServer::setNextRequestWaitMillis(std::optional<std::int64_t> millis) {
  std::lock_guard lock(mutex_);
  nextRequestWaitMillis_ = millis;
}

void EventLogServer::setSuccessBody(std::optional<std::string> body) {
  std::lock_guard lock(mutex_);
  successBody_ = std::move(body);
}

void EventLogServer::queueStatuses(std::vector<int> statuses) {
  std::lock_guard lock(mutex_);
  // Appends rather than replaces, so statuses queued by several calls are used in the order they
  // were queued.
  statuses_.insert(statuses_.end(), statuses.begin(), statuses.end());
}

void EventLogServer::setExpectedLogSource(std::int32_t logSource) {
  std::lock_guard lock(mutex_);
  expectedLogSource_ = logSource;
}

std::vector<ReceivedUpload> EventLogServer::uploads() const {
  std::lock_guard lock(mutex_);
  // Returns a copy, so the caller can read it while handlers keep appending.
  return uploads_;
}

std::size_t EventLogServer::uploadCount() const {
  std::lock_guard lock(mutex_);
  return uploads_.size();
}

std::vector<std::string> EventLogServer::problems() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> all;
  // Problems come out in upload order, each upload's in the order they were found.
  for (const auto& upload : uploads_) all.insert(all.end(), upload.problems.begin(), upload.problems.end());
  return all;
}

void EventLogServer::handle(const httplib::Request& request, const std::string& body, httplib::Response& response) {
  ReceivedUpload upload;
  upload.authorization = request.get_header_value("Authorization");
  upload.cacheControl = request.get_header_value("Cache-Control");
  upload.cookie = request.get_header_value("Cookie");
  upload.contentType = request.get_header_value("Content-Type");
  if (request.method != "POST") upload.problems.push_back("method is " + request.method + ", not POST");
  if (request.path != kLogPath) upload.problems.push_back("path is " + request.path + ", not " + kLogPath);

  // Held to the end, so parsing, the status choice and the append happen as one step with respect
  // to the setters and other requests.
  std::lock_guard lock(mutex_);
  std::optional<platform::Error> error;
  upload.request = LogRequest::parseFromData(PBData::dataWithString(body), error);
  if (!upload.request) {
    upload.problems.push_back("the body is not a LogRequest: " + error->description());
  } else {
    std::vector<std::string> found = checkLogRequest(*upload.request, expectedLogSource_, upload.events);
    upload.problems.insert(upload.problems.end(), found.begin(), found.end());
  }

  int status = 200;
  // A request with problems gets 400 without using up a queued status. For example, with 503
  // queued, a bad request gets 400 and the 503 waits for the next good request.
  if (!upload.problems.empty()) {
    status = 400;
  } else if (!statuses_.empty()) {
    status = statuses_.front();
    statuses_.pop_front();
  }
  upload.status = status;
  response.status = status;
  // Any status below 300 counts as success, so a queued 204 still gets the success body or a
  // LogResponse.
  if (status < 300 && successBody_) {
    response.set_content(*successBody_, "application/x-protobuf");
  } else if (status < 300) {
    auto answer = LogResponse::message();
    // The field is set only when configured, so otherwise the answer leaves it absent.
    if (nextRequestWaitMillis_) answer->setNextRequestWaitMillis(*nextRequestWaitMillis_);
    const std::shared_ptr<PBData> bytes = answer->data();
    response.set_content(std::string(bytes->bytes().begin(), bytes->bytes().end()), "application/x-protobuf");
  } else {
    std::string text;
    for (const auto& problem : upload.problems) text += problem + "\n";
    // The problems go back one per line; a queued failure status on a request with no problems
    // answers "refused".
    response.set_content(text.empty() ? "refused\n" : text, "text/plain");
  }
  // Refused requests are kept too, so uploads() shows every request that reached handle.
  uploads_.push_back(std::move(upload));
}

}  // namespace eventlogserver
