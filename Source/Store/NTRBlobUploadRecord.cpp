#include "Source/Store/NTRBlobUploadRecord.h"

#include <unistd.h>

#include <cerrno>

#include "Source/Store/NTRBlobPaths.h"
#include "Source/Util/NTRError.h"
#include "fetcher/NFKLogger.h"
#include "platform/base/file_io.h"
#include "platform/base/file_manager.h"
#include "platform/base/json_reader.h"
#include "platform/base/json_writer.h"

namespace {

namespace fs = std::filesystem;
using platform::json::Object;
using platform::json::Value;

constexpr const char* kRecordsFolder = ".uploads";
constexpr const char* kRecordFunction = "-[NTRBlobUploadRecord write]";
// A record is a few hundred bytes; anything much larger is not one.
constexpr std::uintmax_t kMaxRecordSize = 16 * 1024;

void logFailure(const platform::Error& error) {
  NFKLogger::sharedLogger()->logFuncError(kRecordFunction, "Failed to record a media upload with error %@, %@", error,
                                          NTRUserInfoDescription(error));
}

// The record's file; nothing when the ids are not safe names or there is no container.
std::optional<fs::path> recordFile(std::string_view accountId, std::string_view clientId, const char* function) {
  if (!NTRBlobPaths::checkComponent(accountId, function) || !NTRBlobPaths::checkComponent(clientId, function))
    return std::nullopt;
  const auto folder = NTRBlobUploadRecord::recordsDirectory();
  if (!folder) return std::nullopt;
  return *folder / accountId / clientId;
}

}  // namespace

namespace NTRBlobUploadRecord {

std::optional<fs::path> recordsDirectory() {
  const auto container = platform::appGroupContainer(platform::kVellAppGroupIdentifier);
  if (!container) return std::nullopt;
  return *container / kRecordsFolder;
}

std::optional<Upload> read(std::string_view accountId, std::string_view clientId) {
  const auto file = recordFile(accountId, clientId, "-[NTRBlobUploadRecord read]");
  if (!file) return std::nullopt;
  std::error_code error;
  if (!fs::is_regular_file(fs::symlink_status(*file, error)) || fs::file_size(*file, error) > kMaxRecordSize || error)
    return std::nullopt;
  auto bytes = platform::readFile(*file);
  if (!bytes) return std::nullopt;
  auto parsed = platform::json::parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  if (!parsed || !parsed->object()) return std::nullopt;
  const Object& record = *parsed->object();
  const auto* location = record.find("location");
  const auto* serverId = record.find("serverId");
  const auto* length = record.find("length");
  if (!location || !location->string() || !serverId || !serverId->string() || serverId->string()->empty() || !length ||
      !length->int64() || *length->int64() < 0)
    return std::nullopt;
  // The upload's bytes go wherever the location says: only an https URL is taken.
  auto url = platform::Url::parse(*location->string());
  if (!url || url->scheme() != "https") return std::nullopt;
  return Upload{std::move(*url), *serverId->string(), *length->int64()};
}

bool write(std::string_view accountId, std::string_view clientId, const Upload& upload) {
  const auto file = recordFile(accountId, clientId, kRecordFunction);
  if (!file) return false;
  if (!platform::isDirectory(file->parent_path())) {
    if (auto made = platform::createDirectory(file->parent_path(), true); !made && !platform::isDirectory(file->parent_path())) {
      logFailure(made.error());
      return false;
    }
  }
  auto text = platform::json::write(Value(std::make_shared<Object>(Object{{"location", upload.location.absoluteString()},
                                                                           {"serverId", upload.serverId},
                                                                           {"length", upload.length}})));
  if (!text) {
    logFailure(text.error());
    return false;
  }
  if (auto written = platform::writeFileAtomically(*file, platform::Bytes(text->begin(), text->end())); !written) {
    logFailure(written.error());
    return false;
  }
  return true;
}

void remove(std::string_view accountId, std::string_view clientId) {
  const auto file = recordFile(accountId, clientId, "-[NTRBlobUploadRecord remove]");
  if (!file) return;
  if (::unlink(file->c_str()) != 0 && errno != ENOENT) logFailure(platform::posixError(errno, "Cannot remove", *file));
}

}  // namespace NTRBlobUploadRecord
