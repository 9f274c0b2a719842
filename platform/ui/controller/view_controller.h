// View controllers: a controller owns one root view, loaded on first use, and hears of its life
// cycle (load, appear, disappear, layout, memory warnings), holds child controllers (containment),
// presents and dismisses other controllers modally with animated, interactive or custom transitions,
// and answers the questions of the status bar, rotation and sizing, and writes and reads the state
// it restores.
//
// Main thread only. Controllers are held by std::shared_ptr (make them with std::make_shared): a
// controller owns its view, its children and the controller it presents; it holds its parent and the
// controller presenting it weakly, and so does its root view (whose next responder it is).
//
// Life cycle, in the platform's order. Presenting B full screen from A: B.viewDidLoad (first use),
// A.viewWillDisappear, B.viewWillAppear, the animation, B.viewDidAppear, A.viewDidDisappear, then the
// completion. Dismissing: B.viewWillDisappear, A.viewWillAppear, the animation, A.viewDidAppear,
// B.viewDidDisappear, then the completion. Styles that leave the presenter's view on screen (over
// full screen and over current context, form and page sheets on a regular-width screen, custom
// presentations whose presentation controller keeps the presenter's view) send the presenter nothing. A cancelled interactive transition undoes the
// calls: the controller that was to appear gets will-disappear and did-disappear, the one that was
// to go gets will-appear and did-appear.
//
// Observable properties (key-value observing): "title", "preferredContentSize".
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/animation/view_animation.h"
#include "platform/ui/controller/transitioning.h"
#include "platform/ui/geometry/rect.h"
#include "platform/ui/gesture/screen_edge_pan_gesture_recognizer.h"
#include "platform/ui/observe/observable_object.h"
#include "platform/ui/responder/responder.h"
#include "platform/ui/window/interface.h"

namespace platform::ui {

class View;
class Window;
class NavigationItem;
class NavigationController;
class PresentationController;
class RestorationCoder;

namespace detail {
class TransitionRun;
}

// A set of interface orientations (bits numbered by InterfaceOrientation).
using InterfaceOrientationMask = std::uint32_t;
inline constexpr InterfaceOrientationMask kInterfaceOrientationMaskPortrait = 1u << 1;
inline constexpr InterfaceOrientationMask kInterfaceOrientationMaskPortraitUpsideDown = 1u << 2;
inline constexpr InterfaceOrientationMask kInterfaceOrientationMaskLandscapeRight = 1u << 3;
inline constexpr InterfaceOrientationMask kInterfaceOrientationMaskLandscapeLeft = 1u << 4;
inline constexpr InterfaceOrientationMask kInterfaceOrientationMaskLandscape =
    kInterfaceOrientationMaskLandscapeLeft | kInterfaceOrientationMaskLandscapeRight;
inline constexpr InterfaceOrientationMask kInterfaceOrientationMaskAll =
    kInterfaceOrientationMaskPortrait | kInterfaceOrientationMaskPortraitUpsideDown | kInterfaceOrientationMaskLandscape;
inline constexpr InterfaceOrientationMask kInterfaceOrientationMaskAllButUpsideDown =
    kInterfaceOrientationMaskPortrait | kInterfaceOrientationMaskLandscape;

enum class StatusBarAnimation { None = 0, Fade = 1, Slide = 2 };

// Where a controller stands in its appearance.
enum class AppearanceState { Disappeared, Appearing, Appeared, Disappearing };

class ViewController : public Responder, public ObservableObject {
 public:
  ViewController();
  ~ViewController() override;

  std::shared_ptr<ViewController> sharedFromThis() {
    return std::static_pointer_cast<ViewController>(shared_from_this());
  }

  // --- The view -------------------------------------------------------------------------------
  // The root view, loaded first (loadView, then viewDidLoad) when there is none.
  const std::shared_ptr<View>& view();
  const std::shared_ptr<View>& viewIfLoaded() const { return view_; }
  bool isViewLoaded() const { return view_ != nullptr; }
  // Replaces the root view (nullptr unloads it; the next view() loads again).
  void setView(std::shared_ptr<View> view);
  void loadViewIfNeeded() { (void)view(); }
  // Makes the root view; the default makes a plain view over the main screen's bounds that follows
  // its superview's size. An override calls setView.
  virtual void loadView();

  // --- Life cycle (the defaults do nothing; overrides call the base first) -----------------------
  virtual void viewDidLoad() {}
  virtual void viewWillAppear(bool animated) { (void)animated; }
  virtual void viewDidAppear(bool animated) { (void)animated; }
  virtual void viewWillDisappear(bool animated) { (void)animated; }
  virtual void viewDidDisappear(bool animated) { (void)animated; }
  // Around every layout pass of the root view.
  virtual void viewWillLayoutSubviews() {}
  virtual void viewDidLayoutSubviews() {}
  // Passed on to the children by default.
  virtual void didReceiveMemoryWarning();
  AppearanceState appearanceState() const { return appearance_; }

