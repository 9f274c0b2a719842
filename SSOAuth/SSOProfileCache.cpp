// The profile source's memory and file caches: reading, writing and removing each user's cached
// profile, picture and cover, and the property-list form of a profile.
#include <sys/stat.h>

#include <cerrno>

#include "SSOAuth/SSOIdentity.h"
#include "SSOAuth/SSOKeychain.h"
#include "SSOAuth/SSOProfileSource.h"
#include "SSOAuth/internal/SSOBytes.h"
#include "fetcher/NFKLogger.h"
#include "fetcher/NFKSessionFetcherTypes.h"
#include "platform/base/contained_folder.h"
#include "platform/base/device.h"
#include "platform/base/file_io.h"
#include "platform/base/file_manager.h"
#include "platform/base/link_reports.h"
#include "platform/base/property_list.h"
#include "platform/dispatch/dispatch_queue.h"

namespace {

constexpr const char* kDateKey = "_date";
// The largest cached files read, in bytes. A profile's property list is written from an answer of at
// most kNFKSessionFetcherTokenAnswerMaximumSize bytes of JSON, which XML makes a few times larger; a
// picture was at most a download's default bound when it was fetched.
constexpr std::uint64_t kMaxCachedProfileBytes = 4 * std::uint64_t{kNFKSessionFetcherTokenAnswerMaximumSize};
constexpr std::uint64_t kMaxCachedPictureBytes = std::uint64_t{kNFKSessionFetcherDefaultMaximumDownloadSize};

// JSON to property list; nothing for a value a property list cannot hold (a JSON null).
std::optional<platform::PropertyList> propertyListOf(const platform::json::Value& value) {
  if (const std::string* text = value.string()) return platform::PropertyList(*text);
  if (auto flag = value.boolValue()) return platform::PropertyList(*flag);
  if (auto integer = value.int64()) return platform::PropertyList(*integer);
  if (auto large = value.uint64()) return platform::PropertyList(*large);
  if (auto number = value.doubleValue()) return platform::PropertyList(*number);
  if (const auto& array = value.array()) {
    platform::PropertyList::Array items;
    for (const auto& item : *array) {
      auto converted = propertyListOf(item);
      if (!converted) return std::nullopt;
      items.push_back(std::move(*converted));
    }
    return platform::PropertyList(std::move(items));
  }
  if (const auto& object = value.object()) {
    platform::PropertyList::Dictionary members;
    for (const auto& [key, member] : *object) {
      auto converted = propertyListOf(member);
      if (!converted) return std::nullopt;
      members.emplace(key, std::move(*converted));
    }
    return platform::PropertyList(std::move(members));
  }
  return std::nullopt;
}

// Property list to JSON; nothing for data, dates and references.
std::optional<platform::json::Value> jsonOf(const platform::PropertyList& value) {
  if (const std::string* text = value.asString()) return platform::json::Value(*text);
  if (auto flag = value.asBoolean()) return platform::json::Value(*flag);
  if (auto integer = value.asInteger()) return platform::json::Value(*integer);
  if (auto number = value.asReal()) return platform::json::Value(*number);
  if (const auto* array = value.asArray()) {
    auto items = std::make_shared<platform::json::Array>();
    for (const auto& item : *array) {
      auto converted = jsonOf(item);
      if (!converted) return std::nullopt;
      items->push_back(std::move(*converted));
    }
    return platform::json::Value(items);
  }
  if (const auto* dictionary = value.asDictionary()) {
    auto members = std::make_shared<platform::json::Object>();
    for (const auto& [key, member] : *dictionary) {
      auto converted = jsonOf(member);
      if (!converted) return std::nullopt;
      members->set(key, std::move(*converted));
    }
    return platform::json::Value(members);
  }
  return std::nullopt;
}

std::optional<std::string> fileNameFor(SSOProfileItemType itemType, const std::optional<std::string>& tag) {
  switch (itemType) {
    case SSOProfileItemTypeProfile:
      return std::string("Profile.plist");
    case SSOProfileItemTypeProfileImage:
      return tag ? "Profile-" + *tag + ".png" : std::string("Profile.png");
    case SSOProfileItemTypeCoverImage:
      return std::string("Cover.png");
  }
  return std::nullopt;
}

void logUnsafeUserID(const std::string& userID) {
  NFKLogger::sharedLogger()->logFuncError(__func__, "Invalid userID for file name: %@", userID);
}

// Removes `name` (a folder with everything in it) from the folder at `relative` below the caches
// folder, each folder opened without following a link: a link in the cache leads no removal out of
// it. Failures are silent: what stays is at worst a stale cache entry.
void removeCachedItem(const std::filesystem::path& relative, const std::string& name) {
  auto folder = platform::ContainedFolder::open(platform::cachesDirectory(), relative);
  if (folder) (void)folder->removeItem(name);
}

// The folder at `relative` below the caches folder, made when missing and reached without following
// a link: a link in the cache leads no write out of it. A link is logged; nothing is written there.
std::optional<platform::ContainedFolder> makeCacheFolder(const std::filesystem::path& relative) {
  auto folder = platform::ContainedFolder::make(platform::cachesDirectory(), relative);
  if (folder) return std::move(folder.value());
  if (folder.error().code() == ELOOP)
    NFKLogger::sharedLogger()->logFuncError(__func__, "Not writing the profile cache: %@", folder.error().description());
  return std::nullopt;
}

// The cached file at `path` (below the caches folder, as cachedObjectFileURL makes it), read through
// the cache's folders opened without following a link below the caches folder, and not through a
// link at the file's own name: a link there leads no read out of the cache. Such a link refuses
// every read of the file, so it is logged once per place; a missing or unreadable file counts as
// not cached.
std::optional<platform::Bytes> readCachedFile(const std::filesystem::path& path, std::uint64_t maxBytes) {
  const auto relative = path.lexically_relative(platform::cachesDirectory());
  if (relative.empty() || *relative.begin() == "..") return std::nullopt;
  auto folder = platform::ContainedFolder::open(platform::cachesDirectory(), relative.parent_path());
  auto bytes = folder ? folder->readFile(relative.filename().string(), maxBytes)
                      : platform::Expected<platform::Bytes>(folder.error());
  if (bytes) return std::move(*bytes);
  // Never destroyed: a worker may read while the program exits.
  static auto& linkReports = *new platform::LinkReports;
  if (bytes.error().is(platform::kPosixErrorDomain, ELOOP) && linkReports.isFirstReport(bytes.error()))
    NFKLogger::sharedLogger()->logFuncError(__func__, "Not reading the profile cache: %@", bytes.error().description());
  return std::nullopt;
}

}  // namespace

