// The side view controller's profiles: answering the carousel from the host's profile data source,
// switching profiles through the host, the host's profile changes, and the account actions.
#include <algorithm>
#include <memory>

#include "uikit/Panel/SideViewController/ZANSideViewController.h"

using platform::ui::IndexPath;

// --- The carousel's questions and news -------------------------------------------------------------

std::int64_t ZANSideViewController::numberOfProfilesInSideViewContainer(ZANSideViewContainer&) {
  // The data source is held weakly, so a host that is gone counts as zero profiles. A negative
  // answer is clamped to 0: a source answering -3 gives 0, so the range check in
  // beginSwitchToProfileAtIndex turns every index away.
  auto source = profileDataSource_.lock();
  return source ? std::max<std::int64_t>(0, source->numberOfProfilesInSideViewContainer(*this)) : 0;
}

// The index goes to the data source as given. beginSwitchToProfileAtIndex checks it against the
// count first. With no data source the answer is null.
ZANSideViewController::Profile ZANSideViewController::sideViewContainer(ZANSideViewContainer&, std::int64_t index) {
  auto source = profileDataSource_.lock();
  return source ? source->sideViewContainer(*this, index) : nullptr;
}

void ZANSideViewController::carouselViewWillChangeViewMode(ZANSideViewCarouselView&, std::int64_t mode) {
  // Only kCarouselModeProfileList leads to the profile list; every other carousel mode maps to
  // item mode.
  switchToViewMode(mode == kCarouselModeProfileList ? ZANSideViewModeProfiles : ZANSideViewModeItems);
}

void ZANSideViewController::carouselViewDidSelectProfile(ZANSideViewCarouselView&, const Profile&, std::int64_t index) {
  // Passes false, so a switch started from the carousel sends no finishing notice from
  // finishSwitchToProfile. The carousel sends it separately through
  // carouselViewDidFinishSelectingProfile.
  beginSwitchToProfileAtIndex(index, false);
}

void ZANSideViewController::carouselViewDidFinishSelectingProfile(ZANSideViewCarouselView&) {
  auto delegate = delegate_.lock();
  // Sent whenever the delegate answers, whether or not the switch was accepted.
  if (delegate && delegate->respondsToDidFinishSwitchingProfile()) delegate->sideViewControllerDidFinishSwitchingProfile(*this);
}

// --- Switching profiles ----------------------------------------------------------------------------

void ZANSideViewController::beginSwitchToProfileAtIndex(std::int64_t index, bool notifyDelegateFinished) {
  // The count is read fresh on every call. With 2 profiles, index 2 or -1 returns here, before the
  // view or the delegate is touched.
  const std::int64_t count = numberOfProfilesInSideViewContainer(*this);
  if (index < 0 || index >= count) return;
  Profile profile = sideViewContainer(*this, index);
  // A data source that answers nothing offers nothing to switch to.
  if (!profile || profile == selectedProfile_) return;
  // Touches stay off while the host decides. finishSwitchToProfile turns them back on whether the
  // switch succeeded or not.
  if (auto view = viewIfLoaded()) view->setUserInteractionEnabled(false);

  // Runs once: a host that calls it again changes nothing.
  auto done = std::make_shared<bool>(false);
  // Held weakly, so a completion kept by the host does not keep the controller alive. Once the
  // controller is gone, the completion does nothing.
  std::weak_ptr<ZANSideViewController> weak = self();
  // done is shared by every copy of this closure, so only the first call from any copy gets
  // through.
  ZANSideViewSwitchProfileCompletion completion = [weak, profile, done, notifyDelegateFinished](bool switched) {
    if (*done) return;
    *done = true;
    if (auto controller = weak.lock()) controller->finishSwitchToProfile(profile, switched, notifyDelegateFinished);
  };
  auto delegate = delegate_.lock();
  // A host that does not answer this method is treated as having accepted, and the switch finishes
  // synchronously.
  if (delegate && delegate->respondsToRequestedSwitchToProfile())
    delegate->sideViewControllerRequestedSwitchToProfile(*this, profile, index, std::move(completion));
  else
    completion(true);
}

