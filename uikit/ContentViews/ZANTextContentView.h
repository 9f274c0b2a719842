// The kit's standard row: a title, an optional subtitle under it and an optional image at the
// leading edge, inside padding. Every per-row setting is resolved through the view's class object
// (ZANTextContentViewClass), so that a subclass changes a default by overriding one class method.
// A disabled row is covered by a half-transparent white overlay and ignores touches.
//
// Main thread only. Made by its class object's makeView() or make(); the view owns its labels,
// image view and overlay, and holds the object of its last update until prepareForReuse.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/image/image_view.h"
#include "platform/ui/text/label.h"
#include "uikit/Core/ZANRTLUtils.h"
#include "uikit/ContentViews/ZANBaseContentView.h"
#include "uikit/ContentViews/ZANTextContentViewClass.h"
#include "uikit/ContentViews/ZANTextContentViewObject.h"

class ZANTextContentView : public ZANBaseContentView, public ZANRTLRelayoutChoice {
 public:
  static const ZANTextContentViewClass& viewClass();
  static std::shared_ptr<ZANTextContentView> make(platform::ui::Rect frame);

  explicit ZANTextContentView(platform::ui::Rect frame) : ZANBaseContentView(frame) {}

  // The class object of this view; subclasses answer theirs.
  virtual const ZANTextContentViewClass& textViewClass() const { return viewClass(); }
  const ZANContentViewClass& contentViewClass() const final { return textViewClass(); }

  const std::shared_ptr<platform::ui::Label>& textLabel() const { return textLabel_; }
  const std::shared_ptr<platform::ui::Label>& detailTextLabel() const { return detailTextLabel_; }
  const std::shared_ptr<platform::ui::ImageView>& imageView() const { return imageView_; }
  // From the object at each update; whether the row may mirror for right-to-left layout.
  bool shouldLayoutForRTL() const { return shouldLayoutForRTL_; }
  // The disabled overlay, while the row is disabled.
  const std::shared_ptr<platform::ui::View>& transparentOverlay() const { return transparentOverlay_; }
  void setTransparentOverlay(std::shared_ptr<platform::ui::View> overlay) { transparentOverlay_ = std::move(overlay); }
  // The object of the last update when it is a text object.
  ZANTextContentViewObject* textObject() const;

  // Makes the labels (title, subtitle) and the image view, in that order.
  void initWithFrame() override;
  // Applies the object's fonts, line counts, colours, texts, image, identifier, right-to-left
  // permission and enabled state, and marks the view for layout.
  void updateViewWithObject(const std::shared_ptr<ZANContentViewObject>& object) override;
  // Back to the class colours, no texts, no image and no tint, enabled.
  void prepareForReuse() override;
  void layoutSubviews() override;
  // Inside a collection cell, a highlight makes opaque grey backgrounds of the labels and the view
  // see-through so that the cell's highlight shows; clearing it leaves them.
  void setHighlighted(bool highlighted) override;
  // Enabled: interaction on, no overlay, no not-enabled trait. Disabled: the overlay on top
  // (reused when there is one), interaction off, the not-enabled trait.
  virtual void updateStyleWithEnabled(bool enabled);
  // The bounds less the padding and the text insets of the current object.
  virtual platform::ui::Rect boundsForText() const;
  // The labels' texts as the class shows them (attributed or plain); nothing when unset.
  std::optional<ZANContentText> stringForTextLabel() const;
  std::optional<ZANContentText> stringForDetailTextLabel() const;

  // A text object's colours; nothing otherwise.
  virtual std::optional<platform::ui::Color> textColorFromObject(const ZANContentViewObject* object) const;
  virtual std::optional<platform::ui::Color> detailTextColorFromObject(const ZANContentViewObject* object) const;
  virtual std::optional<platform::ui::Color> imageTintColorFromObject(const ZANContentViewObject* object) const;

  // Mirrors only when the kit mirrors and the row allows it.
  bool zan_shouldRelayoutSubviewsForRTL() const override;

  // Accessibility answers come from the object: its label (else the title and subtitle joined
  // by ", "), element flag (no without a text object), value, hint, language, and its traits
  // added to the view's.
  std::optional<std::string> accessibilityLabel() const override;
  bool isAccessibilityElement() const override;
  platform::ui::AccessibilityTraits accessibilityTraits() const override;
  std::optional<std::string> accessibilityValue() const override;
  std::optional<std::string> accessibilityHint() const override;
  std::optional<std::string> accessibilityLanguage() const override;

 private:
  // Steps of the layout that may run inside an animation of the view's size.
  void placeSubviews(const platform::ui::Rect& textBounds, double titleHeight, double detailHeight, double gap);
  double measureLabel(platform::ui::Label& label, const std::optional<ZANContentText>& text,
                      platform::ui::LineBreakMode mode, double minimumFontSize, double width);

  std::shared_ptr<platform::ui::Label> textLabel_;
  std::shared_ptr<platform::ui::Label> detailTextLabel_;
  std::shared_ptr<platform::ui::ImageView> imageView_;
  std::shared_ptr<platform::ui::View> transparentOverlay_;
  bool shouldLayoutForRTL_ = true;
};
