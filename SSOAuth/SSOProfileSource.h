// Account profiles: the names, e-mails, picture and cover photo of each signed-in account, fetched
// from the account provider's people endpoint, held in a memory cache and in a file cache under
// Caches/"com.zantor.commmon.SSO"/<user id>/, refreshed when stale (older than the refresh interval,
// or fetched before this process started), and announced by notification. Also the reading of a
// profile's fields and the derived picture variants.
//
// Files: "Profile.plist" (an XML property list of the profile's fields and "_date"), the picture as
// "Profile-<width>.png" and the cover as "Cover.png". Only a user id that is one safe path component
// names a folder; for any other nothing is read, written or deleted. A file that does not decode
// counts as absent and is rewritten by the next fetch.
//
// Threads: the profile operations, their callbacks and the notifications run on the main thread
// (a call from elsewhere is moved there). Picture fetches may be entered from any thread; their
// in-flight lists are guarded by a lock. Pictures are decoded on a global queue with the platform's
// pixel cap; files are written one after another on a serial queue; reads are synchronous.
// Ownership: the sign-in service owns its profile source; the source holds the service weakly.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/date.h"
#include "platform/base/error.h"
#include "platform/base/image.h"
#include "platform/base/json_value.h"
#include "platform/base/notification_center.h"

class SSOService;
class SSOIdentity;
class SSOIdentityPrivate;
namespace platform {
class DispatchQueue;
class Url;
}

inline constexpr const char* kSSOProfileSourceProfileDidUpdate = "kSSOProfileSourceProfileDidUpdate";
inline constexpr const char* kSSOProfileSourceProfileImageDidUpdate = "kSSOProfileSourceProfileImageDidUpdate";
inline constexpr const char* kSSOProfileSourceCoverImageDidUpdate = "kSSOProfileSourceCoverImageDidUpdate";
inline constexpr const char* kSSOProfileSourceNewProfileKey = "kSSOProfileSourceNewProfile";
inline constexpr const char* kSSOProfileSourceNewProfileImageKey = "kSSOProfileSourceNewProfileImage";
inline constexpr const char* kSSOProfileSourceNewCoverImageKey = "kSSOProfileSourceNewCoverImage";
inline constexpr const char* kSSOProfileSourceIdentityKey = "kSSOProfileSourceIdentityKey";
inline constexpr const char* kSSOProfileSourceUserDefaultFieldsParameterHashDataKey =
    "SSOProfileSourceUserDefaultFieldsParameterHashDataKey";
inline constexpr const char* kSSOProfileSourceImageKey = "_image";
inline constexpr const char* kSSOProfileSourceCoverImageKey = "_coverImage";
inline constexpr unsigned kSSOProfileSourceDefaultProfileImageWidth = 40;
inline constexpr const char* kSSOProfileSourceCacheDirectoryName = "com.zantor.commmon.SSO";

inline constexpr const char* kSSOProfileSourceOwnerUserTypeZantor = "zantor";
inline constexpr const char* kSSOProfileSourceOwnerUserTypeZantorKestle = "zantorKestle";
inline constexpr const char* kSSOProfileSourceOwnerUserTypeZantorKestleDisabledByAdmin = "zantorKestleDisabledByAdmin";

using SSOImage = std::shared_ptr<const platform::Image>;

// One profile: the people endpoint's JSON object, the date of its fetch ("_date") and the cached
// pictures merged in ("_image", "_coverImage"; never written to disk).
struct SSOProfile {
  std::shared_ptr<platform::json::Object> fields;
  std::optional<platform::Date> date;
  SSOImage image;
  SSOImage coverImage;
};
using SSOProfilePtr = std::shared_ptr<SSOProfile>;

enum SSOProfileItemType : int {
  SSOProfileItemTypeProfile = 0,
  SSOProfileItemTypeProfileImage = 1,
  SSOProfileItemTypeCoverImage = 2,
};

class SSOProfileSource : public std::enable_shared_from_this<SSOProfileSource> {
  struct Passkey {};

 public:
  using ProfileCallback =
      std::function<void(std::shared_ptr<SSOIdentityPrivate>, SSOProfilePtr, std::optional<platform::Error>)>;
  using ImageCallback =
      std::function<void(std::shared_ptr<SSOIdentityPrivate>, SSOImage, std::optional<platform::Error>)>;

