/*
 * Serves a resumable upload protocol on loopback for tests, over HTTP, over HTTPS, or mounted on
 * another LoopbackServer. A start request creates an UploadState with a new "u<n>" id and a data
 * file in a private temporary directory. PUTs to /upload/session/<id> then carry a command: query,
 * cancel, upload, finalize or "upload, finalize". Chunk bytes are written at their offset with
 * pwrite, and anything past the new end is truncated. One mutex_ guards sessions, settings,
 * recorded requests and queued faults, and each handler holds it throughout except while a held
 * answer waits. Tests set behaviour beforehand: faults consumed in order by byte-carrying chunks,
 * a granularity, start failures, a start check and a custom final answer.
 */
#include "tools/uploadserver/upload_server.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace uploadserver {
namespace {

// A decimal without sign or extra characters; nothing otherwise.
std::optional<std::int64_t> parseDecimal(const std::string& text) {
  // from_chars accepts no leading '+' or whitespace, the end check rejects trailing text such as
  // "5x", and overflow gives an error; e.g. "12" gives 12, while "-1" and "" give nothing.
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

const char* statusText(UploadState::Status status) {
  switch (status) {
    case UploadState::Status::Active: return "active";
    case UploadState::Status::Final: return "final";
    case UploadState::Status::Cancelled: return "cancelled";
  }
  // Reached only for a value outside the three named statuses.
  return "active";
}

// Closes the descriptor on every return path of the file helpers below; a negative descriptor from
// a failed open is never closed.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::unique_ptr<UploadServer> UploadServer::http() {
  // start() binds and launches the listening thread before returning, so port() is valid once
  // http() returns.
  auto server = std::unique_ptr<UploadServer>(new UploadServer(std::make_unique<httplib::Server>(), false));
  server->start();
  return server;
}

std::unique_ptr<UploadServer> UploadServer::https(const testserver::TestCertificate& certificate) {
  auto ssl = std::make_unique<httplib::SSLServer>(certificate.certificate.get(), certificate.key.get());
  // Refuses at once if the certificate or key could not be set up, instead of failing at the first
  // connection.
  if (!ssl->is_valid()) throw std::runtime_error("UploadServer: TLS setup failed");
  auto server = std::unique_ptr<UploadServer>(new UploadServer(std::move(ssl), true));
  server->start();
  return server;
}

void UploadServer::makeDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "uploadserver_XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("UploadServer: no temporary directory");
  directory_ = pattern;
}

// Constructor for the mounted form: there is no server of its own, so server_ stays null, start()
// is never called and the destructor skips stopping.
UploadServer::UploadServer(bool secure, int port) : secure_(secure), port_(port) { makeDirectory(); }

std::unique_ptr<UploadServer> UploadServer::mountedOn(testserver::LoopbackServer& host, const std::string& startPattern,
                                                     const std::string& urlHost) {
  // The host's scheme and port are copied so that generated upload URLs point at the host.
  auto server = std::unique_ptr<UploadServer>(new UploadServer(host.isSecure(), host.port()));
  // The host's routes call into this object through the raw pointer, so it must stay alive for as
  // long as the host may serve those routes.
  auto* self = server.get();
  self->urlHost_ = urlHost;
  host.on("POST", startPattern,
          [self](const httplib::Request& request, httplib::Response& response) { self->handleStart(request, response); });
  self->servePutsOn(host.server());
  return server;
}

UploadServer::UploadServer(std::unique_ptr<httplib::Server> server, bool secure)
    : server_(std::move(server)), secure_(secure) {
  makeDirectory();
  // A very large count keeps connections from being closed after a fixed number of requests during
  // long uploads.
  server_->set_keep_alive_max_count(1000000);
  // Stopping waits for every open connection's keep-alive to run out, and libcurl may still hold
  // one: a short keep-alive keeps that wait short.
  server_->set_keep_alive_timeout(1);
  server_->set_tcp_nodelay(true);
  server_->set_payload_max_length(kMaxBodyLength);  // one chunk, never a whole upload
  auto start = [this](const httplib::Request& request, httplib::Response& response) { handleStart(request, response); };
  // Starts are accepted by both POST and PUT on the same path.
  server_->Post(kStartPath, start);
  server_->Put(kStartPath, start);
  servePutsOn(*server_);
}

