#include "platform/ext/host/picture_folder.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

namespace platform {
namespace {

Error pictureFolderError(std::string description) {
  return Error::withDescription("VellPictureFolder", 1, std::move(description));
}

// Whether a file can be made in `folder`: one is made under a fresh name and removed again. Asking
// for write access is not enough: root is granted it on folders that take no file (/sys, /proc).
// Returns 0 or the errno of the failed attempt.
int probeFileCreation(const std::filesystem::path& folder) {
  const std::string pattern = (folder / ".picture-check-XXXXXX").string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return errno;
  ::close(fd);
  ::unlink(name.data());
  return 0;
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
  if (const int failure = probeFileCreation(folder); failure != 0)
    return pictureFolderError("the folder cannot be written in: " + std::string(std::strerror(failure)));
  return {};
}

}  // namespace platform
