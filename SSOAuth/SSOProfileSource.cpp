// The profile source's life cycle, staleness and refresh, and the fetches of profiles from the people
// endpoint and of their pictures, with one request in flight per user (and per user and picture).
#include "SSOAuth/SSOProfileSource.h"

#include <cmath>

#include "SSOAuth/SSOAuthorization.h"
#include "SSOAuth/SSOConfiguration.h"
#include "SSOAuth/SSOError.h"
#include "SSOAuth/SSOKeychain.h"
#include "SSOAuth/SSOService.h"
#include "SSOAuth/SSOUtilities.h"
#include "SSOAuth/internal/SSOBytes.h"
#include "SSOAuth/internal/SSORequests.h"
#include "fetcher/NFKOAuth2SignInInternal.h"
#include "platform/base/application.h"
#include "platform/base/device.h"
#include "platform/base/file_manager.h"
#include "platform/base/json_reader.h"
#include "platform/base/process_info.h"
#include "platform/base/property_list.h"
#include "platform/base/user_defaults.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/dispatch/main_queue.h"

using platform::Error;

namespace {

// Taken once at static initialisation, so every staleness check in this run compares against the
// same instant.
const platform::Date gLaunchDate = platform::Date::now();

Error identityMissingError() { return Error(kSSOErrorDomain, SSOErrorCodeMissingIdentity); }

std::shared_ptr<platform::Executor> mainQueue() { return platform::MainQueue::instance(); }

}  // namespace

platform::Date SSOProfileSource::launchDate() { return gLaunchDate; }

// ---- Life cycle

SSOProfileSource::SSOProfileSource(Passkey, std::weak_ptr<SSOService> service)
    : service_(std::move(service)),
      fileWriteQueue_(platform::DispatchQueue::makeSerial("com.zantor.ssoauth.FileWriteQueue")) {}

// Wires the new source up in a fixed order. First the fields-hash check clears a stale file cache
// before any profile is read. Then a refresh is queued on the main queue instead of run inline.
// Finally an observer refreshes again each time the application returns to the foreground.
std::shared_ptr<SSOProfileSource> SSOProfileSource::make(const std::shared_ptr<SSOService>& service) {
  auto source = std::make_shared<SSOProfileSource>(Passkey{}, service);
  source->checkForFieldsParameterUpdateAndClearCacheIfNeeded();
  // Both closures hold only a weak reference, so neither the queued block nor the observer keeps
  // the source alive. Once the source is gone they do nothing.
  std::weak_ptr<SSOProfileSource> weak = source;
  platform::MainQueue::instance()->async([weak] {
    if (auto live = weak.lock()) live->refreshProfilesFromNetworkIfStale();
  });
  // The token is kept so the destructor can remove this observer.
  source->observers_.push_back(platform::NotificationCenter::defaultCenter().addObserver(
      platform::kApplicationWillEnterForegroundNotification, nullptr, mainQueue(), [weak](const platform::Notification&) {
        if (auto live = weak.lock()) live->refreshProfilesFromNetworkIfStale();
      }));
  return source;
}

SSOProfileSource::~SSOProfileSource() {
  for (const auto& token : observers_) platform::NotificationCenter::defaultCenter().removeObserver(token);
}

void SSOProfileSource::setProfileImageWidth(unsigned width) {
  // Widths below the default are ignored and the current width stays.
  if (width >= kSSOProfileSourceDefaultProfileImageWidth) profileImageWidth_ = width;
}

// The field list sent to the people endpoint. Its hash is stored, so any edit to this string
// invalidates the profile file cache on the next launch.
std::string SSOProfileSource::peopleAPIURLParameters() {
  return "fields=coverPhotos(url,isDefault),emails(metadata/primary,value),images(metadata/primary,url),metadata/"
         "ownerUserTypes,names(displayName,givenName,familyName,metadata/container),organizations(current,domain),"
         "extendedData(hd)&extension=includedomaininfo";
}

