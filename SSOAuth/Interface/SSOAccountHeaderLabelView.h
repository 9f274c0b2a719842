// A header that can stand above the account list: one wrapping label in the medium text colour,
// inset by 15, 20, 5, 20 (top, left, bottom, right) on a phone and 20, 35, 10, 35 on a tablet.
//
// Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/text/label.h"
#include "platform/ui/view/view.h"

class SSOAccountHeaderLabelView : public platform::ui::View {
 public:
  static std::shared_ptr<SSOAccountHeaderLabelView> make(platform::ui::Rect frame,
                                                         std::optional<std::string> title = std::nullopt);
  explicit SSOAccountHeaderLabelView(platform::ui::Rect frame) : View(frame) {}

  static platform::ui::EdgeInsets contentInset();

  const std::shared_ptr<platform::ui::Label>& label() const { return label_; }
  void setLabel(std::shared_ptr<platform::ui::Label> label) { label_ = std::move(label); }

  // The given width; the insets and the label's height at the width between them.
  platform::ui::Size sizeThatFits(platform::ui::Size size) const override;
  void layoutSubviews() override;

 private:
  std::shared_ptr<platform::ui::Label> label_;
};
