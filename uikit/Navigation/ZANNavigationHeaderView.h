// The header the navigation controller shows above each screen: a background (the style's colour or
// the screen's own background view), a strip behind the status bar, an optional banner row, the
// title (a label, or the screen's title view), the left and right bar buttons built from the
// screen's navigation item, a one-point bevel along the bottom and an optional drop shadow. Its
// geometry comes from ZANNavigationHeaderLayout, evaluated afresh on every layout pass. In
// transitions it offers its background and title under two fixed keys (as the incoming header of a
// push, the outgoing header of a pop) and passes the transition's questions on to a custom
// background.
//
// Main thread only. Make headers with make(); the header owns its subviews and holds its style,
// banner and custom background strongly.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/text/label.h"
#include "platform/ui/view/view.h"
#include "uikit/Navigation/ZANNavigationHeader.h"
#include "uikit/Navigation/ZANNavigationHeaderParts.h"
#include "uikit/Navigation/ZANNavigationStyle.h"
#include "uikit/Navigation/ZANTransitioning.h"

// The transitioning keys of the header's default background and title.
inline constexpr const char* kZANTransitionNavHeaderBackgroundKey = "kZANTransitionNavHeaderBackgroundKey";
inline constexpr const char* kZANTransitionNavHeaderTitleKey = "kZANTransitionNavHeaderTitleKey";

class ZANNavigationHeaderView : public platform::ui::View, public ZANNavigationHeader, public ZANTransitioning {
 public:
  using View = platform::ui::View;
  using Views = std::vector<std::shared_ptr<View>>;

  // With the default style when none is given.
  static std::shared_ptr<ZANNavigationHeaderView> make(platform::ui::Rect frame = {},
                                                       std::shared_ptr<ZANNavigationStyle> style = nullptr);
  // Use make(): the subviews are made once the header is held by a shared pointer.
  ZANNavigationHeaderView(platform::ui::Rect frame, std::shared_ptr<ZANNavigationStyle> style);

  // --- ZANNavigationHeader ---
  void updateViewWithNavigationItem(const std::shared_ptr<platform::ui::NavigationItem>& item) override;
  void updateBarButtonItem(const std::shared_ptr<platform::ui::BarButtonItem>& item,
                           const std::shared_ptr<platform::ui::NavigationItem>& navigationItem,
                           const std::string& keyPath) override;
  void updateNavigationStyle(const std::shared_ptr<ZANNavigationStyle>& style) override;
  // The same view again does nothing; a banner set while the style hides the banner stays hidden.
  void setBannerView(std::shared_ptr<View> view) override;
  void setCustomBackgroundView(std::shared_ptr<View> view) override;
  ZANNavigationHeaderViewState headerViewState() const override { return headerViewState_; }
  void setHeaderViewState(ZANNavigationHeaderViewState state) override;
  // Honoured only with shadow behaviour 0: the shadow fades to 0.4 or 0 over 0.15 s.
  void setShadowEnabled(bool enabled) override;
  bool isShadowEnabled() const { return shadowEnabled_; }

  // --- Fields ---
  const std::shared_ptr<ZANNavigationStyle>& style() const { return style_; }
  const std::shared_ptr<View>& statusBarBackgroundView() const { return statusBarBackgroundView_; }
  const std::shared_ptr<platform::ui::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<View>& titleView() const { return titleView_; }
  const Views& leftBarViews() const { return leftBarViews_; }
  const Views& rightBarViews() const { return rightBarViews_; }
  const std::shared_ptr<ZANTransitionableView>& defaultBackgroundView() const { return defaultBackgroundView_; }
  const std::shared_ptr<View>& customBackgroundView() const { return customBackgroundView_; }
  const std::shared_ptr<View>& bannerView() const { return bannerView_; }
  const std::shared_ptr<ZANNavigationHeaderBevelView>& bevelView() const { return bevelView_; }

  // --- View ---
  void layoutSubviews() override;
  // With interaction behaviour 1 and no content beneath, touches on the header's own surface and
  // backgrounds fall through; the title and bar buttons still take theirs.
  std::shared_ptr<View> hitTest(platform::ui::Point point) override;
  // Left bar views, title label, title view, right bar views from the inside out (so that they
  // read left to right), custom background; each only when present.
  std::optional<std::vector<std::shared_ptr<platform::ui::Accessible>>> accessibilityElements() const override;

  // --- Transitions ---
  static std::vector<std::string> transitioningViewKeys();
  // The default background and the title label under their keys, each only when present.
  std::vector<std::pair<std::string, std::shared_ptr<View>>> transitioningViewByKey() const;
  std::optional<ZANTransitioningViewKeys> outgoingTransitioningViewKeysForTransition(ZANTransition& transition) override;
  std::optional<ZANTransitioningViewKeys> incomingTransitioningViewKeysForTransition(ZANTransition& transition) override;
  std::shared_ptr<View> outgoingTransitioningViewForKey(const ZANTransitioningViewKey& key,
                                                       ZANTransition& transition) override;
  std::shared_ptr<ZANTransitioningViewLayout> incomingTransitioningViewLayoutForKey(
      const ZANTransitioningViewKey& key, ZANTransition& transition, const std::shared_ptr<View>& transitioningView,
      platform::ui::Rect containerBounds) override;
  void willBeginTransition(ZANTransition& transition, const std::shared_ptr<ViewController>& destination) override;
  void didEndTransition(ZANTransition& transition, const std::shared_ptr<ViewController>& destination) override;
  void transitionWillAddTransitioningView(ZANTransition& transition, const std::shared_ptr<View>& view,
                                          const ZANTransitioningViewKey& key) override;
  void transitionDidAddTransitioningView(ZANTransition& transition, const std::shared_ptr<View>& view,
                                         const ZANTransitioningViewKey& key) override;
  void transitionWillRemoveTransitioningView(ZANTransition& transition, const std::shared_ptr<View>& view,
                                             const ZANTransitioningViewKey& key) override;
  void transitionDidRemoveTransitioningView(ZANTransition& transition, const std::shared_ptr<View>& view,
                                            const ZANTransitioningViewKey& key) override;
  std::optional<bool> transitionShouldReparentTransitioningView(ZANTransition& transition,
                                                               const std::shared_ptr<View>& view,
                                                               const ZANTransitioningViewKey& key) override;

 private:
  void setUp();
  void updateViewWithStyle();
  void applyTitleShrinking(platform::ui::Label& label) const;
  void updateShadowLayer(bool on);
  Views viewsFromBarButtonItems(const platform::ui::BarButtonItems& items);
  std::shared_ptr<View> viewForBarButtonItem(platform::ui::BarButtonItem& item);
  void refreshBarView(View& view, platform::ui::BarButtonItem& item, const std::string& keyPath);
  void removeTitleAndBarViews();
  bool textButtonsAlignWithTitle() const;
  double textBaselineForLabel(const platform::ui::Label& label) const;
  ZANTransitioning* customBackgroundTransitioning() const;

  std::shared_ptr<ZANNavigationStyle> style_;
  ZANNavigationHeaderViewState headerViewState_ = 0;
  std::shared_ptr<ZANNavigationHeaderBevelView> bevelView_;
  std::shared_ptr<View> bannerView_;
  bool shadowEnabled_ = false;
  std::shared_ptr<View> statusBarBackgroundView_;
  std::shared_ptr<platform::ui::Label> titleLabel_;
  std::shared_ptr<View> titleView_;
  Views leftBarViews_;
  Views rightBarViews_;
  std::shared_ptr<ZANTransitionableView> defaultBackgroundView_;
  std::shared_ptr<View> customBackgroundView_;
};
