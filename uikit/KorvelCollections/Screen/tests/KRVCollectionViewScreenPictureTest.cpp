// Pictures of a card list screen at scale 2: at rest with a header and an action bar, while
// editing with the reorder and selector controls and one row selected (the Delete bar up), and
// with a row swiped 105 points to the right (turned and at alpha 0.75).
#include <gtest/gtest.h>

#include "platform/ui/picture/picture.h"
#include "uikit/Core/tests/KitPictureSupport.h"
#include "uikit/KorvelCollections/ZANResourcesKorvelCollections.h"
#include "uikit/KorvelCollections/Screen/tests/KorvelScreenFixture.h"
#include "uikit/KorvelCollections/tests/KorvelStyleFixture.h"

namespace {

using korvel_test::row;
using platform::ui::IndexPath;

// The screen's scale is set before anything is drawn.
struct AtScaleTwo {
  korvel_test::ScopedScreenScale scale{2};
};

struct CardList : AtScaleTwo, korvel_test::ScreenFixture {
  CardList()
      : ScreenFixture({korvel_test::headerRow("Shopping"), row("Milk"), row("Bread"), row("Apples"), "", row("Call the plumber"),
                       row("Book the tickets")}) {
    style().setCellStyle(KRVCollectionViewCellStyleCard);
    style().updateAnimated(false);
    view().setBackgroundColor(style().collectionViewBackgroundColor());
    view().setAllowsEditing(true);
    view().setAllowsReordering(true);
    settle(0.5);
  }
  void check(const char* name) {
    auto picture = platform::ui::pictureOfView(*window, 2);
    ASSERT_TRUE(picture.ok());
    kit_test::checkAgainstReference(picture.value(), name, "tests/references");
  }
};

TEST(KRVCollectionViewScreenPicture, ACardListWithAHeaderAndAnActionBar) {
  CardList f;
  auto bar = KRVCollectionViewInfoBar::make({0, 432, 320, 48});
  bar->setKind(std::string(kKRVCollectionInfoBarKindFooter));
  bar->setStyle(KRVCollectionViewInfoBarStyleAction);
  bar->setMessage(ZANResourcesKorvelCollections::korvelCollectionsDeleteButtonString());
  f.screen->view()->addSubview(bar);
  bar->showAnimated(false);
  f.settle(0.5);
  f.check("collection_card_list.png");
}

TEST(KRVCollectionViewScreenPicture, TheListWhileEditingWithOneRowSelected) {
  CardList f;
  f.view().setEditing(true, false);
  f.settle(0.5);
  f.view().tapItemAtIndexPath(IndexPath::forItem(1, 0));
  f.settle(1);
  ASSERT_TRUE(f.screen->footerInfoBar());
  ASSERT_TRUE(f.screen->footerInfoBar()->isVisible());
  f.check("collection_card_list_editing.png");
}

TEST(KRVCollectionViewScreenPicture, ARowMidSwipe) {
  CardList f;
  f.view().setAllowsSwipeToDismissItem(true);
  const auto centre = f.centreOf(IndexPath::forItem(1, 0));
  platform::ui::TouchSequence s;
  s.began(0, centre, f.at(0.01));
  for (int i = 1; i <= 7; ++i) s.moved(0, {centre.x + 15 * i, centre.y}, f.at(0.01 + 0.02 * i));
  f.inject(s);
  ASSERT_TRUE(f.editing().cellSnapshot());
  EXPECT_DOUBLE_EQ(f.editing().cellSnapshot()->alpha(), 0.75);
  f.settle();
  f.check("collection_row_mid_swipe.png");
  f.inject(platform::ui::TouchSequence().cancelled(0, {centre.x + 105, centre.y}, f.at(0.01)));
  f.settle(0.5);
  EXPECT_FALSE(f.editing().cellSnapshot());
}

}  // namespace
