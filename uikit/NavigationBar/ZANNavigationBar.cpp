// The navigation bar: its parts, setters, item observation and layout.
#include "uikit/NavigationBar/ZANNavigationBar.h"

#include <algorithm>
#include <cmath>

#include "platform/dispatch/current_thread.h"
#include "platform/dispatch/dispatch_queue.h"
#include "uikit/Core/ZANRTLUtils.h"
#include "uikit/Core/ZANUtils.h"

using platform::ui::BarButtonItem;
using platform::ui::ContentVerticalAlignment;
using platform::ui::NavigationItem;
using platform::ui::PropertyValue;
using platform::ui::Rect;
using platform::ui::Size;
using platform::ui::View;

namespace {

// The bar's observation context: the address of this constant.
const char kKVOContextZANNavigationBar[] = "kKVOContextZANNavigationBar";

// A value that holds no Items vector, such as an absent list, yields an empty list, which clears
// that side's items.
ZANNavigationBar::Items itemsOf(const PropertyValue& value) {
  auto* items = value.as<ZANNavigationBar::Items>();
  return items ? *items : ZANNavigationBar::Items{};
}

// A value that is not a string gives nullopt, so the label's text is cleared.
std::optional<std::string> textOf(const PropertyValue& value) {
  auto* text = value.json().string();
  return text ? std::optional<std::string>(*text) : std::nullopt;
}

// Tries a stored shared_ptr first, then the value as an object; nullptr when neither matches,
// which clears the part.
template <class T>
std::shared_ptr<T> pointerOf(const PropertyValue& value) {
  auto* pointer = value.as<std::shared_ptr<T>>();
  if (pointer) return *pointer;
  return value.objectAs<T>();
}

}  // namespace

// The order matters, because the initial notifications follow it: the single-item keys are applied
// first, and the list keys after them, so the lists' values win. Each singular setter replaces its
// whole side.
const std::vector<std::string>& ZANNavigationBarNavigationItemKVOPaths() {
  static const std::vector<std::string> keys = {"title",           "leftBarButtonItem",
                                                "rightBarButtonItem", "hidesBackButton",
                                                "leftItemsSupplementBackButton", "titleView",
                                                "leftBarButtonItems", "rightBarButtonItems"};
  return keys;
}

double ZANNavigationBarHeight() { return ZANIsPad() ? 64 : 56; }

// Observes the item for the bar, holding the bar weakly; moves work to the main queue.
class ZANNavigationBar::ItemObserver : public platform::ui::KeyValueObserver {
 public:
  // Weak, so the observation never keeps the bar alive.
  std::weak_ptr<ZANNavigationBar> bar;
  void observeValue(const std::string& keyPath, platform::ui::ObservableObject& object,
                    const platform::ui::KeyValueChange&, const void* context) override {
    // Notifications registered under any other context are not the bar's.
    if (context != kKVOContextZANNavigationBar) return;
    auto* item = dynamic_cast<NavigationItem*>(&object);
    if (!item) return;
    // On the main thread the key is applied at once. Elsewhere the item is kept alive by a shared
    // pointer until the main-queue block runs, and that block does nothing if the bar is gone by
    // then.
    if (platform::cachedIsMainThread()) {
      if (auto owner = bar.lock()) owner->applyItemKey(*item, keyPath);
      return;
    }
    auto kept = std::static_pointer_cast<NavigationItem>(item->shared_from_this());
    platform::DispatchQueue::main()->async([weak = bar, kept, keyPath] {
      if (auto owner = weak.lock()) owner->applyItemKey(*kept, keyPath);
    });
  }
};

// The bar's key-value coding face: the item's keys and the maximum title scale factor.
class ZANNavigationBar::KeyValueTarget : public platform::ui::ObservableObject {
 public:
  std::weak_ptr<ZANNavigationBar> bar;
  KeyValueTarget() {
    auto keys = ZANNavigationBarNavigationItemKVOPaths();
    keys.push_back(kZANMaximumTitleScaleFactorKey);
    keys.push_back("maximumTitleScaleFactor");
    // Each key gets a getter that returns an empty value and a setter that goes straight to
    // applyValue, so writes through this face skip the observed-item check in applyItemKey.
    for (const auto& key : keys)
      declareProperty(key, [] { return PropertyValue(); },
                      [this, key](const PropertyValue& value) {
                        if (auto owner = bar.lock()) owner->applyValue(key, value);
                      });
  }
};

