// The dialog card's lines and sizes: what each combination of parts puts into the lines, the
// card's width by device, the scrolling body under the fixed header, links and accessibility.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "uikit/Dialogs/ZANDialogView.h"
#include "uikit/Dialogs/ZANResourcesDialogs.h"
#include "uikit/Dialogs/tests/DialogLines.h"
#include "uikit/Dialogs/tests/DialogsTestSupport.h"

using dialogs_test::describeLines;
using platform::ui::Color;
using platform::ui::Rect;
using platform::ui::Size;
using platform::ui::View;
using Lines = std::vector<std::string>;

namespace {

// Two copies of this text, joined with a space, make a subtitle long enough to overflow a card
// held to 200 points in the scrolling test.
const char* kLongText =
    "Notes you delete stay in the trash for seven days. After that they are gone from every device that is "
    "signed in to this account, together with their images, lists and reminders, and cannot be brought back.";

// Each test gets a new card in the fixture's window, along with a map from the card's own subviews
// to the short words that the expected lines use.
class ZANDialogViewTest : public dialogs_test::DialogsTest {
 protected:
  void SetUp() override {
    DialogsTest::SetUp();
    // The card is made here, before any test touches it, so every accessor below returns the
    // card's own subviews and not ones from an earlier test.
    card = ZANDialogView::make();
    // Putting the card in the window gives it a superview from the start; the superview-width test
    // moves it into its own host instead.
    window->addSubview(card);
    // The keys are the raw addresses of the card's parts, so the map only matches these exact
    // views. A test that adds views of its own, such as the justified view, must add its own
    // entry.
    names = {{card->titleLabel().get(), "title"},         {card->subtitleLabel().get(), "subtitle"},
             {card->imageView().get(), "icon"},           {card->attributedTextLabel().get(), "text"},
             {card->checkboxButton().get(), "checkbox"},  {card->extraContentView().get(), "extra"},
             {card->titleBackgroundImageView().get(), "picture"}};
  }

  // In the resulting strings, a number is a spacing in points and a word is one of the named
  // views. For example, {"24", "title", "16"} means a 24-point top margin, the title, then a
  // 16-point bottom margin.
  Lines lines() const { return describeLines(card->lines(), names); }
  // The height a label of the card takes in the width the margins leave.
  double labelHeight(platform::ui::Label& label) const {
    // 288 minus 48 gives a 240-point text width on the portrait phone card. The result is rounded
    // up with ceil so it can be compared exactly with the card's height in the expectations, e.g.
    // a 21.5-point label counts as 22.
    return std::ceil(ZANMultiLineView::sizeOfLabel(label, 288 - 48).height);
  }
  // Sizes the card as a host would and lays it out.
  void layOut(double maxHeight = std::numeric_limits<double>::max()) {
    // The empty size means nothing is offered, so the width and height come only from the card's
    // own rules.
    const Size size = card->sizeThatFits({});
    // Capping the height lets a test make the card shorter than its content, as layOut(200) does,
    // so that the scroll view has more content than it can show. The default cap keeps the natural
    // height.
    card->setFrame({0, 0, size.width, std::min(size.height, maxHeight)});
    // Frames are only read after this layout pass, so each test calls layOut before it checks any
    // frame.
    card->layoutIfNeeded();
  }

