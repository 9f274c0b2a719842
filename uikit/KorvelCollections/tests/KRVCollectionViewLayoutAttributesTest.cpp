// The collection kit's layout attributes: which fields make two of them unequal, the element kind
// each category reports, and copies that keep every field.
#include <gtest/gtest.h>

#include "uikit/KorvelCollections/KRVCollectionViewLayoutAttributes.h"
#include "uikit/KorvelCollections/tests/KorvelStyleFixture.h"

namespace {

using platform::ui::CollectionElementCategory;

// Base attributes for the equality cases: a cell at (0,1) with a frame, the given style
// controller, a middle ordinal position and 16-point side accessory insets. Each case changes one
// field of a copy of this base.
std::shared_ptr<KRVCollectionViewLayoutAttributes> attributesWith(
    const std::shared_ptr<KRVCollectionViewStyleController>& style) {
  auto attributes = KRVCollectionViewLayoutAttributes::make();
  attributes->setRepresentedElement(CollectionElementCategory::Cell, std::nullopt, {0, 1});
  attributes->setFrame({0, 10, 320, 48});
  attributes->setStyleController(style);
  attributes->setSectionOrdinalPosition(KRVCollectionViewOrdinalPositionMiddle);
  attributes->setAccessoryInsets({0, 16, 0, 16});
  return attributes;
}

TEST(KRVCollectionViewLayoutAttributes, TheScrollDirectionAndTheDelayTakeNoPartInEquality) {
  korvel_test::StyleFixture f;
  const auto base = attributesWith(f.style);
  const struct {
    const char* name;
    std::function<void(KRVCollectionViewLayoutAttributes&)> change;
    bool equal;
  } cases[] = {
      {"nothing", [](auto&) {}, true},
      {"scroll direction", [](auto& a) { a.setScrollDirection(1); }, true},
      {"appearance delay", [](auto& a) { a.setAnimateCellsOnAppearanceDelay(0.4); }, true},
      {"editing", [](auto& a) { a.setEditing(true); }, false},
      {"state mask", [](auto& a) { a.setCellStateMask(KRVCollectionViewCellStateMovable); }, false},
      {"position", [](auto& a) { a.setSectionOrdinalPosition(KRVCollectionViewOrdinalPositionBottom); }, false},
      {"frame", [](auto& a) { a.setFrame({0, 10, 320, 49}); }, false},
      {"accessory", [](auto& a) { a.setAccessoryType(KRVCollectionViewCellAccessoryCheckmark); }, false},
      {"accessory insets", [](auto& a) { a.setAccessoryInsets({0, 16, 0, 8}); }, false},
      {"alpha", [](auto& a) { a.setAlpha(0.5); }, false},
      {"no style controller", [](auto& a) { a.setStyleController(nullptr); }, false},
  };
  // Each case works on a fresh copy, so the changes never add up. Equality is checked both ways,
  // so isEqual must give the same answer from either side.
  for (const auto& c : cases) {
    // copy() returns the platform base type, so the result is cast back to reach the kit's
    // setters.
    auto other = std::static_pointer_cast<KRVCollectionViewLayoutAttributes>(base->copy());
    c.change(*other);
    EXPECT_EQ(base->isEqual(*other), c.equal) << c.name;
    EXPECT_EQ(other->isEqual(*base), c.equal) << c.name;
  }
  // A plain platform attribute object is never equal.
  auto plain = platform::ui::CollectionViewLayoutAttributes::forCell({0, 1});
  plain->setFrame(base->frame());
  EXPECT_FALSE(base->isEqual(*plain));
}

// Two copies share one style controller. After invalidateLayoutForStyleChange they compare
// unequal, while each object still equals itself.
TEST(KRVCollectionViewLayoutAttributes, APendingStyleChangeMakesEqualAttributesUnequal) {
  korvel_test::StyleFixture f;
  const auto a = attributesWith(f.style);
  const auto b = std::static_pointer_cast<KRVCollectionViewLayoutAttributes>(a->copy());
  EXPECT_TRUE(a->isEqual(*b));
  f.style->invalidateLayoutForStyleChange();
  EXPECT_FALSE(a->isEqual(*b));
  EXPECT_TRUE(a->isEqual(*a));  // the same object stays equal
  // Without a style controller attributes are equal only to themselves.
  const auto bare = attributesWith(nullptr);
  const auto bareCopy = bare->copy();
  EXPECT_FALSE(bare->isEqual(*bareCopy));
  EXPECT_TRUE(bare->isEqual(*bare));
}

// The element kind follows the category and, for supplementary views, the kind string. A cell
// gives Item, the section header and footer strings give Header and Footer, and a decoration view
// gives Other.
TEST(KRVCollectionViewLayoutAttributes, EachCategoryReportsItsElementKind) {
  const struct {
    CollectionElementCategory category;
    std::optional<std::string> kind;
    KRVCollectionViewElementKind expected;
  } cases[] = {
      {CollectionElementCategory::Cell, std::nullopt, KRVCollectionViewElementKindItem},
      {CollectionElementCategory::SupplementaryView, platform::ui::kCollectionElementKindSectionHeader,
       KRVCollectionViewElementKindHeader},
      {CollectionElementCategory::SupplementaryView, platform::ui::kCollectionElementKindSectionFooter,
       KRVCollectionViewElementKindFooter},
      {CollectionElementCategory::SupplementaryView, "KRVCollectionInfoBarKindHeader", KRVCollectionViewElementKindFooter},
      {CollectionElementCategory::SupplementaryView, "KRVCollectionInfoBarKindFooter", KRVCollectionViewElementKindFooter},
      {CollectionElementCategory::DecorationView, "KRVCollectionDecorationView", KRVCollectionViewElementKindOther},
  };
  // Each case gets fresh attributes at (0,0). A cell case prints as "cell" in failures because it
  // has no kind string.
  for (const auto& c : cases) {
    auto attributes = KRVCollectionViewLayoutAttributes::make();
    attributes->setRepresentedElement(c.category, c.kind, {0, 0});
    EXPECT_EQ(attributes->elementKind(), c.expected) << c.kind.value_or("cell");
  }
}

// The copy keeps the fields left out of equality too (scroll direction, appearance delay). It
// points at the same style controller object instead of holding a new one.
TEST(KRVCollectionViewLayoutAttributes, ACopyKeepsEveryFieldAndSharesTheStyleController) {
  korvel_test::StyleFixture f;
  auto a = attributesWith(f.style);
  a->setEditing(true);
  a->setCellStateMask(3);
  a->setScrollDirection(1);
  a->setAnimateCellsOnAppearanceDelay(0.25);
  a->setAccessoryType(KRVCollectionViewCellAccessoryInfo);
  const auto b = std::static_pointer_cast<KRVCollectionViewLayoutAttributes>(a->copy());
  EXPECT_TRUE(b->isEditing());
  EXPECT_EQ(b->cellStateMask(), 3u);
  EXPECT_EQ(b->scrollDirection(), 1);
  EXPECT_EQ(b->animateCellsOnAppearanceDelay(), 0.25);
  EXPECT_EQ(b->accessoryType(), KRVCollectionViewCellAccessoryInfo);
  EXPECT_EQ(b->accessoryInsets(), a->accessoryInsets());
  EXPECT_EQ(b->styleController(), f.style);
  EXPECT_EQ(b->indexPath(), a->indexPath());
}

}  // namespace
