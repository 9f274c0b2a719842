// How a view controller hosted by the older navigation container states its wishes: whether it has
// a content view, which header it wants, its transition types and durations, how its viewport
// animates, and the callbacks it wants around pushes, pops and header and footer appearances.
// Every one of the 41 operations is optional; the kit assumes the default its comment names when
// a view controller does not implement it.
//
// A view controller adopts the protocol beside the platform's view controller class and overrides
// what it implements:
// - queries without arguments answer std::optional; the default nullopt means "not implemented",
//   so implementing one is overriding it;
// - the other operations (actions, and the query with arguments) are sent only when
//   respondsToOperation() answers true for them, so implementing one is overriding it and adding it
//   to respondsToOperation() (calling the base for the rest).
// Queries must have no side effects: the kit asks them freely, also to learn what is implemented.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/geometry/geometry.h"
#include "platform/ui/text/text_attributes.h"
#include "platform/ui/view/view.h"
#include "platform/ui/window/interface.h"

// The operations, in the protocol's order.
enum class ZANUIViewControllerOperation {
  hasView,
  hidesHeaderView,
  headerViewInsets,
  headerViewType,
  shouldCrossFadeHeaderDuringOrientationChange,
  shouldCrossFadeFooterDuringOrientationChange,
  isTransientController,
  statusBarStyle,
  headerViewShowsHorizontalMargins,
  transitionTypeForView,
  transitionTypeForHeader,
  transitionTypeFromHeaderToHeader,
  transitionTypeForFooter,
  transitionClass,
  transitionDuration,
  headerAnimationDuration,
  loadHeaderViewWithBounds,
  loadFooterViewWithBounds,
  viewportWillChangeAnimated,
  animateViewportFrom,
  viewportDidChangeAnimated,
  controllerWillPush,
  controllerDidPush,
  controllerWillPop,
  controllerDidPop,
  headerViewWillAppear,
  headerViewDidAppear,
  headerViewWillDisappear,
  headerViewDidDisappear,
  footerViewWillAppear,
  footerViewDidAppear,
  footerViewWillDisappear,
  footerViewDidDisappear,
  shouldAutomaticallyUpdateHeaderView,
  extendsToTopEdge,
  headerView,
  setHeaderView,
  footerView,
  setFooterView,
  headerTitleTextAlignment,
  setHeaderTitleTextAlignment,
};
inline constexpr int kZANUIViewControllerOperationCount = 41;

// Header types of headerViewType.
inline constexpr std::int64_t kZANUIHeaderViewTypeDefault = 0;
inline constexpr std::int64_t kZANUIHeaderViewTypeCustom = 1;
inline constexpr std::int64_t kZANUIHeaderViewTypeNone = 2;

class ZANUIViewController {
 public:
  using ViewPointer = std::shared_ptr<platform::ui::View>;

  virtual ~ZANUIViewController() = default;

  // Whether the operation is implemented. By default: the argument-less queries by their answer,
  // nothing else.
  virtual bool respondsToOperation(ZANUIViewControllerOperation operation) const;

