// The bottom sheet controller: its view with the locking container, following the content's
// preferred size, and handing out its transition. See ZANBottomSheetController.h.
#include "uikit/Dialogs/ZANBottomSheetController.h"

#include "platform/ui/window/screen.h"
#include "uikit/Core/ZANPrimaryScrollView.h"
#include "uikit/Dialogs/ZANDialogsInternal.h"

namespace {
// Only the address of this byte is used, as the observation's context, so that observeValue can
// tell this registration apart from any other observer of the same key path.
const char kPreferredContentSizeContext = 0;
// The key path observed on the content.
const std::string& preferredContentSizeKeyPath() {
  // Built once on first use. Every call returns the same string, so adding and removing the
  // observer use identical key paths.
  static const std::string keyPath = "preferredContentSize";
  return keyPath;
}
}  // namespace

std::shared_ptr<ZANBottomSheetController> ZANBottomSheetController::make(
    std::shared_ptr<platform::ui::ViewController> content) {
  // Made with new because the constructor is private. The delegate and observation are set here,
  // not in the constructor, because both need the sheet already owned by a shared_ptr
  // (sharedFromThis).
  std::shared_ptr<ZANBottomSheetController> sheet(new ZANBottomSheetController(std::move(content)));
  sheet->setTransitioningDelegate(sheet);
  sheet->startObserving();
  return sheet;
}

ZANBottomSheetController::ZANBottomSheetController(std::shared_ptr<platform::ui::ViewController> content)
    : content_(std::move(content)) {
  // A custom style makes presentation and dismissal use the animation controllers this sheet hands
  // out as its own transitioning delegate.
  setModalPresentationStyle(platform::ui::ModalPresentationStyle::Custom);
}

ZANBottomSheetController::~ZANBottomSheetController() { stopObserving(); }

void ZANBottomSheetController::startObserving() {
  // Idempotent, so both make and viewWillAppear can call it. A sheet presented again after a
  // dismissal, which stopped the observation, starts observing once more. With no content it never
  // observes.
  if (observing_ || !content_) return;
  observing_ = true;
  // With Initial the current size is delivered at once. At make time there is no locking view yet,
  // so observeValue drops that first value, and viewWillAppear pushes it instead.
  content_->addObserver(std::static_pointer_cast<ZANBottomSheetController>(sharedFromThis()),
                        preferredContentSizeKeyPath(),
                        platform::ui::ObservingOptions::New | platform::ui::ObservingOptions::Initial,
                        &kPreferredContentSizeContext);
}

void ZANBottomSheetController::stopObserving() {
  // Removes the observation only if one was added. The locking view also stops following its
  // scroll view, so nothing keeps reporting to a sheet that is gone.
  if (observing_) content_->removeObserver(*this, preferredContentSizeKeyPath(), &kPreferredContentSizeContext);
  observing_ = false;
  if (lockingView_) lockingView_->stopFollowing();
}

void ZANBottomSheetController::observeValue(const std::string& keyPath, platform::ui::ObservableObject&,
                                            const platform::ui::KeyValueChange&, const void* context) {
  if (context != &kPreferredContentSizeContext || keyPath != preferredContentSizeKeyPath()) return;
  // Sizes arriving before the view has loaded are dropped; viewWillAppear reads the size fresh.
  if (lockingView_) lockingView_->setPreferredContentSize(content_->preferredContentSize());
}

void ZANBottomSheetController::setUsePreferredHeight(bool use) {
  // Kept here as well, because viewDidLoad passes it to a locking view that does not yet exist.
  usePreferredHeight_ = use;
  if (lockingView_) lockingView_->setUsePreferredHeight(use);
}

const std::shared_ptr<ZANBottomSheetTransitionController>& ZANBottomSheetController::transitionController() {
  // Made lazily. A dismissal hands the controller away, so the next presentation gets a new one.
  if (!transitionController_) transitionController_ = std::make_shared<ZANBottomSheetTransitionController>();
  return transitionController_;
}

std::shared_ptr<ZANDimmingBackgroundView> ZANBottomSheetController::dimmingView() const {
  // Only reads; unlike setDimmingView it never creates a transition controller.
  return transitionController_ ? transitionController_->dimmingView() : nullptr;
}

void ZANBottomSheetController::setDimmingView(std::shared_ptr<ZANDimmingBackgroundView> view) {
  // Creates the transition controller if needed, so a dimming view given before the presentation
  // is the one that presentation installs.
  transitionController()->setDimmingView(std::move(view));
}

// --- View ---------------------------------------------------------------------------------------

void ZANBottomSheetController::loadView() {
  // Containment begins before the view exists; didMoveToParentViewController follows in
  // viewDidLoad, once the content's view is in place.
  addChildViewController(content_);
  auto view = std::make_shared<platform::ui::View>(platform::ui::Screen::main().bounds());
  view->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth | platform::ui::kAutoresizingFlexibleHeight);
  // Clear, so only the dimming layer and the locking view show over the screen beneath.
  view->setBackgroundColor(platform::ui::Color::clear());
  setView(view);
}

