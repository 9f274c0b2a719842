// The extensions' auth manager hands its scopes to authorisations that may finish on a thread still
// running while the program exits (see exit_test_support.h).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "Extensions/NTRExtensionsAuthManager.h"
#include "platform/base/tests/exit_test_support.h"

namespace {

void askForTheScopes() {
  // Made once, as each extension makes one: the manager sets the process's scopes. No keychain is
  // read: the folder named does not exist.
  static const bool made = [] {
    ::setenv("VELL_KEYCHAIN_DIR", "/nonexistent-vell-keychains", 1);
    return std::make_shared<NTRExtensionsAuthManager>() != nullptr;
  }();
  if (!made || NTRExtensionsAuthManager::oauthScopes().empty()) std::_Exit(3);
}

TEST(ExtensionsProcessObjectsAtExit, TheScopesServeAuthorisationsEndingWhileTheProgramExits) {
  platform::test_support::expectUsableAfterTheStaticsWent({"the OAuth scopes", askForTheScopes});
}

}  // namespace
