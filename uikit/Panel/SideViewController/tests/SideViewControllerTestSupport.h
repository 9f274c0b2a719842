// The stage of the side view controller's tests: a host with numbered profiles, a menu of sections
// and items, account actions, and a delegate that logs what it hears and keeps the switch
// completions it is handed; a shown 264 x 480 window holds the controller's view.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/controller/tests/controller_fixtures.h"
#include "uikit/Panel/SideView/ZANSideViewItemCell.h"
#include "uikit/Panel/SideView/ZANSideViewItemSectionHeaderView.h"
#include "uikit/Panel/SideView/ZANSideViewProfileCell.h"
#include "uikit/Panel/SideView/tests/CarouselTestSupport.h"
#include "uikit/Panel/SideViewContent/ZANSideViewTextCell.h"
#include "uikit/Panel/SideViewController/ZANSideViewController.h"

namespace side_view_controller_test {

using platform::ui::IndexPath;

// The host's profiles: the carousel tests' data source.
using Profiles = side_view_test::ProfileSource;

// One menu section. A nullopt title makes an untitled section, whose header reports no title.
struct MenuSection {
  std::optional<std::string> title;
  std::vector<std::shared_ptr<ZANSideViewItem>> items;
};

// The tests' item source answers every optional method. Indexing goes through at(), so a section
// or row past the end throws std::out_of_range instead of reading out of bounds.
class Menu : public ZANSideViewItemDataSource {
 public:
  std::int64_t sideViewContainerNumberOfItemsInSection(ZANSideViewContainer&, std::int64_t section) override {
    // This is the item count of the section, read straight from the vector.
    return static_cast<std::int64_t>(sections.at(static_cast<std::size_t>(section)).items.size());
  }
  std::shared_ptr<ZANSideViewItemProtocol> sideViewContainerItemAtIndexPath(ZANSideViewContainer&, IndexPath path) override {
    // The path's section picks the MenuSection and its row picks the item, both bounds-checked.
    return sections.at(static_cast<std::size_t>(path.section)).items.at(static_cast<std::size_t>(path.row));
  }
  bool respondsToNumberOfItemSections() const override { return true; }
  // This is answered, so the controller shows exactly as many sections as the vector holds.
  std::int64_t numberOfItemSectionsInSideViewContainer(ZANSideViewContainer&) override {
    return static_cast<std::int64_t>(sections.size());
  }
  bool respondsToSectionAtIndex() const override { return true; }
  std::shared_ptr<ZANSideViewSectionProtocol> sideViewContainerSectionAtIndex(ZANSideViewContainer&,
                                                                             std::int64_t index) override {
    // The section's title is passed through as it is; nullopt gives a section with only its
    // divider.
    return ZANSideViewSection::sideViewSectionWithTitle(sections.at(static_cast<std::size_t>(index)).title);
  }
  // Answers only while a selection set is present. This lets a test switch the controller between
  // host-decided multiple selection and ordinary selection.
  bool respondsToIsItemSelectedAtIndexPath() const override { return selected.has_value(); }
  bool sideViewContainerIsItemSelectedAtIndexPath(ZANSideViewContainer&, IndexPath path) override {
    // A row counts as selected only while the set exists and contains its exact path.
    return selected && selected->count(path) > 0;
  }

  // Tests fill these directly, through addMenu or by hand, before showing the controller.
  std::vector<MenuSection> sections;
  // Set: the host decides the selection (multiple selection).
  std::optional<std::set<IndexPath>> selected;
};

// An account action for the tests. image_ is public so a test can give an action a picture after
// building it.
class Action : public ZANSideViewActionProtocol {
 public:
  Action(std::string title, std::int64_t type, bool grouped) : title_(std::move(title)), type_(type), grouped_(grouped) {}
  std::optional<std::string> title() const override { return title_; }
  std::optional<platform::ui::UiImage> image() const override { return image_; }
  std::int64_t type() const override { return type_; }
  // Decides the section: grouped actions share section 0 with the profiles, and the rest go to
  // section 1.
  bool shouldGroupWithProfiles() const override { return grouped_; }
  std::optional<platform::ui::UiImage> image_;

