// The server upload of one blob's media that a program began, kept in the app-group container until
// the blob holds its media id, so that whichever program uploads the blob next continues that
// upload instead of beginning another: the server then finishes each blob's media once, however the
// programs before ended (killed mid-chunk, closed at their deadline with the upload hanging, ended
// before the answer of the last chunk was applied).
//
// One file per blob, "<container>/.uploads/<accountId>/<clientId>", holding a JSON object
// {"location": <the upload URL>, "serverId": <the blob's server id>, "length": <bytes>}. Only the
// holder of the blob's upload claim (NTRWorkClaim) reads or writes it. The file is data another
// program wrote: anything but such an object, or a location that is not https, counts as absent.
// Records no blob row names are removed by the orphan sweep. The records' folders are reached from
// the container without following a symbolic link: a record behind a linked folder is neither read,
// written nor removed (logged).
//
// Any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/url.h"

namespace NTRBlobUploadRecord {

struct Upload {
  platform::Url location;  // where the upload continues
  std::string serverId;    // the blob's server id when the upload began
  std::int64_t length = 0;  // the bytes the upload announced
};

// The recorded upload of the blob; nothing when none is recorded, or when what is stored is not a
// usable record.
std::optional<Upload> read(std::string_view accountId, std::string_view clientId);
// Records the upload (replacing any record of the blob), flushed to disk; false after a logged
// failure, or when the ids are not safe file names.
bool write(std::string_view accountId, std::string_view clientId, const Upload& upload);
// Forgets the blob's upload.
void remove(std::string_view accountId, std::string_view clientId);
// "<container>/.uploads"; nothing without a container.
std::optional<std::filesystem::path> recordsDirectory();

}  // namespace NTRBlobUploadRecord
