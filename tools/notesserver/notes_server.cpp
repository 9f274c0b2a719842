/*
 * Serves the notes sync endpoint and works out which account each request acts on. The constructor
 * routes POST of kChangesPath to handleChanges and wires up the media routes. Every handler
 * resolves the bearer token to an account before it takes mutex_ to touch the state. handleChanges
 * may pause a request at a SyncHold point outside the lock, and then serveChanges answers and
 * records a ReceivedSync for every request. A token is looked up first in the registered map, then
 * with the account provider over HTTPS (whose answers are cached in tokens_), or it stands for
 * itself when any token is accepted.
 */
#include "tools/notesserver/notes_server.h"

#include <chrono>
#include <cstdlib>
#include <utility>

#include "platform/base/command_line.h"

#include "platform/base/json_reader.h"
#include "platform/base/json_writer.h"
#include "tools/notesserver/request_checks.h"
#include "tools/notesserver/server_answers.h"

namespace notesserver {

namespace {

using platform::json::Object;
using platform::json::Value;

// Separates the lines with "; ", so {"a", "b"} becomes "a; b" and an empty list becomes "".
std::string join(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += (text.empty() ? "" : "; ") + line;
  return text;
}

// A GET of the provider's user info at `host` ("name:port") over HTTPS, trusting `caFile` only.
httplib::Result getProviderUserInfo(const std::string& host, const std::string& caFile, const httplib::Headers& headers) {
  // The port is read after the last colon, so "localhost:8443" connects to "localhost" on port
  // 8443; a host with no colon, or a port text that does not parse, falls back to 443. Both
  // timeouts are 5 seconds.
  const auto colon = host.rfind(':');
  const auto port = colon == std::string::npos
                        ? std::nullopt
                        : platform::wholeNumberFromText(std::string_view(host).substr(colon + 1), 1, 65535);
  httplib::SSLClient client(host.substr(0, colon), port ? static_cast<int>(*port) : 443);
  client.set_ca_cert_path(caFile.c_str());
  client.enable_server_certificate_verification(true);
  client.set_connection_timeout(5);
  client.set_read_timeout(5);
  return client.Get(kProviderUserInfoPath, headers);
}

}  // namespace

// If the writer fails, the caller still gets a JSON body: the text "{}".
std::string written(const Value& value, const platform::json::WriteOptions& options) {
  auto text = platform::json::write(value, options);
  return text ? std::move(*text) : std::string("{}");
}

// Builds {"error": {"code": status, "message": message, "errors": [{"reason": reason, "message":
// message}]}}, giving the message twice.
std::string errorBody(int status, const std::string& reason, const std::string& message) {
  auto item = std::make_shared<Object>(Object{{"reason", reason}, {"message", message}});
  auto errors = std::make_shared<platform::json::Array>();
  errors->push_back(Value(item));
  auto error = std::make_shared<Object>(Object{{"code", status}, {"message", message}, {"errors", Value(errors)}});
  return written(Value(std::make_shared<Object>(Object{{"error", Value(error)}})));
}

void answerError(httplib::Response& response, int status, const std::string& reason, const std::string& message) {
  response.status = status;
  response.set_content(errorBody(status, reason, message), kJSONType);
}

// The constructor is private, so this is the only way to make a server, and it always makes an
// HTTPS one.
std::unique_ptr<NotesServer> NotesServer::https(const testserver::TestCertificate& certificate) {
  return std::unique_ptr<NotesServer>(new NotesServer(testserver::LoopbackServer::https(certificate)));
}

// Routes are registered before the object is handed out, so no request can arrive at a server with
// only some of its routes.
NotesServer::NotesServer(std::unique_ptr<testserver::LoopbackServer> server) : server_(std::move(server)) {
  server_->on("POST", kChangesPath,
              [this](const httplib::Request& request, httplib::Response& response) { handleChanges(request, response); });
  serveMedia();
}

// The holds are swapped out under the lock and then released without it, so handler threads
// waiting in holdHere can return and take the lock. Members are destroyed afterwards in reverse
// order, which means server_ stops first.
NotesServer::~NotesServer() {
  // Held requests end first: stopping the server waits for every request it serves.
  std::vector<std::weak_ptr<SyncHold>> holds;
  {
    std::lock_guard lock(mutex_);
    holds.swap(issuedHolds_);
  }
  for (const auto& weak : holds)
    if (auto hold = weak.lock()) hold->release();
  if (uploads_) uploads_->releaseHeld();
}

int NotesServer::port() const { return server_->port(); }
std::string NotesServer::host() const { return "localhost:" + std::to_string(server_->port()); }

void NotesServer::addAccessToken(const std::string& token, const std::string& account) {
  std::lock_guard lock(mutex_);
  // Registering the same token again replaces its account.
  tokens_[token] = account;
}

void NotesServer::setAcceptAnyToken(bool accept) {
  std::lock_guard lock(mutex_);
  acceptAnyToken_ = accept;
}

void NotesServer::setAnswerOptions(AnswerOptions options) {
  std::lock_guard lock(mutex_);
  options_ = options;
}

void NotesServer::queueStatuses(std::vector<int> statuses) {
  std::lock_guard lock(mutex_);
  // These are added behind any statuses still queued, and each sync takes one from the front.
  statuses_.insert(statuses_.end(), statuses.begin(), statuses.end());
}

void NotesServer::queueRawAnswers(std::vector<std::string> bodies) {
  std::lock_guard lock(mutex_);
  for (auto& body : bodies) rawAnswers_.push_back(std::move(body));
}

void NotesServer::setUserInfo(const std::string& account, std::shared_ptr<Object> userInfo) {
  std::lock_guard lock(mutex_);
  // A missing account is created here.
  accounts_[account].setUserInfo(std::move(userInfo));
}

std::vector<ReceivedSync> NotesServer::syncs() const {
  std::lock_guard lock(mutex_);
  // The caller gets a copy, so it can read it without holding the lock.
  return syncs_;
}

AccountState NotesServer::account(const std::string& account) const {
  std::lock_guard lock(mutex_);
  auto found = accounts_.find(account);
  return found == accounts_.end() ? AccountState() : found->second;
}

std::string NotesServer::dumpJSON() const {
  std::lock_guard lock(mutex_);
  auto accounts = std::make_shared<Object>();
  for (const auto& [id, state] : accounts_) accounts->set(id, Value(std::make_shared<Object>(state.dump())));
  platform::json::WriteOptions options;
  options.prettyPrinted = true;
  Object dumped{{"accounts", Value(accounts)}, {"media", Value(std::make_shared<Object>(dumpMedia(media_)))}};
  return written(Value(std::make_shared<Object>(std::move(dumped))), options);
}

// The request is sent without any token. Only a transport or TLS failure gives a problem, and its
// text includes httplib's name for the error.
std::optional<std::string> NotesServer::accountProviderProblem(const std::string& host, const std::string& caFile) {
  // Any HTTP answer (a refusal of the missing token included) shows a provider trusted with caFile.
  auto answer = getProviderUserInfo(host, caFile, {});
  if (answer) return std::nullopt;
  return "no account provider answers at " + host + " over HTTPS trusting " + caFile + " (" +
         httplib::to_string(answer.error()) + ")";
}

void NotesServer::setAccountProvider(const std::string& host, const std::string& caFile) {
  std::lock_guard lock(mutex_);
  providerHost_ = host;
  providerCAFile_ = caFile;
}

std::optional<std::string> NotesServer::accountForRequest(const httplib::Request& request) {
  return accountForAuthorization(request.get_header_value("Authorization"));
}

// The header must begin with "Bearer " (the case matters) and carry a non-empty token, so "Bearer
// abc" gives "abc" and "Bearer " gives nothing. When a provider is set, acceptAnyToken_ is not
// looked at.
std::optional<std::string> NotesServer::accountForAuthorization(const std::string& authorization) {
  constexpr std::string_view kBearer = "Bearer ";
  if (authorization.rfind(kBearer, 0) != 0 || authorization.size() == kBearer.size()) return std::nullopt;
  const auto token = authorization.substr(kBearer.size());
  {
    std::lock_guard lock(mutex_);
    if (auto found = tokens_.find(token); found != tokens_.end()) return found->second;
    if (providerHost_.empty()) return acceptAnyToken_ ? std::optional<std::string>(token) : std::nullopt;
  }
  // The provider is asked without the lock held, so a slow provider, bounded by the 5-second
  // timeouts, does not stop other requests.
  auto account = askAccountProvider(token);
  if (!account) return std::nullopt;
  std::lock_guard lock(mutex_);
  // Only tokens the provider knows are cached, so a token it refused is asked about again on each
  // request.
  tokens_[token] = *account;
  return account;
}

std::optional<std::string> NotesServer::askAccountProvider(const std::string& token) const {
  // The settings are copied under the lock so the network call can be made without it.
  std::string host, caFile;
  {
    std::lock_guard lock(mutex_);
    host = providerHost_;
    caFile = providerCAFile_;
  }
  if (host.empty()) return std::nullopt;
  auto answer = getProviderUserInfo(host, caFile, httplib::Headers{{"Authorization", "Bearer " + token}});
  // A transport failure and any status other than 200 both count as the token being unknown.
  if (!answer || answer->status != 200) return std::nullopt;
  auto parsed = platform::json::parse(answer->body);
  const auto* info = parsed ? parsed->object().get() : nullptr;
  const Value* subject = info ? info->find("sub") : nullptr;
  // The answer must have "sub" as a non-empty string.
  if (!subject || !subject->string() || subject->string()->empty()) return std::nullopt;
  return *subject->string();
}

bool SyncHold::isHeld() const {
  std::lock_guard lock(mutex_);
  return held_;
}

void SyncHold::release() {
  std::lock_guard lock(mutex_);
  released_ = true;
  changed_.notify_all();
}

// The predicate is checked before waiting, so a release() that came before this call makes it
// return at once. Without a release, the request goes on after 20 seconds.
void SyncHold::holdHere() {
  std::unique_lock lock(mutex_);
  held_ = true;
  changed_.notify_all();
  changed_.wait_for(lock, std::chrono::seconds(20), [this] { return released_; });
  held_ = false;
}

std::string NotesServer::putNode(const std::string& account, const Object& node) {
  std::lock_guard lock(mutex_);
  // The account is created if it is missing.
  return accounts_[account].putNode(node);
}

// A hold for the same point that was not yet taken is replaced here. issuedHolds_ keeps weak
// references so that the destructor can still release the hold.
std::shared_ptr<SyncHold> NotesServer::holdNextSync(SyncHold::Point point) {
  auto hold = std::make_shared<SyncHold>();
  std::lock_guard lock(mutex_);
  holds_[point] = hold;
  issuedHolds_.push_back(hold);
  return hold;
}

// The hold is removed as it is taken, so each hold stops exactly one request.
std::shared_ptr<SyncHold> NotesServer::takeHold(SyncHold::Point point) {
  std::lock_guard lock(mutex_);
  auto found = holds_.find(point);
  if (found == holds_.end()) return nullptr;
  auto hold = std::move(found->second);
  holds_.erase(found);
  return hold;
}

void NotesServer::handleChanges(const httplib::Request& request, httplib::Response& response) {
  // Held outside the server's lock, so that other requests are served meanwhile.
  if (auto hold = takeHold(SyncHold::Point::beforeApplying)) hold->holdHere();
  // The after-hold is taken before serving, so a hold set while this request runs applies to a
  // later request. It keeps the handler from returning, which delays this request's answer.
  auto after = takeHold(SyncHold::Point::afterApplying);
  serveChanges(request, response);
  if (after) after->holdHere();
}

void NotesServer::serveChanges(const httplib::Request& request, httplib::Response& response) {
  const auto account = accountForRequest(request);
  std::lock_guard lock(mutex_);
  ReceivedSync received;
  auto parsed = platform::json::parse(request.body);
  // The body is recorded even when the request is refused; it stays null when it is not a JSON
  // object.
  if (parsed && parsed->object()) received.body = parsed->object();

  if (!account) {
    received.status = 401;
    received.problems.push_back("no access token of a known account");
    answerError(response, 401, "authError", received.problems.front());
    syncs_.push_back(std::move(received));
    return;
  }
  received.account = *account;

  // Queued statuses come before raw answers, and both come only after the token is checked.
  // Neither one validates or applies the body.
  if (!statuses_.empty()) {
    received.status = statuses_.front();
    statuses_.pop_front();
    answerError(response, received.status, "backendError", "The service answered " + std::to_string(received.status));
    syncs_.push_back(std::move(received));
    return;
  }
  if (!rawAnswers_.empty()) {
    received.status = 200;
    response.status = 200;
    response.set_content(rawAnswers_.front(), kJSONType);
    rawAnswers_.pop_front();
    syncs_.push_back(std::move(received));
    return;
  }

  // A parse failure is the only problem; otherwise checkUpSync lists them all.
  if (!parsed) {
    received.problems.push_back("the body is not JSON: " + parsed.error().description());
  } else {
    received.problems = checkUpSync(*parsed);
  }
  std::optional<Object> answer;
  if (received.problems.empty()) {
    std::string problem;
    // The account is created on its first valid sync, and applyUpSync can still refuse with a
    // problem.
    answer = accounts_[*account].applyUpSync(*received.body, options_, problem);
    if (!answer) received.problems.push_back(problem);
  }
  if (!received.problems.empty()) {
    received.status = 400;
    // All the problems go into one 400 message joined by "; ".
    answerError(response, 400, "badRequest", join(received.problems));
    syncs_.push_back(std::move(received));
    return;
  }
  // nodesAnswered stays 0 when the answer has no "nodes" array.
  if (const Value* nodes = answer->find("nodes"); nodes && nodes->array()) received.nodesAnswered = nodes->array()->size();
  received.status = 200;
  response.status = 200;
  response.set_content(written(Value(std::make_shared<Object>(std::move(*answer)))), kJSONType);
  syncs_.push_back(std::move(received));
}

}  // namespace notesserver
