/*
 * Implements the navigation item's setters and publishes every property for key-value coding. The
 * constructor registers a getter and setter pair per key with declareProperty. Each setter returns
 * early when the new value equals the stored one, so an unchanged assignment goes no further.
 * Otherwise it makes the assignment inside changeProperty under its own key. The four bar-button
 * setters all pass through setItems, which drops null entries before comparing, so each side's
 * single-item and list setters share one stored vector. The animated flags are accepted and not
 * used.
 */
#include "platform/ui/navigation/navigation_item.h"

#include "platform/ui/navigation/bar_button_item.h"
#include "platform/ui/navigation/internal/property_boxing.h"
#include "platform/ui/view/view.h"

namespace platform::ui {
namespace {

// Turns a boxed value into a list for the list setters. A boxed list is copied as is, and a single
// boxed item becomes a one-element list. Anything else, including an empty value, becomes an empty
// list, which clears that side.
BarButtonItems itemsOf(const PropertyValue& v) {
  if (const auto* items = v.as<BarButtonItems>()) return *items;
  if (auto item = v.objectAs<BarButtonItem>()) return {item};
  return {};
}

// Removes every null pointer, so the stored lists never hold one and a non-empty list always has a
// non-null front. Example: {x, nullptr, y} becomes {x, y}, and {nullptr} becomes empty.
BarButtonItems withoutNulls(BarButtonItems items) {
  std::erase(items, nullptr);
  return items;
}

}  // namespace

// Every setter lambda calls the public setter, so a value set by key gets the same equality check
// and announcement as a direct call.
NavigationItem::NavigationItem(std::optional<std::string> title) : title_(std::move(title)) {
  using namespace detail;
  declareProperty("title", [this] { return boxString(title_); },
                  [this](const PropertyValue& v) { setTitle(unboxString(v)); });
  // A null title view reads back as an empty value rather than a boxed null pointer. On write, a
  // value that does not unbox to a view falls back to nullptr, which removes the title view.
  declareProperty("titleView", [this] { return titleView_ ? PropertyValue::of(titleView_) : PropertyValue(); },
                  [this](const PropertyValue& v) { setTitleView(unboxOr<std::shared_ptr<View>>(v, nullptr)); });
  declareProperty("prompt", [this] { return boxString(prompt_); },
                  [this](const PropertyValue& v) { setPrompt(unboxString(v)); });
  declareProperty("backBarButtonItem", [this] { return PropertyValue(backItem_); },
                  [this](const PropertyValue& v) { setBackBarButtonItem(v.objectAs<BarButtonItem>()); });
  declareProperty("leftBarButtonItems", [this] { return PropertyValue::of(left_); },
                  [this](const PropertyValue& v) { setLeftBarButtonItems(itemsOf(v)); });
  // The single-item keys read the first element of the shared list. After
  // setLeftBarButtonItems({x, y}), the key leftBarButtonItem reads x.
  declareProperty("leftBarButtonItem", [this] { return PropertyValue(leftBarButtonItem()); },
                  [this](const PropertyValue& v) { setLeftBarButtonItem(v.objectAs<BarButtonItem>()); });
  declareProperty("rightBarButtonItems", [this] { return PropertyValue::of(right_); },
                  [this](const PropertyValue& v) { setRightBarButtonItems(itemsOf(v)); });
  declareProperty("rightBarButtonItem", [this] { return PropertyValue(rightBarButtonItem()); },
                  [this](const PropertyValue& v) { setRightBarButtonItem(v.objectAs<BarButtonItem>()); });
  // A value whose JSON form is not a boolean sets false rather than failing.
  declareProperty("hidesBackButton", [this] { return PropertyValue(hidesBackButton_); },
                  [this](const PropertyValue& v) { setHidesBackButton(v.json().boolValue().value_or(false)); });
  declareProperty("leftItemsSupplementBackButton", [this] { return PropertyValue(leftItemsSupplementBackButton_); },
                  [this](const PropertyValue& v) {
                    setLeftItemsSupplementBackButton(v.json().boolValue().value_or(false));
                  });
  declareProperty("accessibilityLabel", [this] { return boxString(accessibilityLabel_); },
                  [this](const PropertyValue& v) { setAccessibilityLabel(unboxString(v)); });
}

// Optionals compare so that nullopt equals only nullopt. Clearing an unset title is therefore a
// no-op, while setting an empty string on an unset title is a change.
void NavigationItem::setTitle(std::optional<std::string> title) {
  if (title == title_) return;
  changeProperty("title", [&] { title_ = std::move(title); });
}

void NavigationItem::setAccessibilityLabel(std::optional<std::string> label) {
  if (label == accessibilityLabel_) return;
  changeProperty("accessibilityLabel", [&] { accessibilityLabel_ = std::move(label); });
}

void NavigationItem::setTitleView(std::shared_ptr<View> view) {
  if (view == titleView_) return;
  changeProperty("titleView", [&] { titleView_ = std::move(view); });
}

void NavigationItem::setPrompt(std::optional<std::string> prompt) {
  if (prompt == prompt_) return;
  changeProperty("prompt", [&] { prompt_ = std::move(prompt); });
}

void NavigationItem::setBackBarButtonItem(std::shared_ptr<BarButtonItem> item) {
  if (item == backItem_) return;
  changeProperty("backBarButtonItem", [&] { backItem_ = std::move(item); });
}

// Nulls are dropped before comparing, so {x, nullptr} against a stored {x} is no change and
// announces nothing. Pointers are compared element by element in order, so the same items
// reordered count as a change.
void NavigationItem::setItems(BarButtonItems& slot, BarButtonItems items, const char* key) {
  items = withoutNulls(std::move(items));
  if (items == slot) return;
  changeProperty(key, [&] { slot = std::move(items); });
}

// The animated flag is ignored: one announcement follows whether animated or not.
void NavigationItem::setLeftBarButtonItems(BarButtonItems items, bool) {
  setItems(left_, std::move(items), "leftBarButtonItems");
}

// Replaces the whole left list, not just its first element. Setting x on a stored {y, z} leaves
// {x}, and nullptr empties the list. Only leftBarButtonItem is announced, not leftBarButtonItems,
// although both keys read the changed list.
void NavigationItem::setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item, bool) {
  setItems(left_, item ? BarButtonItems{item} : BarButtonItems{}, "leftBarButtonItem");
}

void NavigationItem::setRightBarButtonItems(BarButtonItems items, bool) {
  setItems(right_, std::move(items), "rightBarButtonItems");
}

void NavigationItem::setRightBarButtonItem(std::shared_ptr<BarButtonItem> item, bool) {
  setItems(right_, item ? BarButtonItems{item} : BarButtonItems{}, "rightBarButtonItem");
}

void NavigationItem::setHidesBackButton(bool hides, bool) {
  if (hides == hidesBackButton_) return;
  changeProperty("hidesBackButton", [&] { hidesBackButton_ = hides; });
}

void NavigationItem::setLeftItemsSupplementBackButton(bool supplements) {
  if (supplements == leftItemsSupplementBackButton_) return;
  changeProperty("leftItemsSupplementBackButton", [&] { leftItemsSupplementBackButton_ = supplements; });
}

}  // namespace platform::ui
