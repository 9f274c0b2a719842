// Shared pieces of the sign-in screens' tests: the test program's main bundle (the kit's resources,
// the dialogs' bundle and the sign-in bundle with its images and texts), a keychain of the test's
// own with a sign-in service over it, and account identities made on the spot.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "SSOAuth/SSOProfileSource.h"
#include "SSOAuth/SSOService.h"
#include "SSOAuth/tests/SSOTestSupport.h"
#include "uikit/Core/tests/KitTestSupport.h"

namespace ssoui_test {

// A service over an empty keychain (its profile source has nothing to refresh), and identities
// that the service does not know.
class ServiceTest : public ssotest::KeychainTest {
 protected:
  void SetUp() override {
    configuration_->setShortAppName(std::string("Vell"));
    service_ = SSOService::make(configuration_);
    kit_test::turn();
  }
  void TearDown() override { service_.reset(); }

  std::shared_ptr<SSOIdentityPrivate> account(const std::string& userID, const std::string& email,
                                              std::optional<std::string> name) {
    auto identity = signedIn(userID, email, "refresh-" + userID);
    identity->setUserFullName(std::move(name));
    return identity;
  }
  const std::shared_ptr<SSOProfileSource>& source() const { return service_->profileSource(); }

  std::shared_ptr<SSOService> service_;
};

inline bool samePixels(const platform::ui::UiImage& image, const SSOImage& expected) {
  return expected && image.bitmap()->pixels() == expected->pixels();
}

}  // namespace ssoui_test