void SSOProfileSource::checkForFieldsParameterUpdateAndClearCacheIfNeeded() {
  auto defaults = platform::UserDefaults::standardUserDefaults();
  if (!defaults) return;
  auto hash = SSOUtilities::hashedDataFromString(peopleAPIURLParameters());
  platform::Bytes hashBytes(hash.begin(), hash.end());
  auto stored = defaults->dataForKey(kSSOProfileSourceUserDefaultFieldsParameterHashDataKey);
  // The stored hash is compared byte for byte. An absent key counts as a change, so the first run
  // also clears the cache.
  if (stored && *stored == hashBytes) return;
  // The cache is cleared before the new hash is written. Profiles fetched with the old field list
  // are therefore not reused with the new one.
  removeProfileFileCache();
  (void)defaults->setObject(platform::PropertyList(hashBytes), kSSOProfileSourceUserDefaultFieldsParameterHashDataKey);
  (void)defaults->synchronize();
}

void SSOProfileSource::didReceiveMemoryWarning() {
  profileCache_.clear();
  // The picture cache is cleared under mutex_; the profile cache above is cleared without it.
  std::lock_guard lock(mutex_);
  profileImageCache_.clear();
}

// ---- Staleness and refresh

bool SSOProfileSource::isStaleProfile(const SSOProfilePtr& profile) const {
  // A null profile, or one without a date, counts as stale.
  if (!profile || !profile->date) return true;
  // Cached files keep whole seconds: the launch is compared at that precision, so that a profile
  // fetched in the launch's second is not taken for an older one.
  if (*profile->date < platform::Date::fromSecondsSince1970(std::floor(gLaunchDate.secondsSince1970()))) return true;
  // The age check applies only when the interval is positive. Worked example: with an interval of
  // 3600, a profile fetched 5400 seconds ago is stale. An interval of 0 disables this check,
  // leaving only the launch rule above.
  return profileRefreshInterval_ > 0 && platform::Date::now().secondsSince(*profile->date) > profileRefreshInterval_;
}

void SSOProfileSource::refreshProfilesFromNetworkIfStale() {
  auto service = service_.lock();
  if (!service) return;
  // For each known identity, a missing or stale cached profile triggers a network fetch that
  // bypasses the cache and has no callback.
  for (const auto& [userID, identity] : service->identities()) {
    auto profile = cachedProfileForIdentity(identity);
    if (!profile || isStaleProfile(profile)) fetchProfileForIdentity(identity, false, nullptr);
  }
}

// ---- Profiles

void SSOProfileSource::fetchProfileForIdentity(const std::shared_ptr<SSOIdentityPrivate>& identity,
                                               bool useCachedProfile, ProfileCallback callback) {
  // profileFetchers_ is only touched on the main thread. Calls from other threads are re-posted
  // there, holding a strong reference to this source.
  if (!platform::isMainThread()) {
    platform::MainQueue::instance()->async([self = shared_from_this(), identity, useCachedProfile, callback] {
      self->fetchProfileForIdentity(identity, useCachedProfile, callback);
    });
    return;
  }
  auto userID = identity ? identity->userID() : std::nullopt;
  if (!userID) {
    // The error goes through the main queue rather than being delivered inline, like the
    // cached-profile answer below.
    if (callback) mainQueue()->async([identity, callback] { callback(identity, nullptr, identityMissingError()); });
    return;
  }
  if (useCachedProfile) {
    auto profile = cachedProfileForIdentity(identity);
    (void)cachedImageWithItemType(SSOProfileItemTypeProfileImage, profileImageWidthString(), identity, true);
    if (shouldCacheCoverImages_) (void)cachedImageWithItemType(SSOProfileItemTypeCoverImage, std::nullopt, identity, true);
    if (profile) {
      if (callback) mainQueue()->async([identity, profile, callback] { callback(identity, profile, std::nullopt); });
      return;
    }
  }
  // Fetches are deduplicated per user. When a request is already in flight, the new callback joins
  // its list and no second request starts.
  auto inFlight = profileFetchers_.find(*userID);
  if (inFlight != profileFetchers_.end()) {
    if (callback) inFlight->second.push_back(std::move(callback));
    return;
  }
  // The entry is created even when there is no callback. It marks the user as in flight until
  // profileFetched removes it.
  auto& waiting = profileFetchers_[*userID];
  if (callback) waiting.push_back(std::move(callback));
  requestProfileForIdentity(identity, [self = shared_from_this(), identity](SSOProfilePtr profile,
                                                                            std::optional<Error> error) {
    self->profileFetched(identity, std::move(profile), std::move(error));
  });
}

