// The widget's rows and root view: details, heights, spoken labels, the fixed layout, the rows that
// fit the screen and the taps.
#include <limits>

#include "Extensions/Today/NTRTodayView.h"
#include "Extensions/Today/NTRTodayViewConstants.h"
#include "Extensions/Today/tests/today_test_support.h"
#include "Source/Util/NTRDate.h"

namespace {

using platform::ui::AttributedString;
using platform::ui::Size;
using today_test::tap;
using today_test::WidgetUiTest;

// Height bound for measuring labels, so each label reports the full height of its text with no
// vertical limit.
constexpr double kUnbounded = std::numeric_limits<double>::max();

// Stores the address of each row handed to the delegate, so a test can check both how many taps
// arrived and that the row itself was passed.
class RowRecorder : public NTRTodayNoteRowViewDelegate {
 public:
  void todayNoteRowViewDidSelect(NTRTodayNoteRowView& row) override { selected.push_back(&row); }
  std::vector<NTRTodayNoteRowView*> selected;
};

// Appends one word per delegate request in the order the requests arrive, so one vector comparison
// checks both which requests came and their order.
class ViewRecorder : public NTRTodayViewDelegate {
 public:
  void todayViewDidRequestCreateNote(NTRTodayView&) override { requests.push_back("note"); }
  void todayViewDidRequestCreateList(NTRTodayView&) override { requests.push_back("list"); }
  void todayViewDidRequestCreatePhoto(NTRTodayView&) override { requests.push_back("photo"); }
  void todayViewDidRequestCreateAudio(NTRTodayView&) override { requests.push_back("audio"); }
  void todayViewDidRequestViewNotes(NTRTodayView&) override { requests.push_back("all"); }
  std::vector<std::string> requests;
};

// A row of a fixed height, for the view's layout rules.
class FixedRow : public NTRTodayNoteRowView {
 public:
  explicit FixedRow(double height) : height_(height) {}
  // Keeps the offered width and always answers its own height, so the view's layout tests do not
  // depend on fonts or text.
  Size sizeThatFits(Size size) const override { return {size.width, height_}; }

