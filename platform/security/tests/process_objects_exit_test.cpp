// Digests and the keychain stay usable while the program exits: a worker still running then hashes
// an upload or stores a token (see exit_test_support.h).
#include <gtest/gtest.h>

#include <string_view>

#include "platform/base/tests/exit_test_support.h"
#include "platform/security/digest.h"
#include "platform/security/keychain.h"

namespace platform {
namespace {

const test_support::UseAfterStaticsCase kSecurityObjectCases[] = {
    {"OpenSSL's digests", [] { (void)sha256(std::string_view("an upload's bytes")); }},
    // Only the object is used: nothing is read or written.
    {"the process's keychain", [] { (void)Keychain::shared()->settings().directory.string(); }},
};

TEST(ProcessObjectsAtExit, DigestsAndTheKeychainServeThreadsStillRunningWhileTheProgramExits) {
  for (const auto& useCase : kSecurityObjectCases) test_support::expectUsableAfterTheStaticsWent(useCase);
}

}  // namespace
}  // namespace platform
