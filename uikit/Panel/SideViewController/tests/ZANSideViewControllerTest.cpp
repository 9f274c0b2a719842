// The side view controller: what its header shows, the profile list's rows and actions, the item
// list's sections and selection, the change between the two lists, switching profiles through the
// host, and the panel's hiding.
#include <gtest/gtest.h>

#include "platform/base/assert.h"
#include "uikit/Panel/PanelController/tests/PanelTestSupport.h"
#include "uikit/Panel/SideViewController/ZANSideViewCollectionProfileDataSource.h"
#include "uikit/Panel/SideViewController/tests/SideViewControllerTestSupport.h"
#include "uikit/Panel/ZANResourcesPanel.h"

namespace {

using platform::ui::IndexPath;
using side_view_controller_test::Action;
using side_view_controller_test::SideViewControllerTest;
using Strings = std::vector<std::string>;

// The address side_view_test::profile(number) carries, as the profile rows show it.
std::string email(int number) { return "person" + std::to_string(number) + "@example.com"; }

// --- Header ----------------------------------------------------------------------------------------

TEST_F(SideViewControllerTest, WithoutProfilesTheSignInHeaderShowsTheDelegatesTitle) {
  // answers is whether the host claims to answer the title method, title is what it returns, and
  // shown is the button's upper-cased text.
  struct Case {
    bool answers;
    std::optional<std::string> title;
    std::optional<std::string> shown;  // as the button shows it, upper-cased
  } cases[] = {
      {false, std::nullopt, "SIGN IN"},
      {true, "Sign in to Notes", "SIGN IN TO NOTES"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answers);
    // Each case gets a new controller, so its view loads with that case's title. No item source is
    // set because only the header is checked.
    controller = std::make_shared<ZANSideViewController>();
    controller->setProfileDataSource(profiles);
    controller->setDelegate(host);
    host->answersTitle = c.answers;
    host->signInTitle = c.title;
    show();
    // With no selected profile, the display option is the sign-in header and not the carousel.
    EXPECT_EQ(content().displayOptions(), ZANSideViewDisplayOptionSignInHeader);
    EXPECT_FALSE(content().headerButton()->isHidden());
    EXPECT_TRUE(content().carouselView()->isHidden());
    EXPECT_EQ(content().headerButton()->signInButton()->currentTitle(), c.shown);
  }
  // Pins the default string, so the "SIGN IN" expectation follows from it and not from a changed
  // resource.
  ASSERT_EQ(ZANResourcesPanel::panelSignInString(), "Sign in");
  // Uses the last case's controller. Its button's tap reaches the host as "signIn".
  content().headerButton()->signInButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
  EXPECT_EQ(host->take(), Strings{"signIn"});
}

TEST_F(SideViewControllerTest, ASelectedProfileShowsTheCarouselAndNullShowsTheSignInHeaderAgain) {
  addProfiles(3);
  show();
  // Selecting after show changes display options at once, with no run needed.
  controller->setSelectedProfile(profiles->profiles[1]);
  EXPECT_EQ(content().displayOptions(), ZANSideViewDisplayOptionCarousel);
  EXPECT_EQ(content().carouselView()->selectedProfile(), profiles->profiles[1]);
  // Null takes the view back to the sign-in header.
  controller->setSelectedProfile(nullptr);
  EXPECT_EQ(content().displayOptions(), ZANSideViewDisplayOptionSignInHeader);
}

// --- The profile list --------------------------------------------------------------------------------

TEST_F(SideViewControllerTest, ProfileListRowsDependOnActionsAndTheDelegatesAnswers) {
  addProfiles(2);
  // Two grouped actions and one ungrouped one: section 0 gets Add account and Switch app after the
  // profiles, and section 1 gets Help.
  const std::vector<ZANSideViewController::Action> mixed = {
      std::make_shared<Action>("Add account", 7, true), std::make_shared<Action>("Help", 8, false),
      std::make_shared<Action>("Switch app", 9, true)};
  const std::vector<ZANSideViewController::Action> grouped = {std::make_shared<Action>("Add account", 7, true)};
  const std::string manage = ZANResourcesPanel::panelManageProfilesString().value();
  struct Case {
    const char* name;
    std::optional<std::vector<ZANSideViewController::Action>> actions;
    bool answersManage, answersPerform;
    std::vector<Strings> sections;
  } cases[] = {
      {"no actions, manage answered", std::nullopt, true, true, {{email(0), email(1), manage}}},
      {"no actions, manage not answered", std::nullopt, false, true, {{email(0), email(1)}}},
      {"grouped and ungrouped actions", mixed, true, true,
       {{email(0), email(1), "Add account", "Switch app"}, {"Help"}}},
      {"grouped actions only: one section", grouped, true, true, {{email(0), email(1), "Add account"}}},
      {"empty actions replace the manage row", std::vector<ZANSideViewController::Action>{}, true, true,
       {{email(0), email(1)}}},
      {"actions without performAction: the manage row", mixed, true, false, {{email(0), email(1), manage}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    controller = std::make_shared<ZANSideViewController>();
    controller->setProfileDataSource(profiles);
    controller->setDelegate(host);
    // nullopt and an empty vector differ. nullopt keeps the manage row, while empty actions remove
    // it when performAction is answered.
    controller->setSupportedActions(c.actions);
    host->answersManage = c.answersManage;
    host->answersPerform = c.answersPerform;
    // Selected before show, so the profile list has a selected profile when the mode switch is
    // asked for.
    controller->setSelectedProfile(profiles->profiles[0]);
    show();
    switchMode(ZANSideViewModeProfiles);
    // The section count is asserted first, so the per-section comparison below cannot index past
    // c.sections.
    ASSERT_EQ(list().numberOfSections(), static_cast<int>(c.sections.size()));
    for (int s = 0; s < list().numberOfSections(); ++s) EXPECT_EQ(sectionTexts(s), c.sections[s]) << "section " << s;
  }
}

// Rows are 56 high after an 8-point inset. The selected row 1 is 0 high, so row 2 starts at 8 + 56
// = 64 and row 3, the manage row, at 64 + 56 = 120.
TEST_F(SideViewControllerTest, ProfileRowsAre56HighExceptTheSelectedProfilesRow) {
  addProfiles(3);
  // An empty address makes the row fall back to the profile's name.
  profiles->profiles[2]->setSideViewProfileEmail("");
  // Another object with the id of profile 1: rows match the selected profile by id.
  controller->setSelectedProfile(side_view_test::profile(1));
  show();
  switchMode(ZANSideViewModeProfiles);
  EXPECT_EQ(rowFrame({0, 0}), (platform::ui::Rect{0, 8, 264, 56}));
  EXPECT_EQ(rowFrame({0, 1}).size.height, 0);
  EXPECT_EQ(rowFrame({0, 2}), (platform::ui::Rect{0, 64, 264, 56}));
  EXPECT_EQ(rowFrame({0, 3}), (platform::ui::Rect{0, 120, 264, 56}));
  // The selected profile's row drops out of accessibility; an empty address shows the name.
  auto selectedRow = std::dynamic_pointer_cast<ZANSideViewProfileCell>(list().cellForItemAtIndexPath({0, 1}));
  // A zero-height row may have no cell on screen, so the accessibility check runs only if one
  // exists.
  if (selectedRow) {
    EXPECT_FALSE(selectedRow->isAccessibilityElement());
  }
  EXPECT_EQ(rowText({0, 2}), "Person 2");
}

TEST_F(SideViewControllerTest, ActionRowsHandTheirTypeOrTheManageRowToTheHost) {
  addProfiles(1);
  controller->setSelectedProfile(profiles->profiles[0]);
  controller->setSupportedActions(std::vector<ZANSideViewController::Action>{
      std::make_shared<Action>("Add account", 7, true), std::make_shared<Action>("Help", 8, false)});
  show();
  switchMode(ZANSideViewModeProfiles);
  // With one profile, row {0, 1} is Add account (grouped) and {1, 0} is Help. Each tap passes the
  // action's type to the host.
  list().tapItemAtIndexPath({0, 1});
  list().tapItemAtIndexPath({1, 0});
  EXPECT_EQ(host->take(), (Strings{"action 7", "action 8"}));
  // Action rows perform and leave nothing selected.
  EXPECT_TRUE(list().indexPathsForSelectedItems().empty());

  // Back to nullopt, so {0, 1} becomes the manage row after the reload.
  controller->setSupportedActions(std::nullopt);
  list().reloadData();
  list().layoutIfNeeded();
  auto row = std::dynamic_pointer_cast<ZANSideViewTextCell>(list().cellForItemAtIndexPath({0, 1}));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->accessibilityIdentifier(), kZANSidePanelManageAccountsButtonAccessibilityIdentifier);
  EXPECT_FALSE(row->imageView()->isHidden());
  list().tapItemAtIndexPath({0, 1});
  EXPECT_EQ(host->take(), Strings{"manage"});
}

// --- Switching profiles --------------------------------------------------------------------------------

TEST_F(SideViewControllerTest, ChoosingAProfileAsksTheHostAndWaitsForItsAnswer) {
  addProfiles(3);
  addMenu();
  controller->setSelectedProfile(profiles->profiles[0]);
  show();
  switchMode(ZANSideViewModeProfiles);
  // Row 2 is profile 2; the host is asked with its id and index.
  list().tapItemAtIndexPath({0, 2});
  EXPECT_EQ(host->take(), Strings{"switch id2 at 2"});
  ASSERT_EQ(host->completions.size(), 1u);
  // Until the host answers the view takes no touches and nothing changes.
  EXPECT_FALSE(content().isUserInteractionEnabled());
  EXPECT_EQ(controller->selectedProfile(), profiles->profiles[0]);
  EXPECT_EQ(controller->viewMode(), ZANSideViewModeProfiles);

  // The host accepts. Only after this does the profile change and touches come back.
  host->completions[0](true);
  run(1);
  EXPECT_TRUE(content().isUserInteractionEnabled());
  EXPECT_EQ(controller->selectedProfile(), profiles->profiles[2]);
  EXPECT_EQ(content().carouselView()->selectedProfile(), profiles->profiles[2]);
  // An accepted switch returns the list to items.
  EXPECT_EQ(controller->viewMode(), ZANSideViewModeItems);
  // The list-tap path asks for the finishing notice, unlike the carousel path.
  EXPECT_EQ(host->take(), Strings{"finished"});

  // A second call of the same completion changes nothing.
  controller->setSelectedProfile(profiles->profiles[1]);
  // The completion's done flag stops both the repeat and the later refusal.
  host->completions[0](true);
  host->completions[0](false);
  EXPECT_EQ(controller->selectedProfile(), profiles->profiles[1]);
  EXPECT_TRUE(host->take().empty());
}

TEST_F(SideViewControllerTest, AHostThatRefusesKeepsTheProfileAndGivesTheViewItsTouchesBack) {
  addProfiles(2);
  controller->setSelectedProfile(profiles->profiles[0]);
  show();
  switchMode(ZANSideViewModeProfiles);
  list().tapItemAtIndexPath({0, 1});
  ASSERT_EQ(host->completions.size(), 1u);
  // A refusal keeps the profile and the profile list but still re-enables touches.
  host->completions[0](false);
  EXPECT_TRUE(content().isUserInteractionEnabled());
  EXPECT_EQ(controller->selectedProfile(), profiles->profiles[0]);
  EXPECT_EQ(controller->viewMode(), ZANSideViewModeProfiles);
  // The finishing notice is sent even when the switch is refused.
  EXPECT_EQ(host->take(), (Strings{"switch id1 at 1", "finished"}));
}

TEST_F(SideViewControllerTest, AHostThatDoesNotAnswerTheSwitchSwitchesAtOnce) {
  host->answersSwitch = false;
  addProfiles(2);
  controller->setSelectedProfile(profiles->profiles[0]);
  show();
  switchMode(ZANSideViewModeProfiles);
  list().tapItemAtIndexPath({0, 1});
  // With no switch method, completion(true) runs synchronously inside the tap.
  EXPECT_EQ(controller->selectedProfile(), profiles->profiles[1]);
  EXPECT_TRUE(content().isUserInteractionEnabled());
  EXPECT_EQ(host->take(), Strings{"finished"});
}

TEST_F(SideViewControllerTest, ReChoosingTheSelectedProfileAsksNothing) {
  addProfiles(2);
  controller->setSelectedProfile(profiles->profiles[1]);
  show();
  // Index 1 is already selected, so nothing happens.
  controller->beginSwitchToProfileAtIndex(1, true);
  // Out of range and before any profile: nothing either.
  controller->beginSwitchToProfileAtIndex(2, true);
  controller->beginSwitchToProfileAtIndex(-1, true);
  EXPECT_TRUE(host->take().empty());
  EXPECT_TRUE(host->completions.empty());
  EXPECT_TRUE(content().isUserInteractionEnabled());
}

TEST_F(SideViewControllerTest, TheCarouselsSelectionAsksTheHostWithoutTheFinishingNotice) {
  addProfiles(3);
  controller->setSelectedProfile(profiles->profiles[0]);
  show();
  auto& carousel = *content().carouselView();
  // The carousel path passes false for the notice, so accepting logs only the switch request.
  controller->carouselViewDidSelectProfile(carousel, profiles->profiles[1], 1);
  ASSERT_EQ(host->completions.size(), 1u);
  host->completions[0](true);
  EXPECT_EQ(host->take(), Strings{"switch id1 at 1"});
  // The notice comes from this separate call.
  controller->carouselViewDidFinishSelectingProfile(carousel);
  EXPECT_EQ(host->take(), Strings{"finished"});
}

TEST_F(SideViewControllerTest, TheCompletionOutlivingTheControllerDoesNothing) {
  addProfiles(2);
  controller->setSelectedProfile(profiles->profiles[0]);
  show();
  controller->beginSwitchToProfileAtIndex(1, true);
  ASSERT_EQ(host->completions.size(), 1u);
  // Detaching the view leaves the fixture's pointer as the last owner, so the reset below destroys
  // the controller.
  window->setRootViewController(nullptr);
  std::weak_ptr<ZANSideViewController> weak = controller;
  controller.reset();
  EXPECT_TRUE(weak.expired());
  // The weak reference inside the completion is expired, so nothing is logged beyond the earlier
  // request.
  host->completions[0](true);
  EXPECT_EQ(host->take(), Strings{"switch id1 at 1"});
  // The fixture gets a controller again for the rest of the test's lifetime.
  controller = std::make_shared<ZANSideViewController>();
}

// --- Item list -------------------------------------------------------------------------------------

TEST_F(SideViewControllerTest, ItemSectionsShowTheirTitlesAndTheLayoutSourcesHeights) {
  addMenu();
  auto tall = ZANSideViewItem::sideViewItemWithTitle("Tall", std::nullopt);
  struct TallRows : ZANSideViewItemLayoutSource {
    // Every item with this layout source is 70 high.
    double heightForItem(const ZANSideViewItemProtocol&, double) const override { return 70; }
  };
  tall->setLayoutSource(std::make_shared<TallRows>());
  auto none = ZANSideViewItem::sideViewItemWithTitle("No layout", std::nullopt);
  // An item with no layout source gets a row of height 0.
  none->setLayoutSource(nullptr);
  menu->sections[1].items.push_back(tall);
  menu->sections[1].items.push_back(none);
  show();
  // Section 1 has Work, Travel, Tall and No layout, which makes 4 rows.
  EXPECT_EQ(rowCounts(), (std::vector<int>{3, 4}));
  EXPECT_EQ(sectionTexts(0), (Strings{"Inbox", "Starred", "Sent"}));
  // Section 0: an 8-point header; section 1: a 48-point titled header after the 8-point inset.
  EXPECT_EQ(rowFrame({0, 0}), (platform::ui::Rect{0, 8, 264, 48}));
  // 8 + 3 * 48 + 8 + 48 = 208: the top inset, three 48-point rows, section 1's 8-point inset and
  // its 48-point titled header.
  EXPECT_EQ(rowFrame({1, 0}).origin.y, 8 + 3 * 48 + 8 + 48);
  EXPECT_EQ(rowFrame({1, 2}).size.height, 70);
  EXPECT_EQ(rowFrame({1, 3}).size.height, 0);
  auto labels = std::dynamic_pointer_cast<ZANSideViewItemSectionHeaderView>(
      list().supplementaryViewForElementKind(platform::ui::kCollectionElementKindSectionHeader, {1, 0}));
  ASSERT_NE(labels, nullptr);
  EXPECT_EQ(labels->title(), "Labels");
  auto first = std::dynamic_pointer_cast<ZANSideViewItemSectionHeaderView>(
      list().supplementaryViewForElementKind(platform::ui::kCollectionElementKindSectionHeader, {0, 0}));
  ASSERT_NE(first, nullptr);
  // The untitled first section still has a header view, but with no title.
  EXPECT_EQ(first->title(), std::nullopt);
}

TEST_F(SideViewControllerTest, AHostWithoutSectionsOrItemsGivesOneEmptySection) {
  // An empty source still yields one section with no rows.
  controller->setItemDataSource({});
  show();
  EXPECT_EQ(rowCounts(), std::vector<int>{0});
}

TEST_F(SideViewControllerTest, TappingItemsTellsTheDelegateSelectedThenTapped) {
  addMenu();
  show();
  list().tapItemAtIndexPath({1, 1});
  // An ordinary tap tells the host about the selection first, then the tap.
  EXPECT_EQ(host->take(), (Strings{"select 1.1", "tap 1.1"}));
  // A host that decides the selection: taps on a selected row deselect it.
  menu->selected = std::set<IndexPath>{{1, 1}};
  // Reloading makes the controller read the host's selection, which switches it to multiple
  // selection.
  controller->reloadItemData();
  // The row is already selected, so the tap deselects it: no "select", only "tap".
  list().tapItemAtIndexPath({1, 1});
  EXPECT_EQ(host->take(), Strings{"tap 1.1"});
}

TEST_F(SideViewControllerTest, AHostThatAnswersSelectionGetsMultipleSelectionMirroringIt) {
  addMenu();
  menu->selected = std::set<IndexPath>{{0, 1}, {1, 0}};
  show();
  EXPECT_TRUE(list().allowsMultipleSelection());
  // Both selected rows are mirrored, across two sections.
  EXPECT_EQ(list().indexPathsForSelectedItems(), (std::vector<IndexPath>{{0, 1}, {1, 0}}));
  menu->selected = std::set<IndexPath>{{0, 2}};
  controller->reloadItemData();
  // A reload replaces the mirrored selection with the host's new answer rather than adding to it.
  EXPECT_EQ(list().indexPathsForSelectedItems(), (std::vector<IndexPath>{{0, 2}}));
  // In profile mode the list is single-selection again.
  addProfiles(1);
  controller->setSelectedProfile(profiles->profiles[0]);
  switchMode(ZANSideViewModeProfiles);
  // The profile list is single-selection even though the host still answers selection.
  EXPECT_FALSE(list().allowsMultipleSelection());
}

TEST_F(SideViewControllerTest, ASelectionPastTheLastRowIsIgnored) {
  addMenu();
  show();
  controller->selectItemAtIndexPath({0, 1});
  // These paths are past the end: row 3 of a 3-row section, section 2 of 2, and negative values.
  // None of them disturbs the existing selection.
  for (IndexPath past : {IndexPath{0, 3}, IndexPath{2, 0}, IndexPath{-1, 0}, IndexPath{0, -1}}) {
    controller->selectItemAtIndexPath(past);
    EXPECT_EQ(list().indexPathsForSelectedItems(), (std::vector<IndexPath>{{0, 1}})) << past;
  }
  // Deselecting removes the only selected row.
  controller->deselectItemAtIndexPath({0, 1});
  EXPECT_TRUE(list().indexPathsForSelectedItems().empty());
}

TEST_F(SideViewControllerTest, ASelectionMadeInProfileModeIsAppliedOnReturn) {
  addMenu();
  addProfiles(1);
  controller->setSelectedProfile(profiles->profiles[0]);
  show();
  controller->selectItemAtIndexPath({0, 0});
  switchMode(ZANSideViewModeProfiles);
  // The item list has two sections while the profile list has one: the item list's range counts.
  controller->selectItemAtIndexPath({1, 1});
  EXPECT_TRUE(list().indexPathsForSelectedItems().empty());
  switchMode(ZANSideViewModeItems);
  // The kept selection is applied on the way back to items.
  EXPECT_EQ(list().indexPathsForSelectedItems(), (std::vector<IndexPath>{{1, 1}}));
}

TEST_F(SideViewControllerTest, ASelectionMadeBeforeTheViewIsLoadedShowsInTheNewList) {
  addMenu();
  controller->selectItemAtIndexPath({1, 0});
  // Profile mode is asked for before the view exists and with no selected profile. Once shown, the
  // view is in item mode.
  controller->switchToViewMode(ZANSideViewModeProfiles);
  controller->reloadItemData();
  show();
  EXPECT_EQ(controller->viewMode(), ZANSideViewModeItems);
  EXPECT_EQ(list().indexPathsForSelectedItems(), (std::vector<IndexPath>{{1, 0}}));
}

TEST_F(SideViewControllerTest, ReturningFromProfileModeRestoresTheScrollOffsetAndTheFirstSelectedRow) {
  // Three sections of six rows give the list room to scroll to 200.
  for (int s = 0; s < 3; ++s) {
    side_view_controller_test::MenuSection section{"Section " + std::to_string(s), {}};
    for (int i = 0; i < 6; ++i) section.items.push_back(item("Item " + std::to_string(s) + "." + std::to_string(i)));
    menu->sections.push_back(section);
  }
  addProfiles(2);
  controller->setSelectedProfile(profiles->profiles[0]);
  show();
  list().setContentOffset({0, 200});
  controller->selectItemAtIndexPath({1, 2});
  switchMode(ZANSideViewModeProfiles);
  // The profile list starts at the top with nothing selected.
  EXPECT_EQ(list().contentOffset(), (platform::ui::Point{0, 0}));
  EXPECT_TRUE(list().indexPathsForSelectedItems().empty());
  // The carousel's mode is 1 while the profile list shows and 0 for items.
  EXPECT_EQ(content().carouselView()->viewMode(), 1);
  EXPECT_EQ(sectionTexts(0), (Strings{email(0), email(1), "Manage accounts"}));
  switchMode(ZANSideViewModeItems);
  // Returning restores the saved offset and selection.
  EXPECT_EQ(list().contentOffset(), (platform::ui::Point{0, 200}));
  EXPECT_EQ(list().indexPathsForSelectedItems(), (std::vector<IndexPath>{{1, 2}}));
  EXPECT_EQ(content().carouselView()->viewMode(), 0);
  EXPECT_EQ(rowCounts(), (std::vector<int>{6, 6, 6}));
  EXPECT_EQ(rowText({1, 2}), "Item 1.2");
  // The row animation settles back to 0 after switchMode's run.
  EXPECT_EQ(content().collectionViewLayout()->appearDirection(), 0);
}

TEST_F(SideViewControllerTest, RowsSlideInFromAboveIntoProfilesAndFromBelowIntoItems) {
  addMenu();
  addProfiles(2);
  controller->setSelectedProfile(profiles->profiles[0]);
  show();
  controller->switchToViewMode(ZANSideViewModeProfiles);
  // Rows slide in with direction 1 into profiles and 2 into items. After a run the direction is
  // back to 0.
  EXPECT_EQ(content().collectionViewLayout()->appearDirection(), 1);
  run(1);
  EXPECT_EQ(content().collectionViewLayout()->appearDirection(), 0);
  controller->switchToViewMode(ZANSideViewModeItems);
  EXPECT_EQ(content().collectionViewLayout()->appearDirection(), 2);
  run(1);
  EXPECT_EQ(content().collectionViewLayout()->appearDirection(), 0);
}

TEST_F(SideViewControllerTest, TheChevronSwitchesTheList) {
  addMenu();
  addProfiles(2);
  controller->setSelectedProfile(profiles->profiles[0]);
  show();
  // Each chevron tap toggles between the two lists.
  content().carouselView()->chevronTouched();
  run(1);
  EXPECT_EQ(controller->viewMode(), ZANSideViewModeProfiles);
  content().carouselView()->chevronTouched();
  run(1);
  EXPECT_EQ(controller->viewMode(), ZANSideViewModeItems);
}

TEST_F(SideViewControllerTest, ModesOtherThanItemsAndProfilesAreProgrammingErrors) {
  show();
  // Turns assertion failures into exceptions so EXPECT_THROW can catch them.
  platform::ScopedThrowingAssertions throwing;
  EXPECT_THROW(controller->switchToViewMode(2), platform::AssertionFailure);
  // The invalid request leaves the mode as it was.
  EXPECT_EQ(controller->viewMode(), ZANSideViewModeItems);
}

// --- Switching disabled -------------------------------------------------------------------------------

TEST_F(SideViewControllerTest, DisabledSwitchingKeepsItemMode) {
  addMenu();
  addProfiles(3);
  controller->setSelectedProfile(profiles->profiles[0]);
  show();
  switchMode(ZANSideViewModeProfiles);
  // Disabling while the profile list shows returns to items, and the carousel's mode becomes 2.
  controller->setDisableAccountSwitching(true);
  run(1);
  EXPECT_EQ(controller->viewMode(), ZANSideViewModeItems);
  EXPECT_EQ(content().carouselView()->viewMode(), 2);
  EXPECT_EQ(rowCounts(), (std::vector<int>{3, 2}));
  // While switching is disabled, a request for profile mode is ignored.
  switchMode(ZANSideViewModeProfiles);
  EXPECT_EQ(controller->viewMode(), ZANSideViewModeItems);
  EXPECT_EQ(content().carouselView()->viewMode(), 2);
  EXPECT_TRUE(content().carouselView()->chevronButton()->isHidden());

  controller->setDisableAccountSwitching(false);
  // Re-enabling restores carousel mode 0 right away, without a run.
  EXPECT_EQ(content().carouselView()->viewMode(), 0);
  switchMode(ZANSideViewModeProfiles);
  EXPECT_EQ(controller->viewMode(), ZANSideViewModeProfiles);
}

TEST_F(SideViewControllerTest, SwitchingDisabledBeforeTheViewLoadsPutsTheCarouselInMode2) {
  addProfiles(2);
  controller->setSelectedProfile(profiles->profiles[0]);
  // Disabled before the view loads, the carousel still shows mode 2 once shown.
  controller->setDisableAccountSwitching(true);
  show();
  EXPECT_EQ(content().carouselView()->viewMode(), 2);
}

// --- The host's profile changes ----------------------------------------------------------------------

TEST_F(SideViewControllerTest, TheHostsProfileChangesReloadTheProfileListAndTheCarousel) {
  addMenu();
  addProfiles(2);
  controller->setSelectedProfile(profiles->profiles[0]);
  show();
  switchMode(ZANSideViewModeProfiles);

  // A new profile while the list shows: the list reloads its rows.
  profiles->profiles.push_back(side_view_test::profile(2));
  // Three profiles plus the manage row replace the earlier rows.
  controller->numberOfProfilesChangedForProfileDataSource(*profiles);
  run(1);
  EXPECT_EQ(sectionTexts(0), (Strings{email(0), email(1), email(2), "Manage accounts"}));
  // The carousel is reloaded along with the list.
  EXPECT_EQ(content().carouselView()->profileCount(), 3);
  EXPECT_EQ(controller->viewMode(), ZANSideViewModeProfiles);

  // A changed profile: its row shows the change; an index past the profiles is ignored.
  profiles->profiles[1]->setSideViewProfileEmail("new@example.com");
  controller->profileDataSourceDidChangeProfile(*profiles, profiles->profiles[1], 1);
  // Index 7 is past the 3 profiles and is ignored.
  controller->profileDataSourceDidChangeProfile(*profiles, profiles->profiles[1], 7);
  run(1);
  // Row 1 was reloaded and shows the new address.
  EXPECT_EQ(rowText({0, 1}), "new@example.com");
}

TEST_F(SideViewControllerTest, AProfileCountChangeWithoutASelectedProfileReturnsToItems) {
  addMenu();
  addProfiles(2);
  show();
  switchMode(ZANSideViewModeProfiles);
  ASSERT_EQ(controller->viewMode(), ZANSideViewModeProfiles);
  profiles->profiles.clear();
  // No profile is selected, so the count change sends the list back to items.
  controller->numberOfProfilesChangedForProfileDataSource(*profiles);
  run(1);
  EXPECT_EQ(controller->viewMode(), ZANSideViewModeItems);
  EXPECT_EQ(content().displayOptions(), ZANSideViewDisplayOptionSignInHeader);
  EXPECT_EQ(content().carouselView()->profileCount(), 0);
  // The item list comes back with its menu counts.
  EXPECT_EQ(rowCounts(), (std::vector<int>{3, 2}));
}

TEST_F(SideViewControllerTest, ARowChangeWhoseCountMovedReloadsTheWholeList) {
  addProfiles(2);
  controller->setSelectedProfile(profiles->profiles[0]);
  show();
  switchMode(ZANSideViewModeProfiles);
  // The host adds a profile and reports only a change: a row reload would not add up.
  profiles->profiles.push_back(side_view_test::profile(2));
  // The list still has 3 rows (2 profiles and the manage row) while the source now gives 4. The
  // counts differ, so the whole list reloads instead of row 2.
  controller->profileDataSourceDidChangeProfile(*profiles, profiles->profiles[2], 2);
  run(1);
  EXPECT_EQ(sectionTexts(0), (Strings{email(0), email(1), email(2), "Manage accounts"}));
}

// --- The panel ---------------------------------------------------------------------------------------

class SideViewInPanelTest : public panel_test::PanelTest {};

TEST_F(SideViewInPanelTest, HidingThePanelReturnsToItems) {
  auto profiles = std::make_shared<side_view_controller_test::Profiles>();
  profiles->profiles = {side_view_test::profile(0), side_view_test::profile(1)};
  auto side = std::make_shared<ZANSideViewController>();
  side->setProfileDataSource(profiles);
  side->setSelectedProfile(profiles->profiles[0]);
  panel->setPanelViewController(side);
  panel->setPanelHidden(false, false);
  // A short run lets the panel show the controller's view before the mode switch.
  run(0.1);
  side->switchToViewMode(ZANSideViewModeProfiles);
  run(1);
  ASSERT_EQ(side->viewMode(), ZANSideViewModeProfiles);
  // Hidden without animation; the controller is told it was hidden and returns to items.
  panel->setPanelHidden(true, false);
  run(1);
  EXPECT_EQ(side->viewMode(), ZANSideViewModeItems);
  // The carousel follows, back to item mode 0.
  EXPECT_EQ(side->contentView()->carouselView()->viewMode(), 0);
}

}  // namespace