// The wiring needs the bar's shared pointer, so it cannot happen in the constructor. Both button
// bars take the builder as delegate; they hold it weakly, and the bar's builder_ keeps it alive.
std::shared_ptr<ZANNavigationBar> ZANNavigationBar::make(Rect frame) {
  auto bar = std::make_shared<ZANNavigationBar>(frame);
  bar->observer_->bar = bar;
  std::static_pointer_cast<KeyValueTarget>(bar->keyValueTarget_)->bar = bar;
  bar->leftButtonBar_->setDelegate(bar->builder_);
  bar->rightButtonBar_->setDelegate(bar->builder_);
  bar->addSubview(bar->titleLabel_);
  bar->addSubview(bar->leftButtonBar_);
  bar->addSubview(bar->rightButtonBar_);
  return bar;
}

ZANNavigationBar::ZANNavigationBar(Rect frame)
    : View(frame),
      titleLabel_(std::make_shared<platform::ui::Label>()),
      builder_(std::make_shared<ZANBarButtonItemBuilder>()),
      leftButtonBar_(ZANButtonBar::make()),
      rightButtonBar_(ZANButtonBar::make()),
      titleFont_(platform::ui::Font::boldSystemFont(20)),
      observer_(std::make_shared<ItemObserver>()),
      keyValueTarget_(std::make_shared<KeyValueTarget>()) {
  ZANRegisterMaximumTitleScaleFactorProperty();
  titleLabel_->setFont(titleFont_);
  // Adds the header trait to the existing traits, so assistive technologies announce the title as
  // a heading.
  titleLabel_->setAccessibilityTraits(titleLabel_->accessibilityTraits() | platform::ui::kAccessibilityTraitHeader);
}

// Removes the observer from every key it was added for, so the item sends nothing to a bar that is
// being destroyed.
ZANNavigationBar::~ZANNavigationBar() {
  std::lock_guard lock(observedNavigationItemLock_);
  if (observedNavigationItem_)
    for (const auto& key : ZANNavigationBarNavigationItemKVOPaths())
      observedNavigationItem_->removeObserver(*observer_, key, kKVOContextZANNavigationBar);
}

std::shared_ptr<NavigationItem> ZANNavigationBar::observedNavigationItem() const {
  std::lock_guard lock(observedNavigationItemLock_);
  return observedNavigationItem_;
}

// The lock is recursive: the initial notifications, delivered during addObserver on the main
// thread, reach applyItemKey, and setTitleView calls observedNavigationItem(), and both take this
// lock again.
void ZANNavigationBar::setObservedNavigationItem(const std::shared_ptr<NavigationItem>& item) {
  std::lock_guard lock(observedNavigationItemLock_);
  // The same item again would register every key twice, so it is a no-op.
  if (item == observedNavigationItem_) return;
  if (observedNavigationItem_)
    for (const auto& key : ZANNavigationBarNavigationItemKVOPaths())
      observedNavigationItem_->removeObserver(*observer_, key, kKVOContextZANNavigationBar);
  observedNavigationItem_ = item;
  // The initial notifications apply the item's values at once, in the list's order.
  if (item)
    for (const auto& key : ZANNavigationBarNavigationItemKVOPaths())
      item->addObserver(observer_, key, platform::ui::ObservingOptions::New | platform::ui::ObservingOptions::Initial,
                        kKVOContextZANNavigationBar);
}

void ZANNavigationBar::applyItemKey(const NavigationItem& item, const std::string& key) {
  std::lock_guard lock(observedNavigationItemLock_);
  // Drops notifications for an item that is no longer observed, such as ones queued from another
  // thread before the switch to a new item.
  if (&item != observedNavigationItem_.get()) return;
  // Reads the item's current value instead of the change's new value, so a notification that
  // arrives late still applies the latest state.
  applyValue(key, item.valueForKey(key));
}

