// The kit's push button: colours from a colour group, an ink ripple under the finger, a shadow at
// an elevation that may differ per control state, and titles shown upper-cased while assistive
// technologies get the title as it was set. Three looks: flat (no elevation, no background),
// raised (elevation 2 over tone 5 of its group) and floating (a 56-point circle, 40 points when
// mini, raised likewise).
//
// While a finger is down a raising button sits at the elevation of the selected state (8 for a
// raised button) and returns to its normal-state elevation when the touch ends, leaves or is
// cancelled; elevation changes animate over 0.2 s. A disabled button sits at elevation 0 with the
// disabled background and alpha `disabledAlpha`.
//
// Main thread only. Make buttons with the static functions (or std::make_shared and then
// finishSetUp()). The button owns its ink view and its shadow layer (its own layer). The ink view
// is made when first needed (a touch, or inkView()): a button at rest draws no ink, and most
// buttons made are never touched.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "components/ShadowLayer/PVXShadowLayer.h"
#include "platform/base/keyed_archive.h"
#include "platform/ui/control/button.h"
#include "uikit/Core/Ink/KRVInkView.h"
#include "uikit/Core/KRVColorGroup.h"

using KRVButtonShape = long;
inline constexpr KRVButtonShape KRVButtonShapeRectangle = 0;  // flat or raised
inline constexpr KRVButtonShape KRVButtonShapeFloating = 1;
inline constexpr KRVButtonShape KRVButtonShapeFloatingMini = 2;

// Keys of an archived button.
inline constexpr const char* kKRVButtonColorGroupKey = "kKRVButtonColorGroupKey";
inline constexpr const char* kKRVButtonEnabledBackgroundColorKey = "kKRVButtonEnabledBackgroundColorKey";
inline constexpr const char* kKRVButtonDisabledBackgroundColorLightKey = "kKRVButtonDisabledBackgroundColorLightKey";
inline constexpr const char* kKRVButtonDisabledBackgroundColorDarkKey = "kKRVButtonDisabledBackgroundColorDarkKey";
inline constexpr const char* kKRVButtonFlatButtonHasOpaqueBackground = "kKRVButtonFlatButtonHasOpaqueBackground";
inline constexpr const char* kKRVButtonShouldRaiseOnTouchKey = "kKRVButtonShouldRaiseOnTouchKey";
inline constexpr const char* kKRVButtonUppercaseTitleKey = "kKRVButtonUppercaseTitleKey";
inline constexpr const char* kKRVButtonUnderlyingColorKey = "kKRVButtonUnderlyingColorKey";
inline constexpr const char* kKRVButtonShapeKey = "kKRVButtonShapeKey";
inline constexpr const char* kKRVButtonUserElevationsKey = "kKRVButtonUserElevationsKey";
// Read only: elevations given as powers of two (state to z, elevation 2^z).
inline constexpr const char* kKRVButtonUserZIndicesKey = "kKRVButtonUserZIndicesKey";

class KRVButton : public platform::ui::Button {
 public:
  using Color = platform::ui::Color;
  using ControlState = platform::ui::ControlState;
  using EdgeInsets = platform::ui::EdgeInsets;
  using Group = std::shared_ptr<const KRVColorGroup>;

  // --- Making buttons ---------------------------------------------------------------------------
  // A button of shape 0 with a zero frame (the grey group when none is given).
  static std::shared_ptr<KRVButton> buttonWithColorGroup(Group group = nullptr);
  static std::shared_ptr<KRVButton> buttonWithColorGroup(Group group, KRVButtonShape shape);
  // No rise on touch, no background colour.
  static std::shared_ptr<KRVButton> flatButton() { return flatButtonWithColorGroup(nullptr); }
  static std::shared_ptr<KRVButton> flatButtonWithColorGroup(Group group);
  // Normal-state elevation 2.
  static std::shared_ptr<KRVButton> raisedButton() { return raisedButtonWithColorGroup(nullptr); }
  static std::shared_ptr<KRVButton> raisedButtonWithColorGroup(Group group);
  // Shape 2 when mini, else 1; normal-state elevation 2.
  static std::shared_ptr<KRVButton> floatingButtonMiniSize(bool mini) { return floatingButtonWithColorGroup(nullptr, mini); }
  static std::shared_ptr<KRVButton> floatingButtonWithColorGroup(Group group, bool miniSize);
  static constexpr double floatingButtonDefaultDimension() { return 56.0; }
  static constexpr double floatingButtonMiniDimension() { return 40.0; }
  // Buttons of the platform's types are not kit buttons.
  static std::shared_ptr<platform::ui::Button> make(platform::ui::ButtonType) = delete;

