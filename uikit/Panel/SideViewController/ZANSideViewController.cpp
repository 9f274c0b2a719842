// The side view controller: making its view, the two list modes and the change between them, the
// item selection, and passing the list's questions to the current mode's collection source.
#include "uikit/Panel/SideViewController/ZANSideViewController.h"

#include <algorithm>
#include <set>

#include "platform/base/assert.h"
#include "uikit/Panel/SideView/ZANSideViewCarouselView.h"

using platform::ui::CollectionView;
using platform::ui::IndexPath;

namespace {
// How rows come in while the list changes: from above into the profiles, from below into the items.
constexpr ZANSideViewAppearDirection kAppearFromAbove = 1;
// The completion of each mode switch sets the layout's appear direction back to 0, so these two
// values only hold while the rows move.
constexpr ZANSideViewAppearDirection kAppearFromBelow = 2;

// Half-open range of section numbers: sectionRange(1, 3) gives {1, 2}, and any call with from >=
// to gives an empty set.
std::set<int> sectionRange(int from, int to) {
  std::set<int> sections;
  for (int s = from; s < to; ++s) sections.insert(s);
  return sections;
}
}  // namespace

ZANSideViewController::ZANSideViewController() = default;

// Nothing was attached when the view was never loaded; otherwise the list's data source and
// delegate are cleared so it stops asking this object.
ZANSideViewController::~ZANSideViewController() {
  auto view = contentView();
  if (!view) return;
  view->collectionView()->setDataSource({});
  view->collectionView()->setDelegate({});
}

// weak_from_this() is expired when the object is not owned by a shared_ptr, so the controller must
// be made with std::make_shared before any method that needs self() runs.
std::shared_ptr<ZANSideViewController> ZANSideViewController::self() {
  PLATFORM_ASSERT(!weak_from_this().expired(), "ZANSideViewController: make it with std::make_shared");
  return std::static_pointer_cast<ZANSideViewController>(sharedFromThis());
}

// viewIfLoaded() does not force the view to load: the result is null before loadView, and also
// when the view is not a ZANSideViewContentView.
std::shared_ptr<ZANSideViewContentView> ZANSideViewController::contentView() const {
  return std::dynamic_pointer_cast<ZANSideViewContentView>(viewIfLoaded());
}

// Each source is made on first use and kept in its member, so the returned reference stays valid
// for the controller's life. Any mode other than profiles gets the item source.
const std::shared_ptr<ZANSideViewCollectionDataSource>& ZANSideViewController::collectionSourceForMode(
    ZANSideViewMode mode) {
  if (mode == ZANSideViewModeProfiles) {
    if (!profileCollectionSource_)
      profileCollectionSource_ = ZANSideViewCollectionDataSource::profileDataSourceWithSideViewController(self());
    return profileCollectionSource_;
  }
  if (!itemCollectionSource_)
    itemCollectionSource_ = ZANSideViewCollectionDataSource::itemDataSourceWithSideViewController(self());
  return itemCollectionSource_;
}

// --- Properties ----------------------------------------------------------------------------------

void ZANSideViewController::setItemDataSource(std::weak_ptr<ZANSideViewItemDataSource> source) {
  // Compares the objects behind the weak pointers: the same object, or two expired or empty
  // pointers, changes nothing and skips the selection refresh.
  if (source.lock() == itemDataSource_.lock()) return;
  itemDataSource_ = std::move(source);
  updateMultipleSelectionState();
}

// The profile is stored first because updateContentViewDisplayOptions reads selectedProfile_. The
// return to the items is refused while switching is disabled or before the view is loaded.
void ZANSideViewController::setSelectedProfile(Profile profile) {
  selectedProfile_ = std::move(profile);
  if (auto view = contentView()) view->carouselView()->setSelectedProfile(selectedProfile_);
  updateContentViewDisplayOptions();
  switchToViewMode(ZANSideViewModeItems);
}

// While switching is disabled the answer is 2 for either list mode; otherwise profiles give 1 and
// items give 0.
std::int64_t ZANSideViewController::carouselModeForViewMode(ZANSideViewMode mode) const {
  if (disableAccountSwitching_) return kCarouselModeSwitchingDisabled;
  return mode == ZANSideViewModeProfiles ? kCarouselModeProfileList : kCarouselModeNormal;
}

