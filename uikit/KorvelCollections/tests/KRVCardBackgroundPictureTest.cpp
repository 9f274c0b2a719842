// A picture of the card background pieces as rows show them at scale 2: top, middle, bottom and a
// single card, plain and selected, and an inlaid (grid) card, for the white and the blue colour
// groups, each piece stretched over a 120 x 48 row (with the room for its shadow) on the list's grey
// background.
#include <gtest/gtest.h>

#include "platform/ui/draw/graphics_context.h"
#include "uikit/Core/KRVColorGroup.h"
#include "uikit/Core/ZANResources.h"
#include "uikit/Core/tests/KitPictureSupport.h"
#include "uikit/KorvelCollections/tests/KorvelStyleFixture.h"

namespace {

using platform::ui::Color;
using platform::ui::IndexPath;

// Answers the inner colour the test chooses.
class Colours : public KRVCollectionViewStyleDelegate {
 public:
  Color colour = Color::white(1);
  std::optional<std::optional<Color>> innerBackgroundColorAtIndexPath(KRVCollectionView&, IndexPath) override {
    return std::optional<Color>(colour);
  }
};

TEST(KRVCardBackgroundPicture, CardPiecesForTwoColourGroups) {
  korvel_test::ScopedScreenScale scale(2);
  korvel_test::StyleFixture f;
  f.style->setCellStyle(KRVCollectionViewCellStyleCard);
  auto colours = std::make_shared<Colours>();
  f.style->setDelegate(colours);

  constexpr double kRowWidth = 120, kRowHeight = 48, kGap = 12;
  const KRVCollectionViewOrdinalPosition positions[] = {
      KRVCollectionViewOrdinalPositionTop, KRVCollectionViewOrdinalPositionMiddle, KRVCollectionViewOrdinalPositionBottom,
      KRVCollectionViewOrdinalPositionTop | KRVCollectionViewOrdinalPositionBottom};
  const std::shared_ptr<const KRVColorGroup> groups[] = {KRVColorGroup::whiteColors(), KRVColorGroup::zantorBlueColors()};
  // Columns: one per colour group and look (plain, selected); rows: the four positions, then inlaid.
  const double width = kGap + 4 * (kRowWidth + kGap);
  const double height = kGap + 4 * (kRowHeight + 4) + kGap + kRowHeight + kGap;
  auto made = platform::ui::GraphicsContext::makeBitmap({width, height}, 2, true);
  ASSERT_TRUE(made.ok());
  auto& context = *made.value();
  context.setFillColor(f.style->collectionViewBackgroundColor());
  context.fillRect({0, 0, width, height});

  int column = 0;
  for (const auto& group : groups) {
    for (bool selected : {false, true}) {
      // Selected: the kit's highlight grey over white, a darker tone of a coloured group.
      colours->colour = !selected                    ? *group->regularColor()
                        : group == groups[0] ? ZANResources::sharedInstance()->gradientColorsForHighlight().front()
                                             : *group->colorWithTone(7);
      const double x = kGap + column * (kRowWidth + kGap);
      f.style->setCellLayoutType(KRVCollectionViewCellLayoutTypeList);
      for (int row = 0; row < 4; ++row) {
        const auto image = KRVCollectionViewStyleController::cellBackgroundImageWithStyleController(
            *f.style, positions[row], {0, row}, KRVCollectionViewElementKindItem);
        ASSERT_TRUE(image);
        // The row and its shadow room, as the cell lays its background out.
        // Pieces 4 points apart, so that each one's edges show.
        const double y = kGap + row * (kRowHeight + 4);
        context.drawImage(*image, {x - 1.5, y - (row == 0 || row == 3 ? 1.5 : 0), kRowWidth + 3,
                                   kRowHeight + (row == 0 || row == 3 ? 1.5 : 0) + (row >= 2 ? 1.5 : 0)});
      }
      f.style->setCellLayoutType(KRVCollectionViewCellLayoutTypeGrid);
      const auto inlaid = KRVCollectionViewStyleController::cellBackgroundImageWithStyleController(
          *f.style, KRVCollectionViewOrdinalPositionMiddle, {0, 0}, KRVCollectionViewElementKindItem);
      ASSERT_TRUE(inlaid);
      context.drawImage(*inlaid, {x - 1.5, kGap + 4 * (kRowHeight + 4) + kGap - 1.5, kRowWidth + 3, kRowHeight + 3});
      ++column;
    }
  }
  auto picture = context.makeImage();
  ASSERT_TRUE(picture.ok());
  kit_test::checkAgainstReference(picture.value(), "card_background_pieces.png", "tests/references");
}

}  // namespace
