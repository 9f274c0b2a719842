// The side view's list cells, section header and flow layout.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/collection/collection_view.h"
#include "platform/ui/control/control.h"
#include "uikit/Core/KRVColorGroup.h"
#include "uikit/Core/tests/KitTestSupport.h"
#include "uikit/Panel/SideView/ZANSideViewFlowLayout.h"
#include "uikit/Panel/SideView/ZANSideViewItemCell.h"
#include "uikit/Panel/SideView/ZANSideViewItemSectionHeaderView.h"
#include "uikit/Panel/SideView/ZANSideViewProfileCell.h"
#include "uikit/Panel/SideView/tests/SideViewTestSupport.h"
#include "uikit/Panel/ZANResourcesPanel.h"

namespace {

using platform::ui::Color;
using platform::ui::Rect;

// One 24-point picture drawn once and shared by every item, so tests comparing icons compare the
// same object.
const platform::ui::UiImage& cellIcon() {
  static const auto image = side_view_test::picture({24, 24}, Color::rgba(0.2, 0.4, 0.8));
  return image;
}

// Items are titled `title` with the shared icon; other properties stay as the item makes them
// unless a test sets them.
std::shared_ptr<ZANSideViewItem> item(std::string title) {
  (void)kit_test::kMainBundleSet;
  return ZANSideViewItem::sideViewItemWithTitle(std::move(title), cellIcon());
}

// A 320 × 48 cell, the same row size the layout tests use.
std::shared_ptr<ZANSideViewItemCell> itemCell() { return ZANSideViewItemCell::make({0, 0, 320, 48}); }

// True only when `child` exists and its superview is exactly `parent`; a null child gives false.
bool contains(const platform::ui::View& parent, const std::shared_ptr<platform::ui::View>& child) {
  return child && child->superview().get() == &parent;
}

// The subtitle label is made only for a non-empty subtitle. An empty subtitle drops the label and
// detaches it, and a later subtitle gets a new label object rather than the old one.
TEST(ZANSideViewItemCellTest, SubtitleLabelIsMadeDroppedAndMadeAgainAcrossReuse) {
  auto cell = itemCell();
  auto withSubtitle = item("Inbox");
  withSubtitle->setSubtitle("3 new");
  cell->updateCellWithItem(withSubtitle);
  const auto first = cell->subtitleLabel();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->text(), "3 new");
  EXPECT_TRUE(contains(*cell->contentView(), first));

  cell->prepareForReuse();
  auto emptySubtitle = item("Archive");
  emptySubtitle->setSubtitle("");
  cell->updateCellWithItem(emptySubtitle);
  EXPECT_EQ(cell->subtitleLabel(), nullptr);
  EXPECT_EQ(first->superview(), nullptr);

  cell->prepareForReuse();
  cell->updateCellWithItem(withSubtitle);
  ASSERT_NE(cell->subtitleLabel(), nullptr);
  EXPECT_NE(cell->subtitleLabel(), first);
  EXPECT_EQ(cell->subtitleLabel()->text(), "3 new");
}

// prepareForReuse alone keeps the label and clears only its text to none. The label goes only when
// an update brings an empty subtitle.
TEST(ZANSideViewItemCellTest, ReuseKeepsTheSubtitleLabelButClearsItsText) {
  auto cell = itemCell();
  auto shown = item("Inbox");
  shown->setSubtitle("3 new");
  cell->updateCellWithItem(shown);
  const auto label = cell->subtitleLabel();
  cell->prepareForReuse();
  EXPECT_EQ(cell->subtitleLabel(), label);
  EXPECT_EQ(label->text(), std::nullopt);
}

