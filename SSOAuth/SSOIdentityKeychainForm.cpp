// An identity to and from its keychain form, and its optional data: the cached login access token
// and the service list (keyed archives) that every program of the group reads.
#include "SSOAuth/SSOConfiguration.h"
#include "SSOAuth/SSOIdentity.h"
#include "SSOAuth/SSOKeychain.h"
#include "SSOAuth/internal/SSOBytes.h"
#include "platform/base/assert.h"
#include "platform/base/date_formatter.h"
#include "platform/base/keyed_archive.h"

using platform::ArchiveObject;
using sso_internal::bytesOf;
using sso_internal::utf8Text;

namespace {

// Keys of the dictionary archived as the "accessToken" optional data; writeLibraryAccessToken
// writes these two names and loadCachedAccessToken reads them, so both must stay the same or the
// cache written by one program reads as empty in another.
constexpr const char* kArchiveAccessToken = "accessToken";
constexpr const char* kArchiveExpirationDate = "expirationDate";

}  // namespace

// The function-local static is set up once, even when the first calls come from several threads at
// once, so every caller shares one formatter.
const platform::DateFormatter& SSOLastUsedDateFormatter() {
  // Never destroyed: identities are stored on any thread, also while the program exits.
  static const auto* formatter = [] {
    auto made = platform::DateFormatter::withPattern("yyyy-MM-dd HH:mm:ssZ", platform::kPOSIXLocale);
    // The result must hold a formatter before the next line moves it out.
    PLATFORM_ASSERT(made.ok(), "The last-used date pattern is fixed and valid.");
    return new platform::DateFormatter(std::move(*made));
  }();
  return *formatter;
}

std::shared_ptr<SSOIdentityPrivate> SSOIdentityPrivate::make(std::shared_ptr<SSOConfiguration> configuration,
                                                             const platform::KeychainItem& keychainItem) {
  // The plain constructor gives the identity a fresh login authentication, so loadFromKeychainItem
  // can write into auth_ without a null check.
  auto identity = make(std::move(configuration));
  identity->loadFromKeychainItem(keychainItem);
  return identity;
}

void SSOIdentityPrivate::loadFromKeychainItem(const platform::KeychainItem& item) {
  // Data that is not UTF-8 or not a form text loads nothing: the identity then has no credential.
  std::optional<SSOIdentityCredential> credential;
  if (item.data) {
    if (auto text = utf8Text(*item.data)) credential = SSOIdentityCredential::fromFormText(*text);
  }
  if (credential) {
    auto auth = auth_.load();
    auth->setRefreshToken(credential->refreshToken);
    auth->setUserEmail(credential->userEmail);
    auth->setUserID(credential->userID);
    // The cached access token is only read when the three credential fields loaded, so an identity
    // without a refresh token never gets an access token from the cache.
    loadCachedAccessToken(*auth);
  }
  // The full name is read even when no credential loaded; an empty or non-UTF-8 value leaves the
  // name unset.
  auto fullName = SSOKeychain::optionalDataForKey(kSSOKeychainOptionalDataKeyFullName, this);
  if (fullName && !fullName->empty()) {
    if (auto text = utf8Text(*fullName)) setUserFullName(*text);
  }
}