// ---- Folders

std::optional<std::filesystem::path> SSOProfileSource::URLForProfileSourceCacheDirectory() {
  auto folder = makeCacheFolder(kSSOProfileSourceCacheDirectoryName);
  if (!folder) return std::nullopt;
  return folder->path();
}

std::optional<std::filesystem::path> SSOProfileSource::cachedObjectDirectoryURL(const std::string& userID, bool create) {
  // A user id names a folder only when it is one safe path component.
  if (!platform::isSafePathComponent(userID)) {
    logUnsafeUserID(userID);
    return std::nullopt;
  }
  if (!create) return platform::cachesDirectory() / kSSOProfileSourceCacheDirectoryName / userID;
  auto folder = makeCacheFolder(std::filesystem::path(kSSOProfileSourceCacheDirectoryName) / userID);
  if (!folder) return std::nullopt;
  return folder->path();
}

std::optional<std::filesystem::path> SSOProfileSource::cachedObjectFileURL(const std::string& userID,
                                                                          SSOProfileItemType itemType,
                                                                          const std::optional<std::string>& tag,
                                                                          bool create) {
  auto name = fileNameFor(itemType, tag);
  if (!name || !platform::isSafePathComponent(*name)) return std::nullopt;
  auto folder = cachedObjectDirectoryURL(userID, create);
  if (!folder) return std::nullopt;
  return *folder / *name;
}

void SSOProfileSource::removeCachedDataForIdentity(const SSOIdentity& identity) {
  auto userID = identity.userID();
  if (!userID) return;
  profileCache_.erase(*userID);
  {
    std::lock_guard lock(mutex_);
    profileImageCache_.erase(*userID);
    coverImageCache_.erase(*userID);
  }
  if (!platform::isSafePathComponent(*userID)) {
    logUnsafeUserID(*userID);
    return;
  }
  removeCachedItem(kSSOProfileSourceCacheDirectoryName, *userID);
}

void SSOProfileSource::removeProfileFileCache() { removeCachedItem({}, kSSOProfileSourceCacheDirectoryName); }

// ---- Reading

SSOProfilePtr SSOProfileSource::cachedProfileObject(const std::string& userID) {
  if (auto it = profileCache_.find(userID); it != profileCache_.end()) return it->second;
  auto path = cachedObjectFileURL(userID, SSOProfileItemTypeProfile, std::nullopt, false);
  if (!path) return nullptr;
  auto bytes = readCachedFile(*path, kMaxCachedProfileBytes);
  if (!bytes) return nullptr;
  auto plist = platform::readPropertyList(*bytes);
  const auto* dictionary = plist ? plist->asDictionary() : nullptr;
  if (!dictionary) return nullptr;  // a damaged file counts as absent
  auto profile = std::make_shared<SSOProfile>();
  profile->fields = std::make_shared<platform::json::Object>();
  for (const auto& [key, value] : *dictionary) {
    if (key == kDateKey) {
      profile->date = value.asDate();
      continue;
    }
    auto converted = jsonOf(value);
    if (!converted) return nullptr;
    profile->fields->set(key, std::move(*converted));
  }
  return profile;
}