  std::shared_ptr<ZANDialogView> card;
  dialogs_test::ViewNames names;
};

TEST_F(ZANDialogViewTest, ATitleAloneHasTheTopMarginAboveAndTheBottomMarginBelow) {
  card->titleLabel()->setText("Delete this note?");
  EXPECT_EQ(lines(), (Lines{"24", "title", "16"}));
  const Size size = card->sizeThatFits({});
  EXPECT_EQ(size.width, 288);
  EXPECT_EQ(size.height, 24 + labelHeight(*card->titleLabel()) + 16);
}

// With nothing set the card adds no margins at all, but it still reports a width. The minimum
// width raises that width even when the height stays 0.
TEST_F(ZANDialogViewTest, AnEmptyCardHasNoLinesAndNoHeight) {
  EXPECT_TRUE(card->lines().empty());
  EXPECT_EQ(card->sizeThatFits({}), (Size{288, 0}));
  card->setMinimumWidth(320);
  EXPECT_EQ(card->sizeThatFits({}), (Size{320, 0}));
}

// The icon takes the first line, so the 24-point top margin goes above it rather than above a
// title.
TEST_F(ZANDialogViewTest, AnIconWithoutTitleComesFirstWithTheTopMarginAboveIt) {
  card->imageView()->setImage(ZANResourcesDialogs::dialogErrorImage());
  EXPECT_EQ(lines(), (Lines{"24", "icon", "16"}));
  card->subtitleLabel()->setText("Something went wrong.");
  // No title: the title-to-body spacing does not fire, the subtitle has only its own.
  EXPECT_EQ(lines(), (Lines{"24", "icon", "8", "subtitle", "16"}));
}

// Without a background colour, the title and subtitle are separated by two 8-point spacings. A
// coloured header adds its 24-point margin between them.
TEST_F(ZANDialogViewTest, AColouredHeaderPutsItsMarginBetweenTitleAndBody) {
  card->titleLabel()->setText("Share to Vell");
  card->subtitleLabel()->setText("Choose where the note goes.");
  EXPECT_EQ(lines(), (Lines{"24", "title", "8", "8", "subtitle", "16"}));
  card->headerBackgroundView()->setBackgroundColor(KRVColorGroup::zantorBlueColors()->regularColor());
  EXPECT_EQ(lines(), (Lines{"24", "title", "8", "24", "8", "8", "subtitle", "16"}));
  // The header background starts at the card's top edge and ends 24 points below the title. For a
  // 21-point title, titleBottom is 45 and both the frame and headerHeight are 69.
  layOut();
  const double titleBottom = card->titleLabel()->frame().maxY();
  EXPECT_EQ(titleBottom, 24 + labelHeight(*card->titleLabel()));
  EXPECT_EQ(card->headerBackgroundView()->frame(), (Rect{0, 0, 288, titleBottom + 24}));
  EXPECT_EQ(card->headerHeight(), titleBottom + 24);
}

TEST_F(ZANDialogViewTest, TheWidthFollowsTheDevice) {
  card->titleLabel()->setText("Title");
  // The orientation and idiom changes below act on the shared interface object, so the order of
  // the steps decides which width each check sees.
  EXPECT_EQ(card->dialogWidth(), 288);  // a phone in portrait
  platform::ui::Interface::shared().setStatusBarOrientation(platform::ui::InterfaceOrientation::LandscapeLeft);
  EXPECT_EQ(card->dialogWidth(), 416);  // a phone in landscape, compact or not
  platform::ui::Interface::shared().setStatusBarOrientation(platform::ui::InterfaceOrientation::Portrait);
  // Returning to portrait and waiting first makes sure the 416 checked after the idiom switch
  // comes from the pad idiom and not from the landscape rotation still in effect.
  dialogs_test::wait(0.5);
  platform::ui::Interface::shared().setIdiom(platform::ui::UserInterfaceIdiom::Pad);
  EXPECT_EQ(card->dialogWidth(), 416);  // the key window's controller has a regular width
  // sizeThatFits reports the same width that dialogWidth returns.
  EXPECT_EQ(card->sizeThatFits({}).width, 416);
}

// Turning off fitting to contents makes the card take its superview's width. Here the host is 500
// points wide, far wider than the 288-point phone card.
TEST_F(ZANDialogViewTest, WithoutFittingToContentsTheCardTakesItsSuperviewsWidth) {
  auto host = std::make_shared<View>(Rect{0, 0, 500, 300});
  host->addSubview(card);
  card->titleLabel()->setText("Title");
  card->setFitDialogToContents(false);
  EXPECT_EQ(card->dialogWidth(), 500);
  EXPECT_EQ(card->sizeThatFits({}).width, 500);
}

// In the list style, the width is measured from the contents: the title is measured in 256 points
// (288 minus two 16-point margins), rounded up, and 16 is added on each side. For example, a
// 13.4-point "Hi" becomes 14 and the card 46.
TEST_F(ZANDialogViewTest, ListStylesMeasureTheirContentsNarrowerThanTheDeviceWidth) {
  card->setActionLayoutStyle(ZANDialogActionLayoutStyleList);
  card->titleLabel()->setText("Hi");
  const double width = card->sizeThatFits({}).width;
  EXPECT_LT(width, 288);
  EXPECT_EQ(width, std::ceil(16 + std::ceil(ZANMultiLineView::sizeOfLabel(*card->titleLabel(), 256).width) + 16));
  // Going back to the dialog style brings back the fixed device width, so the measured width only
  // applies to the list style.
  card->setActionLayoutStyle(ZANDialogActionLayoutStyleDialog);
  EXPECT_EQ(card->sizeThatFits({}).width, 288);
}

// Holding the card to 200 points while the two copies of the long text stay in the subtitle makes
// the scroll view's content taller than its bounds.
TEST_F(ZANDialogViewTest, ContentTallerThanTheCardScrollsAndDelaysTouches) {
  card->titleLabel()->setText("Empty the trash?");
  card->subtitleLabel()->setText(std::string(kLongText) + " " + kLongText);
  layOut(200);
  const auto& scroll = *card->scrollView();
  EXPECT_GT(scroll.contentSize().height, scroll.bounds().height());
  // The content height ends at the subtitle's bottom edge inside the scroll view, so the subtitle
  // is the last thing in the scrolling body.
  EXPECT_EQ(scroll.contentSize().height, card->subtitleLabel()->frame().maxY());
  // Touches are delayed only when there is something to scroll, and only then does flashing show
  // the indicators.
  EXPECT_TRUE(scroll.delaysContentTouches());
  card->flashScrollIndicators();
  EXPECT_TRUE(scroll.areScrollIndicatorsVisible());
}

// When everything fits, both the touch delay and the indicator flash stay off.
TEST_F(ZANDialogViewTest, ContentThatFitsNeitherDelaysTouchesNorFlashes) {
  card->titleLabel()->setText("Empty the trash?");
  card->subtitleLabel()->setText("Seven notes are in the trash.");
  layOut();
  const auto& scroll = *card->scrollView();
  EXPECT_LE(scroll.contentSize().height, scroll.bounds().height());
  EXPECT_FALSE(scroll.delaysContentTouches());
  card->flashScrollIndicators();
  EXPECT_FALSE(scroll.areScrollIndicatorsVisible());
}

// The dialog style with two short buttons is asserted to lay them out side by side, which the
// button-row check near the end depends on.
TEST_F(ZANDialogViewTest, AFixedSubtitleJoinsTheHeaderAndTheBodyStartsBelowIt) {
  card->setActionLayoutStyle(ZANDialogActionLayoutStyleDialog);
  card->titleLabel()->setText("Sign in");
  card->subtitleLabel()->setText("Use the account of this device.");
  card->attributedTextLabel()->setLabelText("Your notes stay on this device until you sign in.");
  // A subtitle that does not scroll becomes a direct child of the card and part of the fixed
  // header. The header ends 8 points below the subtitle, and the scroll view starts exactly there.
  card->setSubtitleScrollable(false);
  card->addTitle("Cancel", ZANDialogActionStyleCancel, kZANDialogViewCancelButtonAutomationIdentifier, [] {});
  card->addTitle("OK", ZANDialogActionStyleDefault, nullptr, [] {});
  ASSERT_TRUE(card->shouldLayoutButtonsHorizontally());
  layOut();
  EXPECT_EQ(card->subtitleLabel()->superview(), card);
  const double header = card->subtitleLabel()->frame().maxY() + 8;
  EXPECT_EQ(card->headerHeight(), header);
  EXPECT_EQ(card->scrollView()->frame().minY(), header);
  // The body lies in the scroll view, from the header's end; the buttons under the scroll view.
  EXPECT_EQ(card->attributedTextLabel()->superview(), card->scrollView());
  // The body sits at y 0 in the scroll view's coordinates. Converted into the card's coordinates,
  // its top lands on the header's height.
  EXPECT_EQ(card->attributedTextLabel()->frame().minY(), 0);
  EXPECT_EQ(card->attributedTextLabel()->convertRect(card->attributedTextLabel()->bounds(), card.get()).minY(), header);
  // Each button in the row sits 8 points below the scroll view's bottom edge.
  for (const auto& action : card->actions())
    EXPECT_EQ(action.button->frame().minY(), card->scrollView()->frame().maxY() + 8);

  // Making the subtitle scrollable again moves it back into the scroll view.
  card->setSubtitleScrollable(true);
  EXPECT_EQ(card->subtitleLabel()->superview(), card->scrollView());
}

// Extra content alone gets the top margin but no bottom-margin line.
TEST_F(ZANDialogViewTest, ExtraContentAloneStartsAtTheTopMargin) {
  auto content = std::make_shared<View>(Rect{0, 0, 120, 50});
  card->extraContentView()->addSubview(content);
  EXPECT_EQ(lines(), (Lines{"24", "extra"}));
  // Reading the expected lines, the insets' first and third values (8 and 12) become the spacing
  // above and below the extra content. The title's own 16 points still come before them.
  card->setExtraContentViewInsets({8, 24, 12, 24});
  card->titleLabel()->setText("Pick a colour");
  EXPECT_EQ(lines(), (Lines{"24", "title", "16", "8", "extra", "12"}));
  layOut();
  // Laying out the card leaves the added view at its own 120 by 50 size.
  EXPECT_EQ(content->frame().size, (Size{120, 50}));
}

TEST_F(ZANDialogViewTest, JustifiedViewsReplaceEachOtherInTheBody) {
  auto first = std::make_shared<View>(Rect{0, 0, 10, 20});
  auto second = std::make_shared<View>(Rect{0, 0, 10, 30});
  // Each call replaces the previous justified views: the first view is taken out of the scroll
  // view when the second is set.
  card->setJustifiedViews({first});
  EXPECT_EQ(first->superview(), card->scrollView());
  card->setJustifiedViews({second});
  EXPECT_FALSE(first->superview());
  EXPECT_EQ(second->superview(), card->scrollView());
  // The new view needs an entry in the map before describeLines can name it.
  names[second.get()] = "justified";
  EXPECT_EQ(lines(), (Lines{"24", "justified", "16"}));
}

// The checkbox takes no line until it has a title. Each touch-up-inside flips its selected state,
// so two taps bring it back to unselected.
TEST_F(ZANDialogViewTest, ACheckboxShowsWithItsTitleAndTogglesOnTap) {
  EXPECT_TRUE(lines().empty());
  auto& checkbox = *card->checkboxButton();
  checkbox.setTitle("Don't ask again", platform::ui::kControlStateNormal);
  EXPECT_EQ(lines(), (Lines{"24", "checkbox", "16"}));
  EXPECT_EQ(checkbox.accessibilityIdentifier(), "ZANDialogViewCheckboxAutomationIdentifier");
  EXPECT_FALSE(checkbox.isSelected());
  checkbox.sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
  EXPECT_TRUE(checkbox.isSelected());
  checkbox.sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
  EXPECT_FALSE(checkbox.isSelected());
}

TEST_F(ZANDialogViewTest, LinksGoToTheBlockWhenOneIsSet) {
  card->attributedTextLabel()->setLabelText("Read the terms before you share.");
  // A range whose location is kTextRangeNotFound adds no link. The range {9, 5} covers "terms" in
  // the label text.
  card->applyLink("https://vell.example/terms", {platform::ui::kTextRangeNotFound, 5});
  EXPECT_TRUE(card->attributedTextLabel()->links().empty());
  card->applyLink("https://vell.example/terms", {9, 5});
  ASSERT_EQ(card->attributedTextLabel()->links().size(), 1u);

  auto& label = *card->attributedTextLabel();
  // The label's delegate is held weakly, so it is locked and checked before use.
  auto delegate = label.delegate().lock();
  ASSERT_TRUE(delegate);
  // Before a block is set, the delegate allows the action sheet. Once a block is set, a selected
  // link goes to the block with its URL and the action sheet is refused.
  EXPECT_TRUE(delegate->attributedLabelShouldPresentActionSheet(label, "https://vell.example/terms", {}));
  std::vector<std::string> tapped;
  card->setAttributedTextLinkDidTapBlock([&](const std::string& url) { tapped.push_back(url); });
  delegate->attributedLabelDidSelectLink(label, "https://vell.example/terms");
  EXPECT_EQ(tapped, std::vector<std::string>{"https://vell.example/terms"});
  EXPECT_FALSE(delegate->attributedLabelShouldPresentActionSheet(label, "https://vell.example/terms", {}));
}

TEST_F(ZANDialogViewTest, AccessibilityReadsTitleBodyThenRowButtons) {
  // The card is not an accessibility element itself. It exposes the title label and the scroll
  // view even before any text is set.
  EXPECT_FALSE(card->isAccessibilityElement());
  using Elements = std::vector<std::shared_ptr<platform::ui::Accessible>>;
  EXPECT_EQ(card->accessibilityElements(), (Elements{card->titleLabel(), card->scrollView()}));
  // With no actions, the card itself is the element used for VoiceOver presentation. Adding a
  // button makes the front action's button the one presented. Setting a subtitle then takes over
  // from the button, and setting a title takes over from the subtitle.
  EXPECT_EQ(card->accessibilityElementForVoiceOverPresentation().get(), static_cast<platform::ui::Accessible*>(card.get()));
  card->setActionLayoutStyle(ZANDialogActionLayoutStyleDialog);
  card->addTitle("OK", ZANDialogActionStyleDefault, nullptr, [] {});
  const auto ok = card->actions().front().button;
  EXPECT_EQ(card->accessibilityElements(), (Elements{card->titleLabel(), card->scrollView(), ok}));
  EXPECT_EQ(card->accessibilityElementForVoiceOverPresentation(), ok);
  card->subtitleLabel()->setText("Saved.");
  EXPECT_EQ(card->accessibilityElementForVoiceOverPresentation(), card->subtitleLabel());
  card->titleLabel()->setText("Done");
  EXPECT_EQ(card->accessibilityElementForVoiceOverPresentation(), card->titleLabel());
  // After laying out with a fixed subtitle, the subtitle joins the element list between the title
  // and the scroll view.
  card->setSubtitleScrollable(false);
  layOut();
  EXPECT_EQ(card->accessibilityElements(), (Elements{card->titleLabel(), card->subtitleLabel(), card->scrollView(), ok}));
}

}  // namespace
