// The kit's navigation bar for the flexible header: a title (a label, or a title view given by the
// host), a left and a right button bar, laid out in the kit's proportions, with a title that grows
// with the bar's height up to its maximum title scale factor. It can mirror a navigation item: once
// told to observe one, it takes the item's title, title view, bar button items and back-button
// settings at once and follows every later change; it takes the item's title view and custom item
// views over, leaving empty placeholders in the item.
//
// Main thread for everything but the item notifications, which may arrive on any thread and are
// applied on the main queue in order (nothing once the bar has gone). Held by std::shared_ptr: make
// it with make().
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/navigation/navigation_item.h"
#include "platform/ui/observe/observable_object.h"
#include "platform/ui/text/label.h"
#include "platform/ui/view/view.h"
#include "uikit/NavigationBar/ZANBarButtonItemBuilder.h"
#include "uikit/NavigationBar/ZANButtonBar.h"
#include "uikit/NavigationBar/ZANNavigationItemTitleScale.h"

// The empty placeholder title view left in an observed item.
class ZANNavigationBarSandbagView : public platform::ui::View {
 public:
  using View::View;
};

// The item keys the bar follows, the lists last: "title", "leftBarButtonItem", "rightBarButtonItem",
// "hidesBackButton", "leftItemsSupplementBackButton", "titleView", "leftBarButtonItems",
// "rightBarButtonItems".
const std::vector<std::string>& ZANNavigationBarNavigationItemKVOPaths();

// 64 points on a tablet, 56 otherwise.
double ZANNavigationBarHeight();

class ZANNavigationBar : public platform::ui::View {
 public:
  using BarButtonItem = platform::ui::BarButtonItem;
  using Items = std::vector<std::shared_ptr<BarButtonItem>>;
  using NavigationItem = platform::ui::NavigationItem;
  using Rect = platform::ui::Rect;
  using Size = platform::ui::Size;
  using View = platform::ui::View;

  static std::shared_ptr<ZANNavigationBar> make(Rect frame = {});
  // Use make(): the bar's parts need a shared pointer to it.
  explicit ZANNavigationBar(Rect frame);
  // Stops observing the item.
  ~ZANNavigationBar() override;

  void observeNavigationItem(const std::shared_ptr<NavigationItem>& item) { setObservedNavigationItem(item); }
  void unobserveNavigationItem() { setObservedNavigationItem(nullptr); }
  std::shared_ptr<NavigationItem> observedNavigationItem() const;

  // --- What an item has --------------------------------------------------------------------------
  std::optional<std::string> title() const { return titleLabel_->text(); }
  void setTitle(std::optional<std::string> title);
  const Items& leftBarButtonItems() const { return leftBarButtonItems_; }
  void setLeftBarButtonItems(Items items);
  const Items& rightBarButtonItems() const { return rightBarButtonItems_; }
  void setRightBarButtonItems(Items items);
  std::shared_ptr<BarButtonItem> leftBarButtonItem() const;
  void setLeftBarButtonItem(const std::shared_ptr<BarButtonItem>& item);
  std::shared_ptr<BarButtonItem> rightBarButtonItem() const;
  void setRightBarButtonItem(const std::shared_ptr<BarButtonItem>& item);
  bool hidesBackButton() const { return hidesBackButton_; }
  void setHidesBackButton(bool hides);
  bool leftItemsSupplementBackButton() const { return leftItemsSupplementBackButton_; }
  void setLeftItemsSupplementBackButton(bool supplements);
  const std::shared_ptr<View>& titleView() const { return titleView_; }
  void setTitleView(std::shared_ptr<View> view);

