// The header view controller: wraps a content view controller under a flexible header that carries
// the kit's navigation bar. The content describes the header it wants in its configuration
// (zan_headerConfig); the wrapper follows every change of it through the configuration's KVO
// forwarder, and its navigation bar mirrors the content's navigation item.
//
// Main thread only. Make it with make(); it owns its header view controller, header navigation
// view and content view controller; its delegate is held weakly.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/ui/navigation/bar_button_item.h"
#include "platform/ui/scroll/scroll_view.h"
#include "uikit/Header/ZANFlexibleHeaderViewController.h"
#include "uikit/Header/ZANHeaderConfiguration.h"

class ZANHeaderViewController;

class ZANHeaderViewControllerDelegate {
 public:
  virtual ~ZANHeaderViewControllerDelegate() = default;
  virtual void headerViewControllerDidTapBackButton(ZANHeaderViewController& controller) = 0;
};

// A content view controller that wants to hear of the header's layout changes.
class ZANFlexibleHeaderLayoutObserving {
 public:
  virtual ~ZANFlexibleHeaderLayoutObserving() = default;
  virtual void flexibleHeaderDidChangeLayout(PVXFlexibleHeaderView& headerView) = 0;
};

class ZANHeaderViewController : public platform::ui::ViewController,
                                public ZANFlexibleHeaderParentViewController,
                                public ZANHeaderNavigationParentViewController,
                                public PVXFlexibleHeaderViewLayoutDelegate,
                                public platform::ui::ScrollViewDelegate {
 public:
  using Color = platform::ui::Color;
  using View = platform::ui::View;
  using ViewController = platform::ui::ViewController;

  static std::shared_ptr<ZANHeaderViewController> make(const std::shared_ptr<ViewController>& contentViewController);
  // Use make(): installing the header and forwarding need a shared pointer.
  ZANHeaderViewController();
  ~ZANHeaderViewController() override;

  // --- Content --------------------------------------------------------------------------------
  const std::shared_ptr<ViewController>& contentViewController() const { return contentViewController_; }
  void setContentViewController(const std::shared_ptr<ViewController>& contentViewController);
  std::shared_ptr<ZANHeaderViewControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<ZANHeaderViewControllerDelegate>& delegate) { delegate_ = delegate; }

  // --- Parts ----------------------------------------------------------------------------------
  std::shared_ptr<ZANFlexibleHeaderViewController> headerViewController() const override { return headerViewController_; }
  void setHeaderViewController(std::shared_ptr<ZANFlexibleHeaderViewController> controller) override {
    headerViewController_ = std::move(controller);
  }
  std::shared_ptr<ZANHeaderNavigationView> headerNavigationView() const override { return headerNavigationView_; }
  void setHeaderNavigationView(std::shared_ptr<ZANHeaderNavigationView> view) override {
    headerNavigationView_ = std::move(view);
  }
  const std::shared_ptr<PVXFlexibleHeaderView>& headerView() const { return headerViewController_->headerView(); }
  std::shared_ptr<ZANBarStackView> barStackView() const { return headerNavigationView_->barStackView(); }
  std::shared_ptr<ZANNavigationBar> navigationBar() const { return headerNavigationView_->navigationBar(); }

  // --- What the configuration forwards -------------------------------------------------------
  const std::optional<Color>& tintColor() const { return tintColor_; }
  void setTintColor(std::optional<Color> color);
  // -1: not set.
  std::int64_t statusBarStyle() const { return statusBarStyle_; }
  void setStatusBarStyle(std::int64_t style);
  bool headerViewInFrontOfContent() const { return headerViewInFrontOfContent_; }
  // Fixed once the view is loaded (changing it then is a programming error).
  void setHeaderViewInFrontOfContent(bool inFront);
  std::shared_ptr<View> bottomBar() const { return barStackView()->bottomBar(); }
  void setBottomBar(std::shared_ptr<View> bar) { barStackView()->setBottomBar(std::move(bar)); }
  const std::shared_ptr<View>& floatingActionButton() const { return floatingActionButton_; }
  void setFloatingActionButton(std::shared_ptr<View> button);
  double floatingActionButtonMargin() const { return floatingActionButtonMargin_; }
  void setFloatingActionButtonMargin(double margin);
  const std::optional<ZANViews>& contentViews() const { return contentViews_; }
  void setContentViews(std::optional<ZANViews> views);
  bool showsOnlyContentViews() const { return showsOnlyContentViews_; }
  void setShowsOnlyContentViews(bool only);
  const std::optional<ZANViews>& touchForwardingViews() const { return touchForwardingViews_; }
  void setTouchForwardingViews(std::optional<ZANViews> views);
  bool showsBackButton() const { return showsBackButton_; }
  void setShowsBackButton(bool shows);
  // The flexible header's keys arrive here and go to the header view.
  void setValueForUndefinedKey(const platform::ui::PropertyValue& value, std::string_view key) override;

  // --- View controller ------------------------------------------------------------------------
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  platform::ui::StatusBarStyle preferredStatusBarStyle() const override;
  bool prefersStatusBarHidden() const override;
  bool shouldAutorotate() const override;
  platform::ui::InterfaceOrientationMask supportedInterfaceOrientations() const override;
  platform::ui::InterfaceOrientation preferredInterfaceOrientationForPresentation() const override;
  // The content (by its restoration path) under "contentViewController" and showsBackButton under
  // "showsBackButton". Restoring sets each through its setter when the coder holds it, and leaves
  // the current value when it does not (a content the application could not restore included).
  void encodeRestorableState(platform::ui::RestorationCoder& coder) override;
  void decodeRestorableState(platform::ui::RestorationCoder& coder) override;
  // The header, the floating action button, the content.
  std::vector<std::shared_ptr<platform::ui::Accessible>> headerAccessibilityElements() const;
  void didTapBackButton();

  // --- Scroll view delegate: passed to the header for its tracking scroll view -----------------
  void scrollViewDidScroll(platform::ui::ScrollView& scrollView) override;
  void scrollViewDidEndDecelerating(platform::ui::ScrollView& scrollView) override;
  void scrollViewDidEndDragging(platform::ui::ScrollView& scrollView, bool willDecelerate) override;
  void scrollViewWillEndDragging(platform::ui::ScrollView& scrollView, platform::ui::Point velocity,
                                 platform::ui::Point& targetContentOffset) override;
  void flexibleHeaderViewController(PVXFlexibleHeaderViewController& controller,
                                    PVXFlexibleHeaderView& flexibleHeaderViewFrameDidChange) override;

 private:
  void startForwardingContentKVONotifications();
  void stopForwardingContentKVONotifications();
  void updateBackButton();
  void updateAccessibility();
  void layoutFloatingActionButton();
  platform::ui::Rect contentFrame() const;
  std::string contentClassName() const;

  std::shared_ptr<platform::ui::BarButtonItem> originalBackButtonItem_;
  bool contentViewControllerReceivesFlexibleHeaderEvents_ = false;
  bool showsBackButton_ = true;
  bool headerViewInFrontOfContent_ = true;
  bool showsOnlyContentViews_ = false;
  std::shared_ptr<ZANFlexibleHeaderViewController> headerViewController_;
  std::shared_ptr<ViewController> contentViewController_;
  std::weak_ptr<ZANHeaderViewControllerDelegate> delegate_;
  std::shared_ptr<ZANHeaderNavigationView> headerNavigationView_;
  std::optional<Color> tintColor_;
  std::int64_t statusBarStyle_ = -1;
  std::optional<ZANViews> contentViews_;
  std::optional<ZANViews> touchForwardingViews_;
  std::shared_ptr<View> floatingActionButton_;
  double floatingActionButtonMargin_ = 0;
};