  // The designated set-up; the grey group when `group` is null. A subclass made with
  // std::make_shared calls finishSetUp() before use (the static functions do).
  KRVButton(platform::ui::Rect frame, Group group, KRVButtonShape shape);
  explicit KRVButton(platform::ui::Rect frame = {}) : KRVButton(frame, nullptr, KRVButtonShapeRectangle) {}
  ~KRVButton() override;
  // Puts the ink view (once made) below the image view; needs a shared pointer to the button.
  void finishSetUp();

  PVXShadowLayer& shadowLayer() const { return layerAs<PVXShadowLayer>(); }
  KRVButtonShape shape() const { return shape_; }

  // --- Colours ----------------------------------------------------------------------------------
  const Group& colorGroup() const { return colorGroup_; }
  // The ink, the enabled background and both disabled backgrounds follow the group.
  void setColorGroup(Group group);
  const std::optional<Color>& enabledBackgroundColor() const { return enabledBackgroundColor_; }
  void setEnabledBackgroundColor(std::optional<Color> color);
  const std::optional<Color>& disabledBackgroundColorLight() const { return disabledBackgroundColorLight_; }
  void setDisabledBackgroundColorLight(std::optional<Color> color);
  const std::optional<Color>& disabledBackgroundColorDark() const { return disabledBackgroundColorDark_; }
  void setDisabledBackgroundColorDark(std::optional<Color> color);
  // Replaces the computed normal-state title colour.
  const std::optional<Color>& customTitleColor() const { return customTitleColor_; }
  void setCustomTitleColor(std::optional<Color> color);
  bool flatButtonHasOpaqueBackground() const { return flatButtonHasOpaqueBackground_; }
  void setFlatButtonHasOpaqueBackground(bool opaque);
  // What lies under a transparent button, for its title colours.
  const std::optional<Color>& underlyingColor() const { return underlyingColor_; }
  void setUnderlyingColor(std::optional<Color> color);
  double disabledAlpha() const { return disabledAlpha_; }
  void setDisabledAlpha(double alpha);
  // Sets the background and recomputes the title colour.
  void setBackgroundColor(std::optional<Color> color);

  void setEnabled(bool enabled) override { setEnabled(enabled, false); }
  void setEnabled(bool enabled, bool animated);

  // --- Elevation --------------------------------------------------------------------------------
  // The stored elevation of `state` (in single precision); else for the selected state (4) 8 when
  // the normal elevation is 0 and the normal elevation + 6 otherwise; else 0.
  double elevationForState(ControlState state) const;
  void setElevation(double elevation, ControlState state);
  // Forgets the state's elevation; nothing changes on screen.
  void resetElevationForState(ControlState state);
  bool shouldRaiseOnTouch() const { return shouldRaiseOnTouch_; }
  void setShouldRaiseOnTouch(bool raise) { shouldRaiseOnTouch_ = raise; }

  // --- Titles and accessibility -------------------------------------------------------------------
  bool isUppercaseTitle() const { return uppercaseTitle_; }
  // Applies to titles set afterwards.
  void setUppercaseTitle(bool uppercase) { uppercaseTitle_ = uppercase; }
  // The title as set serves accessibility; the button shows it upper-cased when uppercaseTitle.
  void setTitle(std::optional<std::string> title, ControlState state);
  void setAttributedTitle(std::optional<platform::ui::AttributedString> title, ControlState state);
  // An explicit label wins over the titles when titles are upper-cased.
  void setAccessibilityLabel(std::optional<std::string> label);
  std::optional<std::string> accessibilityLabel() const override;
  platform::ui::AccessibilityTraits accessibilityTraits() const override;

