// Small views and helpers the constraint tests share.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/layout/layout_constraint.h"
#include "platform/ui/view/view.h"

namespace platform::ui::testing {

// A view with a settable intrinsic content size, placed by constraints.
class SizedView : public View {
 public:
  explicit SizedView(Size intrinsic = {kNoIntrinsicMetric, kNoIntrinsicMetric}) : intrinsic_(intrinsic) {
    setTranslatesAutoresizingMaskIntoConstraints(false);
  }
  Size intrinsicContentSize() const override { return intrinsic_; }
  void setIntrinsic(Size size) {
    intrinsic_ = size;
    invalidateIntrinsicContentSize();
  }

 private:
  Size intrinsic_;
};

inline std::shared_ptr<SizedView> sized(double width = kNoIntrinsicMetric, double height = kNoIntrinsicMetric) {
  return std::make_shared<SizedView>(Size{width, height});
}

// The constraints of a format that must parse.
inline std::vector<std::shared_ptr<LayoutConstraint>> format(const std::string& text,
                                                           const std::map<std::string, std::shared_ptr<View>>& views,
                                                           const std::map<std::string, double>& metrics = {},
                                                           LayoutFormatOptions options = 0) {
  auto made = LayoutConstraint::constraintsWithVisualFormat(text, options, metrics, views);
  EXPECT_TRUE(made.ok()) << text << ": " << (made.ok() ? "" : made.error().localizedDescription());
  return made.ok() ? *made : std::vector<std::shared_ptr<LayoutConstraint>>{};
}

// Collects every report of a broken constraint while alive.
class BrokenConstraints {
 public:
  BrokenConstraints() {
    previous_ = setUnsatisfiableConstraintHandler([this](const UnsatisfiableConstraintReport& r) { reports.push_back(r); });
  }
  ~BrokenConstraints() { setUnsatisfiableConstraintHandler(std::move(previous_)); }
  std::vector<UnsatisfiableConstraintReport> reports;

 private:
  UnsatisfiableConstraintHandler previous_;
};

}  // namespace platform::ui::testing
