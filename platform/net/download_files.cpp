// Files of downloads in progress and the resume data that points at them.
#include <sys/stat.h>
#include <unistd.h>

#include <boost/json.hpp>
#include <mutex>

#include "platform/base/uuid.h"
#include "platform/net/url_parts.h"
#include "platform/net/internal/url_session_internal.h"

namespace platform::detail {

namespace {

// "download-<UUID>.tmp", so that resume data can name nothing but such a file of our folder.
bool isDownloadFileName(std::string_view name) {
  // 36 is the length of a UUID's canonical text (8-4-4-4-12 hex digits with four hyphens), so a
  // name is always 9 + 36 + 4 = 49 characters.
  constexpr std::string_view prefix = "download-", suffix = ".tmp";
  if (name.size() != prefix.size() + 36 + suffix.size()) return false;
  if (name.substr(0, prefix.size()) != prefix || name.substr(name.size() - suffix.size()) != suffix) return false;
  // The prefix and suffix are checked before the middle is parsed, and only a middle that
  // canonicalUUIDString accepts passes.
  return canonicalUUIDString(name.substr(prefix.size(), 36)).has_value();
}

// lstat does not follow a symbolic link, so a link in the folder's place fails; the folder must
// belong to this user and grant no group or other permission bits.
bool isPrivateDirectory(const std::filesystem::path& path) {
  struct stat info{};
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
         (info.st_mode & 077) == 0;
}

}  // namespace

// The folder is chosen once per process under call_once; every later call, from any thread,
// returns the same path.
std::filesystem::path downloadDirectory() {
  static std::once_flag once;
  // Never destroyed: the network thread still writes downloads while the program exits.
  static auto& directory = *new std::filesystem::path;
  std::call_once(once, [] {
    std::error_code ec;
    auto base = std::filesystem::temp_directory_path(ec);
    // The system's temporary folder when it can be found, else /tmp.
    if (ec) base = "/tmp";
    auto candidate = base / ("vell-url-session-" + std::to_string(::getuid()));
    ::mkdir(candidate.c_str(), 0700);
    if (!isPrivateDirectory(candidate)) {
      // Someone else's folder in the way: use a fresh one of our own.
      std::string pattern = (base / "vell-url-session-XXXXXX").string();
      // mkdtemp rewrites the Xs in place and makes the folder with mode 0700, so pattern then
      // names it.
      if (::mkdtemp(pattern.data())) candidate = pattern;
    }
    directory = candidate;
  });
  return directory;
}

std::string newDownloadFileName() { return "download-" + makeUUIDString() + ".tmp"; }

std::optional<ResumeInfo> resumeInfoForStoppedDownload(const StoppedDownload& stopped) {
  // Resumable only after a 200 or 206 that wrote at least one byte to a named file.
  if (stopped.written <= 0 || stopped.fileName.empty() || (stopped.status != 200 && stopped.status != 206))
    return std::nullopt;
  static const auto& kNone = *new HttpHeaderFields;  // never destroyed, as the folder above
  const HttpHeaderFields& response = stopped.responseHeaders ? *stopped.responseHeaders : kNone;
  // The server counts as resumable when Accept-Ranges mentions bytes, or when it gave an ETag or
  // Last-Modified that a later If-Range can name; a 200 with only an ETag qualifies.
  const bool acceptsRanges = response.value("Accept-Ranges").value_or("").find("bytes") != std::string::npos ||
                             response.contains("ETag") || response.contains("Last-Modified");
  if (!acceptsRanges) return std::nullopt;
  ResumeInfo info;
  info.url = stopped.url;
  info.fileName = stopped.fileName;
  // The bytes already written are where the resumed request's range starts.
  info.offset = stopped.written;
  info.entityTag = response.value("ETag");
  info.lastModified = response.value("Last-Modified");
  // All request fields are kept here; makeResumeData drops those that must not be stored.
  if (stopped.requestHeaders) info.headers = *stopped.requestHeaders;
  return info;
}

Bytes makeResumeData(const ResumeInfo& info) {
  boost::json::object object;
  object["url"] = info.url;
  object["file"] = info.fileName;
  object["offset"] = info.offset;
  if (info.entityTag) object["etag"] = *info.entityTag;
  if (info.lastModified) object["lastModified"] = *info.lastModified;
  boost::json::array headers;
  for (const auto& [name, value] : info.headers.all()) {
    // Credential fields never go into the data, and Range and If-Range are dropped because a
    // resumed request builds its own from the offset and the validators.
    if (isCredentialHeaderField(name) || equalsIgnoringCase(name, "Range") || equalsIgnoringCase(name, "If-Range")) continue;
    headers.push_back(boost::json::array{boost::json::string(name), boost::json::string(value)});
  }
  object["headers"] = std::move(headers);
  return bytesFromString(boost::json::serialize(object));
}

std::optional<ResumeInfo> parseResumeData(const Bytes& data) {
  boost::json::error_code ec;
  auto value = boost::json::parse(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), ec);
  // Anything that is not a JSON object gives no info at all, never a partial one.
  if (ec || !value.is_object()) return std::nullopt;
  const auto& object = value.as_object();
  auto text = [&](const char* key) -> std::optional<std::string> {
    auto it = object.find(key);
    if (it == object.end() || !it->value().is_string()) return std::nullopt;
    return std::string(it->value().as_string());
  };
  ResumeInfo info;
  auto url = text("url");
  auto file = text("file");
  auto offset = object.find("offset");
  // The offset must be a JSON integer that fits int64; a value such as 10.0 or "10" is refused.
  if (!url || !file || offset == object.end() || !offset->value().is_int64()) return std::nullopt;
  auto parts = parseUrlParts(*url);
  // Only http and https addresses may be resumed.
  if (!parts || (parts->scheme != "http" && parts->scheme != "https")) return std::nullopt;
  if (!isDownloadFileName(*file) || offset->value().as_int64() < 0) return std::nullopt;
  info.url = *url;
  info.fileName = *file;
  info.offset = offset->value().as_int64();
  info.entityTag = text("etag");
  info.lastModified = text("lastModified");
  // A missing or non-array "headers" is ignored, but a single malformed entry below refuses the
  // whole data.
  if (auto headers = object.find("headers"); headers != object.end() && headers->value().is_array()) {
    for (const auto& entry : headers->value().as_array()) {
      if (!entry.is_array() || entry.as_array().size() != 2 || !entry.as_array()[0].is_string() ||
          !entry.as_array()[1].is_string())
        return std::nullopt;
      std::string name(entry.as_array()[0].as_string());
      // Credential fields are skipped even if the data holds them.
      if (isCredentialHeaderField(name)) continue;
      info.headers.add(name, std::string(entry.as_array()[1].as_string()));
    }
  }
  return info;
}

}  // namespace platform::detail
