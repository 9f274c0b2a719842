// The error row: a centred block of the error image, the title and the detail text (both centred
// and wrapped), 25 points from the top, and, when the row has a handler or a delegate, a divider
// and a full-width try-again button, 60 points high, under it. The class height adds up the same
// gaps as the layout: 15 under the image, 5 between the texts, 25 under the last text, 1 for the
// divider and 60 for the button; the padding itself is not added.
//
// Main thread only. Made by its class object's makeView() or make(); the view owns its button and
// divider and keeps the object and the handler of its last update until the next update.
#pragma once

#include <functional>
#include <memory>

#include "platform/ui/control/button.h"
#include "uikit/ContentViews/ZANBaseContentView.h"
#include "uikit/ContentViews/ZANErrorContentViewObject.h"
#include "uikit/ContentViews/ZANTextContentView.h"

class ZANErrorContentViewClass : public ZANTextContentViewClass {
 public:
  // The kit's medium face (title) and regular face (detail) at 14 points, both wrapping fully.
  Font textFont() const override;
  Font detailTextFont() const override;
  std::int64_t numberOfTextLines() const override { return 0; }
  std::int64_t numberOfDetailTextLines() const override { return 0; }
  // An error object's detail text (not its subtitle); nothing for other objects.
  std::optional<ZANContentText> detailTextFromObject(const ZANContentViewObject* object) const override;
  std::optional<double> heightForObject(const ZANContentViewObject& object, double width) const override;

  // The height of a wrapped text in `font` at `width`, rounded up; 0 for no or an empty text.
  static double blockHeight(const std::optional<ZANContentText>& text, const Font& font, double width);
};

class ZANErrorContentView : public ZANTextContentView {
 public:
  static constexpr double kButtonHeight = 60;

  static const ZANErrorContentViewClass& viewClass();
  static std::shared_ptr<ZANErrorContentView> make(platform::ui::Rect frame);

  explicit ZANErrorContentView(platform::ui::Rect frame) : ZANTextContentView(frame) {}
  const ZANTextContentViewClass& textViewClass() const override { return viewClass(); }

  const std::shared_ptr<platform::ui::Button>& actionButton() const { return actionButton_; }
  const std::shared_ptr<platform::ui::View>& divider() const { return divider_; }

  // Centred labels, the button and the divider on top of the text row's views.
  void initWithFrame() override;
  // The text row's update, then the error image, the handler and the button's title.
  void updateViewWithObject(const std::shared_ptr<ZANContentViewObject>& object) override;
  void layoutSubviews() override;
  // The button's action: the handler of the last update, else the object's delegate is told.
  void didTapButton();

  // The row is read through its parts.
  bool isAccessibilityElement() const override { return false; }

 private:
  // Whether the row offers the button: a handler remembered or a delegate on the object.
  bool offersButton() const;

  std::shared_ptr<platform::ui::Button> actionButton_;
  std::shared_ptr<platform::ui::View> divider_;
  std::shared_ptr<ZANErrorContentViewObject> errorObject_;
  ZANErrorContentViewObject::Handler handler_;
};
