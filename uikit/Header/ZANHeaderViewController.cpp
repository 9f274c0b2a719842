// The header view controller: its parts, its content and the forwarding of the content's
// configuration, and its appearance.
#include "uikit/Header/ZANHeaderViewController.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "fetcher/NFKLogger.h"
#include "platform/base/assert.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/ui/accessibility/accessibility_bus.h"
#include "platform/ui/controller/state_restoration.h"
#include "platform/ui/navigation/navigation_controller.h"
#include "uikit/Header/ZANHeaderBackItems.h"
#include "uikit/Header/ZANHeaderViewControllerItem.h"
#include "uikit/KVO/ZANKVOForwarding.h"

using platform::ui::Color;
using platform::ui::PropertyValue;
using platform::ui::Rect;
using platform::ui::View;
using platform::ui::ViewController;

namespace {

// A value that does not hold a view becomes nullptr, so the setters that use it clear their view.
std::shared_ptr<View> viewOf(const PropertyValue& value) {
  auto* view = value.as<std::shared_ptr<View>>();
  return view ? *view : nullptr;
}

// A value that does not hold a view list becomes nullopt, which the setters treat as no views.
std::optional<ZANViews> viewsOf(const PropertyValue& value) {
  auto* views = value.as<ZANViews>();
  return views ? std::optional<ZANViews>(*views) : std::nullopt;
}

}  // namespace

// Installs the flexible header and its navigation view before setting the content, because
// setContentViewController uses headerView() and navigationBar(). The layout delegate is set to
// the new controller itself.
std::shared_ptr<ZANHeaderViewController> ZANHeaderViewController::make(const std::shared_ptr<ViewController>& content) {
  auto controller = std::make_shared<ZANHeaderViewController>();
  ZANHeaderNavigationViewAddToParent(*controller);
  controller->headerViewController_->setLayoutDelegate(
      std::static_pointer_cast<PVXFlexibleHeaderViewLayoutDelegate>(controller));
  controller->setContentViewController(content);
  return controller;
}

ZANHeaderViewController::ZANHeaderViewController() {
  // Scroll insets are not adjusted automatically here; the content's own frame decides its layout.
  setAutomaticallyAdjustsScrollViewInsets(false);
  // Declares the forwarded keys this controller handles itself. When a value is absent or of the
  // wrong type, each setter falls back: statusBarStyle to -1, headerViewInFrontOfContent to true,
  // floatingActionButtonMargin to 0, showsOnlyContentViews to false, and views to none.
  declareProperty("tintColor", [this] { return tintColor_ ? PropertyValue::of(*tintColor_) : PropertyValue(); },
                  [this](const PropertyValue& v) {
                    auto* color = v.as<Color>();
                    setTintColor(color ? std::optional<Color>(*color) : std::nullopt);
                  });
  declareProperty("statusBarStyle", [this] { return PropertyValue(statusBarStyle_); },
                  [this](const PropertyValue& v) { setStatusBarStyle(v.json().int64().value_or(-1)); });
  declareProperty("headerViewInFrontOfContent", [this] { return PropertyValue(headerViewInFrontOfContent_); },
                  [this](const PropertyValue& v) { setHeaderViewInFrontOfContent(v.json().boolValue().value_or(true)); });
  declareProperty("bottomBar", [this] { auto bar = bottomBar(); return bar ? PropertyValue::of(bar) : PropertyValue(); },
                  [this](const PropertyValue& v) { setBottomBar(viewOf(v)); });
  declareProperty("floatingActionButton",
                  [this] { return floatingActionButton_ ? PropertyValue::of(floatingActionButton_) : PropertyValue(); },
                  [this](const PropertyValue& v) { setFloatingActionButton(viewOf(v)); });
  declareProperty("floatingActionButtonMargin", [this] { return PropertyValue(floatingActionButtonMargin_); },
                  [this](const PropertyValue& v) { setFloatingActionButtonMargin(v.json().doubleValue().value_or(0)); });
  declareProperty("contentViews", [this] { return contentViews_ ? PropertyValue::of(*contentViews_) : PropertyValue(); },
                  [this](const PropertyValue& v) { setContentViews(viewsOf(v)); });
  declareProperty("showsOnlyContentViews", [this] { return PropertyValue(showsOnlyContentViews_); },
                  [this](const PropertyValue& v) { setShowsOnlyContentViews(v.json().boolValue().value_or(false)); });
  declareProperty("touchForwardingViews",
                  [this] { return touchForwardingViews_ ? PropertyValue::of(*touchForwardingViews_) : PropertyValue(); },
                  [this](const PropertyValue& v) { setTouchForwardingViews(viewsOf(v)); });
}

