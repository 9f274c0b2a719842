// Helpers of the older navigation state, transition and container tests: a screen that answers
// what a test sets (extends to the top edge, transition types, header insets, a header view of a
// fixed height, a footer) and records the calls it gets, and a delegate that records its calls.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/controller/view_controller.h"
#include "platform/ui/geometry/geometry.h"
#include "uikit/UINavigation/ZANUINavigationController.h"
#include "uikit/UINavigation/ZANUIViewController.h"
#include "uikit/UINavigation/tests/UINavigationTestSupport.h"

namespace uinavigation_test {

// Each query override returns a public field, so an unset field makes that query answer nullopt.
class NavScreen : public platform::ui::ViewController, public ZANUIViewController {
 public:
  using Op = ZANUIViewControllerOperation;

  // The title is set to the name, so titles and the delegate's log identify the screen.
  explicit NavScreen(std::string name = "screen") : name_(std::move(name)) { setTitle(name_); }

  std::optional<bool> extends;
  std::optional<std::int64_t> viewType, headerType, footerType, headerBetween;
  std::optional<platform::ui::EdgeInsets> insets;
  std::optional<bool> hasViewAnswer;
  std::optional<bool> transient;
  std::optional<std::int64_t> headerKind;
  double headerHeight = 0;  // > 0: a custom header of this height
  double footerHeight = 0;  // > 0: a footer of this height
  std::optional<platform::ui::InterfaceOrientationMask> orientations;
  // The log is not owned. When it is null nothing is recorded, and when it is set it must outlive
  // the screen's callbacks.
  std::vector<std::string>* log = nullptr;

  // The viewport and push/pop callbacks are always advertised so they get recorded. Header-between
  // transitions, header loading and footer loading are advertised only when their field is set,
  // and everything else falls back to the base.
  bool respondsToOperation(Op operation) const override {
    switch (operation) {
      case Op::viewportWillChangeAnimated:
      case Op::viewportDidChangeAnimated:
      case Op::animateViewportFrom:
      case Op::controllerDidPush:
      case Op::controllerDidPop:
        return true;
      case Op::transitionTypeFromHeaderToHeader: return headerBetween.has_value();
      case Op::loadHeaderViewWithBounds: return headerHeight > 0;
      case Op::loadFooterViewWithBounds: return footerHeight > 0;
      default: return ZANUIViewController::respondsToOperation(operation);
    }
  }
  std::optional<bool> extendsToTopEdge() const override { return extends; }
  std::optional<std::int64_t> transitionTypeForView() const override { return viewType; }
  std::optional<std::int64_t> transitionTypeForHeader() const override { return headerType; }
  std::optional<std::int64_t> transitionTypeForFooter() const override { return footerType; }
  // Both headers are ignored, so every pair gets the same answer.
  std::optional<std::int64_t> transitionTypeFromHeader(const ViewPointer&, const ViewPointer&) override {
    return headerBetween;
  }
  std::optional<platform::ui::EdgeInsets> headerViewInsets() const override { return insets; }
  std::optional<bool> hasView() const override { return hasViewAnswer; }
  std::optional<bool> isTransientController() const override { return transient; }
  std::optional<std::int64_t> headerViewType() const override { return headerKind; }
  // Before loadHeaderViewWithBounds runs, this returns an engaged optional holding null rather
  // than nullopt.
  std::optional<ViewPointer> headerView() const override {
    if (headerHeight <= 0) return std::nullopt;
    return header_;
  }
  void loadHeaderViewWithBounds(platform::ui::Rect bounds) override {
    // The width comes from the offered bounds and the height is fixed. For example, bounds 320
    // wide with headerHeight 44 give the frame (0,0,320,44), and FixedSizeView keeps that size
    // when fitted.
    header_ = std::make_shared<FixedSizeView>(platform::ui::Size{bounds.size.width, headerHeight});
    header_->setFrame({0, 0, bounds.size.width, headerHeight});
  }
  std::optional<ViewPointer> footerView() const override {
    if (footerHeight <= 0) return std::nullopt;
    return footer_;
  }
  void loadFooterViewWithBounds(platform::ui::Rect bounds) override {
    // The footer sits at the origin, takes its width from the bounds and its height from
    // footerHeight.
    footer_ = std::make_shared<platform::ui::View>(platform::ui::Rect{0, 0, bounds.size.width, footerHeight});
  }
  void viewportWillChangeAnimated(bool, platform::ui::Rect from, platform::ui::Rect to) override {
    record("will " + describe(from) + " -> " + describe(to));
  }
  void animateViewportFrom(platform::ui::Rect from, platform::ui::Rect to) override {
    record("animate " + describe(from) + " -> " + describe(to));
  }
  void viewportDidChangeAnimated(bool, platform::ui::Rect from, platform::ui::Rect to) override {
    record("did " + describe(from) + " -> " + describe(to));
  }
  void controllerDidPush(bool) override { record(name_ + " didPush"); }
  void controllerDidPop(bool) override { record(name_ + " didPop"); }
  platform::ui::InterfaceOrientationMask supportedInterfaceOrientations() const override {
    // Without an override, the base controller's mask applies.
    return orientations ? *orientations : ViewController::supportedInterfaceOrientations();
  }

  // Coordinates are truncated to int so log strings stay stable. For example, {0, 64.5, 320,
  // 415.7} becomes "(0,64,320,415)".
  static std::string describe(platform::ui::Rect r) {
    auto n = [](double v) { return std::to_string(static_cast<int>(v)); };
    return "(" + n(r.origin.x) + "," + n(r.origin.y) + "," + n(r.size.width) + "," + n(r.size.height) + ")";
  }

 private:
  void record(const std::string& entry) {
    if (log) log->push_back(entry);
  }
  std::string name_;
  ViewPointer header_;
  ViewPointer footer_;
};

// Records the container delegate's calls as "<call> <title>".
class RecordingDelegate : public ZANUINavigationControllerDelegate {
 public:
  // Entries are appended in call order. A controller without a title appears as "?".
  std::vector<std::string> calls;
  void navigationControllerWillShowViewController(ZANUINavigationController&, const ViewControllerPointer& c, bool) override {
    calls.push_back("willShow " + c->title().value_or("?"));
  }
  void navigationControllerDidShowViewController(ZANUINavigationController&, const ViewControllerPointer& c, bool) override {
    calls.push_back("didShow " + c->title().value_or("?"));
  }
  void navigationControllerDidPushViewController(ZANUINavigationController&, const ViewControllerPointer& c, bool) override {
    calls.push_back("didPush " + c->title().value_or("?"));
  }
  void navigationControllerDidPopViewController(ZANUINavigationController&, const ViewControllerPointer& c, bool) override {
    calls.push_back("didPop " + c->title().value_or("?"));
  }
  // This is the only call without a controller, so its entry is the bare word.
  void navigationControllerDidPopToRootViewControllerAnimated(ZANUINavigationController&, bool) override {
    calls.push_back("didPopToRoot");
  }
};

}  // namespace uinavigation_test
