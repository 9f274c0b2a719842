// The panel container: its view tree, the panel's loading and unloading, the open and close steps
// and the pans, tap and status-bar picture that drive them.
#include "uikit/Panel/PanelController/ZANPanelViewController.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/accessibility/accessibility_bus.h"
#include "platform/ui/geometry/path.h"
#include "platform/ui/picture/screen_picture.h"
#include "platform/ui/scroll/scroll_view.h"
#include "platform/ui/window/screen.h"
#include "platform/ui/window/window.h"
#include "uikit/Core/Animation/KRVAnimation.h"
#include "uikit/Core/ZANRTLUtils.h"
#include "uikit/Panel/ZANResourcesPanel.h"

using platform::ui::AffineTransform;
using platform::ui::GestureRecognizer;
using platform::ui::GestureRecognizerState;
using platform::ui::Interface;
using platform::ui::Rect;
using platform::ui::View;
using platform::ui::ViewController;

namespace {

// The dimming of the main content while the panel is out.
const platform::ui::Color kOverlayColor = platform::ui::Color::white(0.0, 0.5);
// Release speeds beyond which a pan closes or opens whatever the panel's place, in points per second.
constexpr double kPanFlingVelocity = 300;
// How far out a slowly released panel must be to stay open, as a share of its width.
constexpr double kPanOpenShare = 0.6;
// Below this share of the way out, the status bar's look follows the pan again.
constexpr double kStatusBarUpdateShare = 0.3;

// A top edge in edgesForExtendedLayout means the controller lays out under the status bar.
bool wantsFullScreenLayout(const ViewController& controller) {
  return (controller.edgesForExtendedLayout() & platform::ui::kRectEdgeTop) != 0;
}

// Controllers here always answer their own status-bar style, so the container never moves below
// the status bar.
Rect frameAdjustedUnderStatusBarForFrame(Rect frame) { return frame; }

// The container's root view: the screen reader's escape gesture reaches the controller through it.
class ZANPanelRootView : public View {
 public:
  // Holds the controller weakly, because the controller owns this root view. Escape answers false
  // once the controller is gone.
  ZANPanelRootView(Rect frame, std::weak_ptr<ZANPanelViewController> controller)
      : View(frame), controller_(std::move(controller)) {}
  bool accessibilityPerformEscape() override {
    auto controller = controller_.lock();
    return controller && controller->accessibilityPerformEscape();
  }

 private:
  std::weak_ptr<ZANPanelViewController> controller_;
};

}  // namespace

// Takes the width of the first normal-level window, else the main screen's width, then subtracts
// 56 and caps the result at 320. Examples: a 375-point window gives 319; a 414-point window gives
// 358, capped to 320.
double ZANPanelDefaultMaxWidth() {
  std::optional<double> width;
  for (const auto& window : platform::ui::applicationWindows()) {
    if (window->windowLevel() == platform::ui::kWindowLevelNormal) {
      width = window->bounds().size.width;
      break;
    }
  }
  // The screen's size is read from the settings, so only when no window answers.
  return std::min(width.value_or(platform::ui::Screen::main().bounds().size.width) - 56, 320.0);
}

// The appearance argument is not used. All edges extend so the container lies under the bars.
// Whether to mirror for right-to-left is decided once, here.
ZANPanelViewController::ZANPanelViewController(std::uint64_t panelViewAppearance) {
  (void)panelViewAppearance;
  setEdgesForExtendedLayout(platform::ui::kRectEdgeAll);
  setExtendedLayoutIncludesOpaqueBars(true);
  // Removed in the destructor, so the raw pointer never outlives the controller.
  statusBarFrameObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      platform::ui::kApplicationWillChangeStatusBarFrameNotification, nullptr, nullptr,
      [this](const platform::Notification&) {
        // Marks the root view for layout, so viewWillLayoutSubviews reads the new bounds.
        if (isViewLoaded()) viewIfLoaded()->setNeedsLayout();
      });
  shouldDoRTLLayout_ = ZANShouldLayoutForRTL() && ZANRTLCanSupportFullMirroring();
}

