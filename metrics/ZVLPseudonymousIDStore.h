// The pseudonymous id of the maker's apps: kept in the shared app-group defaults, sent as the "NID"
// cookie of event-log uploads and learnt from their responses. Off unless the process calls
// enable(), which nothing in the extensions does: until then every operation does nothing and the
// id is absent.
//
// Any thread: the flag is atomic and the defaults are thread-safe.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace platform {
class UserDefaults;
class UrlRequest;
class HttpUrlResponse;
}  // namespace platform

inline constexpr const char* kZVLPseudonymousIDKey = "com.zantor.common.pseudonymous";

class ZVLPseudonymousIDStore {
 public:
  // Turns the store on for the rest of the process.
  static void enable();
  static bool isEnabled();
  // Made once with the shared app-group name and its defaults.
  static const std::shared_ptr<ZVLPseudonymousIDStore>& sharedInstance();

  ZVLPseudonymousIDStore(std::string applicationGroupName, std::shared_ptr<platform::UserDefaults> sharedStorage);

  const std::string& applicationGroupName() const { return applicationGroupName_; }
  const std::shared_ptr<platform::UserDefaults>& sharedStorage() const { return sharedStorage_; }

  std::optional<std::string> pseudonymousID() const;
  // Stores the id, or removes it when given nothing.
  void setPseudonymousID(const std::optional<std::string>& pseudonymousID);
  // Sets "Cookie: NID=<id>" (an empty id when there is none), replacing an earlier Cookie field.
  void updateRequestWithPseudonymousID(platform::UrlRequest& request) const;
  // Stores the value of each "NID" cookie the response sets (the last wins); answers the id now stored.
  std::optional<std::string> setPseudonymousIDFromResponse(const platform::HttpUrlResponse& response);

 private:
  std::string applicationGroupName_;
  std::shared_ptr<platform::UserDefaults> sharedStorage_;
};