// The highlighted colour falls back to the item's text colour, and that falls back to the panel's
// standard cell text colour.
TEST(ZANSideViewItemCellTest, HighlightedTitleColourFollowsTheItem) {
  const Color red = Color::rgba(1, 0, 0), blue = Color::rgba(0, 0, 1);
  const Color standard = ZANResourcesPanel::panelColorForSideViewCellText();
  struct Case {
    const char* name;
    std::optional<Color> textColor, selectedTextColor;
    Color expectedText, expectedHighlighted;
  } cases[] = {
      {"neither", std::nullopt, std::nullopt, standard, standard},
      {"text colour only", red, std::nullopt, red, red},
      {"selected colour only", std::nullopt, blue, standard, blue},
      {"both", red, blue, red, blue},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto cell = itemCell();
    auto shown = item("Inbox");
    shown->setTextColor(c.textColor);
    shown->setSelectedTextColor(c.selectedTextColor);
    cell->updateCellWithItem(shown);
    EXPECT_EQ(cell->titleLabel()->textColor(), c.expectedText);
    EXPECT_EQ(cell->titleLabel()->highlightedTextColor(), c.expectedHighlighted);
  }
}

// Highlight alone lights the title and icon and keeps the grey ink. Selection also lights them,
// turns the ink white and adds a backdrop.
TEST(ZANSideViewItemCellTest, SelectionShowsTheBackdropAndWhiteInkWhileHighlightOnlyLightsIconAndTitle) {
  const Color greyInk = KRVColorGroup::greyColors()->buttonInkColor();
  struct Case {
    bool selected, highlighted;
    bool backdrop;
    Color ink;
    bool lit;
  } cases[] = {
      {false, false, false, greyInk, false},
      {false, true, false, greyInk, true},
      {true, false, true, Color::white(1), true},
      {true, true, true, Color::white(1), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "selected " << c.selected << " highlighted " << c.highlighted);
    auto cell = itemCell();
    auto shown = item("Inbox");
    shown->setSelectedIcon(side_view_test::picture({24, 24}, Color::rgba(1, 0, 0)));
    cell->updateCellWithItem(shown);
    cell->setSelected(c.selected);
    cell->setHighlighted(c.highlighted);
    EXPECT_EQ(cell->titleLabel()->isHighlighted(), c.lit);
    EXPECT_EQ(cell->iconView()->isHighlighted(), c.lit);
    EXPECT_EQ(cell->inkView()->inkColor(), c.ink);
    if (c.backdrop) {
      ASSERT_NE(cell->backdropView(), nullptr);
      // The default selected backdrop is light grey, 240 of 255. It is placed as the cell's first
      // subview, so it is drawn under everything else, and it is sized to the cell's bounds at
      // layout.
      EXPECT_EQ(cell->backdropView()->backgroundColor(), Color::white(240.0 / 255));
      EXPECT_EQ(cell->backdropView()->superview().get(), cell.get());
      EXPECT_EQ(cell->subviews().front(), cell->backdropView());
      cell->layoutIfNeeded();
      EXPECT_EQ(cell->backdropView()->frame(), cell->bounds());
    } else {
      EXPECT_EQ(cell->backdropView(), nullptr);
    }
  }
}

// An item's own backdrops replace the defaults. The plain one shows while unselected; selecting
// swaps in the selected one and detaches the plain one.
TEST(ZANSideViewItemCellTest, ItemBackdropsReplaceTheDefaultsAndLeaveOnReuse) {
  auto cell = itemCell();
  auto shown = item("Inbox");
  auto background = std::make_shared<platform::ui::View>();
  auto selectedBackground = std::make_shared<platform::ui::View>();
  shown->setBackgroundView(background);
  shown->setSelectedBackgroundView(selectedBackground);
  cell->updateCellWithItem(shown);
  EXPECT_EQ(cell->backdropView(), background);
  cell->setSelected(true);
  EXPECT_EQ(cell->backdropView(), selectedBackground);
  EXPECT_EQ(background->superview(), nullptr);

  // Reuse removes the item's backdrop, so the next item without its own views gets a default
  // again.
  cell->prepareForReuse();
  EXPECT_EQ(cell->backdropView(), nullptr);
  EXPECT_EQ(selectedBackground->superview(), nullptr);
  // The default selected backdrop is back.
  cell->updateCellWithItem(item("Archive"));
  cell->setSelected(true);
  ASSERT_NE(cell->backdropView(), nullptr);
  EXPECT_NE(cell->backdropView(), selectedBackground);
}