// Stops the content configuration forwarding to this controller, but only when the content already
// has a configuration, so none is created during destruction.
ZANHeaderViewController::~ZANHeaderViewController() {
  if (contentViewController_ && zan_hasHeaderConfig(*contentViewController_))
    zan_kvoForwarder(*zan_headerConfig(*contentViewController_))->stopForwardingTo(*this);
}

std::string ZANHeaderViewController::contentClassName() const {
  // "nil" stands for no content, both in logs and in state.
  if (!contentViewController_) return "nil";
  const ViewController& content = *contentViewController_;
  const char* mangled = typeid(content).name();
  int status = 0;
  // __cxa_demangle returns a malloc'd buffer on success and reports status 0. Otherwise the
  // mangled name is used. std::free(nullptr) does nothing, so freeing is fine on both paths.
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : mangled;
  std::free(demangled);
  return name;
}

// --- Content ----------------------------------------------------------------------------------

void ZANHeaderViewController::setContentViewController(const std::shared_ptr<ViewController>& content) {
  // Setting the same content, including null again, changes nothing.
  if (content == contentViewController_) return;
  // The old content gets back its original back item and is removed in the usual containment
  // order: willMove to nil, view removal, then removal from its parent. Forwarding stops while
  // contentViewController_ still points at the old content, because stopForwarding reads that
  // field.
  if (auto old = contentViewController_) {
    old->navigationItem()->setBackBarButtonItem(originalBackButtonItem_);
    old->willMoveToParentViewController(nullptr);
    if (old->isViewLoaded()) old->view()->removeFromSuperview();
    old->removeFromParentViewController();
    zan_setFlexibleHeader(*old, nullptr);
    stopForwardingContentKVONotifications();
  }
  contentViewController_ = content;
  if (!content) return;
  // Whether the content observes flexible header layout is checked once here and cached.
  contentViewControllerReceivesFlexibleHeaderEvents_ = dynamic_cast<ZANFlexibleHeaderLayoutObserving*>(content.get()) != nullptr;
  // Assigned directly rather than through setHeaderViewInFrontOfContent, so the setter's
  // loaded-view assertion does not apply when content is swapped.
  headerViewInFrontOfContent_ = zan_headerConfig(*content)->headerViewInFrontOfContent();
  // Saved so the item can be put back when the content leaves, or when the back button is hidden.
  originalBackButtonItem_ = content->navigationItem()->backBarButtonItem();
  updateBackButton();
  zan_setFlexibleHeader(*content, headerView());
  addChildViewController(content);
  if (isViewLoaded()) {
    // The content's view goes below the header view, so the header stays on top. If the view is
    // not loaded yet, only the child controller link is made here.
    view()->insertSubviewBelow(content->view(), headerView().get());
    content->view()->setFrame(contentFrame());
    content->didMoveToParentViewController(sharedFromThis());
  }
  // Must come after contentViewController_ is set, because forwarding reads it.
  startForwardingContentKVONotifications();
  if (isViewLoaded()) updateAccessibility();
}

void ZANHeaderViewController::startForwardingContentKVONotifications() {
  // The navigation bar follows the content's navigation item, and the item's maximum title scale
  // key goes to the bar. Every forwarding key of the content configuration is sent to this
  // controller, where the declared properties and setValueForUndefinedKey take it.
  auto item = contentViewController_->navigationItem();
  navigationBar()->observeNavigationItem(item);
  zan_kvoForwarder(*item)->forwardKeyPath(kZANMaximumTitleScaleFactorKey, navigationBar()->keyValueTarget());
  zan_kvoForwarder(*zan_headerConfig(*contentViewController_))
      ->forwardKeyPaths(ZANHeaderConfigurationForwardingKeyPaths(), sharedFromThis());
}

