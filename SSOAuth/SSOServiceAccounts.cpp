// The sign-in service's accounts: creation, the identity map and its reload from the keychain, the
// orders of the account list, last-used dates and the identity-list change.
#include <algorithm>
#include <mutex>

#include "SSOAuth/SSOConfiguration.h"
#include "SSOAuth/SSOError.h"
#include "SSOAuth/SSOKeychain.h"
#include "SSOAuth/SSOProfileSource.h"
#include "SSOAuth/SSOService.h"
#include "SSOAuth/internal/SSOBytes.h"
#include "fetcher/NFKOAuth2Authentication.h"
#include "platform/base/application.h"
#include "platform/base/date_formatter.h"
#include "platform/base/process_info.h"
#include "platform/base/user_defaults.h"
#include "platform/dispatch/main_queue.h"

// ---- Creation

std::shared_ptr<SSOService> SSOService::make(std::shared_ptr<SSOConfiguration> configuration) {
  // Passkey keeps construction inside make(). The profile source and observers are attached only
  // after the shared_ptr exists, because startObserving() calls shared_from_this(), which needs an
  // owning shared_ptr.
  auto service = std::make_shared<SSOService>(Passkey{}, std::move(configuration));
  service->profileSource_ = SSOProfileSource::make(service);
  service->startObserving();
  // The advice-cleared default is removed once per process, however many services are made.
  static std::once_flag clearedAdvice;
  std::call_once(clearedAdvice, [] {
    if (auto defaults = platform::UserDefaults::standardUserDefaults()) {
      (void)defaults->removeObjectForKey(kSSOAuthAdviceClearedDefaultsKey);
    }
  });
  (void)service->identities();
  return service;
}

SSOService::SSOService(Passkey, std::shared_ptr<SSOConfiguration> configuration)
    : configuration_(std::move(configuration)) {}

void SSOService::clearFileCache() { profileSource_->removeProfileFileCache(); }

SSOService::~SSOService() {
  auto& center = platform::NotificationCenter::defaultCenter();
  // Each token saved by startObserving() is unregistered. The handlers hold only a weak pointer,
  // so a notification that arrives during teardown finds lock() empty and does nothing.
  for (const auto& token : observers_) center.removeObserver(token);
}

void SSOService::startObserving() {
  auto& center = platform::NotificationCenter::defaultCenter();
  // A weak pointer is used so that the notification center's handlers never keep the service
  // alive; `self` is a raw address used only for comparison.
  std::weak_ptr<SSOService> weak = shared_from_this();
  const void* self = this;
  // The lambda captures center and observers_ by reference, so it is valid only during this call.
  // Each registration token is stored so that the destructor can remove it.
  auto observe = [&](const char* name, std::function<void(SSOService&, const platform::Notification&)> handler) {
    observers_.push_back(center.addObserver(name, nullptr, nullptr, [weak, handler](const platform::Notification& note) {
      if (auto service = weak.lock()) handler(*service, note);
    }));
  };
  observe(platform::kApplicationWillEnterForegroundNotification,
          [](SSOService& service, const platform::Notification&) { service.setAreIdentitiesStale(true); });
  observe(kNFKOAuth2AccessTokenRefreshed,
          [](SSOService& service, const platform::Notification& note) { service.accessTokenRefreshed(note); });
  observe(kNFKOAuth2AccessTokenRefreshFailed,
          [](SSOService& service, const platform::Notification& note) { service.accessTokenRefreshFailed(note); });
  // postIdentityListChange() posts with this service as the object. The service's own changes are
  // already in its map, so only changes posted by other service instances mark the map stale.
  observe(kSSOAuthIdentityListDidChange, [self](SSOService& service, const platform::Notification& note) {
    if (note.object.get() != self) service.setAreIdentitiesStale(true);
  });
}

// ---- The map

bool SSOService::areIdentitiesStale() const {
  // In an app extension or while the app is in the background, the map always counts as stale, so
  // every read goes back to the keychain; otherwise the flag decides.
  if (configuration_ && configuration_->isAppExtension()) return true;
  if (platform::Application::sharedApplication()->applicationState() == platform::ApplicationState::Background) {
    return true;
  }
  return identitiesStale_;
}

