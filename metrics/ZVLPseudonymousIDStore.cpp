/*
 * Stores the pseudonymous id under one defaults key, behind a process-wide atomic flag that
 * enable() sets and nothing here clears. The shared instance is built once from the app-group name
 * and the common defaults. Requests carry the id as a Cookie header. Responses are scanned for NID
 * cookies, and each one goes through setPseudonymousID, so it writes and synchronises the
 * defaults.
 */
#include "metrics/ZVLPseudonymousIDStore.h"

#include <atomic>

#include "metrics/ZVLAppGroups.h"
#include "platform/base/user_defaults.h"
#include "platform/net/http_cookie.h"
#include "platform/net/url_request.h"
#include "platform/net/url_response.h"

namespace {
std::atomic<bool> gEnabled{false};
}

void ZVLPseudonymousIDStore::enable() { gEnabled = true; }
bool ZVLPseudonymousIDStore::isEnabled() { return gEnabled; }

const std::shared_ptr<ZVLPseudonymousIDStore>& ZVLPseudonymousIDStore::sharedInstance() {
  // Never destroyed: the event-log queue uses it on its own thread, also while the program exits.
  static const auto* store = new std::shared_ptr<ZVLPseudonymousIDStore>(
      std::make_shared<ZVLPseudonymousIDStore>(ZVLAppGroups::sharedAppGroupName(), zantorCommonDefaults()));
  return *store;
}

ZVLPseudonymousIDStore::ZVLPseudonymousIDStore(std::string applicationGroupName,
                                               std::shared_ptr<platform::UserDefaults> sharedStorage)
    : applicationGroupName_(std::move(applicationGroupName)), sharedStorage_(std::move(sharedStorage)) {}

std::optional<std::string> ZVLPseudonymousIDStore::pseudonymousID() const {
  // Without storage the store answers nothing, just as a disabled store does.
  if (!isEnabled() || !sharedStorage_) return std::nullopt;
  return sharedStorage_->stringForKey(kZVLPseudonymousIDKey);
}

void ZVLPseudonymousIDStore::setPseudonymousID(const std::optional<std::string>& pseudonymousID) {
  if (!isEnabled() || !sharedStorage_) return;
  if (pseudonymousID) {
    sharedStorage_->setObject(platform::PropertyList(*pseudonymousID), kZVLPseudonymousIDKey);
  } else {
    sharedStorage_->removeObjectForKey(kZVLPseudonymousIDKey);
  }
  sharedStorage_->synchronize();
}

void ZVLPseudonymousIDStore::updateRequestWithPseudonymousID(platform::UrlRequest& request) const {
  if (!isEnabled()) return;
  // The flag is checked first, so a disabled store adds no Cookie field at all and leaves any
  // existing one in place.
  request.setValueForHttpHeaderField("NID=" + pseudonymousID().value_or(""), "Cookie");
}

std::optional<std::string> ZVLPseudonymousIDStore::setPseudonymousIDFromResponse(
    const platform::HttpUrlResponse& response) {
  if (!isEnabled()) return std::nullopt;
  for (const platform::HttpCookie& cookie :
       platform::HttpCookie::cookiesWithResponseHeaderFields(response.allHeaderFields(), response.url())) {
    // Each NID cookie is written and synchronised in turn, so with two of them the second
    // overwrites the first. A response with none leaves the stored id unchanged and returns it.
    if (cookie.name() == "NID") setPseudonymousID(cookie.value());
  }
  return pseudonymousID();
}
