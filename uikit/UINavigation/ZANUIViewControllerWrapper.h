// The wrapper the older navigation container puts around every hosted view controller. The
// container, its states and its transitions ask the wrapper instead of the view controller: it
// answers the questions that need a default itself, forwards every other operation of
// ZANUIViewController that the view controller implements (and declines the rest), makes or
// fetches the screen's custom header and footer, gives a kit header its status-bar offset, and
// keeps an updatable header in line with the view controller's title and navigation item by
// observing them and their bar button items.
//
// Main thread only. The wrapper holds its view controller and stored header strongly and its state
// delegate weakly; make it with make(), since it registers itself as an observer. Observation ends
// when the view controller is popped (viewControllerWillBePopped), when the view controller is
// replaced, and when the wrapper is destroyed.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/controller/view_controller.h"
#include "platform/ui/navigation/navigation_item.h"
#include "platform/ui/observe/observable_object.h"
#include "uikit/UINavigation/ZANUINavigationHeaderProtocols.h"
#include "uikit/UINavigation/ZANUIViewController.h"

// The state that currently shows a wrapper (the older container's navigation state).
class ZANUINavigationStateDelegate;

class ZANUIViewControllerWrapper : public ZANUIViewController,
                                   public platform::ui::KeyValueObserver,
                                   public std::enable_shared_from_this<ZANUIViewControllerWrapper> {
 public:
  using ViewControllerPointer = std::shared_ptr<platform::ui::ViewController>;
  using WillPopBlock = std::function<void(const ViewControllerPointer& viewController)>;

  // Use make().
  explicit ZANUIViewControllerWrapper(ViewControllerPointer viewController);
  static std::shared_ptr<ZANUIViewControllerWrapper> make(ViewControllerPointer viewController);
  ~ZANUIViewControllerWrapper() override;

  // "<ZANUIViewControllerWrapper: address; viewController: description>".
  std::string description() const;

  const ViewControllerPointer& viewController() const { return viewController_; }
  // Ends the observation of the previous view controller first.
  void setViewController(ViewControllerPointer viewController);
  const WillPopBlock& willPopBlock() const { return willPopBlock_; }
  void setWillPopBlock(WillPopBlock block) { willPopBlock_ = std::move(block); }
  std::shared_ptr<ZANUINavigationStateDelegate> stateDelegate() const { return stateDelegate_.lock(); }
  void setStateDelegate(const std::shared_ptr<ZANUINavigationStateDelegate>& state) { stateDelegate_ = state; }

  // --- Answers with defaults (always answered) ------------------------------------------------------
  std::optional<bool> hasView() const override;
  std::optional<bool> isTransientController() const override;
  // Type 2 when headerViewType is answered, else the view controller's hidesHeaderView, else NO.
  std::optional<bool> hidesHeaderView() const override;
  std::optional<platform::ui::StatusBarStyle> statusBarStyle() const override { return platform::ui::StatusBarStyle::Default; }
  bool controllerWantsCustomHeaderView() const;
  bool shouldCreateDefaultHeaderView() const;
  bool controllerWantsCustomFooterView() const;
  double minimumViewHeight() const { return 0; }
  double initialFooterHeight() const { return 0; }
  bool footerCoversView() const { return false; }
  bool hasStatusBarStyle() const { return false; }
  void setStatusBarStyle(platform::ui::StatusBarStyle style) { (void)style; }
  void footerDidAppear() {}
  void footerDidDisappear() {}

  // --- Header and footer ------------------------------------------------------------------------------
  // The stored header; else the custom header (loaded on first demand); else nullptr.
  ViewPointer headerViewWithBounds(platform::ui::Rect bounds);
  // The stored header, else the view controller's, else an answered nullptr.
  std::optional<ViewPointer> headerView() const override;
  // Stores the header and tells the view controller when it implements setHeaderView.
  void setHeaderView(ViewPointer view) override;
  // The view controller's footer, loaded first when it has none yet; nullptr unless it brings one.
  ViewPointer footerViewWithBounds(platform::ui::Rect bounds);
  void prepareFooterViewWithBounds(platform::ui::Rect bounds);
  // headerView when it can be updated, else nullptr.
  std::shared_ptr<ZANUINavigationUpdatableHeaderView> updatableHeaderView() const;
  // Gives a kit header its status-bar offset: none when the screen is presented other than full
  // screen on a tablet or hides the status bar, else the standard offset.
  void extendHeaderViewToTopEdgeIfNecessary();

  // --- Forwarding -----------------------------------------------------------------------------------------
  // The wrapper's own operations, or those the view controller implements.
  bool respondsToOperation(ZANUIViewControllerOperation operation) const override;
  // The view controller's face when it implements the operation, else nullptr.
  const ZANUIViewController* objectForwardingWithOperation(ZANUIViewControllerOperation operation) const;
  std::optional<platform::ui::EdgeInsets> headerViewInsets() const override;
  std::optional<std::int64_t> headerViewType() const override;
  std::optional<bool> shouldCrossFadeHeaderDuringOrientationChange() const override;
  std::optional<bool> shouldCrossFadeFooterDuringOrientationChange() const override;
  std::optional<bool> headerViewShowsHorizontalMargins() const override;
  std::optional<std::int64_t> transitionTypeForView() const override;
  std::optional<std::int64_t> transitionTypeForHeader() const override;
  std::optional<std::int64_t> transitionTypeFromHeader(const ViewPointer& from, const ViewPointer& to) override;
  std::optional<std::int64_t> transitionTypeForFooter() const override;
  std::optional<std::string> transitionClass() const override;
  std::optional<double> transitionDuration() const override;
  std::optional<double> headerAnimationDuration() const override;
  void loadHeaderViewWithBounds(platform::ui::Rect bounds) override;
  void loadFooterViewWithBounds(platform::ui::Rect bounds) override;
  void viewportWillChangeAnimated(bool animated, platform::ui::Rect from, platform::ui::Rect to) override;
  // Passed on when the view controller implements it; answered by the wrapper in any case.
  void animateViewportFrom(platform::ui::Rect from, platform::ui::Rect to) override;
  void viewportDidChangeAnimated(bool animated, platform::ui::Rect from, platform::ui::Rect to) override;
  void controllerWillPush(bool animated) override;
  void controllerDidPush(bool animated) override;
  void controllerWillPop(bool animated) override;
  void controllerDidPop(bool animated) override;
  void headerViewWillAppear(bool animated) override;
  void headerViewDidAppear(bool animated) override;
  void headerViewWillDisappear(bool animated) override;
  void headerViewDidDisappear(bool animated) override;
  void footerViewWillAppear(bool animated) override;
  void footerViewDidAppear(bool animated) override;
  void footerViewWillDisappear(bool animated) override;
  void footerViewDidDisappear(bool animated) override;
  std::optional<bool> shouldAutomaticallyUpdateHeaderView() const override;
  std::optional<bool> extendsToTopEdge() const override;
  std::optional<ViewPointer> footerView() const override;
  void setFooterView(ViewPointer view) override;
  std::optional<platform::ui::TextAlignment> headerTitleTextAlignment() const override;
  void setHeaderTitleTextAlignment(platform::ui::TextAlignment alignment) override;

  // --- Header updates -------------------------------------------------------------------------------------
  // The state stored a new default header: sets its offset, fills it and starts observing when it
  // should follow the screen.
  void viewControllerDidReceiveHeaderView(const ViewPointer& header);
  bool shouldAutomaticallyUpdateHeaderView(const ViewPointer& header) const;
  void startObserving();
  void stopObserving();
  void startObservingBarButtonItems(const platform::ui::BarButtonItems& items);
  void stopObservingBarButtonItems(const platform::ui::BarButtonItems& items);
  bool isObservingViewController() const { return observingViewController_; }
  // The items observed now.
  const std::set<std::shared_ptr<platform::ui::BarButtonItem>>& observedBarButtonItems() const { return observedItems_; }
  // The container pops the view controller.
  void viewControllerWillBePopped() { stopObserving(); }

  // A change of an observed key. Changes registered with another context, and changes that cannot
  // be applied (no updatable header, an unknown key or object), are ignored.
  void observeValue(const std::string& keyPath, platform::ui::ObservableObject& object,
                    const platform::ui::KeyValueChange& change, const void* context) override;
  // One change of the view controller under its key path ("title", "navigationItem",
  // "navigationItem.title", ...), as the observation reports it.
  void viewControllerDidChange(const std::string& keyPath, const platform::ui::KeyValueChange& change);

  // The view controller key paths followed (the navigation item's keys are observed on the item,
  // which the platform never replaces), and each bar button item's.
  static const std::vector<std::string>& observedControllerProperties();
  static const std::vector<std::string>& observedBarButtonItemProperties();

 private:
  // The view controller's protocol face, or nullptr when it does not adopt the protocol.
  ZANUIViewController* face() const;
  bool implements(ZANUIViewControllerOperation operation) const;
  void barButtonItemDidChange(const platform::ui::BarButtonItem& item, const std::string& keyPath,
                              const platform::ui::KeyValueChange& change);
  void registerForItem(const std::shared_ptr<platform::ui::NavigationItem>& item);
  void unregisterFromItem();

  ViewControllerPointer viewController_;
  WillPopBlock willPopBlock_;
  std::weak_ptr<ZANUINavigationStateDelegate> stateDelegate_;
  ViewPointer headerView_;
  bool observingViewController_ = false;
  std::shared_ptr<platform::ui::NavigationItem> observedNavigationItem_;
  std::set<std::shared_ptr<platform::ui::BarButtonItem>> observedItems_;
};
