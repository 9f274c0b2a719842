// Folders walked and cleaned without ever leaving them through a symbolic link: for code that finds
// files by listing a folder and removes some of them (sweeps of orphans, queues, caches).
//
// A ContainedFolder is a folder opened below a trusted root one path component at a time, none of
// them followed when it is a symbolic link: a link at any level below the root makes the open fail,
// so nothing listed or removed through the folder lies outside the root. The root itself is trusted
// as configured and opened as given, links included. Entries are listed without following links and
// removed relative to the open folder, so a link put in place of a listed folder after the listing
// cannot redirect a removal.
//
// Errors are in kPosixErrorDomain (file_io.h) with the errno value as code and name the path: ENOENT
// for what is missing, ELOOP for a symbolic link met where a folder was to be opened, ENOTDIR for
// anything else that is not a folder, EINVAL for a name that is not one safe path component.
//
// A value that owns its open folder; one thread at a time per object.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/date.h"
#include "platform/base/error.h"

namespace platform {

class ContainedFolder {
 public:
  enum class Kind { file, folder, link, other };

  // One entry as found in the folder, not followed: a link is reported as a link, with its own date.
  struct Entry {
    std::string name;
    Kind kind;
    std::uint64_t size;  // bytes
    Date modified;
  };

  // Opens `root`, then each component of `relative` below it (empty: the root itself). `relative`
  // must be relative and hold no "." or ".." (EINVAL otherwise).
  static Expected<ContainedFolder> open(const std::filesystem::path& root, const std::filesystem::path& relative = {});

  ContainedFolder(ContainedFolder&& other) noexcept;
  ContainedFolder& operator=(ContainedFolder&& other) noexcept;
  ContainedFolder(const ContainedFolder&) = delete;
  ContainedFolder& operator=(const ContainedFolder&) = delete;
  ~ContainedFolder();

  // The folder `name` in this one, opened the same way.
  Expected<ContainedFolder> folder(std::string_view name) const;

  // The entries, sorted by name, without "." and "..". An entry removed while the folder is read is
  // left out.
  Expected<std::vector<Entry>> entries() const;

  // Removes the regular file `name`. Anything else there (a folder, a link, a device) is left in
  // place and fails: EISDIR for a folder, ELOOP for a link, EINVAL for the rest.
  Expected<void> removeFile(std::string_view name) const;

  // Removes `name` whatever it is: a folder with everything in it, each level opened as above; a
  // link itself, never what it points at. Folders nested deeper than 64 levels fail with
  // ENAMETOOLONG and are left, with what remains in them.
  Expected<void> removeItem(std::string_view name) const;

  // The folder's path, for messages.
  const std::filesystem::path& path() const { return path_; }

 private:
  ContainedFolder(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
  Expected<void> removeTree(std::string_view name, int depth) const;

  int fd_ = -1;
  std::filesystem::path path_;
};

}  // namespace platform