void UploadServer::servePutsOn(httplib::Server& server) {
  // Chunk bodies are read here whatever content type the client names (a form-encoded type would
  // otherwise be parsed and capped by the HTTP library). Handlers that read their content come
  // before the server's other routes.
  server.Put(R"(/upload/session/[^/]+)", [this](const httplib::Request& request, httplib::Response& response,
                                               const httplib::ContentReader& reader) {
    // Handlers that take a ContentReader get the request without its body, so a copy is filled
    // here and passed to handlePut as an ordinary request.
    httplib::Request copy = request;
    // Sized from Content-Length; a missing or malformed header gives 0 and no reservation.
    copy.body = takeBodyBuffer(parseDecimal(request.get_header_value("Content-Length")).value_or(0));
    reader([&copy](const char* data, std::size_t length) {
      copy.body.append(data, length);
      return true;
    });
    handlePut(copy, response);
    // The buffer goes back to the pool, so later chunks reuse its memory instead of allocating
    // again.
    giveBackBodyBuffer(std::move(copy.body));
  });
}

std::string UploadServer::takeBodyBuffer(std::int64_t expectedLength) {
  std::string buffer;
  {
    // A separate mutex from mutex_, so taking a buffer never waits behind a request holding the
    // session lock.
    std::lock_guard lock(bodyBuffersMutex_);
    if (!spareBodyBuffers_.empty()) {
      buffer = std::move(spareBodyBuffers_.back());
      spareBodyBuffers_.pop_back();
    }
  }
  // clear() empties a reused buffer while keeping its capacity.
  buffer.clear();
  // The announced length, within the one-chunk limit: the body is then read without regrowing.
  if (expectedLength > 0) buffer.reserve(static_cast<std::size_t>(std::min<std::int64_t>(expectedLength, kMaxBodyLength)));
  return buffer;
}

void UploadServer::giveBackBodyBuffer(std::string buffer) {
  std::lock_guard lock(bodyBuffersMutex_);
  // The pool holds at most kSpareBodyBuffers, each within kMaxSpareCapacity; any other buffer is
  // freed when this parameter goes out of scope.
  if (spareBodyBuffers_.size() < kSpareBodyBuffers && buffer.capacity() <= kMaxSpareCapacity)
    spareBodyBuffers_.push_back(std::move(buffer));
}

UploadServer::~UploadServer() {
  // Releasing first wakes any handler waiting in holdAndDrop, so stopping does not wait up to
  // kMaxHoldSeconds for it.
  releaseHeld();
  if (server_) server_->stop();
  // Joined after stop(), since listen_after_bind returns only once the server stops.
  if (thread_.joinable()) thread_.join();
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
}

void UploadServer::start() {
  // Binding first picks a free port, which is known before listening begins.
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("UploadServer: cannot bind 127.0.0.1");
  // The server listens on its own thread, and start() spins in 1 ms steps until it reports
  // running.
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

std::string UploadServer::url(const std::string& path, const std::string& host) const {
  return std::string(secure_ ? "https://" : "http://") + host + ":" + std::to_string(port_) + path;
}

void UploadServer::setGranularity(std::int64_t granularity) {
  std::lock_guard lock(mutex_);
  granularity_ = granularity;
}

void UploadServer::queueFault(Fault fault) {
  std::lock_guard lock(mutex_);
  // Faults are kept first in, first out; each is taken by the next non-empty byte-carrying chunk
  // that passes the offset checks.
  faults_.push_back(fault);
}

std::size_t UploadServer::heldRequests() const {
  std::lock_guard lock(mutex_);
  return held_;
}

void UploadServer::releaseHeld() {
  std::lock_guard lock(mutex_);
  // A counter rather than a flag: each waiter compares it with the value it saw on entry, so one
  // release frees every request held so far, while later holds wait for the next.
  ++releases_;
  heldChanged_.notify_all();
}

void UploadServer::holdAndDrop(std::unique_lock<std::mutex>& lock, httplib::Response& response) {
  const auto release = releases_;
  ++held_;
  // The condition variable releases mutex_ while waiting, so other requests proceed; after a
  // release or kMaxHoldSeconds the connection is dropped either way.
  heldChanged_.wait_for(lock, std::chrono::seconds(kMaxHoldSeconds), [&] { return releases_ != release; });
  --held_;
  dropConnection(response);
}

void UploadServer::setOmitUploadURL(bool omit) {
  std::lock_guard lock(mutex_);
  omitUploadURL_ = omit;
}

void UploadServer::setStartCheck(StartCheck check) {
  std::lock_guard lock(mutex_);
  startCheck_ = std::move(check);
}

void UploadServer::setFinalAnswer(FinalAnswer answer) {
  std::lock_guard lock(mutex_);
  finalAnswer_ = std::move(answer);
}

void UploadServer::failNextStarts(std::vector<int> statuses) {
  std::lock_guard lock(mutex_);
  // Appended in order; each start request consumes one status.
  startFailures_.insert(startFailures_.end(), statuses.begin(), statuses.end());
}

std::vector<SeenRequest> UploadServer::requests() const {
  std::lock_guard lock(mutex_);
  // A copy is returned so the caller can read it without holding the lock.
  return requests_;
}

std::vector<std::string> UploadServer::uploadIDs() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> ids;
  for (const auto& [id, state] : uploads_) ids.push_back(id);
  return ids;
}