  // --- Shape, hit area and layout ---------------------------------------------------------------
  // Half the width for the floating shapes, else 2.
  double cornerRadius() const;
  // An oval for the floating shapes, else the bounds rounded by the corner radius.
  platform::ui::Path boundingPath() const;
  static EdgeInsets defaultContentEdgeInsets(KRVButtonShape shape);
  // Negative insets enlarge the area that takes touches.
  const EdgeInsets& hitAreaInsets() const { return hitAreaInsets_; }
  void setHitAreaInsets(const EdgeInsets& insets) { hitAreaInsets_ = insets; }
  // The baseline of the title for `bounds`: the title rectangle's bottom plus the font's descender.
  double textBaselineForBounds(platform::ui::Rect bounds);

  // Made on first use, covering the bounds, in the group's ink colour.
  const std::shared_ptr<KRVInkView>& inkView();

  // --- Archiving ---------------------------------------------------------------------------------
  // Registers the class "KRVButton" for keyed archives, with the colour group and colour classes
  // that an archived button holds (once).
  static void registerArchivableClass();
  // The shape, the colour group, the colours that are set, the three flags and the elevations.
  void encodeWithCoder(platform::KeyedEncoder& coder) const;
  // A button of the archived shape and group, with the archived colours, flags and elevations
  // applied (the elevations show at once). nullptr, which fails the unarchiving, for a state that
  // is not a control state or an elevation that is not a finite number.
  static std::shared_ptr<KRVButton> makeWithCoder(platform::KeyedDecoder& coder);

  platform::ui::Size sizeThatFits(platform::ui::Size size) const override;
  platform::ui::Size intrinsicContentSize() const override;
  void layoutSubviews() override;
  bool pointInside(platform::ui::Point point) const override;

  void touchesBegan(const platform::ui::TouchSet& touches, const platform::ui::Event& event) override;
  void touchesMoved(const platform::ui::TouchSet& touches, const platform::ui::Event& event) override;
  void touchesEnded(const platform::ui::TouchSet& touches, const platform::ui::Event& event) override;
  void touchesCancelled(const platform::ui::TouchSet& touches, const platform::ui::Event& event) override;

 protected:
  // Sent by the button to itself on the touch-drag-enter and -exit events.
  virtual void touchDragEnter(const platform::ui::Event* event);
  virtual void touchDragExit(const platform::ui::Event* event);

 private:
  void updateBackgroundColor();
  void updateTitleColor();
  void updateDisabledTitleColor();
  void updateAlphaAndBackgroundColor(bool animated);
  void moveButtonToHeightForState(ControlState state);
  // Shows the stored elevations: the shadow of the current state and the normal state's colours.
  void applyElevations();
  bool shouldHaveOpaqueBackground() const;
  // The background, or the underlying colour when the background is transparent.
  std::optional<Color> effectiveBackgroundColor() const;
  bool isDark(const std::optional<Color>& color) const;
  platform::ui::Point touchLocation(const platform::ui::TouchSet& touches) const;
  platform::ui::Point touchLocation(const platform::ui::Event* event) const;
  // Spreads ink from `location` and raises the button when it rises on touch.
  void pressAt(platform::ui::Point location);
  // Lowers a raising button back to its normal elevation.
  void lower();

  KRVButtonShape shape_;
  std::map<ControlState, double> userElevations_;
  std::map<ControlState, std::string> accessibilityLabelForState_;
  std::optional<std::string> accessibilityLabelExplicitValue_;
  bool flatButtonHasOpaqueBackground_ = false;
  bool shouldRaiseOnTouch_ = true;
  bool uppercaseTitle_ = true;
  Group colorGroup_;
  std::optional<Color> enabledBackgroundColor_;
  std::optional<Color> disabledBackgroundColorLight_;
  std::optional<Color> disabledBackgroundColorDark_;
  std::optional<Color> customTitleColor_;
  double disabledAlpha_ = double(0.1f);
  std::shared_ptr<KRVInkView> inkView_;  // null until first needed
  // The ink view's colour and whether layout has fixed its centre, for when it is made.
  Color inkColor_;
  bool inkCentered_ = false;
  std::optional<Color> underlyingColor_;
  EdgeInsets hitAreaInsets_;
};
