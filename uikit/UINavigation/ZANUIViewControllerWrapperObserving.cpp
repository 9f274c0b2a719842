// The view controller wrapper keeps an updatable header in line with its screen: it fills a newly
// stored default header, observes the view controller's title, its navigation item's title, title
// view and bar button items, and each observed bar button item's keys, and hands every change to
// the header.
//
// The observations carry the wrapper's own context; an observed item is registered once, and a
// replaced item is unregistered before the new ones are registered.
#include <algorithm>

#include "platform/ui/navigation/bar_button_item.h"
#include "uikit/UINavigation/ZANUIViewControllerWrapper.h"

using platform::ui::BarButtonItem;
using platform::ui::BarButtonItems;
using platform::ui::KeyValueChange;
using platform::ui::NavigationItem;
using platform::ui::ObservingOptions;
using platform::ui::PropertyValue;
using platform::ui::View;

namespace {

// The address that marks the wrapper's own registrations.
const char kObservationContext = 0;

// Old and new values are both requested because viewControllerDidChange reads change.oldValue to
// unregister replaced bar button items and change.newValue to fill the header.
constexpr ObservingOptions kOptions = ObservingOptions::New | ObservingOptions::Old;

// The navigation item's keys, as the wrapper follows them under "navigationItem.".
const std::vector<std::string>& navigationItemKeys() {
  // These six keys are registered on the navigation item itself. observeValue prefixes each
  // reported key with "navigationItem.", so an item change lands in the same branch as the
  // matching controller key path.
  static const std::vector<std::string> keys = {"title", "titleView", "leftBarButtonItem", "leftBarButtonItems",
                                                "rightBarButtonItem", "rightBarButtonItems"};
  return keys;
}

// An empty optional yields a function-local static default PropertyValue, so callers can query the
// result without first checking whether a value is present.
const PropertyValue& valueOrNull(const std::optional<PropertyValue>& value) {
  static const PropertyValue null;
  return value ? *value : null;
}

// Takes the string from the value's JSON form. An absent value, or one whose JSON is not a string,
// gives nullopt.
std::optional<std::string> stringOf(const std::optional<PropertyValue>& value) {
  const std::string* text = valueOrNull(value).json().string();
  return text ? std::optional(*text) : std::nullopt;
}

// Gives null when the value is absent or does not hold a View pointer.
std::shared_ptr<View> viewOf(const std::optional<PropertyValue>& value) {
  const auto* view = valueOrNull(value).as<std::shared_ptr<View>>();
  return view ? *view : nullptr;
}

// Gives an empty list when the value is absent or holds no BarButtonItems.
BarButtonItems itemsOf(const std::optional<PropertyValue>& value) {
  const auto* items = valueOrNull(value).as<BarButtonItems>();
  return items ? *items : BarButtonItems{};
}

// Wraps a single item in a one-element list, so the single-item keys can share the list-based
// registration and header calls. An absent or non-item value gives an empty list.
BarButtonItems singleItemOf(const std::optional<PropertyValue>& value) {
  auto item = valueOrNull(value).objectAs<BarButtonItem>();
  return item ? BarButtonItems{item} : BarButtonItems{};
}

}  // namespace

// The navigationItem.* entries reach viewControllerDidChange through the registrations on the item
// itself, which observeValue re-prefixes. The bare "navigationItem" entry is the case where the
// whole item is replaced.
const std::vector<std::string>& ZANUIViewControllerWrapper::observedControllerProperties() {
  static const std::vector<std::string> paths = {
      "title",
      "navigationItem.title",
      "navigationItem.titleView",
      "navigationItem.leftBarButtonItem",
      "navigationItem.leftBarButtonItems",
      "navigationItem.rightBarButtonItem",
      "navigationItem.rightBarButtonItems",
      "navigationItem",
  };
  return paths;
}

// Start and stop both iterate this list, so adding or removing a key here changes registration and
// removal alike.
const std::vector<std::string>& ZANUIViewControllerWrapper::observedBarButtonItemProperties() {
  static const std::vector<std::string> keys = {kKeyPathBarButtonCustomView, kKeyPathBarButtonEnabled,
                                                kKeyPathBarButtonImage, kKeyPathBarButtonTitle};
  return keys;
}

// --- Filling a new header ------------------------------------------------------------------------

void ZANUIViewControllerWrapper::viewControllerDidReceiveHeaderView(const ViewPointer& header) {
  // This step runs before the automatic-update check, so it happens whether or not the header is
  // then filled and observed.
  extendHeaderViewToTopEdgeIfNecessary();
  if (!shouldAutomaticallyUpdateHeaderView(header)) return;
  // The cast cannot yield null here, because shouldAutomaticallyUpdateHeaderView has just required
  // it to succeed.
  auto updatable = std::dynamic_pointer_cast<ZANUINavigationUpdatableHeaderView>(header);
  // The header is filled from the current values before observing starts, so later notifications
  // arrive as changes on top of this state.
  updatable->updateWithTitle(viewController_->title(), viewController_->navigationItem());
  startObserving();
}

