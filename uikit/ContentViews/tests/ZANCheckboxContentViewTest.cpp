// The checkbox row: the object's state, hints and traits and what its delegate hears; the box's
// side and the text's room for it; the box's sprite run on the animation clock.
#include "uikit/ContentViews/ZANCheckboxContentView.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/animation/animation_clock.h"
#include "uikit/ContentViews/ZANResourcesContentViews.h"
#include "uikit/Core/tests/KitTestSupport.h"

using platform::ui::Rect;

namespace {

constexpr auto kSelected = platform::ui::kAccessibilityTraitSelected;
constexpr auto kButton = platform::ui::kAccessibilityTraitButton;

// Records each delegate callback in order, so tests can count the changes and check their flags.
class RecordingDelegate : public ZANCheckboxContentViewDelegate {
 public:
  struct Message {
    bool checked, animated;
  };
  void checkboxObjectDidUpdateChecked(ZANCheckboxContentViewObject&, bool checked, bool animated) override {
    messages.push_back({checked, animated});
  }
  std::vector<Message> messages;
};

// There is no hint until setChecked is first called. After that, the hint offers the opposite
// action, and the Selected trait follows the state.
TEST(ZANCheckboxContentViewObject, HintsAndTraitsFollowTheState) {
  auto box = ZANCheckboxContentViewObject::objectWithText("Include photos", false, 7);
  EXPECT_EQ(box->elementID(), 7);
  EXPECT_EQ(box->accessibilityHint(), std::nullopt);
  EXPECT_EQ(box->accessibilityTraits(), kButton);
  EXPECT_FALSE(box->shouldLayoutForRTL());

  box->setChecked(true);
  EXPECT_EQ(box->accessibilityHint(), ZANResourcesContentViews::contentViewsCheckBoxDeselectAccessibilityHint());
  EXPECT_EQ(box->accessibilityTraits(), kButton | kSelected);
  box->setChecked(false);
  EXPECT_EQ(box->accessibilityHint(), ZANResourcesContentViews::contentViewsCheckBoxSelectAccessibilityHint());
  EXPECT_EQ(box->accessibilityTraits(), kButton);
  // The hints are the bundle's texts, not their keys.
  EXPECT_NE(box->accessibilityHint(), "CheckBoxSelectAccessibilityHint");

  auto made = ZANCheckboxContentViewObject::objectWithTextDetailText("Include photos", "12 photos", true, 1);
  EXPECT_EQ(made->subtitle(), "12 photos");
  EXPECT_TRUE(made->isChecked());
  EXPECT_EQ(made->accessibilityTraits(), kButton | kSelected);
}

// Setting the state the box already has sends no message, animated or not. setChecked without the
// flag arrives as unanimated.
TEST(ZANCheckboxContentViewObject, TheDelegateHearsOnlyRealChanges) {
  auto box = ZANCheckboxContentViewObject::objectWithText("Include photos", false, 0);
  auto delegate = std::make_shared<RecordingDelegate>();
  box->setDelegate(delegate);
  box->setChecked(false, true);
  EXPECT_TRUE(delegate->messages.empty());
  box->setChecked(true, true);
  box->setChecked(true, false);
  box->setChecked(false);
  ASSERT_EQ(delegate->messages.size(), 2u);
  EXPECT_TRUE(delegate->messages[0].checked);
  EXPECT_TRUE(delegate->messages[0].animated);
  EXPECT_FALSE(delegate->messages[1].checked);
  EXPECT_FALSE(delegate->messages[1].animated);
}

// With no group set, the box uses the blue group's regular colour. Setting a group replaces that
// colour with the group's.
TEST(ZANCheckboxContentViewObject, AColourGroupSetsTheBoxColour) {
  auto box = ZANCheckboxContentViewObject::objectWithText("Include photos", false, 0);
  EXPECT_EQ(box->checkboxColor(), KRVColorGroup::zantorBlueColors()->regularColor());
  auto red = KRVColorGroup::zantorRedColors();
  box->setColorGroup(red);
  EXPECT_EQ(box->colorGroup(), red);
  EXPECT_EQ(box->checkboxColor(), red->regularColor());
}

// Only position 0 puts the box at the leading side, and any other value puts it at the trailing
// side. The text loses the box's 24 plus the 10 margin (34), giving 320 - 30 - 34 = 256 wide. The
// box's y of 18 centres it in 60: (60 - 24) / 2.
TEST(ZANCheckboxContentView, ThePositionPutsTheBoxAtOneSideAndMakesRoomForItInTheText) {
  struct Case {
    std::uint64_t position;
    Rect box;
    Rect text;
  } cases[] = {
      // Leading: text after the left padding, the margin 10 and the box 24.
      {0, {15, 18, 24, 24}, {15 + 34, 15, 320 - 30 - 34, 30}},
      // Trailing: 34 more on the right.
      {1, {320 - 24 - 15, 18, 24, 24}, {15, 15, 320 - 30 - 34, 30}},
      {5, {320 - 24 - 15, 18, 24, 24}, {15, 15, 320 - 30 - 34, 30}},
  };
  for (const auto& c : cases) {
    auto box = ZANCheckboxContentViewObject::objectWithTextPosition("Include photos", false, 0, c.position);
    EXPECT_EQ(box->checkboxIsLeading(), c.position == 0);
    auto view = ZANCheckboxContentView::make({0, 0, 320, 60});
    view->updateViewWithObject(box);
    view->layoutIfNeeded();
    EXPECT_EQ(view->checkboxView()->frame(), c.box) << "position " << c.position;
    EXPECT_EQ(view->boundsForText(), c.text) << "position " << c.position;
    // The title label starts where the text bounds start.
    EXPECT_EQ(view->textLabel()->frame().minX(), c.text.minX()) << "position " << c.position;
  }
}

// Runs the clock on manual time from 1000, so sprite frames move only when a test advances it.
// TearDown advances by 0 before handing the clock back to real time.
class CheckboxAnimationTest : public ::testing::Test {
 protected:
  void SetUp() override { clock().useManualTime(1000); }
  void TearDown() override {
    clock().advance(0);
    clock().useRealTime();
  }
  static platform::ui::AnimationClock& clock() { return platform::ui::AnimationClock::shared(); }
  // Whether the sheet shown starts at a filled box: inside the box, off the tick, the checked
  // frame is opaque and the unchecked one clear.
  static bool showsCheckedSheet(const ZANCheckboxContentView& view) {
    const auto& sheet = view.checkboxView()->spriteSheetImage();
    EXPECT_TRUE(sheet.has_value());
    if (!sheet) return false;
    const double scale = sheet->scale();
    return sheet->bitmap()->pixelAt(static_cast<int>(12 * scale), static_cast<int>(6 * scale))[3] > 128;
  }
};

// The test assumes 60 frames a second. After half the run, the sheet still shows an unchecked box.
// Only after 1.5 times the run does the checked sheet show.
TEST_F(CheckboxAnimationTest, AnimatedCheckingRunsTheSheetOnceThenShowsTheCheckedSheet) {
  auto box = ZANCheckboxContentViewObject::objectWithText("Include photos", false, 0);
  auto view = ZANCheckboxContentView::make({0, 0, 320, 60});
  view->updateViewWithObject(box);
  ASSERT_FALSE(showsCheckedSheet(*view));
  const auto frames = view->checkboxView()->numberOfFrames();
  ASSERT_GT(frames, 1);

  box->setChecked(true, true);
  EXPECT_NE(view->accessibilityTraits() & kSelected, 0u);
  EXPECT_TRUE(view->checkboxView()->isAnimating());
  EXPECT_FALSE(showsCheckedSheet(*view));  // the unchecked sheet runs first
  clock().advance(static_cast<double>(frames) / 60 / 2);
  EXPECT_FALSE(showsCheckedSheet(*view));
  clock().advance(static_cast<double>(frames) / 60);
  EXPECT_TRUE(showsCheckedSheet(*view));

  // An unanimated change switches the sheet and the traits at once, with no animation running.
  box->setChecked(false);  // unanimated: at once
  EXPECT_FALSE(showsCheckedSheet(*view));
  EXPECT_FALSE(view->checkboxView()->isAnimating());
  EXPECT_EQ(view->accessibilityTraits() & kSelected, 0u);
}

// prepareForReuse detaches the view from the object and clears the delegate. A change made while
// detached animates nothing, and the next update shows the checked sheet directly.
TEST_F(CheckboxAnimationTest, AChangeWhileNoViewIsAttachedShowsAtTheNextUpdate) {
  auto box = ZANCheckboxContentViewObject::objectWithText("Include photos", false, 0);
  box->setAccessibilityIdentifier("photos_box");
  box->setCheckboxColor(platform::ui::Color::rgba(1, 0, 0));
  auto view = ZANCheckboxContentView::make({0, 0, 320, 60});
  view->updateViewWithObject(box);
  EXPECT_EQ(view->accessibilityIdentifier(), "photos_box");
  EXPECT_EQ(view->checkboxView()->tintColor(), platform::ui::Color::rgba(1, 0, 0));
  view->prepareForReuse();
  EXPECT_EQ(box->delegate(), nullptr);
  EXPECT_EQ(view->accessibilityIdentifier(), std::nullopt);

  box->setChecked(true, true);  // nobody to tell
  EXPECT_FALSE(view->checkboxView()->isAnimating());
  view->updateViewWithObject(box);
  EXPECT_FALSE(view->checkboxView()->isAnimating());
  EXPECT_TRUE(showsCheckedSheet(*view));
}

}  // namespace
