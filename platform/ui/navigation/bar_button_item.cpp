/*
 * Describes one bar button item: its title, images, custom view, appearance, per-state text
 * attributes, background images, accessibility texts and target-action, with every observable
 * value also reachable by name. The constructor registers each named property with a getter and a
 * setter that goes through the typed setter, so a change made by name and one made in code take
 * the same path. Each setter writes the field inside changeProperty for its key. The factories
 * fill fields directly on a new item. sendAction decides from the enabled flag, the action and the
 * weakly held target whether the action may run.
 */
#include "platform/ui/navigation/bar_button_item.h"

#include "platform/ui/navigation/internal/property_boxing.h"
#include "platform/ui/view/view.h"

namespace platform::ui {
namespace {

// Only the system items with a text title map to a string. The two spaces, and every item left to
// the default case, give nullptr, which withSystemItem turns into an item without a title.
const char* systemItemTitle(BarButtonSystemItem item) {
  switch (item) {
    case BarButtonSystemItem::Done: return "Done";
    case BarButtonSystemItem::Cancel: return "Cancel";
    case BarButtonSystemItem::Edit: return "Edit";
    case BarButtonSystemItem::Save: return "Save";
    case BarButtonSystemItem::Add: return "+";
    case BarButtonSystemItem::Undo: return "Undo";
    case BarButtonSystemItem::Redo: return "Redo";
    case BarButtonSystemItem::FlexibleSpace:
    case BarButtonSystemItem::FixedSpace: return nullptr;
    default: return nullptr;  // icons: drawn as their item's shape would be, untitled here
  }
}

}  // namespace

// Each property gets a getter that boxes the field and a setter that unboxes the value and calls
// the public setter, so equality checks and announcements match direct calls. When a value has the
// wrong kind, the non-optional properties fall back: enabled becomes false, width 0, customView
// null and possibleTitles empty. The two per-state maps get only a getter.
BarButtonItem::BarButtonItem() {
  using namespace detail;
  declareProperty("title", [this] { return boxString(title_); },
                  [this](const PropertyValue& v) { setTitle(unboxString(v)); });
  declareProperty("image", [this] { return boxOptional(image_); },
                  [this](const PropertyValue& v) { setImage(unboxOptional<UiImage>(v)); });
  declareProperty("landscapeImagePhone", [this] { return boxOptional(landscapeImage_); },
                  [this](const PropertyValue& v) { setLandscapeImagePhone(unboxOptional<UiImage>(v)); });
  declareProperty("customView", [this] { return customView_ ? PropertyValue::of(customView_) : PropertyValue(); },
                  [this](const PropertyValue& v) { setCustomView(unboxOr<std::shared_ptr<View>>(v, nullptr)); });
  declareProperty("enabled", [this] { return PropertyValue(enabled_); },
                  [this](const PropertyValue& v) { setEnabled(v.json().boolValue().value_or(false)); });
  declareProperty("tintColor", [this] { return boxOptional(tintColor_); },
                  [this](const PropertyValue& v) { setTintColor(unboxOptional<Color>(v)); });
  declareProperty("style", [this] { return PropertyValue(static_cast<int>(style_)); },
                  [this](const PropertyValue& v) {
                    // A value with no integer reads as 0, which is Plain.
                    setStyle(static_cast<BarButtonItemStyle>(v.json().int64().value_or(0)));
                  });
  declareProperty("width", [this] { return PropertyValue(width_); },
                  [this](const PropertyValue& v) { setWidth(v.json().doubleValue().value_or(0)); });
  declareProperty("possibleTitles", [this] { return PropertyValue::of(possibleTitles_); },
                  [this](const PropertyValue& v) { setPossibleTitles(unboxOr<std::set<std::string>>(v, {})); });
  declareProperty("accessibilityLabel", [this] { return boxString(accessibilityLabel_); },
                  [this](const PropertyValue& v) { setAccessibilityLabel(unboxString(v)); });
  declareProperty("accessibilityValue", [this] { return boxString(accessibilityValue_); },
                  [this](const PropertyValue& v) { setAccessibilityValue(unboxString(v)); });
  declareProperty("accessibilityHint", [this] { return boxString(accessibilityHint_); },
                  [this](const PropertyValue& v) { setAccessibilityHint(unboxString(v)); });
  // The per-state values read as their whole map; they are set only through their setters.
  declareProperty("titleTextAttributes", [this] { return PropertyValue::of(titleTextAttributes_); });
  declareProperty("backgroundImage", [this] { return PropertyValue::of(backgroundImages_); });
}

// The fields are assigned directly, not through the setters, so building an item announces
// nothing. The target goes through setTarget so that hasTarget_ is worked out from it.
std::shared_ptr<BarButtonItem> BarButtonItem::withTitle(std::optional<std::string> title, BarButtonItemStyle style,
                                                        std::weak_ptr<void> target, Action action) {
  auto item = std::make_shared<BarButtonItem>();
  item->title_ = std::move(title);
  item->style_ = style;
  item->setTarget(std::move(target));
  item->action_ = std::move(action);
  return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withImage(std::optional<UiImage> image, BarButtonItemStyle style,
                                                        std::weak_ptr<void> target, Action action) {
  // An image item is a title item with no title and the image added afterwards, so both share the
  // same target and action setup.
  auto item = withTitle(std::nullopt, style, std::move(target), std::move(action));
  item->image_ = std::move(image);
  return item;
}

// A custom-view item has no target, no action and the default Plain style. The bar returns its
// view as is, and the view handles its own touches.
std::shared_ptr<BarButtonItem> BarButtonItem::withCustomView(std::shared_ptr<View> view) {
  auto item = std::make_shared<BarButtonItem>();
  item->customView_ = std::move(view);
  return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withSystemItem(BarButtonSystemItem system, std::weak_ptr<void> target,
                                                             Action action) {
  const char* title = systemItemTitle(system);
  // For example, Done gives the title "Done" in the Done style, Cancel gives "Cancel" in Plain,
  // and FlexibleSpace or Compose gives no title in Plain.
  auto item = withTitle(title ? std::optional<std::string>(title) : std::nullopt,
                        system == BarButtonSystemItem::Done ? BarButtonItemStyle::Done : BarButtonItemStyle::Plain,
                        std::move(target), std::move(action));
  // The system item is recorded only here; no setter changes it afterwards.
  item->systemItem_ = system;
  return item;
}

void BarButtonItem::setTitle(std::optional<std::string> title) {
  // An equal value returns early, so an unchanged title announces nothing to observers.
  if (title == title_) return;
  changeProperty("title", [&] { title_ = std::move(title); });
}

void BarButtonItem::setImage(std::optional<UiImage> image) {
  changeProperty("image", [&] { image_ = std::move(image); });
}

void BarButtonItem::setLandscapeImagePhone(std::optional<UiImage> image) {
  changeProperty("landscapeImagePhone", [&] { landscapeImage_ = std::move(image); });
}

void BarButtonItem::setCustomView(std::shared_ptr<View> view) {
  if (view == customView_) return;
  changeProperty("customView", [&] { customView_ = std::move(view); });
}

void BarButtonItem::setEnabled(bool enabled) {
  if (enabled == enabled_) return;
  changeProperty("enabled", [&] { enabled_ = enabled; });
}

void BarButtonItem::setTintColor(std::optional<Color> color) {
  if (color == tintColor_) return;
  changeProperty("tintColor", [&] { tintColor_ = color; });
}

void BarButtonItem::setStyle(BarButtonItemStyle style) {
  if (style == style_) return;
  changeProperty("style", [&] { style_ = style; });
}

void BarButtonItem::setWidth(double width) {
  if (width == width_) return;
  changeProperty("width", [&] { width_ = width; });
}

void BarButtonItem::setPossibleTitles(std::set<std::string> titles) {
  if (titles == possibleTitles_) return;
  changeProperty("possibleTitles", [&] { possibleTitles_ = std::move(titles); });
}

void BarButtonItem::setAccessibilityLabel(std::optional<std::string> label) {
  if (label == accessibilityLabel_) return;
  changeProperty("accessibilityLabel", [&] { accessibilityLabel_ = std::move(label); });
}

void BarButtonItem::setAccessibilityValue(std::optional<std::string> value) {
  if (value == accessibilityValue_) return;
  changeProperty("accessibilityValue", [&] { accessibilityValue_ = std::move(value); });
}

void BarButtonItem::setAccessibilityHint(std::optional<std::string> hint) {
  if (hint == accessibilityHint_) return;
  changeProperty("accessibilityHint", [&] { accessibilityHint_ = std::move(hint); });
}

// The lookup is for exactly this state, so a state that was never set gives nullopt even when the
// normal state has attributes.
std::optional<TextAttributes> BarButtonItem::titleTextAttributes(ControlState state) const {
  auto found = titleTextAttributes_.find(state);
  if (found == titleTextAttributes_.end()) return std::nullopt;
  return found->second;
}

void BarButtonItem::setTitleTextAttributes(std::optional<TextAttributes> attributes, ControlState state) {
  // This compares with the state's current entry. Clearing a state that has none, or setting
  // attributes equal to the stored ones, does nothing.
  if (attributes == titleTextAttributes(state)) return;
  changeProperty("titleTextAttributes", [&] {
    // Passing nullopt erases the entry, so the map holds only states that have a value, and the
    // getter then returns nullopt for that state.
    if (attributes)
      titleTextAttributes_[state] = std::move(*attributes);
    else
      titleTextAttributes_.erase(state);
  });
}

std::optional<UiImage> BarButtonItem::backgroundImage(ControlState state, BarMetrics metrics) const {
  auto found = backgroundImages_.images.find({state, metrics});
  if (found == backgroundImages_.images.end()) return std::nullopt;
  return found->second;
}

void BarButtonItem::setBackgroundImage(std::optional<UiImage> image, ControlState state, BarMetrics metrics) {
  // The key is the pair of state and metrics, so the same state can hold different images for
  // Default and Compact bars. The only early return is for clearing a pair that has no image.
  if (!image && !backgroundImages_.images.contains({state, metrics})) return;
  changeProperty("backgroundImage", [&] {
    if (image)
      backgroundImages_.images.insert_or_assign({state, metrics}, std::move(*image));
    else
      backgroundImages_.images.erase({state, metrics});
  });
}

void BarButtonItem::setTarget(std::weak_ptr<void> target) {
  // An empty weak pointer (never set) means no target; one that has expired is a target gone.
  std::weak_ptr<void> empty;
  // A weak pointer shares ownership with the empty one only when neither orders before the other.
  // A default or empty pointer therefore gives false. A pointer taken from an object that has
  // since been destroyed still has its ownership group, so it gives true, and sendAction later
  // refuses to run it.
  hasTarget_ = target.owner_before(empty) || empty.owner_before(target);
  target_ = std::move(target);
}

// The result is false for a disabled item or one without an action. It is also false for an item
// whose target was set but has expired. An item that never had a target runs its action.
bool BarButtonItem::sendAction() {
  if (!enabled_ || !action_) return false;
  std::shared_ptr<void> target = target_.lock();
  if (hasTarget_ && !target) return false;
  // shared_from_this needs the item to be owned by a std::shared_ptr, as every factory here makes
  // it. The cast gives the action its sender as a BarButtonItem.
  auto self = std::static_pointer_cast<BarButtonItem>(shared_from_this());
  Action action = action_;  // the action may replace itself
  action(self);
  return true;
}

}  // namespace platform::ui