// Every condition must hold: a controller is present, it does not hide its header, it has a view,
// and it is not transient. It must also not have opted out, where no answer counts as yes, and the
// header must implement the updatable interface.
bool ZANUIViewControllerWrapper::shouldAutomaticallyUpdateHeaderView(const ViewPointer& header) const {
  return viewController_ && !*hidesHeaderView() && *hasView() && !*isTransientController() &&
         shouldAutomaticallyUpdateHeaderView().value_or(true) &&
         std::dynamic_pointer_cast<ZANUINavigationUpdatableHeaderView>(header) != nullptr;
}

// --- Registrations ----------------------------------------------------------------------------------

void ZANUIViewControllerWrapper::startObserving() {
  // The flag makes repeated calls do nothing, so "title" and the navigation item are registered
  // once per start/stop cycle.
  if (!viewController_ || observingViewController_) return;
  observingViewController_ = true;
  // Observers are handed a shared pointer to the wrapper, so the wrapper must already be owned by
  // a shared_ptr when this runs.
  auto self = shared_from_this();
  viewController_->addObserver(self, "title", kOptions, &kObservationContext);
  // registerForItem ignores the item it already observes and unregisters a different one first.
  registerForItem(viewController_->navigationItem());
  // The buttons already on both sides are registered now. Any item already in observedItems_ is
  // skipped.
  startObservingBarButtonItems(viewController_->navigationItem()->leftBarButtonItems());
  startObservingBarButtonItems(viewController_->navigationItem()->rightBarButtonItems());
}

void ZANUIViewControllerWrapper::stopObserving() {
  // Only the controller and item registrations depend on the flag. The bar button item
  // registrations below are removed either way.
  if (observingViewController_) {
    observingViewController_ = false;
    // Removal passes the same context the registration used, so observations made with another
    // context stay in place.
    if (viewController_) viewController_->removeObserver(*this, "title", &kObservationContext);
    unregisterFromItem();
  }
  // The set is copied first because stopObservingBarButtonItems erases from observedItems_ while
  // walking its argument. Walking the set itself would invalidate the iterator.
  const BarButtonItems snapshot(observedItems_.begin(), observedItems_.end());
  stopObservingBarButtonItems(snapshot);
}

void ZANUIViewControllerWrapper::registerForItem(const std::shared_ptr<NavigationItem>& item) {
  // Registering the item already observed, including null after null, does nothing, so no
  // duplicate observers are added.
  if (item == observedNavigationItem_) return;
  unregisterFromItem();
  observedNavigationItem_ = item;
  // A null item leaves observedNavigationItem_ null, so a later unregisterFromItem returns at
  // once.
  if (!item) return;
  auto self = shared_from_this();
  for (const auto& key : navigationItemKeys()) item->addObserver(self, key, kOptions, &kObservationContext);
}

void ZANUIViewControllerWrapper::unregisterFromItem() {
  if (!observedNavigationItem_) return;
  for (const auto& key : navigationItemKeys()) observedNavigationItem_->removeObserver(*this, key, &kObservationContext);
  observedNavigationItem_ = nullptr;
}

// observedItems_ is the registry. An item is registered once, however often it appears across the
// left list, the right list or repeated calls. Null entries are skipped.
void ZANUIViewControllerWrapper::startObservingBarButtonItems(const BarButtonItems& items) {
  for (const auto& item : items) {
    if (!item || observedItems_.count(item)) continue;
    for (const auto& key : observedBarButtonItemProperties())
      item->addObserver(shared_from_this(), key, kOptions, &kObservationContext);
    // The item is inserted after its keys are registered, so membership in the set matches the
    // registrations actually made.
    observedItems_.insert(item);
  }
}

// Only items in observedItems_ are unregistered, so stopping an item that was never registered, or
// stopping it twice, does nothing.
void ZANUIViewControllerWrapper::stopObservingBarButtonItems(const BarButtonItems& items) {
  for (const auto& item : items) {
    if (!item || !observedItems_.count(item)) continue;
    for (const auto& key : observedBarButtonItemProperties()) item->removeObserver(*this, key, &kObservationContext);
    observedItems_.erase(item);
  }
}

// --- Changes ---------------------------------------------------------------------------------------

void ZANUIViewControllerWrapper::observeValue(const std::string& keyPath, platform::ui::ObservableObject& object,
                                              const KeyValueChange& change, const void* context) {
  // Notifications with another context, or any that arrive once the controller is gone, are
  // ignored.
  if (context != &kObservationContext || !viewController_) return;
  if (&object == static_cast<platform::ui::ObservableObject*>(viewController_.get())) {
    viewControllerDidChange(keyPath, change);
  } else if (observedNavigationItem_ && &object == static_cast<platform::ui::ObservableObject*>(observedNavigationItem_.get())) {
    viewControllerDidChange("navigationItem." + keyPath, change);
  } else if (auto* item = dynamic_cast<BarButtonItem*>(&object)) {
    barButtonItemDidChange(*item, keyPath, change);
  }
}