void SSOProfileSource::requestProfileForIdentity(
    const std::shared_ptr<SSOIdentityPrivate>& identity,
    std::function<void(SSOProfilePtr, std::optional<Error>)> completion) {
  auto service = service_.lock();
  // The configuration comes from the service while it is alive, else from the identity itself.
  auto configuration = service ? service->configuration() : identity->configuration();
  const std::string host = NFKOAuth2SignInInternal::userInfoHost();
  auto authorizer = SSOAuthorizationImpl::libraryAuthorizationWithIdentity(
      identity, {"https://" + host + "/auth/kestle.me", "https://" + host + "/auth/kestle.peopleapi.readwrite"});
  if (configuration && configuration->fetcherService()) authorizer->setFetcherService(configuration->fetcherService());
  // The query string is peopleAPIURLParameters, the same string whose hash guards the file cache.
  auto url = sso_internal::providerURL(host, "/kestle/v2whitelisted/people/me?" + peopleAPIURLParameters());
  if (!url) {
    // A URL that cannot be built is reported through the main queue as an unexpected response.
    mainQueue()->async([completion] { completion(nullptr, sso_internal::unexpectedResponseError(std::nullopt)); });
    return;
  }
  auto fetcher = SSOService::fetcherWithRequest(sso_internal::providerRequest(*url, std::nullopt), configuration);
  fetcher->setAuthorizer(authorizer);
  // The completion runs on the main queue, which is where profileFetched reads and erases
  // profileFetchers_.
  SSOService::setFetcherToCallBackOnMainQueue(fetcher);
  fetcher->setComment("SSO userinfo " + identity->userEmail().value_or(""));
  fetcher->setMaximumDownloadSize(kNFKSessionFetcherTokenAnswerMaximumSize);
  fetcher->beginFetchWithCompletionHandler([fetcher, completion](NFKData data, std::optional<Error> error) {
    if (error) return completion(nullptr, error);
    const platform::Bytes empty;
    // Null data is treated as empty bytes. Empty bytes fail to parse and, like JSON that is not an
    // object, give unexpectedResponseError.
    const platform::Bytes& bytes = data ? *data : empty;
    auto parsed = platform::json::parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!parsed || !parsed->object()) return completion(nullptr, sso_internal::unexpectedResponseError(std::nullopt));
    auto profile = std::make_shared<SSOProfile>();
    profile->fields = parsed->object();
    // The profile is stamped when it arrives; isStaleProfile measures its age from this date.
    profile->date = platform::Date::now();
    completion(profile, std::nullopt);
  });
}

void SSOProfileSource::profileFetched(const std::shared_ptr<SSOIdentityPrivate>& identity, SSOProfilePtr profile,
                                      std::optional<Error> error) {
  const std::string userID = identity->userID().value_or("");
  std::vector<ProfileCallback> callbacks;
  if (auto it = profileFetchers_.find(userID); it != profileFetchers_.end()) {
    // The callbacks are taken out and the entry erased before any of them runs. A callback that
    // asks again therefore starts a fresh request instead of joining a list that has already been
    // drained.
    callbacks = std::move(it->second);
    profileFetchers_.erase(it);
  }
  if (profile) {
    SSOProfilePtr previous;
    // The previous cached profile is read before cacheProfile replaces it. refreshPictures
    // compares picture URLs against it.
    if (auto it = profileCache_.find(userID); it != profileCache_.end()) previous = it->second;
    // Cached pictures are copied onto the new profile before it is cached, so the stored profile
    // carries them.
    updateProfileWithCachedImages(profile, identity);
    cacheProfile(profile, identity);
    refreshPictures(identity, previous, profile);
  } else if (!error) {
    // A fetch that returned neither a profile nor an error reports EmptyProfileFetch, so callbacks
    // get one or the other.
    error = Error(kSSOErrorDomain, SSOErrorCodeEmptyProfileFetch);
  }
  for (const auto& callback : callbacks) callback(identity, profile, error);
  // The update notification is posted only after every waiting callback has run.
  if (profile) postNotification(kSSOProfileSourceProfileDidUpdate, kSSOProfileSourceNewProfileKey, profile, identity);
}