void ZANSideViewController::setDisableAccountSwitching(bool disable) {
  if (disable == disableAccountSwitching_) return;
  disableAccountSwitching_ = disable;
  auto view = contentView();
  if (view) view->carouselView()->setViewMode(carouselModeForViewMode(viewMode_));
  // performSwitchToViewMode is called directly because switchToViewMode refuses every switch once
  // disableAccountSwitching_ is true.
  if (disable && view && viewMode_ == ZANSideViewModeProfiles) performSwitchToViewMode(ZANSideViewModeItems);
}

// --- The view ------------------------------------------------------------------------------------

void ZANSideViewController::loadView() {
  // Both modes register their cells up front, since a mode switch reuses the same list without
  // registering again. The list's delegate and data source are the controller itself, which passes
  // each question to the current mode's source.
  const auto me = self();
  auto view = ZANSideViewContentView::make({}, colorGroup_);
  view->setBackgroundColor(platform::ui::Color::white(1));
  view->setAutoresizesSubviews(true);
  view->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth | platform::ui::kAutoresizingFlexibleHeight);

  const auto& list = view->collectionView();
  list->setDelegate(std::static_pointer_cast<platform::ui::CollectionViewDelegateFlowLayout>(me));
  list->setDataSource(std::static_pointer_cast<platform::ui::CollectionViewDataSource>(me));
  collectionSourceForMode(ZANSideViewModeProfiles)->registerClassesForCollectionView(*list);
  collectionSourceForMode(ZANSideViewModeItems)->registerClassesForCollectionView(*list);

  const auto& carousel = view->carouselView();
  carousel->setDataSource(std::static_pointer_cast<ZANSideViewProfileDataSource>(me));
  carousel->setDelegate(std::static_pointer_cast<ZANSideViewCarouselViewDelegate>(me));

  // The button keeps its target closure; capturing weakly means the closure does not keep the
  // controller alive.
  std::weak_ptr<ZANSideViewController> weak = me;
  view->headerButton()->signInButton()->addTarget(
      me,
      [weak](platform::ui::Control&, const platform::ui::Event*) {
        if (auto controller = weak.lock()) controller->handleHeaderButtonTapped();
      },
      platform::ui::kControlEventTouchUpInside);

  // The rest reads the view through contentView().
  setView(view);
  // The first call sets whether multiple selection is allowed before the rows load; the second,
  // after reloadData, marks the rows the item source reports as selected, now that they exist.
  updateMultipleSelectionState();
  list->reloadData();
  updateMultipleSelectionState();
  carousel->reloadData();
  carousel->setSelectedProfile(selectedProfile_);
  updateContentViewDisplayOptions();
  // No mode switch has run yet to give the carousel mode 2, so it is set here.
  if (disableAccountSwitching_) carousel->setViewMode(kCarouselModeSwitchingDisabled);
  // A selection asked for before the view existed shows in the new item list.
  applyPendingSelection();
}

void ZANSideViewController::viewDidAppear(bool animated) {
  ViewController::viewDidAppear(animated);
  if (auto view = contentView()) view->collectionView()->flashScrollIndicators();
}

// A selected profile shows the carousel, none shows the sign-in header; the delegate is asked for
// the title only in the second case.
void ZANSideViewController::updateContentViewDisplayOptions() {
  auto view = contentView();
  if (!view) return;
  view->setDisplayOptions(selectedProfile_ ? ZANSideViewDisplayOptionCarousel : ZANSideViewDisplayOptionSignInHeader);
  if (selectedProfile_) return;
  auto delegate = delegate_.lock();
  if (delegate && delegate->respondsToSignInButtonTitle())
    view->headerButton()->signInButton()->setTitle(delegate->sideViewControllerSignInButtonTitle(*this),
                                                   platform::ui::kControlStateNormal);
}

void ZANSideViewController::handleHeaderButtonTapped() {
  auto delegate = delegate_.lock();
  if (delegate && delegate->respondsToShowSignInView()) delegate->sideViewControllerShowSignInView(*this);
}

// --- Modes ---------------------------------------------------------------------------------------

void ZANSideViewController::switchToViewMode(ZANSideViewMode mode) {
  PLATFORM_ASSERT(mode == ZANSideViewModeItems || mode == ZANSideViewModeProfiles,
                  "ZANSideViewController: the view modes are 0 (items) and 1 (profiles)");
  auto view = contentView();
  // The disabled check comes before the view check, so a loaded view's carousel is set back to
  // mode 2 on every refused call.
  if (disableAccountSwitching_) {
    if (view) view->carouselView()->setViewMode(kCarouselModeSwitchingDisabled);
    return;
  }
  if (!view) return;
  performSwitchToViewMode(mode);
}