  // --- The bar's own -----------------------------------------------------------------------------
  const std::shared_ptr<BarButtonItem>& backItem() const { return backItem_; }
  void setBackItem(std::shared_ptr<BarButtonItem> item);
  const std::shared_ptr<BarButtonItem>& backBarButtonItem() const { return backItem_; }
  void setBackBarButtonItem(std::shared_ptr<BarButtonItem> item) { setBackItem(std::move(item)); }
  const platform::ui::Font& titleFont() const { return titleFont_; }
  // Takes effect at the next layout.
  void setTitleFont(platform::ui::Font font) { titleFont_ = std::move(font); }
  double maximumTitleScaleFactor() const { return maximumTitleScaleFactor_; }
  void setMaximumTitleScaleFactor(double factor);
  double zan_maximumTitleScaleFactor() const { return maximumTitleScaleFactor_; }
  void zan_setMaximumTitleScaleFactor(double factor) { setMaximumTitleScaleFactor(factor); }
  // Kept in the builder; setting reloads both button bars.
  std::optional<platform::ui::Color> barButtonTitleColor() const { return builder_->buttonTitleColor(); }
  void setBarButtonTitleColor(std::optional<platform::ui::Color> color);
  std::optional<platform::ui::Color> barButtonUnderlyingColor() const { return builder_->buttonUnderlyingColor(); }
  void setBarButtonUnderlyingColor(std::optional<platform::ui::Color> color);
  std::shared_ptr<ZANButtonBarDelegate> leftButtonBarDelegate() const { return leftButtonBar_->delegate(); }
  void setLeftButtonBarDelegate(const std::shared_ptr<ZANButtonBarDelegate>& delegate) { leftButtonBar_->setDelegate(delegate); }
  std::shared_ptr<ZANButtonBarDelegate> rightButtonBarDelegate() const { return rightButtonBar_->delegate(); }
  void setRightButtonBarDelegate(const std::shared_ptr<ZANButtonBarDelegate>& delegate) { rightButtonBar_->setDelegate(delegate); }
  bool hotfix_enableUIKitTargetActionBehavior() const { return hotfix_; }
  void setHotfix_enableUIKitTargetActionBehavior(bool enable);

  // The key-value coding face of the bar (the item's keys and "zan_maximumTitleScaleFactor"), for
  // the KVO forwarder; it holds the bar weakly.
  const std::shared_ptr<platform::ui::ObservableObject>& keyValueTarget() const { return keyValueTarget_; }

  // --- Parts and layout --------------------------------------------------------------------------
  const std::shared_ptr<platform::ui::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<ZANButtonBar>& leftButtonBar() const { return leftButtonBar_; }
  const std::shared_ptr<ZANButtonBar>& rightButtonBar() const { return rightButtonBar_; }
  // The left items, preceded by the back item unless the left items replace it or it is hidden.
  Items zan_buttonItemsForLeftBar() const;
  static Rect zan_frameAlignedVertically(Rect frame, Rect bounds, platform::ui::ContentVerticalAlignment alignment);
  Size sizeThatFits(Size size) const override;
  void layoutSubviews() override;
  void tintColorDidChange() override;
  // Left button bar, title (view or label), right button bar.
  std::optional<std::vector<std::shared_ptr<platform::ui::Accessible>>> accessibilityElements() const override;
  bool isAccessibilityElement() const override { return false; }

 private:
  class ItemObserver;
  class KeyValueTarget;

  void setObservedNavigationItem(const std::shared_ptr<NavigationItem>& item);
  void applyItemKey(const NavigationItem& item, const std::string& key);
  void applyValue(const std::string& key, const platform::ui::PropertyValue& value);
  void updateLeftButtonBar();

  mutable std::recursive_mutex observedNavigationItemLock_;
  std::shared_ptr<NavigationItem> observedNavigationItem_;
  std::shared_ptr<platform::ui::Label> titleLabel_;
  std::shared_ptr<ZANBarButtonItemBuilder> builder_;
  std::shared_ptr<ZANButtonBar> leftButtonBar_;
  std::shared_ptr<ZANButtonBar> rightButtonBar_;
  bool hidesBackButton_ = false;
  bool leftItemsSupplementBackButton_ = false;
  bool hotfix_ = false;
  Items leftBarButtonItems_;
  Items rightBarButtonItems_;
  std::shared_ptr<View> titleView_;
  platform::ui::Font titleFont_;
  std::shared_ptr<BarButtonItem> backItem_;
  double maximumTitleScaleFactor_ = 1.0;
  std::shared_ptr<ItemObserver> observer_;
  std::shared_ptr<platform::ui::ObservableObject> keyValueTarget_;
};