// One accessory view is shared by two items, so updating b moves it out of a and into b.
TEST(ZANSideViewItemCellTest, SharedAccessoryLeavesAReusedCellOnlyWhileStillInIt) {
  auto accessory = std::make_shared<platform::ui::Label>();
  accessory->setText("7");
  auto first = item("Inbox");
  first->setAccessoryView(accessory);
  auto second = item("Inbox too");
  second->setAccessoryView(accessory);

  auto a = itemCell();
  auto b = itemCell();
  a->updateCellWithItem(first);
  EXPECT_TRUE(contains(*a->contentView(), accessory));
  b->updateCellWithItem(second);
  EXPECT_TRUE(contains(*b->contentView(), accessory));

  // a no longer held the accessory when it was reused, so reuse only clears a's reference and
  // leaves the view in b.
  a->prepareForReuse();
  EXPECT_EQ(a->accessoryView(), nullptr);
  EXPECT_TRUE(contains(*b->contentView(), accessory));

  // b still contained the accessory, so its reuse detaches it.
  b->prepareForReuse();
  EXPECT_EQ(accessory->superview(), nullptr);
}

// The accessory is a Control, so it takes the row's highlight, and its accessibility value becomes
// the cell's.
TEST(ZANSideViewItemCellTest, AccessoryFollowsTheRowsHighlightAndGivesItsValue) {
  auto accessory = std::make_shared<platform::ui::Control>();
  accessory->setAccessibilityValue("On");
  auto shown = item("Sync");
  shown->setAccessoryView(accessory);
  auto cell = itemCell();
  cell->updateCellWithItem(shown);
  cell->setHighlighted(true);
  EXPECT_TRUE(accessory->isHighlighted());
  cell->setHighlighted(false);
  EXPECT_FALSE(accessory->isHighlighted());
  EXPECT_EQ(cell->accessibilityValue(), "On");
}

TEST(ZANSideViewItemCellTest, LaysOutByTheItemsLayoutSource) {
  auto accessory = std::make_shared<platform::ui::View>(Rect{0, 0, 30, 20});
  auto shown = item("Inbox");
  shown->setSubtitle("3 new");
  shown->setAccessoryView(accessory);
  auto cell = itemCell();
  cell->updateCellWithItem(shown);
  cell->layoutIfNeeded();
  // The expected frames come from the default layout source for this item, laid out within the
  // content view's bounds.
  const auto spec = ZANSideViewItemLayoutSource::sharedDefault()->layoutSpecForItem(*shown, cell->contentView()->bounds());
  EXPECT_EQ(cell->iconView()->frame(), spec.iconFrame);
  EXPECT_EQ(cell->titleLabel()->frame(), spec.titleFrame);
  EXPECT_EQ(cell->subtitleLabel()->frame(), spec.subtitleFrame);
  EXPECT_EQ(accessory->frame(), spec.accessoryFrame);

  // No layout source: every frame is zero.
  auto bare = item("Bare");
  bare->setLayoutSource(nullptr);
  cell->prepareForReuse();
  cell->updateCellWithItem(bare);
  cell->layoutIfNeeded();
  EXPECT_EQ(cell->iconView()->frame(), Rect{});
  EXPECT_EQ(cell->titleLabel()->frame(), Rect{});
}

// prepareForReuse undoes everything the item set: selection, both icon images, the title's text,
// colour and line break mode, and the accessibility label.
TEST(ZANSideViewItemCellTest, ReuseReturnsToTheDefaults) {
  auto cell = itemCell();
  auto shown = item("Inbox");
  shown->setTextColor(Color::rgba(1, 0, 0));
  shown->setSelectedIcon(cellIcon());
  // TruncateHead differs from the default TruncateTail, so the reset is visible.
  shown->setLineBreakMode(platform::ui::LineBreakMode::TruncateHead);
  shown->setAccessibilityLabel("Inbox, 3 new");
  shown->setAccessibilityIdentifier("inbox");
  cell->updateCellWithItem(shown);
  cell->setSelected(true);
  EXPECT_EQ(cell->titleLabel()->lineBreakMode(), platform::ui::LineBreakMode::TruncateHead);
  EXPECT_EQ(cell->accessibilityLabel(), "Inbox, 3 new");
  EXPECT_EQ(cell->accessibilityIdentifier(), "inbox");

  cell->prepareForReuse();
  EXPECT_FALSE(cell->isSelected());
  EXPECT_EQ(cell->iconView()->image(), std::nullopt);
  EXPECT_EQ(cell->iconView()->highlightedImage(), std::nullopt);
  EXPECT_EQ(cell->titleLabel()->text(), std::nullopt);
  EXPECT_EQ(cell->titleLabel()->textColor(), ZANResourcesPanel::panelColorForSideViewCellText());
  EXPECT_EQ(cell->titleLabel()->lineBreakMode(), platform::ui::LineBreakMode::TruncateTail);
  EXPECT_EQ(cell->accessibilityLabel(), std::nullopt);
}

