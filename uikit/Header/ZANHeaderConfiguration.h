// The header a content view controller asks for: the flexible header's heights, behaviour,
// over-extension, shadow, tracking scroll view and content view, the header's colours, whether it
// stands in front of the content, the status bar style, and the extras the header view controller
// places (bottom bar, floating action button, content views, touch-forwarding views). Every property
// is observable by its name, so the header view controller follows each change as it happens.
//
// Main thread only. Held by std::shared_ptr; the tracking scroll view is held weakly, the views
// strongly.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/geometry/color.h"
#include "platform/ui/observe/observable_object.h"
#include "platform/ui/scroll/scroll_view.h"
#include "platform/ui/view/view.h"

using ZANViews = std::vector<std::shared_ptr<platform::ui::View>>;

// The style keys: what ZANHeaderConfigurationCopyStyleParameters copies.
const std::vector<std::string>& ZANHeaderConfigurationStyleKeys();
// Every key the header view controller follows.
const std::vector<std::string>& ZANHeaderConfigurationForwardingKeyPaths();

class ZANHeaderConfiguration : public platform::ui::ObservableObject {
 public:
  using Color = platform::ui::Color;
  using View = platform::ui::View;

  ZANHeaderConfiguration();

  double minimumHeight() const { return number("minimumHeight"); }
  void setMinimumHeight(double height) { set("minimumHeight", height); }
  double maximumHeight() const { return number("maximumHeight"); }
  void setMaximumHeight(double height) { set("maximumHeight", height); }
  // 0 is the fixed behaviour.
  std::int64_t behavior() const { return static_cast<std::int64_t>(number("behavior")); }
  void setBehavior(std::int64_t behavior) { set("behavior", behavior); }
  bool canOverExtend() const { return flag("canOverExtend"); }
  void setCanOverExtend(bool can) { set("canOverExtend", can); }
  float visibleShadowOpacity() const { return static_cast<float>(number("visibleShadowOpacity")); }
  void setVisibleShadowOpacity(float opacity) { set("visibleShadowOpacity", double(opacity)); }

  std::shared_ptr<platform::ui::ScrollView> trackingScrollView() const { return trackingScrollView_.lock(); }
  void setTrackingScrollView(const std::shared_ptr<platform::ui::ScrollView>& scrollView);
  bool trackingScrollViewIsBeingScrubbed() const { return flag("trackingScrollViewIsBeingScrubbed"); }
  void setTrackingScrollViewIsBeingScrubbed(bool scrubbed) { set("trackingScrollViewIsBeingScrubbed", scrubbed); }
  bool isInFrontOfInfiniteContent() const { return flag("inFrontOfInfiniteContent"); }
  void setInFrontOfInfiniteContent(bool inFront) { set("inFrontOfInfiniteContent", inFront); }
  bool sharedWithManyScrollViews() const { return flag("sharedWithManyScrollViews"); }
  void setSharedWithManyScrollViews(bool shared) { set("sharedWithManyScrollViews", shared); }
  std::shared_ptr<View> contentView() const { return view("contentView"); }
  void setContentView(std::shared_ptr<View> view) { setView("contentView", std::move(view)); }

  std::optional<Color> backgroundColor() const { return color("backgroundColor"); }
  void setBackgroundColor(std::optional<Color> color) { setColor("backgroundColor", color); }
  std::optional<Color> tintColor() const { return color("tintColor"); }
  void setTintColor(std::optional<Color> color) { setColor("tintColor", color); }
  bool headerViewInFrontOfContent() const { return flag("headerViewInFrontOfContent"); }
  void setHeaderViewInFrontOfContent(bool inFront) { set("headerViewInFrontOfContent", inFront); }
  // -1: not set.
  std::int64_t statusBarStyle() const { return static_cast<std::int64_t>(number("statusBarStyle")); }
  void setStatusBarStyle(std::int64_t style) { set("statusBarStyle", style); }

  std::shared_ptr<View> bottomBar() const { return view("bottomBar"); }
  void setBottomBar(std::shared_ptr<View> view) { setView("bottomBar", std::move(view)); }
  std::shared_ptr<View> floatingActionButton() const { return view("floatingActionButton"); }
  void setFloatingActionButton(std::shared_ptr<View> view) { setView("floatingActionButton", std::move(view)); }
  double floatingActionButtonMargin() const { return number("floatingActionButtonMargin"); }
  void setFloatingActionButtonMargin(double margin) { set("floatingActionButtonMargin", margin); }
  std::optional<ZANViews> contentViews() const { return views("contentViews"); }
  void setContentViews(std::optional<ZANViews> views) { setViews("contentViews", std::move(views)); }
  bool showsOnlyContentViews() const { return flag("showsOnlyContentViews"); }
  void setShowsOnlyContentViews(bool only) { set("showsOnlyContentViews", only); }
  std::optional<ZANViews> touchForwardingViews() const { return views("touchForwardingViews"); }
  void setTouchForwardingViews(std::optional<ZANViews> views) { setViews("touchForwardingViews", std::move(views)); }

 private:
  double number(const std::string& key) const;
  bool flag(const std::string& key) const;
  std::shared_ptr<View> view(const std::string& key) const;
  std::optional<Color> color(const std::string& key) const;
  std::optional<ZANViews> views(const std::string& key) const;
  void set(const std::string& key, platform::ui::PropertyValue value);
  void setView(const std::string& key, std::shared_ptr<View> view);
  void setColor(const std::string& key, const std::optional<Color>& color);
  void setViews(const std::string& key, std::optional<ZANViews> views);

  std::map<std::string, platform::ui::PropertyValue, std::less<>> values_;
  std::weak_ptr<platform::ui::ScrollView> trackingScrollView_;
};
