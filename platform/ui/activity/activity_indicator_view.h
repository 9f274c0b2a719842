// The activity indicator view: a small spinner of eight dots in a ring. Headless, it does not turn;
// a picture shows the dots at fading strengths while it animates and nothing once it has stopped
// (when it hides when stopped, the default).
//
// Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/view/view.h"

namespace platform::ui {

// Numbered as the system numbers them.
enum class ActivityIndicatorViewStyle { WhiteLarge = 0, White = 1, Gray = 2 };

class ActivityIndicatorView : public View {
 public:
  // A spinner of `style`, 20 x 20 pt (37 x 37 pt for WhiteLarge), at the origin; hidden until it animates.
  explicit ActivityIndicatorView(ActivityIndicatorViewStyle style = ActivityIndicatorViewStyle::White);

  ActivityIndicatorViewStyle style() const { return style_; }
  void startAnimating();
  void stopAnimating();
  bool isAnimating() const { return animating_; }
  bool hidesWhenStopped() const { return hidesWhenStopped_; }
  void setHidesWhenStopped(bool hides);

  Size sizeThatFits(Size size) const override;
  void layoutSubviews() override;

 private:
  void updateVisibility();

  ActivityIndicatorViewStyle style_;
  bool animating_ = false;
  bool hidesWhenStopped_ = true;
  std::vector<std::shared_ptr<Layer>> dots_;
};

}  // namespace platform::ui
