// Buttons: controls that show a title, an image and a background image, each chosen per control
// state (a state without its own value shows the normal state's), and send touch-up-inside (and the
// primary action) when tapped.
//
// Layout: the content rectangle is the bounds inset by contentEdgeInsets; the image and the title
// sit side by side in it (image first), placed together by the content alignments; each is then
// shifted by its own edge insets (by half their difference when centred). The background image
// fills backgroundRectForBounds. Subclasses may override the four rectangle functions. The system
// type shows titles and template images in the tint colour, dimmed while highlighted; the custom
// type shows white titles unless told otherwise.
//
// Main thread only. The button owns its title label and image views; callers may style the label
// (font, line breaks) but its text and colours follow the button's state.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/control/control.h"
#include "platform/ui/image/ui_image.h"
#include "platform/ui/text/attributed_string.h"
#include "platform/ui/text/label.h"

namespace platform::ui {

// Numbered as the platform numbers them.
enum class ButtonType { Custom = 0, System = 1, DetailDisclosure = 2, InfoLight = 3, InfoDark = 4, ContactAdd = 5 };

inline constexpr double kButtonTitleFontSize = 15;

class Button : public Control {
 public:
  // A custom-type button.
  explicit Button(Rect frame = {});
  // A button of `type` with a zero frame.
  static std::shared_ptr<Button> make(ButtonType type);

  ButtonType buttonType() const { return type_; }

  // --- Per-state content: nullopt removes the state's own value ---------------------------------
  void setTitle(std::optional<std::string> title, ControlState state);
  std::optional<std::string> title(ControlState state) const;
  // An attributed title wins over the plain title of the same state.
  void setAttributedTitle(std::optional<AttributedString> title, ControlState state);
  std::optional<AttributedString> attributedTitle(ControlState state) const;
  void setTitleColor(std::optional<Color> color, ControlState state);
  std::optional<Color> titleColor(ControlState state) const;
  void setTitleShadowColor(std::optional<Color> color, ControlState state);
  std::optional<Color> titleShadowColor(ControlState state) const;
  void setImage(std::optional<UiImage> image, ControlState state);
  std::optional<UiImage> image(ControlState state) const;
  void setBackgroundImage(std::optional<UiImage> image, ControlState state);
  std::optional<UiImage> backgroundImage(ControlState state) const;

  // What the current state shows.
  std::optional<std::string> currentTitle() const { return title(state()); }
  std::optional<AttributedString> currentAttributedTitle() const { return attributedTitle(state()); }
  std::optional<Color> currentTitleColor() const { return titleColor(state()); }
  std::optional<Color> currentTitleShadowColor() const { return titleShadowColor(state()); }
  std::optional<UiImage> currentImage() const { return image(state()); }
  std::optional<UiImage> currentBackgroundImage() const { return backgroundImage(state()); }

  // The parts are the button's subviews (background, image, title, back to front) from the first
  // time the button is held by a shared pointer and one of these is asked for, a setter runs or a
  // layout pass comes; before that they exist but are not yet in the tree.
  const std::shared_ptr<Label>& titleLabel();
  // Shows the current image as its layer's contents.
  const std::shared_ptr<View>& imageView();

  // --- Insets and options ----------------------------------------------------------------------
  const EdgeInsets& contentEdgeInsets() const { return contentInsets_; }
  void setContentEdgeInsets(const EdgeInsets& insets);
  const EdgeInsets& titleEdgeInsets() const { return titleInsets_; }
  void setTitleEdgeInsets(const EdgeInsets& insets);
  const EdgeInsets& imageEdgeInsets() const { return imageInsets_; }
  void setImageEdgeInsets(const EdgeInsets& insets);
  // Whether the image is drawn darker while highlighted or lighter while disabled when the state
  // has no image of its own (both yes by default).
  bool adjustsImageWhenHighlighted() const { return adjustsWhenHighlighted_; }
  void setAdjustsImageWhenHighlighted(bool adjusts);
  bool adjustsImageWhenDisabled() const { return adjustsWhenDisabled_; }
  void setAdjustsImageWhenDisabled(bool adjusts);
  // Stored for callers that switch it; nothing glows in pictures.
  bool showsTouchWhenHighlighted() const { return showsTouch_; }
  void setShowsTouchWhenHighlighted(bool shows) { showsTouch_ = shows; }

  // --- Geometry -----------------------------------------------------------------------------------
  virtual Rect backgroundRectForBounds(Rect bounds) const;
  virtual Rect contentRectForBounds(Rect bounds) const;
  virtual Rect titleRectForContentRect(Rect contentRect) const;
  virtual Rect imageRectForContentRect(Rect contentRect) const;

  // Image and title side by side plus the content insets (the title and image insets do not count).
  Size sizeThatFits(Size size) const override;
  Size intrinsicContentSize() const override;
  void layoutSubviews() override;
  void tintColorDidChange() override;

  // The current title, unless a label was set; traits of a button.
  std::optional<std::string> accessibilityLabel() const override;
  AccessibilityTraits accessibilityTraits() const override;

 protected:
  // For subclasses of another type than custom.
  Button(ButtonType type, Rect frame);
  // For subclasses backed by their own kind of layer.
  Button(ButtonType type, Rect frame, std::shared_ptr<Layer> layer);
  ControlEvents touchUpInsideEvents() const override;
  void controlStateDidChange() override;

 private:
  // Per-state lookup: the state's own value, else the normal state's.
  template <class T>
  static std::optional<T> lookup(const std::map<ControlState, T>& values, ControlState state);
  template <class T>
  void store(std::map<ControlState, T>& values, std::optional<T> value, ControlState state);
  // The title's and the image's natural sizes, the title within `width`.
  Size titleSize(double width) const;
  Size imageSize() const;
  // Where an element of `size` goes in `content`, before its own insets, given the other's width.
  Rect place(Rect content, Size size, double offset, double total, const EdgeInsets& insets, bool fillWidth) const;
  // Puts the current title, colours and images into the subviews.
  void refreshContent();
  void attachParts();

  ButtonType type_;
  std::map<ControlState, std::string> titles_;
  std::map<ControlState, AttributedString> attributedTitles_;
  std::map<ControlState, Color> titleColors_;
  std::map<ControlState, Color> titleShadowColors_;
  std::map<ControlState, UiImage> images_;
  std::map<ControlState, UiImage> backgroundImages_;
  std::shared_ptr<View> backgroundView_;
  std::shared_ptr<View> imageView_;
  std::shared_ptr<Layer> shade_;  // over the image: darker while highlighted, lighter while disabled
  std::shared_ptr<Label> titleLabel_;
  EdgeInsets contentInsets_;
  EdgeInsets titleInsets_;
  EdgeInsets imageInsets_;
  bool adjustsWhenHighlighted_ = true;
  bool adjustsWhenDisabled_ = true;
  bool showsTouch_ = false;
  bool partsAttached_ = false;
};

}  // namespace platform::ui
