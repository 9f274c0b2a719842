// A translucent white cover with a spinning activity indicator and a one-line caption 10 points
// under it, laid over a screen while a sign-in or an account removal runs, so that the screen
// below cannot be used and the user sees that work goes on. There is no hide operation: the user
// of the shield stops the indicator and takes the shield out of its superview.
//
// Main thread only (asserted when displayed). Usually made with make() at zero size and sized by
// displayAndAnimateInView().
#pragma once

#include <memory>

#include "platform/ui/controller/view_controller.h"
#include "platform/ui/text/label.h"
#include "platform/ui/view/view.h"
#include "uikit/ActivityIndicator/KRVActivityIndicator.h"

class SSOActivityShieldView : public platform::ui::View {
 public:
  // The background, the indicator and the caption, back to front.
  static std::shared_ptr<SSOActivityShieldView> make(platform::ui::Rect frame = {});
  explicit SSOActivityShieldView(platform::ui::Rect frame) : View(frame) {}

  const std::shared_ptr<platform::ui::View>& backgroundView() const { return backgroundView_; }
  const std::shared_ptr<KRVActivityIndicator>& activityIndicator() const { return activityIndicator_; }
  const std::shared_ptr<platform::ui::Label>& captionLabel() const { return captionLabel_; }

  // Covers the view (the best guess when none) and starts the indicator.
  void displayAndAnimateInView(std::shared_ptr<platform::ui::View> view);
  // The view of the top-most visible controller under the key window's root; nothing without one.
  static std::shared_ptr<platform::ui::View> bestGuessView();
  // Through navigation controllers to their visible controller and through presented controllers
  // to the last one; that controller's view.
  static std::shared_ptr<platform::ui::View> bestGuessViewWithTopViewController(
      const std::shared_ptr<platform::ui::ViewController>& controller);

  // The indicator centred, the caption at its fitting size centred 10 points under it.
  void layoutSubviews() override;

 private:
  std::shared_ptr<platform::ui::View> backgroundView_;
  std::shared_ptr<KRVActivityIndicator> activityIndicator_;
  std::shared_ptr<platform::ui::Label> captionLabel_;
};
