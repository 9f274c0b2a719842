// A loopback server of the resumable upload protocol, for tests, benchmarks and the demo. It plays
// the server's part: a start request (any method, "X-Zant-Upload-Command: start") opens an upload
// and answers its upload URL; PUTs to that URL carry the commands "upload", "upload, finalize",
// "finalize", "query" and "cancel". Received bytes go to a file per upload (written at their
// offsets), so memory stays at one request body however large the upload is. Faults can be queued
// for the next byte-carrying PUTs: a connection dropped after part of the chunk was kept, or after
// all of it was taken but before the answer, a 503, or a lost upload session; a later "query" then
// reports what was kept. A chunk can also be held unanswered until the test lets it go, so that a
// test ends the client while its upload hangs. Start requests can be refused with a status.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "tools/testserver/loopback_server.h"
#include "tools/testserver/test_ca.h"

namespace uploadserver {

// The protocol's header names, spelled here apart from the fetcher's own on purpose: the peer does
// not share the client's code, so a misspelling on either side fails the tests.
inline constexpr const char* kProtocolHeader = "X-Zant-Upload-Protocol";
inline constexpr const char* kCommandHeader = "X-Zant-Upload-Command";
inline constexpr const char* kContentTypeHeader = "X-Zant-Upload-Content-Type";
inline constexpr const char* kContentLengthHeader = "X-Zant-Upload-Content-Length";
inline constexpr const char* kURLHeader = "X-Zant-Upload-URL";
inline constexpr const char* kStatusHeader = "X-Zant-Upload-Status";
inline constexpr const char* kGranularityHeader = "X-Zant-Upload-Chunk-Granularity";
inline constexpr const char* kOffsetHeader = "X-Zant-Upload-Offset";
inline constexpr const char* kSizeReceivedHeader = "X-Zant-Upload-Size-Received";

// A fault applied to the next PUT that carries bytes.
struct Fault {
  enum class Kind {
    DropMidChunk,  // keep the first `keepBytes` of the chunk, then close the connection unanswered
    DropAnswer,    // take the whole chunk (and finalize when asked), then close the connection unanswered
    Answer503,     // answer 503 and keep nothing
    LoseSession,   // forget the upload; this and later requests to it are answered 404
    HoldMidChunk,  // keep the first `keepBytes` of the chunk, then hold the request unanswered
    HoldAnswer,    // take the whole chunk (and finalize when asked), then hold the answer
  };
  Kind kind;
  std::int64_t keepBytes = 0;
};

// One upload as the server holds it.
struct UploadState {
  enum class Status { Active, Final, Cancelled };
  std::string id;
  Status status = Status::Active;
  std::string contentType;
  std::int64_t declaredLength = -1;  // -1: not announced
  std::int64_t received = 0;         // bytes held, contiguous from 0
  std::filesystem::path dataFile;
  std::string startBody;             // the start request's own body (item metadata)
  std::string startPath;             // the path the start request went to
  std::string startAuthorization;    // its Authorization header, empty when absent
};

// One request as the server saw it, without its body bytes.
struct SeenRequest {
  std::string method;
  std::string path;
  std::string command;
  std::int64_t offset = -1;
  std::int64_t contentLength = 0;
  std::string userAgent;
  httplib::Headers headers;
  std::chrono::steady_clock::time_point arrived;  // orders requests across servers
};

class UploadServer {
 public:
  // Plain HTTP, or HTTPS presenting `certificate`.
  static std::unique_ptr<UploadServer> http();
  static std::unique_ptr<UploadServer> https(const testserver::TestCertificate& certificate);
  // The protocol served by another loopback server: start requests (POST) to paths matching
  // `startPattern` (a LoopbackServer pattern) and PUTs to its "/upload/session/<id>" (read by a
  // handler of their own, so the host does not record them). Its upload URLs name `urlHost`, the
  // name the host's clients reach it by, so that they share the host's origin. The host must stop
  // serving before this object goes.
  static std::unique_ptr<UploadServer> mountedOn(testserver::LoopbackServer& host, const std::string& startPattern,
                                                 const std::string& urlHost = "127.0.0.1");
  ~UploadServer();
  UploadServer(const UploadServer&) = delete;
  UploadServer& operator=(const UploadServer&) = delete;

  int port() const { return port_; }
  // "<scheme>://<host>:<port><path>", by default on the host the upload URLs name; the start
  // requests go to kStartPath.
  std::string url(const std::string& path) const { return url(path, urlHost_); }
  std::string url(const std::string& path, const std::string& host) const;
  static constexpr const char* kStartPath = "/upload/start";

