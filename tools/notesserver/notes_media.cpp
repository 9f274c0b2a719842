// The stand-in notes server's media: the resumable upload of a node's media through the upload
// protocol of tools/uploadserver, and authorised downloads of what was uploaded.
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/security/digest.h"
#include "tools/notesserver/notes_server.h"
#include "tools/notesserver/server_answers.h"

namespace notesserver {

namespace {

using platform::json::Object;
using platform::json::Value;

// The last path component (the node's server id or the media id).
std::string lastComponent(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Whether the "accept" list (comma-separated media types) names the type; no list accepts all.
bool accepts(const std::string& list, const std::string& type) {
  // Matching is exact, with no trimming, so the list "image/png, audio/mp4" does not accept
  // "audio/mp4" because of the leading space.
  if (list.empty()) return true;
  std::stringstream items(list);
  std::string item;
  while (std::getline(items, item, ','))
    if (item == type) return true;
  return false;
}

}  // namespace

// Called from the constructor. Uploads start under kMediaUploadPrefix, checked by
// checkMediaUpload, and finish in answerMediaUpload.
void NotesServer::serveMedia() {
  // Upload URLs name "localhost", as host() does: they are of the origin the uploads start at.
  uploads_ = uploadserver::UploadServer::mountedOn(*server_, std::string(kMediaUploadPrefix) + "*", "localhost");
  uploads_->setStartCheck(
      [this](const httplib::Request& request, httplib::Response& response) { return checkMediaUpload(request, response); });
  uploads_->setFinalAnswer([this](const uploadserver::UploadState& state, httplib::Response& response) {
    answerMediaUpload(state, response);
  });
  server_->on("GET", std::string(kMediaDownloadPrefix) + "*",
              [this](const httplib::Request& request, httplib::Response& response) {
                handleMediaDownload(request, response);
              });
}

// Returning false after writing the error stops the upload before it starts. The account is looked
// up before taking the lock because accountForRequest takes it itself.
bool NotesServer::checkMediaUpload(const httplib::Request& request, httplib::Response& response) {
  const auto account = accountForRequest(request);
  std::lock_guard lock(mutex_);
  if (!account) {
    answerError(response, 401, "authError", "no access token of a known account");
    return false;
  }
  const auto nodeId = lastComponent(request.path);
  auto found = accounts_.find(*account);
  const auto* node = found == accounts_.end() ? nullptr : found->second.findNode(nodeId);
  // Only a node whose server id is exactly the last part of the path is accepted.
  if (node == nullptr || node->serverId != nodeId) {
    answerError(response, 404, "notFound", "no node with the server id \"" + nodeId + "\"");
    return false;
  }
  return true;
}

void NotesServer::answerMediaUpload(const uploadserver::UploadState& state, httplib::Response& response) {
  std::ifstream in(state.dataFile, std::ios::binary);
  // The whole data file is read and then cut to state.received, so bytes past what was received
  // are never part of the media.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  bytes.resize(std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(state.received)));

  // The token is resolved again from the start's Authorization header; if it no longer names an
  // account, the media's account is "".
  const auto account = accountForAuthorization(state.startAuthorization);
  std::lock_guard lock(mutex_);
  // An upload becomes one media: asked again (a query of the finished upload, a finalize sent
  // again), the server answers the media it made.
  if (auto made = mediaByUpload_.find(state.id); made != mediaByUpload_.end()) {
    response.set_content(made->second, kJSONType);
    return;
  }
  StoredMedia media{account.value_or(""), lastComponent(state.startPath), state.contentType, std::move(bytes)};
  // Ids go "media1", "media2" and so on. In media_'s string order, "media10" comes before
  // "media2".
  const std::string mediaId = "media" + std::to_string(nextMediaId_++);
  const auto size = static_cast<std::int64_t>(media.bytes.size());
  // For 1000 bytes held, the answer says the text "1001" instead of the number 1000.
  const Value byteSize = misstatesMediaSizes_ ? Value(std::to_string(size + 1)) : Value(size);
  Object blob{{"kind", "notes#blob"},
              {"blob_id", mediaId},
              {"media_id", mediaId},
              {"byte_size", byteSize},
              {"mimetype", media.contentType},
              {"type", media.contentType.rfind("audio/", 0) == 0 ? "AUDIO" : "IMAGE"}};
  media_[mediaId] = std::move(media);
  const auto answer = written(Value(std::make_shared<Object>(std::move(blob))));
  // The text is kept, not just the id, so asking again gives exactly the same answer, including a
  // misstated size.
  mediaByUpload_[state.id] = answer;
  response.set_content(answer, kJSONType);
}

void NotesServer::setMisstatesMediaSizes(bool misstates) {
  std::lock_guard lock(mutex_);
  misstatesMediaSizes_ = misstates;
}

// Media of another account gets 404, the same as media that does not exist. A type outside
// "accept" gets 406.
void NotesServer::handleMediaDownload(const httplib::Request& request, httplib::Response& response) {
  const auto account = accountForRequest(request);
  std::lock_guard lock(mutex_);
  if (!account) return answerError(response, 401, "authError", "no access token of a known account");
  auto found = media_.find(lastComponent(request.path));
  if (found == media_.end() || found->second.account != *account)
    return answerError(response, 404, "notFound", "no such media");
  if (!accepts(request.get_param_value("accept"), found->second.contentType))
    return answerError(response, 406, "notAcceptable", "the media is " + found->second.contentType);
  response.status = 200;
  response.set_content(found->second.bytes, found->second.contentType);
}

// Gives each media's size and lowercase hex SHA-256, keyed by media id.
Object dumpMedia(const std::map<std::string, StoredMedia>& media) {
  Object dumped;
  for (const auto& [id, stored] : media) {
    const auto digest = platform::sha256(std::string_view(stored.bytes));
    dumped.set(id, Value(std::make_shared<Object>(Object{{"account", stored.account},
                                                         {"node", stored.nodeServerId},
                                                         {"contentType", stored.contentType},
                                                         {"byteSize", static_cast<std::int64_t>(stored.bytes.size())},
                                                         {"sha256", platform::lowercaseHex(digest)}})));
  }
  return dumped;
}

// Scans every media, so the ids come out in media_'s string order.
std::vector<std::string> NotesServer::mediaIdsOfNode(const std::string& nodeServerId) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> ids;
  for (const auto& [id, stored] : media_)
    if (stored.nodeServerId == nodeServerId) ids.push_back(id);
  return ids;
}

// Returns a copy, so the caller's value does not change as later uploads arrive.
std::optional<StoredMedia> NotesServer::media(const std::string& mediaId) const {
  std::lock_guard lock(mutex_);
  auto found = media_.find(mediaId);
  return found == media_.end() ? std::nullopt : std::optional<StoredMedia>(found->second);
}

}  // namespace notesserver