// Every pan still alive stops being observed, loses its delegate and leaves its view, so none
// reaches this controller after it is gone.
ZANPanelViewController::~ZANPanelViewController() {
  platform::NotificationCenter::defaultCenter().removeObserver(statusBarFrameObserver_);
  for (const auto& weak : observedPans_) {
    if (auto pan = weak.lock()) {
      pan->removeObserver(*this, "state");
      pan->setDelegate({});
      if (auto view = pan->view()) view->removeGestureRecognizer(*pan);
    }
  }
}

// --- Children ---------------------------------------------------------------------------------

void ZANPanelViewController::setMainViewController(std::shared_ptr<ViewController> controller) {
  // The old main controller leaves in containment order: willMove to nullptr, its view removed,
  // then removeFromParent. The new one is installed now only if the view tree exists; otherwise
  // viewDidLoad installs it.
  if (mainViewController_) {
    mainViewController_->willMoveToParentViewController(nullptr);
    if (auto view = mainViewController_->viewIfLoaded()) view->removeFromSuperview();
    mainViewController_->removeFromParentViewController();
  }
  mainViewController_ = std::move(controller);
  if (isViewLoaded() && mainWrapperView_) installMainViewController();
}

// The dimming overlay, when present, is raised so it stays above the new main view.
void ZANPanelViewController::installMainViewController() {
  if (!mainViewController_) return;
  addChildViewController(mainViewController_);
  const auto& mainView = mainViewController_->view();
  mainView->setFrame(mainWrapperView_->bounds());
  mainWrapperView_->addSubview(mainView);
  mainViewController_->didMoveToParentViewController(self());
  if (mainOverlayView_) mainWrapperView_->bringSubviewToFront(*mainOverlayView_);
}

// Uses viewIfLoaded, so asking for the panel view never loads it.
std::shared_ptr<View> ZANPanelViewController::panelView() const {
  return panelViewController_ ? panelViewController_->viewIfLoaded() : nullptr;
}

// --- View -------------------------------------------------------------------------------------

void ZANPanelViewController::loadView() {
  // self() is passed to the root view's weak pointer.
  auto root = std::make_shared<ZANPanelRootView>(platform::ui::Screen::main().bounds(), self());
  root->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth | platform::ui::kAutoresizingFlexibleHeight);
  setView(std::move(root));
}

// Builds the tree root → containerView_ → mainWrapperView_. The panel is added later beside the
// wrapper, inside the clipping container, so while it sits outside the container's bounds it is
// not seen.
void ZANPanelViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  const auto& root = view();
  root->setBackgroundColor(platform::ui::Color::black());
  containerView_ = std::make_shared<View>(root->bounds());
  containerView_->setBackgroundColor(platform::ui::Color::black());
  containerView_->setClipsToBounds(true);
  containerView_->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth | platform::ui::kAutoresizingFlexibleHeight);
  root->addSubview(containerView_);
  mainWrapperView_ = std::make_shared<View>(containerView_->bounds());
  mainWrapperView_->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth | platform::ui::kAutoresizingFlexibleHeight);
  containerView_->addSubview(mainWrapperView_);
  installMainViewController();
}

void ZANPanelViewController::viewWillLayoutSubviews() {
  ViewController::viewWillLayoutSubviews();
  Rect frame = view()->bounds();
  // frameAdjustedUnderStatusBarForFrame returns its argument, so the container takes the root's
  // bounds in both branches.
  if (!mainViewController_ || !wantsFullScreenLayout(*mainViewController_)) frame = frameAdjustedUnderStatusBarForFrame(frame);
  if (containerView_) containerView_->setFrame(frame);
  // The panel's bounds may have changed with the layout, so its shadow path is rebuilt.
  updatePanningViewShadowPath();
}

void ZANPanelViewController::updatePanningViewShadowPath() {
  if (auto panel = panelView()) panel->layer()->setShadowPath(platform::ui::Path::rect(panel->bounds()));
}