void SSOProfileSource::refreshPictures(const std::shared_ptr<SSOIdentityPrivate>& identity, const SSOProfilePtr& previous,
                                       const SSOProfilePtr& profile) {
  auto refresh = [&](SSOProfileItemType type, const std::optional<std::string>& tag, const std::optional<std::string>& now,
                     const std::optional<std::string>& before) {
    // Worked example: a URL equal to the previous one only reads the cache, and so does a missing
    // or empty URL. A new, non-empty URL starts a download.
    if (now && !now->empty() && now != before) {
      fetchImageForItemType(type, tag, identity, nullptr);
    } else {
      (void)cachedImageWithItemType(type, tag, identity, true);
    }
  };
  refresh(SSOProfileItemTypeProfileImage, profileImageWidthString(), primaryProfileImageURLStringForProfile(profile),
          primaryProfileImageURLStringForProfile(previous));
  if (shouldCacheCoverImages_) {
    refresh(SSOProfileItemTypeCoverImage, std::nullopt, coverImageURLStringForProfile(profile),
            coverImageURLStringForProfile(previous));
  }
}

void SSOProfileSource::updateProfileWithCachedImages(const SSOProfilePtr& profile,
                                                     const std::shared_ptr<SSOIdentityPrivate>& identity) {
  if (!profile) return;
  // Fields are overwritten only when a cached picture exists; otherwise the profile keeps what it
  // already had.
  if (auto image = cachedProfileImageForIdentity(identity)) profile->image = image;
  if (shouldCacheCoverImages_) {
    if (auto cover = cachedCoverImageForIdentity(identity)) profile->coverImage = cover;
  }
}

// ---- Pictures

void SSOProfileSource::fetchImageForItemType(SSOProfileItemType itemType, const std::optional<std::string>& tag,
                                             const std::shared_ptr<SSOIdentityPrivate>& identity, ImageCallback callback) {
  auto userID = identity ? identity->userID() : std::nullopt;
  if (!userID) {
    if (callback) mainQueue()->async([identity, callback] { callback(identity, nullptr, identityMissingError()); });
    return;
  }
  {
    // These maps are guarded by mutex_ because this method, unlike the profile fetch, is not
    // re-posted to the main thread.
    std::lock_guard lock(mutex_);
    // There is one map per picture type, keyed by user only. A user's profile picture and cover
    // can download at the same time, but two downloads of one type cannot, even with different
    // tags.
    auto& lists = itemType == SSOProfileItemTypeCoverImage ? profileCoverCallbacks_ : profileImageCallbacks_;
    auto inFlight = lists.find(*userID);
    if (inFlight != lists.end()) {
      if (callback) inFlight->second.push_back(std::move(callback));
      return;
    }
    auto& list = lists[*userID];
    if (callback) list.push_back(std::move(callback));
  }
  auto self = shared_from_this();
  // The profile fetch allows the cached profile, so a download usually needs no people request
  // first.
  fetchProfileForIdentity(identity, true, [self, itemType, tag](std::shared_ptr<SSOIdentityPrivate> identity,
                                                                SSOProfilePtr profile, std::optional<Error> error) {
    // Without a profile, every waiting picture callback for this type gets the profile error.
    if (!profile) return self->invokeImageCallbacks(itemType, identity, nullptr, error);
    self->downloadImage(itemType, profile, [self, itemType, tag, identity, profile](SSOImage image,
                                                                                    std::optional<Error> error) {
      const std::string userID = identity->userID().value_or("");
      SSOProfilePtr updated;
      if (image) {
        self->cacheImage(image, itemType, tag, userID);
        // The profile is updated and re-cached only if the cache still holds this same object. A
        // newer profile that arrived in the meantime is not overwritten with this one.
        if (auto it = self->profileCache_.find(userID); it != self->profileCache_.end() && it->second == profile) {
          self->updateProfileWithCachedImages(profile, identity);
          self->cacheProfile(profile, identity);
          updated = profile;
        }
      }
      // Order: picture callbacks first, then the profile update notification, then the picture
      // notification.
      self->invokeImageCallbacks(itemType, identity, image, error);
      if (updated) self->postNotification(kSSOProfileSourceProfileDidUpdate, kSSOProfileSourceNewProfileKey, updated, identity);
      if (image) {
        bool cover = itemType == SSOProfileItemTypeCoverImage;
        self->postNotification(cover ? kSSOProfileSourceCoverImageDidUpdate : kSSOProfileSourceProfileImageDidUpdate,
                               cover ? kSSOProfileSourceNewCoverImageKey : kSSOProfileSourceNewProfileImageKey, image,
                               identity);
      }
    });
  });
}