  // initWithService: empties the file cache once when the requested fields changed, queues a
  // refresh of stale profiles on the main queue and refreshes again on every return to the
  // foreground.
  static std::shared_ptr<SSOProfileSource> make(const std::shared_ptr<SSOService>& service);
  SSOProfileSource(Passkey, std::weak_ptr<SSOService> service);
  ~SSOProfileSource();
  SSOProfileSource(const SSOProfileSource&) = delete;
  SSOProfileSource& operator=(const SSOProfileSource&) = delete;

  // The process launch date against which profiles are stale.
  static platform::Date launchDate();

  // ---- Profiles and pictures
  void fetchProfileForIdentity(const std::shared_ptr<SSOIdentityPrivate>& identity, bool useCachedProfile,
                               ProfileCallback callback);
  void fetchImageForItemType(SSOProfileItemType itemType, const std::optional<std::string>& tag,
                             const std::shared_ptr<SSOIdentityPrivate>& identity, ImageCallback callback);
  SSOProfilePtr cachedProfileForIdentity(const std::shared_ptr<SSOIdentityPrivate>& identity);
  SSOImage cachedProfileImageForIdentity(const std::shared_ptr<SSOIdentityPrivate>& identity);
  SSOImage cachedCoverImageForIdentity(const std::shared_ptr<SSOIdentityPrivate>& identity);
  SSOImage cachedImageWithItemType(SSOProfileItemType itemType, const std::optional<std::string>& tag,
                                   const std::shared_ptr<SSOIdentityPrivate>& identity, bool fetchIfMissing);
  void refreshProfilesFromNetworkIfStale();
  bool isStaleProfile(const SSOProfilePtr& profile) const;
  // Forgets the user's memory entries and deletes the user's cache folder.
  void removeCachedDataForIdentity(const SSOIdentity& identity);
  // Deletes the whole cache folder.
  void removeProfileFileCache();
  // Drops cached profiles and profile pictures (cover photos stay), as on a memory warning.
  void didReceiveMemoryWarning();

  // ---- Settings
  double profileRefreshInterval() const { return profileRefreshInterval_; }
  void setProfileRefreshInterval(double seconds) { profileRefreshInterval_ = seconds; }
  unsigned profileImageWidth() const { return profileImageWidth_; }
  // Values below 40 are ignored.
  void setProfileImageWidth(unsigned width);
  bool shouldCacheCoverImages() const { return shouldCacheCoverImages_; }
  void setShouldCacheCoverImages(bool value) { shouldCacheCoverImages_ = value; }
  // The folder that holds every user's cache folder (created when missing); nothing on failure.
  static std::optional<std::filesystem::path> URLForProfileSourceCacheDirectory();
  // The people endpoint's parameter string.
  static std::string peopleAPIURLParameters();

  // ---- Profile fields (none for a missing profile or member)
  static const platform::json::Object* primarySSODictionaryForKey(const std::string& key, const SSOProfilePtr& profile);
  static const platform::json::Object* profileSSODictionaryForProfile(const SSOProfilePtr& profile);
  static std::optional<std::string> primaryDisplayNameForProfile(const SSOProfilePtr& profile);
  static std::optional<std::string> primaryGivenNameForProfile(const SSOProfilePtr& profile);
  static std::optional<std::string> primaryFamilyNameForProfile(const SSOProfilePtr& profile);
  static std::optional<std::string> primaryEmailForProfile(const SSOProfilePtr& profile);
  static std::optional<std::string> primaryProfileImageURLStringForProfile(const SSOProfilePtr& profile);
  static std::optional<std::string> coverImageURLStringForProfile(const SSOProfilePtr& profile);
  static SSOImage imageForProfile(const SSOProfilePtr& profile) { return profile ? profile->image : nullptr; }
  static SSOImage coverImageForProfile(const SSOProfilePtr& profile) { return profile ? profile->coverImage : nullptr; }
  static std::optional<std::string> hostedDomainForProfile(const SSOProfilePtr& profile);
  static std::optional<std::vector<std::string>> ownerUserTypesForProfile(const SSOProfilePtr& profile);
  // "/w1600-h900/" replaced by the size for the screen's width (320 points, nine sixteenths high).
  static std::string resizedCoverPhotoURLStringForDefaultURLString(const std::string& url);
  // The picture URL with "s<size>-c" inserted before its last path component.
  std::optional<std::string> terribleHackyResizedPhotoURL(const std::string& url, unsigned size) const;

