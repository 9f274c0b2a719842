// The older header bar's buttons: the views made for bar button items, their insets, replacing a
// side's buttons with a fade, the changes of one item's keys, and the title updates that the view
// controller wrapper forwards.
#include <algorithm>
#include <cmath>

#include "platform/ui/animation/view_animation.h"
#include "uikit/UINavigation/ZANResourcesUINavigation.h"
#include "uikit/UINavigation/ZANUINavigationHeaderCustomView.h"
#include "uikit/UINavigation/ZANUINavigationHeaderView.h"

using platform::ui::AttributedString;
using platform::ui::BarButtonItem;
using platform::ui::BarButtonItems;
using platform::ui::Button;
using platform::ui::ControlState;
using platform::ui::EdgeInsets;
using platform::ui::PropertyValue;
using platform::ui::Rect;
using platform::ui::Size;
using platform::ui::UiImage;
using platform::ui::View;

namespace {

// Every font, colour and background lookup in this file goes through this reference to the shared
// resources instance.
const ZANResources& buttonResources() { return *ZANResources::sharedInstance(); }

// This is the duration passed to ViewAnimation::animate when replaceBarButtons fades one set of
// buttons out and the next set in.
constexpr double kReplaceFadeDuration = 0.2;
// The states whose background images a titled button gets: normal, highlighted, disabled,
// selected and selected-highlighted.
constexpr ControlState kBackgroundStates[] = {0, 1, 2, 4, 5};
// The states whose titles follow the normal state's, and that take the item's own look.
constexpr ControlState kTitleStates[] = {0, 1, 2};

// The test is true only for an engaged, non-empty string, so nullopt and "" both count as no text.
// It decides whether a button gets backgrounds and which insets it gets, and which of two titles
// the label shows.
bool hasText(const std::optional<std::string>& text) { return text && !text->empty(); }

}  // namespace

// --- Views for items -----------------------------------------------------------------------------

std::shared_ptr<View> ZANUINavigationHeaderView::viewFromBarButtonItem(const std::shared_ptr<BarButtonItem>& item) {
  // A null item gives no view, and viewsFromBarButtonItems skips it.
  if (!item) return nullptr;
  // An item with a custom view is wrapped in a ZANUINavigationHeaderCustomView host instead of a
  // header button. The title, image, target and accessibility setup below never reaches it.
  if (item->customView()) {
    auto host = ZANUINavigationHeaderCustomView::make(item->customView());
    // When the custom view is itself a Button, it gets content insets of 10 on each side. The host
    // is returned either way.
    if (auto button = std::dynamic_pointer_cast<Button>(item->customView()))
      button->setContentEdgeInsets(EdgeInsets{0, 10, 0, 10});
    return host;
  }
  // The item's title and image are set only when present, and only for the normal state. The other
  // states fall back to it.
  auto button = std::make_shared<ZANUINavigationHeaderButton>();
  button->setExclusiveTouch(true);
  if (item->title()) button->setTitle(item->title(), platform::ui::kControlStateNormal);
  if (item->image()) button->setImage(item->image(), platform::ui::kControlStateNormal);
  button->titleLabel()->setFont(uinavigationFontForNavigationBarButtonTitle(buttonResources()));
  button->setTitleColor(uinavigationColorForNavigationBarButtonTitle(buttonResources()), platform::ui::kControlStateNormal);
  // Backgrounds are set only when the title just set is non-empty, so an image-only button has
  // none. updateContentInsetsForHeaderButton tests the same condition when it chooses background
  // insets.
  if (hasText(button->currentTitle())) {
    for (ControlState state : kBackgroundStates)
      button->setBackgroundImage(uinavigationImageForNavigationBarButtonBackgroundWithState(buttonResources(), state), state);
  }
  // This runs after the resource defaults, so the item's own per-state background images and title
  // attributes for the default metrics win where it has them.
  updateButton(*button, *item, platform::ui::BarMetrics::Default);
  // The target holds the item weakly, so the button never keeps its item alive. A tap after the
  // item is gone does nothing.
  std::weak_ptr<BarButtonItem> weakItem = item;
  button->addTarget(nullptr, [weakItem](platform::ui::Control&, const platform::ui::Event*) {
    if (auto strong = weakItem.lock()) strong->sendAction();
  }, platform::ui::kControlEventTouchUpInside);
  button->setEnabled(item->isEnabled());
  button->setAccessibilityLabel(item->accessibilityLabel());
  button->setAccessibilityHint(item->accessibilityHint());
  button->setAccessibilityIdentifier(item->accessibilityIdentifier());
  return button;
}

