// The button bar: items, their observation, their views, layout and taps.
#include "uikit/NavigationBar/ZANButtonBar.h"

#include <algorithm>
#include <cmath>

#include "fetcher/NFKLogger.h"
#include "platform/base/assert.h"
#include "platform/dispatch/current_thread.h"
#include "platform/dispatch/dispatch_queue.h"
#include "uikit/Core/Buttons/KRVButton.h"
#include "uikit/Core/ZANUtils.h"
#include "uikit/NavigationBar/ZANBarButtonItemBuilder.h"
#include "uikit/NavigationBar/ZANButtonBarAction.h"

using platform::ui::BarButtonItem;
using platform::ui::PropertyValue;
using platform::ui::Rect;
using platform::ui::Size;
using platform::ui::View;

namespace {

// The bar's observation context: the address of this constant.
const char kKVOContextZANButtonBar[] = "kKVOContextZANButtonBar";
// itemDidChange handles exactly these keys; any other key path is only logged.
const char* const kObservedKeys[] = {"enabled", "title", "image"};

// Stands for an item that the delegate gave no view for.
class ZANButtonBarPlaceholderView : public View {
 public:
  using View::View;
};

}  // namespace

// The fixed bar height: 64 on a pad, 56 otherwise. sizeThatFits reports it whatever height it is
// offered.
double ZANButtonBarHeight() { return ZANIsPad() ? 64 : 56; }

// The item observer held by the items: it holds the bar weakly and moves work to the main queue.
class ZANButtonBar::ItemObserver : public platform::ui::KeyValueObserver {
 public:
  // Set only by make(); a bar built directly by its constructor leaves it empty, so item changes
  // are dropped.
  std::weak_ptr<ZANButtonBar> bar;
  void observeValue(const std::string& keyPath, platform::ui::ObservableObject& object,
                    const platform::ui::KeyValueChange&, const void* context) override {
    // Notifications registered under any other context are ignored.
    if (context != kKVOContextZANButtonBar) return;
    auto* item = dynamic_cast<BarButtonItem*>(&object);
    if (!item) return;
    // On the main thread the change is applied at once; from any other thread it is queued to the
    // main queue.
    if (platform::cachedIsMainThread()) {
      if (auto owner = bar.lock()) owner->itemDidChange(*item, keyPath);
      return;
    }
    // The item is kept alive until the queued work has run.
    auto kept = std::static_pointer_cast<BarButtonItem>(item->shared_from_this());
    platform::DispatchQueue::main()->async([weak = bar, kept, keyPath] {
      if (auto owner = weak.lock()) owner->itemDidChange(*kept, keyPath);
    });
  }
};

std::shared_ptr<ZANButtonBar> ZANButtonBar::make(Rect frame) {
  auto bar = std::make_shared<ZANButtonBar>(frame);
  // The observer needs the bar before any items are added, or their changes would find no bar.
  bar->observer_->bar = bar;
  return bar;
}

ZANButtonBar::ZANButtonBar(Rect frame) : View(frame), observer_(std::make_shared<ItemObserver>()) {}

// Removes the observations from each current item so the items stop notifying this bar's observer.
ZANButtonBar::~ZANButtonBar() {
  std::lock_guard lock(buttonItemsLock_);
  for (const auto& item : buttonItems_)
    for (const char* key : kObservedKeys) item->removeObserver(*observer_, key, kKVOContextZANButtonBar);
}

void ZANButtonBar::setButtonItems(Items items) {
  std::lock_guard lock(buttonItemsLock_);
  // Vectors of shared_ptr compare by identity, so the same items in the same order cause no
  // reload.
  if (items == buttonItems_) return;
  // Observers come off the old items before the list is replaced, then go onto the new ones, and
  // only then are the views rebuilt.
  for (const auto& item : buttonItems_)
    for (const char* key : kObservedKeys) item->removeObserver(*observer_, key, kKVOContextZANButtonBar);
  buttonItems_ = std::move(items);
  for (const auto& item : buttonItems_)
    for (const char* key : kObservedKeys)
      item->addObserver(observer_, key, platform::ui::ObservingOptions::New, kKVOContextZANButtonBar);
  reloadButtonViews();
}