void ZANUIViewControllerWrapper::viewControllerDidChange(const std::string& keyPath, const KeyValueChange& change) {
  auto header = updatableHeaderView();
  if (!header || !viewController_) return;
  const auto& item = viewController_->navigationItem();
  // The whole navigation item was replaced. The old item's buttons are unregistered and the new
  // item is registered, but only while observing. Its buttons are then registered and the header
  // is rebuilt from the new item in full.
  if (keyPath == "navigationItem") {
    auto oldItem = valueOrNull(change.oldValue).objectAs<NavigationItem>();
    auto newItem = valueOrNull(change.newValue).objectAs<NavigationItem>();
    if (oldItem) {
      stopObservingBarButtonItems(oldItem->leftBarButtonItems());
      stopObservingBarButtonItems(oldItem->rightBarButtonItems());
    }
    if (observingViewController_) registerForItem(newItem);
    // A null new item gives empty button lists and a null title view, which clears the header.
    const BarButtonItems left = newItem ? newItem->leftBarButtonItems() : BarButtonItems{};
    const BarButtonItems right = newItem ? newItem->rightBarButtonItems() : BarButtonItems{};
    startObservingBarButtonItems(left);
    startObservingBarButtonItems(right);
    header->setLeftBarButtonItems(left, false);
    header->setRightBarButtonItems(right, false);
    header->viewControllerDidUpdateTitle(viewController_->title(), newItem ? newItem->title() : std::nullopt);
    header->viewControllerDidUpdateTitleView(newItem ? newItem->titleView() : nullptr);
  } else if (keyPath == "title") {
    // The controller's title comes from the change and the item's title from the current item, so
    // the header gets both halves together.
    header->viewControllerDidUpdateTitle(stringOf(change.newValue), item->title());
  } else if (keyPath == "navigationItem.title") {
    header->viewControllerDidUpdateTitle(viewController_->title(), stringOf(change.newValue));
  } else if (keyPath == "navigationItem.titleView") {
    header->viewControllerDidUpdateTitleView(viewOf(change.newValue));
  } else if (keyPath == "navigationItem.leftBarButtonItem" || keyPath == "navigationItem.rightBarButtonItem") {
    // Example: leftBarButtonItem changes from A to B. A is unregistered, the header gets {B}, then
    // B is registered. A nil new value gives the header an empty list.
    const BarButtonItems added = singleItemOf(change.newValue);
    // The old item is stopped before the new one is started. If the old and new item are the same,
    // it is removed, added again and ends up registered once.
    stopObservingBarButtonItems(singleItemOf(change.oldValue));
    if (keyPath == "navigationItem.leftBarButtonItem") header->setLeftBarButtonItems(added, false);
    else header->setRightBarButtonItems(added, false);
    startObservingBarButtonItems(added);
  } else if (keyPath == "navigationItem.leftBarButtonItems" || keyPath == "navigationItem.rightBarButtonItems") {
    // This follows the same order as the single-item case, applied to whole lists: old items are
    // unregistered, the header is set, then new items are registered.
    const BarButtonItems added = itemsOf(change.newValue);
    stopObservingBarButtonItems(itemsOf(change.oldValue));
    if (keyPath == "navigationItem.leftBarButtonItems") header->setLeftBarButtonItems(added, false);
    else header->setRightBarButtonItems(added, false);
    startObservingBarButtonItems(added);
  }
}

void ZANUIViewControllerWrapper::barButtonItemDidChange(const BarButtonItem& item, const std::string& keyPath,
                                                        const KeyValueChange& change) {
  auto header = updatableHeaderView();
  if (!header) return;
  // viewController_ was checked in observeValue before dispatching here.
  const auto& navigationItem = viewController_->navigationItem();
  // The position is found by comparing addresses, not by comparing the items for equality.
  auto indexIn = [&item](const BarButtonItems& items) -> std::optional<std::size_t> {
    auto found = std::find_if(items.begin(), items.end(), [&item](const auto& i) { return i.get() == &item; });
    if (found == items.end()) return std::nullopt;
    return static_cast<std::size_t>(found - items.begin());
  };
  // The header gets the new value together with the key, so it can update that one property at
  // that index.
  const PropertyValue& value = valueOrNull(change.newValue);
  // The left side is searched first, so an item on both sides updates only its left position. An
  // item in neither list produces no header call.
  if (auto index = indexIn(navigationItem->leftBarButtonItems())) {
    header->leftBarButtonItemAtIndex(*index, value, keyPath);
  } else if (auto right = indexIn(navigationItem->rightBarButtonItems())) {
    header->rightBarButtonItemAtIndex(*right, value, keyPath);
  }
}
