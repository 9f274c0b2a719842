// The panel view controller: a container of a main view controller and a side panel view
// controller. The panel lives off-screen at the leading edge and slides in over the main content,
// which stays where it is, dimmed by an overlay and shaded by the panel's shadow. It opens and
// closes by code, by a horizontal pan (on the panel, on the overlay, or on any view the host hands
// over), by a tap on the overlay and by the accessibility escape. While the panel is out the real
// status bar is hidden and a still picture of it shows inside the main view.
//
// Main thread only. Held by std::shared_ptr (std::make_shared); it owns both children, holds its
// delegate weakly, and is the weak target and delegate of its recognisers. A close that unloads the
// panel holds the controller only until it has run.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/bundle.h"
#include "platform/base/notification_center.h"
#include "platform/ui/controller/view_controller.h"
#include "platform/ui/gesture/gesture_recognizer.h"
#include "platform/ui/gesture/tap_gesture_recognizer.h"
#include "platform/ui/observe/observable_object.h"
#include "uikit/Panel/PanelController/ZANPanelPanGestureRecognizer.h"

class ZANPanelViewController;

// The panel's width, worked out at every call: the first normal-level window's width (the main
// screen's without one) minus 56, at most 320.
double ZANPanelDefaultMaxWidth();

// How long the panel takes to open and to close, in seconds.
inline constexpr double kZANPanelOpenDuration = 0.225;
inline constexpr double kZANPanelCloseDuration = 0.2;
// The panel's shadow opacity while it is out.
inline constexpr double kZANPanelShadowOpacity = 0.25;

// Every method optional: a delegate says which it answers.
class ZANPanelViewControllerDelegate {
 public:
  virtual ~ZANPanelViewControllerDelegate() = default;
  virtual bool respondsToWillOpenChildViewController() const { return false; }
  // At the start of every open; the duration is the open duration, also when not animated.
  virtual void panelViewControllerWillOpenChildViewController(ZANPanelViewController&,
                                                              const std::shared_ptr<platform::ui::ViewController>&,
                                                              bool /*animated*/, double /*duration*/) {}
  virtual bool respondsToWillCloseChildViewController() const { return false; }
  virtual void panelViewControllerWillCloseChildViewController(ZANPanelViewController&,
                                                               const std::shared_ptr<platform::ui::ViewController>&,
                                                               bool /*animated*/, double /*duration*/) {}
  virtual bool respondsToDidTrackPanGesture() const { return false; }
  // At each move of a tracked pan: the horizontal distance from the recorded start point to the
  // first touch.
  virtual void panelViewControllerDidTrackPanGesture(ZANPanelViewController&, platform::ui::GestureRecognizer&,
                                                     double /*deltaX*/) {}
};

// Adopted by the main controller, the panel controller or the main controller's children that
// want to hear when the panel shows and hides. Both optional.
class ZANPanelViewControllerChild {
 public:
  virtual ~ZANPanelViewControllerChild() = default;
  virtual bool respondsToWillShowPanelViewController() const { return false; }
  virtual void panelViewControllerWillShowPanelViewController(ZANPanelViewController&,
                                                              const std::shared_ptr<platform::ui::ViewController>&) {}
  virtual bool respondsToDidHidePanelViewController() const { return false; }
  virtual void panelViewControllerDidHidePanelViewController(ZANPanelViewController&,
                                                             const std::shared_ptr<platform::ui::ViewController>&) {}
};