  // Every byte-carrying chunk except the last must be a multiple of this; 0: no rule.
  void setGranularity(std::int64_t granularity);
  void queueFault(Fault fault);
  // The requests held now by the Hold faults. A held request waits until releaseHeld() (or for at
  // most kMaxHoldSeconds), then its connection closes unanswered.
  std::size_t heldRequests() const;
  void releaseHeld();
  static constexpr int kMaxHoldSeconds = 60;
  // The next start requests are answered without an upload URL.
  void setOmitUploadURL(bool omit);
  // The next start requests are answered with these statuses, one each, before any opens an upload.
  void failNextStarts(std::vector<int> statuses);
  // Asked first about every start request, under the server's lock: false refuses it with the answer
  // the check wrote.
  using StartCheck = std::function<bool(const httplib::Request& request, httplib::Response& response)>;
  void setStartCheck(StartCheck check);
  // Writes the answer of a finished upload in place of the default {"id", "size", "sha256"} body;
  // called under the server's lock with the upload's state (its bytes are in state.dataFile).
  using FinalAnswer = std::function<void(const UploadState& state, httplib::Response& response)>;
  void setFinalAnswer(FinalAnswer answer);

  std::vector<SeenRequest> requests() const;
  std::vector<std::string> uploadIDs() const;
  std::optional<UploadState> upload(const std::string& id) const;
  // The bytes held for an upload (read from its file); nothing for an unknown upload.
  std::optional<std::string> receivedBytes(const std::string& id) const;
  // The lower-case hexadecimal SHA-256 of the bytes held, read from the file piece by piece.
  std::optional<std::string> receivedSHA256(const std::string& id) const;

 private:
  UploadServer(std::unique_ptr<httplib::Server> server, bool secure);
  // A protocol without a server of its own (mountedOn).
  UploadServer(bool secure, int port);
  void makeDirectory();
  void servePutsOn(httplib::Server& server);
  // Chunk bodies are read into buffers kept for later requests: each connection is served by one
  // of the HTTP library's threads, and a client that opens a connection per chunk would otherwise
  // have each chunk land in new, never touched memory of another thread, which costs the server a
  // page fault per 4 KiB of it. A buffer is reserved to the announced length (at most one chunk);
  // a few of at most 16 MiB are kept.
  std::string takeBodyBuffer(std::int64_t expectedLength);
  void giveBackBodyBuffer(std::string buffer);
  void start();
  void handleStart(const httplib::Request& request, httplib::Response& response);
  void handlePut(const httplib::Request& request, httplib::Response& response);
  void answerStatus(const UploadState& state, httplib::Response& response) const;
  void answerFinal(const UploadState& state, httplib::Response& response) const;
  static void dropConnection(httplib::Response& response);
  // Holds the calling request (its lock on mutex_ given up meanwhile) until released, then drops it.
  void holdAndDrop(std::unique_lock<std::mutex>& lock, httplib::Response& response);
  bool storeBytes(UploadState& state, std::int64_t offset, const char* data, std::int64_t length);
  std::optional<std::string> sha256OfFile(const std::filesystem::path& file, std::int64_t length) const;

  std::unique_ptr<httplib::Server> server_;
  bool secure_;
  int port_ = 0;
  std::string urlHost_ = "127.0.0.1";  // the host upload URLs name
  std::thread thread_;
  std::filesystem::path directory_;
  mutable std::mutex mutex_;
  std::map<std::string, UploadState> uploads_;
  std::deque<Fault> faults_;
  std::condition_variable heldChanged_;
  std::size_t held_ = 0;
  std::uint64_t releases_ = 0;  // raised by each releaseHeld()
  std::deque<int> startFailures_;
  std::vector<SeenRequest> requests_;
  std::int64_t granularity_ = 0;
  StartCheck startCheck_;
  FinalAnswer finalAnswer_;
  bool omitUploadURL_ = false;
  std::uint64_t nextID_ = 1;
  static constexpr std::int64_t kMaxBodyLength = 64 * 1024 * 1024;
  static constexpr std::size_t kSpareBodyBuffers = 2;
  static constexpr std::size_t kMaxSpareCapacity = 16 * 1024 * 1024;
  std::mutex bodyBuffersMutex_;
  std::vector<std::string> spareBodyBuffers_;
};

}  // namespace uploadserver
