// The sign-in toast as a tablet shows it: as wide as its texts need, from 288 to 568 points, with
// rounded corners. This program runs with the tablet idiom, set before anything reads it.
#include <gtest/gtest.h>

#include <cstdlib>

namespace {
// The comma operator runs both setenv calls, overwriting any existing value, and yields true.
// Because this is a namespace-scope constant defined ahead of this file's other statics, the
// environment is set during static initialisation, before any test runs.
const bool kTabletIdiom = (::setenv("VELL_DEVICE_IDIOM", "pad", 1), ::setenv("VELL_SCREEN_SIZE", "768x1024", 1), true);
}  // namespace

#include "SSOAuth/Interface/tests/SSOSignInToastFixture.h"
#include "platform/ui/picture/picture.h"
#include "uikit/Core/ZANUtils.h"
#include "uikit/Core/tests/KitPictureSupport.h"

namespace {

// This fixture is the same as the phone one; only the environment set above differs.
class SSOSignInToastPadTest : public ssoui_test::ToastTest {};

TEST_F(SSOSignInToastPadTest, TheToastIsAsWideAsItsTextsBetween288And568And72High) {
  // Naming kTabletIdiom here also checks that ZANIsPad picked up the "pad" idiom.
  ASSERT_TRUE(kTabletIdiom && ZANIsPad());
  // 120 copies of a wide letter, so the name alone goes past the 568 cap.
  const std::string longName(120, 'm');
  // Short texts, or no name at all, are raised to the 288 minimum. An overlong e-mail or name is
  // cut down to the 568 maximum.
  const struct {
    const char* what;
    std::string email;
    std::optional<std::string> name;
    double width;
  } cases[] = {
      {"a short name and e-mail", "al@z.com", std::string("Al"), 288},
      {"no name at all", "al@z.com", std::nullopt, 288},
      {"a very long e-mail", "ada.augusta.byron.king.countess.of.lovelace.and.analyst@longest-domain.example.com",
       std::string("Ada"), 568},
      {"a very long name", "al@z.com", longName, 568},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case makes a new identity under user "2001" with its own texts.
    auto view = show(SSOSignInToast::toastWithAvatar(std::nullopt, account("2001", c.email, c.name)));
    ASSERT_TRUE(view);
    EXPECT_DOUBLE_EQ(view->minimumWidth(), 288);
    EXPECT_DOUBLE_EQ(view->maximumWidth(), 568);
    EXPECT_DOUBLE_EQ(view->intrinsicContentSize().width, c.width);
    EXPECT_DOUBLE_EQ(view->bounds().width(), c.width);
    EXPECT_DOUBLE_EQ(view->bounds().height(), 72);
    EXPECT_DOUBLE_EQ(view->containerView()->layer()->cornerRadius(), 2);
    // Each toast is dismissed and allowed to go before the next case, so the next show() finds the
    // HUD free instead of queuing behind it.
    view->handleBackgroundTapped();
    kit_test::wait(0.5);
  }
}

// Covers the width between the limits, where the toast follows its wider label.
TEST_F(SSOSignInToastPadTest, AMiddleSizedToastFitsItsWiderText) {
  auto view = show(SSOSignInToast::toastWithAvatar(std::nullopt, account("2002", "someone.with.a.medium.address@zmail.com",
                                                                           std::string("Medium"))));
  ASSERT_TRUE(view);
  const double texts = std::max(view->nameLabel()->intrinsicContentSize().width,
                                view->emailLabel()->intrinsicContentSize().width);
  // These two guards make sure the address really falls inside the 288 to 568 band; otherwise the
  // equality below would only retest clamping.
  ASSERT_GT(texts + 88, 288);
  ASSERT_LT(texts + 88, 568);
  EXPECT_DOUBLE_EQ(view->bounds().width(), texts + 88);
  // The e-mail is not cut: its label is as wide as its text.
  EXPECT_GE(view->emailLabel()->frame().width() + 1e-9, view->emailLabel()->intrinsicContentSize().width);
}

// The same capture as the phone picture test, checked against toast_tablet.png with the tablet
// idiom.
TEST_F(SSOSignInToastPadTest, PictureOnATablet) {
  show(SSOSignInToast::toastWithAvatar(platform::ui::UiImage(ssoui_test::solidPicture(80, 15, 157, 88)),
                                       account("1001", "ada@zmail.com", std::string("Ada Lovelace"))));
  kit_test::wait(0.2);
  window->layoutIfNeeded();
  auto picture = platform::ui::pictureOfView(*window);
  ASSERT_TRUE(picture.ok());
  kit_test::checkAgainstReference(picture.value(), "toast_tablet.png", "tests/references");
}

}  // namespace