std::optional<UploadState> UploadServer::upload(const std::string& id) const {
  std::lock_guard lock(mutex_);
  auto it = uploads_.find(id);
  if (it == uploads_.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> UploadServer::receivedBytes(const std::string& id) const {
  auto state = upload(id);
  if (!state) return std::nullopt;
  // Sized from the recorded received count, which storeBytes keeps equal to the file's length.
  std::string bytes(static_cast<std::size_t>(state->received), '\0');
  FileDescriptor fd(::open(state->dataFile.c_str(), O_RDONLY | O_CLOEXEC));
  // The data file exists only after the first store, and cancel removes it, so a missing file with
  // nothing received reads as empty.
  if (fd.get() < 0) return state->received == 0 ? std::optional<std::string>(std::string()) : std::nullopt;
  std::size_t done = 0;
  while (done < bytes.size()) {
    // Loops over short reads; an early end of file or an error gives nothing.
    ssize_t count = ::pread(fd.get(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (count <= 0) return std::nullopt;
    done += static_cast<std::size_t>(count);
  }
  return bytes;
}

std::optional<std::string> UploadServer::receivedSHA256(const std::string& id) const {
  auto state = upload(id);
  if (!state) return std::nullopt;
  return sha256OfFile(state->dataFile, state->received);
}

std::optional<std::string> UploadServer::sha256OfFile(const std::filesystem::path& file, std::int64_t length) const {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) return std::nullopt;
  FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  // A missing file is accepted only for zero length, which yields the hash of empty input.
  if (fd.get() < 0 && length > 0) return std::nullopt;
  std::vector<char> buffer(1 << 20);
  std::int64_t done = 0;
  while (done < length) {
    // Reads at most the 1 << 20 = 1048576-byte buffer per step.
    std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(length - done, buffer.size()));
    ssize_t count = ::pread(fd.get(), buffer.data(), want, static_cast<off_t>(done));
    if (count <= 0) return std::nullopt;
    EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(count));
    done += count;
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_DigestFinal_ex(context.get(), digest, &size);
  static const char* hex = "0123456789abcdef";
  std::string text;
  for (unsigned int i = 0; i < size; ++i) {
    // Each digest byte becomes two lowercase hex digits, high nibble first, e.g. 0xA7 gives "a7";
    // SHA-256 yields 64 characters.
    text += hex[digest[i] >> 4];
    text += hex[digest[i] & 0xf];
  }
  return text;
}

bool UploadServer::storeBytes(UploadState& state, std::int64_t offset, const char* data, std::int64_t length) {
  // Created if absent with owner-only mode and never truncated on open, so bytes before the offset
  // stay.
  FileDescriptor fd(::open(state.dataFile.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  if (fd.get() < 0) return false;
  std::int64_t done = 0;
  while (done < length) {
    ssize_t count = ::pwrite(fd.get(), data + done, static_cast<std::size_t>(length - done),
                             static_cast<off_t>(offset + done));
    if (count <= 0) return false;
    done += count;
  }
  // Bytes past the new end were sent before and are superseded.
  if (::ftruncate(fd.get(), static_cast<off_t>(offset + length)) != 0) return false;
  // E.g. 8 bytes held and 2 rewritten at offset 4: the file is cut to 6 and received becomes 6.
  state.received = offset + length;
  return true;
}

void UploadServer::answerStatus(const UploadState& state, httplib::Response& response) const {
  response.set_header(kStatusHeader, statusText(state.status));
  response.set_header(kSizeReceivedHeader, std::to_string(state.received));
  if (granularity_ > 0) response.set_header(kGranularityHeader, std::to_string(granularity_));
}

void UploadServer::answerFinal(const UploadState& state, httplib::Response& response) const {
  response.status = 200;
  answerStatus(state, response);
  // A custom answer replaces only the body; the status and the headers set above stay.
  if (finalAnswer_) return finalAnswer_(state, response);
  std::string sha = sha256OfFile(state.dataFile, state.received).value_or("");
  // E.g. {"id":"u1","size":10,"sha256":"<64 hex digits>"}; the hash is empty if the file cannot be
  // read.
  response.set_content("{\"id\":\"" + state.id + "\",\"size\":" + std::to_string(state.received) + ",\"sha256\":\"" +
                           sha + "\"}",
                       "application/json");
}

void UploadServer::handleStart(const httplib::Request& request, httplib::Response& response) {
  std::lock_guard lock(mutex_);
  SeenRequest seen{request.method, request.path, request.get_header_value(kCommandHeader), -1,
                   static_cast<std::int64_t>(request.body.size()), request.get_header_value("User-Agent"),
                   request.headers, std::chrono::steady_clock::now()};
  // Every start is recorded, even one refused below; its offset is -1 since starts carry none.
  requests_.push_back(seen);
  // The check returns false after filling the response itself, and that ends the request.
  if (startCheck_ && !startCheck_(request, response)) return;
  // Queued failure statuses come before any validation, so even a valid start is refused while one
  // remains.
  if (!startFailures_.empty()) {
    response.status = startFailures_.front();
    startFailures_.pop_front();
    return;
  }
  if (request.get_header_value(kProtocolHeader) != "resumable" || seen.command != "start") {
    response.status = 400;
    return;
  }
  std::string lengthText = request.get_header_value(kContentLengthHeader);
  std::int64_t declared = -1;
  // A missing length or "-1" means unknown: declaredLength stays -1, which turns off the length
  // checks in handlePut.
  if (!lengthText.empty() && lengthText != "-1") {
    auto parsed = parseDecimal(lengthText);
    if (!parsed) {
      response.status = 400;
      return;
    }
    declared = *parsed;
  }
  UploadState state;
  // Ids are "u" followed by a counter that only grows, so an id is never reused within a server.
  state.id = "u" + std::to_string(nextID_++);
  state.contentType = request.get_header_value(kContentTypeHeader);
  state.declaredLength = declared;
  // Only the path is set here; the file appears on the first stored bytes.
  state.dataFile = directory_ / state.id;
  state.startBody = request.body;
  state.startPath = request.path;
  state.startAuthorization = request.get_header_value("Authorization");
  response.status = 200;
  response.set_header(kStatusHeader, "active");
  if (!omitUploadURL_) response.set_header(kURLHeader, url("/upload/session/" + state.id));
  if (granularity_ > 0) response.set_header(kGranularityHeader, std::to_string(granularity_));
  uploads_.emplace(state.id, std::move(state));
}

void UploadServer::handlePut(const httplib::Request& request, httplib::Response& response) {
  std::unique_lock lock(mutex_);
  // E.g. "/upload/session/u3" gives "u3".
  std::string id = request.path.substr(request.path.rfind('/') + 1);
  std::string command = request.get_header_value(kCommandHeader);
  std::string offsetText = request.get_header_value(kOffsetHeader);
  // The offset is recorded as -1 when the header is missing or malformed.
  SeenRequest seen{request.method, request.path, command, parseDecimal(offsetText).value_or(-1),
                   static_cast<std::int64_t>(request.body.size()), request.get_header_value("User-Agent"),
                   request.headers, std::chrono::steady_clock::now()};
  requests_.push_back(seen);

  auto it = uploads_.find(id);
  if (it == uploads_.end()) {
    response.status = 404;
    return;
  }
  UploadState& state = it->second;
  bool carriesBytes = command == "upload" || command == "upload, finalize";
  bool finalizes = command == "upload, finalize" || command == "finalize";

  if (command == "query") {
    // A query on a finished upload repeats its final answer, which lets a client whose final
    // answer was lost still get the result.
    if (state.status == UploadState::Status::Final) return answerFinal(state, response);
    response.status = 200;
    answerStatus(state, response);
    return;
  }
  if (command == "cancel") {
    // Cancelling a finished upload changes nothing; otherwise its bytes and count are discarded.
    if (state.status != UploadState::Status::Final) {
      state.status = UploadState::Status::Cancelled;
      std::error_code ignored;
      std::filesystem::remove(state.dataFile, ignored);
      state.received = 0;
    }
    response.status = 200;
    answerStatus(state, response);
    return;
  }
  if (!carriesBytes && !finalizes) {
    response.status = 400;
    answerStatus(state, response);
    return;
  }
  if (state.status == UploadState::Status::Cancelled) {
    // Byte-carrying or finalizing commands on a cancelled upload are refused with 410 but still
    // report the cancelled status.
    response.status = 410;
    answerStatus(state, response);
    return;
  }
  // Repeating a finalizing command on a finished upload stores nothing and answers the result
  // again.
  if (state.status == UploadState::Status::Final) return answerFinal(state, response);

  auto offset = parseDecimal(offsetText);
  std::int64_t length = static_cast<std::int64_t>(request.body.size());
  // A finalize that carries a body loses its offset and so is refused just below.
  if (!carriesBytes && length > 0) offset.reset();  // "finalize" carries no bytes
  // An offset past what is held, or bytes past the announced length, cannot be placed: the client
  // is to ask for the size received and go on from there.
  if (!offset || *offset > state.received ||
      (state.declaredLength >= 0 && *offset + length > state.declaredLength)) {
    // E.g. 5 held and offset 6 is refused, as is offset 5 with 6 bytes when 10 were declared,
    // since 11 > 10.
    response.status = 400;
    answerStatus(state, response);
    return;
  }

  bool dropAnswer = false;
  bool holdAnswer = false;
  // Only non-empty byte-carrying chunks consume a fault; queries, cancels and bare finalizes leave
  // the queue as it is.
  if (carriesBytes && length > 0 && !faults_.empty()) {
    Fault fault = faults_.front();
    faults_.pop_front();
    switch (fault.kind) {
      case Fault::Kind::DropMidChunk:
      case Fault::Kind::HoldMidChunk: {
        // keepBytes is clamped to [0, length]: keeping 3 of "abcd" at offset 0 stores "abc" and
        // sets received to 3.
        std::int64_t keep = std::min(std::max<std::int64_t>(fault.keepBytes, 0), length);
        storeBytes(state, *offset, request.body.data(), keep);
        // The hold variant waits for a release before dropping; the plain variant drops at once.
        if (fault.kind == Fault::Kind::HoldMidChunk) return holdAndDrop(lock, response);
        dropConnection(response);
        return;
      }
      case Fault::Kind::DropAnswer:
        dropAnswer = true;
        break;
      case Fault::Kind::HoldAnswer:
        holdAnswer = true;
        break;
      case Fault::Kind::Answer503:
        // The chunk is refused without storing any of it.
        response.status = 503;
        answerStatus(state, response);
        return;
      case Fault::Kind::LoseSession: {
        std::error_code ignored;
        std::filesystem::remove(state.dataFile, ignored);
        // Erasing invalidates both state and it, so the handler returns at once.
        uploads_.erase(it);
        response.status = 404;
        return;
      }
    }
  }

  // Every chunk but the last is a whole number of granules.
  if (!finalizes && granularity_ > 0 && length % granularity_ != 0) {
    // Checked after the faults, so mid-chunk faults store partial bytes whatever the granularity;
    // e.g. granularity 4 and a 3-byte non-final chunk gives 400.
    response.status = 400;
    answerStatus(state, response);
    return;
  }
  if (!storeBytes(state, *offset, request.body.data(), length)) {
    // A write failure answers 500 without status headers.
    response.status = 500;
    return;
  }
  if (finalizes) {
    // The bytes stay stored, but the upload stays active when the total differs from the declared
    // length.
    if (state.declaredLength >= 0 && state.received != state.declaredLength) {
      response.status = 400;
      answerStatus(state, response);
      return;
    }
    state.status = UploadState::Status::Final;
    if (holdAnswer) {
      // Whatever the server does on finishing an upload is done; only the answer waits.
      httplib::Response made;
      answerFinal(state, made);
      return holdAndDrop(lock, response);
    }
    // The upload is already final, so a later query returns the final answer that was dropped
    // here.
    if (dropAnswer) return dropConnection(response);
    return answerFinal(state, response);
  }
  // The chunk is stored, but its answer is held or lost, as with the finalizing case.
  if (holdAnswer) return holdAndDrop(lock, response);
  if (dropAnswer) return dropConnection(response);
  response.status = 200;
  answerStatus(state, response);
}

void UploadServer::dropConnection(httplib::Response& response) {
  // Headers go out, then the connection closes before the announced body: the client sees the
  // connection lost, not an answer.
  response.status = 200;
  // 16 bytes are announced and the provider returns false at once, which aborts the response; the
  // tests compare body sizes against this 16.
  response.set_content_provider(16, "text/plain", [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
}

}  // namespace uploadserver