// Places the panel just outside the container: left of minX in left-to-right layout, at maxX in
// right-to-left. Opening translates it inward by its width. Example: a container from 0 to 375
// gives width 319 and x = −319.
Rect ZANPanelViewController::frameForPanelView() const {
  const Rect container = containerView_ ? containerView_->bounds() : Rect{};
  const double width = ZANPanelDefaultMaxWidth();
  Rect frame{shouldDoRTLLayout_ ? container.maxX() : container.minX() - width, container.origin.y, width,
             container.size.height};
  if (mainViewController_ && wantsFullScreenLayout(*mainViewController_) &&
      !(panelViewController_ && wantsFullScreenLayout(*panelViewController_)))
    frame = frameAdjustedUnderStatusBarForFrame(frame);
  return frame;
}

// With no panel view, or one outside the tree, the panel counts as hidden. Otherwise it is hidden
// when its frame lies wholly beyond the container's leading edge: maxX ≤ 0, or in right-to-left
// layout minX ≥ the container's maxX.
bool ZANPanelViewController::isPanelHidden() const {
  auto panel = panelView();
  if (!panel || !panel->superview()) return true;
  const Rect frame = panel->frame();
  if (!shouldDoRTLLayout_) return frame.maxX() <= 0;
  return frame.minX() >= (containerView_ ? containerView_->bounds().maxX() : 0);
}

// --- Loading and unloading the panel ----------------------------------------------------------

void ZANPanelViewController::addPanelSubviewsIfNeeded() {
  // Needs a panel controller and a loaded view tree. The panel is added only when it has no parent
  // yet. Its shadow starts at opacity 0 and is raised only when it opens.
  if (!panelViewController_ || !containerView_) return;
  if (!panelViewController_->parentViewController()) {
    addChildViewController(panelViewController_);
    const auto& panel = panelViewController_->view();
    panel->setFrame(frameForPanelView());
    panel->setAutoresizingMask(platform::ui::kAutoresizingFlexibleHeight | platform::ui::kAutoresizingFlexibleRightMargin);
    const auto& layer = panel->layer();
    layer->setMasksToBounds(false);
    layer->setShadowColor(platform::ui::Color::black());
    layer->setShadowOffset({shouldDoRTLLayout_ ? -2.0 : 2.0, 0});
    layer->setShadowRadius(2.0);
    layer->setShadowOpacity(0.0);
    layer->setShadowPath(platform::ui::Path::rect(panel->bounds()));
    containerView_->addSubview(panel);
    panelViewController_->didMoveToParentViewController(self());
    // A pan on the panel lets the user drag it from anywhere on it, not only from the edge.
    attachPanelSlideGestureRecognizerToView(*panel, false);
    notifyChildrenWillShowPanel(true);
  }
  if (!mainOverlayView_) {
    // The overlay is built once per load. It dims the main content, starting at alpha 0 until
    // opening fades it in.
    const Rect wrapper = mainWrapperView_->bounds();
    mainOverlayView_ = std::make_shared<View>(wrapper);
    mainOverlayView_->setBackgroundColor(kOverlayColor);
    mainOverlayView_->setAlpha(0.0);
    mainOverlayView_->setClipsToBounds(true);
    mainOverlayView_->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth | platform::ui::kAutoresizingFlexibleHeight);
    mainWrapperView_->addSubview(mainOverlayView_);

    const double panelWidth = panelView() ? panelView()->bounds().size.width : 0;
    // The dismiss target covers the wrapper to the right of the panel's width. Example: a
    // 375-point wrapper and a 319-point panel give x = 319 and width 56. completeOpenPanel makes
    // it an accessibility element only while open.
    dismissTargetView_ = std::make_shared<View>(Rect{panelWidth, 0, wrapper.size.width - panelWidth, wrapper.size.height});
    dismissTargetView_->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth);
    dismissTargetView_->setAccessibilityLabel(ZANResourcesPanel::panelMainOverlayAccessibilityTitleString());
    dismissTargetView_->setAccessibilityTraits(platform::ui::kAccessibilityTraitButton);
    mainOverlayView_->addSubview(dismissTargetView_);

    // The overlay's own pan lets the dimmed area drag the panel closed. The tap closes it.
    attachPanelSlideGestureRecognizerToView(*mainOverlayView_, false);
    auto tap = std::make_shared<platform::ui::TapGestureRecognizer>(
        sharedFromThis(), [this](GestureRecognizer&) { handleOverlayTap(); });
    tap->setDelegate(std::static_pointer_cast<platform::ui::GestureRecognizerDelegate>(self()));
    mainOverlayView_->addGestureRecognizer(tap);
  }
}