void ZANBottomSheetController::viewDidLoad() {
  ViewController::viewDidLoad();
  const auto& contentView = content_->view();
  lockingView_ = ZANLockingDialogContainerView::make(ZANGetPrimaryScrollView(content_));
  lockingView_->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                    platform::ui::kAutoresizingFlexibleTopMargin);
  lockingView_->setUsePreferredHeight(usePreferredHeight_);
  // The content fills the locking view and resizes with it.
  contentView->setFrame(lockingView_->bounds());
  contentView->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth | platform::ui::kAutoresizingFlexibleHeight);
  lockingView_->addSubview(contentView);
  // As the locking view's delegate, the sheet turns a drag that ends hidden into a cancel.
  lockingView_->setDelegate(std::static_pointer_cast<ZANBottomSheetController>(sharedFromThis()));
  view()->addSubview(lockingView_);
  content_->didMoveToParentViewController(sharedFromThis());
}

void ZANBottomSheetController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  startObserving();
  // Laid out first, so the preferred content size read next reflects the content's current layout.
  content_->view()->layoutIfNeeded();
  lockingView_->setPreferredContentSize(content_->preferredContentSize());
  lockingView_->setPositon(ZANLockingDialogPositionDefault, false);
}

void ZANBottomSheetController::viewWillDisappear(bool animated) {
  ViewController::viewWillDisappear(animated);
  // isBeingDismissed separates a real dismissal from being covered by another presentation;
  // viewDidDisappear ends the observations only for a dismissal.
  dismissing_ = isBeingDismissed();
  const auto coordinator = transitionCoordinator();
  // With no animation to run, the dimming view is taken at once from both the pending transition
  // controller and the one handed out for this dismissal.
  if (coordinator && !coordinator->isAnimated()) {
    if (transitionController_) transitionController_->setDimmingView(nullptr);
    if (auto dismissing = dismissingTransition_.lock()) dismissing->setDimmingView(nullptr);
  }
}

void ZANBottomSheetController::viewDidDisappear(bool animated) {
  ViewController::viewDidDisappear(animated);
  // Gone, by whatever path: no change of the content reaches the sheet any more.
  const bool dismissed = dismissing_;
  if (dismissed) stopObserving();
  dismissing_ = false;
  // Runs after every dismissal, whoever started it, but not when the sheet is merely covered.
  if (dismissed && dismissalEndedHandler_) {
    auto handler = dismissalEndedHandler_;  // the handler may replace itself
    handler();
  }
}

void ZANBottomSheetController::viewDidLayoutSubviews() {
  ViewController::viewDidLayoutSubviews();
  // The content is a child whose view sits in the locking view, so the layout pass is passed on to
  // it.
  content_->viewDidLayoutSubviews();
}

void ZANBottomSheetController::willAnimateRotationToInterfaceOrientation(platform::ui::InterfaceOrientation orientation,
                                                                         double duration) {
  content_->willAnimateRotationToInterfaceOrientation(orientation, duration);
  // The rotation is forwarded to the content, then the locking view lays out again for the new
  // size.
  if (lockingView_) lockingView_->layoutIfNeeded();
}

platform::ui::StatusBarStyle ZANBottomSheetController::preferredStatusBarStyle() const {
  const auto presenter = presentingViewController();
  // The status bar follows the deepest deciding child of the presenting controller, so the screen
  // beneath keeps its look. With no presenter, the default is used.
  const auto deciding = presenter ? zan_deepestChildViewControllerForStatusBarStyle(presenter) : nullptr;
  return deciding ? deciding->preferredStatusBarStyle() : ViewController::preferredStatusBarStyle();
}

bool ZANBottomSheetController::prefersStatusBarHidden() const {
  const auto presenter = presentingViewController();
  const auto deciding = presenter ? zan_deepestChildViewControllerForStatusBarHidden(presenter) : nullptr;
  return deciding ? deciding->prefersStatusBarHidden() : ViewController::prefersStatusBarHidden();
}

// --- Cancels ------------------------------------------------------------------------------------

void ZANBottomSheetController::cancel() {
  // The sheet never dismisses itself; with no delegate, a cancel does nothing.
  if (auto delegate = delegate_.lock()) delegate->bottomSheetControllerDidCancel(*this);
}

bool ZANBottomSheetController::accessibilityPerformEscape() {
  cancel();
  return true;
}

void ZANBottomSheetController::lockingDialogContainerViewDidHide(ZANLockingDialogContainerView&) { cancel(); }

// --- Transitions --------------------------------------------------------------------------------

std::shared_ptr<platform::ui::AnimatedTransitioning> ZANBottomSheetController::animationControllerForPresented(
    const std::shared_ptr<platform::ui::ViewController>& presented, const std::shared_ptr<platform::ui::ViewController>&,
    const std::shared_ptr<platform::ui::ViewController>&) {
  // Only the sheet's own presentation is animated by its controller; any other falls back to the
  // default transition.
  if (presented.get() != this) return nullptr;
  return transitionController();
}

std::shared_ptr<platform::ui::AnimatedTransitioning> ZANBottomSheetController::animationControllerForDismissed(
    const std::shared_ptr<platform::ui::ViewController>& dismissed) {
  // Hands out the current controller and drops it, so the next presentation makes a new one. The
  // weak reference lets viewWillDisappear reach it while the dismissal runs. If the sheet was
  // never presented through it, nullptr gives the default dismissal.
  if (dismissed.get() != this || !transitionController_) return nullptr;
  auto controller = std::move(transitionController_);
  transitionController_ = nullptr;
  dismissingTransition_ = controller;
  return controller;
}
