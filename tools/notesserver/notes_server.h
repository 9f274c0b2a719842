// The stand-in notes server on loopback HTTPS, for tests, benchmarks and the demo. It answers
// POST /notes/v1/changes as the notes API does: it checks the up-sync body against the protocol's
// rules (a broken rule is refused with 400 and a readable reason), gives new nodes server ids, keeps
// per account a version that every change raises, and answers with every node changed since the
// client's version (cut and marked truncated when asked), with the account's user info when it
// changed. Each access token names an account: tokens are registered by the test; otherwise, when
// an account provider is named, the provider says whose token it is (its user info endpoint answers
// the account behind any access token it issued, so every token of one account acts on that one
// account); otherwise, when any token is accepted, a token is its own account. State lives in memory
// and can be dumped as JSON.
//
// Media: the resumable upload of a node's media (start: POST
// /resumable/upload/notes/v1/media/<server id>, then the upload protocol of tools/uploadserver at
// upload URLs "https://localhost:<port>/upload/session/<id>", the origin of host()) for
// a node the account holds, answered with the media's description (a "notes#blob"; each upload
// makes one media, and asking a finished upload again answers the same one), and authorised
// downloads of uploaded media at GET /media/<media id>, refused with 406 when the "accept" list
// leaves out the media's type.
//
// Thread-safe: requests are served on the server's threads under one lock; tests read and configure
// from any thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/json_value.h"
#include "tools/notesserver/notes_state.h"
#include "tools/testserver/loopback_server.h"
#include "tools/testserver/test_ca.h"
#include "tools/uploadserver/upload_server.h"

namespace notesserver {

inline constexpr const char* kChangesPath = "/notes/v1/changes";
inline constexpr const char* kMediaUploadPrefix = "/resumable/upload/notes/v1/media/";
inline constexpr const char* kMediaDownloadPrefix = "/media/";
// The account provider's user info endpoint: GET with "Authorization: Bearer <token>" answers
// {"sub": "<account>", ...} for an access token it issued.
inline constexpr const char* kProviderUserInfoPath = "/oauth2/v3/userinfo";

// Media as the server holds it.
struct StoredMedia {
  std::string account;
  std::string nodeServerId;
  std::string contentType;
  std::string bytes;
};

// What the dump says of uploaded media, by media id: {"<id>": {"account", "node", "contentType",
// "byteSize", "sha256"}}, so that a reader can match them with the files that were sent.
platform::json::Object dumpMedia(const std::map<std::string, StoredMedia>& media);

// One sync request as the server received it.
struct ReceivedSync {
  std::string account;                // empty when the token named none
  int status = 0;                     // the status answered
  std::vector<std::string> problems;  // why it was refused; empty when taken
  std::shared_ptr<platform::json::Object> body;  // nothing when the body was no JSON object
  std::size_t nodesAnswered = 0;
};

class NotesServer {
 public:
  // HTTPS presenting `certificate` (issued for "localhost" and 127.0.0.1).
  static std::unique_ptr<NotesServer> https(const testserver::TestCertificate& certificate);
  ~NotesServer();
  NotesServer(const NotesServer&) = delete;
  NotesServer& operator=(const NotesServer&) = delete;

  int port() const;
  // "localhost:<port>": the value for VELL_NOTES_API_HOST.
  std::string host() const;