 private:
  std::string title_;
  std::int64_t type_;
  bool grouped_;
};

// A delegate that appends one string per call to log. The answers… flags pick which optional
// methods it claims to answer, and all except answersTitle start true.
class Host : public ZANSideViewControllerDelegate {
 public:
  // Which optional methods this host answers.
  bool answersTitle = false, answersSignIn = true, answersSwitch = true, answersFinish = true,
       answersManage = true, answersPerform = true, answersItems = true;
  // Returned only when answersTitle is true; nullopt lets the controller show its default title.
  std::optional<std::string> signInTitle;

  bool respondsToSignInButtonTitle() const override { return answersTitle; }
  // Returns whatever signInTitle holds.
  std::optional<std::string> sideViewControllerSignInButtonTitle(ZANSideViewController&) override { return signInTitle; }
  bool respondsToShowSignInView() const override { return answersSignIn; }
  void sideViewControllerShowSignInView(ZANSideViewController&) override { log.push_back("signIn"); }
  bool respondsToRequestedSwitchToProfile() const override { return answersSwitch; }
  void sideViewControllerRequestedSwitchToProfile(ZANSideViewController&,
                                                  const std::shared_ptr<ZANSideViewProfileProtocol>& profile,
                                                  std::int64_t index, ZANSideViewSwitchProfileCompletion completion) override {
    // Logged as "switch <id> at <index>", with "?" for a profile without an id. The completion is
    // only stored, never called, so each test decides when it answers and with what.
    log.push_back("switch " + profile->sideViewProfileID().value_or("?") + " at " + std::to_string(index));
    // Completions pile up in call order; a test reaches the first switch's completion as
    // completions[0].
    completions.push_back(std::move(completion));
  }
  bool respondsToDidFinishSwitchingProfile() const override { return answersFinish; }
  void sideViewControllerDidFinishSwitchingProfile(ZANSideViewController&) override { log.push_back("finished"); }
  bool respondsToShowManageProfilesView() const override { return answersManage; }
  void sideViewControllerShowManageProfilesView(ZANSideViewController&) override { log.push_back("manage"); }
  bool respondsToPerformAction() const override { return answersPerform; }
  void sideViewControllerPerformAction(ZANSideViewController&, std::int64_t type) override {
    log.push_back("action " + std::to_string(type));
  }
  bool respondsToDidSelectItemAtIndexPath() const override { return answersItems; }
  void sideViewControllerDidSelectItemAtIndexPath(ZANSideViewController&, IndexPath path) override {
    log.push_back("select " + std::to_string(path.section) + "." + std::to_string(path.row));
  }
  bool respondsToDidTapItemAtIndexPath() const override { return answersItems; }
  void sideViewControllerDidTapItemAtIndexPath(ZANSideViewController&, IndexPath path) override {
    log.push_back("tap " + std::to_string(path.section) + "." + std::to_string(path.row));
  }

  // Returns the log and empties it, so each expectation sees only the calls made since the
  // previous take().
  std::vector<std::string> take() { return std::exchange(log, {}); }
  std::vector<std::string> log;
  std::vector<ZANSideViewSwitchProfileCompletion> completions;
};

class SideViewControllerTest : public platform::ui::testing::ControllerTest {
 protected:
  // The window is 264 wide, so list rows come out 264 wide in the frame checks. The controller is
  // wired to the shared profiles, menu and host before any test shows it.
  void SetUp() override {
    ControllerTest::SetUp();
    (void)kit_test::kMainBundleSet;
    window->setFrame({0, 0, 264, 480});
    controller = std::make_shared<ZANSideViewController>();
    controller->setProfileDataSource(profiles);
    controller->setItemDataSource(menu);
    controller->setDelegate(host);
  }
  void TearDown() override {
    // Runs once more before the base fixture tears down.
    run(1);
    ControllerTest::TearDown();
  }