 private:
  double height_;
};

// Rows come back in the order of `heights`.
std::vector<std::shared_ptr<NTRTodayNoteRowView>> fixedRows(std::initializer_list<double> heights) {
  std::vector<std::shared_ptr<NTRTodayNoteRowView>> rows;
  for (double h : heights) rows.push_back(std::make_shared<FixedRow>(h));
  return rows;
}

using RowTest = WidgetUiTest;

// The due date wins over the place name, and an empty place counts as no place. When the details
// label ends up empty, the content label gets two lines instead of one.
TEST_F(RowTest, DetailsShowTheDueDateElseThePlaceName) {
  const auto due = *NTRDate::dateFromYear(2016, 12, 10, 18, 0);
  // The expected text joins the short date and the short time with ", ", e.g. the date string
  // followed by ", 18:00".
  const std::string dueText = NTRDate::shortDateStringFromDate(due) + ", " + NTRDate::shortTimeStringFromDate(due);
  struct Case {
    std::optional<platform::Date> dueDate;
    std::optional<std::string> place;
    std::string details;
    int contentLines;
  } cases[] = {
      {due, "Tour Eiffel", dueText, 1},
      {std::nullopt, "Tour Eiffel", "Tour Eiffel", 1},
      {std::nullopt, "", "", 2},
      {std::nullopt, std::nullopt, "", 2},
  };
  for (const auto& c : cases) {
    auto row = NTRTodayNoteRowView::make();
    row->setTitle("Shopping");
    row->setContent(AttributedString("Milk"));
    row->setDueDate(c.dueDate);
    row->setLocationName(c.place);
    // Unset text and empty text both compare as "". The place is streamed so a failure names its
    // case.
    EXPECT_EQ(row->reminderDetailsLabel()->text().value_or(""), c.details) << c.place.value_or("(none)");
    EXPECT_EQ(row->contentLabel()->numberOfLines(), c.contentLines) << c.place.value_or("(none)");
  }
}

// The row's colour and 16-point font are laid over every character. Per-character styles from the
// given content, here strikethrough on "b" only, are kept.
TEST_F(RowTest, ContentShowsInTheRowsStyleUnderItsOwnStyles) {
  auto row = NTRTodayNoteRowView::make();
  AttributedString content("a");
  platform::ui::TextAttributes struck;
  struck.strikethrough = true;
  content.append(AttributedString("b", struck));
  row->setContent(content);
  row->setContentColor(NTRTodayViewConstants::noContentColor());
  // Styling is applied only to the label's copy; `content()` returns the string exactly as it was
  // set.
  EXPECT_EQ(row->content(), content) << "kept as given";
  const auto& shown = row->contentLabel()->attributedText();
  ASSERT_EQ(shown.string(), "ab");
  for (std::size_t i = 0; i < 2; ++i) {
    const auto attributes = shown.attributesAt(i);
    EXPECT_EQ(attributes.foregroundColor, NTRTodayViewConstants::noContentColor()) << i;
    ASSERT_TRUE(attributes.font) << i;
    EXPECT_EQ(attributes.font->pointSize(), 16) << i;
  }
  EXPECT_FALSE(shown.attributesAt(0).strikethrough.value_or(false));
  EXPECT_TRUE(shown.attributesAt(1).strikethrough.value_or(false));
}

// Title, content and details are joined with "." and "," and no added spaces. With only content
// set, the label is the content alone, with no separator.
TEST_F(RowTest, TheSpokenLabelJoinsTitleBodyAndDetailsWithoutSpaces) {
  auto row = NTRTodayNoteRowView::make();
  row->setTitle("Shopping");
  row->setContent(AttributedString("Milk"));
  row->setLocationName("Dec 10, 18:00");
  EXPECT_EQ(row->accessibilityLabel(), "Shopping.Milk,Dec 10, 18:00");
  EXPECT_TRUE(row->isAccessibilityElement());
  EXPECT_EQ(row->accessibilityTraits(), platform::ui::kAccessibilityTraitButton);

  auto bare = NTRTodayNoteRowView::make();
  bare->setContent(AttributedString("No notes"));
  EXPECT_EQ(bare->accessibilityLabel(), "No notes");
}

// A row is at least 51 high. If the stacked labels measure under 30, the container is centred in a
// 30-high band that starts at 11. For example, labels of 20 give top 11 + (30 - 20) / 2 = 16.
// Otherwise the row is labels + 21 high (11 above, 10 below) and the top is 11.
TEST_F(RowTest, ShortRowsAre51HighWithTheirLabelsCentredInTheBand) {
  auto shortRow = NTRTodayNoteRowView::make();
  shortRow->setContent(AttributedString("Show all notes..."));
  auto tallRow = NTRTodayNoteRowView::make();
  tallRow->setTitle("Shopping");
  tallRow->setContent(AttributedString("Milk, eggs, flour, butter, sugar, lemons, apples and a great deal more"));
  tallRow->setLocationName("Market");

  for (const auto& row : {shortRow, tallRow}) {
    // Labels are measured at the row's 320 width with unbounded height, the same way the row
    // measures them.
    const double labels = row->titleLabel()->sizeThatFits({320, kUnbounded}).height +
                          row->contentLabel()->sizeThatFits({320, kUnbounded}).height +
                          row->reminderDetailsLabel()->sizeThatFits({320, kUnbounded}).height;
    // The height passed in is 0 and does not matter; the answer's width follows the 320 offered.
    const Size size = row->sizeThatFits({320, 0});
    row->setFrame({0, 0, 320, size.height});
    row->layoutIfNeeded();
    const double top = row->contentContainer()->frame().minY();
    if (labels < 30) {
      EXPECT_EQ(size.height, 51);
      EXPECT_EQ(top, 11 + (30 - labels) / 2);
    } else {
      EXPECT_EQ(size.height, labels + 21);
      EXPECT_EQ(top, 11);
    }
    EXPECT_EQ(size.width, 320);
    // A 1-high separator runs across the full width at the row's top edge.
    EXPECT_EQ(row->separator()->frame(), (platform::ui::Rect{0, 0, 320, 1}));
    // The labels stack inside the container, title first.
    EXPECT_EQ(row->contentLabel()->frame().minY(), row->titleLabel()->frame().height());
  }
  // These checks make sure both branches above were actually exercised: the long text with a place
  // has to land in the taller branch.
  EXPECT_LT(shortRow->sizeThatFits({320, 0}).height, tallRow->sizeThatFits({320, 0}).height);
  EXPECT_GT(tallRow->sizeThatFits({320, 0}).height, 51);
}

// A tap before any delegate is set must do nothing and must not fail. After the delegate is set,
// exactly one selection arrives, carrying this row.
TEST_F(RowTest, ATapAnywhereReachesTheDelegate) {
  auto row = NTRTodayNoteRowView::make();
  row->setFrame({0, 0, 320, 60});
  // `tap` needs the view in a visible window, and the window has to stay alive until the taps are
  // done.
  auto window = windowWith(row);
  auto recorder = std::make_shared<RowRecorder>();
  tap(*row);  // no delegate: nothing happens
  row->setDelegate(recorder);
  tap(*row);
  ASSERT_EQ(recorder->selected.size(), 1u);
  EXPECT_EQ(recorder->selected[0], row.get());
}

using TodayViewTest = WidgetUiTest;

// Without rows, the view shows a centred "No notes" row in the no-content colour. That row has no
// delegate, so tapping it reaches nothing. The section header still shows.
TEST_F(TodayViewTest, WithoutRowsASingleCentredNoNotesRowShows) {
  auto view = NTRTodayView::make();
  view->setNotes(std::nullopt);
  view->setFrame({0, 0, 336, 400});
  view->layoutIfNeeded();
  const auto& rows = view->notesContainer()->subviews();
  ASSERT_EQ(rows.size(), 1u);
  auto row = std::static_pointer_cast<NTRTodayNoteRowView>(rows[0]);
  EXPECT_EQ(row->content().string(), "No notes");
  EXPECT_EQ(row->contentAlignment(), platform::ui::TextAlignment::Center);
  EXPECT_EQ(row->contentColor(), NTRTodayViewConstants::noContentColor());
  EXPECT_FALSE(row->delegate());
  EXPECT_FALSE(view->sectionHeader()->isHidden());

  // Rows replace the ones before.
  view->setNotes(fixedRows({60, 60}));
  EXPECT_EQ(view->notesContainer()->subviews().size(), 2u);
  // An empty vector gives the same single placeholder row as no vector at all.
  view->setNotes(std::vector<std::shared_ptr<NTRTodayNoteRowView>>{});
  EXPECT_EQ(view->notesContainer()->subviews().size(), 1u);
}

// The fixed part is 164: buttons and header (113) plus the show-all row (51). Rows are added while
// the total stays within the screen height minus 150. On a 480 screen the limit is 330: 164 + 60 +
// 60 = 284, and the next 60 would make 344, so that row is hidden. In the third case, the 100 row
// would make 384 and is hidden, but the 40 row makes 324 and shows. On a 300 screen the limit is
// 150, which the fixed part alone already passes; the size answer stays 164.
TEST_F(TodayViewTest, RowsThatWouldPassTheMaximumHeightAreHiddenAndNotCounted) {
  struct Case {
    const char* screen;
    std::vector<double> heights;
    std::vector<bool> shown;
    double height;  // the size answer and where the show-all row ends
  };
  // The show-all row measures 51 (one short line), so rows start counting at 51 + 113 = 164.
  const Case cases[] = {
      {"320x568", {60, 60, 60}, {true, true, true}, 344},
      {"320x480", {60, 60, 60}, {true, true, false}, 284},
      // A hidden row does not stop the walk, and the size answer counts what the layout shows.
      {"320x480", {60, 60, 100, 40}, {true, true, false, true}, 324},
      {"320x300", {60}, {false}, 164},
  };
  for (const auto& c : cases) {
    // Overrides the fixture's 375x667 screen for this case only; the old value comes back at the
    // end of the iteration.
    today_test::ScopedEnv screen("VELL_SCREEN_SIZE", std::string(c.screen));
    auto view = NTRTodayView::make();
    std::vector<std::shared_ptr<NTRTodayNoteRowView>> rows;
    for (double h : c.heights) rows.push_back(std::make_shared<FixedRow>(h));
    view->setNotes(rows);
    view->setFrame({0, 0, 336, 600});
    view->layoutIfNeeded();
    // `substr(4)` skips "320x", which works because every width here has three digits. The maximum
    // is the screen height minus 150, e.g. 568 gives 418.
    EXPECT_EQ(NTRTodayView::maxWidgetHeight(), std::stod(std::string(c.screen).substr(4)) - 150) << c.screen;
    double y = 0;
    bool anyShown = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(!rows[i]->isHidden(), c.shown[i]) << c.screen << " row " << i;
      // A hidden row collapses to zero height at the current y, so the rows shown below it stay
      // contiguous.
      EXPECT_EQ(rows[i]->frame(), (platform::ui::Rect{0, y, 320, c.shown[i] ? c.heights[i] : 0})) << c.screen << " " << i;
      y += c.shown[i] ? c.heights[i] : 0;
      anyShown = anyShown || c.shown[i];
    }
    // The header hides only when no row shows, which happens only in the last case.
    EXPECT_EQ(view->sectionHeader()->isHidden(), !anyShown) << c.screen;
    EXPECT_EQ(view->sizeThatFits({336, 0}), (Size{336, c.height})) << c.screen;
    EXPECT_EQ(view->showAllNotesRow()->frame().maxY(), c.height) << c.screen;
  }
}