SSOService::IdentityMap SSOService::identitiesWithError(std::optional<platform::Error>* error) {
  if (error) error->reset();
  std::vector<std::string> added, removed;
  IdentityMap snapshot;
  {
    std::lock_guard lock(mutex_);
    // If the map is fresh, a copy is returned under the lock and nothing is posted.
    if (!areIdentitiesStale()) return identities_;
    std::optional<platform::Error> readError;
    auto stored = SSOKeychain::identitiesForConfiguration(configuration_, readError);
    if (!stored) {
      // Any read failure other than item-not-found keeps the old map, leaves it stale so the next
      // call retries, and reports the error. Item-not-found is treated as an empty keychain, which
      // removes every known account below.
      if (!readError || !readError->is(kSSOErrorKeychainDomain, platform::kKeychainItemNotFound)) {
        identitiesStale_ = true;
        if (error) *error = readError;
        return identities_;
      }
      stored.emplace();  // no items: no accounts
    }
    // Known entries keep their objects, so holders of the shared_ptr see the refreshed auth.
    // Entries that are missing from the keychain or whose auth is not valid are erased and
    // recorded as removed.
    for (auto it = identities_.begin(); it != identities_.end();) {
      auto found = stored->find(it->first);
      if (found != stored->end() && found->second->hasValidAuth()) {
        it->second->setAuth(found->second->auth());
        ++it;
      } else {
        removed.push_back(it->first);
        it = identities_.erase(it);
      }
    }
    // Example: the map holds {A,B} and the keychain holds {B,C}, both valid. A is removed, B gets
    // the stored auth, and C is added, so the change posted is added [C], removed [A].
    for (const auto& [userID, identity] : *stored) {
      if (identities_.contains(userID) || !identity->hasValidAuth()) continue;
      identities_.emplace(userID, identity);
      added.push_back(userID);
    }
    identitiesStale_ = false;
    // The snapshot is copied under the lock, and the change is posted after the lock is released,
    // so observers never run while mutex_ is held.
    snapshot = identities_;
  }
  if (!added.empty() || !removed.empty()) postIdentityListChange(std::move(added), std::move(removed));
  return snapshot;
}

// Empty lists are left out of userInfo. Observers always run on the main thread: the post is
// synchronous there and queued otherwise, with the captured shared_ptr keeping the service alive
// until it is posted.
void SSOService::postIdentityListChange(std::vector<std::string> added, std::vector<std::string> removed) {
  platform::InfoDictionary userInfo;
  if (!added.empty()) userInfo[kSSOAuthIdentityListUserIDsAddedKey] = std::move(added);
  if (!removed.empty()) userInfo[kSSOAuthIdentityListUserIDsRemovedKey] = std::move(removed);
  auto post = [self = shared_from_this(), userInfo = std::move(userInfo)]() mutable {
    platform::NotificationCenter::defaultCenter().post(kSSOAuthIdentityListDidChange, self, std::move(userInfo));
  };
  if (platform::isMainThread()) {
    post();
  } else {
    platform::MainQueue::instance()->async(std::move(post));
  }
}

// ---- Orders

std::vector<std::shared_ptr<SSOIdentityPrivate>> SSOService::identitiesSortedBySelectionDate() {
  std::vector<std::pair<std::optional<platform::Date>, std::shared_ptr<SSOIdentityPrivate>>> dated;
  {
    std::lock_guard lock(mutex_);
    // Dates are read from the keychain once per identity while the lock is held; the map is not
    // reloaded first.
    for (const auto& [userID, identity] : identities_) dated.emplace_back(lastUsedDateForIdentity(*identity), identity);
  }
  // Dated identities come first, newest first, and undated ones follow; the stable sort keeps map
  // order among ties. Example: A (no date), B (Monday), C (Tuesday) gives C, B, A.
  std::stable_sort(dated.begin(), dated.end(), [](const auto& a, const auto& b) {
    if (a.first && b.first) return *a.first > *b.first;
    return a.first.has_value() && !b.first.has_value();
  });
  std::vector<std::shared_ptr<SSOIdentityPrivate>> sorted;
  for (auto& entry : dated) sorted.push_back(std::move(entry.second));
  return sorted;
}

std::shared_ptr<SSOIdentityPrivate> SSOService::recentlySelectedIdentity() {
  auto sorted = identitiesSortedBySelectionDate();
  // Returns nullptr when there are no accounts. If no account has a date, the first account in map
  // order is returned.
  return sorted.empty() ? nullptr : sorted.front();
}

std::vector<std::shared_ptr<SSOIdentityPrivate>> SSOService::identitiesSortedForDisplay() {
  std::vector<std::shared_ptr<SSOIdentityPrivate>> sorted;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [userID, identity] : identities_) sorted.push_back(identity);
  }
  // Sorted by ascending displayIndex; equal indexes keep map order.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto& a, const auto& b) { return a->displayIndex() < b->displayIndex(); });
  return sorted;
}