SSOImage SSOProfileSource::cachedImageObject(SSOProfileItemType itemType, const std::optional<std::string>& tag,
                                             const std::string& userID) {
  {
    std::lock_guard lock(mutex_);
    auto& cache = itemType == SSOProfileItemTypeCoverImage ? coverImageCache_ : profileImageCache_;
    if (auto it = cache.find(userID); it != cache.end()) return it->second;
  }
  auto path = cachedObjectFileURL(userID, itemType, tag, false);
  if (!path) return nullptr;
  if (auto bytes = readCachedFile(*path, kMaxCachedPictureBytes)) {
    auto decoded = platform::Image::decode(*bytes, platform::ImageDecodeOptions{.scale = platform::mainScreen().scale});
    if (decoded) return std::make_shared<const platform::Image>(std::move(*decoded));
  }
  // A picture cached under another tag is of no use any more.
  if (tag) {
    if (auto untagged = cachedObjectFileURL(userID, itemType, std::nullopt, false))
      removeCachedItem(std::filesystem::path(kSSOProfileSourceCacheDirectoryName) / userID, untagged->filename().string());
  }
  return nullptr;
}

SSOProfilePtr SSOProfileSource::cachedProfileForIdentity(const std::shared_ptr<SSOIdentityPrivate>& identity) {
  auto userID = identity ? identity->userID() : std::nullopt;
  if (!userID) return nullptr;
  auto profile = cachedProfileObject(*userID);
  if (!profile) return nullptr;
  profileCache_[*userID] = profile;
  updateProfileWithCachedImages(profile, identity);
  return profile;
}

SSOImage SSOProfileSource::cachedImageWithItemType(SSOProfileItemType itemType, const std::optional<std::string>& tag,
                                                   const std::shared_ptr<SSOIdentityPrivate>& identity,
                                                   bool fetchIfMissing) {
  auto userID = identity ? identity->userID() : std::nullopt;
  if (!userID) return nullptr;
  if (auto image = cachedImageObject(itemType, tag, *userID)) {
    std::lock_guard lock(mutex_);
    (itemType == SSOProfileItemTypeCoverImage ? coverImageCache_ : profileImageCache_)[*userID] = image;
    return image;
  }
  if (fetchIfMissing) fetchImageForItemType(itemType, tag, identity, nullptr);
  return nullptr;
}

SSOImage SSOProfileSource::cachedProfileImageForIdentity(const std::shared_ptr<SSOIdentityPrivate>& identity) {
  return cachedImageWithItemType(SSOProfileItemTypeProfileImage, profileImageWidthString(), identity, false);
}

SSOImage SSOProfileSource::cachedCoverImageForIdentity(const std::shared_ptr<SSOIdentityPrivate>& identity) {
  return cachedImageWithItemType(SSOProfileItemTypeCoverImage, std::nullopt, identity, false);
}

// ---- Writing

void SSOProfileSource::cacheProfile(const SSOProfilePtr& profile, const std::shared_ptr<SSOIdentityPrivate>& identity) {
  auto name = primaryDisplayNameForProfile(profile);
  if (name && !name->empty() && identity->userFullName() != name) {
    identity->setUserFullName(name);
    std::optional<platform::Error> ignored;
    (void)SSOKeychain::setOptionalData(sso_internal::bytesOf(*name), kSSOKeychainOptionalDataKeyFullName, identity.get(),
                                       ignored);
  }
  auto userID = identity->userID();
  if (!profile || !userID) return;
  profileCache_[*userID] = profile;
  auto path = cachedObjectFileURL(*userID, SSOProfileItemTypeProfile, std::nullopt, true);
  if (!path || !profile->fields) return;
  // The pictures stay out of the file; a value a property list cannot hold keeps the profile in
  // memory only.
  auto fields = propertyListOf(platform::json::Value(profile->fields));
  if (!fields || !fields->asDictionary()) return;
  if (profile->date) fields->asDictionary()->insert_or_assign(kDateKey, platform::PropertyList(*profile->date));
  auto bytes = platform::writePropertyList(*fields, platform::PropertyListFormat::Xml);
  if (!bytes) return;
  writeFile(*path, [bytes = std::move(*bytes)] { return std::optional<platform::Bytes>(bytes); });
}

void SSOProfileSource::cacheImage(const SSOImage& image, SSOProfileItemType itemType,
                                  const std::optional<std::string>& tag, const std::string& userID) {
  if (!image) return;
  {
    std::lock_guard lock(mutex_);
    (itemType == SSOProfileItemTypeCoverImage ? coverImageCache_ : profileImageCache_)[userID] = image;
  }
  auto path = cachedObjectFileURL(userID, itemType, tag, true);
  if (!path) return;
  writeFile(*path, [image]() -> std::optional<platform::Bytes> {
    auto png = image->pngData();
    if (!png) return std::nullopt;
    return std::move(*png);
  });
}

void SSOProfileSource::writeFile(std::filesystem::path path, std::function<std::optional<platform::Bytes>()> encode) {
  // Failures are silent: the object is still in the memory cache. The file is written in its folder
  // opened anew without following a link, so a link put there meanwhile leads the write nowhere.
  const auto relative = path.lexically_relative(platform::cachesDirectory());
  if (relative.empty() || *relative.begin() == "..") return;
  fileWriteQueue_->async([relative, encode = std::move(encode)] {
    auto folder = makeCacheFolder(relative.parent_path());
    if (!folder) return;
    if (auto bytes = encode()) (void)folder->writeFileAtomically(relative.filename().string(), *bytes);
  });
}
