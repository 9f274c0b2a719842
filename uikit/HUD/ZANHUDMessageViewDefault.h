// The kit's default HUD message view: a dark box with the text on the left and the message's
// actions as flat buttons on the right (or stacked below the text, for subclasses that ask), laid
// out by constraints, with a soft shadow. As an accessibility container it lists the text first,
// then the buttons.
//
// Main thread only. Made with make(); the view owns its subviews.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/control/control.h"
#include "platform/ui/image/image_view.h"
#include "platform/ui/layout/layout_constraint.h"
#include "platform/ui/text/label.h"
#include "uikit/HUD/ZANHUDMessageView.h"

class ZANHUDMessageViewDefault : public ZANHUDMessageView {
 public:
  // Tags of the views the default view makes.
  static constexpr int kButtonTagBase = 20000;  // + the action's index
  static constexpr int kSeparatorTag = 10000;

  // The view of class V (this class or a subclass), built.
  template <class V = ZANHUDMessageViewDefault>
  static std::shared_ptr<V> make(std::shared_ptr<ZANHUDMessage> message, ZANHUDDismissHandler dismissHandler) {
    auto view = std::make_shared<V>(std::move(message), std::move(dismissHandler));
    static_cast<ZANHUDMessageViewDefault&>(*view).buildViews();
    return view;
  }
  ZANHUDMessageViewDefault(std::shared_ptr<ZANHUDMessage> message, ZANHUDDismissHandler dismissHandler);

  // 288 on a tablet, 320 elsewhere; 568 on a tablet, 320 elsewhere.
  double minimumWidth() const override;
  double maximumWidth() const override;
  // Yes when the message has at least one action.
  bool shouldWaitForDismissalDuringVoiceover() const override;

  // A tap on the box outside the buttons: ends the message, user initiated, with no action.
  virtual void handleBackgroundTapped();
  // A tap on a button: ends the message, user initiated, with the button's action.
  void handleButtonTapped(const platform::ui::Control& sender);

  // Nil here: the default view never makes one.
  const std::shared_ptr<platform::ui::ImageView>& imageView() const { return imageView_; }
  // One holder view per action, in action order.
  const std::vector<std::shared_ptr<platform::ui::View>>& buttons() const { return buttons_; }
  const std::shared_ptr<platform::ui::Label>& label() const { return label_; }
  const std::shared_ptr<platform::ui::Control>& containerView() const { return containerView_; }
  const std::shared_ptr<platform::ui::View>& buttonView() const { return buttonView_; }
  const std::shared_ptr<platform::ui::View>& contentView() const { return contentView_; }
  // No here; a subclass that answers yes (before the view is built) gets stacked buttons.
  virtual bool usesVerticalButtonLayout() const { return false; }

  bool requiresConstraintBasedLayout() const override { return true; }
  void updateConstraints() override;
  void layoutSubviews() override;
  // No intrinsic width; the height holds the text (or image) between the margins, the stacked
  // buttons, and at least 48 points.
  platform::ui::Size intrinsicContentSize() const override;

  // The label, then the button holders.
  std::size_t accessibilityElementCount() const override;
  std::shared_ptr<platform::ui::Accessible> accessibilityElement(std::size_t index) const override;
  std::optional<std::size_t> indexOfAccessibilityElement(const platform::ui::Accessible& element) const override;

 protected:
  // Builds the subviews; run once by make(), after construction, so that a subclass's answers count.
  virtual void buildViews();
  // For a subclass that shows a picture: the view goes into the content view, left of the text, at
  // most 24 points square, when the constraints are made (so set it while building).
  void setImageView(std::shared_ptr<platform::ui::ImageView> imageView);

  using Constraints = std::vector<std::shared_ptr<platform::ui::LayoutConstraint>>;
  Constraints containerViewConstraints() const;
  Constraints contentViewConstraints() const;
  Constraints horizontalButtonLayoutConstraints() const;
  Constraints verticalButtonLayoutConstraints() const;

 private:
  std::shared_ptr<platform::ui::ImageView> imageView_;
  std::vector<std::shared_ptr<platform::ui::View>> buttons_;
  std::shared_ptr<platform::ui::Label> label_;
  std::optional<Constraints> viewConstraints_;
  std::shared_ptr<platform::ui::Control> containerView_;
  std::shared_ptr<platform::ui::View> buttonView_;
  std::shared_ptr<platform::ui::View> contentView_;
  bool built_ = false;
};