// In both views the content is 16 narrower than the view (336 gives 320, 56 gives 40), split into
// four equal cells. Each 80-wide cell centres its 48-point button at x = 16 and its caption
// horizontally, with the caption ending at 65.
TEST_F(TodayViewTest, ButtonsShareTheWidthInFourCells) {
  auto view = NTRTodayView::make();
  view->setFrame({0, 0, 336, 400});
  view->layoutIfNeeded();
  const auto& cells = view->buttonsContainer()->subviews();
  ASSERT_EQ(cells.size(), 4u);
  EXPECT_EQ(view->buttonsContainer()->frame(), (platform::ui::Rect{0, 10, 320, 83}));
  EXPECT_EQ(view->sectionHeader()->frame(), (platform::ui::Rect{0, 83, 320, 30}));
  const char* captions[] = {"NOTE", "LIST", "PHOTO", "AUDIO"};
  const char* spoken[] = {"Create note", "Create list", "Create photo note", "Create audio note"};
  // Only the button speaks, using a longer phrase than its caption. The caption is kept out of
  // accessibility, so each cell is read once.
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(cells[i]->frame(), (platform::ui::Rect{80.0 * static_cast<double>(i), 0, 80, 83})) << i;
    ASSERT_EQ(cells[i]->subviews().size(), 2u);
    const auto& button = cells[i]->subviews()[0];
    auto caption = std::static_pointer_cast<platform::ui::Label>(cells[i]->subviews()[1]);
    EXPECT_EQ(button->frame(), (platform::ui::Rect{16, 0, 48, 48})) << i;
    EXPECT_EQ(button->accessibilityLabel(), spoken[i]);
    EXPECT_EQ(caption->text(), captions[i]);
    EXPECT_FALSE(caption->isAccessibilityElement());
    EXPECT_EQ(caption->frame().maxY(), 65) << i;
    EXPECT_EQ(caption->frame().minX(), std::round(80 - caption->frame().width()) / 2) << i;
  }

  // A caption wider than its cell starts at the cell's left edge.
  auto narrow = NTRTodayView::make();
  // A width of 56 leaves 40 for the cells, so each cell is 10 wide, narrower than both the button
  // and the caption.
  narrow->setFrame({0, 0, 56, 400});
  narrow->layoutIfNeeded();
  const auto& narrowCell = narrow->buttonsContainer()->subviews()[2];
  EXPECT_EQ(narrowCell->frame().width(), 10);
  // Neither view is given a negative x when it is wider than its cell; each is pinned to the
  // cell's left edge.
  EXPECT_EQ(narrowCell->subviews()[1]->frame().minX(), 0);
  EXPECT_EQ(narrowCell->subviews()[0]->frame().minX(), 0);
}