// A missing or empty item label falls back to the title.
TEST(ZANSideViewItemCellTest, AccessibilityLabelTraitsAndElement) {
  struct Case {
    std::optional<std::string> label;
    std::string expected;
  } cases[] = {{std::nullopt, "Inbox"}, {"", "Inbox"}, {"Inbox, 3 new", "Inbox, 3 new"}};
  for (const auto& c : cases) {
    auto cell = itemCell();
    auto shown = item("Inbox");
    shown->setAccessibilityLabel(c.label);
    cell->updateCellWithItem(shown);
    EXPECT_TRUE(cell->isAccessibilityElement());
    EXPECT_EQ(cell->accessibilityLabel(), c.expected);
  }
  auto cell = itemCell();
  cell->updateCellWithItem(item("Inbox"));
  // The traits are button, plus selected once the cell is selected.
  EXPECT_EQ(cell->accessibilityTraits(), platform::ui::kAccessibilityTraitButton);
  cell->setSelected(true);
  EXPECT_EQ(cell->accessibilityTraits(), platform::ui::kAccessibilityTraitButton | platform::ui::kAccessibilityTraitSelected);
}

// The base cell puts its ink in the content view with a maximum ripple radius of 320, the cell's
// width. Ending the highlight leaves no ripple right away.
TEST(ZANSideViewCellTest, HighlightEndingEvaporatesTheInk) {
  auto cell = ZANSideViewCell::make({0, 0, 320, 48});
  EXPECT_EQ(cell->inkView()->superview(), cell->contentView());
  EXPECT_EQ(cell->inkView()->maxRippleRadius(), 320);
  cell->setHighlighted(true);
  cell->inkView()->spreadFromPoint({10, 10});
  EXPECT_EQ(cell->inkView()->inkLayer().ripples().size(), 1u);
  cell->setHighlighted(false);
  EXPECT_TRUE(cell->inkView()->inkLayer().ripples().empty());
}

// setBackdropView(nullptr) removes the old backdrop only while the cell is still its parent. After
// the backdrop moved to other, it stays there.
TEST(ZANSideViewCellTest, ABackdropThatMovedElsewhereIsNotTakenFromItsNewParent) {
  auto cell = ZANSideViewCell::make({0, 0, 320, 48});
  auto other = std::make_shared<platform::ui::View>();
  auto backdrop = std::make_shared<platform::ui::View>();
  cell->setBackdropView(backdrop);
  other->addSubview(backdrop);
  cell->setBackdropView(nullptr);
  EXPECT_EQ(backdrop->superview(), other);
}