// Each non-null item becomes a view carrying the item's tag, sized to fit; null items are skipped.
// A positive item width overrides the fitted width: width 60 sets the frame width to 60, while
// width 0 keeps the fitted width.
ZANUINavigationHeaderView::Views ZANUINavigationHeaderView::viewsFromBarButtonItems(const BarButtonItems& items) {
  Views views;
  for (const auto& item : items) {
    auto view = viewFromBarButtonItem(item);
    if (!view) continue;
    view->setTag(item->tag());
    view->sizeToFit();
    if (item->width() > 0) {
      Rect frame = view->frame();
      frame.size.width = item->width();
      view->setFrame(frame);
    }
    // Without a container the views are still returned, but with no superview.
    if (containerView_) containerView_->addSubview(view);
    views.push_back(std::move(view));
  }
  return views;
}

// There are three cases: a non-empty title, otherwise an image, otherwise neither. The layout
// passes call this for every header button on a side, with isEdgeMost true for the first one.
void ZANUINavigationHeaderView::updateContentInsetsForHeaderButton(ZANUINavigationHeaderButton& button, bool isEdgeMost,
                                                                   bool isLeft) {
  if (hasText(button.currentTitle())) {
    // A titled button's content insets are fixed. Its background is inset 5 at top and bottom in
    // landscape and 10 otherwise.
    const double v = platform::ui::isLandscape(interfaceOrientation_) ? 5 : 10;
    button.setContentEdgeInsets(EdgeInsets{1, 23, 1, 23});
    button.setBackgroundEdgeInsets(EdgeInsets{v, 10, v, 10});
  } else if (auto image = button.currentImage()) {
    // This centres the image vertically: a 44-high container and a 24-high image give floor(20 /
    // 2) = 10 at top and bottom. An image taller than the container gives a negative inset.
    const double v = std::floor((heightForContainer() - image->size().height) / 2);
    // 10 towards the screen's edge, 15 towards the title.
    if (isEdgeMost) {
      // The first button on a side gets 15 on both sides.
      button.setContentEdgeInsets(EdgeInsets{v, 15, v, 15});
    } else {
      button.setContentEdgeInsets(isLeft ? EdgeInsets{v, 10, v, 15} : EdgeInsets{v, 15, v, 10});
    }
    button.setBackgroundEdgeInsets(EdgeInsets{});
  } else {
    // A button showing neither title nor image loses all insets, so a button whose title became
    // empty also drops the titled padding.
    button.setContentEdgeInsets(EdgeInsets{});
    button.setBackgroundEdgeInsets(EdgeInsets{});
  }
}

// Every state in kTitleStates gets the item's look for the given metrics. viewFromBarButtonItem
// always passes the default metrics.
void ZANUINavigationHeaderView::updateButton(Button& button, const BarButtonItem& item, platform::ui::BarMetrics barMetrics) {
  for (ControlState state : kTitleStates) updateButton(button, item, state, barMetrics);
}

void ZANUINavigationHeaderView::updateButton(Button& button, const BarButtonItem& item, ControlState state,
                                             platform::ui::BarMetrics barMetrics) {
  // Empty attributes leave the state's title as it is.
  const auto attributes = item.titleTextAttributes(state);
  // The attributed title is built from the item's plain title, with "" when it has none, and it
  // replaces that state's title.
  if (attributes && *attributes != platform::ui::TextAttributes{})
    button.setAttributedTitle(AttributedString(item.title().value_or(""), *attributes), state);
  // A background is replaced only when the item has one for this state and these metrics.
  // Otherwise the resource image set in viewFromBarButtonItem stays.
  if (auto background = item.backgroundImage(state, barMetrics)) button.setBackgroundImage(std::move(background), state);
}

