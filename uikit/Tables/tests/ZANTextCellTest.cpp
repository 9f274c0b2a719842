// The text and checkbox cells: text insets, measuring, layout and the check mark.
#include <gtest/gtest.h>

#include "platform/ui/draw/graphics_context.h"
#include "platform/ui/image/image_view.h"
#include "uikit/Core/ZANResources.h"
#include "uikit/Tables/ZANCheckboxCell.h"
#include "uikit/Tables/ZANTextCell.h"
#include "uikit/Tables/tests/TablesTestSupport.h"

using namespace tables_test;
using platform::ui::TableObjectActions;
using platform::ui::UiImage;

namespace {

// Fills a width by height bitmap at scale 2 with opaque black and wraps it as an image. Each
// value() call assumes the context and image are created.
UiImage blankImage(double width, double height) {
  auto context = platform::ui::GraphicsContext::makeBitmap({width, height}, 2, false).value();
  context->setFillColor(platform::ui::Color::black());
  context->fillRect({0, 0, width, height});
  return UiImage(std::make_shared<const platform::Image>(context->makeImage().value()));
}

std::shared_ptr<ZANTextCellObject> textObject(std::optional<std::string> title, std::optional<UiImage> image = {}) {
  return platform::ui::TitleCellObject::objectWithTitle<ZANTextCellObject>(std::move(title), std::move(image));
}

const ZANTextCellClass& textClass() { return ZANTextCellClass::shared(); }

// A kit subtitle object shown by the text cell.
class SubtitleTextObject : public platform::ui::SubtitleCellObject {
 public:
  // Routes the subtitle object to the kit's text cell class, so the cell test gets a ZANTextCell
  // with a detail label.
  std::optional<platform::ui::TableCellClass> cellClass() const override { return textClass().tableCellClass(); }
};

// The left text inset is the image width plus 10: 24 + 10 = 34. Without an image it is 0.
TEST(ZANTextCellTest, AnImageInsetsTheTextByItsWidthAndTen) {
  EXPECT_DOUBLE_EQ(textClass().textInsetsFromObject(*textObject("T", blankImage(24, 24))).left, 34.0);
  EXPECT_DOUBLE_EQ(textClass().textInsetsFromObject(*textObject("T")).left, 0.0);
  // A bitmap never has a zero width; an object without an image gives no inset either way.
  auto object = textObject("T");
  object->setImage(std::nullopt);
  EXPECT_DOUBLE_EQ(textClass().textInsetsFromObject(*object).left, 0.0);
}

// The arguments are text, font, maximum lines, break mode, a shrink floor, an out-pointer for the
// size used, and width. With one line the height is one line height however long the text. A
// missing or empty text measures 0.
TEST(ZANTextCellTest, OneTitleLineMeasuresOneLineHeightWhateverTheTextsLength) {
  const auto font = textClass().textFont();
  const std::string longText(400, 'w');
  for (const std::string& text : {std::string("Short"), longText}) {
    EXPECT_DOUBLE_EQ(ZANTextCellClass::heightOfString(ZANCellText(text), font, 1, platform::ui::LineBreakMode::TruncateTail,
                                                      0, nullptr, 200),
                     font.lineHeight());
  }
  EXPECT_DOUBLE_EQ(ZANTextCellClass::heightOfString(std::nullopt, font, 1, platform::ui::LineBreakMode::TruncateTail, 0,
                                                    nullptr, 200),
                   0);
  EXPECT_DOUBLE_EQ(ZANTextCellClass::heightOfString(ZANCellText(std::string()), font, 0,
                                                    platform::ui::LineBreakMode::WordWrap, 0, nullptr, 200),
                   0);
  // Unlimited lines wrap; two lines at most are two line heights.
  const double wrapped = ZANTextCellClass::heightOfString(ZANCellText(longText + " " + longText), font, 0,
                                                          platform::ui::LineBreakMode::WordWrap, 0, nullptr, 200);
  EXPECT_GT(wrapped, 2 * font.lineHeight());
  EXPECT_DOUBLE_EQ(ZANTextCellClass::heightOfString(ZANCellText(longText + " " + longText), font, 2,
                                                    platform::ui::LineBreakMode::WordWrap, 0, nullptr, 200),
                   2 * font.lineHeight());
}

// Sixty wide characters do not fit one line in 200 points, so the font shrinks. The size it used
// lands at or above the floor of 12 and below the full size, and the height is one line at that
// size.
TEST(ZANTextCellTest, AShrinkingTitleReportsTheSizeItShrankTo) {
  const auto font = textClass().textFont();
  double actual = 0;
  const double height = ZANTextCellClass::heightOfString(ZANCellText(std::string(60, 'w')), font, 1,
                                                         platform::ui::LineBreakMode::TruncateTail, 12, &actual, 200);
  EXPECT_GE(actual, 12);
  EXPECT_LT(actual, font.pointSize());
  EXPECT_DOUBLE_EQ(height, font.withSize(actual).lineHeight());
}

// An expected width is 320 - 21 - 20 = 279. A disclosure indicator takes 18 more, giving 261. A
// detail disclosure button takes 50 more, giving 229.
TEST(ZANTextCellTest, AccessoriesNarrowTheMeasuredWidth) {
  struct Case {
    const char* name;
    TableObjectActions actions;
    double narrower;
  };
  auto handler = [](const std::shared_ptr<platform::ui::TableCellObject>&, platform::ui::IndexPath) { return false; };
  const Case cases[] = {
      {"none", {}, 0},
      {"disclosure indicator", {{}, {}, handler}, 18},
      {"detail disclosure button", {{}, handler, handler}, 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CardTable card;
    auto object = textObject("Row");
    // An empty actions value is not attached, so the "none" case shows a row with no accessory.
    if (c.actions.any()) card.actions->attachToObject(object, c.actions);
    card.show({object});
    // The table less the base style's insets (10.5 each side) and the padding (10 each side).
    EXPECT_DOUBLE_EQ(textClass().contentBoundsWithTableView(*card.table, {0, 0}).width(), 320 - 21 - 20 - c.narrower);
  }
}

// An image row is its image height plus 20: 80 + 20 = 100. A plain title row is below the floor,
// so it gets the 44 minimum.
TEST(ZANTextCellTest, RowsAreAsTallAsTheirImageOrTextsAndAtLeast44) {
  CardTable card;
  auto tall = textObject("Tall", blankImage(30, 80));
  auto plain = textObject("Plain");
  card.show({tall, plain});
  EXPECT_DOUBLE_EQ(textClass().heightForObject(*tall, {0, 0}, *card.table), 80 + 20);
  EXPECT_DOUBLE_EQ(textClass().heightForObject(*plain, {0, 1}, *card.table), 44);
  // Through the table: the row's own height and the card's extra height.
  EXPECT_DOUBLE_EQ(card.table->rectForRowAtIndexPath({0, 0}).height(), 100 + card.style->extraHeightForCellAtIndexPath({0, 0}, *card.table));
}

// The title and detail labels stack with no gap and start at the left of the text bounds. The
// block sits vertically centred within 1 pt, and the text starts 34 pt right of the image, its 24
// pt width plus 10.
TEST(ZANTextCellTest, TheCellShowsItsObjectAndCentresTheTextBlock) {
  CardTable card;
  auto object = platform::ui::SubtitleCellObject::objectWithTitle<SubtitleTextObject>("Title", "Subtitle",
                                                                                      blankImage(24, 24));
  card.show({object});
  auto cell = std::dynamic_pointer_cast<ZANTextCell>(card.table->cellForRowAtIndexPath({0, 0}));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->textLabel()->text(), "Title");
  EXPECT_EQ(cell->detailTextLabel()->text(), "Subtitle");
  EXPECT_TRUE(cell->imageView()->image().has_value());
  cell->layoutIfNeeded();
  const auto text = cell->boundsForText();
  const auto title = cell->textLabel()->frame(), detail = cell->detailTextLabel()->frame();
  EXPECT_DOUBLE_EQ(title.minX(), text.minX());
  EXPECT_DOUBLE_EQ(detail.minY(), title.maxY());
  const double top = title.minY() - text.minY(), bottom = text.maxY() - detail.maxY();
  EXPECT_NEAR(top, bottom, 1.0);
  EXPECT_DOUBLE_EQ(cell->imageView()->frame().width(), 24);
  EXPECT_DOUBLE_EQ(text.minX() - cell->imageView()->frame().minX(), 34);

  // A new object without a subtitle or image clears them.
  cell->shouldUpdateCellWithObject(textObject("Only"));
  EXPECT_EQ(cell->detailTextLabel()->text(), std::nullopt);
  EXPECT_FALSE(cell->imageView()->image().has_value());
}

TEST(ZANTextCellTest, TheObjectsAccessibilityIdentifierReachesTheCell) {
  auto object = textObject("Row");
  object->setAccessibilityIdentifier("RowIdentifier");
  // The cell is made directly from the class with a reuse identifier, with no table in between, so
  // only the update call copies the identifier.
  auto cell = textClass().makeCell("text");
  cell->shouldUpdateCellWithObject(object);
  EXPECT_EQ(cell->accessibilityIdentifier(), "RowIdentifier");
}

// --- Checkbox ---

class CheckLog : public ZANCheckboxCellDelegate {
 public:
  // Records each value the object reports, in order, so the test can see which calls reached the
  // delegate.
  void checkboxObjectDidUpdateChecked(ZANCheckboxCellObject&, bool checked) override { values.push_back(checked); }
  std::vector<bool> values;
};

// Once the delegate is set, true repeats the stored value and is dropped. The first false is a
// change and is reported. The second false is dropped, leaving exactly {false}.
TEST(ZANCheckboxCellTest, OnlyAChangedValueReachesTheDelegate) {
  auto object = ZANCheckboxCellObject::objectWithText("Milk", false, 7);
  EXPECT_EQ(object->elementID(), 7);
  object->setChecked(true);  // no delegate: nothing to tell, the value is stored
  EXPECT_TRUE(object->isChecked());
  auto log = std::make_shared<CheckLog>();
  object->setDelegate(log);
  object->setChecked(true);
  object->setChecked(false);
  object->setChecked(false);
  EXPECT_EQ(log->values, (std::vector<bool>{false}));
}

// The unchecked row shows a non-opaque image the size of the check mark with every pixel byte
// zero, so the accessory keeps its width either way. Only the checked cell carries the selected
// trait.
TEST(ZANCheckboxCellTest, UncheckedRowsShowAnInvisibleCheckMarkOfTheSameSize) {
  CardTable card;
  auto checked = ZANCheckboxCellObject::objectWithText("Milk", "Two litres", true, 1);
  auto unchecked = ZANCheckboxCellObject::objectWithText("Bread", false, 2);
  card.show({checked, unchecked});
  auto checkedCell = std::dynamic_pointer_cast<ZANCheckboxCell>(card.table->cellForRowAtIndexPath({0, 0}));
  auto uncheckedCell = std::dynamic_pointer_cast<ZANCheckboxCell>(card.table->cellForRowAtIndexPath({0, 1}));
  ASSERT_TRUE(checkedCell);
  ASSERT_TRUE(uncheckedCell);
  auto mark = ZANResources::sharedInstance()->checkmarkImage();
  ASSERT_TRUE(mark.has_value());
  auto shownImage = [](const std::shared_ptr<ZANCheckboxCell>& cell) {
    return std::dynamic_pointer_cast<platform::ui::ImageView>(cell->accessoryView())->image();
  };
  EXPECT_EQ(shownImage(checkedCell)->size(), mark->size());
  EXPECT_EQ(shownImage(uncheckedCell)->size(), mark->size());
  EXPECT_FALSE(shownImage(uncheckedCell)->bitmap()->isOpaque());
  const auto& pixels = shownImage(uncheckedCell)->bitmap()->pixels();
  EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](std::uint8_t v) { return v == 0; }));
  EXPECT_TRUE(checkedCell->accessibilityTraits() & platform::ui::kAccessibilityTraitSelected);
  EXPECT_FALSE(uncheckedCell->accessibilityTraits() & platform::ui::kAccessibilityTraitSelected);

  // Toggling the object redraws the cell that shows it.
  unchecked->setChecked(true);
  EXPECT_TRUE(uncheckedCell->accessibilityTraits() & platform::ui::kAccessibilityTraitSelected);
  EXPECT_EQ(shownImage(uncheckedCell)->bitmap()->pixels(), mark->bitmap()->pixels());

  // Reuse cuts the link: the object no longer redraws the cell.
  uncheckedCell->prepareForReuse();
  unchecked->setChecked(false);
  EXPECT_TRUE(uncheckedCell->accessibilityTraits() & platform::ui::kAccessibilityTraitSelected);
}

// The checkbox class's content width is the text class's width less the check mark's width. The
// same long string measures taller as a checkbox row than as a text row.
TEST(ZANCheckboxCellTest, CheckboxTextsWrapAndTheirWidthLeavesRoomForTheMark) {
  CardTable card;
  const std::string longText = "A long note about what to buy on the way home, and then some more of it";
  auto checkbox = ZANCheckboxCellObject::objectWithText(longText, false, 1);
  auto text = textObject(longText);
  card.show({checkbox, text});
  const auto& checkboxClass = ZANCheckboxCellClass::shared();
  EXPECT_DOUBLE_EQ(checkboxClass.contentBoundsWithTableView(*card.table, {0, 0}).width(),
                   textClass().contentBoundsWithTableView(*card.table, {0, 1}).width() -
                       ZANResources::sharedInstance()->checkmarkImage()->size().width);
  EXPECT_GT(checkboxClass.heightForObject(*checkbox, {0, 0}, *card.table), textClass().heightForObject(*text, {0, 1}, *card.table));
}

}  // namespace