void ZANButtonBar::setDelegate(const std::shared_ptr<ZANButtonBarDelegate>& delegate) {
  // Skips only a live delegate that is unchanged. If the old delegate has expired, even a null new
  // one is stored and the views reload.
  if (delegate == delegate_.lock() && !delegate_.expired()) return;
  delegate_ = delegate;
  reloadButtonViews();
}

void ZANButtonBar::setBuilder(std::shared_ptr<ZANButtonBarDelegate> builder) {
  // The builder is held strongly; delegate_ is weak, so it points at an object the bar itself
  // keeps alive.
  builder_ = std::move(builder);
  delegate_ = builder_;
  reloadButtonViews();
}

void ZANButtonBar::setLayoutDirection(ZANLayoutDirection direction) {
  if (direction == layoutDirection_) return;
  layoutDirection_ = direction;
  // Insets depend on direction, so the views are rebuilt, but only when a delegate would answer.
  if (delegate()) reloadButtonViews();
}

void ZANButtonBar::setButtonTitleBaseline(double baseline) {
  buttonTitleBaseline_ = baseline;
  setNeedsLayout();
}

std::vector<std::shared_ptr<View>> ZANButtonBar::buttonViews() const {
  std::lock_guard lock(buttonItemsLock_);
  return buttonViews_;
}

void ZANButtonBar::reloadButtonViews() {
  std::lock_guard lock(buttonItemsLock_);
  // Old views leave the bar first; viewsForItems adds the new ones as subviews.
  for (const auto& view : buttonViews_) view->removeFromSuperview();
  buttonViews_ = viewsForItems(buttonItems_);
  setNeedsLayout();
}

std::vector<std::shared_ptr<View>> ZANButtonBar::viewsForItems(const Items& items) {
  if (items.empty()) return {};
  auto source = delegate();
  // Falls back to the builder when the weak delegate has gone.
  if (!source) source = builder_;
  PLATFORM_ASSERT(source, "No delegate or builder provided to ZANButtonBar. Please provide an instance conforming to "
                          "ZANButtonBarDelegate.");
  std::vector<std::shared_ptr<View>> views;
  for (std::size_t i = 0; i < items.size(); ++i) {
    ZANButtonBarLayoutHints hints = 0;
    if (i == 0) hints |= ZANButtonBarLayoutHintsIsFirstButton;
    // A single item gets both the first-button and last-button hints.
    if (i + 1 == items.size()) hints |= ZANButtonBarLayoutHintsIsLastButton;
    auto view = source->buttonBar(*this, items[i], hints);
    if (view) {
      view->sizeToFit();
      // A positive item width replaces the fitted width; the fitted height is kept, and layout
      // sets the height later.
      if (items[i]->width() > 0) {
        Rect frame = view->frame();
        frame.size.width = items[i]->width();
        view->setFrame(frame);
      }
    } else {
      // Keeps the positions of items and views in step; takes no room.
      view = std::make_shared<ZANButtonBarPlaceholderView>(Rect{});
    }
    addSubview(view);
    views.push_back(std::move(view));
  }
  return views;
}

// Example: view widths 40 and 60 in a bar 300 wide. Left-to-right gives x 0 and 40; right-to-left
// gives x 260 and 200. Either way the result is 100, the summed width.
double ZANButtonBar::layoutViews(Size size, bool shouldLayout) const {
  const bool rightToLeft = layoutDirection_ == ZANLayoutDirection::RightToLeft;
  double x = rightToLeft ? size.width : 0;
  double total = 0;
  for (const auto& view : buttonViews_) {
    const double w = view->frame().size.width;
    if (rightToLeft) x -= w;
    if (shouldLayout) {
      view->setFrame({x, 0, w, size.height});
      auto* button = dynamic_cast<platform::ui::Button*>(view.get());
      if (button && buttonTitleBaseline_ > 0) {
        auto title = button->title(platform::ui::kControlStateNormal);
        // layoutViews is const but aligning changes the button's insets, hence the const_cast.
        if (title && !title->empty()) const_cast<ZANButtonBar*>(this)->alignButtonBaseline(*button);
      }
    }
    if (!rightToLeft) x += w;
    total += w;
  }
  return total;
}

// The width is the sum of the views' widths; the offered width is ignored.
Size ZANButtonBar::sizeThatFits(Size size) const {
  std::lock_guard lock(buttonItemsLock_);
  return {layoutViews(size, false), ZANButtonBarHeight()};
}

