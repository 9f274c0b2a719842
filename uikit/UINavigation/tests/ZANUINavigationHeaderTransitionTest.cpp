// The header-to-header transition of the older header bar: the title slides 40 points and fades
// when it changes and simply hides when it does not; the buttons and the shadow cross-fade; the
// outgoing header is restored afterwards; title updates during the slide request no layout.
#include <gtest/gtest.h>

#include "platform/ui/navigation/bar_button_item.h"
#include "uikit/UINavigation/ZANUINavigationHeaderView.h"
#include "uikit/UINavigation/tests/UINavigationTestSupport.h"

using platform::ui::BarButtonItem;
using platform::ui::Color;
using platform::ui::Rect;
using platform::ui::Size;
using platform::ui::View;

namespace {

// Every header built here has the same width of 320, a status bar offset of 20, a visible shadow
// and one 40-by-30 custom right button. Outgoing and incoming headers therefore differ only in
// their title, unless a case changes one of them.
class ZANUINavigationHeaderTransitionTest : public uinavigation_test::PhoneTest {
 protected:
  // The header is laid out before it is returned, so the title frames the tests capture are the
  // resting places that the slide is measured against.
  static std::shared_ptr<ZANUINavigationHeaderView> header(const char* title) {
    auto h = ZANUINavigationHeaderView::make(Rect{0, 0, 320, 100});
    h->setStatusBarOffset(20);
    h->setBottomShadowHidden(false, false);
    h->setRightBarButtonItems(
        {BarButtonItem::withCustomView(std::make_shared<uinavigation_test::FixedSizeView>(Size{40, 30}))}, false);
    h->viewControllerDidUpdateTitle(title, std::nullopt);
    h->layoutIfNeeded();
    return h;
  }
};

TEST_F(ZANUINavigationHeaderTransitionTest, AChangedTitleSlidesFortyPointsInTheDirectionOfTheMove) {
  struct Case {
    bool isPush;
    double incomingStart;   // the incoming title's shift before the animation
    double outgoingEnd;     // the outgoing title's shift at the end of the animation
  };
  // A push starts the incoming title 40 points right of its place and ends the outgoing title 40
  // points left of its place; a pop mirrors both. For example, a title resting at x=100 begins a
  // push at 140.
  for (const Case& c : {Case{true, 40, -40}, Case{false, -40, 40}}) {
    SCOPED_TRACE(c.isPush ? "push" : "pop");
    auto outgoing = header("Notes");
    auto incoming = header("A note");
    const Rect outgoingPlace = outgoing->titleLabel()->frame();
    const Rect incomingPlace = incoming->titleLabel()->frame();

    // The will step sets up the start state. The incoming title, button and shadow go to alpha 0
    // and the incoming title is shifted. Both headers drop their background tile and the outgoing
    // header turns clear.
    outgoing->willTransitionToHeaderView(incoming, c.isPush, 0.4);
    EXPECT_TRUE(outgoing->performingTitleTransition());
    EXPECT_EQ(incoming->titleLabel()->alpha(), 0);
    EXPECT_EQ(incoming->titleLabel()->frame().origin.x, incomingPlace.origin.x + c.incomingStart);
    EXPECT_EQ(incoming->rightBarButtons()[0]->alpha(), 0);
    EXPECT_EQ(incoming->bottomShadowView()->alpha(), 0);
    EXPECT_EQ(outgoing->backgroundColor(), Color::clear());
    EXPECT_TRUE(outgoing->backgroundView()->isHidden());
    EXPECT_TRUE(incoming->backgroundView()->isHidden());

    // The animate step holds the end values. The incoming pieces are at alpha 1 with the title
    // back in its place; the outgoing title, button and shadow are at alpha 0 with the title
    // shifted.
    outgoing->animateTransitionToHeaderView(incoming, c.isPush);
    EXPECT_EQ(incoming->titleLabel()->alpha(), 1);
    EXPECT_EQ(incoming->titleLabel()->frame(), incomingPlace);
    EXPECT_EQ(outgoing->titleLabel()->alpha(), 0);
    EXPECT_EQ(outgoing->titleLabel()->frame().origin.x, outgoingPlace.origin.x + c.outgoingEnd);
    EXPECT_EQ(incoming->rightBarButtons()[0]->alpha(), 1);
    EXPECT_EQ(outgoing->rightBarButtons()[0]->alpha(), 0);
    EXPECT_EQ(incoming->bottomShadowView()->alpha(), 1);
    EXPECT_EQ(outgoing->bottomShadowView()->alpha(), 0);

    // The did step undoes every change on the outgoing header: alphas, title frame and the
    // transition flag. Both headers get back their white colour and visible tile.
    outgoing->didTransitionToHeaderView(incoming, c.isPush);
    EXPECT_FALSE(outgoing->performingTitleTransition());
    EXPECT_EQ(outgoing->titleLabel()->alpha(), 1);
    EXPECT_EQ(outgoing->titleLabel()->frame(), outgoingPlace);
    EXPECT_EQ(outgoing->rightBarButtons()[0]->alpha(), 1);
    EXPECT_EQ(outgoing->bottomShadowView()->alpha(), 1);
    for (const auto& h : {outgoing, incoming}) {
      EXPECT_EQ(h->backgroundColor(), Color::white(1));
      EXPECT_FALSE(h->backgroundView()->isHidden());
    }
  }
}

// With equal titles no slide runs: the outgoing title is hidden for the duration, the incoming
// title stays at alpha 1 and never moves, and the did step unhides the outgoing title.
TEST_F(ZANUINavigationHeaderTransitionTest, TheSameTitleInTheSamePlaceDoesNotMove) {
  auto outgoing = header("Notes");
  auto incoming = header("Notes");
  const Rect incomingPlace = incoming->titleLabel()->frame();
  outgoing->willTransitionToHeaderView(incoming, true, 0.4);
  EXPECT_FALSE(outgoing->performingTitleTransition());
  EXPECT_TRUE(outgoing->titleLabel()->isHidden());
  EXPECT_EQ(incoming->titleLabel()->alpha(), 1);
  outgoing->animateTransitionToHeaderView(incoming, true);
  EXPECT_EQ(incoming->titleLabel()->frame(), incomingPlace);
  outgoing->didTransitionToHeaderView(incoming, true);
  EXPECT_FALSE(outgoing->titleLabel()->isHidden());
}

// Each case changes only the incoming header, so the two titles still differ in view, text,
// alignment or font, and the slide must run. The landscape orientation stands in for the font
// change.
TEST_F(ZANUINavigationHeaderTransitionTest, TheTitleMovesWhenItsViewFontOrPlaceDiffers) {
  struct Case {
    const char* what;
    std::function<void(ZANUINavigationHeaderView&)> change;
  };
  const Case cases[] = {
      {"a title view", [](ZANUINavigationHeaderView& h) { h.setTitleView(std::make_shared<View>(Rect{0, 0, 50, 20})); }},
      {"no title text", [](ZANUINavigationHeaderView& h) { h.titleLabel()->setText(std::nullopt); }},
      {"another place", [](ZANUINavigationHeaderView& h) { h.setTitleTextAlignment(platform::ui::TextAlignment::Left); }},
      {"another font", [](ZANUINavigationHeaderView& h) {
         h.setInterfaceOrientation(platform::ui::InterfaceOrientation::LandscapeLeft);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto outgoing = header("Notes");
    auto incoming = header("Notes");
    c.change(*incoming);
    outgoing->willTransitionToHeaderView(incoming, true, 0.4);
    EXPECT_TRUE(outgoing->performingTitleTransition());
    // The did step runs in every case, so no header is left mid-transition when the case ends.
    outgoing->didTransitionToHeaderView(incoming, true);
  }
}

// While the slide runs, a title or title-view update changes the text but requests no layout.
// After the did step one layout is pending. Once that has run, a title update requests layout
// again as usual.
TEST_F(ZANUINavigationHeaderTransitionTest, TitleUpdatesDuringTheSlideChangeTheTextButRequestNoLayout) {
  auto outgoing = header("Notes");
  auto incoming = header("A note");
  outgoing->willTransitionToHeaderView(incoming, true, 0.4);
  // This layout clears any pending request first, so the later checks of needsLayout see only what
  // the updates ask for.
  outgoing->layoutIfNeeded();
  outgoing->viewControllerDidUpdateTitle("Renamed", std::nullopt);
  EXPECT_EQ(outgoing->titleLabel()->text(), "Renamed");
  EXPECT_FALSE(outgoing->needsLayout());
  outgoing->viewControllerDidUpdateTitleView(std::make_shared<View>(Rect{0, 0, 10, 10}));
  EXPECT_FALSE(outgoing->needsLayout());
  outgoing->didTransitionToHeaderView(incoming, true);
  EXPECT_TRUE(outgoing->needsLayout());
  outgoing->layoutIfNeeded();
  outgoing->viewControllerDidUpdateTitle("Again", std::nullopt);
  EXPECT_TRUE(outgoing->needsLayout());
}

// The backdrop is a fresh header that copies only the incoming header's frame and status bar
// offset. The outgoing header's buttons are not carried over, so its left button list is empty.
TEST_F(ZANUINavigationHeaderTransitionTest, TheBackdropIsABareHeaderOfTheIncomingFrameAndOffset) {
  auto outgoing = header("Notes");
  auto incoming = ZANUINavigationHeaderView::make(Rect{0, 0, 320, 100});
  incoming->setStatusBarOffset(0);
  auto backdrop = std::dynamic_pointer_cast<ZANUINavigationHeaderView>(
      outgoing->containerViewForTransitionToHeaderView(incoming));
  ASSERT_TRUE(backdrop);
  EXPECT_EQ(backdrop->frame(), incoming->frame());
  EXPECT_EQ(backdrop->statusBarOffset(), 0);
  EXPECT_TRUE(backdrop->leftBarButtons().empty());
}

// A view that is not a header gets no backdrop, and all three steps leave the outgoing header
// untouched. The header answers for the will step but not for the animation-options step.
TEST_F(ZANUINavigationHeaderTransitionTest, AnIncomingViewOfAnotherKindIsIgnored) {
  auto outgoing = header("Notes");
  auto other = std::make_shared<View>(Rect{0, 0, 320, 80});
  EXPECT_EQ(outgoing->containerViewForTransitionToHeaderView(other), nullptr);
  outgoing->willTransitionToHeaderView(other, true, 0.4);
  outgoing->animateTransitionToHeaderView(other, true);
  outgoing->didTransitionToHeaderView(other, true);
  EXPECT_FALSE(outgoing->performingTitleTransition());
  EXPECT_EQ(outgoing->titleLabel()->alpha(), 1);
  EXPECT_FALSE(outgoing->backgroundView()->isHidden());
  EXPECT_TRUE(outgoing->respondsToTransitionStep(ZANUINavigationHeaderViewTransition::Step::WillTransition));
  EXPECT_FALSE(outgoing->respondsToTransitionStep(ZANUINavigationHeaderViewTransition::Step::AnimationOptions));
}

}  // namespace