// Heights 0 and 1e-8 count as zero and hide the row from accessibility, while 1e-6 already counts
// as a visible row.
TEST(ZANSideViewProfileCellTest, AZeroHighRowDropsOutOfAccessibility) {
  struct Case {
    double height;
    bool hidden;
  } cases[] = {{0, true}, {1e-8, true}, {1e-6, false}, {56, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    auto cell = ZANSideViewProfileCell::make({0, 0, 320, c.height});
    EXPECT_EQ(cell->shouldHideFromAccessibility(), c.hidden);
    EXPECT_EQ(cell->isAccessibilityElement(), !c.hidden);
    EXPECT_EQ(cell->accessibilityElementsHidden(), c.hidden);
  }
}

// The avatar is 40 points square at (16, 8). The email label starts 16 points after it at 72, is
// 320 - 96 = 224 wide, leaving 24 on the right, and is centred vertically, rounded down.
TEST(ZANSideViewProfileCellTest, ShowsAvatarAndEmailAndTellsThemToAScreenReader) {
  auto cell = ZANSideViewProfileCell::make({0, 0, 320, 56});
  cell->setEmail("person1@example.com");
  cell->setProfileImage(cellIcon());
  cell->layoutIfNeeded();
  EXPECT_EQ(cell->avatarView()->frame(), (Rect{16, 8, 40, 40}));
  const auto label = cell->emailLabel()->frame();
  EXPECT_EQ(label.origin.x, 72);
  EXPECT_EQ(label.size.width, 320 - 96);
  EXPECT_GT(label.size.height, 0);
  // For example, a label 17 high would give floor(39 / 2) = 19.
  EXPECT_EQ(label.origin.y, std::floor((56 - label.size.height) / 2));
  // The identifiers are compared with the exact spelling the cell uses.
  EXPECT_EQ(cell->avatarView()->accessibilityIdentifier(), "ZANSideViewProfileAvatarAccessiblityIdentifier");
  EXPECT_EQ(cell->emailLabel()->accessibilityIdentifier(), "ZANSideViewProfileEmailAccessiblityIdentifier");
  EXPECT_EQ(cell->accessibilityLabel(), "person1@example.com");
  EXPECT_EQ(cell->accessibilityHint(), ZANResourcesPanel::panelProfileCellAccessibilityHintString());
  EXPECT_EQ(cell->accessibilityTraits(), platform::ui::kAccessibilityTraitButton);

  // Reuse clears both the email and the picture.
  cell->prepareForReuse();
  EXPECT_EQ(cell->email(), std::nullopt);
  EXPECT_EQ(cell->profileImage(), std::nullopt);
}

// A missing or empty title hides the title label, while the one-point divider across the top shows
// in every case.
TEST(ZANSideViewItemSectionHeaderViewTest, EmptyTitleShowsOnlyTheDivider) {
  struct Case {
    std::optional<std::string> title;
    bool titleShown;
  } cases[] = {{std::nullopt, false}, {"", false}, {"Labels", true}};
  for (const auto& c : cases) {
    auto header = ZANSideViewItemSectionHeaderView::make({0, 0, 320, 40});
    header->setTitle(c.title);
    header->layoutIfNeeded();
    EXPECT_EQ(header->titleLabel()->isHidden(), !c.titleShown);
    EXPECT_EQ(header->dividerView()->frame(), (Rect{0, 0, 320, 1}));
    EXPECT_FALSE(header->dividerView()->isHidden());
    EXPECT_EQ(header->titleLabel()->frame().origin.x, 16);
    // The title sits 16 from the left and is 299 wide in a 320 header, leaving 5 on the right.
    EXPECT_EQ(header->titleLabel()->frame().size.width, 299);
    EXPECT_EQ(header->titleLabel()->accessibilityTraits(), platform::ui::kAccessibilityTraitHeader);
  }
  // prepareForReuse clears the title.
  auto header = ZANSideViewItemSectionHeaderView::make({0, 0, 320, 40});
  header->setTitle("Labels");
  header->prepareForReuse();
  EXPECT_EQ(header->title(), std::nullopt);
}

// A list of four 48-point rows under a 76-point inset, so the first row's centre is at y 100.
struct ListFixture {
  // Reports four rows for any section and hands out the cells registered in the constructor.
  class Source : public platform::ui::CollectionViewDataSource {
   public:
    int numberOfItemsInSection(platform::ui::CollectionView&, int) override { return 4; }
    std::shared_ptr<platform::ui::CollectionViewCell> cellForItemAtIndexPath(platform::ui::CollectionView& list,
                                                                             platform::ui::IndexPath path) override {
      return list.dequeueReusableCellWithReuseIdentifier(kZANSideViewItemCellReuseIdentifier, path);
    }
  };
  // The layout is configured before the list is made from it. layoutIfNeeded then runs with the
  // data source in place, so attributes exist before the tests ask for them.
  ListFixture() {
    layout->setItemSize({320, 48});
    layout->setMinimumLineSpacing(0);
    layout->setSectionInset({76, 0, 0, 0});
    // A 320 × 480 list. The first row's centre at 100 is the 76 inset plus 48 / 2.
    list = std::make_shared<platform::ui::CollectionView>(Rect{0, 0, 320, 480}, layout);
    list->registerCellClass(kZANSideViewItemCellReuseIdentifier, [] { return ZANSideViewItemCell::make(); });
    list->setDataSource(source);
    list->layoutIfNeeded();
  }
  // Member initialisers run before the constructor body, so layout and source exist when the body
  // configures them; list is only made in the body.
  std::shared_ptr<ZANSideViewFlowLayout> layout = std::make_shared<ZANSideViewFlowLayout>();
  std::shared_ptr<Source> source = std::make_shared<Source>();
  std::shared_ptr<platform::ui::CollectionView> list;
};

// Direction 0, the default, returns no initial or final attributes. The other directions move only
// the starting centre and alpha.
TEST(ZANSideViewFlowLayoutTest, RowsAppearFromAboveOrBelowAndFadeOut) {
  ListFixture fixture;
  EXPECT_EQ(fixture.layout->appearDirection(), 0);
  EXPECT_EQ(fixture.layout->layoutAttributesForItemAtIndexPath({0, 0})->center().y, 100);
  struct Case {
    ZANSideViewAppearDirection direction;
    std::optional<double> startY;
  } cases[] = {{0, std::nullopt}, {1, 77}, {2, 123}};
  // From the row centre at 100, direction 1 starts 23 higher and direction 2 starts 23 lower.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.direction);
    fixture.layout->setAppearDirection(c.direction);
    auto initial = fixture.layout->initialLayoutAttributesForAppearingItemAtIndexPath({0, 0});
    auto final = fixture.layout->finalLayoutAttributesForDisappearingItemAtIndexPath({0, 0});
    if (!c.startY) {
      EXPECT_EQ(initial, nullptr);
      EXPECT_EQ(final, nullptr);
      continue;
    }
    ASSERT_NE(initial, nullptr);
    EXPECT_DOUBLE_EQ(initial->center().y, *c.startY);
    EXPECT_EQ(initial->center().x, 160);
    // Appearing rows start fully transparent at the same x, 160.
    EXPECT_EQ(initial->alpha(), 0);
    // The layout's own attributes are untouched.
    EXPECT_EQ(fixture.layout->layoutAttributesForItemAtIndexPath({0, 0})->alpha(), 1);
  }
}