void ZANButtonBar::layoutSubviews() {
  View::layoutSubviews();
  std::lock_guard lock(buttonItemsLock_);
  layoutViews(bounds().size, true);
}

void ZANButtonBar::alignButtonBaseline(platform::ui::Button& button) {
  auto presentBaseline = [&] {
    const Rect title = button.titleRectForContentRect(button.contentRectForBounds(button.bounds()));
    // The baseline is the bottom of the title rect plus the font's descender, shifted by the
    // button's y into the bar's coordinates.
    return title.origin.y + title.size.height + button.titleLabel()->font().descender() + button.frame().origin.y;
  };
  const double before = presentBaseline();
  const double difference = buttonTitleBaseline_ - before;
  if (std::abs(difference) < 1e-6) return;
  platform::ui::EdgeInsets insets = button.titleEdgeInsets();
  insets.top += difference;
  button.setTitleEdgeInsets(insets);
  // A title centred in its area moves by only part of a top inset (half, for the centre); the rest
  // of the way is added at once, so the title lands on the baseline in one layout and stays there.
  const double moved = presentBaseline() - before;
  if (std::abs(moved) > 1e-6 && std::abs(moved - difference) > 1e-6) {
    // Example: difference 10 with the first move only 5 adds 10 * 10 / 5 - 10 = 10 more. The total
    // of 20 moves the title the full 10 if the response stays proportional.
    insets.top += difference * difference / moved - difference;
    button.setTitleEdgeInsets(insets);
  }
}

void ZANButtonBar::itemDidChange(const BarButtonItem& item, const std::string& keyPath) {
  std::lock_guard lock(buttonItemsLock_);
  // Items are matched by identity; the view at the same position belongs to that item.
  auto found = std::find_if(buttonItems_.begin(), buttonItems_.end(),
                            [&](const auto& known) { return known.get() == &item; });
  if (found == buttonItems_.end()) return;
  const auto index = static_cast<std::size_t>(found - buttonItems_.begin());
  // Guards against a view list shorter than the item list.
  if (index >= buttonViews_.size()) return;
  auto* button = dynamic_cast<platform::ui::Button*>(buttonViews_[index].get());
  if (keyPath == "enabled") {
    if (auto* control = dynamic_cast<platform::ui::Control*>(buttonViews_[index].get())) control->setEnabled(item.isEnabled());
  } else if (keyPath == "title") {
    // The kit's buttons upper-case their titles.
    if (auto* kit = dynamic_cast<KRVButton*>(button))
      kit->setTitle(item.title(), platform::ui::kControlStateNormal);
    else if (button)
      button->setTitle(item.title(), platform::ui::kControlStateNormal);
    // A builder's button shows the item's styled states again, with the new title.
    if (auto* kit = dynamic_cast<KRVButton*>(button))
      ZANBarButtonItemBuilder::updateButton(*kit, item, platform::ui::BarMetrics::Default);
  } else if (keyPath == "image") {
    if (button) button->setImage(item.image(), platform::ui::kControlStateNormal);
  } else {
    NFKLogger::sharedLogger()->logInfo("Unknown key path notification received by %@ for %@.",
                                       std::string("ZANButtonBar"), keyPath);
  }
}

void ZANButtonBar::didTapButton(const View& tapped, const platform::ui::Event* event) {
  std::shared_ptr<BarButtonItem> item;
  std::shared_ptr<View> button;
  {
    // The item and view are collected under the lock, and the action runs after it is released.
    std::lock_guard lock(buttonItemsLock_);
    auto found = std::find_if(buttonViews_.begin(), buttonViews_.end(),
                              [&](const auto& view) { return view.get() == &tapped; });
    if (found == buttonViews_.end()) return;
    const auto index = static_cast<std::size_t>(found - buttonViews_.begin());
    if (index >= buttonItems_.size()) return;
    item = buttonItems_[index];
    button = *found;
  }
  // The item is passed as sender when the UIKit-behaviour switch is on or hotfix_ is set.
  const bool senderIsItem = ZANButtonBarUIKitTargetActionBehaviorEnabled() || hotfix_;
  ZANButtonBarPerformAction(item, button, event, senderIsItem);
}
