// The card cell: hosting the content view of its row object, selection only for rows with an
// action, heights from the content view class, and the editing transition.
#include <gtest/gtest.h>

#include "uikit/ContentViews/ZANCheckboxContentViewObject.h"
#include "uikit/ContentViews/ZANSectionHeaderContentView.h"
#include "uikit/ContentViews/ZANTextContentView.h"
#include "uikit/Tables/ZANCardTableViewCell.h"
#include "uikit/Tables/tests/TablesTestSupport.h"

using namespace tables_test;
using platform::ui::TableObjectActions;

namespace {

// The entry is a section title followed by two content-view row objects of different classes,
// which the kit model turns into card cells without any cell mapping.
TEST(ZANCardTableViewCellTest, TextContentObjectsGoStraightIntoAModelAsCardCells) {
  CardTable card;
  card.show({"Things", textRow("One"), ZANSectionHeaderContentViewObject::objectWithTitle<ZANSectionHeaderContentViewObject>("Header", 0)});
  auto first = std::dynamic_pointer_cast<ZANCardTableViewCell>(card.table->cellForRowAtIndexPath({0, 0}));
  auto second = std::dynamic_pointer_cast<ZANCardTableViewCell>(card.table->cellForRowAtIndexPath({0, 1}));
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  EXPECT_TRUE(std::dynamic_pointer_cast<ZANTextContentView>(first->cardContentView()));
  EXPECT_TRUE(std::dynamic_pointer_cast<ZANSectionHeaderContentView>(second->cardContentView()));
  // The hosted view is a subview of the cell's content view, not of the cell itself.
  EXPECT_EQ(first->cardContentView()->superview(), first->contentView());
  // One reuse pool per class of row object.
  EXPECT_NE(first->reuseIdentifier(), second->reuseIdentifier());
}

// A cell made outside any table hosts no content view until it is first given an object.
TEST(ZANCardTableViewCellTest, AnObjectOfAnotherContentViewClassReplacesTheContentView) {
  auto cell = ZANCardTableViewCell::make(platform::ui::TableViewCellStyle::Default, "card");
  cell->setFrame({0, 0, 320, 60});
  EXPECT_EQ(cell->cardContentView(), nullptr);
  cell->shouldUpdateCellWithObject(textRow("One"));
  auto text = cell->cardContentView();
  ASSERT_TRUE(text);
  // The hosted view fills the content view's bounds.
  EXPECT_EQ(text->frame(), cell->contentView()->bounds());

  cell->shouldUpdateCellWithObject(textRow("Two"));
  EXPECT_EQ(cell->cardContentView(), text);  // same class: reused

  // A checkbox row object is a text object whose view is of a subclass: a new view.
  auto checkbox = ZANCheckboxContentViewObject::objectWithTitle<ZANCheckboxContentViewObject>("Three", 0);
  cell->shouldUpdateCellWithObject(checkbox);
  ASSERT_TRUE(cell->cardContentView());
  EXPECT_NE(cell->cardContentView(), text);
  // The replaced view leaves the hierarchy, and the count confirms only the new view is hosted.
  EXPECT_EQ(text->superview(), nullptr);
  int hosted = 0;
  for (const auto& view : cell->contentView()->subviews()) hosted += std::dynamic_pointer_cast<ZANContentView>(view) ? 1 : 0;
  EXPECT_EQ(hosted, 1);
}

TEST(ZANCardTableViewCellTest, ARowWithoutAnActionIsNeverSelected) {
  CardTable card;
  auto plain = textRow("Plain"), tappable = textRow("Tappable");
  // The first member of TableObjectActions is what makes this row selectable; the plain row has no
  // actions attached.
  card.actions->attachToObject(tappable, TableObjectActions{[](auto&, auto) { return false; }, {}, {}});
  card.show({plain, tappable});
  auto plainCell = card.table->cellForRowAtIndexPath({0, 0});
  auto tappableCell = card.table->cellForRowAtIndexPath({0, 1});
  plainCell->setSelected(true);
  tappableCell->setSelected(true);
  EXPECT_FALSE(plainCell->isSelected());
  EXPECT_TRUE(tappableCell->isSelected());
  tappableCell->setSelected(false);
  EXPECT_FALSE(tappableCell->isSelected());

  // Outside a table, no row has an action.
  auto loose = ZANCardTableViewCell::make(platform::ui::TableViewCellStyle::Default, std::nullopt);
  loose->setSelected(true);
  EXPECT_FALSE(loose->isSelected());
}

TEST(ZANCardTableViewCellTest, HeightsComeFromTheContentViewClassAtTheContentWidthWithAMinimum) {
  CardTable card;
  auto row = textRow("One");
  card.show({row});
  const auto height = ZANCardTableViewCell::heightForObject(*row, {0, 0}, *card.table);
  ASSERT_TRUE(height.has_value());
  EXPECT_GE(*height, ZANCardTableViewCell::minimumCellHeight());

  // The width the row is measured at: the table's less the insets, less 18 for a navigation.
  const double plainWidth = ZANCardTableViewCell::contentBoundsWithTableView(*card.table, *row).width();
  // In a 320-wide table the content is inset 10.5 on each side.
  EXPECT_DOUBLE_EQ(plainWidth, 320 - 2 * 10.5);
  card.actions->attachToObject(row, TableObjectActions{{}, {}, [](auto&, auto) { return false; }});
  // Only the third action member is set, and the measuring width loses 18 points.
  EXPECT_DOUBLE_EQ(ZANCardTableViewCell::contentBoundsWithTableView(*card.table, *row).width(), plainWidth - 18);
  card.actions->attachToObject(row, TableObjectActions{{}, [](auto&, auto) { return false; }, [](auto&, auto) { return false; }});
  // With both the second and third members set, the width is 50 points narrower than the plain
  // width.
  EXPECT_DOUBLE_EQ(ZANCardTableViewCell::contentBoundsWithTableView(*card.table, *row).width(), plainWidth - 50);

  // A kit title object is no content-view object: the class does not measure it.
  auto title = platform::ui::TitleCellObject::objectWithTitle("Title");
  EXPECT_FALSE(ZANCardTableViewCell::heightForObject(*title, {0, 0}, *card.table).has_value());
}

TEST(ZANCardTableViewCellTest, EditingMovesTheContentAsideOnAPhone) {
  CardTable card;
  card.show({textRow("One")});
  auto cell = std::dynamic_pointer_cast<ZANCardTableViewCell>(card.table->cellForRowAtIndexPath({0, 0}));
  ASSERT_TRUE(cell);
  // The content view moves to the editing offset as soon as the transition begins and stays marked
  // as transitioning until didTransitionToState.
  cell->willTransitionToState(kZANTableViewCellStateShowingEditControl);
  EXPECT_TRUE(cell->isStateTransitioning());
  EXPECT_DOUBLE_EQ(cell->contentView()->frame().minX(), kZANCardTableViewCellEditingOffsetX);
  cell->didTransitionToState(kZANTableViewCellStateShowingEditControl);
  EXPECT_FALSE(cell->isStateTransitioning());
  // Going back to the default state returns the content view to x = 0.
  cell->willTransitionToState(kZANTableViewCellStateDefault);
  EXPECT_DOUBLE_EQ(cell->contentView()->frame().minX(), 0);
  cell->didTransitionToState(kZANTableViewCellStateDefault);

  // Editing set without animation leaves no transition pending.
  cell->setEditing(true, false);
  EXPECT_TRUE(cell->isEditing());
  EXPECT_FALSE(cell->isStateTransitioning());
}

}  // namespace