// Keys that are not listed are ignored. A missing boolean counts as false, and a missing scale
// factor counts as 1.0.
void ZANNavigationBar::applyValue(const std::string& key, const PropertyValue& value) {
  if (key == "title") {
    setTitle(textOf(value));
  } else if (key == "leftBarButtonItem") {
    setLeftBarButtonItem(pointerOf<BarButtonItem>(value));
  } else if (key == "rightBarButtonItem") {
    setRightBarButtonItem(pointerOf<BarButtonItem>(value));
  } else if (key == "hidesBackButton") {
    setHidesBackButton(value.json().boolValue().value_or(false));
  } else if (key == "leftItemsSupplementBackButton") {
    setLeftItemsSupplementBackButton(value.json().boolValue().value_or(false));
  } else if (key == "titleView") {
    setTitleView(pointerOf<View>(value));
  } else if (key == "leftBarButtonItems") {
    setLeftBarButtonItems(itemsOf(value));
  } else if (key == "rightBarButtonItems") {
    setRightBarButtonItems(itemsOf(value));
  } else if (key == kZANMaximumTitleScaleFactorKey || key == "maximumTitleScaleFactor") {
    setMaximumTitleScaleFactor(value.json().doubleValue().value_or(1.0));
  }
}

void ZANNavigationBar::setTitle(std::optional<std::string> title) {
  titleLabel_->setText(std::move(title));
  setNeedsLayout();
}

void ZANNavigationBar::setLeftBarButtonItems(Items items) {
  leftBarButtonItems_ = std::move(items);
  // The left side goes through updateLeftButtonBar, because the back item may have to be merged in
  // front of these items; the right side is passed straight to its bar.
  updateLeftButtonBar();
}

void ZANNavigationBar::setRightBarButtonItems(Items items) {
  rightBarButtonItems_ = std::move(items);
  rightButtonBar_->setButtonItems(rightBarButtonItems_);
  setNeedsLayout();
}

std::shared_ptr<BarButtonItem> ZANNavigationBar::leftBarButtonItem() const {
  return leftBarButtonItems_.empty() ? nullptr : leftBarButtonItems_.front();
}

void ZANNavigationBar::setLeftBarButtonItem(const std::shared_ptr<BarButtonItem>& item) {
  // nullptr empties the list instead of storing a null item.
  setLeftBarButtonItems(item ? Items{item} : Items{});
}

std::shared_ptr<BarButtonItem> ZANNavigationBar::rightBarButtonItem() const {
  return rightBarButtonItems_.empty() ? nullptr : rightBarButtonItems_.front();
}

void ZANNavigationBar::setRightBarButtonItem(const std::shared_ptr<BarButtonItem>& item) {
  setRightBarButtonItems(item ? Items{item} : Items{});
}

void ZANNavigationBar::setBackItem(std::shared_ptr<BarButtonItem> item) {
  if (item == backItem_) return;
  backItem_ = std::move(item);
  updateLeftButtonBar();
}

void ZANNavigationBar::setHidesBackButton(bool hides) {
  if (hides == hidesBackButton_) return;
  hidesBackButton_ = hides;
  updateLeftButtonBar();
}

void ZANNavigationBar::setLeftItemsSupplementBackButton(bool supplements) {
  if (supplements == leftItemsSupplementBackButton_) return;
  leftItemsSupplementBackButton_ = supplements;
  updateLeftButtonBar();
}

// The button bar itself ignores a list equal to its current one, so this can be called after any
// change to the three inputs.
void ZANNavigationBar::updateLeftButtonBar() {
  leftButtonBar_->setButtonItems(zan_buttonItemsForLeftBar());
  setNeedsLayout();
}