void SSOProfileSource::invokeImageCallbacks(SSOProfileItemType itemType,
                                            const std::shared_ptr<SSOIdentityPrivate>& identity, SSOImage image,
                                            const std::optional<Error>& error) {
  auto userID = identity ? identity->userID() : std::nullopt;
  if (!userID) return;
  Callbacks callbacks;
  {
    std::lock_guard lock(mutex_);
    auto& lists = itemType == SSOProfileItemTypeCoverImage ? profileCoverCallbacks_ : profileImageCallbacks_;
    if (auto it = lists.find(*userID); it != lists.end()) {
      callbacks = std::move(it->second);
      lists.erase(it);
    }
  }
  for (const auto& callback : callbacks) callback(identity, image, error);
}

void SSOProfileSource::downloadImage(SSOProfileItemType itemType, const SSOProfilePtr& profile,
                                     std::function<void(SSOImage, std::optional<Error>)> callback) {
  const bool cover = itemType == SSOProfileItemTypeCoverImage;
  const std::int64_t code = cover ? SSOErrorCodeCoverImageUnavailable : SSOErrorCodeProfileImageUnavailable;
  auto urlString = cover ? coverImageURLStringForProfile(profile) : primaryProfileImageURLStringForProfile(profile);
  const double scale = platform::mainScreen().scale;
  // The profile picture URL gets its size in pixels. Worked example: width 100 at scale 2 inserts
  // "s200-c/". Cover URLs are not rewritten here. A failed rewrite leaves nullopt, which leads to
  // the error below.
  if (urlString && !cover) urlString = terribleHackyResizedPhotoURL(*urlString, static_cast<unsigned>(scale * profileImageWidth_));
  auto url = urlString && !urlString->empty() ? platform::Url::parse(*urlString) : std::nullopt;
  // A missing, empty or unparsable URL fails with the type's error code and a debug description
  // naming the profile's email.
  if (!url) {
    platform::InfoDictionary info;
    info[kSSOErrorDebugDescriptionKey] = std::string("No picture property in profile: ") +
                                         primaryEmailForProfile(profile).value_or("(no e-mail)");
    return callback(nullptr, Error(kSSOErrorDomain, code, std::move(info)));
  }
  auto service = service_.lock();
  auto fetcher = SSOService::fetcherWithRequest(platform::UrlRequest(*url), service ? service->configuration() : nullptr);
  // The picture is requested with no authorizer, so no credentials are attached.
  fetcher->setAuthorizer(nullptr);
  SSOService::setFetcherToCallBackOnMainQueue(fetcher);
  fetcher->setComment("SSO image " + primaryEmailForProfile(profile).value_or(""));
  fetcher->beginFetchWithCompletionHandler([fetcher, callback, code, scale](NFKData data, std::optional<Error> error) {
    if (error) return callback(nullptr, error);
    // An empty body fails with the type's unavailable code.
    if (!data || data->empty()) return callback(nullptr, Error(kSSOErrorDomain, code));
    // Decoding runs on the global queue. The result is posted back to the main queue, so the
    // callback runs there as on every other path of this method.
    platform::DispatchQueue::global()->async([data, callback, code, scale] {
      // The platform's pixel cap refuses a picture too large to hold before anything is decoded.
      auto decoded = platform::Image::decode(*data, platform::ImageDecodeOptions{.scale = scale});
      SSOImage image = decoded ? std::make_shared<const platform::Image>(std::move(*decoded)) : nullptr;
      platform::MainQueue::instance()->async([image, callback, code] {
        // A failed decode reports the same unavailable code as an empty body.
        callback(image, image ? std::nullopt : std::optional<Error>(Error(kSSOErrorDomain, code)));
      });
    });
  });
}

void SSOProfileSource::postNotification(const char* name, const char* key, std::any value,
                                        const std::shared_ptr<SSOIdentityPrivate>& identity) {
  // The notification carries the value under key plus the identity, and this source is the sender.
  platform::InfoDictionary info;
  info[key] = std::move(value);
  info[kSSOProfileSourceIdentityKey] = identity;
  platform::NotificationCenter::defaultCenter().post(name, shared_from_this(), std::move(info));
}
