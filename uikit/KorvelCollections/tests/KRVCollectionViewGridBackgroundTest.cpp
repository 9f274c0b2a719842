// The grid background shows the section's card only where the style controller shows grid
// backgrounds, and ignores attributes that are not the kit's.
#include <gtest/gtest.h>

#include "uikit/KorvelCollections/KRVCollectionViewGridBackground.h"
#include "uikit/KorvelCollections/KRVCollectionViewLayoutAttributes.h"
#include "uikit/KorvelCollections/tests/KorvelStyleFixture.h"

namespace {

std::shared_ptr<KRVCollectionViewLayoutAttributes> decoration(const std::shared_ptr<KRVCollectionViewStyleController>& style) {
  auto attributes = KRVCollectionViewLayoutAttributes::make();
  attributes->setRepresentedElement(platform::ui::CollectionElementCategory::DecorationView,
                                    std::string(kKRVCollectionDecorationView), {0, 0});
  attributes->setFrame({8, 8, 304, 200});
  attributes->setStyleController(style);
  return attributes;
}

TEST(KRVCollectionViewGridBackground, ShowsTheSectionsCardOnlyWhereGridBackgroundsAreShown) {
  korvel_test::StyleFixture f;
  auto background = std::make_shared<KRVCollectionViewGridBackground>(platform::ui::Rect{0, 0, 304, 200});
  EXPECT_EQ(background->backgroundImageView()->superview(), background);
  EXPECT_EQ(background->backgroundImageView()->frame(), background->bounds());

  f.style->setCellLayoutType(KRVCollectionViewCellLayoutTypeGrid);
  f.style->setCellStyle(KRVCollectionViewCellStyleGrouped);
  background->applyLayoutAttributes(*decoration(f.style));
  EXPECT_TRUE(background->backgroundImageView()->image());

  // Plain attributes leave the image alone.
  auto plain = platform::ui::CollectionViewLayoutAttributes::forDecorationView(kKRVCollectionDecorationView, {0, 0});
  background->applyLayoutAttributes(*plain);
  EXPECT_TRUE(background->backgroundImageView()->image());

  // A card grid with padding shows a card per cell instead; a list shows none either.
  f.style->setCellStyle(KRVCollectionViewCellStyleCard);
  background->applyLayoutAttributes(*decoration(f.style));
  EXPECT_FALSE(background->backgroundImageView()->image());
  f.style->setGridPadding(0);
  background->applyLayoutAttributes(*decoration(f.style));
  EXPECT_TRUE(background->backgroundImageView()->image());
  f.style->setCellLayoutType(KRVCollectionViewCellLayoutTypeList);
  background->applyLayoutAttributes(*decoration(f.style));
  EXPECT_FALSE(background->backgroundImageView()->image());
  background->applyLayoutAttributes(*decoration(nullptr));
  EXPECT_FALSE(background->backgroundImageView()->image());
}

}  // namespace
