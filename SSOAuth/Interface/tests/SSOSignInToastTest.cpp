// The sign-in toast on a phone: its avatar before and after a profile update, its size, its
// dismissal by a tap, what the screen reader hears and how long it stays, and its copy.
#include <gtest/gtest.h>

#include "SSOAuth/Interface/tests/SSOSignInToastFixture.h"
#include "platform/ui/picture/picture.h"
#include "uikit/Core/KRVColorGroup.h"
#include "uikit/Core/tests/KitPictureSupport.h"

namespace {

using ssoui_test::samePixels;
using ssoui_test::solidPicture;

// Each test gets a fresh "ada" account with a full name. The toast and its view are compared
// against this one identity object.
class SSOSignInToastTest : public ssoui_test::ToastTest {
 protected:
  void SetUp() override {
    ToastTest::SetUp();
    ada = account("1001", "ada@zmail.com", std::string("Ada Lovelace"));
  }
  // Posts the profile source's update notification the way the source would, with the identity and
  // a new profile that carries only `picture`. Passing nullptr posts a profile with no image.
  void postProfile(const std::shared_ptr<SSOIdentityPrivate>& identity, SSOImage picture) {
    auto profile = std::make_shared<SSOProfile>();
    profile->image = std::move(picture);
    platform::InfoDictionary info;
    info[kSSOProfileSourceIdentityKey] = identity;
    info[kSSOProfileSourceNewProfileKey] = profile;
    // The sender is the service's own profile source, which is the one the controller below is
    // built over. The checks right after each post do not wait, so the update must reach the view
    // before post returns.
    platform::NotificationCenter::defaultCenter().post(kSSOProfileSourceProfileDidUpdate, source(), std::move(info));
  }
  std::shared_ptr<SSOIdentityPrivate> ada;
};

TEST_F(SSOSignInToastTest, AnAccountWithoutAPictureShowsThePlaceholderUntilAnUpdateForAnEqualAccount) {
  // The controller listens to the same profile source that postProfile posts from.
  SSOSignInToastController controller(source());
  auto toast = controller.toastForIdentity(ada);
  ASSERT_TRUE(toast->avatar());
  // Avatars are compared by pixels through samePixels, not by image object.
  const auto placeholder = SSOProfileSource::defaultSizePlaceholderProfileImage();
  EXPECT_TRUE(samePixels(*toast->avatar(), placeholder));
  EXPECT_EQ(toast->backgroundColor(), KRVColorGroup::zantorBlueColors()->regularColor());

  auto view = show(toast);
  ASSERT_TRUE(view);
  EXPECT_EQ(view->nameLabel()->text(), "Ada Lovelace");
  EXPECT_EQ(view->emailLabel()->text(), "ada@zmail.com");

  // Another user, and the same user with another login, are other accounts: nothing changes.
  const auto red = solidPicture(40, 200, 0, 0);
  // A different userID: the toast must ignore this update.
  postProfile(account("1002", "ben@zmail.com", std::string("Ben")), red);
  // The same user and e-mail but the refresh token "another-login" instead of "refresh-1001"
  // counts as a different account, so it is ignored too.
  postProfile(signedIn("1001", "ada@zmail.com", "another-login"), red);
  EXPECT_TRUE(samePixels(*view->avatarView()->image(), placeholder));
  // The view still holds the original object, so neither post replaced it.
  EXPECT_EQ(view->identity(), ada);

  // An equal account (another object) brings its picture and its texts.
  auto equal = account("1001", "ada@zmail.com", std::string("Ada King"));
  // `equal` matches ada's user, e-mail and refresh token but is a separate object with a new name,
  // so the view takes both the picture and the texts.
  postProfile(equal, red);
  EXPECT_TRUE(samePixels(*view->avatarView()->image(), red));
  // After this the view holds `equal`, so later updates are compared against it.
  EXPECT_EQ(view->identity(), equal);
  EXPECT_EQ(view->nameLabel()->text(), "Ada King");
  // A profile without a picture goes back to the placeholder.
  postProfile(equal, nullptr);
  EXPECT_TRUE(samePixels(*view->avatarView()->image(), placeholder));
}

// The layout numbers fit together. The 40-point avatar sits 16 in from the left and top. The name
// starts at 16 + 40 + 16 = 72 and ends 16 from the right edge. The e-mail ends at 56, level with
// the avatar's bottom. The height is 16 + 40 + 16 = 72.
TEST_F(SSOSignInToastTest, OnAPhoneTheToastSpansTheScreenAnd72PointsHighWithItsTextsBesideThePicture) {
  auto view = show(SSOSignInToast::toastWithAvatar(std::nullopt, ada));
  ASSERT_TRUE(view);
  // On a phone the width is unbounded: the minimum is 0 and the maximum is larger than any real
  // width.
  EXPECT_EQ(view->minimumWidth(), 0);
  EXPECT_GT(view->maximumWidth(), 1e300);
  EXPECT_DOUBLE_EQ(view->intrinsicContentSize().height, 72);
  // The frame is taken in window coordinates, so a maxY equal to the window's bottom means the
  // toast is pinned to the bottom edge.
  const auto frame = view->convertRect(view->bounds(), window.get());
  EXPECT_DOUBLE_EQ(frame.width(), window->bounds().width());
  EXPECT_DOUBLE_EQ(frame.height(), 72);
  EXPECT_DOUBLE_EQ(frame.maxY(), window->bounds().maxY());
  EXPECT_EQ(view->avatarView()->frame(), (platform::ui::Rect{16, 16, 40, 40}));
  EXPECT_DOUBLE_EQ(view->nameLabel()->frame().minX(), 72);
  EXPECT_DOUBLE_EQ(view->nameLabel()->frame().minY(), 16);
  EXPECT_DOUBLE_EQ(view->nameLabel()->frame().width(), frame.width() - 16 - 72);
  EXPECT_DOUBLE_EQ(view->emailLabel()->frame().maxY(), 56);
  EXPECT_EQ(view->containerView()->frame(), view->bounds());
}

// Firing the container's touch-up-inside action stands in for a tap. A completion value of true
// means the user dismissed the toast.
TEST_F(SSOSignInToastTest, ATapAnywhereDismissesItAsTheUsersDoingWithNoAction) {
  std::optional<bool> byUser;
  auto toast = SSOSignInToast::toastWithAvatar(std::nullopt, ada);
  toast->setCompletionHandler([&](bool user) { byUser = user; });
  auto view = show(toast);
  ASSERT_TRUE(view);
  view->containerView()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
  // The wait covers the dismissal, after which the HUD shows nothing.
  kit_test::wait(0.5);
  EXPECT_EQ(byUser, true);
  EXPECT_FALSE(ZANHUDManagerInternal::sharedInstance().showingMessage());
}

// The fixture clears the accessibility bus in SetUp, so the single posted item comes from this
// toast. Waiting the toast's duration plus 0.5 seconds lets its timer dismiss it, which reports
// false.
TEST_F(SSOSignInToastTest, WithoutTheScreenReaderTheEmailIsAnnouncedAndTheToastGoesWithItsTimer) {
  std::optional<bool> byUser;
  auto toast = SSOSignInToast::toastWithAvatar(std::nullopt, ada);
  toast->setCompletionHandler([&](bool user) { byUser = user; });
  show(toast);
  const auto posted = platform::ui::AccessibilityBus::shared().posted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].notification, platform::ui::AccessibilityNotification::Announcement);
  EXPECT_EQ(std::get<std::string>(posted[0].argument), "ada@zmail.com");
  kit_test::wait(toast->duration() + 0.5);
  EXPECT_EQ(byUser, false);
}

