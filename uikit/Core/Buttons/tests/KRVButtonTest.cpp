// The kit button's looks, elevations per state, colours per state and colour group, titles and
// accessibility, shape and hit area.
#include <gtest/gtest.h>

#include "platform/ui/animation/animation_clock.h"
#include "uikit/Core/Buttons/KRVButton.h"
#include "uikit/Core/tests/KitTestSupport.h"
#include "uikit/Typography/ZANTypography.h"

using platform::ui::AttributedString;
using platform::ui::Color;
using platform::ui::Rect;
using platform::ui::Size;
using platform::ui::TextAttributes;
using platform::ui::kControlStateDisabled;
using platform::ui::kControlStateHighlighted;
using platform::ui::kControlStateNormal;
using platform::ui::kControlStateSelected;

namespace {

// Manual animation time keeps shadow changes from depending on the wall clock; TearDown lets
// started animations end before real time returns.
class KRVButtonTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::ui::AnimationClock::shared().useManualTime(1000); }
  void TearDown() override {
    platform::ui::AnimationClock::shared().advance(1);
    platform::ui::AnimationClock::shared().useRealTime();
  }
};

// The table shows the derived pressed elevation: a positive normal elevation n gives n + 6 (4
// gives 10), while zero or no normal elevation gives 8.
TEST_F(KRVButtonTest, PressedElevationsFollowTheNormalOneUnlessSetExplicitly) {
  struct Case {
    std::optional<double> normal;
    std::optional<double> pressed;
    double expectedNormal;
    double expectedPressed;
  };
  // The 0.1 case expects float results: the normal elevation reads back as float 0.1 and the
  // pressed one as that plus 6.
  const Case cases[] = {
      {std::nullopt, std::nullopt, 0, 8}, {2, std::nullopt, 2, 8}, {4, std::nullopt, 4, 10},
      {0, std::nullopt, 0, 8},            {2, 3, 2, 3},            {0.1, std::nullopt, double(0.1f), double(0.1f) + 6},
  };
  for (const auto& c : cases) {
    // A fresh button from the default factory for each case, so no elevation carries over.
    auto button = KRVButton::buttonWithColorGroup();
    if (c.normal) button->setElevation(*c.normal, kControlStateNormal);
    if (c.pressed) button->setElevation(*c.pressed, kControlStateSelected);
    EXPECT_EQ(button->elevationForState(kControlStateNormal), c.expectedNormal);
    EXPECT_EQ(button->elevationForState(kControlStateSelected), c.expectedPressed);
    // Disabled and highlighted stay 0 whatever the normal elevation is.
    EXPECT_EQ(button->elevationForState(kControlStateDisabled), 0);
    EXPECT_EQ(button->elevationForState(kControlStateHighlighted), 0);
  }
  auto raised = KRVButton::raisedButton();
  raised->setElevation(3, kControlStateSelected);
  // Resetting drops the explicit 3, so selected falls back to the derived 8 (normal 2 plus 6).
  raised->resetElevationForState(kControlStateSelected);
  EXPECT_EQ(raised->elevationForState(kControlStateSelected), 8);
  EXPECT_EQ(raised->shadowLayer().elevation(), 2);  // a reset changes nothing on screen
}