// The offset grows with y: 5 at y 0 and 95 at y 500, added for direction 2 and subtracted for
// direction 1. These values and the 23 at y 100 all fit 5 + 0.18 × y, and x is kept.
TEST(ZANSideViewFlowLayoutTest, RowsFurtherDownStartFurtherAway) {
  ZANSideViewFlowLayout layout;
  layout.setAppearDirection(2);
  EXPECT_DOUBLE_EQ(layout.adjustedCenterForAppearance({5, 0}).y, 5);
  EXPECT_DOUBLE_EQ(layout.adjustedCenterForAppearance({5, 500}).y, 595);
  layout.setAppearDirection(1);
  EXPECT_DOUBLE_EQ(layout.adjustedCenterForAppearance({5, 500}).y, 405);
  EXPECT_EQ(layout.adjustedCenterForAppearance({5, 500}).x, 5);
}

// Scrolling to y 200 at the same size does not invalidate the layout. A new size with width 480
// does, and it marks the layout for a fresh prepare.
TEST(ZANSideViewFlowLayoutTest, AWidthChangeInvalidatesTheWholeLayout) {
  ListFixture fixture;
  EXPECT_FALSE(fixture.layout->needsPrepare());
  EXPECT_FALSE(fixture.layout->shouldInvalidateLayoutForBoundsChange({0, 200, 320, 480}));
  EXPECT_FALSE(fixture.layout->needsPrepare());
  EXPECT_TRUE(fixture.layout->shouldInvalidateLayoutForBoundsChange({0, 0, 480, 320}));
  EXPECT_TRUE(fixture.layout->needsPrepare());
}

}  // namespace