// Does nothing while the panel shows. Otherwise it tells the children the panel is hidden, takes
// each pan off its view before that view leaves, and drops the overlay. The next opening rebuilds
// everything through addPanelSubviewsIfNeeded.
void ZANPanelViewController::unloadPanelIfHidden() {
  if (!isPanelHidden()) return;
  notifyChildrenWillShowPanel(false);
  // A panel controller whose parent is some other controller is left in place.
  if (panelViewController_ && panelViewController_->parentViewController().get() == this) {
    if (auto panel = panelView()) detachPanelSlideGestureRecognizerFromView(*panel);
    panelViewController_->willMoveToParentViewController(nullptr);
    if (auto panel = panelView()) panel->removeFromSuperview();
    panelViewController_->removeFromParentViewController();
  }
  if (mainOverlayView_) {
    dismissTargetView_->removeFromSuperview();
    dismissTargetView_ = nullptr;
    detachPanelSlideGestureRecognizerFromView(*mainOverlayView_);
    mainOverlayView_->removeFromSuperview();
    mainOverlayView_ = nullptr;
  }
}

ZANPanelViewController::Finished ZANPanelViewController::panelClosedBlock() {
  // Holds the controller until it has run, and no longer: the animation drops it once called.
  return [controller = self()](bool) { controller->unloadPanelIfHidden(); };
}

void ZANPanelViewController::notifyChildrenWillShowPanel(bool show) {
  // The recipients are the main controller, the panel controller and the main controller's
  // children. Only those that are ZANPanelViewControllerChild and answer the matching responds
  // call receive the message.
  std::vector<std::shared_ptr<ViewController>> recipients;
  if (mainViewController_) recipients.push_back(mainViewController_);
  if (panelViewController_) recipients.push_back(panelViewController_);
  if (mainViewController_) {
    for (const auto& child : mainViewController_->childViewControllers()) recipients.push_back(child);
  }
  for (const auto& recipient : recipients) {
    auto* child = dynamic_cast<ZANPanelViewControllerChild*>(recipient.get());
    if (!child) continue;
    if (show) {
      if (child->respondsToWillShowPanelViewController())
        child->panelViewControllerWillShowPanelViewController(*this, panelViewController_);
    } else {
      if (child->respondsToDidHidePanelViewController())
        child->panelViewControllerDidHidePanelViewController(*this, panelViewController_);
      // Requested once for each recipient that is a ZANPanelViewControllerChild.
      requestStatusBarUpdate();
    }
  }
}

// --- Open and close ---------------------------------------------------------------------------

void ZANPanelViewController::setPanelHidden(bool hidden, bool force, bool animated) {
  // A change, or force, to hidden closes the panel and then unloads it. A change to shown loads
  // the subviews first. Otherwise it falls through and reapplies the current state with no
  // finished block, so an unforced hide of a hidden panel unloads nothing.
  if (isPanelHidden() != hidden || force) {
    if (hidden) {
      openPanel(false, animated, panelClosedBlock());
      return;
    }
    addPanelSubviewsIfNeeded();
  }
  openPanel(!hidden, animated, {});
}

