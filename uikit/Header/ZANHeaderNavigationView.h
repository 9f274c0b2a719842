// The header's navigation view: a bar stack filling it from 20 points below its top (the status
// bar's room) to its bottom, with the kit's navigation bar as the stack's top bar; white tint.
//
// Main thread only. Make it with make().
#pragma once

#include <map>
#include <memory>
#include <string>

#include "components/FlexibleHeader/PVXFlexibleHeaderView.h"
#include "components/HeaderStackView/ZANBarStackView.h"
#include "uikit/NavigationBar/ZANNavigationBar.h"

class ZANHeaderNavigationView : public platform::ui::View {
 public:
  static std::shared_ptr<ZANHeaderNavigationView> make(platform::ui::Rect frame = {});
  // Use make(): the parts are added through a shared pointer.
  explicit ZANHeaderNavigationView(platform::ui::Rect frame);

  // A navigation view covering the header and resizing with it, added to it; the header forwards
  // touches on the bar stack and its bars to its tracking scroll view.
  static std::shared_ptr<ZANHeaderNavigationView> navigationViewWithFlexibleHeaderView(PVXFlexibleHeaderView& header);

  const std::shared_ptr<ZANBarStackView>& barStackView() const { return barStackView_; }
  const std::shared_ptr<ZANNavigationBar>& navigationBar() const { return navigationBar_; }
  // Adds to `view` the constraints of `format` (the bar stack named "barStack").
  void addConstraintToView(platform::ui::View& view, const std::map<std::string, double>& metrics, const std::string& format);

 private:
  std::shared_ptr<ZANBarStackView> barStackView_;
  std::shared_ptr<ZANNavigationBar> navigationBar_;
};