// Callers make sure the view is loaded: the view is used unchecked below.
void ZANSideViewController::performSwitchToViewMode(ZANSideViewMode mode) {
  if (mode == viewMode_) return;
  auto view = contentView();
  const auto& list = view->collectionView();
  // Leaving the items keeps the first selected row as pending and the scroll offset, so coming
  // back restores them. Further rows of a multiple selection come back from the item source in
  // updateMultipleSelectionState.
  if (viewMode_ == ZANSideViewModeItems) {
    const auto selected = list->indexPathsForSelectedItems();
    pendingSelectedIndexPath_ = selected.empty() ? std::nullopt : std::optional<IndexPath>(selected.front());
    savedItemContentOffset_ = list->contentOffset();
  }
  const auto& newSource = collectionSourceForMode(mode);
  std::weak_ptr<ZANSideViewController> weak = self();
  // oldSections is read before viewMode_ changes, and every count after it comes from the new
  // source. Example: going from 2 sections to 1 deletes {1} and reloads {0}; going from 1 to 2
  // inserts {1} and reloads {0}.
  list->performBatchUpdates(
      [&] {
        // The list holds the old mode's sections; the new mode's source answers from here on.
        const int oldSections = list->numberOfSections();
        viewMode_ = mode;
        view->carouselView()->setViewMode(carouselModeForViewMode(mode));
        view->collectionViewLayout()->setAppearDirection(mode == ZANSideViewModeProfiles ? kAppearFromAbove
                                                                                          : kAppearFromBelow);
        const int newSections = std::max(0, newSource->numberOfSectionsInCollectionView(*list));
        if (newSections < oldSections) list->deleteSections(sectionRange(newSections, oldSections));
        if (oldSections < newSections) list->insertSections(sectionRange(oldSections, newSections));
        if (oldSections > 0 && newSections > 0) list->reloadSections(sectionRange(0, std::min(oldSections, newSections)));
        // The profile list always opens at the top; the item list returns to the offset saved when
        // it was left.
        list->setContentOffset(mode == ZANSideViewModeProfiles ? platform::ui::Point{} : savedItemContentOffset_);
      },
      [weak](bool) {
        auto controller = weak.lock();
        if (!controller) return;
        controller->updateMultipleSelectionState();
        if (controller->viewMode_ == ZANSideViewModeItems) controller->applyPendingSelection();
        if (auto content = controller->contentView()) content->collectionViewLayout()->setAppearDirection(0);
      });
}

// --- Item selection ------------------------------------------------------------------------------

bool ZANSideViewController::isInItemListRange(IndexPath path) {
  // Measured against the item source even while the profile list shows, so a pending selection can
  // be checked before the items return. Negative sections or rows are out of range.
  auto view = contentView();
  if (!view || path.section < 0 || path.row < 0) return false;
  // The item list's own counts, whichever list shows now.
  const auto& items = collectionSourceForMode(ZANSideViewModeItems);
  auto& list = *view->collectionView();
  return path.section < items->numberOfSectionsInCollectionView(list) &&
         path.row < items->numberOfItemsInSection(list, path.section);
}

// A new request replaces any earlier pending one.
void ZANSideViewController::selectItemAtIndexPath(IndexPath indexPath) {
  pendingSelectedIndexPath_ = indexPath;
  applyPendingSelection();
}

// A pending row out of the item list's range is dropped in either mode. One in range waits while
// the profile list shows; the end of a switch back to the items applies it.
void ZANSideViewController::applyPendingSelection() {
  auto view = contentView();
  if (!view || !pendingSelectedIndexPath_) return;
  if (!isInItemListRange(*pendingSelectedIndexPath_)) {
    pendingSelectedIndexPath_.reset();
    return;
  }
  if (viewMode_ != ZANSideViewModeItems) return;
  view->collectionView()->selectItemAtIndexPath(*pendingSelectedIndexPath_, true,
                                                platform::ui::CollectionViewScrollPosition::None);
  pendingSelectedIndexPath_.reset();
}

void ZANSideViewController::deselectItemAtIndexPath(IndexPath indexPath) {
  if (auto view = contentView()) view->collectionView()->deselectItemAtIndexPath(indexPath, true);
}

// Outside item mode nothing reloads and nothing is remembered for later.
void ZANSideViewController::reloadItemData() {
  auto view = contentView();
  if (!view || viewMode_ != ZANSideViewModeItems) return;
  view->collectionView()->reloadData();
  updateMultipleSelectionState();
  view->carouselView()->reloadData();
}