void ZANPanelViewController::openPanel(bool open, bool animated, Finished finished) {
  // The snapshot replaces the live status bar before the panel slides over it.
  if (open) replaceStatusBarWithSnapshotIfNecessary();
  const double width = ZANPanelDefaultMaxWidth();
  const AffineTransform target =
      open ? AffineTransform::translation(shouldDoRTLLayout_ ? -width : width, 0) : AffineTransform::identity();
  auto panel = panelView();
  auto overlay = mainOverlayView_;
  // The closures hold their own shared pointers, so the views outlive the closures that an
  // animation may still run.
  auto move = [panel, target, open] {
    if (!panel) return;
    panel->setTransform(target);
    panel->layer()->setShadowOpacity(open ? kZANPanelShadowOpacity : 0.0);
  };
  auto fade = [overlay, open] {
    if (overlay) overlay->setAlpha(open ? 1.0 : 0.0);
  };
  const double duration = open ? kZANPanelOpenDuration : kZANPanelCloseDuration;

  // The delegate learns of the move, with its duration, before any change is applied.
  if (auto delegate = delegate_.lock()) {
    if (open && delegate->respondsToWillOpenChildViewController())
      delegate->panelViewControllerWillOpenChildViewController(*this, panelViewController_, animated, duration);
    if (!open && delegate->respondsToWillCloseChildViewController())
      delegate->panelViewControllerWillCloseChildViewController(*this, panelViewController_, animated, duration);
  }

  if (!animated) {
    move();
    fade();
    // Without animation the completion runs at once, with finished true.
    completeOpenPanel(open, true, finished);
  } else {
    // Holds the controller until the animation completes.
    auto completion = [controller = self(), open, finished = std::move(finished)](bool done) {
      controller->completeOpenPanel(open, done, finished);
    };
    if (open) {
      // Opening moves and fades together. Closing fades over half the time, starting halfway,
      // while the panel moves over the full time.
      krv_animateWithDuration(duration, KRVAnimationCurveKorvelEaseOut, [&] { move(); fade(); }, completion);
    } else {
      krv_animateWithDuration(duration, KRVAnimationCurveKorvelEaseIn, move, completion);
      krv_animateWithDuration(duration / 2, duration / 2, KRVAnimationCurveKorvelEaseIn, 0, fade, {});
    }
  }
  if (open) requestStatusBarUpdate();
}

// The finished block runs only when the animation finished. The snapshot goes on every close.
void ZANPanelViewController::completeOpenPanel(bool open, bool finished, const Finished& block) {
  if (finished && block) block(true);
  if (!open) removeStatusBarSnapshotIfNecessary();
  // While open, the dismiss target is focusable and the main content is hidden from the screen
  // reader. ScreenChanged makes the reader refocus.
  if (dismissTargetView_) dismissTargetView_->setIsAccessibilityElement(open);
  if (mainViewController_) {
    if (auto mainView = mainViewController_->viewIfLoaded()) mainView->setAccessibilityElementsHidden(open);
  }
  platform::ui::postAccessibilityNotification(platform::ui::AccessibilityNotification::ScreenChanged);
}

// Answers false when there is nothing to close. Otherwise it forces the close and answers true, so
// the escape counts as handled.
bool ZANPanelViewController::accessibilityPerformEscape() {
  if (isPanelHidden()) return false;
  setPanelHidden(true, true);
  return true;
}

void ZANPanelViewController::handleOverlayTap() { setPanelHidden(true, false, true); }

// --- Status bar and rotation ------------------------------------------------------------------

std::shared_ptr<ViewController> ZANPanelViewController::childViewControllerForStatusBarHidden() const {
  // While the panel is out, nullptr makes the container answer for the status bar itself.
  return isPanelHidden() ? mainViewController_ : nullptr;
}

bool ZANPanelViewController::shouldAutorotate() const {
  return mainViewController_ ? mainViewController_->shouldAutorotate() : ViewController::shouldAutorotate();
}

platform::ui::InterfaceOrientationMask ZANPanelViewController::supportedInterfaceOrientations() const {
  return mainViewController_ ? mainViewController_->supportedInterfaceOrientations()
                             : ViewController::supportedInterfaceOrientations();
}

void ZANPanelViewController::willRotateToInterfaceOrientation(platform::ui::InterfaceOrientation orientation,
                                                              double duration) {
  ViewController::willRotateToInterfaceOrientation(orientation, duration);
  // The panel's frame was computed for the old size, so it closes without animation and unloads.
  if (!isPanelHidden()) openPanel(false, false, panelClosedBlock());
}

