// The stage of the account selector's tests: the stand-in account provider with three accounts,
// sign-in services over the first 0, 1 or 3 of them (their profiles fetched once at start), an
// owner that records every message and answers as the test sets, and the selector shown alone in
// a 320 x 480 window.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SSOAuth/Interface/SSOAccountSelectorViewController.h"
#include "SSOAuth/Interface/SSOActionContentView.h"
#include "SSOAuth/Interface/SSOSingleAppSignOutContentView.h"
#include "SSOAuth/SSOKeychain.h"
#include "SSOAuth/tests/SSOTestSupport.h"
#include "platform/base/image.h"
#include "platform/ui/window/window.h"
#include "uikit/Core/tests/KitTestSupport.h"
#include "uikit/Dialogs/ZANAlertView.h"

namespace ssoui_test {

using Identity = std::shared_ptr<SSOIdentityPrivate>;

inline std::string nameOf(const Identity& identity) {
  return identity ? identity->userEmail().value_or("?").substr(0, identity->userEmail().value_or("?").find('@'))
                  : std::string("none");
}

// The screen of the pictures: a 320 x 480 point phone at scale 2. Set before the fixture's window.
class PictureScreen {
 public:
  // The last argument 1 overwrites any earlier value. These must be set before the fixture makes
  // its window.
  PictureScreen() {
    ::setenv("VELL_SCREEN_SCALE", "2", 1);
    ::setenv("VELL_SCREEN_SIZE", "320x480", 1);
  }
  // The variables are removed so later tests do not inherit the picture screen.
  ~PictureScreen() {
    ::unsetenv("VELL_SCREEN_SCALE");
    ::unsetenv("VELL_SCREEN_SIZE");
  }
};

// A 40 x 40 picture of four coloured quarters, as the provider's profile photo.
inline std::string quartersPNG() {
  // Four bytes per pixel, 40 x 40 pixels: 6400 bytes in all, row by row.
  std::vector<std::uint8_t> pixels;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      // Exactly one of the four branches below matches each pixel, so the buffer grows by four
      // bytes every time.
      const bool left = x < 20, top = y < 20;
      if (top && left) pixels.insert(pixels.end(), {219, 68, 55, 255});
      if (top && !left) pixels.insert(pixels.end(), {76, 144, 249, 255});
      if (!top && left) pixels.insert(pixels.end(), {15, 157, 88, 255});
      if (!top && !left) pixels.insert(pixels.end(), {244, 180, 0, 255});
    }
  // The encoded PNG bytes are copied into a string, the form the provider's setPicture takes.
  auto png = platform::Image::fromPremultipliedRGBA({40, 40}, pixels)->pngData();
  return std::string(png->begin(), png->end());
}