// With back item B and left items [L1, L2]: when not supplementing, the result is [L1, L2]; when
// supplementing, [B, L1, L2]. With no left items it is [B], or [] if the back button is hidden.
ZANNavigationBar::Items ZANNavigationBar::zan_buttonItemsForLeftBar() const {
  if (!leftItemsSupplementBackButton_ && !leftBarButtonItems_.empty()) return leftBarButtonItems_;
  Items items;
  if (backItem_ && !hidesBackButton_) items.push_back(backItem_);
  items.insert(items.end(), leftBarButtonItems_.begin(), leftBarButtonItems_.end());
  return items;
}

// The bar takes the view over and puts an empty placeholder into the observed item. The item then
// notifies about its new title view, and the check below returns on that. While the item holds the
// placeholder, every call returns there, direct ones included.
void ZANNavigationBar::setTitleView(std::shared_ptr<View> view) {
  if (view == titleView_) return;
  auto item = observedNavigationItem();
  // The bar's own placeholder coming back through the observation.
  if (item && dynamic_cast<ZANNavigationBarSandbagView*>(item->titleView().get())) return;
  if (titleView_) titleView_->removeFromSuperview();
  titleView_ = std::move(view);
  if (titleView_) addSubview(titleView_);
  // The hidden label is also what tells layoutSubviews to compute no title baseline.
  titleLabel_->setHidden(titleView_ != nullptr);
  setNeedsLayout();
  if (!item) return;
  // The item's title view is cleared only when it has one, which avoids a needless notification.
  if (titleView_)
    item->setTitleView(std::make_shared<ZANNavigationBarSandbagView>());
  else if (item->titleView())
    item->setTitleView(nullptr);
}

void ZANNavigationBar::setMaximumTitleScaleFactor(double factor) {
  if (factor == maximumTitleScaleFactor_) return;
  maximumTitleScaleFactor_ = factor;
  setNeedsLayout();
}

// The colours live in the builder, so existing views keep the old colour until both bars rebuild
// their views.
void ZANNavigationBar::setBarButtonTitleColor(std::optional<platform::ui::Color> color) {
  builder_->setButtonTitleColor(std::move(color));
  leftButtonBar_->reloadButtonViews();
  rightButtonBar_->reloadButtonViews();
}

void ZANNavigationBar::setBarButtonUnderlyingColor(std::optional<platform::ui::Color> color) {
  builder_->setButtonUnderlyingColor(std::move(color));
  leftButtonBar_->reloadButtonViews();
  rightButtonBar_->reloadButtonViews();
}

void ZANNavigationBar::setHotfix_enableUIKitTargetActionBehavior(bool enable) {
  hotfix_ = enable;
  leftButtonBar_->setHotfix_enableUIKitTargetActionBehavior(enable);
  rightButtonBar_->setHotfix_enableUIKitTargetActionBehavior(enable);
}

// Passes the bar's tint to the title and to both button bars, and through them to their item
// views.
void ZANNavigationBar::tintColorDidChange() {
  View::tintColorDidChange();
  titleLabel_->setTextColor(tintColor());
  leftButtonBar_->setTintColor(tintColor());
  rightButtonBar_->setTintColor(tintColor());
}

// Keeps the offered width and uses the fixed bar height.
Size ZANNavigationBar::sizeThatFits(Size size) const { return {size.width, ZANNavigationBarHeight()}; }

// For Center with bounds y 16, height 24 and a frame of height 21: 16 + floor(1.5) = 17. Fill
// replaces the frame with the bounds entirely.
Rect ZANNavigationBar::zan_frameAlignedVertically(Rect frame, Rect bounds, ContentVerticalAlignment alignment) {
  switch (alignment) {
    case ContentVerticalAlignment::Center:
      frame.origin.y = bounds.origin.y + std::floor((bounds.size.height - frame.size.height) / 2);
      break;
    case ContentVerticalAlignment::Top:
      frame.origin.y = bounds.origin.y;
      break;
    case ContentVerticalAlignment::Bottom:
      frame.origin.y = bounds.origin.y + bounds.size.height - frame.size.height;
      break;
    case ContentVerticalAlignment::Fill:
      frame = bounds;
      break;
  }
  return frame;
}

