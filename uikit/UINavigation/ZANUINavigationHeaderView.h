// The header bar of the older navigation container: a title (a label, or the screen's own title
// view), the left and right bar buttons made from the screen's navigation item, a patterned
// background that reaches up behind the status bar and a bottom shadow hanging below the lower
// edge. In its second look, the floating header (horizontal margins on), the content sits in an
// inset card and the full-width background and the shadow are hidden.
//
// Subviews, back to front: the floating card, the background, the bottom shadow, the container
// (which holds the title label, the title view and the bar button views).
//
// Main thread only. The header holds its subviews and bar button views strongly; animation
// closures hold the header until they have run.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/control/button.h"
#include "platform/ui/font/font.h"
#include "platform/ui/image/image_view.h"
#include "platform/ui/navigation/bar_button_item.h"
#include "platform/ui/text/label.h"
#include "platform/ui/view/view.h"
#include "uikit/UINavigation/ZANUINavigationDependency.h"
#include "uikit/UINavigation/ZANUINavigationHeaderButton.h"
#include "uikit/UINavigation/ZANUINavigationHeaderProtocols.h"

// Seconds a change of the horizontal margins animates.
inline constexpr double ZANUINavigationHeaderViewMarginsTransitionDuration = 0.3;

class ZANUINavigationHeaderView : public platform::ui::View,
                                  public ZANUINavigationHeaderViewTransition,
                                  public ZANUIView,
                                  public ZANUINavigationUpdatableHeaderView,
                                  public ZANUINavigationDependency {
 public:
  using Views = std::vector<std::shared_ptr<platform::ui::View>>;

  // Builds the subviews; call through make(), which adds them (the header must be shared first).
  explicit ZANUINavigationHeaderView(platform::ui::Rect frame);
  static std::shared_ptr<ZANUINavigationHeaderView> make(platform::ui::Rect frame);

  std::shared_ptr<ZANUINavigationHeaderView> sharedHeader() {
    return std::static_pointer_cast<ZANUINavigationHeaderView>(shared_from_this());
  }

  // --- Looks ---------------------------------------------------------------------------------
  double statusBarOffset() const { return statusBarOffset_; }
  // Stores the offset, refills the background and sizes the header to fit.
  void setStatusBarOffset(double offset);
  bool showsHorizontalMargins() const { return showsHorizontalMargins_; }
  void setShowsHorizontalMargins(bool shows, bool animated) {
    setShowsHorizontalMargins(shows, animated, nullptr, nullptr);
  }
  // Nothing happens, and neither closure runs, when the value does not change.
  void setShowsHorizontalMargins(bool shows, bool animated, std::function<void()> animations,
                                 std::function<void(bool finished)> completion);
  // Left or centre; other alignments are ignored. Left when the header has no title label.
  platform::ui::TextAlignment titleTextAlignment() const;
  void setTitleTextAlignment(platform::ui::TextAlignment alignment);
  bool bottomShadowHidden() const { return bottomShadowHidden_; }
  double bottomShadowOffset() const { return bottomShadowOffset_; }

  // --- ZANUINavigationDependency: the shadow -------------------------------------------------------
  bool respondsToSetBottomShadowHidden() const override { return true; }
  void setBottomShadowHidden(bool hidden, bool animated) override;
  bool respondsToSetBottomShadowOffset() const override { return true; }
  // Stores the offset and re-places the shadow.
  void setBottomShadowOffset(double offset) override;

  // --- Parts ----------------------------------------------------------------------------------
  const std::shared_ptr<platform::ui::ImageView>& backgroundView() const { return backgroundView_; }
  const std::shared_ptr<platform::ui::ImageView>& floatingHeaderView() const { return floatingHeaderView_; }
  // Stores the view only.
  void setFloatingHeaderView(std::shared_ptr<platform::ui::ImageView> view) { floatingHeaderView_ = std::move(view); }
  const std::shared_ptr<platform::ui::ImageView>& bottomShadowView() const { return bottomShadowView_; }
  const std::shared_ptr<platform::ui::View>& containerView() const { return containerView_; }
  // A new container replaces the old one and drops the title label for good.
  void setContainerView(std::shared_ptr<platform::ui::View> view);
  // nullptr after setContainerView.
  const std::shared_ptr<platform::ui::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<platform::ui::View>& titleView() const { return titleView_; }
  // A view hides the title label and goes into the container; nullptr shows the label again.
  void setTitleView(std::shared_ptr<platform::ui::View> view);
  const Views& leftBarButtons() const { return leftBarButtons_; }
  const Views& rightBarButtons() const { return rightBarButtons_; }
  // After layout: the right edge of the last left button (0 without), the left edge of the last
  // right button (the container's width without).
  double leftContentEdge() const { return leftContentEdge_; }
  double rightContentEdge() const { return rightContentEdge_; }
  bool performingTitleTransition() const { return performingTitleTransition_; }

  // --- Layout queries -----------------------------------------------------------------------------
  // The pattern of the background: the bar tile for the status-bar offset and orientation, which
  // the background view repeats across its bounds (the platform has no pattern colours).
  std::optional<platform::ui::UiImage> headerBackgroundColor() const;
  // Medium 17 on a phone in landscape, else medium 21.
  platform::ui::Font titleFont() const;
  platform::ui::EdgeInsets insetsForContainerView() const;
  platform::ui::Rect frameForContainer() const;
  // 40 with the floating look, else anchoredHeaderHeight().
  double heightForContainer() const;
  // 60 on a tablet and on a phone in portrait, 38 on a phone in landscape.
  double anchoredHeaderHeight() const;
  platform::ui::EdgeInsets floatingHeaderCapInsets() const;
  // -40 for a push, 40 for a pop.
  static double titleOffsetForPush(bool isPush) { return isPush ? -40 : 40; }

  // --- Bar buttons ----------------------------------------------------------------------------------
  // nullptr for no item; a custom view's host, or a new header button styled from the item.
  std::shared_ptr<platform::ui::View> viewFromBarButtonItem(const std::shared_ptr<platform::ui::BarButtonItem>& item);
  // Each item's view, tagged, sized to fit (or to the item's width), added to the container.
  Views viewsFromBarButtonItems(const platform::ui::BarButtonItems& items);
  // Fades `buttons` out and the items' new views in (0.2 s when animated); the old views leave
  // when the fade ends. Answers the new views.
  Views replaceBarButtons(const Views& buttons, const platform::ui::BarButtonItems& items, bool animated);
  void updateBarButton(const std::shared_ptr<platform::ui::View>& view, const platform::ui::PropertyValue& object,
                       const std::string& key);
  void updateContentInsetsForHeaderButton(ZANUINavigationHeaderButton& button, bool isEdgeMost, bool isLeft);
  // The item's look per state (normal, highlighted, disabled): its title with the state's text
  // attributes where it has some, and its background image for the state and the metrics.
  static void updateButton(platform::ui::Button& button, const platform::ui::BarButtonItem& item,
                           platform::ui::BarMetrics barMetrics);
  static void updateButton(platform::ui::Button& button, const platform::ui::BarButtonItem& item,
                           platform::ui::ControlState state, platform::ui::BarMetrics barMetrics);
  // Copies the normal-state title to the other states' attributed titles.
  static void refreshButtonTitle(platform::ui::Button& button);
  static void setAlpha(double alpha, const Views& views);
  using platform::ui::View::setAlpha;  // the header's own alpha stays reachable
  platform::ui::Size sizeForBarButtonView(platform::ui::View& view) const;

  // --- ZANUIView ------------------------------------------------------------------------------------
  platform::ui::InterfaceOrientation interfaceOrientation() const override { return interfaceOrientation_; }
  void setInterfaceOrientation(platform::ui::InterfaceOrientation orientation) override;

  // --- ZANUINavigationUpdatableHeaderView ----------------------------------------------------------
  void viewControllerDidUpdateTitle(const std::optional<std::string>& title,
                                    const std::optional<std::string>& navigationItemTitle) override;
  void viewControllerDidUpdateTitleView(const std::shared_ptr<platform::ui::View>& titleView) override;
  void leftBarButtonItemAtIndex(std::size_t index, const platform::ui::PropertyValue& object,
                                const std::optional<std::string>& changedKey) override;
  void rightBarButtonItemAtIndex(std::size_t index, const platform::ui::PropertyValue& object,
                                 const std::optional<std::string>& changedKey) override;
  void setLeftBarButtonItems(const platform::ui::BarButtonItems& items, bool animated) override;
  void setRightBarButtonItems(const platform::ui::BarButtonItems& items, bool animated) override;
  void updateWithTitle(const std::optional<std::string>& title,
                       const std::shared_ptr<platform::ui::NavigationItem>& navigationItem) override;

  // --- ZANUINavigationHeaderViewTransition (all steps but the animation options) --------------------
  bool respondsToTransitionStep(Step step) const override { return step != Step::AnimationOptions; }
  std::shared_ptr<platform::ui::View> containerViewForTransitionToHeaderView(
      const std::shared_ptr<platform::ui::View>& headerView) override;
  void willTransitionToHeaderView(const std::shared_ptr<platform::ui::View>& headerView, bool isPush,
                                  double duration) override;
  void animateTransitionToHeaderView(const std::shared_ptr<platform::ui::View>& headerView, bool isPush) override;
  void didTransitionToHeaderView(const std::shared_ptr<platform::ui::View>& headerView, bool isPush) override;

  // --- View -------------------------------------------------------------------------------------------
  // (the given width, container height + status-bar offset, + 10 with the floating look)
  platform::ui::Size sizeThatFits(platform::ui::Size size) const override;
  void layoutSubviews() override;

 private:
  void buildSubviews();
  void layoutLeftContent();
  void layoutRightContent();
  void adjustTitleToFitWidth(double width, double leftEdge);
  void adjustTitleViewToFitWidth(double width, double maxHeight, double leftEdge);
  void layoutBottomShadowView();
  void refillBackground();
  bool isPhoneLandscape() const;
  void barButtonItemAtIndex(const Views& views, std::size_t index, const platform::ui::PropertyValue& object,
                            const std::optional<std::string>& changedKey);
  // The title label and title view, those present.
  Views titleViews() const;
  // Whether `incoming` shows a different title than this header (so the title moves).
  bool titleDiffers(const ZANUINavigationHeaderView& incoming) const;

  std::shared_ptr<platform::ui::ImageView> bottomShadowView_;
  bool bottomShadowHidden_ = false;
  Views leftBarButtons_;
  Views rightBarButtons_;
  double leftContentEdge_ = 0;
  double rightContentEdge_ = 0;
  bool performingTitleTransition_ = false;
  bool showsHorizontalMargins_ = false;
  platform::ui::InterfaceOrientation interfaceOrientation_;
  double statusBarOffset_ = 0;
  double bottomShadowOffset_ = 0;
  std::shared_ptr<platform::ui::ImageView> backgroundView_;
  std::shared_ptr<platform::ui::ImageView> floatingHeaderView_;
  std::shared_ptr<platform::ui::View> containerView_;
  std::shared_ptr<platform::ui::Label> titleLabel_;
  std::shared_ptr<platform::ui::View> titleView_;
};