void ZANSideViewController::scrollToItemAtIndexPath(IndexPath indexPath, bool animated) {
  auto view = contentView();
  if (!view || viewMode_ != ZANSideViewModeItems || !isInItemListRange(indexPath)) return;
  view->collectionView()->scrollToItemAtIndexPath(indexPath, platform::ui::CollectionViewScrollPosition::CenteredVertically,
                                                  animated);
}

// Multiple selection needs item mode and an item source that answers isItemSelected. Then the
// source's state replaces any pending selection, and every row it counts is selected or deselected
// without animation; e.g. sections of 3 and 1 rows ask it about 4 paths. The 64-bit counts are
// cast to int for the index paths.
void ZANSideViewController::updateMultipleSelectionState() {
  auto view = contentView();
  if (!view) return;
  auto source = itemDataSource_.lock();
  const bool allowed = viewMode_ == ZANSideViewModeItems && source && source->respondsToIsItemSelectedAtIndexPath();
  auto& list = *view->collectionView();
  list.setAllowsMultipleSelection(allowed);
  if (!allowed) return;
  pendingSelectedIndexPath_.reset();
  if (!source->respondsToNumberOfItemSections()) return;
  const std::int64_t sections = source->numberOfItemSectionsInSideViewContainer(*this);
  for (std::int64_t s = 0; s < sections; ++s) {
    const std::int64_t rows = source->sideViewContainerNumberOfItemsInSection(*this, s);
    for (std::int64_t r = 0; r < rows; ++r) {
      const IndexPath path{static_cast<int>(s), static_cast<int>(r)};
      if (source->sideViewContainerIsItemSelectedAtIndexPath(*this, path))
        list.selectItemAtIndexPath(path, false, platform::ui::CollectionViewScrollPosition::None);
      else
        list.deselectItemAtIndexPath(path, false);
    }
  }
}

// The view must be loaded; both counts are compared after a negative answer from the source
// becomes 0.
bool ZANSideViewController::listSectionsMatchSource() {
  auto view = contentView();
  auto& list = *view->collectionView();
  return list.numberOfSections() == std::max(0, currentSource()->numberOfSectionsInCollectionView(list));
}

// --- The list's questions ------------------------------------------------------------------------

int ZANSideViewController::numberOfSectionsInCollectionView(CollectionView& collectionView) {
  // A negative count from the source is given to the list as 0.
  return std::max(0, currentSource()->numberOfSectionsInCollectionView(collectionView));
}

int ZANSideViewController::numberOfItemsInSection(CollectionView& collectionView, int section) {
  return std::max(0, currentSource()->numberOfItemsInSection(collectionView, section));
}

std::shared_ptr<platform::ui::CollectionViewCell> ZANSideViewController::cellForItemAtIndexPath(
    CollectionView& collectionView, IndexPath indexPath) {
  return currentSource()->cellForItemAtIndexPath(collectionView, indexPath);
}

std::shared_ptr<platform::ui::CollectionReusableView> ZANSideViewController::viewForSupplementaryElementOfKind(
    CollectionView& collectionView, const std::string& kind, IndexPath indexPath) {
  return currentSource()->viewForSupplementaryElementOfKind(collectionView, kind, indexPath);
}

void ZANSideViewController::didSelectItemAtIndexPath(CollectionView& collectionView, IndexPath indexPath) {
  // The source may switch the mode: keep it alive through its own call.
  auto source = currentSource();
  source->didSelectItemAtIndexPath(collectionView, indexPath);
}

void ZANSideViewController::didDeselectItemAtIndexPath(CollectionView& collectionView, IndexPath indexPath) {
  auto source = currentSource();
  source->didDeselectItemAtIndexPath(collectionView, indexPath);
}

// value_or turns an absent size from the source into a zero size, so the list always gets a value.
std::optional<platform::ui::Size> ZANSideViewController::referenceSizeForHeaderInSection(
    CollectionView& collectionView, platform::ui::CollectionViewLayout& layout, int section) {
  return currentSource()->referenceSizeForHeaderInSection(collectionView, layout, section).value_or(platform::ui::Size{});
}

std::optional<platform::ui::Size> ZANSideViewController::sizeForItemAtIndexPath(CollectionView& collectionView,
                                                                                platform::ui::CollectionViewLayout& layout,
                                                                                IndexPath indexPath) {
  // As with headers, a source without an answer gives the row a zero size.
  return currentSource()->sizeForItemAtIndexPath(collectionView, layout, indexPath).value_or(platform::ui::Size{});
}
