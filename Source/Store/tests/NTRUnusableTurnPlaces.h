// Things another program (or a user) may leave where an account's sync turn is claimed that cannot
// serve as its claim file or claims folder: a FIFO, a folder or a link at ".claims/<account>/.sync",
// a file or a link at ".claims/<account>". Each is put in place in a test's container with what it
// points at in a folder outside, so that a test can check that a claim leaves it, and the outside
// (platform::test_support::treeOf), as they were.
#pragma once

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <ostream>
#include <string>

#include "platform/base/tests/test_support.h"

namespace ntr_test {

struct UnusableTurnPlace {
  enum class Thing { fifo, folder, linkToFile, danglingLink, file, linkToFolder };
  const char* name;
  Thing thing;
  bool atAccountFolder;  // at ".claims/<account>", else at ".claims/<account>/.sync"
  int reason;            // the platform's errno value for it
  const char* problem;   // what the refusal says is wrong there
};

inline void PrintTo(const UnusableTurnPlace& place, std::ostream* out) { *out << place.name; }

inline constexpr UnusableTurnPlace kUnusableTurnPlaces[] = {
    {"a FIFO at the claim file", UnusableTurnPlace::Thing::fifo, false, EINVAL,
     "it is a FIFO, not a regular file"},
    {"a folder at the claim file", UnusableTurnPlace::Thing::folder, false, EISDIR, "it is a folder, not a file"},
    {"a link to a file outside at the claim file", UnusableTurnPlace::Thing::linkToFile, false, ELOOP,
     "it is a symbolic link, which is not followed"},
    {"a link to nothing outside at the claim file", UnusableTurnPlace::Thing::danglingLink, false, ELOOP,
     "it is a symbolic link, which is not followed"},
    {"a file at the account's claims folder", UnusableTurnPlace::Thing::file, true, ENOTDIR, "it is not a folder"},
    {"a link to a folder outside at the account's claims folder", UnusableTurnPlace::Thing::linkToFolder, true, ELOOP,
     "it is a symbolic link, which is not followed"},
};

// The place of `place` for `accountId` in `container`.
inline std::filesystem::path turnPlacePath(const UnusableTurnPlace& place, const std::filesystem::path& container,
                                           const std::string& accountId) {
  const auto accountFolder = container / ".claims" / accountId;
  return place.atAccountFolder ? accountFolder : accountFolder / ".sync";
}

// Whether the thing is still at its place as it was put there.
inline bool isUnusableTurnPlaceLeft(const UnusableTurnPlace& place, const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  const auto status = fs::symlink_status(path, error);
  using platform::test_support::readTextFile;
  using Thing = UnusableTurnPlace::Thing;
  switch (place.thing) {
    case Thing::fifo:
      return fs::is_fifo(status);
    case Thing::folder:
      return fs::is_directory(status) && readTextFile(path / "inside") == "kept";
    case Thing::file:
      return fs::is_regular_file(status) && readTextFile(path) == "kept";
    case Thing::linkToFile:
    case Thing::danglingLink:
    case Thing::linkToFolder:
      return fs::is_symlink(status);
  }
  return false;
}

// Puts the thing at its place in place of whatever was there (a claims folder an earlier case left,
// say), with a file "victim" in `outside` for links to point at; returns the place, or nothing
// (empty) when it could not be made.
inline std::filesystem::path putUnusableTurnPlace(const UnusableTurnPlace& place,
                                                  const std::filesystem::path& container, const std::string& accountId,
                                                  const std::filesystem::path& outside) {
  namespace fs = std::filesystem;
  using platform::test_support::writeTextFile;
  writeTextFile(outside / "victim", "not the store's");
  const auto path = turnPlacePath(place, container, accountId);
  fs::remove_all(path);
  fs::create_directories(path.parent_path());
  using Thing = UnusableTurnPlace::Thing;
  switch (place.thing) {
    case Thing::fifo:
      if (::mkfifo(path.c_str(), 0600) != 0) return {};
      break;
    case Thing::folder:
      writeTextFile(path / "inside", "kept");
      break;
    case Thing::linkToFile:
      fs::create_symlink(outside / "victim", path);
      break;
    case Thing::danglingLink:
      fs::create_symlink(outside / "missing", path);
      break;
    case Thing::file:
      writeTextFile(path, "kept");
      break;
    case Thing::linkToFolder:
      fs::create_directory_symlink(outside, path);
      break;
  }
  return isUnusableTurnPlaceLeft(place, path) ? path : std::filesystem::path();
}

}  // namespace ntr_test