TEST_F(KRVButtonTest, TheThreeLooksDifferInElevationBackgroundShapeAndSize) {
  auto flat = KRVButton::flatButton();
  // A flat button neither raises on touch nor shows a background or shadow, and defaults to the
  // grey group.
  EXPECT_FALSE(flat->shouldRaiseOnTouch());
  EXPECT_FALSE(flat->backgroundColor());
  EXPECT_EQ(flat->shadowLayer().elevation(), 0);
  EXPECT_EQ(flat->colorGroup(), KRVColorGroup::greyColors());
  flat->setEnabled(false);
  EXPECT_FALSE(flat->backgroundColor());  // no background in any state
  flat->setEnabled(true);
  flat->setFlatButtonHasOpaqueBackground(true);
  // The opaque flag turns the group's regular colour on as the background.
  EXPECT_EQ(flat->backgroundColor(), KRVColorGroup::greyColors()->regularColor());

  auto blue = KRVColorGroup::zantorBlueColors();
  // A raised button starts at elevation 2 with the group's regular colour, the group's ink colour
  // and insets of 8 vertically and 16 horizontally.
  auto raised = KRVButton::raisedButtonWithColorGroup(blue);
  EXPECT_TRUE(raised->shouldRaiseOnTouch());
  EXPECT_EQ(raised->shadowLayer().elevation(), 2);
  EXPECT_EQ(raised->backgroundColor(), blue->regularColor());
  EXPECT_EQ(raised->inkView()->inkColor(), blue->buttonInkColor());
  EXPECT_EQ(raised->contentEdgeInsets(), (platform::ui::EdgeInsets{8, 16, 8, 16}));
  raised->setFrame({0, 0, 100, 36});
  raised->layoutIfNeeded();
  // After layout the corners are rounded by 2 and the shadow path follows the rounded bounds.
  EXPECT_EQ(raised->cornerRadius(), 2);
  EXPECT_EQ(raised->shadowLayer().shadowPath(), platform::ui::Path::roundedRect({0, 0, 100, 36}, 2));

  auto mini = KRVButton::floatingButtonMiniSize(true);
  mini->sizeToFit();
  // A mini floating button fits to 40 by 40; its corner radius is half that, 20, and its shadow is
  // an ellipse.
  EXPECT_EQ(mini->bounds().size, (Size{40, 40}));
  mini->layoutIfNeeded();
  EXPECT_EQ(mini->cornerRadius(), 20);
  EXPECT_EQ(mini->shadowLayer().shadowPath(), platform::ui::Path::ellipse({0, 0, 40, 40}));
  EXPECT_EQ(mini->contentEdgeInsets(), (platform::ui::EdgeInsets{8, 8, 8, 8}));
  auto floating = KRVButton::floatingButtonMiniSize(false);
  // The full-size floating button is 56 by 56 with insets of 16 and the same elevation 2 as a
  // raised one.
  EXPECT_EQ(floating->intrinsicContentSize(), (Size{56, 56}));
  EXPECT_EQ(floating->contentEdgeInsets(), (platform::ui::EdgeInsets{16, 16, 16, 16}));
  EXPECT_EQ(floating->shadowLayer().elevation(), 2);
}

TEST_F(KRVButtonTest, AFloatingButtonWithNoNormalElevationLosesItsBackgroundButKeepsBorderAndImage) {
  // As the widget's create buttons are made.
  auto button = KRVButton::floatingButtonMiniSize(true);
  button->setContentEdgeInsets({});
  const Color yellow = Color::rgba(1, 0.8, 0.1);
  button->setBackgroundColor(yellow);
  button->setEnabledBackgroundColor(yellow);
  button->layer()->setBorderWidth(1);
  button->setShouldRaiseOnTouch(false);
  button->setElevation(0, kControlStateNormal);
  // A normal elevation of 0 removes the background even after both background setters were called,
  // but leaves the layer's border width alone.
  EXPECT_FALSE(button->backgroundColor());
  EXPECT_EQ(button->layer()->borderWidth(), 1);
  EXPECT_EQ(button->shadowLayer().elevation(), 0);
}

