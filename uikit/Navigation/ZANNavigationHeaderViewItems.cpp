// The navigation header's title and bar views, built from the screen's navigation item and refreshed
// one bar button item at a time.
#include "uikit/Navigation/ZANNavigationHeaderView.h"

#include <algorithm>

#include "uikit/Core/ZANUIBarButtonItem.h"
#include "uikit/Navigation/ZANBackButtonItem.h"
#include "uikit/Navigation/ZANNavigationBarButton.h"
#include "uikit/Navigation/ZANNavigationItemViews.h"
#include "uikit/Navigation/ZANResourcesNavigation.h"

using platform::ui::BarButtonItem;
using platform::ui::Color;
using platform::ui::kControlStateNormal;
using platform::ui::Label;
using platform::ui::NavigationItem;
using platform::ui::View;

namespace {

// Keeps a view the item carries with the item, leaving a placeholder in its public property.
void takeOverCustomView(BarButtonItem& item) {
  const auto& view = item.customView();
  // A placeholder means the view was already taken. Skipping it keeps the placeholder from
  // replacing the kept view, so repeated calls change nothing.
  if (!view || dynamic_cast<ZANSandbagView*>(view.get())) return;
  zan_setCustomView(item, view);
  item.setCustomView(std::make_shared<ZANSandbagView>());
}

void takeOverTitleView(NavigationItem& item) {
  const auto& view = item.titleView();
  if (!view) {
    // Clears the kept title view, so one from an earlier item cannot come back.
    zan_setTitleView(item, nullptr);
    return;
  }
  if (dynamic_cast<ZANSandbagView*>(view.get())) return;
  zan_setTitleView(item, view);
  item.setTitleView(std::make_shared<ZANSandbagView>());
}

// Each state's look from the item: its title with the state's text attributes, and its background
// image for the default bar metrics. A title gone since leaves no styled copy of the old one.
void applyPerStateAppearance(ZANNavigationBarButton& button, const BarButtonItem& item) {
  using namespace platform::ui;
  // A state whose attributes are unset or empty is left as it is.
  for (ControlState state : {kControlStateNormal, kControlStateHighlighted, kControlStateDisabled}) {
    const auto attributes = item.titleTextAttributes(state);
    if (attributes && *attributes != TextAttributes{})
      button.setAttributedTitle(item.title() ? std::optional(AttributedString(*item.title(), *attributes)) : std::nullopt,
                                state);
    // Set only when present; an image set earlier for the state stays.
    if (auto background = item.backgroundImage(state, BarMetrics::Default))
      button.setBackgroundImage(std::move(background), state);
  }
}

}  // namespace

// Removes every title and bar view and empties the lists, so an item without bar items leaves none
// behind.
void ZANNavigationHeaderView::removeTitleAndBarViews() {
  if (titleLabel_) titleLabel_->removeFromSuperview();
  if (titleView_) titleView_->removeFromSuperview();
  for (const auto& view : leftBarViews_) view->removeFromSuperview();
  for (const auto& view : rightBarViews_) view->removeFromSuperview();
  titleLabel_ = nullptr;
  titleView_ = nullptr;
  leftBarViews_.clear();
  rightBarViews_.clear();
}

void ZANNavigationHeaderView::updateViewWithNavigationItem(const std::shared_ptr<NavigationItem>& item) {
  // The title view is taken over before the old views go, so zan_titleView below finds it.
  if (item) takeOverTitleView(*item);
  removeTitleAndBarViews();
  // A null item leaves the header with no title and no bar views.
  if (!item) {
    setNeedsLayout();
    return;
  }

  // An unset or empty title makes no label.
  if (item->title() && !item->title()->empty()) {
    titleLabel_ = std::make_shared<Label>();
    titleLabel_->setTextAlignment(platform::ui::TextAlignment::Left);
    titleLabel_->setBackgroundColor(Color::clear());
    titleLabel_->setFont(navigationBarTitle(*ZANResources::sharedInstance()));
    titleLabel_->setTextColor(style_->headerTitleTintColor());
    applyTitleShrinking(*titleLabel_);
    addSubview(titleLabel_);
    titleLabel_->setText(item->title());
    titleLabel_->setAccessibilityTraits(titleLabel_->accessibilityTraits() | platform::ui::kAccessibilityTraitHeader);
    titleLabel_->setAccessibilityLabel(item->accessibilityLabel());
  }
  // A title view, when the item has one, replaces the label just built.
  if (auto titleView = zan_titleView(*item)) {
    titleView_ = titleView;
    addSubview(titleView_);
    if (titleLabel_) {
      titleLabel_->removeFromSuperview();
      titleLabel_ = nullptr;
    }
  }

  // Both lists are rebuilt when either has items; otherwise both stay empty from the removal
  // above.
  if (!item->leftBarButtonItems().empty() || !item->rightBarButtonItems().empty()) {
    leftBarViews_ = viewsFromBarButtonItems(item->leftBarButtonItems());
    rightBarViews_ = viewsFromBarButtonItems(item->rightBarButtonItems());
  }
  const auto& firstLeft = item->leftBarButtonItem();
  if (firstLeft && dynamic_cast<ZANBackButtonItem*>(firstLeft.get()) && !leftBarViews_.empty()) {
    // The first left view is shown or hidden following the item's hidesBackButton.
    leftBarViews_.front()->setHidden(item->hidesBackButton());
  }
  setNeedsLayout();
}