void ZANPanelViewController::viewWillTransitionToSize(platform::ui::Size size,
                                                      const std::shared_ptr<platform::ui::TransitionCoordinator>& coordinator) {
  ViewController::viewWillTransitionToSize(size, coordinator);
  if (!isPanelHidden()) openPanel(false, false, panelClosedBlock());
}

void ZANPanelViewController::replaceStatusBarWithSnapshotIfNecessary() {
  // The flag keeps a single snapshot per opening.
  if (statusBarSnapshotVisible_) return;
  auto& interface = Interface::shared();
  if (!interface.isStatusBarHidden() && mainViewController_) {
    const Rect band = interface.statusBarFrame();
    // The shorter side of the status bar frame is its height, in either orientation.
    const double height = std::min(band.size.width, band.size.height);
    const Rect screen = platform::ui::Screen::main().bounds();
    if (auto picture = platform::ui::snapshotViewOfScreen({0, 0, screen.size.width, height})) {
      statusBarSnapshot_ = std::make_shared<View>(Rect{0, 0, picture->bounds().size.width, height});
      statusBarSnapshot_->setClipsToBounds(true);
      statusBarSnapshot_->addSubview(picture);
      mainViewController_->view()->addSubview(statusBarSnapshot_);
    }
  }
  // The real bar is hidden even when no picture was made, for instance when it was already hidden
  // or there is no main controller.
  interface.setStatusBarHidden(true);
  statusBarHidden_ = true;
  requestStatusBarUpdate();
  statusBarSnapshotVisible_ = true;
}

void ZANPanelViewController::removeStatusBarSnapshotIfNecessary() {
  // Reverses replaceStatusBarWithSnapshotIfNecessary only when it has run.
  if (!statusBarSnapshotVisible_) return;
  if (statusBarSnapshot_) {
    statusBarSnapshot_->removeFromSuperview();
    statusBarSnapshot_ = nullptr;
  }
  Interface::shared().setStatusBarHidden(false);
  statusBarHidden_ = false;
  requestStatusBarUpdate();
  statusBarSnapshotVisible_ = false;
}

bool ZANPanelViewController::applicationUsesViewControllerBasedStatusBarAppearance() {
  auto bundle = platform::Bundle::mainBundle();
  // With no main bundle, the answer is true.
  return bundle ? applicationUsesViewControllerBasedStatusBarAppearance(*bundle) : true;
}

bool ZANPanelViewController::applicationUsesViewControllerBasedStatusBarAppearance(const platform::Bundle& bundle) {
  const auto* value = bundle.objectForInfoDictionaryKey("UIViewControllerBasedStatusBarAppearance");
  // An absent or non-boolean value counts as true.
  if (!value) return true;
  if (auto flag = value->asBoolean()) return *flag;
  return true;
}

// --- Pans -------------------------------------------------------------------------------------

void ZANPanelViewController::attachPanelSlideGestureRecognizerToView(View& view, bool edgeOnly) {
  // The pan's actions go to handleOverlayPan. The delegate calls filter its touches and its start,
  // and observing "state" feeds panStateChanged. Expired entries are pruned before each addition,
  // and the destructor walks this list.
  auto pan = std::make_shared<ZANPanelPanGestureRecognizer>(
      sharedFromThis(), [this](GestureRecognizer& sender) { handleOverlayPan(sender); });
  pan->setDelegate(std::static_pointer_cast<platform::ui::GestureRecognizerDelegate>(self()));
  pan->setEdgeOnly(edgeOnly);
  view.addGestureRecognizer(pan);
  pan->addObserver(std::static_pointer_cast<platform::ui::KeyValueObserver>(self()), "state",
                   platform::ui::ObservingOptions::New);
  std::erase_if(observedPans_, [](const auto& weak) { return weak.expired(); });
  observedPans_.push_back(pan);
}

// Returns the first ZANPanelPanGestureRecognizer on the view, or nullptr.
std::shared_ptr<ZANPanelPanGestureRecognizer> ZANPanelViewController::panRecognizerFromView(const View& view) {
  for (const auto& recognizer : view.gestureRecognizers()) {
    if (auto pan = std::dynamic_pointer_cast<ZANPanelPanGestureRecognizer>(recognizer)) return pan;
  }
  return nullptr;
}