  // ---- Picture variants
  // 40 x 40 points at the screen's scale, stretched; a picture 40 points wide or high is returned.
  static SSOImage defaultSizeProfileImageForImage(const SSOImage& image);
  // The library's default avatar ("default_avatar" of the resource bundle) at the default size,
  // made once per process; none while the resource bundle has no avatar (then asked again).
  static SSOImage defaultSizePlaceholderProfileImage();
  // The greyed copy (luminance kept, colour dropped), memoised per picture.
  SSOImage disabledProfileImageForImage(const SSOImage& image);
  // The default-size copy of the identity's cached picture, memoised; none without one.
  SSOImage defaultSizeProfileImageForIdentity(const std::shared_ptr<SSOIdentityPrivate>& identity);

 private:
  using Callbacks = std::vector<ImageCallback>;

  void requestProfileForIdentity(const std::shared_ptr<SSOIdentityPrivate>& identity,
                                 std::function<void(SSOProfilePtr, std::optional<platform::Error>)> completion);
  void profileFetched(const std::shared_ptr<SSOIdentityPrivate>& identity, SSOProfilePtr profile,
                      std::optional<platform::Error> error);
  void downloadImage(SSOProfileItemType itemType, const SSOProfilePtr& profile,
                     std::function<void(SSOImage, std::optional<platform::Error>)> callback);
  void invokeImageCallbacks(SSOProfileItemType itemType, const std::shared_ptr<SSOIdentityPrivate>& identity,
                            SSOImage image, const std::optional<platform::Error>& error);
  void updateProfileWithCachedImages(const SSOProfilePtr& profile, const std::shared_ptr<SSOIdentityPrivate>& identity);
  void refreshPictures(const std::shared_ptr<SSOIdentityPrivate>& identity, const SSOProfilePtr& previous,
                       const SSOProfilePtr& profile);
  std::string profileImageWidthString() const { return std::to_string(profileImageWidth_); }
  void checkForFieldsParameterUpdateAndClearCacheIfNeeded();

  // ---- Caches (SSOProfileCache.cpp)
  SSOProfilePtr cachedProfileObject(const std::string& userID);
  SSOImage cachedImageObject(SSOProfileItemType itemType, const std::optional<std::string>& tag, const std::string& userID);
  void cacheProfile(const SSOProfilePtr& profile, const std::shared_ptr<SSOIdentityPrivate>& identity);
  void cacheImage(const SSOImage& image, SSOProfileItemType itemType, const std::optional<std::string>& tag,
                  const std::string& userID);
  std::optional<std::filesystem::path> cachedObjectDirectoryURL(const std::string& userID, bool create);
  std::optional<std::filesystem::path> cachedObjectFileURL(const std::string& userID, SSOProfileItemType itemType,
                                                           const std::optional<std::string>& tag, bool create);
  void writeFile(std::filesystem::path path, std::function<std::optional<platform::Bytes>()> encode);

  void postNotification(const char* name, const char* key, std::any value,
                        const std::shared_ptr<SSOIdentityPrivate>& identity);

  std::weak_ptr<SSOService> service_;
  std::shared_ptr<platform::DispatchQueue> fileWriteQueue_;
  double profileRefreshInterval_ = 3600.0;
  unsigned profileImageWidth_ = kSSOProfileSourceDefaultProfileImageWidth;
  bool shouldCacheCoverImages_ = true;

  // Main thread only.
  std::map<std::string, SSOProfilePtr> profileCache_;
  std::map<std::string, std::vector<ProfileCallback>> profileFetchers_;

  std::mutex mutex_;  // guards the maps below
  std::map<std::string, SSOImage> profileImageCache_;
  std::map<std::string, SSOImage> coverImageCache_;
  std::map<std::string, Callbacks> profileImageCallbacks_;
  std::map<std::string, Callbacks> profileCoverCallbacks_;
  std::map<const platform::Image*, std::pair<std::weak_ptr<const platform::Image>, SSOImage>> imageToDefaultMap_;
  std::map<const platform::Image*, std::pair<std::weak_ptr<const platform::Image>, SSOImage>> imageToDisabledMap_;

  std::vector<platform::NotificationCenter::ObserverToken> observers_;
};