  // Appearance calls by hand, for containers that do not forward them automatically: begin runs
  // will-appear or will-disappear (nothing when the controller is already there or going there),
  // end runs the matching did-call. Children whose views are inside this controller's view follow
  // when this controller forwards automatically.
  void beginAppearanceTransition(bool isAppearing, bool animated);
  void endAppearanceTransition();
  virtual bool shouldAutomaticallyForwardAppearanceMethods() const { return true; }

  // --- Facts ----------------------------------------------------------------------------------
  const std::optional<std::string>& title() const { return title_; }
  virtual void setTitle(std::optional<std::string> title);
  // The item a navigation bar shows for this controller, made on first use; its title follows the
  // controller's title while it has none of its own.
  const std::shared_ptr<NavigationItem>& navigationItem();
  // The size a container should give the view; (0, 0) when the controller has no preference. A
  // subclass may answer from its content; it then announces changes with will/didChangeValueForKey.
  virtual Size preferredContentSize() const { return preferredContentSize_; }
  virtual void setPreferredContentSize(Size size);
  // Told when a child's preferred content size changes; the default does nothing.
  virtual void preferredContentSizeDidChangeForChild(ViewController& child) { (void)child; }
  // Which edges the view extends under bars (kRectEdge... values); all by default.
  RectEdges edgesForExtendedLayout() const { return edgesForExtendedLayout_; }
  void setEdgesForExtendedLayout(RectEdges edges) { edgesForExtendedLayout_ = edges; }
  bool extendedLayoutIncludesOpaqueBars() const { return extendedLayoutIncludesOpaqueBars_; }
  void setExtendedLayoutIncludesOpaqueBars(bool includes) { extendedLayoutIncludesOpaqueBars_ = includes; }
  virtual bool automaticallyAdjustsScrollViewInsets() const { return automaticallyAdjustsScrollViewInsets_; }
  void setAutomaticallyAdjustsScrollViewInsets(bool adjusts) { automaticallyAdjustsScrollViewInsets_ = adjusts; }
  bool definesPresentationContext() const { return definesPresentationContext_; }
  void setDefinesPresentationContext(bool defines) { definesPresentationContext_ = defines; }

  // --- Containment ----------------------------------------------------------------------------
  std::shared_ptr<ViewController> parentViewController() const { return parent_.lock(); }
  const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const { return children_; }
  // Adds `child` (first taking it from its old parent) and tells it willMoveToParentViewController
  // with this controller; the caller places its view and then calls child->didMoveToParentViewController.
  void addChildViewController(const std::shared_ptr<ViewController>& child);
  // Leaves the parent and tells didMoveToParentViewController(nullptr); the caller has told
  // willMoveToParentViewController(nullptr) and removed the view first.
  void removeFromParentViewController();
  // Overrides call the base, which keeps the moving flags below.
  virtual void willMoveToParentViewController(const std::shared_ptr<ViewController>& parent);
  virtual void didMoveToParentViewController(const std::shared_ptr<ViewController>& parent);
  // True from an addition (or the will-move call of a removal) until the did-move call.
  bool isMovingToParentViewController() const { return movingToParent_; }
  bool isMovingFromParentViewController() const { return movingFromParent_; }
  // Replaces the view of child `from` by that of child `to` in its superview: `to`'s view goes in at
  // once, `animations` run as a view animation of `duration` (at once when 0), then `from`'s view
  // leaves and `completion` runs. While this controller is on screen the two get their appearance
  // calls around it. False, with nothing done, when they are not both children of this controller or
  // `from`'s view is in no superview.
  bool transitionFromViewController(const std::shared_ptr<ViewController>& from, const std::shared_ptr<ViewController>& to,
                                    double duration, ViewAnimationOptions options, std::function<void()> animations,
                                    std::function<void(bool finished)> completion);
  // The nearest navigation controller among this controller and its ancestors' parents.
  std::shared_ptr<NavigationController> navigationController() const;

  // --- Presentation ---------------------------------------------------------------------------
  ModalPresentationStyle modalPresentationStyle() const { return modalPresentationStyle_; }
  void setModalPresentationStyle(ModalPresentationStyle style) { modalPresentationStyle_ = style; }
  std::shared_ptr<TransitioningDelegate> transitioningDelegate() const { return transitioningDelegate_.lock(); }
  void setTransitioningDelegate(const std::shared_ptr<TransitioningDelegate>& delegate) { transitioningDelegate_ = delegate; }
  bool modalPresentationCapturesStatusBarAppearance() const { return capturesStatusBar_; }
  void setModalPresentationCapturesStatusBarAppearance(bool captures) { capturesStatusBar_ = captures; }