void SSOIdentityPrivate::loadCachedAccessToken(NFKOAuth2Authentication& auth) {
  auto data = SSOKeychain::optionalDataForKey(kSSOKeychainOptionalDataAccessToken, this);
  if (!data || data->empty()) return;
  // The allowed classes are exactly the ones writeLibraryAccessToken archives: a dictionary
  // holding a string and a date.
  auto root = platform::unarchivedObject(
      *data, {platform::kArchiveDictionaryClass, platform::kArchiveStringClass, platform::kArchiveDateClass});
  const ArchiveObject::Dictionary* cache = root ? root->asDictionary() : nullptr;
  if (!cache) {
    // Another program's damaged cache: drop it and go on without.
    SSOKeychain::removeOptionalDataForKey(kSSOKeychainOptionalDataAccessToken, this);
    return;
  }
  auto token = cache->find(kArchiveAccessToken);
  auto expiry = cache->find(kArchiveExpirationDate);
  const std::string* tokenText = token == cache->end() ? nullptr : token->second.asString();
  std::optional<platform::Date> expiryDate = expiry == cache->end() ? std::nullopt : expiry->second.asDate();
  // A missing, empty or expired token is skipped but left in the keychain, unlike an undecodable
  // cache, which is removed above; an expiry equal to now counts as expired because of the <=
  // test.
  if (!tokenText || tokenText->empty() || !expiryDate || *expiryDate <= platform::Date::now()) return;
  auth.setAccessToken(*tokenText);
  auth.setExpirationDate(expiryDate);
}

std::optional<platform::KeychainItem> SSOIdentityPrivate::keychainItem() const {
  auto auth = auth_.load();
  if (!auth) return std::nullopt;
  auto refreshToken = auth->refreshToken();
  auto email = auth->userEmail();
  auto userID = auth->userID();
  // All three must be non-empty, the same test as hasValidAuth, so no item is formed for an
  // identity that is only half signed in.
  if (!refreshToken || refreshToken->empty() || !email || email->empty() || !userID || userID->empty()) {
    return std::nullopt;
  }
  std::string form = SSOIdentityCredential{*refreshToken, *email, *userID}.formText();
  platform::KeychainItem item;
  // The item's account is the user id, the same value the form text carries.
  item.account = *userID;
  item.data = bytesOf(form);
  return item;
}

void SSOIdentityPrivate::writeLibraryAccessToken() const {
  auto auth = auth_.load();
  if (!auth) return;
  auto token = auth->accessToken();
  auto expiry = auth->expirationDate();
  // The same freshness test as the reader, so an expired token is never written; a token whose
  // expiry passed a second ago is skipped.
  if (!token || token->empty() || !expiry || *expiry <= platform::Date::now()) return;
  auto archive = platform::archivedData(
      ArchiveObject(ArchiveObject::Dictionary{{kArchiveAccessToken, *token}, {kArchiveExpirationDate, *expiry}}));
  if (!archive) return;
  // Writing is best effort: a failed archive or keychain write keeps any older cache and reports
  // nothing to the caller.
  std::optional<platform::Error> ignored;
  (void)SSOKeychain::setOptionalData(*archive, kSSOKeychainOptionalDataAccessToken, this, ignored);
}

std::optional<std::vector<std::string>> SSOIdentityPrivate::serviceBits() const {
  auto data = SSOKeychain::optionalDataForKey(kSSOKeychainOptionalDataServices, this);
  if (!data) return std::nullopt;
  auto root = platform::unarchivedObject(*data, {platform::kArchiveArrayClass, platform::kArchiveStringClass});
  const ArchiveObject::Array* array = root ? root->asArray() : nullptr;
  if (!array) return std::nullopt;
  std::vector<std::string> services;
  for (const auto& element : *array) {
    const std::string* text = element.asString();
    // One non-string element rejects the whole list instead of dropping that element; an empty
    // array gives an empty list, for which identityPropertyForKey answers false for every key.
    if (!text) return std::nullopt;
    services.push_back(*text);
  }
  return services;
}

void SSOIdentityPrivate::saveServiceBits(const std::optional<std::vector<std::string>>& services) const {
  // An empty list still counts as a list: it is stored as an empty array and replaces any earlier
  // services.
  if (!services) return;
  ArchiveObject::Array array(services->begin(), services->end());
  auto archive = platform::archivedData(ArchiveObject(std::move(array)));
  if (!archive) return;
  std::optional<platform::Error> ignored;
  (void)SSOKeychain::setOptionalData(*archive, kSSOKeychainOptionalDataServices, this, ignored);
}