// The four buttons, in cell order, and then the show-all row produce five view-delegate requests.
// A note row's tap goes only to the row's own delegate.
TEST_F(TodayViewTest, ButtonsAndTheShowAllRowGoToTheDelegateButNoteRowsDoNot) {
  auto view = NTRTodayView::make();
  auto recorder = std::make_shared<ViewRecorder>();
  view->setDelegate(recorder);
  auto rowRecorder = std::make_shared<RowRecorder>();
  auto row = NTRTodayNoteRowView::make();
  row->setTitle("Shopping");
  row->setDelegate(rowRecorder);
  view->setNotes(std::vector<std::shared_ptr<NTRTodayNoteRowView>>{row});
  view->setFrame({0, 0, 336, 400});
  auto window = windowWith(view);

  // In each cell, the first subview is the button and the second is the caption.
  for (const auto& cell : view->buttonsContainer()->subviews()) tap(*cell->subviews()[0]);
  tap(*view->showAllNotesRow());
  tap(*row);
  EXPECT_EQ(recorder->requests, (std::vector<std::string>{"note", "list", "photo", "audio", "all"}));
  EXPECT_EQ(rowRecorder->selected.size(), 1u);
}

// Texts and images are looked up in the bundle named by VELL_MAIN_BUNDLE. After the variable is
// pointed elsewhere, later lookups give the default texts and no images, so the bundle is read at
// call time.
TEST_F(TodayViewTest, TextsAndGlyphsComeFromTheWidgetBundle) {
  EXPECT_EQ(NTRTodayViewConstants::showAllNotesString(), "Show all notes...");
  EXPECT_EQ(NTRTodayViewConstants::createPhotoAccessibilityString(), "Create photo note");
  EXPECT_TRUE(NTRTodayViewConstants::createNoteImage());
  EXPECT_TRUE(NTRTodayViewConstants::createAudioImage());

  // Without the bundle's table every text is its default, and without its images no glyph shows.
  today_test::ScopedEnv elsewhere("VELL_MAIN_BUNDLE", std::string("/nonexistent/bundle"));
  EXPECT_EQ(NTRTodayViewConstants::remindersString(), "REMINDERS");
  EXPECT_EQ(NTRTodayViewConstants::datePlusTime(), "%@, %@");
  EXPECT_FALSE(NTRTodayViewConstants::createListImage());
}

}  // namespace