std::shared_ptr<SSOIdentityPrivate> SSOService::identityForHashedUserID(const std::string& hashedUserID) {
  // Unlike the other lookups, this one goes through identities(), so the list is queried first.
  // The scan is linear and returns the first match.
  for (const auto& [userID, identity] : identities()) {
    if (identity->hashedUserID() == hashedUserID) return identity;
  }
  return nullptr;
}

// ---- Validity

bool SSOService::isValidIdentity(const std::shared_ptr<SSOIdentity>& identity) {
  return identity && isValidUserID(identity->userID());
}

bool SSOService::isValidUserID(const std::optional<std::string>& userID) {
  if (!userID) return false;
  std::optional<platform::Error> error;
  // When the reload fails, identitiesWithError() returns the previous map, so the membership test
  // still uses the last known accounts.
  auto map = identitiesWithError(&error);
  if (map.contains(*userID)) return true;
  // The keychain may be unreadable in an extension or in the background: an account is not
  // dropped for that.
  bool background =
      platform::Application::sharedApplication()->applicationState() == platform::ApplicationState::Background;
  // A user id not in the map still counts as valid, but only when the read failed while in an
  // extension or in the background.
  return error && ((configuration_ && configuration_->isAppExtension()) || background);
}

// ---- Last-used dates

std::optional<platform::Date> SSOService::lastUsedDateForIdentity(const SSOIdentity& identity) {
  auto data = SSOKeychain::optionalDataForKey(kSSOKeychainOptionalDataLastUsedDate, &identity);
  // Returns nullopt when the data is missing, is not UTF-8 text, or does not parse as a date.
  auto text = data ? sso_internal::utf8Text(*data) : std::nullopt;
  return text ? SSOLastUsedDateFormatter().date(*text) : std::nullopt;
}

void SSOService::markIdentityAsSelected(const SSOIdentity& identity) {
  // The same formatter that reads the date writes it, so the stored text parses back. A failed
  // write is ignored.
  std::string text = SSOLastUsedDateFormatter().string(platform::Date::now());
  std::optional<platform::Error> ignored;
  (void)SSOKeychain::setOptionalData(sso_internal::bytesOf(text), kSSOKeychainOptionalDataLastUsedDate, &identity, ignored);
  SSOKeychain::removeOptionalDataForKey(kSSOKeychainOptionalDataAppTable, &identity);
}

// ---- Adding a signed-in account

bool SSOService::writeAndAuthorizeIdentity(const std::shared_ptr<SSOIdentityPrivate>& identity,
                                           std::shared_ptr<SSOIdentityPrivate>& outputIdentity,
                                           std::optional<platform::Error>& error) {
  // The keychain write comes first; if it fails, nothing in memory changes and `error` holds the
  // cause.
  if (!SSOKeychain::writeIdentity(*identity, error)) return false;
  identity->writeLibraryAccessToken();
  bool isNew = false;
  auto userID = identity->userID();
  {
    std::lock_guard lock(mutex_);
    // An identity without a user id is never looked up or put in the map, and no change is posted
    // for it, yet it is still returned and the call reports success.
    auto existing = userID ? identities_.find(*userID) : identities_.end();
    if (existing != identities_.end()) {
      // For an account already known, the existing object is updated and returned instead of the
      // new one.
      existing->second->setAuth(identity->auth());
      outputIdentity = existing->second;
    } else {
      // Example: existing indexes 0 and 3 give the new account 4, and an empty map gives 1;
      // because the search starts at 0, negative indexes never lower the result.
      if (identity->displayIndex() == kSSOIdentityNoDisplayIndex) {
        std::int64_t largest = 0;
        for (const auto& [id, known] : identities_) largest = std::max(largest, known->displayIndex());
        identity->setDisplayIndex(largest + 1);
      }
      if (userID) identities_[*userID] = identity;
      outputIdentity = identity;
      isNew = true;
    }
  }
  if (isNew && userID) postIdentityListChange({*userID}, {});
  return true;
}

void SSOService::signInIdentity(const std::shared_ptr<SSOIdentityPrivate>& identity, SignInCallback callback) {
  // The callback always runs on the main thread with no error.
  if (!callback) return;
  if (platform::isMainThread()) {
    callback(identity, std::nullopt);
    return;
  }
  platform::MainQueue::instance()->async([identity, callback = std::move(callback)] { callback(identity, std::nullopt); });
}