TEST_F(KRVButtonTest, ADisabledRaisedButtonOnADarkBackgroundTakesTheLightDisabledColours) {
  // Disabling over a dark underlying colour picks the group's light disabled background and a
  // white title, and drops alpha to 0.1 and the shadow to 0.
  auto button = KRVButton::raisedButtonWithColorGroup(KRVColorGroup::zantorBlueColors());
  const Color navy = Color::rgba(0.05, 0.05, 0.2);
  button->setEnabledBackgroundColor(navy);
  button->setUnderlyingColor(Color::rgba(0.1, 0.1, 0.15));
  button->setEnabled(false);
  EXPECT_EQ(button->backgroundColor(), KRVColorGroup::zantorBlueColors()->buttonDisabledBackgroundColorLight());
  EXPECT_EQ(button->titleColor(kControlStateDisabled), Color::white(1));
  EXPECT_NEAR(button->alpha(), 0.1, 1e-7);
  EXPECT_EQ(button->shadowLayer().elevation(), 0);

  // Enabling again restores alpha 1, elevation 2 and the enabled background set before.
  button->setEnabled(true);
  EXPECT_EQ(button->alpha(), 1);
  EXPECT_EQ(button->shadowLayer().elevation(), 2);
  EXPECT_EQ(button->backgroundColor(), navy);

  // The white group with no underlying colour set takes the dark disabled background and a black
  // title, also on the animated path.
  auto onLight = KRVButton::raisedButtonWithColorGroup(KRVColorGroup::whiteColors());
  onLight->setEnabled(false, /*animated=*/true);
  EXPECT_EQ(onLight->backgroundColor(), KRVColorGroup::whiteColors()->buttonDisabledBackgroundColorDark());
  EXPECT_EQ(onLight->titleColor(kControlStateDisabled), Color::black());
}

TEST_F(KRVButtonTest, TheTitleColourStaysLegibleOnTheBackgroundAndACustomColourWins) {
  auto group = KRVColorGroup::zantorBlueColors();
  auto button = KRVButton::raisedButtonWithColorGroup(group);
  // The button font (medium, 14 points) counts as large text for the contrast rule.
  auto expected = KRVColorGroup::textColorOnColor(*group->regularColor(), PVXTypography::buttonFontOpacity(),
                                                  KRVColorGroupTextColorOptionLargeText);
  // The expected colour comes from the contrast helper with the button font's opacity and the
  // large-text option.
  ASSERT_TRUE(expected);
  EXPECT_EQ(button->titleColor(kControlStateNormal), expected);

  // A transparent background over a dark underlying colour gives light text.
  auto flat = KRVButton::flatButton();
  flat->setUnderlyingColor(Color::black());
  auto onBlack = flat->titleColor(kControlStateNormal);
  ASSERT_TRUE(onBlack);
  EXPECT_GT(KRVColorGroup::luminanceOfColor(*onBlack), 0.5);

  const Color red = Color::rgba(1, 0, 0);
  // A custom title colour wins over the computed one and stays after the background changes to
  // white.
  button->setCustomTitleColor(red);
  EXPECT_EQ(button->titleColor(kControlStateNormal), red);
  button->setBackgroundColor(Color::white(1));
  EXPECT_EQ(button->titleColor(kControlStateNormal), red);
}

TEST_F(KRVButtonTest, UpperCasedTitlesShowUpperCaseAndAnnounceTheTitleAsSet) {
  auto button = KRVButton::raisedButton();
  // The title shows upper-cased while the accessibility label keeps it as set, and the button
  // trait is added to the platform's traits.
  button->setTitle("View note", kControlStateNormal);
  EXPECT_EQ(button->title(kControlStateNormal), "VIEW NOTE");
  EXPECT_EQ(button->accessibilityLabel(), "View note");
  EXPECT_TRUE(button->accessibilityTraits() & platform::ui::kAccessibilityTraitButton);

  button->setTitle("Selected one", kControlStateSelected);
  // While selected, the label comes from the selected state's title before the normal one.
  button->setSelected(true);
  EXPECT_EQ(button->accessibilityLabel(), "Selected one");
  // An explicit non-empty label wins over every title.
  button->setAccessibilityLabel("Open the note");
  EXPECT_EQ(button->accessibilityLabel(), "Open the note");
  button->setAccessibilityLabel(std::nullopt);
  button->setTitle(std::nullopt, kControlStateSelected);
  EXPECT_EQ(button->accessibilityLabel(), "View note");  // the normal state's, as set

  auto plain = KRVButton::flatButton();
  // With upper-casing off the title is shown as set, and the label comes from the platform button.
  plain->setUppercaseTitle(false);
  plain->setTitle("Later", kControlStateNormal);
  EXPECT_EQ(plain->title(kControlStateNormal), "Later");
  EXPECT_EQ(plain->accessibilityLabel(), "Later");

  auto empty = KRVButton::flatButton();
  // With no title and no explicit label there is no label at all.
  EXPECT_FALSE(empty->accessibilityLabel());
}

