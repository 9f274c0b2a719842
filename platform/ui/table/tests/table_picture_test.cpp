// A picture of a grouped table with a table header, a titled section and one cell of each style,
// against a checked-in reference PNG.
//
// To regenerate the reference after an intended change of drawing, run the test program with
// VELL_UPDATE_PICTURES=1; it writes table/tests/testdata/grouped_table.png in the source tree
// (found through VELL_SOURCE_DIR, which CTest sets). Look at the new PNG before committing it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/ui/picture/picture.h"
#include "platform/ui/table/table_view.h"

namespace platform::ui {
namespace {

struct Row {
  TableViewCellStyle style;
  const char* text;
  const char* detail;
  TableViewCellAccessoryType accessory;
};

class FourStyles : public TableViewDataSource {
 public:
  int numberOfRowsInSection(TableView&, int) override { return 4; }
  std::optional<std::string> titleForHeaderInSection(TableView&, int) override { return "ACCOUNT"; }
  std::optional<std::string> titleForFooterInSection(TableView&, int) override { return "Four cell styles."; }
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, IndexPath path) override {
    static const Row rows[] = {
        {TableViewCellStyle::Default, "Wi-Fi", nullptr, TableViewCellAccessoryType::DisclosureIndicator},
        {TableViewCellStyle::Value1, "Name", "Ada", TableViewCellAccessoryType::None},
        {TableViewCellStyle::Value2, "e-mail", "ada@example.test", TableViewCellAccessoryType::None},
        {TableViewCellStyle::Subtitle, "Notes", "12 items", TableViewCellAccessoryType::Checkmark},
    };
    const Row& row = rows[path.row];
    auto cell = std::make_shared<TableViewCell>(row.style);
    cell->textLabel()->setText(row.text);
    if (row.detail) cell->detailTextLabel()->setText(row.detail);
    cell->setAccessoryType(row.accessory);
    return cell;
  }
};

// The number of pixels whose channels differ by more than `tolerance`; -1 for other sizes.
int differingPixels(const platform::Image& a, const platform::Image& b, int tolerance) {
  if (a.pixelSize() != b.pixelSize()) return -1;
  int count = 0;
  for (int y = 0; y < a.pixelSize().height; ++y)
    for (int x = 0; x < a.pixelSize().width; ++x) {
      auto p = a.pixelAt(x, y), q = b.pixelAt(x, y);
      for (int i = 0; i < 4; ++i)
        if (std::abs(int(p[i]) - int(q[i])) > tolerance) {
          ++count;
          break;
        }
    }
  return count;
}

TEST(TablePicture, GroupedTableWithFourCellStylesMatchesItsReference) {
  auto table = std::make_shared<TableView>(Rect{0, 0, 320, 330}, TableViewStyle::Grouped);
  auto header = std::make_shared<Label>(Rect{0, 0, 320, 56});
  header->setText("Settings");
  header->setFont(Font::boldSystemFont(22));
  header->setTextAlignment(TextAlignment::Center);
  table->setTableHeaderView(header);
  auto source = std::make_shared<FourStyles>();
  table->setDataSource(source);
  table->layoutIfNeeded();
  for (auto& cell : table->visibleCells()) cell->layoutIfNeeded();

  auto picture = pictureOfView(*table, 2);
  ASSERT_TRUE(picture.ok()) << picture.error().description();
  const char* sourceDir = std::getenv("VELL_SOURCE_DIR");
  auto reference = std::filesystem::path(sourceDir ? sourceDir : ".") / "platform/ui/table/tests/testdata/grouped_table.png";
  if (std::getenv("VELL_UPDATE_PICTURES")) {
    ASSERT_TRUE(writePicture(picture.value(), reference).ok());
  }
  auto expected = platform::Image::decodeFile(reference);
  ASSERT_TRUE(expected.ok()) << "no reference at " << reference << "; run with VELL_UPDATE_PICTURES=1";
  EXPECT_EQ(differingPixels(picture.value(), expected.value(), 6), 0);
}

}  // namespace
}  // namespace platform::ui
