// A one-line banner a collection view shows at the top or the bottom of its content, as a
// supplementary view of its own kinds: a notice (the gesture hint while editing) or a tappable
// action (delete the selected items). The bar sits in its slot all the time; showing slides its
// background view (which carries the text) in from outside the slot, dismissing slides it out.
//
// A notice dismisses itself a while after it has shown. That auto-dismissal belongs to one
// showing: a manual dismissal or a new show cancels it, so a bar shown again is never dismissed
// early and the will/did-dismiss notices come once per showing.
//
// Main thread only. The delegate is held weakly; the auto-dismissal runs on the animation clock.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/animation/animation_clock.h"
#include "platform/ui/collection/collection_reusable_view.h"
#include "platform/ui/text/label.h"

inline constexpr const char* kKRVCollectionInfoBarKindHeader = "KRVCollectionInfoBarKindHeader";
inline constexpr const char* kKRVCollectionInfoBarKindFooter = "KRVCollectionInfoBarKindFooter";
inline constexpr double kKRVCollectionInfoBarHeaderHeight = 48.0;
inline constexpr double kKRVCollectionInfoBarFooterHeight = 48.0;

using KRVCollectionViewInfoBarStyle = unsigned;
inline constexpr KRVCollectionViewInfoBarStyle KRVCollectionViewInfoBarStyleAction = 0;
inline constexpr KRVCollectionViewInfoBarStyle KRVCollectionViewInfoBarStyleNotice = 1;

class KRVCollectionViewInfoBar;

class KRVCollectionViewInfoBarDelegate {
 public:
  virtual ~KRVCollectionViewInfoBarDelegate() = default;
  // Sent by the model when it hands out the bar: set its message and style.
  virtual void updateControllerWithInfoBar(KRVCollectionViewInfoBar& infoBar) = 0;
  virtual void didPerformTapWithInfoBar(KRVCollectionViewInfoBar&) {}
  virtual void infoBarWillShow(KRVCollectionViewInfoBar&, bool /*animated*/, bool /*willAutoDismiss*/) {}
  virtual void infoBarDidShow(KRVCollectionViewInfoBar&, bool /*animated*/, bool /*willAutoDismiss*/) {}
  virtual void infoBarWillDismiss(KRVCollectionViewInfoBar&, bool /*animated*/, bool /*willAutoDismiss*/) {}
  virtual void infoBarDidDismiss(KRVCollectionViewInfoBar&, bool /*animated*/, bool /*didAutoDismiss*/) {}
};

class KRVCollectionViewInfoBar : public platform::ui::CollectionReusableView {
 public:
  // A hidden bar: its background view waits outside the slot, the bar takes no touches.
  static std::shared_ptr<KRVCollectionViewInfoBar> make(platform::ui::Rect frame = {});
  ~KRVCollectionViewInfoBar() override;

  std::weak_ptr<KRVCollectionViewInfoBarDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<KRVCollectionViewInfoBarDelegate> delegate) { delegate_ = std::move(delegate); }
  const std::shared_ptr<platform::ui::View>& backgroundView() const { return backgroundView_; }
  const std::shared_ptr<platform::ui::Label>& titleLabel() const { return titleLabel_; }

  bool shouldApplyBackgroundViewShadow() const { return shouldApplyShadow_; }
  // Yes gives the background view a black shadow (opacity 0.4, offset (0, 1)) along its bounds;
  // no removes nothing already applied.
  void setShouldApplyBackgroundViewShadow(bool apply);
  const std::optional<platform::ui::Color>& backgroundViewColor() const { return backgroundViewColor_; }
  void setBackgroundViewColor(std::optional<platform::ui::Color> color);
  // Stored only: the label's colour comes from the style.
  const std::optional<platform::ui::Color>& titleColor() const { return titleColor_; }
  void setTitleColor(std::optional<platform::ui::Color> color) { titleColor_ = std::move(color); }
  const std::optional<std::string>& message() const { return message_; }
  void setMessage(std::optional<std::string> message);
  platform::ui::TextAlignment textAlignment() const { return textAlignment_; }
  void setTextAlignment(platform::ui::TextAlignment alignment);
  bool allowsTap() const { return allowsTap_; }
  void setAllowsTap(bool allows) { allowsTap_ = allows; }
  KRVCollectionViewInfoBarStyle style() const { return style_; }
  // Applies the style's taps, shadow, alignment, colours, auto-dismissal and alpha (and for the
  // action style its accessibility); other values are stored without effect.
  void setStyle(KRVCollectionViewInfoBarStyle style);
  const std::optional<std::string>& kind() const { return kind_; }
  // A header bar waits 48 points above its slot, a bar of any other kind 48 points below.
  void setKind(std::optional<std::string> kind);
  // Seconds after showing; 0 never.
  double autoDismissAfterDuration() const { return autoDismissAfterDuration_; }
  void setAutoDismissAfterDuration(double seconds) { autoDismissAfterDuration_ = seconds; }
  bool shouldAutoDismiss() const { return autoDismissAfterDuration_ > 0; }
  // The background view is not hidden.
  bool isVisible() const;
  // The offset at which the background view waits while hidden.
  double hiddenOffset() const { return hiddenOffset_; }

  void showAnimated(bool animated);
  void dismissAnimated(bool animated);
  // Schedules the dismissal of the current showing when the bar auto-dismisses.
  void autoDismissIfNecessaryWithAnimation(bool animated);
  void handleTapGesture();

  void layoutSubviews() override;

 private:
  explicit KRVCollectionViewInfoBar(platform::ui::Rect frame);
  void install();
  void applyShadow();
  void cancelAutoDismissal();

  std::weak_ptr<KRVCollectionViewInfoBarDelegate> delegate_;
  std::shared_ptr<platform::ui::View> backgroundView_;
  std::shared_ptr<platform::ui::Label> titleLabel_;
  bool shouldApplyShadow_ = false;
  std::optional<platform::ui::Color> backgroundViewColor_;
  std::optional<platform::ui::Color> titleColor_;
  std::optional<std::string> message_;
  platform::ui::TextAlignment textAlignment_ = platform::ui::TextAlignment::Left;
  bool allowsTap_ = false;
  KRVCollectionViewInfoBarStyle style_ = KRVCollectionViewInfoBarStyleAction;
  std::optional<std::string> kind_;
  double autoDismissAfterDuration_ = 0;
  double hiddenOffset_ = 0;
  // Each show and each dismissal starts a new showing; a pending auto-dismissal of an earlier one
  // does nothing.
  unsigned showing_ = 0;
  std::shared_ptr<platform::ui::DisplayLink> autoDismissal_;
};