class ZANPanelViewController : public platform::ui::ViewController,
                               public platform::ui::GestureRecognizerDelegate,
                               public platform::ui::KeyValueObserver {
 public:
  // The appearance is accepted and not used.
  explicit ZANPanelViewController(std::uint64_t panelViewAppearance = 0);
  ~ZANPanelViewController() override;

  const std::shared_ptr<platform::ui::ViewController>& mainViewController() const { return mainViewController_; }
  // Takes the old main controller out and, once the view is loaded, installs the new one under the
  // overlay.
  void setMainViewController(std::shared_ptr<platform::ui::ViewController> controller);
  const std::shared_ptr<platform::ui::ViewController>& panelViewController() const { return panelViewController_; }
  // Stored only; the panel is installed when it is next shown.
  void setPanelViewController(std::shared_ptr<platform::ui::ViewController> controller) {
    panelViewController_ = std::move(controller);
  }
  std::weak_ptr<ZANPanelViewControllerDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<ZANPanelViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }
  // Stored only.
  bool basementExtendsToEdges() const { return basementExtendsToEdges_; }
  void setBasementExtendsToEdges(bool extends) { basementExtendsToEdges_ = extends; }

  // Read from the panel view's place: hidden when there is no panel, it is not loaded or not in the
  // container, or it lies wholly beyond the leading edge.
  bool isPanelHidden() const;
  void setPanelHidden(bool hidden, bool animated) { setPanelHidden(hidden, false, animated); }
  // Hiding closes with the unloading block; showing loads the panel first. With nothing to change
  // and no force the open or close steps still run.
  void setPanelHidden(bool hidden, bool force, bool animated);

  // Lets a pan on `view` drag the panel (edgeOnly: only from the leading edge).
  void attachPanelSlideGestureRecognizerToView(platform::ui::View& view, bool edgeOnly = false);
  void detachPanelSlideGestureRecognizerFromView(platform::ui::View& view);
  // The first panel pan of `view`, if any.
  static std::shared_ptr<ZANPanelPanGestureRecognizer> panRecognizerFromView(const platform::ui::View& view);

  // Whether the main bundle's description lets controllers decide the status bar
  // ("UIViewControllerBasedStatusBarAppearance", YES when absent); the second form reads `bundle`.
  static bool applicationUsesViewControllerBasedStatusBarAppearance();
  static bool applicationUsesViewControllerBasedStatusBarAppearance(const platform::Bundle& bundle);

  // The escape gesture: closes an open panel (animated) and answers whether it did.
  bool accessibilityPerformEscape();

  // Parts of the view tree, for hosts and tests; null while not made.
  const std::shared_ptr<platform::ui::View>& containerView() const { return containerView_; }
  const std::shared_ptr<platform::ui::View>& mainWrapperView() const { return mainWrapperView_; }
  const std::shared_ptr<platform::ui::View>& mainOverlayView() const { return mainOverlayView_; }
  const std::shared_ptr<platform::ui::View>& dismissTargetView() const { return dismissTargetView_; }
  const std::shared_ptr<platform::ui::View>& statusBarSnapshot() const { return statusBarSnapshot_; }
  bool isStatusBarSnapshotVisible() const { return statusBarSnapshotVisible_; }
  bool shouldDoRTLLayout() const { return shouldDoRTLLayout_; }

  // --- Controller overrides ---
  // The root view passes the escape gesture on to accessibilityPerformEscape.
  void loadView() override;
  void viewDidLoad() override;
  void viewWillLayoutSubviews() override;
  platform::ui::StatusBarStyle preferredStatusBarStyle() const override { return platform::ui::StatusBarStyle::Default; }
  bool prefersStatusBarHidden() const override { return statusBarHidden_; }
  std::shared_ptr<platform::ui::ViewController> childViewControllerForStatusBarStyle() const override {
    return mainViewController_;
  }
  std::shared_ptr<platform::ui::ViewController> childViewControllerForStatusBarHidden() const override;
  bool shouldAutorotate() const override;
  platform::ui::InterfaceOrientationMask supportedInterfaceOrientations() const override;
  void willRotateToInterfaceOrientation(platform::ui::InterfaceOrientation orientation, double duration) override;
  void viewWillTransitionToSize(platform::ui::Size size,
                                const std::shared_ptr<platform::ui::TransitionCoordinator>& coordinator) override;

  // --- Recogniser delegate and the observation of the pans' state ---
  std::optional<bool> shouldReceiveTouch(platform::ui::GestureRecognizer&, const platform::ui::Touch&) override;
  std::optional<bool> gestureRecognizerShouldBegin(platform::ui::GestureRecognizer&) override;
  std::optional<bool> shouldBeRequiredToFailBy(platform::ui::GestureRecognizer&,
                                               platform::ui::GestureRecognizer&) override;
  void observeValue(const std::string& keyPath, platform::ui::ObservableObject& object,
                    const platform::ui::KeyValueChange& change, const void* context) override;

  // Whether a pan released with horizontal velocity `vx` (leading direction positive) while the
  // panel is `translation` points out of `width` closes the panel.
  static bool panReleaseCloses(double vx, double translation, double width);

 private:
  using Finished = std::function<void(bool finished)>;

  std::shared_ptr<ZANPanelViewController> self() {
    return std::static_pointer_cast<ZANPanelViewController>(sharedFromThis());
  }
  void installMainViewController();
  platform::ui::Rect frameForPanelView() const;
  void addPanelSubviewsIfNeeded();
  void openPanel(bool open, bool animated, Finished finished);
  void completeOpenPanel(bool open, bool finished, const Finished& block);
  Finished panelClosedBlock();
  void unloadPanelIfHidden();
  void notifyChildrenWillShowPanel(bool show);
  void handleOverlayPan(platform::ui::GestureRecognizer& sender);
  void handleOverlayTap();
  void panStateChanged(ZANPanelPanGestureRecognizer& pan, platform::ui::GestureRecognizerState state);
  void replaceStatusBarWithSnapshotIfNecessary();
  void removeStatusBarSnapshotIfNecessary();
  void updatePanningViewShadowPath();
  void requestStatusBarUpdate() { setNeedsStatusBarAppearanceUpdate(); }
  std::shared_ptr<platform::ui::View> panelView() const;

  std::shared_ptr<platform::ui::ViewController> mainViewController_;
  std::shared_ptr<platform::ui::ViewController> panelViewController_;
  std::shared_ptr<platform::ui::View> containerView_;
  std::shared_ptr<platform::ui::View> mainWrapperView_;
  std::shared_ptr<platform::ui::View> mainOverlayView_;
  std::shared_ptr<platform::ui::View> dismissTargetView_;
  std::shared_ptr<platform::ui::View> statusBarSnapshot_;
  bool statusBarSnapshotVisible_ = false;
  bool statusBarHidden_ = false;
  bool shouldDoRTLLayout_ = false;
  bool basementExtendsToEdges_ = false;
  std::weak_ptr<ZANPanelViewControllerDelegate> delegate_;
  // The panel's width when the tracked pan began; its moves allocate nothing to find it again.
  double trackedPanelWidth_ = 0;
  platform::NotificationCenter::ObserverToken statusBarFrameObserver_;
  // The recognisers whose "state" this controller observes, to stop before they or it go.
  std::vector<std::weak_ptr<ZANPanelPanGestureRecognizer>> observedPans_;
};

// The nearest ancestor of `controller` (through its parents) that is a panel view controller.
std::shared_ptr<ZANPanelViewController> zan_panelViewController(const platform::ui::ViewController& controller);
