// The dialog card's actions: one row or a stack, where a cancel action goes, icons on all buttons
// or none, colours, taps that run once, and the buttons' heights.
#include <gtest/gtest.h>

#include <cmath>

#include "uikit/Dialogs/ZANDialogActionButton.h"
#include "uikit/Dialogs/ZANDialogView.h"
#include "uikit/Dialogs/ZANResourcesDialogs.h"
#include "uikit/Dialogs/tests/DialogLines.h"
#include "uikit/Dialogs/tests/DialogsTestSupport.h"

using platform::ui::Color;
using platform::ui::Size;
using platform::ui::TextAlignment;

namespace {

// Shorthand for the normal control state, used when reading button images.
constexpr platform::ui::ControlState kNormal = platform::ui::kControlStateNormal;

class ZANDialogActionsTest : public dialogs_test::DialogsTest {
 protected:
  // Each test starts from a dialog-style card in the window with a title set, so the actions have
  // a card to lay out in.
  void SetUp() override {
    DialogsTest::SetUp();
    card = ZANDialogView::make();
    card->setActionLayoutStyle(ZANDialogActionLayoutStyleDialog);
    window->addSubview(card);
    card->titleLabel()->setText("Discard changes?");
  }
  // Sizes the card to what it asks for with no constraint and then lays it out, so button frames
  // are final before they are read.
  void layOut() {
    const Size size = card->sizeThatFits({});
    card->setFrame({0, 0, size.width, size.height});
    card->layoutIfNeeded();
  }
  // Returns the button of the action at the given index. at() throws if the index is past the
  // actions added so far.
  std::shared_ptr<platform::ui::Button> button(std::size_t index) const { return card->actions().at(index).button; }

