// The grant: client fields, parameters, answers, persistence and the description.
#include "fetcher/NFKOAuth2Authentication.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/base/json_reader.h"
#include "platform/base/notification_center.h"
#include "platform/base/optional_text.h"

using platform::json::Object;
using platform::json::Value;

namespace {

// Parameter keys. An answer's fields are stored under their own names by
// addParametersFromDictionary, so these are the places where the getters find them;
// persistenceResponseString writes a subset of them back.
constexpr const char* kAccessTokenKey = "access_token";
constexpr const char* kRefreshTokenKey = "refresh_token";
constexpr const char* kCodeKey = "code";
constexpr const char* kAssertionKey = "assertion";
constexpr const char* kRefreshScopeKey = "refreshScope";
constexpr const char* kErrorKey = "error";
constexpr const char* kTokenTypeKey = "token_type";
constexpr const char* kScopeKey = "scope";
constexpr const char* kExpiresInKey = "expires_in";
constexpr const char* kServiceProviderKey = "serviceProvider";
constexpr const char* kUserIDKey = "userID";
constexpr const char* kUserEmailKey = "email";
constexpr const char* kUserEmailIsVerifiedKey = "isVerified";

// The leading integer of a text, as a number written in an answer is read: blanks skipped, an
// optional sign, then digits; 0 when there are none. Saturates instead of overflowing.
std::int64_t leadingInteger(const std::string& text) {
  // For example, "  -12abc" gives -12, " +42" gives 42 and "abc" gives 0.
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  // A '+' is consumed like a '-', so only the '-' makes the result negative.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::int64_t value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    // A value above 922337203685477579 could pass INT64_MAX with one more digit, so the loop stops
    // there. Nineteen 9s already give INT64_MAX, or INT64_MIN after a '-'.
    if (value > (INT64_MAX - 9) / 10) return negative ? INT64_MIN : INT64_MAX;
    value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

}  // namespace

// ---- Creation

NFKOAuth2Authentication::NFKOAuth2Authentication() = default;
NFKOAuth2Authentication::~NFKOAuth2Authentication() = default;

// The grant is owned by a shared_ptr from the start, which self() needs for shared_from_this.
std::shared_ptr<NFKOAuth2Authentication> NFKOAuth2Authentication::make() {
  return std::shared_ptr<NFKOAuth2Authentication>(new NFKOAuth2Authentication());
}

std::shared_ptr<NFKOAuth2Authentication> NFKOAuth2Authentication::authenticationWithServiceProvider(
    std::optional<std::string> serviceProvider, std::optional<platform::Url> tokenURL,
    std::optional<std::string> redirectURI, std::optional<std::string> clientID,
    std::optional<std::string> clientSecret) {
  // Each value goes through its setter, so it is stored under the matching lock; serviceProvider
  // lands in the parameters object, not in a field.
  auto auth = make();
  auth->setServiceProvider(std::move(serviceProvider));
  auth->setTokenURL(std::move(tokenURL));
  auth->setRedirectURI(std::move(redirectURI));
  auth->setClientID(std::move(clientID));
  auth->setClientSecret(std::move(clientSecret));
  return auth;
}

// Valid only for an object owned by a shared_ptr, as make() ensures; used to name the grant in the
// refresh-token notification.
std::shared_ptr<NFKOAuth2Authentication> NFKOAuth2Authentication::self() {
  return std::static_pointer_cast<NFKOAuth2Authentication>(shared_from_this());
}

// ---- Fields

#define NFK_OAUTH2_FIELD(Type, getter, setter, member)                   \
  Type NFKOAuth2Authentication::getter() const {                          \
    std::lock_guard lock(fieldsMutex_);                                   \
    return member;                                                        \
  }                                                                       \
  void NFKOAuth2Authentication::setter(Type value) {                      \
    std::lock_guard lock(fieldsMutex_);                                   \
    member = std::move(value);                                            \
  }

// Each getter returns a copy taken under fieldsMutex_, so no caller holds a reference into state
// that another thread may replace.
NFK_OAUTH2_FIELD(std::optional<std::string>, clientID, setClientID, clientID_)
NFK_OAUTH2_FIELD(std::optional<std::string>, clientSecret, setClientSecret, clientSecret_)
NFK_OAUTH2_FIELD(std::optional<std::string>, redirectURI, setRedirectURI, redirectURI_)
NFK_OAUTH2_FIELD(std::optional<platform::Url>, tokenURL, setTokenURL, tokenURL_)
NFK_OAUTH2_FIELD(std::optional<platform::Date>, expirationDate, setExpirationDate, expirationDate_)
NFK_OAUTH2_FIELD(std::optional<std::string>, authorizationTokenKey, setAuthorizationTokenKey, authorizationTokenKey_)
NFK_OAUTH2_FIELD(NFKOAuth2StringDictionary, additionalTokenRequestParameters, setAdditionalTokenRequestParameters,
                 additionalTokenRequestParameters_)
using NFKOAuth2GrantTypeParameters = std::map<std::string, NFKOAuth2StringDictionary>;
NFK_OAUTH2_FIELD(NFKOAuth2GrantTypeParameters, additionalGrantTypeRequestParameters,
                 setAdditionalGrantTypeRequestParameters, additionalGrantTypeRequestParameters_)
NFK_OAUTH2_FIELD(std::any, userData, setUserData, userData_)

#undef NFK_OAUTH2_FIELD

std::shared_ptr<NFKSessionFetcher> NFKOAuth2Authentication::refreshFetcher() const {
  // Guarded by queueMutex_, not by fieldsMutex_ as the other fields are.
  std::lock_guard lock(queueMutex_);
  return refreshFetcher_;
}

void NFKOAuth2Authentication::setProperty(std::any value, const std::string& key) {
  std::lock_guard lock(fieldsMutex_);
  // An empty any removes the key, so propertyForKey then returns an empty any, as for a key never
  // set.
  if (!value.has_value()) {
    properties_.erase(key);
  } else {
    properties_[key] = std::move(value);
  }
}

std::any NFKOAuth2Authentication::propertyForKey(const std::string& key) const {
  std::lock_guard lock(fieldsMutex_);
  auto it = properties_.find(key);
  return it == properties_.end() ? std::any() : it->second;
}

std::optional<bool> NFKOAuth2Authentication::shouldAuthorizeAllRequests() {
  std::lock_guard lock(fieldsMutex_);
  return shouldAuthorizeAllRequests_;
}

// Always reports success.
bool NFKOAuth2Authentication::setShouldAuthorizeAllRequests(bool value) {
  std::lock_guard lock(fieldsMutex_);
  shouldAuthorizeAllRequests_ = value;
  return true;
}

std::optional<std::shared_ptr<NFKSessionFetcherServiceProtocol>> NFKOAuth2Authentication::fetcherService() {
  std::lock_guard lock(fieldsMutex_);
  // The service is held weakly, so the grant does not keep it alive. Once the service is gone, the
  // pointer returned is null while the optional itself still holds a value.
  return fetcherService_.lock();
}

bool NFKOAuth2Authentication::setFetcherService(const std::shared_ptr<NFKSessionFetcherServiceProtocol>& service) {
  std::lock_guard lock(fieldsMutex_);
  fetcherService_ = service;
  return true;
}

// ---- Parameters

Object NFKOAuth2Authentication::parameters() const {
  std::lock_guard lock(parametersMutex_);
  return parameters_;
}

std::optional<Value> NFKOAuth2Authentication::parameterForKey(std::string_view key) const {
  std::lock_guard lock(parametersMutex_);
  // The value is copied before the lock is released, because the pointer into parameters_ could
  // dangle once another thread writes.
  const Value* value = parameters_.find(key);
  if (!value) return std::nullopt;
  return *value;
}

void NFKOAuth2Authentication::setParameter(std::optional<Value> value, const std::string& key) {
  std::lock_guard lock(parametersMutex_);
  if (value) {
    parameters_.set(key, std::move(*value));
  } else {
    parameters_.erase(key);
  }
}

// Keys in the dictionary overwrite stored ones and absent keys are kept, so an answer without
// refresh_token keeps the refresh token already held.
void NFKOAuth2Authentication::addParametersFromDictionary(const Object& dictionary) {
  std::lock_guard lock(parametersMutex_);
  for (const auto& [key, value] : dictionary) parameters_.set(key, value);
}

std::optional<std::string> NFKOAuth2Authentication::stringParameter(std::string_view key) const {
  std::lock_guard lock(parametersMutex_);
  const Value* value = parameters_.find(key);
  // A value of another type, such as a numeric expires_in, makes the string getters return
  // nothing.
  if (!value || !value->string()) return std::nullopt;
  return *value->string();
}

void NFKOAuth2Authentication::setStringParameter(std::optional<std::string> value, const std::string& key) {
  setParameter(value ? std::optional<Value>(Value(std::move(*value))) : std::nullopt, key);
}

// These pairs read and write parameters_, not fields, so their values arrive with answers and are
// cleared, in part, by reset().
#define NFK_OAUTH2_STRING_PARAMETER(getter, setter, key)                                                   \
  std::optional<std::string> NFKOAuth2Authentication::getter() const { return stringParameter(key); }      \
  void NFKOAuth2Authentication::setter(std::optional<std::string> value) { setStringParameter(std::move(value), key); }

NFK_OAUTH2_STRING_PARAMETER(accessToken, setAccessToken, kAccessTokenKey)
NFK_OAUTH2_STRING_PARAMETER(refreshToken, setRefreshToken, kRefreshTokenKey)
NFK_OAUTH2_STRING_PARAMETER(code, setCode, kCodeKey)
NFK_OAUTH2_STRING_PARAMETER(assertion, setAssertion, kAssertionKey)
NFK_OAUTH2_STRING_PARAMETER(refreshScope, setRefreshScope, kRefreshScopeKey)
NFK_OAUTH2_STRING_PARAMETER(errorString, setErrorString, kErrorKey)
NFK_OAUTH2_STRING_PARAMETER(tokenType, setTokenType, kTokenTypeKey)
NFK_OAUTH2_STRING_PARAMETER(scope, setScope, kScopeKey)
NFK_OAUTH2_STRING_PARAMETER(serviceProvider, setServiceProvider, kServiceProviderKey)
NFK_OAUTH2_STRING_PARAMETER(userID, setUserID, kUserIDKey)
NFK_OAUTH2_STRING_PARAMETER(userEmail, setUserEmail, kUserEmailKey)
NFK_OAUTH2_STRING_PARAMETER(userEmailIsVerified, setUserEmailIsVerified, kUserEmailIsVerifiedKey)

#undef NFK_OAUTH2_STRING_PARAMETER

std::optional<std::string> NFKOAuth2Authentication::userEmail() {
  // as_const selects the const overload; without it the call would resolve to this function and
  // recurse.
  return std::as_const(*this).userEmail();
}

std::optional<std::int64_t> NFKOAuth2Authentication::expiresIn() const {
  auto value = parameterForKey(kExpiresInKey);
  if (!value) return std::nullopt;
  // The int64 read comes first. A value it refuses that uint64 accepts is taken as INT64_MAX.
  if (auto integer = value->int64()) return *integer;
  if (value->uint64()) return INT64_MAX;
  if (auto number = value->doubleValue()) {
    // Bounds a little inside ±2^63 keep the cast below in range; 3599.9 truncates to 3599.
    if (*number >= 9.2e18) return INT64_MAX;
    if (*number <= -9.2e18) return INT64_MIN;
    return static_cast<std::int64_t>(*number);
  }
  // A text lifetime, as string answers give it, is read by leadingInteger, so "3600" gives 3600.
  if (const std::string* text = value->string()) return leadingInteger(*text);
  return std::nullopt;
}

void NFKOAuth2Authentication::setExpiresIn(std::optional<std::int64_t> value) {
  setParameter(value ? std::optional<Value>(Value(*value)) : std::nullopt, kExpiresInKey);
  // The date is recomputed from now, so it counts from this call.
  updateExpirationDate();
}

void NFKOAuth2Authentication::updateExpirationDate() {
  // A lifetime an answer gives is believed up to a year, so that no answer makes an absurd date.
  constexpr std::int64_t kLongestLifetime = 365LL * 24 * 3600;
  auto seconds = expiresIn();
  std::optional<platform::Date> expiry;
  // 0, a negative or a missing lifetime gives no expiry.
  if (seconds && *seconds > 0) {
    // For example, expires_in 3600 gives now + 3600 s, while 1000000000 is capped at 31536000 s.
    expiry = platform::Date::now().addingSeconds(static_cast<double>(std::min(*seconds, kLongestLifetime)));
  }
  setExpirationDate(expiry);
}

std::optional<std::string> NFKOAuth2Authentication::authorizationToken() const {
  auto key = authorizationTokenKey();
  // When authorizationTokenKey is set, that parameter's string is used instead of the access
  // token, and a non-string value there gives nothing.
  return key ? stringParameter(*key) : accessToken();
}

bool NFKOAuth2Authentication::canAuthorizeNow() const {
  auto token = refreshToken();
  // A stored refresh token is checked alone, even if an access token is held; the fallback to the
  // access token happens only when no refresh token is stored.
  if (!token) token = authorizationToken();
  return platform::hasText(token);
}

// ---- Answers

void NFKOAuth2Authentication::setKeysForResponseDictionary(const Object& dictionary) {
  const Value* newAccessToken = dictionary.find(kAccessTokenKey);
  // A new token or code clears the old lifetime first, so a lifetime from an earlier answer is not
  // applied to the new token.
  if (newAccessToken || dictionary.contains(kCodeKey)) setParameter(std::nullopt, kExpiresInKey);
  bool refreshTokenChanged = false;
  if (const Value* newRefreshToken = dictionary.find(kRefreshTokenKey)) {
    auto present = refreshToken();
    // Compared before the merge, which would make the two equal. Stored "abc" with incoming "abc"
    // gives false; incoming "def", no stored token, or a non-string incoming value gives true.
    refreshTokenChanged = !present || !newRefreshToken->string() || *newRefreshToken->string() != *present;
  }
  addParametersFromDictionary(dictionary);
  updateExpirationDate();
  // An access token without a lifetime would otherwise count as expiring at once, and every request
  // would fetch a new one.
  if (newAccessToken && newAccessToken->string() && !newAccessToken->string()->empty() && !expirationDate()) {
    setExpirationDate(platform::Date::now().addingSeconds(kNFKOAuth2DefaultAccessTokenLifetime));
  }
  // Posted after every value is updated, so observers read the new state.
  if (refreshTokenChanged) platform::NotificationCenter::defaultCenter().post(kNFKOAuth2RefreshTokenChanged, self());
}

void NFKOAuth2Authentication::setKeysForResponseDictionary(const NFKOAuth2StringDictionary& dictionary) {
  Object object;
  // Every value becomes a string, so expires_in arrives as text and expiresIn parses it with
  // leadingInteger.
  for (const auto& [key, value] : dictionary) object.set(key, Value(value));
  setKeysForResponseDictionary(object);
}

void NFKOAuth2Authentication::setKeysForResponseString(std::string_view responseString) {
  // An answer that cannot be parsed leaves every value unchanged.
  if (auto dictionary = dictionaryWithResponseString(responseString)) setKeysForResponseDictionary(*dictionary);
}

void NFKOAuth2Authentication::setKeysForResponseJSONData(const platform::Bytes& data) {
  if (auto object = dictionaryWithJSONData(data)) setKeysForResponseDictionary(*object);
}

// ---- Persistence

std::string NFKOAuth2Authentication::persistenceResponseString() const {
  NFKOAuth2StringDictionary dictionary;
  auto add = [&](const char* key, const std::optional<std::string>& value) {
    if (value) dictionary[key] = *value;
  };
  auto refresh = refreshToken();
  // The access token is written only when no refresh token is held; expiry, token type and error
  // are never written.
  add(kRefreshTokenKey, refresh);
  if (!refresh) add(kAccessTokenKey, accessToken());
  add(kServiceProviderKey, serviceProvider());
  add(kUserIDKey, userID());
  add(kUserEmailKey, userEmail());
  add(kUserEmailIsVerifiedKey, userEmailIsVerified());
  add(kScopeKey, scope());
  return encodedQueryParametersForDictionary(dictionary);
}

void NFKOAuth2Authentication::setKeysForPersistenceResponseString(std::string_view persistenceString) {
  // Restoring goes through the answer path. A restored access token without a lifetime gets the
  // default one, and a restored refresh token that differs from the held one posts the change
  // notification.
  setKeysForResponseString(persistenceString);
}

void NFKOAuth2Authentication::reset() {
  {
    std::lock_guard lock(parametersMutex_);
    // Service provider, user ID, scope, token type and refresh scope survive a reset, and no
    // notification is posted.
    for (const char* key : {kCodeKey, kAccessTokenKey, kRefreshTokenKey, kAssertionKey, kExpiresInKey, kErrorKey,
                            kUserEmailKey, kUserEmailIsVerifiedKey}) {
      parameters_.erase(key);
    }
  }
  // The two locks are taken one after the other, never nested.
  std::lock_guard lock(fieldsMutex_);
  expirationDate_.reset();
  authorizationTokenKey_.reset();
}

// ---- Description

std::string NFKOAuth2Authentication::description() const {
  char address[32];
  // A pointer printed with "%p" fits in 32 bytes.
  std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
  std::string pairs;
  auto add = [&](const char* name, const std::string& shown) {
    if (!pairs.empty()) pairs += ", ";
    pairs += name;
    pairs += '=';
    pairs += shown;
  };
  // Secrets show only that they are set.
  if (accessToken()) add("accessToken", "(set)");
  if (refreshToken()) add("refreshToken", "(set)");
  if (code()) add("code", "(set)");
  if (assertion()) add("assertion", "(set)");
  if (auto expiry = expirationDate()) add("expirationDate", "\"" + expiry->description() + "\"");
  // The error text is shown as received, unlike the tokens above.
  if (auto error = errorString()) add("errorString", "\"" + *error + "\"");
  return std::string("NFKOAuth2Authentication ") + address + ": {" + pairs + "}";
}
