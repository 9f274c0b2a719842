// A picture of a grouped table with a table header, a titled section and one cell of each style,
// against a checked-in reference PNG.
//
// VELL_UPDATE_REFERENCES=1 regenerates the reference (see picture/tests/reference_picture.h).
#include <gtest/gtest.h>

#include "platform/ui/picture/picture.h"
#include "platform/ui/picture/tests/reference_picture.h"
#include "platform/ui/table/table_view.h"

namespace platform::ui {
namespace {

// One row of the picture: its cell style, the main and detail texts, and the accessory. A null
// `detail` leaves the cell's detail label untouched.
struct Row {
  TableViewCellStyle style;
  const char* text;
  const char* detail;
  TableViewCellAccessoryType accessory;
};

// Every section it is asked about has four rows and the same header and footer titles, so the
// reference picture shows the header and footer text as well as the cells.
class FourStyles : public TableViewDataSource {
 public:
  int numberOfRowsInSection(TableView&, int) override { return 4; }
  std::optional<std::string> titleForHeaderInSection(TableView&, int) override { return "ACCOUNT"; }
  std::optional<std::string> titleForFooterInSection(TableView&, int) override { return "Four cell styles."; }
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, IndexPath path) override {
    // Indexed by `path.row`. Only rows 0 to 3 exist because `numberOfRowsInSection` answers 4; a
    // larger count would read past this array.
    static const Row rows[] = {
        {TableViewCellStyle::Default, "Wi-Fi", nullptr, TableViewCellAccessoryType::DisclosureIndicator},
        {TableViewCellStyle::Value1, "Name", "Ada", TableViewCellAccessoryType::None},
        {TableViewCellStyle::Value2, "e-mail", "ada@example.test", TableViewCellAccessoryType::None},
        {TableViewCellStyle::Subtitle, "Notes", "12 items", TableViewCellAccessoryType::Checkmark},
    };
    const Row& row = rows[path.row];
    auto cell = std::make_shared<TableViewCell>(row.style);
    cell->textLabel()->setText(row.text);
    // Only the Default row has no detail, so its detail label is never given text.
    if (row.detail) cell->detailTextLabel()->setText(row.detail);
    cell->setAccessoryType(row.accessory);
    return cell;
  }
};

TEST(TablePicture, GroupedTableWithFourCellStylesMatchesItsReference) {
  // The picture is compared against the checked-in reference. Changing this frame, the style, or
  // any text or font below changes the picture, and the reference must then be regenerated.
  auto table = std::make_shared<TableView>(Rect{0, 0, 320, 330}, TableViewStyle::Grouped);
  auto header = std::make_shared<Label>(Rect{0, 0, 320, 56});
  header->setText("Settings");
  header->setFont(Font::boldSystemFont(22));
  header->setTextAlignment(TextAlignment::Center);
  table->setTableHeaderView(header);
  auto source = std::make_shared<FourStyles>();
  table->setDataSource(source);
  // The table is laid out first so that its visible cells exist. Each cell is then laid out so
  // that its labels and accessory are in place before the picture is taken.
  table->layoutIfNeeded();
  for (auto& cell : table->visibleCells()) cell->layoutIfNeeded();

  auto picture = pictureOfView(*table, 2);
  // ASSERT rather than EXPECT stops the test here, so `value()` is never read from a failed
  // result. The error's description goes into the failure message.
  ASSERT_TRUE(picture.ok()) << picture.error().description();
  testing::expectMatchesReference(
      picture.value(), testing::referencePicturePath("platform/ui/table/tests/testdata", "grouped_table"));
}

}  // namespace
}  // namespace platform::ui