  // Presents `controller` over this one (or over the ancestor that is the presentation context) and
  // runs `completion` once it is on screen. Refused, with false and no completion, when `controller`
  // is null, is this one, already has a parent or a presenter, when the presenter is not in a window,
  // already presents a controller, or is in the middle of a transition.
  bool presentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
                             std::function<void()> completion = {});
  // Dismisses the controller this one presents (or, when it presents none, this one from its
  // presenter), with every controller presented above it; `completion` runs when it has gone. False,
  // with no completion, when there is nothing to dismiss or a transition of the presenter is running.
  bool dismissViewController(bool animated, std::function<void()> completion = {});
  // The controller this one (or its presentation context) presents, and the one presenting it.
  std::shared_ptr<ViewController> presentedViewController() const;
  std::shared_ptr<ViewController> presentingViewController() const;
  // The presentation controller of this controller's presentation, while it is presented.
  std::shared_ptr<PresentationController> presentationController() const { return presentationController_; }
  // While this controller, or the ancestor it lives in, is being presented or dismissed.
  bool isBeingPresented() const {
    return firstUpTheParents([](const ViewController& c) { return c.reportsBeingPresented_ ? &c : nullptr; }) != nullptr;
  }
  bool isBeingDismissed() const {
    return firstUpTheParents([](const ViewController& c) { return c.reportsBeingDismissed_ ? &c : nullptr; }) != nullptr;
  }

  // The coordinator of the transition this controller (or its parent) takes part in, while it runs.
  std::shared_ptr<TransitionCoordinator> transitionCoordinator() const;

  // --- Status bar -----------------------------------------------------------------------------
  virtual StatusBarStyle preferredStatusBarStyle() const { return StatusBarStyle::Default; }
  virtual bool prefersStatusBarHidden() const { return false; }
  virtual StatusBarAnimation preferredStatusBarUpdateAnimation() const { return StatusBarAnimation::Fade; }
  // The child whose answer stands for this controller's; none by default.
  virtual std::shared_ptr<ViewController> childViewControllerForStatusBarStyle() const { return nullptr; }
  virtual std::shared_ptr<ViewController> childViewControllerForStatusBarHidden() const { return nullptr; }
  // Asks the window's status bar to follow the controllers' answers again: the deciding controller is
  // the top presented one that captures the status bar (full-screen presentations always do), then
  // down through the children each names.
  void setNeedsStatusBarAppearanceUpdate();

  // --- Rotation and size ----------------------------------------------------------------------
  virtual bool shouldAutorotate() const { return true; }
  // Phones: all but upside down; tablets: all.
  virtual InterfaceOrientationMask supportedInterfaceOrientations() const;
  virtual InterfaceOrientation preferredInterfaceOrientationForPresentation() const;
  InterfaceOrientation interfaceOrientation() const { return Interface::shared().statusBarOrientation(); }
  // Told around a rotation of the interface; each default passes the call on to the children.
  virtual void willRotateToInterfaceOrientation(InterfaceOrientation orientation, double duration);
  virtual void willAnimateRotationToInterfaceOrientation(InterfaceOrientation orientation, double duration);
  virtual void didRotateFromInterfaceOrientation(InterfaceOrientation from);
  // Told before the view changes to `size`; the default passes it on to the children and to the
  // presented controller.
  virtual void viewWillTransitionToSize(Size size, const std::shared_ptr<TransitionCoordinator>& coordinator);
  // Turns the interface to the device's orientation when the device is held in one the interface
  // can take (not flat, not unknown) and the controller that decides rotation allows it: the key
  // window's root, or the topmost controller presented full screen over it, when it autorotates and
  // supports that orientation. Windows then turn as for any change of the interface's orientation.
  static void attemptRotationToDeviceOrientation();

  // --- State restoration (see state_restoration.h) ------------------------------------------------
  // Without an identifier the controller is not restorable.
  const std::optional<std::string>& restorationIdentifier() const { return restorationIdentifier_; }
  void setRestorationIdentifier(std::optional<std::string> identifier) { restorationIdentifier_ = std::move(identifier); }
  // Write and read what the controller needs to come back as it was; the defaults do nothing.
  // Overrides call the base.
  virtual void encodeRestorableState(RestorationCoder& coder) { (void)coder; }
  virtual void decodeRestorableState(RestorationCoder& coder) { (void)coder; }

