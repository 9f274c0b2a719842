// A horizontal row of views made from bar button items: a delegate gives one view per item, the bar
// lays them out side by side from its leading or trailing edge, lines up their titles on one
// baseline, follows the items' "enabled", "title" and "image", and turns taps on the views into the
// items' actions (ZANButtonBarAction.h).
//
// Every item has exactly one view: an item for which the delegate gives none gets an empty
// placeholder, so a tap or a change of one item never reaches another item's view.
//
// Main thread for everything but the item notifications, which may arrive on any thread and are
// applied on the main queue in order (nothing once the bar has gone). Held by std::shared_ptr;
// the delegate is held weakly, the builder strongly.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/ui/control/button.h"
#include "platform/ui/navigation/bar_button_item.h"
#include "platform/ui/touch/event.h"
#include "platform/ui/view/view.h"

class ZANButtonBar;

// Layout hints: the first item of the bar, the last item (an only item has both).
using ZANButtonBarLayoutHints = std::uint64_t;
inline constexpr ZANButtonBarLayoutHints ZANButtonBarLayoutHintsIsFirstButton = 1 << 0;
inline constexpr ZANButtonBarLayoutHints ZANButtonBarLayoutHintsIsLastButton = 1 << 1;

enum class ZANLayoutDirection : std::int64_t { LeftToRight = 0, RightToLeft = 1 };

class ZANButtonBarDelegate {
 public:
  virtual ~ZANButtonBarDelegate() = default;
  // The view to show for `item`, or nullptr.
  virtual std::shared_ptr<platform::ui::View> buttonBar(ZANButtonBar& buttonBar,
                                                        const std::shared_ptr<platform::ui::BarButtonItem>& item,
                                                        ZANButtonBarLayoutHints layoutHints) = 0;
};

// 64 points on a tablet, 56 otherwise.
double ZANButtonBarHeight();

class ZANButtonBar : public platform::ui::View {
 public:
  using BarButtonItem = platform::ui::BarButtonItem;
  using Items = std::vector<std::shared_ptr<BarButtonItem>>;
  using Size = platform::ui::Size;
  using View = platform::ui::View;

  static std::shared_ptr<ZANButtonBar> make(platform::ui::Rect frame = {});
  // Use make(): the bar observes its items through a shared pointer.
  explicit ZANButtonBar(platform::ui::Rect frame);
  // Ends every item observation.
  ~ZANButtonBar() override;

  const Items& buttonItems() const { return buttonItems_; }
  // Nothing happens for a list equal to the current one (same items in the same order).
  void setButtonItems(Items items);
  std::shared_ptr<ZANButtonBarDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<ZANButtonBarDelegate>& delegate);
  const std::shared_ptr<ZANButtonBarDelegate>& builder() const { return builder_; }
  // Keeps the builder and makes it the delegate.
  void setBuilder(std::shared_ptr<ZANButtonBarDelegate> builder);
  ZANLayoutDirection layoutDirection() const { return layoutDirection_; }
  void setLayoutDirection(ZANLayoutDirection direction);
  // Points from the bar's top; 0 aligns nothing.
  double buttonTitleBaseline() const { return buttonTitleBaseline_; }
  void setButtonTitleBaseline(double baseline);
  bool hotfix_enableUIKitTargetActionBehavior() const { return hotfix_; }
  void setHotfix_enableUIKitTargetActionBehavior(bool enable) { hotfix_ = enable; }

  // The views, one per item in item order (placeholders included).
  std::vector<std::shared_ptr<View>> buttonViews() const;
  void reloadButtonViews();
  // The sum of the views' widths by the bar height.
  Size sizeThatFits(Size size) const override;
  void layoutSubviews() override;
  // Moves the button's title onto buttonTitleBaseline.
  void alignButtonBaseline(platform::ui::Button& button);
  // The action of every builder button: runs the tapped view's item's action.
  void didTapButton(const View& button, const platform::ui::Event* event);

 private:
  class ItemObserver;

  std::vector<std::shared_ptr<View>> viewsForItems(const Items& items);
  double layoutViews(Size size, bool shouldLayout) const;
  void itemDidChange(const BarButtonItem& item, const std::string& keyPath);

  mutable std::recursive_mutex buttonItemsLock_;
  std::vector<std::shared_ptr<View>> buttonViews_;
  bool hotfix_ = false;
  Items buttonItems_;
  std::weak_ptr<ZANButtonBarDelegate> delegate_;
  ZANLayoutDirection layoutDirection_ = ZANLayoutDirection::LeftToRight;
  double buttonTitleBaseline_ = 0;
  std::shared_ptr<ZANButtonBarDelegate> builder_;
  std::shared_ptr<ItemObserver> observer_;
};