void ZANHeaderViewController::stopForwardingContentKVONotifications() {
  navigationBar()->unobserveNavigationItem();
  // Guarded so a call with no content only unobserves the navigation bar.
  if (contentViewController_) zan_kvoForwarder(*zan_headerConfig(*contentViewController_))->stopForwardingTo(*this);
}

// --- Forwarded keys -----------------------------------------------------------------------------

void ZANHeaderViewController::setValueForUndefinedKey(const PropertyValue& value, std::string_view key) {
  // Keys outside the forwarding list go to the base class. Listed keys that match no branch below,
  // such as contentViews, do nothing here.
  const auto& keys = ZANHeaderConfigurationForwardingKeyPaths();
  if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
    ViewController::setValueForUndefinedKey(value, key);
    return;
  }
  auto& header = *headerView();
  if (key == "behavior") {
    std::int64_t behavior = value.json().int64().value_or(0);
    // A header behind the content accepts only behaviour 0. For example, a request for 1 is logged
    // and becomes 0.
    if (!headerViewInFrontOfContent_ && behavior != 0) {
      NFKLogger::sharedLogger()->logError(
          "Invalid flexible header behavior requested for the content view controller %@ due to %@ being enabled, "
          "please use the fixed behavior.",
          contentClassName(), std::string("headerViewInFrontOfContent"));
      behavior = 0;
    }
    header.setBehavior(behavior);
  } else if (key == "trackingScrollView") {
    auto* scrollView = value.as<std::shared_ptr<platform::ui::ScrollView>>();
    std::shared_ptr<platform::ui::ScrollView> tracked = scrollView ? *scrollView : nullptr;
    // A header behind the content does not track scrolling, so any scroll view given is logged and
    // replaced by null.
    if (!headerViewInFrontOfContent_ && tracked) {
      NFKLogger::sharedLogger()->logError("Tracking scroll view will be ignored due to %@ being enabled on %@.",
                                          std::string("headerViewInFrontOfContent"), contentClassName());
      tracked = nullptr;
    }
    header.setTrackingScrollView(tracked);
  } else if (key == "minimumHeight") {
    // A value with no number keeps the header's current height rather than setting 0.
    header.setMinimumHeight(value.json().doubleValue().value_or(header.minimumHeight()));
  } else if (key == "maximumHeight") {
    header.setMaximumHeight(value.json().doubleValue().value_or(header.maximumHeight()));
  } else if (key == "canOverExtend") {
    header.setCanOverExtend(value.json().boolValue().value_or(true));
  } else if (key == "visibleShadowOpacity") {
    // The fallbacks of true and 0.4 match the configuration's defaults.
    header.setVisibleShadowOpacity(static_cast<float>(value.json().doubleValue().value_or(0.4f)));
  } else if (key == "trackingScrollViewIsBeingScrubbed") {
    header.setTrackingScrollViewIsBeingScrubbed(value.json().boolValue().value_or(false));
  } else if (key == "inFrontOfInfiniteContent") {
    header.setInFrontOfInfiniteContent(value.json().boolValue().value_or(false));
  } else if (key == "sharedWithManyScrollViews") {
    header.setSharedWithManyScrollViews(value.json().boolValue().value_or(false));
  } else if (key == "contentView") {
    // No view named: the header keeps its own content view, to which hosts add their views.
    if (auto view = viewOf(value)) header.setContentView(view);
  } else if (key == "backgroundColor") {
    auto* color = value.as<Color>();
    header.setBackgroundColor(color ? std::optional<Color>(*color) : std::nullopt);
    setNeedsStatusBarAppearanceUpdate();
  }
}

void ZANHeaderViewController::setHeaderViewInFrontOfContent(bool inFront) {
  if (inFront == headerViewInFrontOfContent_) return;
  // Changing the value is allowed only before the view loads; setting the same value is always
  // accepted.
  PLATFORM_ASSERT(!isViewLoaded(), "Cannot change headerViewInFrontOfContent after the ZANHeaderViewController's view "
                                   "has been loaded and/or presented.");
  headerViewInFrontOfContent_ = inFront;
}

void ZANHeaderViewController::setTintColor(std::optional<Color> color) {
  if (color == tintColor_) return;
  tintColor_ = color;
  // nullopt is passed on as well, so the header, the bar tint and the bar button titles are all
  // cleared together.
  headerView()->setTintColor(color);
  navigationBar()->setTintColor(color);
  navigationBar()->setBarButtonTitleColor(color);
}