// A refused switch keeps the current profile but still restores touches and, if asked, sends the
// finishing notice.
void ZANSideViewController::finishSwitchToProfile(const Profile& profile, bool switched, bool notifyDelegateFinished) {
  if (switched) setSelectedProfile(profile);
  if (auto view = viewIfLoaded()) view->setUserInteractionEnabled(true);
  if (!notifyDelegateFinished) return;
  auto delegate = delegate_.lock();
  if (delegate && delegate->respondsToDidFinishSwitchingProfile()) delegate->sideViewControllerDidFinishSwitchingProfile(*this);
}

// --- The host's profile changes ----------------------------------------------------------------------

void ZANSideViewController::numberOfProfilesChangedForProfileDataSource(ZANSideViewProfileDataSource&) {
  // Before there is a content view, no list or carousel exists to reload.
  auto view = contentView();
  if (!view) return;
  updateContentViewDisplayOptions();
  // With no selected profile the profile list has nothing to belong to, so the view goes back to
  // items.
  if (!selectedProfile_) {
    switchToViewMode(ZANSideViewModeItems);
  } else if (viewMode_ == ZANSideViewModeProfiles) {
    // A single-section reload is used only while the list's section structure still matches the
    // source; otherwise the whole list reloads.
    if (listSectionsMatchSource())
      view->collectionView()->reloadSections({0});
    else
      view->collectionView()->reloadData();
  }
  // The carousel reloads in every mode, because its profile count changed too.
  view->carouselView()->reloadData();
}

void ZANSideViewController::profileDataSourceDidChangeProfile(ZANSideViewProfileDataSource&, const Profile& profile,
                                                              std::int64_t index) {
  auto view = contentView();
  // The index is checked against the current count: with 2 profiles, index 7 is ignored.
  if (!view || index < 0 || index >= numberOfProfilesInSideViewContainer(*this)) return;
  if (viewMode_ == ZANSideViewModeProfiles) {
    auto& list = *view->collectionView();
    // A row reload adds up only while the list's counts are still the source's.
    const bool sameRows = listSectionsMatchSource() &&
                          list.numberOfItemsInSection(0) == numberOfItemsInSection(list, 0);
    if (sameRows)
      list.reloadItemsAtIndexPaths({IndexPath{0, static_cast<int>(index)}});
    else
      list.reloadData();
  }
  // The carousel is refreshed in both modes, but only when a profile object was passed in.
  if (profile) view->carouselView()->reloadProfile(profile);
}

// --- Panel -----------------------------------------------------------------------------------------

void ZANSideViewController::panelViewControllerDidHidePanelViewController(ZANPanelViewController&,
                                                                          const std::shared_ptr<platform::ui::ViewController>&) {
  // Hiding the panel always leaves the controller in item mode, ready for the next time it is
  // shown.
  switchToViewMode(ZANSideViewModeItems);
}

// --- Account actions -------------------------------------------------------------------------------

std::vector<ZANSideViewController::Action> ZANSideViewController::actionsForSection(std::int64_t section) const {
  // Supported actions are used only when they are set and the delegate can perform them. Grouped
  // actions go to section 0 with the profiles, and the others go to section 1. For example, {Add
  // (grouped), Help, Switch (grouped)} gives section 0 Add and Switch, and section 1 Help.
  auto delegate = delegate_.lock();
  std::vector<Action> actions;
  if (supportedActions_ && delegate && delegate->respondsToPerformAction()) {
    for (const Action& action : *supportedActions_) {
      // Null entries are skipped, so a null in the result only ever means the manage row.
      if (!action) continue;
      if ((action->shouldGroupWithProfiles() ? 0 : 1) == section) actions.push_back(action);
    }
    // An empty set of actions returns empty here, so it removes the manage row rather than
    // restoring it.
    return actions;
  }
  // A null entry stands for the manage-profiles row.
  if (section == 0 && delegate && delegate->respondsToShowManageProfilesView()) actions.push_back(nullptr);
  return actions;
}