  std::shared_ptr<ZANDialogView> card;
};

TEST_F(ZANDialogActionsTest, ShortButtonsStandInOneRowWithCancelLeftmost) {
  // Cancel is added second on purpose, because the row layout moves it to the front.
  card->addTitle("Keep", ZANDialogActionStyleDefault, nullptr, [] {});
  card->addTitle("Cancel", ZANDialogActionStyleCancel, kZANDialogViewCancelButtonAutomationIdentifier, [] {});
  ASSERT_TRUE(card->shouldLayoutButtonsHorizontally());
  layOut();
  ASSERT_EQ(card->actions().size(), 2u);
  EXPECT_EQ(card->actions()[0].style, ZANDialogActionStyleCancel);  // moved to the front
  const auto cancel = button(0), keep = button(1);
  // Passing the constant sets the button's accessibility identifier to that text.
  EXPECT_EQ(cancel->accessibilityIdentifier(), "ZANDialogViewCancelButtonAutomationIdentifier");
  EXPECT_EQ(cancel->superview(), card);
  EXPECT_EQ(keep->superview(), card);
  // Cancel ends left of where Keep starts. The 1e-9 absorbs rounding in frame arithmetic.
  EXPECT_LT(cancel->frame().maxX(), keep->frame().minX() + 1e-9);
  // The card is 288 points wide with 16-point margins, so the rightmost button ends at 272.
  EXPECT_EQ(keep->frame().maxX(), 288 - 16);  // hugging the right margin
  for (const auto& b : {cancel, keep}) {
    EXPECT_EQ(b->titleLabel()->textAlignment(), TextAlignment::Center);
    EXPECT_EQ(b->contentHorizontalAlignment(), platform::ui::ContentHorizontalAlignment::Center);
    EXPECT_GE(b->frame().width(), 64);  // the least width of a dialog button
  }
}

TEST_F(ZANDialogActionsTest, ButtonsThatDoNotFitStackRightAlignedWithCancelLast) {
  card->addTitle("Cancel", ZANDialogActionStyleCancel, nullptr, [] {});
  // A long title cannot fit in one row, so all three actions stack. The stacked buttons go into
  // the card's scroll view rather than straight into the card.
  card->addTitle("Discard every change made since the last save", ZANDialogActionStyleDestructive, nullptr, [] {});
  card->addTitle("Save a copy in another notebook", ZANDialogActionStyleDefault, nullptr, [] {});
  EXPECT_FALSE(card->shouldLayoutButtonsHorizontally());
  layOut();
  // In the stack, cancel moves to the bottom, the opposite of the row layout.
  EXPECT_EQ(card->actions().back().style, ZANDialogActionStyleCancel);  // moved to the end
  double previousBottom = 0;
  // Each button stays within 288 minus two 16-point margins (256), ends within one point of 272,
  // and starts no higher than the previous button's bottom, so no two buttons overlap.
  for (std::size_t i = 0; i < 3; ++i) {
    const auto b = button(i);
    EXPECT_EQ(b->superview(), card->scrollView()) << i;
    EXPECT_LE(b->frame().width(), 288 - 32) << i;
    EXPECT_NEAR(b->frame().maxX(), 288 - 16, 1) << i;
    EXPECT_EQ(b->titleLabel()->textAlignment(), TextAlignment::Right) << i;
    EXPECT_GE(b->frame().minY(), previousBottom) << i;
    previousBottom = b->frame().maxY();
  }
  // A short button is as wide as its title asks, not the whole width.
  EXPECT_LT(button(2)->frame().width(), 288 - 32);
}

TEST_F(ZANDialogActionsTest, WithoutActionsOnlyTheDialogStyleClosesWithASpace) {
  EXPECT_TRUE(card->shouldLayoutButtonsHorizontally());
  // With no actions, the dialog style still yields one line, described as an 8-point space. The
  // list style yields none.
  EXPECT_EQ(dialogs_test::describeLines(card->actionButtonLines(true), {}), std::vector<std::string>{"8"});
  card->setActionLayoutStyle(ZANDialogActionLayoutStyleList);
  EXPECT_FALSE(card->shouldLayoutButtonsHorizontally());
  EXPECT_TRUE(card->actionButtonLines(false).empty());
}

TEST_F(ZANDialogActionsTest, IconsShowOnAllButtonsOrOnNone) {
  const auto icon = ZANResourcesDialogs::dialogCopyLinkIconImage();
  ASSERT_TRUE(icon);
  // Both icons show while every action has one.
  card->addTitle("Copy link", icon, ZANDialogActionStyleDefault, nullptr, {}, false, [] {});
  card->addTitle("Print", ZANResourcesDialogs::dialogPrintImage(), ZANDialogActionStyleDefault, nullptr, {}, false, [] {});
  EXPECT_TRUE(button(0)->image(kNormal));
  EXPECT_TRUE(button(1)->image(kNormal));
  // Adding an action with no icon (std::nullopt) clears the icons on every button already added.
  card->addTitle("More", std::nullopt, ZANDialogActionStyleDefault, nullptr, {}, false, [] {});
  EXPECT_FALSE(button(0)->image(kNormal));  // an action without icon cleared the earlier ones
  EXPECT_FALSE(button(1)->image(kNormal));
  // Once any action lacks an icon, an icon on a later action is ignored too, so icons never mix
  // with bare rows.
  card->addTitle("Open", ZANResourcesDialogs::dialogOpenWebImage(), ZANDialogActionStyleDefault, nullptr, {}, false, [] {});
  EXPECT_FALSE(button(3)->image(kNormal));  // and later icons are not shown
}

TEST_F(ZANDialogActionsTest, TitleColoursByStyleAndColourising) {
  const Color red = *KRVColorGroup::zantorRedColors()->regularColor();
  const Color blue = *KRVColorGroup::zantorBlueColors()->regularColor();
  struct Case {
    const char* what;
    bool colorize;
    ZANDialogActionStyle style;
    std::optional<Color> expected;  // nothing: the body text colour on white
  };
  // Colourising overrides the style. A destructive action is red only when not colourised, and
  // colourised actions take blue. An uncoloured default action still gets a custom colour, which
  // is neither red nor blue.
  for (const Case& c : {Case{"destructive", false, ZANDialogActionStyleDestructive, red},
                        Case{"destructive coloured", true, ZANDialogActionStyleDestructive, blue},
                        Case{"default coloured", true, ZANDialogActionStyleDefault, blue},
                        Case{"default", false, ZANDialogActionStyleDefault, std::nullopt}}) {
    // A fresh card for each case keeps one case's colourise setting from leaking into the next.
    auto fresh = ZANDialogView::make();
    fresh->setColorizeActionButtons(c.colorize);
    fresh->addTitle("Delete", c.style, nullptr, [] {});
    // The custom title colour is exposed only by KRVButton, so a failed cast means the card made
    // some other kind of button.
    auto* made = dynamic_cast<KRVButton*>(fresh->actions().front().button.get());
    ASSERT_TRUE(made) << c.what;
    if (c.expected) {
      EXPECT_EQ(made->customTitleColor(), c.expected) << c.what;
    } else {
      EXPECT_NE(made->customTitleColor(), red) << c.what;
      EXPECT_NE(made->customTitleColor(), blue) << c.what;
      EXPECT_TRUE(made->customTitleColor()) << c.what;
    }
  }
}

TEST_F(ZANDialogActionsTest, ChangingTheColourGroupRecoloursColourisedButtons) {
  card->addTitle("OK", ZANDialogActionStyleDefault, nullptr, [] {});
  auto* made = dynamic_cast<KRVButton*>(button(0).get());
  // Setting a colour group recolours the existing button at once, with no relayout.
  card->setActionButtonColorGroup(KRVColorGroup::zantorRedColors());
  EXPECT_EQ(made->customTitleColor(), KRVColorGroup::zantorRedColors()->regularColor());
  // A fixed title colour replaces the group: the group is cleared and the button turns black.
  card->setActionButtonTitleColor(Color::black());
  EXPECT_FALSE(card->actionButtonColorGroup());
  EXPECT_EQ(made->customTitleColor(), Color::black());
  // The opacity is applied as the button's alpha.
  card->setActionButtonOpacity(0.5);
  EXPECT_EQ(button(0)->alpha(), 0.5);
}

TEST_F(ZANDialogActionsTest, ATappedActionRunsOnceAndAnActionWithoutBlockStaysLive) {
  int runs = 0;
  card->addTitle("Send", ZANDialogActionStyleDefault, nullptr, [&] { ++runs; });
  card->addTitle("Later", ZANDialogActionStyleDefault, nullptr, nullptr);
  // On two taps in a row, the block runs on the first. The button then drops its touch-up-inside
  // target, so the second tap does nothing.
  button(0)->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
  button(0)->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(button(0)->allControlEvents() & platform::ui::kControlEventTouchUpInside, 0u);
  // An action added with a null block keeps its target after a tap, so its row stays live.
  button(1)->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
  EXPECT_NE(button(1)->allControlEvents() & platform::ui::kControlEventTouchUpInside, 0u);
}

TEST_F(ZANDialogActionsTest, ABlockMayReleaseTheCardThatRanIt) {
  auto owned = ZANDialogView::make();
  bool ran = false;
  // The block captures the only owning pointer by reference and resets it. This destroys the card
  // while its own button is still handling the tap.
  owned->addTitle("Close", ZANDialogActionStyleDefault, nullptr, [&] {
    owned.reset();  // as a dismissed dialog lets go of its card
    ran = true;
  });
  // This separate pointer keeps the button alive through the call after the card has gone.
  auto tapped = owned->actions().front().button;
  tapped->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
  EXPECT_TRUE(ran);
  EXPECT_FALSE(owned);
}

TEST_F(ZANDialogActionsTest, OneLineTitlesAreCentredInTheMinimumHeightWithTheSmallerHalfOnTop) {
  card->addTitle("OK", ZANDialogActionStyleDefault, nullptr, [] {});
  const auto ok = button(0);
  const double lineHeight = ok->titleLabel()->font().lineHeight();
  const auto insets = ok->contentEdgeInsets();
  // A one-line title is centred in the 36-point minimum: the top inset is the floor and the bottom
  // inset the ceiling of half the spare space. With a 17-point line, the spare space is 19, giving
  // a top of 9 and a bottom of 10.
  EXPECT_EQ(insets.top, std::floor((36 - lineHeight) / 2));
  EXPECT_EQ(insets.bottom, std::ceil((36 - lineHeight) / 2));
  EXPECT_EQ(insets.left, 8);
  EXPECT_EQ(insets.right, 8);
  // With these insets, the fitted height comes back to exactly 36 even when far more height is
  // offered.
  EXPECT_EQ(ok->sizeThatFits({288, 1000}).height, 36);
  // Dialog-style buttons show their titles in capitals.
  EXPECT_TRUE(dynamic_cast<KRVButton&>(*ok).isUppercaseTitle());
}

TEST_F(ZANDialogActionsTest, WrappedTitlesGrowByTheirLinesAndNeverBelowTheMinimum) {
  auto list = ZANDialogView::make();
  list->setActionLayoutStyle(ZANDialogActionLayoutStyleList);
  // Wrapping sets each title's numberOfLines to 0, which means unlimited lines.
  list->setShouldWrapButtonsLabels(true);
  window->addSubview(list);
  list->addTitle("Hi", ZANDialogActionStyleDefault, nullptr, [] {});
  list->addTitle("Move this note and everything attached to it into the notebook you share with the family",
                 ZANDialogActionStyleDefault, nullptr, [] {});
  list->setFrame({0, 0, 288, 400});
  list->layoutIfNeeded();
  const auto shortButton = list->actions()[0].button, longButton = list->actions()[1].button;
  EXPECT_EQ(longButton->titleLabel()->numberOfLines(), 0);
  // In list style a one-line title gets the 48-point list minimum. A long title grows past two
  // lines, never drops below 48, and is not shown in capitals.
  EXPECT_EQ(shortButton->frame().height(), 48);  // one short line: the minimum
  const double lineHeight = longButton->titleLabel()->font().lineHeight();
  EXPECT_GT(longButton->frame().height(), 2 * lineHeight);  // several lines
  EXPECT_GE(longButton->frame().height(), 48);
  EXPECT_EQ(longButton->frame().width(), 288);  // list rows span the card
  EXPECT_FALSE(dynamic_cast<KRVButton&>(*longButton).isUppercaseTitle());
}

TEST_F(ZANDialogActionsTest, AWrappedTitleSitsBesideItsIconBothCentredVertically) {
  auto list = ZANDialogView::make();
  list->setActionLayoutStyle(ZANDialogActionLayoutStyleList);
  list->setShouldWrapButtonsLabels(true);
  window->addSubview(list);
  list->addTitle("Report a problem with this note, its photos or the way it was shared",
                 ZANResourcesDialogs::dialogReportAProblemIconImage(), ZANDialogActionStyleDefault, nullptr, {}, false,
                 [] {});
  list->setFrame({0, 0, 288, 400});
  list->layoutIfNeeded();
  const auto row = list->actions().front().button;
  const auto image = row->imageView()->frame(), title = row->titleLabel()->frame();
  const double height = row->bounds().height();
  EXPECT_EQ(image.size, (Size{24, 24}));
  // The icon and the wrapped title are each centred on their own height within the row, rounded
  // down. In an 80-point row, the 24-point icon starts at 28.
  EXPECT_EQ(image.minY(), std::floor((height - 24) / 2));
  EXPECT_EQ(title.minY(), std::floor((height - title.height()) / 2));
  EXPECT_GT(title.height(), row->titleLabel()->font().lineHeight());  // wrapped
  // At least 16 points separate the icon's right edge from the title.
  EXPECT_GE(title.minX(), image.maxX() + 16);                          // room between icon and title
  EXPECT_LE(title.maxX(), row->bounds().width());
}

TEST_F(ZANDialogActionsTest, DividersSeparateStackedButtons) {
  auto list = ZANDialogView::make();
  list->setActionLayoutStyle(ZANDialogActionLayoutStyleList);
  list->setShouldDrawButtonDividers(true);
  window->addSubview(list);
  list->addTitle("Rename", ZANDialogActionStyleDefault, nullptr, [] {});
  list->addTitle("Cancel", ZANDialogActionStyleCancel, nullptr, [] {});
  list->setFrame({0, 0, 288, 200});
  list->layoutIfNeeded();
  // Dividers are switched on, yet by default only the cancel action gets one. It lives in the
  // scroll view, spans the full 288-point width and ends at or above its button's top.
  EXPECT_FALSE(list->actions()[0].horizontalDivider);  // shown only for the cancel style by default
  const auto divider = list->actions()[1].horizontalDivider;
  ASSERT_TRUE(divider);
  EXPECT_EQ(divider->superview(), list->scrollView());
  EXPECT_EQ(divider->frame().width(), 288);
  EXPECT_LE(divider->frame().maxY(), list->actions()[1].button->frame().minY() + 1e-9);
}

}  // namespace
