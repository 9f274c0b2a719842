#include "Source/Store/NTRBlobUploadRecord.h"

#include <cerrno>

#include "Source/Store/NTRBlobPaths.h"
#include "Source/Util/NTRError.h"
#include "fetcher/NFKLogger.h"
#include "platform/base/contained_folder.h"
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

// Where a blob's record lives: its account's folder of records, reached from the container without
// following a link, so that a record is never read, written or removed outside the container.
struct RecordPlace {
  platform::ContainedFolder folder;
  std::string name;
};

// Opens the account's records folder; with `create`, makes it and ".uploads" first when missing.
// Nothing when the ids are not safe names, there is no container, or the folder cannot be reached
// in place (logged).
std::optional<RecordPlace> recordPlace(std::string_view accountId, std::string_view clientId, const char* function,
                                       bool create) {
  if (!NTRBlobPaths::checkComponent(accountId, function) || !NTRBlobPaths::checkComponent(clientId, function))
    return std::nullopt;
  const auto container = platform::appGroupContainer(platform::kVellAppGroupIdentifier);
  if (!container) return std::nullopt;
  const fs::path relative = fs::path(kRecordsFolder) / accountId;
  auto folder = create ? platform::ContainedFolder::make(*container, relative)
                       : platform::ContainedFolder::open(*container, relative);
  if (!folder) {
    if (folder.error().code() != ENOENT) logFailure(folder.error());
    return std::nullopt;
  }
  return RecordPlace{std::move(folder.value()), std::string(clientId)};
}

}  // namespace

namespace NTRBlobUploadRecord {

std::optional<fs::path> recordsDirectory() {
  const auto container = platform::appGroupContainer(platform::kVellAppGroupIdentifier);
  if (!container) return std::nullopt;
  return *container / kRecordsFolder;
}

std::optional<Upload> read(std::string_view accountId, std::string_view clientId) {
  const auto place = recordPlace(accountId, clientId, "-[NTRBlobUploadRecord read]", false);
  if (!place) return std::nullopt;
  auto bytes = place->folder.readFile(place->name, kMaxRecordSize);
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
  const auto place = recordPlace(accountId, clientId, kRecordFunction, true);
  if (!place) return false;
  auto text = platform::json::write(Value(std::make_shared<Object>(Object{{"location", upload.location.absoluteString()},
                                                                           {"serverId", upload.serverId},
                                                                           {"length", upload.length}})));
  if (!text) {
    logFailure(text.error());
    return false;
  }
  if (auto written = place->folder.writeFileAtomically(place->name, platform::Bytes(text->begin(), text->end()));
      !written) {
    logFailure(written.error());
    return false;
  }
  return true;
}

void remove(std::string_view accountId, std::string_view clientId) {
  const auto place = recordPlace(accountId, clientId, "-[NTRBlobUploadRecord remove]", false);
  if (!place) return;
  if (auto removed = place->folder.removeFile(place->name); !removed && removed.error().code() != ENOENT)
    logFailure(removed.error());
}

}  // namespace NTRBlobUploadRecord