void ZANNavigationBar::layoutSubviews() {
  View::layoutSubviews();
  const bool mirrored = ZANRTLCanSupportFullMirroring() && ZANShouldLayoutForRTL();
  // Mirroring flips both directions, so each bar still packs its views from the bar's outer edge.
  leftButtonBar_->setLayoutDirection(mirrored ? ZANLayoutDirection::RightToLeft : ZANLayoutDirection::LeftToRight);
  rightButtonBar_->setLayoutDirection(mirrored ? ZANLayoutDirection::LeftToRight : ZANLayoutDirection::RightToLeft);

  const Rect b = bounds();
  const Size left = leftButtonBar_->sizeThatFits(b.size);
  leftButtonBar_->setFrame({b.origin.x, b.origin.y, left.width, left.height});
  const Size right = rightButtonBar_->sizeThatFits(b.size);
  // Pinned to the trailing edge: x is the bar's width less the right bar's width.
  rightButtonBar_->setFrame({b.size.width - right.width, 0, right.width, right.height});

  const double v = ZANIsPad() ? 20 : 16;
  // The title area is 16 points beyond each button bar, inset vertically by v. On a phone 375
  // points wide and 56 high, with bars 56 and 92 wide, it is x 72, y 16, width 195, height 24.
  const Rect area{b.origin.x + 16 + left.width, b.origin.y + v, b.size.width - 32 - left.width - right.width,
                  b.size.height - 2 * v};
  // The title grows with the bar's height, capped by the maximum factor. At a height of 112 with a
  // maximum of 1.5: min(1.5, 2) = 1.5. Below 56 points the scale falls under 1.
  const double scale = std::min(maximumTitleScaleFactor_, b.size.height / 56);
  // Scales from titleFont_ rather than from the label's current font, so repeated layouts never
  // compound.
  titleLabel_->setFont(titleFont_.withSize(titleFont_.pointSize() * scale));

  const std::string text = titleLabel_->text().value_or("");
  Size measured = ZANSizeOfStringConstrainedToSize(text, titleLabel_->font(), area.size, platform::ui::LineBreakMode::TruncateTail);
  // Rounded up to whole points, so the measured text is not clipped.
  measured = {std::ceil(measured.width), std::ceil(measured.height)};
  // Titles that cannot grow sit at the top of the area; ones that may grow sit at its bottom.
  const auto alignment = maximumTitleScaleFactor_ <= 1 ? ContentVerticalAlignment::Top : ContentVerticalAlignment::Bottom;
  titleLabel_->setFrame(zan_frameAlignedVertically({area.origin.x, 0, measured.width, measured.height}, area, alignment));
  if (titleView_) titleView_->setFrame(area);

  // A baseline of 0 (label hidden or title empty) makes both button bars align nothing.
  double baseline = 0;
  if (!titleLabel_->isHidden()) {
    const Rect label = titleLabel_->frame();
    const double h =
        text.empty() ? 0
                     : ZANSizeOfStringConstrainedToSize(text, titleLabel_->font(), label.size, titleLabel_->lineBreakMode()).height;
    // The label's top, plus the text height, plus half the label's spare height, plus the font's
    // descender. For a label at y 16, 24 high, with text 24 high: 16 + 24 + 0 + descender.
    if (h > 0) baseline = label.origin.y + h + (label.size.height - h) / 2 + titleLabel_->font().descender();
  }
  leftButtonBar_->setButtonTitleBaseline(baseline);
  rightButtonBar_->setButtonTitleBaseline(baseline);

  // Only an instance of exactly this class gets the RTL relayout; subclasses are left out.
  if (ZANRTLCanSupportFullMirroring() && typeid(*this) == typeid(ZANNavigationBar)) zan_relayoutSubviewsForRTL(*this);
}

std::optional<std::vector<std::shared_ptr<platform::ui::Accessible>>> ZANNavigationBar::accessibilityElements() const {
  // This order is the accessibility reading order: left buttons, title, right buttons.
  std::vector<std::shared_ptr<platform::ui::Accessible>> elements{leftButtonBar_};
  if (titleView_)
    elements.push_back(titleView_);
  else
    elements.push_back(titleLabel_);
  elements.push_back(rightButtonBar_);
  return elements;
}