// After a plain title change, each state's attributed title is rebuilt with the new normal title,
// keeping the attributes of its first character. A bold "Done" retitled "Save" becomes a bold
// "Save". States without an attributed title are skipped.
void ZANUINavigationHeaderView::refreshButtonTitle(Button& button) {
  const auto normal = button.title(platform::ui::kControlStateNormal);
  for (ControlState state : kTitleStates) {
    auto attributed = button.attributedTitle(state);
    if (!attributed) continue;
    // An empty attributed string has no first character to read attributes from, so it gets
    // default attributes.
    const auto attributes = attributed->string().empty() ? platform::ui::TextAttributes{} : attributed->attributesAt(0);
    button.setAttributedTitle(AttributedString(normal.value_or(""), attributes), state);
  }
}

// Every view in the list is dereferenced, so the list must hold no null views.
void ZANUINavigationHeaderView::setAlpha(double alpha, const Views& views) {
  for (const auto& view : views) view->setAlpha(alpha);
}

// --- Replacing a side's buttons ----------------------------------------------------------------------

ZANUINavigationHeaderView::Views ZANUINavigationHeaderView::replaceBarButtons(const Views& buttons,
                                                                              const BarButtonItems& items,
                                                                              bool animated) {
  // If any item is null, none of them get views: the side becomes empty and its old buttons fade
  // out. An empty list also gives no views.
  const bool allItems = std::all_of(items.begin(), items.end(), [](const auto& item) { return item != nullptr; });
  Views added = viewsFromBarButtonItems(allItems ? items : BarButtonItems{});
  // New views start invisible so that the step fades them in. setNeedsLayout asks for them to be
  // positioned.
  setAlpha(0, added);
  setNeedsLayout();
  auto step = [buttons, added] {
    setAlpha(0, buttons);
    setAlpha(1, added);
  };
  // The completion ignores whether the fade finished, and removes every old view that is not also
  // in the new list.
  auto done = [buttons, added](bool) {
    for (const auto& old : buttons)
      if (std::find(added.begin(), added.end(), old) == added.end()) old->removeFromSuperview();
  };
  // kBeginFromCurrentState lets a replacement that interrupts another fade start from the current
  // alpha values. Without animation the step and the completion run at once, so the old views are
  // gone before this returns.
  if (animated) {
    platform::ui::ViewAnimation::animate(kReplaceFadeDuration, 0,
                                         platform::ui::view_animation_option::kBeginFromCurrentState, step, done);
  } else {
    step();
    done(true);
  }
  return added;
}

// The stored list switches to the new views at once, while the old ones may still be fading and
// are no longer tracked.
void ZANUINavigationHeaderView::setLeftBarButtonItems(const BarButtonItems& items, bool animated) {
  leftBarButtons_ = replaceBarButtons(leftBarButtons_, items, animated);
}

void ZANUINavigationHeaderView::setRightBarButtonItems(const BarButtonItems& items, bool animated) {
  rightBarButtons_ = replaceBarButtons(rightBarButtons_, items, animated);
}

// --- Changes of one item -------------------------------------------------------------------------------

void ZANUINavigationHeaderView::leftBarButtonItemAtIndex(std::size_t index, const PropertyValue& object,
                                                         const std::optional<std::string>& changedKey) {
  // The index counts the views on this side.
  barButtonItemAtIndex(leftBarButtons_, index, object, changedKey);
}

void ZANUINavigationHeaderView::rightBarButtonItemAtIndex(std::size_t index, const PropertyValue& object,
                                                          const std::optional<std::string>& changedKey) {
  barButtonItemAtIndex(rightBarButtons_, index, object, changedKey);
}

