/*
 * Tells whether the device has a passcode by adding a probe item the keychain accepts only when a
 * passcode is set, and maps the add's status to YES, NO or UNCHECKED. A probe that was added, or
 * one found left over, is deleted again so each call adds it anew.
 */
#include "SSOAuth/SSOPasscodeStatus.h"

#include "SSOAuth/SSOKeychain.h"
#include "fetcher/NFKLogger.h"

namespace {

constexpr const char* kProbeService = "SSOPasscodeStatus_KeychainService";
constexpr const char* kProbeAccount = "SSOPasscodeStatus_KeychainAccount";
constexpr const char* kProbeText = "Has passcode set?";

enum : std::uint64_t { kUnchecked = 0, kYes = 1, kNo = 2 };

}  // namespace

std::string SSOPasscodeStatus::passcodeStatus() {
  platform::KeychainItem probe;
  probe.service = kProbeService;
  probe.account = kProbeAccount;
  probe.data = platform::Bytes(kProbeText, kProbeText + std::char_traits<char>::length(kProbeText));
  probe.accessible = platform::KeychainAccessibility::WhenPasscodeSetThisDeviceOnly;
  platform::KeychainStatus status = SSOKeychain::secItemAdd(probe, nullptr);
  std::uint64_t result = kUnchecked;
  if (status == platform::kKeychainSuccess) {
    deleteKeychainSecret();
    result = kYes;
  } else if (status == platform::kKeychainAuthFailed || status == platform::kKeychainDecode) {
    result = kNo;
  } else if (status == platform::kKeychainDuplicateItem) {
    // The stale probe is removed so the next call can add it, but this call still answers
    // UNCHECKED.
    deleteKeychainSecret();  // a probe left behind earlier
  } else {
    NFKLogger::sharedLogger()->logFuncError(__func__, "Error: Unable to determine passcode status: %d", static_cast<int>(status));
  }
  return passcodeStatusString(result);
}

void SSOPasscodeStatus::deleteKeychainSecret() {
  platform::KeychainQuery query;
  query.service = kProbeService;
  query.account = kProbeAccount;
  // The delete names the keychain's default access group.
  query.accessGroup = platform::Keychain::shared()->settings().defaultAccessGroup;
  (void)SSOKeychain::secItemDelete(query);
}

std::string SSOPasscodeStatus::passcodeStatusString(std::uint64_t status) {
  switch (status) {
    case kYes:
      return "YES";
    case kNo:
      return "NO";
    default:
      return "UNCHECKED";
  }
}