// The owner writes one short line to `log` for each logged delegate message, in call order. Tests
// compare that log with the strings they expect.
class RecordingOwner : public SSOAccountSelectorDelegate {
 public:
  // Logged as "add (section,item)", the index path of the tapped add row.
  void accountSelectorAddAccountButtonDidTap(SSOAccountSelectorViewController&, platform::ui::IndexPath path) override {
    log.push_back("add (" + std::to_string(path.section) + "," + std::to_string(path.item()) + ")");
  }
  void accountSelectorDidSwitchFromIdentity(SSOAccountSelectorViewController&, Identity from, Identity to,
                                            std::function<void(bool)> completion) override {
    log.push_back("switch " + nameOf(from) + " to " + nameOf(to));
    // With an answer set, the switch completes at once with it. With switchAnswer cleared to
    // nullopt, the completion is kept in switchCompletions for the test to call later.
    if (switchAnswer) {
      completion(*switchAnswer);
    } else {
      switchCompletions.push_back(std::move(completion));
    }
  }
  void accountSelectorDidSwitchFromIdentities(SSOAccountSelectorViewController&, const Identities& from,
                                              const Identities& to) override {
    log.push_back("selection " + names(from) + " to " + names(to));
  }
  // The callback is stored and never answered here, so the removal stays pending until a test
  // calls it from `removals`.
  void accountSelectorRemoveIdentity(SSOAccountSelectorViewController&, Identity identity,
                                     std::function<void(std::optional<platform::Error>)> callback) override {
    log.push_back("remove " + nameOf(identity));
    removals.push_back(std::move(callback));
  }
  // Each question is counted. An identity with no verdict is accepted with no title or annotation.
  // An identity with a verdict, keyed by nameOf (for example "ben"), gets that verdict with the
  // title "Title" and the stored annotation.
  void accountSelectorFilterIdentity(SSOAccountSelectorViewController&, Identity identity, SSOProfilePtr,
                                     SSOAccountFilterCallback callback) override {
    ++filterQuestions;
    auto verdict = verdicts.find(nameOf(identity));
    if (verdict == verdicts.end()) {
      callback(identity, kSSOAccountFilterVerdictAccept, std::nullopt, std::nullopt);
    } else {
      callback(identity, verdict->second.first, std::string("Title"), verdict->second.second);
    }
  }
  void accountSelectorDidCancelWithIdentity(SSOAccountSelectorViewController&, Identity identity) override {
    log.push_back("cancel " + nameOf(identity));
  }
  void accountSelectorWillDismissWithSelectedIdentity(SSOAccountSelectorViewController&, Identity identity) override {
    log.push_back("willDismiss " + nameOf(identity));
  }
  void accountSelectorDidCancelIdentityRemoval(SSOAccountSelectorViewController&) override {
    log.push_back("removalCancelled");
  }
  // Alerts are kept so a test can reach the dialog the selector asked to show.
  void accountSelectorShowAlertView(SSOAccountSelectorViewController&, const std::shared_ptr<ZANAlertView>& alert) override {
    log.push_back("alert");
    alerts.push_back(alert);
  }
  void accountSelectorManageAccountButtonDidTap(SSOAccountSelectorViewController&) override { log.push_back("manage"); }

  // Names in brackets separated by spaces, for example "[ada ben]"; an empty list gives "[]".
  static std::string names(const Identities& identities) {
    std::string text = "[";
    for (const auto& identity : identities) {
      // A space goes in only once a name follows the opening bracket.
      if (text.size() > 1) text += ' ';
      text += nameOf(identity);
    }
    return text + "]";
  }

  std::vector<std::string> log;
  // Starts as true, so every switch is accepted at once unless a test changes it.
  std::optional<bool> switchAnswer = true;
  std::vector<std::function<void(bool)>> switchCompletions;
  std::vector<std::function<void(std::optional<platform::Error>)>> removals;
  std::vector<std::shared_ptr<ZANAlertView>> alerts;
  std::map<std::string, std::pair<std::int64_t, std::optional<std::string>>> verdicts;
  int filterQuestions = 0;
};

class SelectorTest : public ssotest::ProviderTest {
 protected:
  // The clock runs on manual time from 1000. Ben (1002) and Cleo (1003) are added to the provider.
  // accounts_ holds identity_ followed by signed-in identities for both, each with a refresh token
  // issued for the library client ID and login scope.
  void SetUp() override {
    ProviderTest::SetUp();
    configuration_->setShortAppName(std::string("Vell"));
    kit_test::clock().useManualTime(1000);
    provider_->addAccount({"1002", "ben@zmail.com", true, "Ben"});
    provider_->addAccount({"1003", "cleo@zmail.com", true, "Cleo"});
    accounts_ = {identity_,
                 signedIn("1002", "ben@zmail.com",
                          provider_->issueRefreshToken(configuration_->libraryClientID(), "1002", kSSOLoginScope)),
                 signedIn("1003", "cleo@zmail.com",
                          provider_->issueRefreshToken(configuration_->libraryClientID(), "1003", kSSOLoginScope))};
  }
  // The window loses its root and is hidden before release. The services are dropped next, and
  // only then does the clock go back to real time and the base tear down.
  void TearDown() override {
    if (window_) {
      window_->setRootViewController(nullptr);
      window_->setHidden(true);
    }
    window_.reset();
    services_.clear();
    kit_test::clock().advance(0);
    kit_test::clock().useRealTime();
    ProviderTest::TearDown();
  }