// With VoiceOver on, the toast is still the current HUD more than a second past
// ZANHUDMessageDurationMax. Only handleBackgroundTapped removes it.
TEST_F(SSOSignInToastTest, WithTheScreenReaderTheToastStaysUntilDismissed) {
  platform::ui::AccessibilityBus::shared().setVoiceOverRunning(true);
  auto view = show(SSOSignInToast::toastWithAvatar(std::nullopt, ada));
  ASSERT_TRUE(view);
  kit_test::wait(ZANHUDMessageDurationMax + 1);
  EXPECT_EQ(ZANHUDManagerInternal::sharedInstance().currentHUD(), view);
  view->handleBackgroundTapped();
  kit_test::wait(0.5);
  EXPECT_FALSE(ZANHUDManagerInternal::sharedInstance().showingMessage());
}

// The copy must share the identity object and have an avatar with the same pixels. The picture is
// built twice, so only its pixels can match.
TEST_F(SSOSignInToastTest, TheQueuedCopyCarriesTheAvatarAndTheAccount) {
  auto toast = SSOSignInToast::toastWithAvatar(platform::ui::UiImage(solidPicture(40, 0, 0, 200)), ada);
  auto copy = std::dynamic_pointer_cast<SSOSignInToast>(toast->copy());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->identity(), ada);
  ASSERT_TRUE(copy->avatar());
  EXPECT_TRUE(samePixels(*copy->avatar(), solidPicture(40, 0, 0, 200)));
  EXPECT_EQ(copy->backgroundColor(), toast->backgroundColor());
  // A toast for no account announces nothing rather than failing.
  EXPECT_EQ(SSOSignInToast::toastWithAvatar(std::nullopt, nullptr)->voiceNotificationText(), std::nullopt);
}

// The extra wait and layout pass let the slide finish before the window is captured. The capture
// is then checked against toast_phone.png.
TEST_F(SSOSignInToastTest, PictureOnAPhone) {
  show(SSOSignInToast::toastWithAvatar(platform::ui::UiImage(solidPicture(80, 15, 157, 88)), ada));
  kit_test::wait(0.2);
  window->layoutIfNeeded();
  auto picture = platform::ui::pictureOfView(*window);
  ASSERT_TRUE(picture.ok());
  kit_test::checkAgainstReference(picture.value(), "toast_phone.png", "tests/references");
}

}  // namespace
