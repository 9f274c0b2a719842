// A screen for the wrapper's tests that implements what a test sets: header type, hiding, content
// view, transience, a custom header and footer, a duration, and any actions (recorded by name).
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/controller/view_controller.h"
#include "uikit/UINavigation/ZANUIViewController.h"

namespace uinavigation_test {

// Each query override returns its field unchanged, so an unset field makes the query answer
// nullopt.
class Screen : public platform::ui::ViewController, public ZANUIViewController {
 public:
  using Op = ZANUIViewControllerOperation;

  std::optional<std::int64_t> type;
  std::optional<bool> hides;
  std::optional<bool> hasViewAnswer;
  std::optional<bool> transient;
  std::optional<bool> followsHeader;
  std::optional<ViewPointer> header;  // set (even to nullptr) to implement headerView
  std::optional<ViewPointer> footer;  // the same for footerView
  std::optional<double> duration;
  bool hidesStatusBar = false;
  std::set<Op> actions;  // the actions (and argument queries) implemented
  // Only the five callbacks below are recorded, by method name and in call order.
  std::vector<std::string> calls;
  // These counts let tests check how many times a header or footer was loaded.
  int loads = 0;
  int footerLoads = 0;

  bool respondsToOperation(Op operation) const override {
    // An operation counts as implemented if it is listed in actions or the base reports it.
    return actions.count(operation) > 0 || ZANUIViewController::respondsToOperation(operation);
  }
  std::optional<std::int64_t> headerViewType() const override { return type; }
  std::optional<bool> hidesHeaderView() const override { return hides; }
  std::optional<bool> hasView() const override { return hasViewAnswer; }
  std::optional<bool> isTransientController() const override { return transient; }
  std::optional<bool> shouldAutomaticallyUpdateHeaderView() const override { return followsHeader; }
  std::optional<double> transitionDuration() const override { return duration; }
  std::optional<ViewPointer> headerView() const override { return header; }
  // Storing engages the optional even for nullptr, so headerView then reports an answer.
  void setHeaderView(ViewPointer view) override { header = std::move(view); }
  std::optional<ViewPointer> footerView() const override { return footer; }
  void loadHeaderViewWithBounds(platform::ui::Rect bounds) override {
    ++loads;
    // The loaded header takes exactly the offered bounds.
    header = std::make_shared<platform::ui::View>(bounds);
  }
  void loadFooterViewWithBounds(platform::ui::Rect bounds) override {
    ++footerLoads;
    // Loading replaces any footer set earlier, and the new footer takes exactly the offered
    // bounds.
    footer = std::make_shared<platform::ui::View>(bounds);
  }
  void controllerWillPush(bool) override { calls.push_back("controllerWillPush"); }
  void controllerDidPop(bool) override { calls.push_back("controllerDidPop"); }
  void animateViewportFrom(platform::ui::Rect, platform::ui::Rect) override { calls.push_back("animateViewportFrom"); }
  void headerViewDidAppear(bool) override { calls.push_back("headerViewDidAppear"); }
  void footerViewDidAppear(bool) override { calls.push_back("footerViewDidAppear"); }
  bool prefersStatusBarHidden() const override { return hidesStatusBar; }
};

}  // namespace uinavigation_test