  // A service over the first `count` accounts (written into the keychain as needed), with their
  // profiles fetched and full names set.
  std::shared_ptr<SSOService> serviceWith(std::size_t count) {
    // written_ makes keychain writes cumulative across calls, so serviceWith(1) then
    // serviceWith(3) writes only the second and third accounts. Asking for fewer than already
    // written writes nothing, and the count check below then fails. Counts must therefore never go
    // down within a test.
    for (; written_ < count; ++written_) {
      std::optional<platform::Error> error;
      EXPECT_TRUE(SSOKeychain::writeIdentity(*accounts_[written_], error));
    }
    auto service = SSOService::make(configuration_);
    const auto identities = service->identities();
    EXPECT_EQ(identities.size(), count);
    const auto source = service->profileSource();
    // Waits, giving up after 20, until every identity has a cached profile that is not stale.
    EXPECT_TRUE(platform::runMainLoopUntil([&] {
      for (const auto& [id, identity] : identities) {
        auto profile = source->cachedProfileForIdentity(identity);
        if (!profile || source->isStaleProfile(profile)) return false;
      }
      return true;
    }, 20));
    // The provider's names: a profile update that sets the full name changes nothing.
    const char* names[] = {"Ada", "Ben", "Cleo"};
    for (const auto& identity : service->identitiesSortedForDisplay())
      identity->setUserFullName(std::string(names[identity->userID() == "1001" ? 0 : identity->userID() == "1002" ? 1 : 2]));
    // Kept in services_ so the service outlives the test body until TearDown clears it.
    services_.push_back(service);
    return service;
  }

  // A service over the first `count` accounts whose profile photos (four coloured quarters) are
  // loaded.
  std::shared_ptr<SSOService> serviceWithPictures(std::size_t count) {
    // The picture is set on the provider before the service is made, so the profiles fetched in
    // serviceWith carry it.
    provider_->setPicture(quartersPNG());
    auto service = serviceWith(count);
    const auto source = service->profileSource();
    // Waits, giving up after 20, until every listed identity has a default-size profile image.
    EXPECT_TRUE(platform::runMainLoopUntil([&] {
      for (const auto& identity : service->identitiesSortedForDisplay())
        if (!source->defaultSizeProfileImageForIdentity(identity)) return false;
      return true;
    }, 20));
    return service;
  }

  // The selector as the root of a visible window, loaded and laid out.
  void show(const std::shared_ptr<SSOAccountSelectorViewController>& selector) {
    // The window is made once per test and reused by later calls to show.
    if (!window_) {
      window_ = std::make_shared<platform::ui::Window>(platform::ui::Rect{0, 0, 320, 480});
      window_->makeKeyAndVisible();
    }
    window_->setRootViewController(selector);
    settle();
  }
  // Lays out, lets half a second pass, then lays out again, so work started by the first layout is
  // drawn. Both layouts are skipped when no window exists.
  void settle() {
    if (window_) window_->layoutIfNeeded();
    kit_test::wait(0.5);
    if (window_) window_->layoutIfNeeded();
  }

  // The rows by section: A account, + add, M manage, S sign-out, sections joined by " | ".
  static std::string layout(SSOAccountSelectorViewController& selector) {
    std::string text;
    const auto& model = selector.model();
    for (int section = 0; model && section < model->numberOfSections(); ++section) {
      if (section) text += " | ";
      for (int item = 0; item < model->numberOfItemsInSection(section); ++item) {
        auto object = model->itemAtIndexPath(platform::ui::IndexPath::forItem(item, section));
        if (std::dynamic_pointer_cast<SSOIdentityContentViewObject>(object)) {
          text += "A";
        } else if (object == nullptr) {
          text += "?";
        } else if (dynamic_cast<SSOActionContentViewObject*>(object.get())) {
          auto* action = static_cast<SSOActionContentViewObject*>(object.get());
          // An action row counts as the add row only by its accessibility identifier. Any other
          // action row is written "M", and any other non-null object "S".
          text += action->accessibilityIdentifier() == std::string("kSSOAccessibilityIdentifierSignInAddAccountButton") ? "+" : "M";
        } else {
          text += "S";
        }
      }
    }
    return text;
  }

  std::vector<Identity> accounts_;
  std::size_t written_ = 0;
  std::vector<std::shared_ptr<SSOService>> services_;
  std::shared_ptr<platform::ui::Window> window_;
  // One owner per test, shared by every selector the test makes, so its log and answers carry
  // across them.
  std::shared_ptr<RecordingOwner> owner_ = std::make_shared<RecordingOwner>();
};

}  // namespace ssoui_test