void ZANHeaderViewController::setStatusBarStyle(std::int64_t style) {
  if (style == statusBarStyle_) return;
  statusBarStyle_ = style;
  setNeedsStatusBarAppearanceUpdate();
}

void ZANHeaderViewController::setContentViews(std::optional<ZANViews> views) {
  if (views == contentViews_) return;
  // The old views are taken out of whatever superview they are in before the new list replaces
  // them; nullopt just removes them.
  if (contentViews_)
    for (const auto& view : *contentViews_) view->removeFromSuperview();
  contentViews_ = std::move(views);
  if (!contentViews_) return;
  auto& header = *headerView();
  for (const auto& view : *contentViews_) {
    view->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth | platform::ui::kAutoresizingFlexibleHeight);
    view->setFrame(header.bounds());
    // Each view fills the header, resizes with it and sits below the navigation view, so the bars
    // stay above it.
    header.insertSubviewBelow(view, headerNavigationView_.get());
  }
}

void ZANHeaderViewController::setTouchForwardingViews(std::optional<ZANViews> views) {
  if (views == touchForwardingViews_) return;
  auto& header = *headerView();
  if (touchForwardingViews_)
    for (const auto& view : *touchForwardingViews_) header.stopForwardingTouchEventsForView(view);
  touchForwardingViews_ = std::move(views);
  if (touchForwardingViews_)
    for (const auto& view : *touchForwardingViews_) header.forwardTouchEventsForView(view);
}

void ZANHeaderViewController::setFloatingActionButton(std::shared_ptr<View> button) {
  if (button == floatingActionButton_) return;
  if (floatingActionButton_) floatingActionButton_->removeFromSuperview();
  floatingActionButton_ = std::move(button);
  // Without a loaded view the button is only stored until the view appears.
  if (floatingActionButton_ && isViewLoaded()) {
    floatingActionButton_->sizeToFit();
    view()->addSubview(floatingActionButton_);
    layoutFloatingActionButton();
  }
}

void ZANHeaderViewController::setFloatingActionButtonMargin(double margin) {
  if (margin == floatingActionButtonMargin_) return;
  floatingActionButtonMargin_ = margin;
  // The stored margin is used as soon as the view is loaded.
  if (isViewLoaded()) layoutFloatingActionButton();
}

void ZANHeaderViewController::setShowsOnlyContentViews(bool only) {
  if (only == showsOnlyContentViews_) return;
  showsOnlyContentViews_ = only;
  // Only the navigation view is hidden; the content views stay visible.
  headerNavigationView_->setHidden(only);
}

void ZANHeaderViewController::setShowsBackButton(bool shows) {
  if (shows == showsBackButton_) return;
  showsBackButton_ = shows;
  updateBackButton();
}

void ZANHeaderViewController::updateBackButton() {
  // Only hiding the back button restores the content's original item; showing it leaves the
  // current item unchanged.
  if (contentViewController_ && !showsBackButton_)
    contentViewController_->navigationItem()->setBackBarButtonItem(originalBackButtonItem_);
}

// --- State restoration -------------------------------------------------------------------------

namespace {

constexpr std::string_view kContentViewControllerKey = "contentViewController";
constexpr std::string_view kShowsBackButtonKey = "showsBackButton";

}  // namespace

void ZANHeaderViewController::encodeRestorableState(platform::ui::RestorationCoder& coder) {
  // Encodes the content and the flag before the base state; decoding below reads them back by the
  // same keys.
  coder.encodeViewController(contentViewController_, kContentViewControllerKey);
  coder.encodeBool(showsBackButton_, kShowsBackButtonKey);
  ViewController::encodeRestorableState(coder);
}

void ZANHeaderViewController::decodeRestorableState(platform::ui::RestorationCoder& coder) {
  ViewController::decodeRestorableState(coder);
  // A missing content or flag leaves the current value, so state saved without either still
  // decodes.
  if (auto content = coder.decodeViewControllerForKey(kContentViewControllerKey)) setContentViewController(content);
  if (auto shows = coder.decodeBoolForKey(kShowsBackButtonKey)) setShowsBackButton(*shows);
}