void ZANPanelViewController::detachPanelSlideGestureRecognizerFromView(View& view) {
  auto pan = panRecognizerFromView(view);
  if (!pan) return;
  // Undoes attachPanelSlideGestureRecognizerToView in reverse: stop observing, forget the pan,
  // clear its delegate, remove it.
  pan->removeObserver(*this, "state");
  std::erase_if(observedPans_, [&](const auto& weak) { return weak.expired() || weak.lock() == pan; });
  pan->setDelegate({});
  view.removeGestureRecognizer(*pan);
}

std::optional<bool> ZANPanelViewController::shouldReceiveTouch(GestureRecognizer& recognizer,
                                                               const platform::ui::Touch& touch) {
  // Records each received touch in container coordinates, so gestureRecognizerShouldBegin tests
  // where the last touch lay. Touches are never refused.
  if (auto* pan = dynamic_cast<ZANPanelPanGestureRecognizer*>(&recognizer))
    pan->setStartPoint(touch.locationInView(containerView_.get()));
  return true;
}

std::optional<bool> ZANPanelViewController::gestureRecognizerShouldBegin(GestureRecognizer& recognizer) {
  // The overlay's tap begins only while the panel's pan is idle or has failed, so a drag on the
  // panel is not also a tap.
  if (dynamic_cast<platform::ui::TapGestureRecognizer*>(&recognizer)) {
    auto panel = panelView();
    auto panelPan = panel ? panRecognizerFromView(*panel) : nullptr;
    return !panelPan || panelPan->state() == GestureRecognizerState::Possible ||
           panelPan->state() == GestureRecognizerState::Failed;
  }
  auto* pan = dynamic_cast<ZANPanelPanGestureRecognizer*>(&recognizer);
  if (!pan) return true;
  const double x = pan->startPoint().x;
  // Edge-only pans must start within 25 points of the leading edge. Example: in right-to-left
  // layout on a 375-point container, x must be at least 350.
  const bool awayFromEdge = shouldDoRTLLayout_
                                ? x < (containerView_ ? containerView_->bounds().maxX() : 0) - kZANPanelEdgePanWidth
                                : x > kZANPanelEdgePanWidth;
  if (pan->edgeOnly() && awayFromEdge) return false;
  const platform::ui::Point velocity = pan->velocityInView(containerView_.get());
  // Mostly vertical pans are refused, leaving them to scrolling.
  if (std::fabs(velocity.y) > std::fabs(velocity.x)) return false;
  pan->setTrackingPan(true);
  auto panel = panelView();
  pan->setStartTransform(panel ? panel->transform() : AffineTransform{0, 0, 0, 0, 0, 0});
  return true;
}

// An edge-only panel pan waits for a scroll view's pan to fail. Every other pair answers false.
std::optional<bool> ZANPanelViewController::shouldBeRequiredToFailBy(GestureRecognizer& recognizer,
                                                                     GestureRecognizer& other) {
  auto* pan = dynamic_cast<ZANPanelPanGestureRecognizer*>(&recognizer);
  if (!pan || !pan->edgeOnly() || !dynamic_cast<platform::ui::PanGestureRecognizer*>(&other)) return false;
  auto otherView = other.view();
  return otherView && dynamic_cast<platform::ui::ScrollView*>(otherView.get()) != nullptr;
}

void ZANPanelViewController::observeValue(const std::string& keyPath, platform::ui::ObservableObject& object,
                                          const platform::ui::KeyValueChange& change, const void*) {
  auto* pan = dynamic_cast<ZANPanelPanGestureRecognizer*>(&object);
  // Reacts only to "state" changes of panel pans. A new value that is not an integer is ignored.
  if (keyPath != "state" || !pan || !change.newValue) return;
  const auto state = change.newValue->json().int64();
  if (!state) return;
  panStateChanged(*pan, static_cast<GestureRecognizerState>(*state));
}