  // --- Traits ---------------------------------------------------------------------------------
  TraitCollection traitCollection() const;
  // The traits a child should have instead of the parent's (none by default).
  std::optional<TraitCollection> overrideTraitCollectionForChild(const ViewController& child) const;
  void setOverrideTraitCollection(std::optional<TraitCollection> traits, const ViewController& child);
  virtual void traitCollectionDidChange(const std::optional<TraitCollection>& previous) { (void)previous; }
  virtual void willTransitionToTraitCollection(const TraitCollection& traits,
                                               const std::shared_ptr<TransitionCoordinator>& coordinator);

  // --- Responder chain --------------------------------------------------------------------------
  // The root view's superview; for a presented controller whose view is in the container, the
  // presenter; else the window of the view, else nothing.
  Responder* nextResponder() const override;

  // --- Called by the system (views, windows, containers) -----------------------------------------
  // The root view is moving into or out of a window.
  void rootViewWillMoveToWindow(Window* newWindow);
  void rootViewDidMoveToWindow();
  // Keeps the view's window moves from running appearance calls while a container or the system runs
  // them by hand (counted).
  void beginManagedAppearance() { ++managedAppearance_; }
  void endManagedAppearance() { --managedAppearance_; }
  // Told by the window this controller is the root of after the interface turned: the trait
  // transition (when the size classes change), will-rotate, the size transition with its coordinator
  // and will-animate-rotation; the root view takes `newSize` over `duration`; then did-rotate and the
  // trait change.
  void performRotation(InterfaceOrientation to, InterfaceOrientation from, Size newSize, double duration);

 protected:
  Window* responderWindow() const override;
  // Containers that run transitions of their own (a navigation controller) publish their coordinator
  // here while it runs, so that their children's transitionCoordinator() finds it.
  void setTransitionCoordinator(std::shared_ptr<TransitionCoordinator> coordinator) { coordinator_ = std::move(coordinator); }

 private:
  friend class PresentationFlow;
  friend class NavigationController;

  // The first answer of `get` that is not null, asked of this controller and then of each ancestor.
  template <class Get>
  auto firstUpTheParents(Get get) const -> decltype(get(*this)) {
    std::shared_ptr<ViewController> hold;
    for (const ViewController* c = this; c; c = hold.get()) {
      if (auto found = get(*c)) return found;
      hold = c->parent_.lock();
    }
    return nullptr;
  }
  void setAppearance(AppearanceState state, bool animated);
  void forwardAppearanceToChildren(bool begin, bool isAppearing, bool animated);
  std::shared_ptr<ViewController> presentationContext(ModalPresentationStyle style);
  void notifyTraitsChange(const std::optional<TraitCollection>& previous);

  std::shared_ptr<View> view_;
  std::optional<std::string> title_;
  std::optional<std::string> restorationIdentifier_;
  std::shared_ptr<NavigationItem> navigationItem_;
  Size preferredContentSize_;
  RectEdges edgesForExtendedLayout_ = kRectEdgeAll;
  bool extendedLayoutIncludesOpaqueBars_ = false;
  bool automaticallyAdjustsScrollViewInsets_ = true;
  bool definesPresentationContext_ = false;

  std::weak_ptr<ViewController> parent_;
  std::vector<std::shared_ptr<ViewController>> children_;
  bool movingToParent_ = false;
  bool movingFromParent_ = false;

  AppearanceState appearance_ = AppearanceState::Disappeared;
  bool appearanceAnimated_ = false;
  int managedAppearance_ = 0;
  bool windowMoveBegan_ = false;

  ModalPresentationStyle modalPresentationStyle_ = ModalPresentationStyle::FullScreen;
  std::weak_ptr<TransitioningDelegate> transitioningDelegate_;
  bool capturesStatusBar_ = false;
  std::shared_ptr<ViewController> presented_;      // owned while presented
  std::weak_ptr<ViewController> presenting_;
  std::shared_ptr<PresentationController> presentationController_;
  bool beingPresented_ = false;
  bool beingDismissed_ = false;
  // What isBeingPresented and isBeingDismissed tell: true a little longer than the transition
  // runs, through the did-appear and did-disappear calls that end it.
  bool reportsBeingPresented_ = false;
  bool reportsBeingDismissed_ = false;
  std::shared_ptr<TransitionCoordinator> coordinator_;
  bool transitionRunning_ = false;  // a presentation or dismissal from this controller runs

  std::vector<std::pair<std::weak_ptr<const ViewController>, TraitCollection>> traitOverrides_;
  std::optional<TraitCollection> lastTraits_;
};

}  // namespace platform::ui
