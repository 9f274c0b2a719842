// The error row: the titles its factories pick, the height that adds up the same gaps as the
// layout, and the button that offers itself only with a handler or a delegate.
#include "uikit/ContentViews/ZANErrorContentView.h"

#include <gtest/gtest.h>

#include <cmath>

#include "uikit/ContentViews/ZANResourcesContentViews.h"
#include "uikit/Core/tests/KitTestSupport.h"
#include "uikit/Typography/ZANTypography.h"

using platform::ui::Rect;

namespace {

const ZANErrorContentViewClass& errorClass() { return ZANErrorContentView::viewClass(); }

// The height of a wrapped text at the row's text width (320 less the padding).
double blockHeight(const std::string& text, const platform::ui::Font& font) {
  // 290 is 320 less 15 of padding on each side, the same width the layout gives the text label,
  // which sits at x 15 and is 290 wide.
  return ZANErrorContentViewClass::blockHeight(ZANContentText(text), font, 290);
}

// Counts the taps the button reports, so tests can see whether a tap went to the delegate or to a
// handler.
class CountingDelegate : public ZANErrorContentViewObjectDelegate {
 public:
  void tryAgainButtonWasTappedForObject(ZANErrorContentViewObject&) override { ++taps; }
  int taps = 0;
};

TEST(ZANErrorContentViewObject, ErrorsGetTheTitleThatFitsThemAndATryAgainButton) {
  const auto noNetwork = ZANResourcesContentViews::contentViewsNoNetworkString();
  const auto noServer = ZANResourcesContentViews::contentViewsNoServerButtonString();
  const auto other = ZANResourcesContentViews::contentViewsDefaultErrorString();
  struct Case {
    platform::Error error;
    std::optional<std::string> title;
  } cases[] = {
      {platform::Error(platform::kURLErrorDomain, -1009), noNetwork},
      {platform::Error(platform::kURLErrorDomain, -1005), noNetwork},
      {platform::Error(platform::kURLErrorDomain, -1001), noServer},
      {platform::Error("com.zantor.sso", -1009), other},
  };
  // The first two URL-domain codes share the no-network title and the third gets the no-server
  // one. The same code in a different domain falls back to the default title, so the domain is
  // checked as well as the code. Each case passes an empty handler, which is what gives the row
  // its try-again button title.
  for (const auto& c : cases) {
    auto object = ZANErrorContentViewObject::objectWithError(c.error, [] {});
    EXPECT_EQ(object->title(), c.title) << c.error.domain() << " " << c.error.code();
    EXPECT_EQ(object->buttonTitle(), ZANResourcesContentViews::contentViewsTryAgainButtonString());
    EXPECT_TRUE(object->errorImage().has_value());
    EXPECT_TRUE(static_cast<bool>(object->errorHandler()));
  }
  // Asserted before the dereferences below, so a missing string stops the test here. The two
  // inequalities make sure the cases above really tell three different titles apart.
  ASSERT_TRUE(noNetwork && noServer && other);
  EXPECT_NE(*noNetwork, *noServer);
  EXPECT_NE(*noServer, *other);
  // Without a handler no button is offered.
  auto plain = ZANErrorContentViewObject::objectWithNetworkError(platform::Error(platform::kURLErrorDomain, -1009));
  EXPECT_EQ(plain->title(), noNetwork);
  EXPECT_EQ(plain->buttonTitle(), std::nullopt);
}

TEST(ZANErrorContentViewObject, TheErrorImageComesFromTheContentViewsBundle) {
  // The title-only factory still fills errorImage with the bundle's 24 × 24 image. The row's
  // image() is a separate slot that stays empty.
  auto object = ZANErrorContentViewObject::objectWithTitle("Something failed");
  ASSERT_TRUE(object->errorImage().has_value());
  EXPECT_EQ(object->errorImage()->size(), (platform::ui::Size{24, 24}));
  EXPECT_EQ(object->image(), std::nullopt);  // not the row's leading image
}

TEST(ZANErrorContentView, TheHeightAddsTheGapsOfTheLayout) {
  const std::string title = "Notes could not be loaded";
  const std::string detail = "Check your connection and try again in a moment";
  // t and d are the wrapped heights of the title in medium 14 and the detail in regular 14 at the
  // text width. The expected sums below are built from them.
  const double t = blockHeight(title, ZANTypography::solvaneMediumWithSize(14));
  const double d = blockHeight(detail, ZANTypography::solvaneRegularWithSize(14));
  auto delegate = std::make_shared<CountingDelegate>();

  auto titleOnly = ZANErrorContentViewObject::objectWithTitle(title);
  auto withButton = ZANErrorContentViewObject::objectWithTitle(title, detail, delegate);
  // The factories fill errorImage by default, so rows meant to have no image clear it.
  withButton->setErrorImage(std::nullopt);
  auto detailOnly = ZANErrorContentViewObject::objectWithTitle(std::nullopt, detail);
  detailOnly->setErrorImage(std::nullopt);
  // A null title with a handler leaves only the button. With no image and no text there is no
  // padding and no divider either, so the height is the button's 60.
  auto nothing = ZANErrorContentViewObject::objectWithTitle(std::nullopt, [] {});
  nothing->setErrorImage(std::nullopt);
  // Clearing the button title hides the button although a handler exists, so this row measures
  // exactly like titleOnly.
  auto buttonWithoutTitle = ZANErrorContentViewObject::objectWithTitle(title, [] {});
  buttonWithoutTitle->setButtonTitle(std::nullopt);

  // The numbers follow the layout test below. There are 25 points of top padding, then the
  // 24-point image with a 15-point gap, then the text block (title and detail 5 apart), then 25
  // below the text. After that comes either a 1-point divider and a 60-point button, or 25 points
  // of bottom padding.
  struct Case {
    const char* name;
    std::shared_ptr<ZANErrorContentViewObject> object;
    double expected;
  } cases[] = {
      {"image and title", titleOnly, 24 + 15 + t + 25 + 25},
      {"title, detail, button", withButton, t + 5 + d + 25 + 25 + 1 + 60},
      {"detail alone", detailOnly, d + 25 + 25},
      {"button alone", nothing, 60},
      {"handler without button title", buttonWithoutTitle, 24 + 15 + t + 25 + 25},
  };
  for (const auto& c : cases) {
    // heightForObject returns an optional; each of these objects is expected to yield a value, so
    // it is dereferenced directly.
    const double height = *errorClass().heightForObject(*c.object, 320);
    EXPECT_EQ(height, c.expected) << c.name;
    // The layout fills exactly that height: the last shown part ends at its bottom.
    auto view = ZANErrorContentView::make({0, 0, 320, height});
    view->updateViewWithObject(c.object);
    view->layoutIfNeeded();
    double bottom = 0;
    // The overlay is skipped because it covers the whole bounds and would always reach the bottom.
    for (const auto& part : view->subviews())
      if (!part->isHidden() && part != view->transparentOverlay()) bottom = std::max(bottom, part->frame().maxY());
    const bool button = !view->actionButton()->isHidden();
    // With a button, the button itself ends at the bottom edge. Without one, the last text or
    // image stops 25 short of it, which is the bottom padding.
    EXPECT_EQ(bottom + (button ? 0 : 25), height) << c.name;
  }
}

TEST(ZANErrorContentView, TheLayoutCentresTheImageAndStacksTheTextsAboveTheDividerAndButton) {
  const std::string title = "Notes could not be loaded";
  auto object = ZANErrorContentViewObject::objectWithTitle(title, [] {});
  const double height = *errorClass().heightForObject(*object, 320);
  auto view = ZANErrorContentView::make({0, 0, 320, height});
  view->updateViewWithObject(object);
  view->layoutIfNeeded();
  const double t = blockHeight(title, ZANTypography::solvaneMediumWithSize(14));
  // x 148 = (320 − 24) / 2 centres the image, and y 25 is the top padding.
  EXPECT_EQ(view->imageView()->frame(), (Rect{148, 25, 24, 24}));
  EXPECT_EQ(view->textLabel()->frame(), (Rect{15, 25 + 24 + 15, 290, t}));
  EXPECT_EQ(view->textLabel()->textAlignment(), platform::ui::TextAlignment::Center);
  EXPECT_TRUE(view->detailTextLabel()->isHidden());
  // 64 = 25 + 24 + 15 is where the text starts. The divider sits 25 below the text, inset 10 at
  // each side so it is 300 wide, and the full-width button follows it directly at +26.
  EXPECT_EQ(view->divider()->frame(), (Rect{10, 64 + t + 25, 300, 1}));
  EXPECT_EQ(view->actionButton()->frame(), (Rect{0, 64 + t + 26, 320, 60}));
  EXPECT_EQ(view->actionButton()->currentTitle(), ZANResourcesContentViews::contentViewsTryAgainButtonString());
  EXPECT_FALSE(view->isAccessibilityElement());
}

TEST(ZANErrorContentView, TheButtonRunsTheHandlerElseTellsTheDelegateAndHidesWithoutEither) {
  int handled = 0;
  auto delegate = std::make_shared<CountingDelegate>();
  auto view = ZANErrorContentView::make({0, 0, 320, 200});

  // The handler runs on touch-up without any layout pass first.
  view->updateViewWithObject(ZANErrorContentViewObject::objectWithTitle("Failed", [&handled] { ++handled; }));
  view->actionButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
  EXPECT_EQ(handled, 1);

  auto withDelegate = ZANErrorContentViewObject::objectWithTitle("Failed", "Try later", delegate);
  view->updateViewWithObject(withDelegate);  // the earlier handler is not carried over
  view->layoutIfNeeded();
  EXPECT_FALSE(view->actionButton()->isHidden());
  view->actionButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
  // handled stays at 1, so a tap on a row built with a delegate reaches only the delegate.
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(delegate->taps, 1);

  // A handler without a button title: no button, and the handler is not kept.
  auto untitled = ZANErrorContentViewObject::objectWithTitle("Failed", [&handled] { ++handled; });
  untitled->setButtonTitle(std::nullopt);
  view->updateViewWithObject(untitled);
  view->layoutIfNeeded();
  EXPECT_TRUE(view->actionButton()->isHidden());
  EXPECT_TRUE(view->divider()->isHidden());
  EXPECT_EQ(view->actionButton()->currentTitle(), std::nullopt);
  // Calling the tap method directly shows that a row whose handler was dropped does nothing.
  view->didTapButton();
  EXPECT_EQ(handled, 1);
}

}  // namespace