void ZANUINavigationHeaderView::barButtonItemAtIndex(const Views& views, std::size_t index, const PropertyValue& object,
                                                     const std::optional<std::string>& changedKey) {
  // The change is ignored when the value is null, when there is no key, or when the index is past
  // the side's views, such as index 2 with two buttons.
  if (object.isNull() || !changedKey || index >= views.size()) return;
  updateBarButton(views[index], object, *changedKey);
}

void ZANUINavigationHeaderView::updateBarButton(const std::shared_ptr<View>& view, const PropertyValue& object,
                                                const std::string& key) {
  // For a custom-view host, only the custom-view key changes anything, and only when the value
  // holds a View pointer. Any key still triggers a layout.
  if (auto host = std::dynamic_pointer_cast<ZANUINavigationHeaderCustomView>(view)) {
    if (key == kKeyPathBarButtonCustomView) {
      if (const auto* custom = object.as<std::shared_ptr<View>>()) host->setCustomView(*custom);
    }
    setNeedsLayout();
    return;
  }
  // Views that are neither a host nor a header button are ignored, and no layout is requested for
  // them.
  auto button = std::dynamic_pointer_cast<ZANUINavigationHeaderButton>(view);
  if (!button) return;
  const auto& json = object.json();
  // The enabled key accepts a bool or a number, with any non-zero number enabling: 0.0 disables
  // and 1 enables. Other JSON types are ignored.
  if (key == kKeyPathBarButtonEnabled && (json.isBool() || json.isNumber())) {
    button->setEnabled(json.isBool() ? *json.boolValue() : *json.doubleValue() != 0);
  } else if (key == kKeyPathBarButtonImage) {
    if (const auto* image = object.as<UiImage>()) button->setImage(*image, platform::ui::kControlStateNormal);
  } else if (key == kKeyPathBarButtonTitle && json.isString()) {
    button->setTitle(*json.string(), platform::ui::kControlStateNormal);
    refreshButtonTitle(*button);
  }
  setNeedsLayout();
}

// --- Titles --------------------------------------------------------------------------------------

void ZANUINavigationHeaderView::viewControllerDidUpdateTitle(const std::optional<std::string>& title,
                                                             const std::optional<std::string>& navigationItemTitle) {
  // The wrapper's title wins over the navigation item's title. When both are empty the label keeps
  // its current text, which updateWithTitle clears beforehand.
  if (titleLabel_) {
    if (hasText(title)) {
      titleLabel_->setText(title);
    } else if (hasText(navigationItemTitle)) {
      titleLabel_->setText(navigationItemTitle);
    }
  }
  // Layout waits during a title transition; didTransitionToHeaderView clears the flag and requests
  // it.
  if (!performingTitleTransition_) setNeedsLayout();
}

void ZANUINavigationHeaderView::viewControllerDidUpdateTitleView(const std::shared_ptr<View>& titleView) {
  setTitleView(titleView);
  // setTitleView runs even for nullptr, but a layout is requested only for a real title view.
  if (titleView && !performingTitleTransition_) setNeedsLayout();
}

void ZANUINavigationHeaderView::updateWithTitle(const std::optional<std::string>& title,
                                                const std::shared_ptr<platform::ui::NavigationItem>& navigationItem) {
  // The label is cleared first so that empty titles leave it blank. The old buttons are removed
  // without a fade, then the titles are applied and both sides are rebuilt from the navigation
  // item, or made empty when there is none.
  if (titleLabel_) titleLabel_->setText(std::nullopt);
  for (const auto& view : leftBarButtons_) view->removeFromSuperview();
  for (const auto& view : rightBarButtons_) view->removeFromSuperview();
  viewControllerDidUpdateTitle(title, navigationItem ? navigationItem->title() : std::nullopt);
  viewControllerDidUpdateTitleView(navigationItem ? navigationItem->titleView() : nullptr);
  leftBarButtons_ = viewsFromBarButtonItems(navigationItem ? navigationItem->leftBarButtonItems() : BarButtonItems{});
  rightBarButtons_ = viewsFromBarButtonItems(navigationItem ? navigationItem->rightBarButtonItems() : BarButtonItems{});
  setNeedsLayout();
}
