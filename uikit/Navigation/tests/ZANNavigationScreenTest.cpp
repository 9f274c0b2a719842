// What the navigation asks of a screen: its primary scroll view (named through either protocol, its
// own view, or its web page's), that view's base insets, its style, and the top inset kept on a
// scroll view.
#include <gtest/gtest.h>

#include "platform/ui/webview/web_view.h"
#include "uikit/Navigation/ZANNavigationCustomization.h"
#include "uikit/Navigation/ZANNavigationScreen.h"
#include "uikit/Navigation/tests/NavigationTestSupport.h"

using platform::ui::EdgeInsets;
using platform::ui::ScrollView;
using platform::ui::View;
using platform::ui::ViewController;

namespace {

// Answers both customization queries straight from its public fields. An unset field gives no
// answer; a field set to a null pointer is an answer of none.
class CustomizingScreen : public ViewController, public ZANNavigationCustomization {
 public:
  std::optional<std::shared_ptr<ScrollView>> answer;
  std::optional<EdgeInsets> insets;
  std::optional<std::shared_ptr<ScrollView>> navigationPrimaryScrollView() const override { return answer; }
  std::optional<EdgeInsets> navigationPrimaryScrollInsets() const override { return insets; }
};

// Names its scroll view through the dependency protocol, which returns a plain pointer rather than
// an optional.
class DependentScreen : public ViewController, public ZANNavigationDependency {
 public:
  std::shared_ptr<ScrollView> table = std::make_shared<ScrollView>();
  std::shared_ptr<ScrollView> navigationPrimaryScrollView() const override { return table; }
};

// The screen's own view is the scroll view, which the lookup falls back to when no protocol names
// one.
class ScrollViewScreen : public ViewController {
 public:
  void loadView() override { setView(std::make_shared<ScrollView>()); }
};

// The view is a web view, so the lookup has to go one step further to the web view's scroll view.
class WebPageScreen : public ViewController {
 public:
  void loadView() override { setView(std::make_shared<platform::ui::WebView>()); }
};

TEST(ZANNavigationScreenTest, ThePrimaryScrollViewIsTheNamedOneElseTheScreensOwnView) {
  auto named = std::make_shared<ScrollView>();
  auto customizing = std::make_shared<CustomizingScreen>();
  customizing->answer = named;
  // The lookup loads the screen's view before asking. The next check confirms this on a screen
  // whose view nobody touched.
  EXPECT_EQ(ZANNavigationGetPrimaryScrollView(customizing), named);
  EXPECT_TRUE(customizing->isViewLoaded());  // the view is loaded first

  auto answeringNone = std::make_shared<CustomizingScreen>();
  answeringNone->answer = std::shared_ptr<ScrollView>();
  // A set but null answer yields null.
  EXPECT_EQ(ZANNavigationGetPrimaryScrollView(answeringNone), nullptr);

  auto dependent = std::make_shared<DependentScreen>();
  EXPECT_EQ(ZANNavigationGetPrimaryScrollView(dependent), dependent->table);

  auto scrolling = std::make_shared<ScrollViewScreen>();
  // Neither protocol applies here, so the screen's own view is returned because it is a
  // ScrollView.
  EXPECT_EQ(ZANNavigationGetPrimaryScrollView(scrolling), scrolling->view());

  auto page = std::make_shared<WebPageScreen>();
  const auto pageScrollView = ZANNavigationGetPrimaryScrollView(page);
  ASSERT_TRUE(pageScrollView) << "a web page scrolls in its web view's scroll view";
  // The static cast holds because loadView installed a WebView.
  EXPECT_EQ(pageScrollView, std::static_pointer_cast<platform::ui::WebView>(page->view())->scrollView());

  // A plain ViewController's view is neither a scroll view nor a web view, so the result is null.
  // A null screen also gives null rather than failing.
  EXPECT_EQ(ZANNavigationGetPrimaryScrollView(std::make_shared<ViewController>()), nullptr);
  EXPECT_EQ(ZANNavigationGetPrimaryScrollView(nullptr), nullptr);
}

TEST(ZANNavigationScreenTest, PrimaryInsetsAreTheScreensElseTheScrollViewsIndicatorInsets) {
  auto screen = std::make_shared<CustomizingScreen>();
  screen->answer = std::make_shared<ScrollView>();
  (*screen->answer)->setScrollIndicatorInsets({1, 2, 3, 4});
  // The screen's insets are unset, so the named scroll view's indicator insets {1, 2, 3, 4} are
  // used.
  EXPECT_EQ(ZANNavigationGetPrimaryScrollInsets(screen), (EdgeInsets{1, 2, 3, 4}));
  screen->insets = EdgeInsets{5, 0, 0, 0};
  // Once the screen names insets they win, even though the scroll view still holds {1, 2, 3, 4}.
  EXPECT_EQ(ZANNavigationGetPrimaryScrollInsets(screen), (EdgeInsets{5, 0, 0, 0}));
  // No scroll view and no insets give zero insets.
  EXPECT_EQ(ZANNavigationGetPrimaryScrollInsets(std::make_shared<ViewController>()), EdgeInsets{});
}

TEST(ZANNavigationScreenTest, AScreenWithoutItsOwnStyleAndNavigationControllerHasNone) {
  // CustomizingScreen does not override navigationStyle and sits in no navigation controller.
  EXPECT_EQ(zan_internalNavigationStyle(std::make_shared<CustomizingScreen>()), nullptr);
  EXPECT_EQ(zan_internalNavigationStyle(nullptr), nullptr);
}

TEST(ZANNavigationScreenTest, TheAdjustedTopInsetIsKeptInSinglePrecision) {
  auto scrollView = std::make_shared<ScrollView>();
  // An untouched scroll view has no stored value. This keeps "never adjusted" apart from an
  // adjustment of 0.
  EXPECT_FALSE(zan_adjustedScrollViewTopInset(*scrollView).has_value());
  zan_setAdjustedScrollViewTopInset(*scrollView, 0.1);
  // The value is stored as a float, so it reads back as double(0.1f). Comparing against 0.1
  // exactly would fail.
  EXPECT_EQ(zan_adjustedScrollViewTopInset(*scrollView), double(0.1f));
}

}  // namespace