ZANNavigationHeaderView::Views ZANNavigationHeaderView::viewsFromBarButtonItems(
    const platform::ui::BarButtonItems& items) {
  Views views;
  views.reserve(items.size());
  for (const auto& item : items) {
    // A null entry makes no view.
    if (!item) continue;
    auto view = viewForBarButtonItem(*item);
    view->setTag(item->tag());
    // Sized to its content first; a positive item width then replaces the fitted width, while 0 or
    // less keeps it.
    view->sizeToFit();
    if (item->width() > 0) {
      auto frame = view->frame();
      frame.size.width = item->width();
      view->setFrame(frame);
    }
    addSubview(view);
    views.push_back(std::move(view));
  }
  return views;
}

std::shared_ptr<View> ZANNavigationHeaderView::viewForBarButtonItem(BarButtonItem& item) {
  takeOverCustomView(item);
  // An item with a view of its own gets a container around that view; every other item gets a
  // button.
  if (auto custom = zan_customView(item)) return ZANNavigationCustomBarButtonContainer::make(custom);

  auto button = ZANNavigationBarButton::make();
  button->setExclusiveTouch(true);
  if (item.title()) button->setTitle(item.title(), kControlStateNormal);
  if (item.image()) button->setImage(item.image(), kControlStateNormal);
  // The item's tint wins, and the style's icon tint is the fallback.
  button->setTintColor(item.tintColor() ? item.tintColor() : std::optional<Color>(style_->headerIconTintColor()));
  button->titleLabel()->setFont(navigationBarButtonTitle(*ZANResources::sharedInstance()));
  button->setCustomTitleColor(style_->headerIconTintColor());
  applyPerStateAppearance(*button, item);
  // The item runs its own action against its own (weakly held) target.
  std::weak_ptr<platform::ui::ObservableObject> weakItem = item.weak_from_this();
  button->addTarget(
      nullptr,
      [weakItem](platform::ui::Control&, const platform::ui::Event*) {
        if (auto held = std::static_pointer_cast<BarButtonItem>(weakItem.lock())) held->sendAction();
      },
      platform::ui::kControlEventTouchUpInside);
  // Only kit items carry layout insets.
  if (auto* kitItem = dynamic_cast<ZANUIBarButtonItem*>(&item)) button->setLayoutInsets(kitItem->layoutInsets());
  button->setEnabled(item.isEnabled());
  button->setAccessibilityLabel(item.accessibilityLabel());
  button->setAccessibilityHint(item.accessibilityHint());
  button->setAccessibilityValue(item.accessibilityValue());
  button->setAccessibilityIdentifier(item.accessibilityIdentifier());
  return button;
}

void ZANNavigationHeaderView::updateBarButtonItem(const std::shared_ptr<BarButtonItem>& item,
                                                  const std::shared_ptr<NavigationItem>& navigationItem,
                                                  const std::string& keyPath) {
  // With a null item or navigation item, or no bar items at all, nothing changes and no layout is
  // requested.
  if (!item || !navigationItem) return;
  const auto& left = navigationItem->leftBarButtonItems();
  const auto& right = navigationItem->rightBarButtonItems();
  if (left.empty() && right.empty()) return;

  // The view is the one at the item's index; an index the bar views do not reach (the lists
  // changed since the last full update) refreshes nothing.
  const Views* views = &leftBarViews_;
  // The left list is searched first, so an item in both lists resolves to its left view.
  auto found = std::find(left.begin(), left.end(), item);
  std::size_t index = static_cast<std::size_t>(found - left.begin());
  if (found == left.end()) {
    views = &rightBarViews_;
    found = std::find(right.begin(), right.end(), item);
    index = static_cast<std::size_t>(found - right.begin());
    if (found == right.end()) views = nullptr;
  }
  if (views && index < views->size()) refreshBarView(*(*views)[index], *item, keyPath);
  setNeedsLayout();
}

void ZANNavigationHeaderView::refreshBarView(View& view, BarButtonItem& item, const std::string& keyPath) {
  // A container reacts only to customView; every other key path leaves it as it is.
  if (auto* container = dynamic_cast<ZANNavigationCustomBarButtonContainer*>(&view)) {
    if (keyPath == "customView") {
      takeOverCustomView(item);
      // If the item no longer has a view of its own, the container keeps its old one.
      if (auto custom = zan_customView(item)) container->setCustomView(custom);
    }
    return;
  }
  auto* button = dynamic_cast<ZANNavigationBarButton*>(&view);
  // A view that is neither a container nor a button is left alone.
  if (!button) return;
  // Key paths not listed below change nothing here, though the caller still requests layout.
  if (keyPath == "enabled") {
    button->setEnabled(item.isEnabled());
  } else if (keyPath == "image") {
    button->setImage(item.image(), kControlStateNormal);
  } else if (keyPath == "title") {
    button->setTitle(item.title(), kControlStateNormal);
    // A new title also reapplies each state's attributed title, so no state keeps the old text.
    applyPerStateAppearance(*button, item);
  } else if (keyPath == "accessibilityLabel") {
    button->setAccessibilityLabel(item.accessibilityLabel());
  } else if (keyPath == "accessibilityValue") {
    button->setAccessibilityValue(item.accessibilityValue());
  }
}
