#include "platform/ext/host/picture_folder.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

namespace platform {
namespace {

Error pictureFolderError(std::string description) {
  return Error::withDescription("VellPictureFolder", 1, std::move(description));
}

}  // namespace

Expected<void> preparePictureFolder(const std::filesystem::path& folder, bool create) {
  std::error_code made;
  if (create) std::filesystem::create_directories(folder, made);
  std::error_code ignored;
  const auto status = std::filesystem::status(folder, ignored);
  if (!std::filesystem::exists(status)) {
    if (made) return pictureFolderError("the folder cannot be made: " + made.message());
    return pictureFolderError("no folder to write it in");
  }
  if (!std::filesystem::is_directory(status)) return pictureFolderError(folder.string() + " is not a folder");
  if (::access(folder.c_str(), W_OK) != 0)
    return pictureFolderError("the folder cannot be written in: " + std::string(std::strerror(errno)));
  return {};
}

}  // namespace platform
