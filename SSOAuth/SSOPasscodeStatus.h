// Whether the device has a passcode, probed with a throw-away keychain item that may only be added
// when one is set. Class operations only; any thread.
#pragma once

#include <cstdint>
#include <string>

class SSOPasscodeStatus {
 public:
  // "YES", "NO" or "UNCHECKED" (the probe could not tell).
  static std::string passcodeStatus();
  // Removes the probe item; the status is ignored.
  static void deleteKeychainSecret();
  // 0 "UNCHECKED", 1 "YES", 2 "NO".
  static std::string passcodeStatusString(std::uint64_t status);
};