  // Profiles 0 to count - 1.
  void addProfiles(int count) {
    // Each profile i is built by the carousel tests' helper. The tests read its id as "id<i>", its
    // address as email(i), and its name as "Person <i>".
    for (int i = 0; i < count; ++i) profiles->profiles.push_back(side_view_test::profile(i));
  }
  static std::shared_ptr<ZANSideViewItem> item(const std::string& title) {
    // Items built here have no icon.
    return ZANSideViewItem::sideViewItemWithTitle(title, std::nullopt);
  }
  // Two sections: "Inbox", "Starred", "Sent" untitled, then "Labels" with "Work" and "Travel".
  void addMenu() {
    // This gives row counts {3, 2}. The second section carries the "Labels" header.
    menu->sections = {{std::nullopt, {item("Inbox"), item("Starred"), item("Sent")}},
                      {"Labels", {item("Work"), item("Travel")}}};
  }
  // Shows the controller's view in the window and lets everything settle.
  void show() {
    // The controller becomes the window's root, which is what loads its view. Layout then runs
    // before and after the run loop turns, so rows have frames.
    window->setRootViewController(controller);
    window->layoutIfNeeded();
    run(1);
    list().layoutIfNeeded();
  }
  void switchMode(ZANSideViewMode mode) {
    // The mode switch is animated. Running the loop and laying out again lets the tests read the
    // final rows.
    controller->switchToViewMode(mode);
    run(1);
    list().layoutIfNeeded();
  }

  ZANSideViewContentView& content() { return *controller->contentView(); }
  platform::ui::CollectionView& list() { return *content().collectionView(); }
  // Counts rows per section as the list reports them: one entry per section.
  std::vector<int> rowCounts() {
    std::vector<int> counts;
    for (int s = 0; s < list().numberOfSections(); ++s) counts.push_back(list().numberOfItemsInSection(s));
    return counts;
  }
  // What the row shows: a profile's e-mail, an action's title or an item's title. A row of no
  // height has no cell on screen: the controller makes one.
  std::string rowText(IndexPath path) {
    list().layoutIfNeeded();
    auto cell = list().cellForItemAtIndexPath(path);
    // A row of height 0 may have no cell on screen. Asking the controller's own data-source method
    // still gives a cell to read.
    if (!cell) cell = controller->cellForItemAtIndexPath(list(), path);
    std::optional<std::string> text;
    if (auto profile = std::dynamic_pointer_cast<ZANSideViewProfileCell>(cell)) text = profile->email();
    if (auto action = std::dynamic_pointer_cast<ZANSideViewTextCell>(cell)) text = action->title();
    if (auto row = std::dynamic_pointer_cast<ZANSideViewItemCell>(cell)) text = row->titleLabel()->text();
    // "(no cell)" means no cell came back at all. "(none)" means a cell of a kind not checked
    // above, or one with no text.
    return cell ? text.value_or("(none)") : "(no cell)";
  }
  std::vector<std::string> sectionTexts(int section) {
    std::vector<std::string> texts;
    for (int row = 0; row < list().numberOfItemsInSection(section); ++row) texts.push_back(rowText({section, row}));
    return texts;
  }
  // Far off when the layout places no such row.
  platform::ui::Rect rowFrame(IndexPath path) {
    auto attributes = list().layoutAttributesForItemAtIndexPath(path);
    // A path the layout knows nothing about gets a far-off, empty frame, so it compares unequal to
    // every real row.
    return attributes ? attributes->frame() : platform::ui::Rect{-1000, -1000, 0, 0};
  }

  // These three are shared across a test. Tests that build a fresh controller wire it to these
  // same objects.
  std::shared_ptr<Profiles> profiles = std::make_shared<Profiles>();
  std::shared_ptr<Menu> menu = std::make_shared<Menu>();
  std::shared_ptr<Host> host = std::make_shared<Host>();
  // Created in SetUp. Some tests replace it to start a case from an unloaded view.
  std::shared_ptr<ZANSideViewController> controller;
};

}  // namespace side_view_controller_test
