// The navigation bar: a bar along the top of a navigation controller's view showing the top
// navigation item: its title (or title view) in the middle, the back button of the item below it on
// the left (unless hidden or replaced by left items), the left and right bar button items, and a
// prompt above. Drawn headless as a plain bar, enough for a person to recognise in a picture.
//
// Main thread only. The bar holds its items strongly and watches the top and back items, laying
// itself out again when any of them changes (title, items, item titles, images, enabled states).
// A tap on the back button runs the back action; a tap on an item's view sends the item's action
// (custom views handle their own touches).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/geometry/color.h"
#include "platform/ui/view/view.h"

namespace platform::ui {

class NavigationItem;
class BarButtonItem;
class Label;

enum class BarStyle { Default = 0, Black = 1 };

class NavigationBar : public View {
 public:
  // The bar's height without a prompt, and with one.
  static constexpr double kHeight = 44;
  static constexpr double kHeightWithPrompt = 74;

  explicit NavigationBar(Rect frame = {});
  ~NavigationBar() override;

  // The stack of items, bottom to top.
  const std::vector<std::shared_ptr<NavigationItem>>& items() const { return items_; }
  void setItems(std::vector<std::shared_ptr<NavigationItem>> items, bool animated = false);
  void pushNavigationItem(std::shared_ptr<NavigationItem> item, bool animated = false);
  std::shared_ptr<NavigationItem> popNavigationItem(bool animated = false);
  std::shared_ptr<NavigationItem> topItem() const { return items_.empty() ? nullptr : items_.back(); }
  std::shared_ptr<NavigationItem> backItem() const {
    return items_.size() < 2 ? nullptr : items_[items_.size() - 2];
  }

  BarStyle barStyle() const { return barStyle_; }
  void setBarStyle(BarStyle style);
  const std::optional<Color>& barTintColor() const { return barTintColor_; }
  void setBarTintColor(std::optional<Color> color);
  bool isTranslucent() const { return translucent_; }
  void setTranslucent(bool translucent) { translucent_ = translucent; }

  // Run when the back button is used (the navigation controller pops).
  void setBackAction(std::function<void()> action) { backAction_ = std::move(action); }
  void performBackAction() {
    if (backAction_) backAction_();
  }
  // The back button's title as shown now, nothing when none shows.
  std::optional<std::string> backButtonTitle() const;
  // The views made for the bar's parts, for hit testing and pictures: back button, title, item views.
  const std::shared_ptr<View>& backButtonView() const { return backView_; }
  const std::shared_ptr<View>& titleDisplayView() const { return titleView_; }
  // The view that shows `item` on the bar now, if it shows.
  std::shared_ptr<View> viewForItem(const BarButtonItem& item) const;

  Size sizeThatFits(Size size) const override;
  void layoutSubviews() override;

 private:
  class Watcher;

  void reload();
  void watch();
  std::shared_ptr<View> makeItemView(const std::shared_ptr<BarButtonItem>& item);
  std::shared_ptr<View> makeDrawnItemView(const std::shared_ptr<BarButtonItem>& item);
  static void onTap(View& view, std::function<void()> action);
  std::shared_ptr<Label> makeLabel(const std::string& text, bool bold, std::optional<Color> color);
  Color contentColor() const;

  std::vector<std::shared_ptr<NavigationItem>> items_;
  std::vector<std::shared_ptr<NavigationItem>> watched_;
  std::vector<std::shared_ptr<BarButtonItem>> watchedButtons_;
  std::shared_ptr<Watcher> watcher_;
  BarStyle barStyle_ = BarStyle::Default;
  std::optional<Color> barTintColor_;
  bool translucent_ = true;
  std::function<void()> backAction_;

  std::shared_ptr<View> backView_;
  std::shared_ptr<View> titleView_;
  std::shared_ptr<Label> promptLabel_;
  std::vector<std::pair<std::weak_ptr<BarButtonItem>, std::shared_ptr<View>>> leftViews_, rightViews_;
  std::shared_ptr<View> hairline_;
  std::shared_ptr<View> backdrop_;  // the bar's background, reaching under the status bar
};

}  // namespace platform::ui