// vx is measured in the opening direction. A fast pan decides on its own; otherwise the panel
// closes when it is less than 60% out. Example with width 319 and threshold 191.4: vx −400 closes,
// vx 400 stays open, vx 100 closes at 150 and stays open at 250.
bool ZANPanelViewController::panReleaseCloses(double vx, double translation, double width) {
  if (vx < -kPanFlingVelocity) return true;
  return vx < kPanFlingVelocity && std::fabs(translation) < kPanOpenShare * width;
}

void ZANPanelViewController::panStateChanged(ZANPanelPanGestureRecognizer& pan, GestureRecognizerState state) {
  // Pans refused in gestureRecognizerShouldBegin never set tracking and are ignored here.
  if (!pan.trackingPan()) return;
  switch (state) {
    case GestureRecognizerState::Began:
      // The window list is copied to find the width: done once per pan, not at every move.
      trackedPanelWidth_ = ZANPanelDefaultMaxWidth();
      addPanelSubviewsIfNeeded();
      if (auto panel = panelView()) panel->layer()->setShadowOpacity(kZANPanelShadowOpacity);
      replaceStatusBarWithSnapshotIfNecessary();
      break;
    case GestureRecognizerState::Ended:
    case GestureRecognizerState::Cancelled:
    case GestureRecognizerState::Failed: {
      pan.setTrackingPan(false);
      pan.setStartPoint({});
      double vx = pan.velocityInView(containerView_.get()).x;
      // Negated in right-to-left layout, so a positive value always means opening.
      if (shouldDoRTLLayout_) vx = -vx;
      auto panel = panelView();
      const double tx = panel ? panel->transform().tx : 0;
      if (panReleaseCloses(vx, tx, ZANPanelDefaultMaxWidth()))
        setPanelHidden(true, true, true);
      else
        setPanelHidden(false, true);
      break;
    }
    default:
      break;
  }
}

// deltaX runs from the recorded start point to the current touch. The panel's translation is the
// start translation plus deltaX, clamped to [0, width], or to [−width, 0] in right-to-left layout.
// Example with width 319: start 0 and a move from x 10 to x 170 give tx 160, progress about 0.50,
// overlay alpha 0.50 and shadow opacity about 0.71 of full, since the square root rises fastest
// early.
void ZANPanelViewController::handleOverlayPan(GestureRecognizer& sender) {
  auto* pan = dynamic_cast<ZANPanelPanGestureRecognizer*>(&sender);
  auto panel = panelView();
  if (!pan || !pan->trackingPan() || !panel || pan->numberOfTouches() < 1) return;
  const double deltaX = pan->locationOfTouch(0, containerView_.get()).x - pan->startPoint().x;
  // trackedPanelWidth_ is 0 until a tracked pan has begun; then the width is computed here
  // instead.
  const double width = trackedPanelWidth_ > 0 ? trackedPanelWidth_ : ZANPanelDefaultMaxWidth();
  double tx = pan->startTransform().tx + deltaX;
  tx = shouldDoRTLLayout_ ? std::clamp(tx, -width, 0.0) : std::clamp(tx, 0.0, width);
  AffineTransform transform = panel->transform();
  transform.tx = tx;
  panel->setTransform(transform);
  const double progress = width > 0 ? std::clamp(std::fabs(tx) / width, 0.0, 1.0) : 0.0;
  if (mainOverlayView_) mainOverlayView_->setAlpha(progress);
  panel->layer()->setShadowOpacity(kZANPanelShadowOpacity * std::sqrt(progress));
  if (auto delegate = delegate_.lock()) {
    if (delegate->respondsToDidTrackPanGesture()) delegate->panelViewControllerDidTrackPanGesture(*this, sender, deltaX);
  }
  if (progress < kStatusBarUpdateShare) requestStatusBarUpdate();
}

// Walks up the parents and returns the nearest ZANPanelViewController ancestor. The controller
// itself is not checked, and nullptr means there is none.
std::shared_ptr<ZANPanelViewController> zan_panelViewController(const ViewController& controller) {
  for (auto parent = controller.parentViewController(); parent; parent = parent->parentViewController()) {
    if (auto panel = std::dynamic_pointer_cast<ZANPanelViewController>(parent)) return panel;
  }
  return nullptr;
}