// The runs "stra", "ße" and " 1" are upper-cased one by one, so the red run becomes "SSE" at
// offset 4 with length 3 and the last run ends at the new length 9.
TEST_F(KRVButtonTest, AttributedTitleRunsFollowTheUpperCasedTextWhenItsLengthChanges) {
  auto button = KRVButton::flatButton();
  TextAttributes plain;
  TextAttributes red;
  red.foregroundColor = Color::rgba(1, 0, 0);
  AttributedString title("stra", plain);
  title.append(AttributedString("\xC3\x9F" "e", red));  // "ße": upper-cased "SSE", one longer
  title.append(AttributedString(" 1", plain));
  button->setAttributedTitle(title, kControlStateNormal);

  auto shown = button->attributedTitle(kControlStateNormal);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->string(), "STRASSE 1");
  ASSERT_EQ(shown->runs().size(), 3u);
  EXPECT_EQ(shown->runs()[1].range, (platform::ui::TextRange{4, 3}));
  EXPECT_EQ(shown->runs()[1].attributes.foregroundColor, red.foregroundColor);
  EXPECT_EQ(shown->runs().back().range.end(), shown->length());
  // The label keeps the title as set, ß included.
  EXPECT_EQ(button->accessibilityLabel(), "stra\xC3\x9F" "e 1");
}

TEST_F(KRVButtonTest, NegativeHitAreaInsetsEnlargeWhereTheButtonTakesTouches) {
  auto button = KRVButton::raisedButton();
  button->setFrame({0, 0, 80, 36});
  // Without insets, a point 5 left of the frame misses it.
  EXPECT_FALSE(button->pointInside({-5, 18}));
  button->setHitAreaInsets({-10, -10, -10, -10});
  // Insets of -10 stretch the area to x from -10 to 90 and y from -10 to 46, so (85, 41) hits and
  // (91, 18) does not.
  EXPECT_TRUE(button->pointInside({-5, 18}));
  EXPECT_TRUE(button->pointInside({85, 41}));
  EXPECT_FALSE(button->pointInside({91, 18}));
  button->setHitAreaInsets({0, 20, 0, 0});
  // A positive left inset of 20 shrinks the area, so x 10 no longer counts.
  EXPECT_FALSE(button->pointInside({10, 18}));
}

TEST_F(KRVButtonTest, TheBaselineLiesAboveTheTitlesBottomByTheDescender) {
  auto button = KRVButton::raisedButton();
  button->setTitle("Save", kControlStateNormal);
  const Rect bounds{0, 0, 120, 36};
  const Rect title = button->titleRectForContentRect(button->contentRectForBounds(bounds));
  const double descender = button->titleLabel()->font().descender();
  EXPECT_LT(descender, 0);
  // The descender is negative, so the baseline sits above the title rect's bottom by its size.
  EXPECT_DOUBLE_EQ(button->textBaselineForBounds(bounds), title.maxY() + descender);
}

TEST_F(KRVButtonTest, TheInkSitsBelowTheImageAndCoversTheButton) {
  auto button = KRVButton::raisedButton();
  button->setFrame({0, 0, 88, 36});
  button->layoutIfNeeded();
  const auto& subviews = button->subviews();
  auto ink = std::find(subviews.begin(), subviews.end(), button->inkView());
  auto image = std::find(subviews.begin(), subviews.end(), button->imageView());
  ASSERT_NE(ink, subviews.end());
  // The ink view comes before the image view among the subviews, so the image draws above the
  // ripple.
  EXPECT_LT(ink, image);
  EXPECT_EQ(button->inkView()->frame(), (Rect{0, 0, 88, 36}));
  EXPECT_EQ(button->inkView()->maxRippleRadius(), 0);
  EXPECT_TRUE(button->inkView()->usesCustomInkCenter());
  // The ink covers the button's bounds, reports a maximum ripple radius of 0 and uses a custom
  // centre at the middle, (44, 18) for 88 by 36.
  EXPECT_EQ(button->inkView()->customInkCenter(), (platform::ui::Point{44, 18}));
}

}  // namespace
