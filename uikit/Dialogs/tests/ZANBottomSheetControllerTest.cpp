// The bottom sheet on the animation clock: the dimming layer for one sheet and for a second one
// sharing it, cancels from a tap outside and a drag to hidden, following the content's preferred
// height, a non-animated dismissal and which scroll view drives the sheet.
#include <gtest/gtest.h>

#include "platform/ui/touch/touch_injection.h"
#include "uikit/Dialogs/tests/BottomSheetTestSupport.h"

using dialogs_test::CollectionContent;
using dialogs_test::ScrollingContent;
using dialogs_test::wait;

namespace {

// Reads the opacity that the layer shows on screen (its presentation value), not the model value,
// so a fade can be measured while it runs. std::get throws if the stored value is not a double.
double shownAlpha(const platform::ui::View& view) {
  return std::get<double>(*view.layer()->presentationValue("opacity"));
}

// Empty fixture: the window, the delegate, present() and the animation clock all come from the
// shared bottom-sheet base test.
class ZANBottomSheetControllerTest : public dialogs_test::BottomSheetTest {};

TEST_F(ZANBottomSheetControllerTest, TheFirstSheetDimsToHalfAndBackThenTheLayerGoes) {
  auto sheet = present(std::make_shared<ScrollingContent>(1200));
  const auto dimming = sheet->dimmingView();
  ASSERT_TRUE(dimming);
  // Presenting the sheet takes one reference on its dimming view. When the count falls back to
  // zero, the view leaves its superview, as the end of this test checks.
  EXPECT_EQ(dimming->referenceCount(), 1u);
  EXPECT_TRUE(dimming->window());
  // Right after presenting, the clock has not advanced, so the fade-in still shows zero.
  EXPECT_NEAR(shownAlpha(*dimming), 0, 1e-6);
  // After 0.1 s the fade is under way, so the opacity must lie strictly between its start and its
  // 0.5 target.
  wait(0.1);
  const double midway = shownAlpha(*dimming);
  EXPECT_GT(midway, 0.05);
  EXPECT_LT(midway, 0.5);
  // By 0.3 s in total the fade has settled at exactly 0.5.
  wait(0.2);
  EXPECT_DOUBLE_EQ(shownAlpha(*dimming), 0.5);
  EXPECT_EQ(sheet->lockingView()->position(), ZANLockingDialogPositionDefault);
  // At the default position the sheet covers half the window, rounded down. For example, a window
  // 667 points high gives a sheet 333 high.
  EXPECT_EQ(sheet->lockingView()->frame().height(), std::floor(window->bounds().height() / 2));

  // An animated dismissal from the root runs the fade back down on the same clock. It is part way
  // down at 0.1 s and reaches zero by 0.3 s.
  window->rootViewController()->dismissViewController(true);
  wait(0.1);
  EXPECT_LT(shownAlpha(*dimming), 0.5);
  wait(0.2);
  EXPECT_DOUBLE_EQ(shownAlpha(*dimming), 0);
  EXPECT_FALSE(dimming->superview()) << "removed once the last sheet let go";
  EXPECT_EQ(dimming->referenceCount(), 0u);
}

TEST_F(ZANBottomSheetControllerTest, ASecondSheetSharesTheDimmingWhichStaysDarkAndOnScreen) {
  auto first = present(std::make_shared<ScrollingContent>(1200));
  wait(0.3);
  const auto dimming = first->dimmingView();
  auto second = ZANBottomSheetController::make(std::make_shared<ScrollingContent>(300));
  // Handing the first sheet's dimming view to the second sheet before presenting it adds a second
  // reference, so the count is 2 before any animation runs.
  second->setDimmingView(dimming);
  EXPECT_EQ(dimming->referenceCount(), 2u);
  first->presentViewController(second, true);
  // Every one of six 0.05 s frames during the presentation must show exactly 0.5, because the
  // shared dimming must not fade in again under the second sheet.
  for (int frame = 0; frame < 6; ++frame) {
    wait(0.05);
    EXPECT_DOUBLE_EQ(shownAlpha(*dimming), 0.5);
  }
  // Dismissing on the first sheet removes only the sheet it presented. The opacity holds at 0.5
  // throughout, and the count falls back to one.
  first->dismissViewController(true);
  for (int frame = 0; frame < 6; ++frame) {
    wait(0.05);
    EXPECT_DOUBLE_EQ(shownAlpha(*dimming), 0.5);
  }
  EXPECT_FALSE(first->presentedViewController());
  EXPECT_EQ(dimming->referenceCount(), 1u);
  EXPECT_TRUE(dimming->window()) << "still on screen under the first sheet";
  // The first sheet is dismissed without animation so that the next test starts from an empty
  // root.
  window->rootViewController()->dismissViewController(false);
  wait(0.1);
}

TEST_F(ZANBottomSheetControllerTest, ATapOutsideCancelsAndATapInsideDoesNot) {
  // With dismisses false, a cancel leaves the sheet up. This lets the escape further down count as
  // a second cancel on the same sheet.
  delegate->dismisses = false;
  auto sheet = present(std::make_shared<ScrollingContent>(1200));
  wait(0.3);
  // The two taps land 60 points below and 60 points above the sheet's top edge: the first on the
  // sheet, the second on the dimmed area.
  const auto sheetTop = sheet->lockingView()->frame().minY();
  // The tap starts 0.01 s after the current clock time, so the 0.05 s wait that follows covers its
  // delivery.
  platform::ui::injectTouches(*window, platform::ui::TouchSequence::tap({100, sheetTop + 60},
                                                                         dialogs_test::clock().now() + 0.01));
  wait(0.05);
  EXPECT_EQ(delegate->cancels, 0);
  platform::ui::injectTouches(*window, platform::ui::TouchSequence::tap({100, sheetTop - 60},
                                                                         dialogs_test::clock().now() + 0.01));
  wait(0.05);
  EXPECT_EQ(delegate->cancels, 1);
  // The accessibility escape gesture goes through the same cancel path. It returns true and raises
  // the count to two.
  EXPECT_TRUE(sheet->accessibilityPerformEscape());
  EXPECT_EQ(delegate->cancels, 2);
  window->rootViewController()->dismissViewController(false);
  wait(0.1);
}

TEST_F(ZANBottomSheetControllerTest, ADragToHiddenTellsTheDelegateAfterTheSnap) {
  delegate->dismisses = false;
  auto sheet = present(std::make_shared<ScrollingContent>(1200));
  wait(0.3);
  auto& scroll = *sheet->lockingView()->scrollView();
  // Pulling the content 40 points above its top and then ending the drag makes the sheet snap to
  // hidden.
  scroll.setContentOffset({0, -40});
  sheet->lockingView()->snapAfterDrag(0);
  // The delegate is told of the cancel only once the snap animation has finished, which the 0.35 s
  // wait covers.
  EXPECT_EQ(delegate->cancels, 0) << "not before the snap has finished";
  wait(0.35);
  EXPECT_EQ(delegate->cancels, 1);
  window->rootViewController()->dismissViewController(false);
  wait(0.1);
}

TEST_F(ZANBottomSheetControllerTest, APreferredHeightChangeReFramesAtOnce) {
  auto content = std::make_shared<ScrollingContent>(1200);
  content->setPreferredContentSize({375, 280});
  auto sheet = ZANBottomSheetController::make(content);
  // With preferred height on, the sheet's frame follows the height in the content's preferred
  // content size instead of half the window.
  sheet->setUsePreferredHeight(true);
  window->rootViewController()->presentViewController(sheet, true);
  wait(0.3);
  EXPECT_EQ(sheet->lockingView()->frame().height(), 280);
  // The new size applies at once, with no clock advance before the frame is read. The sheet also
  // stays pinned to the window's bottom edge.
  content->setPreferredContentSize({375, 360});
  EXPECT_EQ(sheet->lockingView()->frame().height(), 360);
  EXPECT_EQ(sheet->lockingView()->frame().maxY(), window->bounds().height());

  window->rootViewController()->dismissViewController(true);
  wait(0.3);
  content->setPreferredContentSize({375, 200});  // no longer reaches the dismissed sheet
  EXPECT_EQ(sheet->lockingView()->frame().height(), 360);
}

TEST_F(ZANBottomSheetControllerTest, ANonAnimatedDismissalDropsTheDimmingReferenceAtOnce) {
  auto sheet = present(std::make_shared<ScrollingContent>(1200));
  wait(0.3);
  const auto dimming = sheet->dimmingView();
  // Without animation, the reference is released and the dimming view is removed inside the
  // dismiss call itself, before any clock time passes.
  window->rootViewController()->dismissViewController(false);
  EXPECT_EQ(dimming->referenceCount(), 0u);
  EXPECT_FALSE(dimming->superview());
  wait(0.1);
  EXPECT_FALSE(window->rootViewController()->presentedViewController());
}

TEST_F(ZANBottomSheetControllerTest, TheContentsPrimaryScrollViewDrivesTheSheet) {
  struct Case {
    const char* name;
    std::function<std::shared_ptr<platform::ui::ViewController>()> make;
    // The scroll view the sheet must follow; nullptr: none.
    std::function<std::shared_ptr<platform::ui::ScrollView>(platform::ui::ViewController&)> expected;
    bool tall = true;  // the content is taller than the sheet (the collection view holds no items)
  };
  // The collection case sets tall to false because an empty collection does not overflow the
  // sheet, so the grow-on-scroll check is skipped for it.
  const Case cases[] = {
      {"a collection view as the view", [] { return std::make_shared<CollectionContent>(); },
       [](platform::ui::ViewController& c) { return std::dynamic_pointer_cast<platform::ui::ScrollView>(c.view()); },
       false},
      {"a list named inside the view", [] { return std::make_shared<dialogs_test::NamingContent>(); },
       [](platform::ui::ViewController& c) { return static_cast<dialogs_test::NamingContent&>(c).list; }},
      {"a web page", [] { return std::make_shared<dialogs_test::WebPageContent>(); },
       [](platform::ui::ViewController& c) { return std::static_pointer_cast<platform::ui::WebView>(c.view())->scrollView(); }},
      {"a screen that names none", [] { return std::make_shared<dialogs_test::NamingContent>(true); },
       [](platform::ui::ViewController&) { return std::shared_ptr<platform::ui::ScrollView>(); }},
      {"a plain view", [] { return std::make_shared<platform::ui::ViewController>(); },
       [](platform::ui::ViewController&) { return std::shared_ptr<platform::ui::ScrollView>(); }},
  };
  for (const auto& c : cases) {
    // SCOPED_TRACE tags any failure in this iteration with the case name.
    SCOPED_TRACE(c.name);
    auto content = c.make();
    auto sheet = present(content);
    wait(0.3);
    const auto expected = c.expected(*content);
    EXPECT_EQ(sheet->lockingView()->scrollView(), expected);
    // The check runs only where a scroll view drives the sheet and its content overflows. There,
    // upward scrolling is taken by the sheet first.
    if (expected && c.tall) {
      // Scrolling the content up grows the sheet before the content itself moves.
      const double before = sheet->lockingView()->frame().height();
      // The sheet takes all 40 points, so a sheet 333 high becomes 373 and the content offset is
      // put back to zero.
      expected->setContentOffset({0, 40});
      EXPECT_EQ(sheet->lockingView()->frame().height(), before + 40);
      EXPECT_NEAR(expected->contentOffset().y, 0, 1e-9);
    }
    // Each case dismisses without animation so that the next present starts from the root again.
    window->rootViewController()->dismissViewController(false);
    wait(0.1);
  }
}

TEST_F(ZANBottomSheetControllerTest, TheDimmingCountNeverGoesBelowZero) {
  // A dimming view made directly, with no sheet holding it, starts at a count of zero.
  auto dimming = ZANBottomSheetTransitionController::newDimmingView();
  window->addSubview(dimming);
  // A release at zero is clamped. The unsigned count stays at zero, and the view stays where it is
  // because the count did not fall from one to zero.
  dimming->removeReference();
  EXPECT_EQ(dimming->referenceCount(), 0u);
  EXPECT_TRUE(dimming->superview()) << "a release without a reference changes nothing";
  // Taking the count from 0 to 1 and back to 0 is the step that removes the view from its
  // superview.
  dimming->addReference();
  dimming->removeReference();
  EXPECT_FALSE(dimming->superview());
}

}  // namespace
