// Which rows the widget shows over containers the stand-in main app made: valid reminders of the
// signed-in account in their order, else its top active notes.
#include <cmath>
#include <numbers>

#include "Extensions/Today/tests/widget_fixture.h"
#include "Source/Store/NTRNodeStore.h"
#include "Source/Util/NTRDate.h"

namespace {

using widget_test::WidgetTest;
using Entries = NTRSharedUserDefaultsManager::Entries;

// One day in seconds.
constexpr double kDay = 86400;

// Builds an entry directly. With no location and no place it is a time reminder. The place name is
// moved into the entry.
std::shared_ptr<NTRPeekletEntry> entry(const std::string& account, const std::string& node,
                                       std::optional<platform::Date> due,
                                       std::optional<platform::Location> location = std::nullopt,
                                       std::optional<std::string> place = std::nullopt) {
  auto out = std::make_shared<NTRPeekletEntry>();
  out->setAccountId(account);
  out->setNodeId(node);
  out->setDueDate(due);
  out->setLocation(location);
  out->setLocationName(std::move(place));
  return out;
}

// The points due north of (0, 0) nearest to `metres` away as the platform measures it: the last one
// not beyond and the first one beyond. (The great-circle distance never lands on 50000.0 itself:
// its results near there are about 1.2 ulps apart.)
std::pair<platform::Location, platform::Location> pointsAround(double metres) {
  const platform::Location origin(0, 0);
  // Converts an arc of `metres` on the mean Earth radius to degrees of latitude: metres / R gives
  // radians, and * 180 / π gives degrees.
  double latitude = metres / platform::kEarthMeanRadiusMetres * 180.0 / std::numbers::pi;
  // Steps 64 representable values toward zero so the scan below starts short of the bound.
  for (int i = 0; i < 64; ++i) latitude = std::nextafter(latitude, 0.0);
  platform::Location inside(0, 0), beyond(0, 0);
  // Scans 128 values upward. `inside` keeps the last point measured at or within `metres`, and
  // `beyond` keeps the first point outside. `beyond` uses the origin as its unset mark; if no
  // point in the scan falls outside, it is returned as the origin.
  for (int i = 0; i < 128; ++i, latitude = std::nextafter(latitude, 90.0)) {
    const platform::Location point(latitude, 0);
    if (platform::LocationManager::distanceBetween(point, origin) <= metres) {
      inside = point;
    } else if (beyond == origin) {
      beyond = point;
    }
  }
  return {inside, beyond};
}

class WidgetContentTest : public WidgetTest {
 protected:
  // Creates two accounts, so entries of the other account can be checked to be skipped, and signs
  // in u1 before each test.
  void SetUp() override {
    WidgetTest::SetUp();
    mainApp("add-account u1 ada@example.test add-account u2 bo@example.test sign-in u1");
  }
  // Writes the entries straight into the shared defaults. A failed write ends the test.
  void setEntries(const Entries& entries) { ASSERT_TRUE(NTRSharedUserDefaultsManager().setPeekletEntries(entries)); }
  // `now` and `later` are measured from the fixture's `kNow`, so due dates are offsets from one
  // fixed instant.
  platform::Date now() const { return platform::Date::fromSecondsSince1970(kNow); }
  platform::Date later(double seconds) const { return platform::Date::fromSecondsSince1970(kNow + seconds); }
};

// The three earliest due dates are n1 (a day ago), n2 (+1 h) and n3 (+2 h). n4 and n5 are dropped
// even though they were stored first. `row(1)` is n2, due at +3600 s.
TEST_F(WidgetContentTest, TheThreeEarliestTimeRemindersShowEarliestFirst) {
  mainApp("add-note u1 n1 One add-note u1 n2 Two add-note u1 n3 Three add-note u1 n4 Four add-note u1 n5 Five");
  // Stored out of order; one is overdue (due dates in the past are shown).
  mainApp("add-widget-entry u1 n4 --due " + rfc3339(3 * 3600) + " add-widget-entry u1 n1 --due " + rfc3339(-kDay) +
          " add-widget-entry u1 n5 --due " + rfc3339(4 * 3600) + " add-widget-entry u1 n2 --due " + rfc3339(3600) +
          " add-widget-entry u1 n3 --due " + rfc3339(2 * 3600));
  show();
  EXPECT_EQ(header(), "REMINDERS");
  EXPECT_EQ(titles(), (std::vector<std::string>{"One", "Two", "Three"}));
  const auto due = later(3600);
  EXPECT_EQ(row(1)->dueDate(), due);
  EXPECT_EQ(row(1)->reminderDetailsLabel()->text(),
            NTRDate::shortDateStringFromDate(due) + ", " + NTRDate::shortTimeStringFromDate(due));
}

TEST_F(WidgetContentTest, OnlyValidEntriesOfTheSignedInAccountCount) {
  mainApp("add-note u1 n1 Yesterday add-note u1 n2 AtMidnight add-note u1 n3 Undated add-note u1 n4 Today "
          "add-note u2 m1 Other");
  // Validity is decided against tomorrow's midnight: a due date one second before it counts, and
  // one exactly at it does not.
  const auto midnight = NTRDate::tomorrowMidnight();
  setEntries({
      entry("u1", "n2", midnight),                    // due at tomorrow's midnight: not before it
      entry("u1", "n1", later(-kDay)),                // overdue
      entry("u1", "n3", std::nullopt),                // neither date nor place
      entry("u2", "m1", now()),                       // another account
      entry("u1", "", now()),                         // no node id
      entry("u1", "n4", platform::Date::fromSecondsSince1970(midnight.secondsSince1970() - 1)),                // the last second of today
  });
  // Only n1 (overdue) and n4 (the last second of today) remain, shown earliest due first. The
  // other entries are dropped for their account, an empty node id, no date or place, or being due
  // at midnight itself.
  show();
  EXPECT_EQ(titles(), (std::vector<std::string>{"Yesterday", "Today"}));
}

// Place reminders come after time reminders, nearest first, and only within 50 km inclusive; their
// due dates are ignored. Near (0.01° ≈ 1.1 km) and Mid (0.2° ≈ 22 km) take the two slots after
// Timed. Bound, at exactly 50 km, would be fourth and is cut by the three-row limit.
TEST_F(WidgetContentTest, PlaceRemindersWithin50KilometresFollowTimeRemindersNearestFirst) {
  const platform::Location device(0, 0);
  const auto [atBound, justBeyond] = pointsAround(50000.0);
  // Guards that `pointsAround` found a point at the bound itself rather than falling back to the
  // origin.
  ASSERT_GT(platform::LocationManager::distanceBetween(atBound, device), 49999.9999);
  // Other reminders lie due north of the device, at these distances in degrees.
  auto north = [device](double degrees) { return platform::Location(device.latitude() + degrees, device.longitude()); };
  // One metre of arc, expressed in degrees of latitude.
  const double metre = 180.0 / std::numbers::pi / platform::kEarthMeanRadiusMetres;
  mainApp("add-note u1 n1 Bound add-note u1 n2 Beyond add-note u1 n3 Near add-note u1 n4 Timed add-note u1 n5 Mid");
  setEntries({
      entry("u1", "n1", std::nullopt, atBound, "Bound"),
      entry("u1", "n2", std::nullopt, justBeyond, "Beyond"),
      entry("u1", "n3", std::nullopt, north(0.01), "Near"),
      // A place reminder's due date is not looked at, even one long past the bound.
      entry("u1", "n5", later(30 * kDay), north(0.2), "Mid"),
      entry("u1", "n4", later(3600)),
  });
  // The device location is set before `show`, so distances are measured from (0, 0).
  platform::LocationManager::setDeviceLocation(device);
  show();
  EXPECT_EQ(titles(), (std::vector<std::string>{"Timed", "Near", "Mid"}));
  EXPECT_EQ(row(1)->reminderDetailsLabel()->text(), "Near");
  EXPECT_EQ(row(1)->location(), north(0.01));

  // Three rows at most: with the time reminder gone, the one exactly 50 km away is third.
  setEntries({entry("u1", "n1", std::nullopt, atBound, "Bound"),
              entry("u1", "n2", std::nullopt, north(50000.1 * metre), "Beyond"),
              entry("u1", "n3", std::nullopt, north(0.01), "Near"),
              entry("u1", "n5", std::nullopt, north(0.2), "Mid")});
  // Runs another update on the shown widget, with no completion handler, to pick up the new
  // entries.
  widget_->widgetPerformUpdateWithCompletionHandler(nullptr);
  EXPECT_EQ(titles(), (std::vector<std::string>{"Near", "Mid", "Bound"}));
}

// With location access denied, no current location is taken and place reminders are skipped
// entirely. The time reminder still counts as a valid entry, so the widget does not fall back to
// recent notes and "Recent" is absent.
TEST_F(WidgetContentTest, WithoutLocationAuthorisationNoPlaceReminderShows) {
  mainApp("add-note u1 n1 Place add-note u1 n2 Timed add-note u1 n3 Recent");
  setEntries({entry("u1", "n1", std::nullopt, platform::Location(0.01, 0), "Market"), entry("u1", "n2", now())});
  platform::LocationManager::setDeviceLocation(platform::Location(0, 0));
  platform::LocationManager::setAuthorizationAnswer(platform::LocationAuthorizationStatus::Denied);
  show();
  EXPECT_EQ(platform::LocationManager::authorizationStatus(), platform::LocationAuthorizationStatus::Denied);
  EXPECT_FALSE(widget_->currentLocation());
  EXPECT_EQ(titles(), (std::vector<std::string>{"Timed"}));
}

TEST_F(WidgetContentTest, EntriesFindTheirNoteByServerIdAndMissingNotesTakeNoPlace) {
  mainApp("add-note u1 n1 Synced add-note u1 n2 Local");
  {
    // The main app's sync gave n1 a server id.
    auto store = std::make_shared<NTRStoreManager>();
    std::optional<platform::Error> error;
    store->setupStore(false, error);
    ASSERT_FALSE(error);
    // Opens the same store the main app wrote and gives n1 a server id. A saved change with no
    // error reported is required before the widget reads the store.
    auto node = store->nodeStore()->nodeWithClientId("n1", std::nullopt, "u1");
    ASSERT_TRUE(node);
    node->setServerId(std::string("srv-1"));
    ASSERT_FALSE(store->saveChanges());
  }
  // Three entries point at no note and fall earliest. If they used up the three slots, "Synced"
  // would not show; it does, so missing notes take no place.
  setEntries({entry("u1", "gone-1", now()), entry("u1", "gone-2", later(1)), entry("u1", "gone-3", later(2)),
              entry("u1", "srv-1", later(3))});
  show();
  EXPECT_EQ(header(), "REMINDERS");
  EXPECT_EQ(titles(), (std::vector<std::string>{"Synced"}));
  EXPECT_EQ(row(0)->noteId(), "n1") << "rows carry the client id";
}

// The only entry is due after tomorrow's midnight, so no entry is valid. The header becomes NOTES
// and the three newest notes of u1 show, newest first; u2's note is excluded. The expected strings
// are in the form title|content|details: a list joins its items with a spaced middle dot, and an
// empty note reads "Blank note".
TEST_F(WidgetContentTest, WithoutValidEntriesTheTopThreeActiveNotesShow) {
  // Each new note goes on top.
  mainApp("add-note u1 n1 First add-note u1 n2 Second add-note u1 n3 Third add-note u1 n4 Fourth "
          "add-note u1 l1 Groceries --item Milk --item Eggs add-note u2 m1 Other");
  setEntries({entry("u1", "n1", later(2 * kDay))});  // not due before tomorrow's midnight
  show();
  EXPECT_EQ(header(), "NOTES");
  EXPECT_EQ(rows(), (std::vector<std::string>{"Groceries|Milk  \u00B7  Eggs|", "Fourth|Blank note|", "Third|Blank note|"}));
  EXPECT_FALSE(row(0)->dueDate());
}

// Both an account with no notes and no signed-in user lead to a single "No notes" row under a
// visible NOTES header.
TEST_F(WidgetContentTest, WithNothingToShowASingleNoNotesRowShows) {
  struct Case {
    const char* what;
    std::string signIn;
  } cases[] = {
      {"no notes", "sign-in u1"},
      {"no signed-in user", "sign-in ''"},
  };
  for (const auto& c : cases) {
    mainApp(c.signIn);
    show();
    EXPECT_EQ(header(), "NOTES") << c.what;
    EXPECT_EQ(rows(), (std::vector<std::string>{"|No notes|"})) << c.what;
    EXPECT_FALSE(widget_->todayView().sectionHeader()->isHidden()) << c.what;
    // Hides the widget so the next case's `show` starts over.
    hide();
  }
}

// Bytes that are not an entry list are treated as no entries, so the widget falls back to recent
// notes.
TEST_F(WidgetContentTest, DamagedEntriesFallBackToRecentNotes) {
  mainApp("add-note u1 n1 Recent");
  NTRSharedUserDefaultsManager().sharedUserDefaults()->setObject(platform::PropertyList(platform::Bytes{1, 2, 3}),
                                                                 kNTRPeekletEntriesKey);
  show();
  EXPECT_EQ(header(), "NOTES");
  EXPECT_EQ(titles(), (std::vector<std::string>{"Recent"}));
}

TEST_F(WidgetContentTest, AStoreThatCannotBeOpenedLeavesTheNoNotesRow) {
  // Empties the shared container, so the signed-in user's store file is gone.
  std::filesystem::remove_all(containerFolder());
  std::filesystem::create_directories(containerFolder());
  // As the main app left it: a signed-in user, whose store is gone.
  ASSERT_TRUE(NTRSharedUserDefaultsManager().setLastSignedInUserId("u1"));
  show();
  EXPECT_EQ(rows(), (std::vector<std::string>{"|No notes|"}));
  // The widget only opens an existing store; it never creates one, and it still lays out all four
  // buttons.
  EXPECT_FALSE(std::filesystem::exists(containerFolder() / "VellStore.sqlite")) << "the widget never creates it";
  EXPECT_EQ(widget_->todayView().buttonsContainer()->subviews().size(), 4u);
}

// Every update reports new data, even after the user signs out and nothing changes but the rows.
// The preferred size is the today view's answer at 375 wide: 113 for buttons and header, plus 51
// each for the "No notes" row and the show-all row, giving 215.
TEST_F(WidgetContentTest, EveryUpdateReportsNewDataAndSizesTheWidget) {
  mainApp("add-note u1 n1 One");
  show();
  std::vector<platform::WidgetUpdateResult> results;
  widget_->widgetPerformUpdateWithCompletionHandler([&](platform::WidgetUpdateResult r) { results.push_back(r); });
  mainApp("sign-in ''");
  widget_->widgetPerformUpdateWithCompletionHandler([&](platform::WidgetUpdateResult r) { results.push_back(r); });
  EXPECT_EQ(results, (std::vector<platform::WidgetUpdateResult>{platform::WidgetUpdateResult::NewData,
                                                                platform::WidgetUpdateResult::NewData}));
  const auto size = widget_->preferredContentSize();
  EXPECT_EQ(size, widget_->todayView().sizeThatFits({375, 0}));
  EXPECT_EQ(size.height, 113 + 51 + 51) << "the show-all row and the single short row";
}

}  // namespace