  // The view controller brings a content view (default YES; one without inherits the content view
  // of the screen below).
  virtual std::optional<bool> hasView() const { return std::nullopt; }
  // No header on this screen (default NO; headerViewType wins).
  virtual std::optional<bool> hidesHeaderView() const { return std::nullopt; }
  // Inset of the header frame inside its bar area (default none).
  virtual std::optional<platform::ui::EdgeInsets> headerViewInsets() const { return std::nullopt; }
  // kZANUIHeaderViewType…: default, custom or no header.
  virtual std::optional<std::int64_t> headerViewType() const { return std::nullopt; }
  // The header (footer) cross-fades during rotation (default YES).
  virtual std::optional<bool> shouldCrossFadeHeaderDuringOrientationChange() const { return std::nullopt; }
  virtual std::optional<bool> shouldCrossFadeFooterDuringOrientationChange() const { return std::nullopt; }
  // A transient screen gets no default header (default NO).
  virtual std::optional<bool> isTransientController() const { return std::nullopt; }
  // The screen's status bar style (default the platform's default style).
  virtual std::optional<platform::ui::StatusBarStyle> statusBarStyle() const { return std::nullopt; }
  // The default header shows horizontal margins (default NO).
  virtual std::optional<bool> headerViewShowsHorizontalMargins() const { return std::nullopt; }
  // How the content view, the header and the footer move in a transition (defaults 4, 0 or 3 with
  // margins, and 2).
  virtual std::optional<std::int64_t> transitionTypeForView() const { return std::nullopt; }
  virtual std::optional<std::int64_t> transitionTypeForHeader() const { return std::nullopt; }
  // The header transition type between two given headers (sent only when responded to).
  virtual std::optional<std::int64_t> transitionTypeFromHeader(const ViewPointer& from, const ViewPointer& to) {
    (void)from, (void)to;
    return std::nullopt;
  }
  virtual std::optional<std::int64_t> transitionTypeForFooter() const { return std::nullopt; }
  // The registered class name of the transition into this screen (default the container's own).
  virtual std::optional<std::string> transitionClass() const { return std::nullopt; }
  // Seconds (defaults 0.4 and 0.4).
  virtual std::optional<double> transitionDuration() const { return std::nullopt; }
  virtual std::optional<double> headerAnimationDuration() const { return std::nullopt; }
  // Make the custom header (footer), which headerView (footerView) then answers.
  virtual void loadHeaderViewWithBounds(platform::ui::Rect bounds) { (void)bounds; }
  virtual void loadFooterViewWithBounds(platform::ui::Rect bounds) { (void)bounds; }
  // Around and inside the animation of a viewport change.
  virtual void viewportWillChangeAnimated(bool animated, platform::ui::Rect from, platform::ui::Rect to) {
    (void)animated, (void)from, (void)to;
  }
  virtual void animateViewportFrom(platform::ui::Rect from, platform::ui::Rect to) { (void)from, (void)to; }
  virtual void viewportDidChangeAnimated(bool animated, platform::ui::Rect from, platform::ui::Rect to) {
    (void)animated, (void)from, (void)to;
  }
  // Pushes and pops of this screen.
  virtual void controllerWillPush(bool animated) { (void)animated; }
  virtual void controllerDidPush(bool animated) { (void)animated; }
  virtual void controllerWillPop(bool animated) { (void)animated; }
  virtual void controllerDidPop(bool animated) { (void)animated; }
  // The header's and the footer's appearance.
  virtual void headerViewWillAppear(bool animated) { (void)animated; }
  virtual void headerViewDidAppear(bool animated) { (void)animated; }
  virtual void headerViewWillDisappear(bool animated) { (void)animated; }
  virtual void headerViewDidDisappear(bool animated) { (void)animated; }
  virtual void footerViewWillAppear(bool animated) { (void)animated; }
  virtual void footerViewDidAppear(bool animated) { (void)animated; }
  virtual void footerViewWillDisappear(bool animated) { (void)animated; }
  virtual void footerViewDidDisappear(bool animated) { (void)animated; }
  // The default header follows the title and the navigation item (default YES).
  virtual std::optional<bool> shouldAutomaticallyUpdateHeaderView() const { return std::nullopt; }
  // The content view lies under the status bar and the header (default NO).
  virtual std::optional<bool> extendsToTopEdge() const { return std::nullopt; }
  // The screen's custom header (an answered nullptr: not made yet); also told the stored default
  // header.
  virtual std::optional<ViewPointer> headerView() const { return std::nullopt; }
  virtual void setHeaderView(ViewPointer view) { (void)view; }
  // The screen's footer.
  virtual std::optional<ViewPointer> footerView() const { return std::nullopt; }
  virtual void setFooterView(ViewPointer view) { (void)view; }
  // Alignment of the default header's title.
  virtual std::optional<platform::ui::TextAlignment> headerTitleTextAlignment() const { return std::nullopt; }
  virtual void setHeaderTitleTextAlignment(platform::ui::TextAlignment alignment) { (void)alignment; }
};
