/*
 * Holds the header settings a content view controller asks for, as named values that observers can
 * follow. Most values live in one string-keyed map, with defaults filled in at construction. The
 * tracking scroll view is the exception: it is held weakly in its own field. Each forwarding key
 * is declared as an observable property that reads the map, or the weak field, at call time. Every
 * write goes through changeProperty, so observers see each change.
 */
#include "uikit/Header/ZANHeaderConfiguration.h"

using platform::ui::Color;
using platform::ui::PropertyValue;
using platform::ui::View;

const std::vector<std::string>& ZANHeaderConfigurationStyleKeys() {
  // A subset of the forwarding keys: height, behaviour, shadow and colour settings, but no views
  // or scroll state.
  static const std::vector<std::string> keys = {"minimumHeight", "maximumHeight", "behavior",
                                                "canOverExtend", "visibleShadowOpacity", "backgroundColor",
                                                "tintColor", "headerViewInFrontOfContent", "statusBarStyle"};
  return keys;
}

const std::vector<std::string>& ZANHeaderConfigurationForwardingKeyPaths() {
  static const std::vector<std::string> keys = {
      "minimumHeight", "maximumHeight", "behavior", "canOverExtend", "visibleShadowOpacity",
      "trackingScrollView", "trackingScrollViewIsBeingScrubbed", "inFrontOfInfiniteContent",
      "sharedWithManyScrollViews", "contentView", "backgroundColor", "tintColor", "headerViewInFrontOfContent",
      "statusBarStyle", "bottomBar", "floatingActionButton", "floatingActionButtonMargin", "contentViews",
      "showsOnlyContentViews", "touchForwardingViews"};
  return keys;
}

ZANHeaderConfiguration::ZANHeaderConfiguration() {
  // Keys missing here, such as tintColor, contentView and bottomBar, start absent. They read as 0,
  // false, nullptr or nullopt through the typed getters below.
  values_ = {{"minimumHeight", 76.0},
             {"maximumHeight", 76.0},
             {"behavior", std::int64_t{0}},
             {"canOverExtend", true},
             {"visibleShadowOpacity", double(0.4f)},
             {"trackingScrollViewIsBeingScrubbed", false},
             {"inFrontOfInfiniteContent", false},
             {"sharedWithManyScrollViews", false},
             {"backgroundColor", PropertyValue::of(Color::white(2.0 / 3))},  // the system's light grey
             {"headerViewInFrontOfContent", true},
             {"statusBarStyle", std::int64_t{-1}},
             {"floatingActionButtonMargin", 16.0},
             {"showsOnlyContentViews", false}};
  for (const auto& key : ZANHeaderConfigurationForwardingKeyPaths()) {
    // This key is kept out of values_ so the scroll view is not retained. Its property reads and
    // writes the weak field, and an unset or non-scroll-view value clears it.
    if (key == "trackingScrollView") {
      declareProperty(
          key, [this] { auto view = trackingScrollView(); return view ? PropertyValue::of(view) : PropertyValue(); },
          [this](const PropertyValue& value) {
            auto* view = value.as<std::shared_ptr<platform::ui::ScrollView>>();
            setTrackingScrollView(view ? *view : nullptr);
          });
      continue;
    }
    // The key is captured by value so each property reads and writes its own entry.
    declareProperty(key, [this, key] {
      auto found = values_.find(key);
      return found == values_.end() ? PropertyValue() : found->second;
    }, [this, key](const PropertyValue& value) { set(key, value); });
  }
}

void ZANHeaderConfiguration::setTrackingScrollView(const std::shared_ptr<platform::ui::ScrollView>& scrollView) {
  // Routed through changeProperty like the map keys, so observers of "trackingScrollView" are
  // notified.
  changeProperty("trackingScrollView", [&] { trackingScrollView_ = scrollView; });
}

double ZANHeaderConfiguration::number(const std::string& key) const {
  auto found = values_.find(key);
  // Both a missing key and a value with no double reading give 0.
  return found == values_.end() ? 0 : found->second.json().doubleValue().value_or(0);
}

bool ZANHeaderConfiguration::flag(const std::string& key) const {
  auto found = values_.find(key);
  // False when the key is missing or the value is not a boolean.
  return found != values_.end() && found->second.json().boolValue().value_or(false);
}

std::shared_ptr<View> ZANHeaderConfiguration::view(const std::string& key) const {
  auto found = values_.find(key);
  if (found == values_.end()) return nullptr;
  // A value of another type gives nullptr rather than failing.
  auto* view = found->second.as<std::shared_ptr<View>>();
  return view ? *view : nullptr;
}

std::optional<Color> ZANHeaderConfiguration::color(const std::string& key) const {
  auto found = values_.find(key);
  if (found == values_.end()) return std::nullopt;
  auto* color = found->second.as<Color>();
  return color ? std::optional<Color>(*color) : std::nullopt;
}

std::optional<ZANViews> ZANHeaderConfiguration::views(const std::string& key) const {
  auto found = values_.find(key);
  if (found == values_.end()) return std::nullopt;
  auto* views = found->second.as<ZANViews>();
  return views ? std::optional<ZANViews>(*views) : std::nullopt;
}

void ZANHeaderConfiguration::set(const std::string& key, PropertyValue value) {
  changeProperty(key, [&] { values_[key] = std::move(value); });
}

void ZANHeaderConfiguration::setView(const std::string& key, std::shared_ptr<View> view) {
  set(key, view ? PropertyValue::of(std::move(view)) : PropertyValue());
}

void ZANHeaderConfiguration::setColor(const std::string& key, const std::optional<Color>& color) {
  set(key, color ? PropertyValue::of(*color) : PropertyValue());
}

void ZANHeaderConfiguration::setViews(const std::string& key, std::optional<ZANViews> views) {
  set(key, views ? PropertyValue::of(std::move(*views)) : PropertyValue());
}