  // Requests carrying "Authorization: Bearer <token>" act on the account.
  void addAccessToken(const std::string& token, const std::string& account);
  // With true, a token that was not registered is an account of its own (the demo's mode).
  void setAcceptAnyToken(bool accept);
  // A token that was not registered acts on the account the provider at `host` ("localhost:<port>")
  // names for it, asked over HTTPS trusting `caFile`; a token the provider does not know is refused.
  // Answers are remembered for the server's life.
  void setAccountProvider(const std::string& host, const std::string& caFile);
  // Whether an account provider answers HTTPS at `host` with a certificate `caFile` trusts: nothing
  // when it does, else what went wrong (a program checks this before it starts serving).
  static std::optional<std::string> accountProviderProblem(const std::string& host, const std::string& caFile);
  void setAnswerOptions(AnswerOptions options);
  // The next sync requests are answered with these statuses (and an error body), one each, without
  // being applied; after them requests are served again.
  void queueStatuses(std::vector<int> statuses);
  // The next sync requests are answered 200 with these raw bodies, one each, without being applied.
  void queueRawAnswers(std::vector<std::string> bodies);
  // The next sync request waits, before anything of it is taken, until releaseHeldSyncs() (or for at
  // most uploadserver::UploadServer::kMaxHoldSeconds), and is then served as usual: a test acts
  // while its client waits for the sync.
  void holdNextSync();
  // The sync requests waiting now.
  std::size_t heldSyncs() const;
  void releaseHeldSyncs();
  // Sets an account's user info as another client would.
  void setUserInfo(const std::string& account, std::shared_ptr<platform::json::Object> userInfo);

  // A fault of the media's answer: while set, each upload that finishes is answered with a byte
  // size one past what it holds, as text, as a server that describes other media would. The media
  // is kept as received; asking a finished upload again answers what it was answered first.
  void setMisstatesMediaSizes(bool misstates);

  // The upload protocol's peer, for faults of media uploads (dropped connections, 503 answers).
  uploadserver::UploadServer& uploads() { return *uploads_; }

  std::vector<ReceivedSync> syncs() const;
  // Every request the server answered (sync, media and uploads), as it saw them.
  const testserver::LoopbackServer& loopback() const { return *server_; }
  // The media uploaded under this id, or nothing.
  std::optional<StoredMedia> media(const std::string& mediaId) const;
  // The ids of every media uploaded for the node, in id order.
  std::vector<std::string> mediaIdsOfNode(const std::string& nodeServerId) const;
  // A copy of the account's state; an empty state for an unknown account.
  AccountState account(const std::string& account) const;
  // {"accounts": {"<id>": {"version": n, "nodes": [...], "userInfo": {...}}}, "media": {...}} (see
  // dumpMedia), indented.
  std::string dumpJSON() const;

 private:
  explicit NotesServer(std::unique_ptr<testserver::LoopbackServer> server);
  void handleChanges(const httplib::Request& request, httplib::Response& response);
  // The account a request acts on. They take the lock themselves (the provider is asked outside
  // it): call them without holding it.
  std::optional<std::string> accountForRequest(const httplib::Request& request);
  std::optional<std::string> accountForAuthorization(const std::string& authorization);
  // The provider's answer for a token: its account, or nothing when it does not know the token.
  std::optional<std::string> askAccountProvider(const std::string& token) const;
  // Media (notes_media.cpp).
  void serveMedia();
  bool checkMediaUpload(const httplib::Request& request, httplib::Response& response);
  void answerMediaUpload(const uploadserver::UploadState& state, httplib::Response& response);
  void handleMediaDownload(const httplib::Request& request, httplib::Response& response);

  mutable std::mutex mutex_;
  std::map<std::string, std::string> tokens_;
  bool acceptAnyToken_ = false;
  std::string providerHost_;  // empty: no provider to ask
  std::string providerCAFile_;
  AnswerOptions options_;
  std::deque<int> statuses_;
  std::deque<std::string> rawAnswers_;
  bool holdsNextSync_ = false;
  std::size_t heldSyncs_ = 0;
  std::uint64_t syncReleases_ = 0;  // raised by each releaseHeldSyncs()
  std::condition_variable syncsReleased_;
  std::map<std::string, AccountState> accounts_;
  std::vector<ReceivedSync> syncs_;
  std::map<std::string, StoredMedia> media_;
  // By upload id: the answer that made the upload's media.
  std::map<std::string, std::string> mediaByUpload_;
  std::uint64_t nextMediaId_ = 1;
  bool misstatesMediaSizes_ = false;
  // Declared last: the server stops before the upload protocol it serves and the state go.
  std::unique_ptr<uploadserver::UploadServer> uploads_;
  std::unique_ptr<testserver::LoopbackServer> server_;
};

}  // namespace notesserver
