// The older navigation container: creation, its view, the default header with its back button,
// the top state's header, footer and overlays, layout, rotation and the status bar.
#include "uikit/UINavigation/ZANUINavigationController.h"

#include <algorithm>
#include <cstdio>

#include "platform/base/info_dictionary.h"
#include "platform/ui/navigation/navigation_item.h"
#include "uikit/Core/ZANResources.h"
#include "uikit/Core/ZANUtils.h"
#include "uikit/UINavigation/ZANResourcesUINavigation.h"
#include "uikit/UINavigation/ZANUINavigationDefaultStateTransition.h"
#include "uikit/UINavigation/ZANUINavigationHeaderView.h"

using platform::ui::InterfaceOrientation;
using platform::ui::Rect;

// The default state transition is registered as soon as the container exists, before viewDidLoad
// queues any push transitions.
ZANUINavigationController::ZANUINavigationController() {
  ZANUINavigationDefaultStateTransition::registerClass();
  // headerViewForController reads this value back and adds the status-bar offset to a header only
  // when the top-edge bit is set. setModalPresentationStyle sets it to 0 for form sheets on iPad.
  setEdgesForExtendedLayout(15);
}

// The root is pushed without animation. registerForStatusBar needs a shared owner because it calls
// sharedFromThis, so it runs here after make_shared rather than in the constructor. Containers
// built without make skip the status-bar observation.
std::shared_ptr<ZANUINavigationController> ZANUINavigationController::make(const ViewControllerPointer& root) {
  auto container = std::make_shared<ZANUINavigationController>();
  if (root) container->pushViewController(root, false);
  container->registerForStatusBar();
  return container;
}

ZANUINavigationController::~ZANUINavigationController() {
  // The observer's closure holds only a weak pointer and cannot keep the container alive, so it
  // must be removed here or it would outlive the container.
  if (statusBarObserver_) platform::NotificationCenter::defaultCenter().removeObserver(statusBarObserver_);
}

void ZANUINavigationController::registerForStatusBar() {
  // The status bar's frame notification also covers its showing and hiding (the frame becomes or
  // stops being empty), so one observation serves both.
  std::weak_ptr<ZANUINavigationController> weakSelf =
      std::static_pointer_cast<ZANUINavigationController>(sharedFromThis());
  // No sender filter and no queue are given; each notification runs the closure.
  statusBarObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      platform::ui::kApplicationWillChangeStatusBarFrameNotification, nullptr, nullptr,
      [weakSelf](const platform::Notification& note) {
        // A notification arriving after the container is gone finds an expired weak pointer and
        // does nothing.
        auto self = weakSelf.lock();
        if (!self) return;
        // A notification without a frame in its userInfo is ignored.
        const auto* frame = platform::infoValue<Rect>(note.userInfo, platform::ui::kApplicationStatusBarFrameUserInfoKey);
        if (!frame) return;
        // The thinner side of the frame is taken as the height, so the result does not depend on
        // orientation. For example, 320×20 and 20×480 both give 20, and a hidden, empty frame
        // gives 0.
        self->handleStatusBarChangeWithHeight(std::min(frame->size.width, frame->size.height));
      });
}

std::string ZANUINavigationController::description() const {
  char address[32];
  // A 32-byte buffer is ample for a pointer printed with %p; snprintf truncates rather than
  // overruns.
  std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
  std::vector<ZANDescribable> controllers;
  for (const auto& wrapper : wrapperStack_) controllers.push_back(ZANDescribable::object(wrapper->description()));
  std::vector<ZANDescribable> queued;
  // Only queued transitions of the default state class are described, and others are silently left
  // out. A missing queue prints "(null)", which is different from an empty queue printing an empty
  // collection.
  if (queuedTransitions_)
    for (const auto& t : *queuedTransitions_)
      if (auto d = std::dynamic_pointer_cast<ZANUINavigationDefaultStateTransition>(t))
        queued.push_back(ZANDescribable::object(d->description()));
  return std::string("<ZANUINavigationController: ") + address + "> {\n" +
         "  viewControllers: " + ZANIndentedDescription(ZANDescribable::collection(controllers)) + ",\n" +
         "  queuedTransitions: " +
         (queuedTransitions_ ? ZANIndentedDescription(ZANDescribable::collection(queued)) : std::string("(null)")) +
         ",\n}";
}

// --- View life ---------------------------------------------------------------------------------------

void ZANUINavigationController::viewDidLoad() {
  // Loading the view rebuilds the state stack from scratch. All wrappers are re-pushed without
  // animation inside one transitionWithBlock, so the controllers already on the wrapper stack get
  // states again after an unload and reload.
  ViewController::viewDidLoad();
  view()->setBackgroundColor(uinavigationColorForViewBackground(*ZANResources::sharedInstance()));
  stateStack_.clear();
  hasStateStack_ = true;
  transitionWithBlock([this] {
    // The loop runs over a copy, so it does not depend on wrapperStack_ staying unchanged while
    // the pushes are queued.
    const auto wrappers = wrapperStack_;
    for (const auto& wrapper : wrappers) queuePushTransitionTo(wrapper, false);
  });
  // Applies a hide request that arrived before any state existed (see setHeaderViewHidden).
  if (shouldHideHeaderViewOnLoad_) setHeaderViewHidden(true, false);
}

void ZANUINavigationController::viewDidUnload() {
  // Dropping the states and clearing hasStateStack_ pairs with viewDidLoad, which rebuilds them
  // the next time the view loads.
  stateStack_.clear();
  hasStateStack_ = false;
  setView(nullptr);
}

void ZANUINavigationController::viewWillLayoutSubviews() {
  ViewController::viewWillLayoutSubviews();
  // Overlay frames are recomputed on every layout pass, and only for the top state.
  if (auto top = topState()) top->updateOverlayViewFrames();
}

// --- Header, footer and overlays ---------------------------------------------------------------------

void ZANUINavigationController::setHeaderViewHidden(bool hidden, bool animated, ZANUINavigationState::Completion completion) {
  // Without a top state, only a hide request is remembered, for viewDidLoad to apply. A show
  // request is dropped, and the completion is not called in either case.
  auto top = topState();
  if (!top) {
    if (hidden) shouldHideHeaderViewOnLoad_ = true;
    return;
  }
  top->setHeaderViewHidden(hidden, animated, std::move(completion));
}

// The top controller's change applies at once, optionally animated. For a controller lower in the
// stack, the change is stored as a hint on the state it initiated, to take effect when that state
// returns. If no state matches, nothing happens. A null controller can only match a state whose
// initiating controller is null.
void ZANUINavigationController::setHeaderViewHidden(bool hidden, const ViewControllerPointer& viewController, bool animated) {
  if (viewController && viewController == topController()) {
    setHeaderViewHidden(hidden, animated);
    return;
  }
  for (const auto& state : stateStack_)
    if (state->initiatingViewController() == viewController) {
      state->hintHeaderViewHidden(hidden);
      return;
    }
}

void ZANUINavigationController::setFooterViewHidden(bool hidden, bool animated) {
  if (auto top = topState()) top->setFooterViewHidden(hidden, animated);
}

// Mirrors the header overload: the top controller's change applies at once, and a lower
// controller's change is stored as a hint on its state.
void ZANUINavigationController::setFooterViewHidden(bool hidden, const ViewControllerPointer& viewController, bool animated) {
  if (viewController && viewController == topController()) {
    setFooterViewHidden(hidden, animated);
    return;
  }
  for (const auto& state : stateStack_)
    if (state->initiatingViewController() == viewController) {
      state->hintFooterViewHidden(hidden);
      return;
    }
}

// These accessors forward to the top state. Without one they answer not hidden, nullptr, an empty
// rect and the default status-bar style.
bool ZANUINavigationController::headerViewHidden() const { return topState() && topState()->isHeaderViewHidden(); }
ZANUINavigationController::ViewPointer ZANUINavigationController::headerView() const {
  return topState() ? topState()->headerView() : nullptr;
}
bool ZANUINavigationController::footerViewHidden() const { return topState() && topState()->isFooterViewHidden(); }
ZANUINavigationController::ViewPointer ZANUINavigationController::footerView() const {
  return topState() ? topState()->footerView() : nullptr;
}
Rect ZANUINavigationController::viewport() const { return topState() ? topState()->viewport() : Rect{}; }
Rect ZANUINavigationController::maxViewport() const { return topState() ? topState()->maxViewport() : Rect{}; }
platform::ui::StatusBarStyle ZANUINavigationController::statusBarStyle() const {
  return topState() ? topState()->statusBarStyle() : platform::ui::StatusBarStyle::Default;
}
ZANUINavigationController::ViewPointer ZANUINavigationController::rotatingHeaderView() const {
  return topState() ? topState()->rotatingHeaderView() : nullptr;
}
ZANUINavigationController::ViewPointer ZANUINavigationController::rotatingFooterView() const {
  return topState() ? topState()->rotatingFooterView() : nullptr;
}
void ZANUINavigationController::addOverlayView(const ViewPointer& view, ZANUIOverlay::LayoutBlock layoutBlock) {
  if (auto top = topState()) top->addOverlayView(view, std::move(layoutBlock));
}
void ZANUINavigationController::removeOverlayView(const ViewPointer& view) {
  if (auto top = topState()) top->removeOverlayView(view);
}

// Both the target and the action capture a weak pointer, so the item never keeps the container
// alive, and a tap after the container is gone does nothing. The image asks for state 0, and the
// accessibility label comes from string id 0.
std::shared_ptr<platform::ui::BarButtonItem> ZANUINavigationController::backButtonItem() {
  const auto& resources = *ZANResources::sharedInstance();
  std::weak_ptr<ZANUINavigationController> weakSelf =
      std::static_pointer_cast<ZANUINavigationController>(sharedFromThis());
  auto item = platform::ui::BarButtonItem::withImage(
      uinavigationImageForNavigationBarBackButtonWithState(resources, 0), platform::ui::BarButtonItemStyle::Plain,
      weakSelf, [weakSelf](const std::shared_ptr<platform::ui::BarButtonItem>&) {
        if (auto self = weakSelf.lock()) self->didTapBackButton();
      });
  // The tag and the automation identifier let other code and UI tests find this back button among
  // a controller's left items.
  item->setTag(ZANUINavigationControllerBackButtonTag);
  item->setAccessibilityLabel(uinavigationBackString(resources));
  item->setAccessibilityIdentifier(std::string(kZANUINavigationBackButtonAutomationIdentifier));
  return item;
}

ZANUINavigationController::ViewPointer ZANUINavigationController::headerViewForController(
    const ViewControllerPointer& viewController) {
  auto header = ZANUINavigationHeaderView::make(view()->bounds());
  // A header gets the status-bar offset only when the view extends under the top edge and the
  // status bar is not hidden. After setEdgesForExtendedLayout(0) there is no offset.
  if ((edgesForExtendedLayout() & platform::ui::kRectEdgeTop) && !prefersStatusBarHidden_)
    header->setStatusBarOffset(ZANStatusBarOffset());
  // Only kit controllers can override the margins and title alignment, and only values they
  // actually set are applied. Unset values keep the header's defaults.
  if (const auto* kit = dynamic_cast<const ZANUIViewController*>(viewController.get())) {
    if (auto margins = kit->headerViewShowsHorizontalMargins()) header->setShowsHorizontalMargins(*margins, false);
    if (auto alignment = kit->headerTitleTextAlignment()) header->setTitleTextAlignment(*alignment);
  }
  header->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth | platform::ui::kAutoresizingFlexibleBottomMargin);
  // sizeToFit runs after the offset and margins are set, so the header's height includes them.
  header->sizeToFit();
  if (viewController) {
    const auto& item = viewController->navigationItem();
    // A back button is added only when the controller has no left items of its own and at least
    // two wrappers exist. A lone root, with a stack size of 1, gets none. The item is written into
    // the controller's own navigation item.
    if (item->leftBarButtonItems().empty() && wrapperStack_.size() >= 2) item->setLeftBarButtonItems({backButtonItem()});
  }
  return header;
}

// --- Layout and appearance -----------------------------------------------------------------------------

void ZANUINavigationController::setModalPresentationStyle(platform::ui::ModalPresentationStyle style) {
  ViewController::setModalPresentationStyle(style);
  // Form sheets on iPad get no extended edges, so their headers get no status-bar offset.
  if (style == platform::ui::ModalPresentationStyle::FormSheet &&
      platform::ui::Interface::shared().idiom() == platform::ui::UserInterfaceIdiom::Pad)
    setEdgesForExtendedLayout(0);
}

bool ZANUINavigationController::shouldAutorotate() const {
  // All controllers on the stack must agree to rotate; wrappers without a controller do not vote.
  // An empty stack allows rotation, because all_of on an empty range is true.
  return std::all_of(wrapperStack_.begin(), wrapperStack_.end(),
                     [](const WrapperPointer& w) { return !w->viewController() || w->viewController()->shouldAutorotate(); });
}

bool ZANUINavigationController::shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) const {
  // The orientation's enum value selects one bit of the mask; for example, a value of 3 gives 1 <<
  // 3 = 8. Each controller's supported mask must contain that bit.
  const auto bit = platform::ui::InterfaceOrientationMask{1} << static_cast<int>(orientation);
  return std::all_of(wrapperStack_.begin(), wrapperStack_.end(), [bit](const WrapperPointer& w) {
    return !w->viewController() || (w->viewController()->supportedInterfaceOrientations() & bit) != 0;
  });
}

platform::ui::InterfaceOrientationMask ZANUINavigationController::supportedInterfaceOrientations() const {
  // The result is the intersection of every controller's mask, starting from all orientations.
  // Controllers with disjoint masks leave 0.
  platform::ui::InterfaceOrientationMask mask = platform::ui::kInterfaceOrientationMaskAll;
  for (const auto& wrapper : wrapperStack_)
    if (wrapper->viewController()) mask &= wrapper->viewController()->supportedInterfaceOrientations();
  return mask;
}

// The container's preferred size is the top controller's, plus the heights of a visible header and
// a visible footer. For example, content of 320×400 with a 64-point header and a 44-point footer
// gives 320×508. The header is not added when a kit controller shows horizontal margins.
void ZANUINavigationController::updatePreferredContentSize() {
  auto top = topController();
  if (!top) return;
  platform::ui::Size size = top->preferredContentSize();
  auto state = topState();
  if (state) {
    const auto* kit = dynamic_cast<const ZANUIViewController*>(top.get());
    const bool margins = kit && kit->headerViewShowsHorizontalMargins().value_or(false);
    if (auto header = state->headerView(); header && !state->isHeaderViewHidden() && !margins)
      size.height += header->frame().size.height;
    if (auto footer = state->footerView(); footer && !state->isFooterViewHidden())
      size.height += footer->frame().size.height;
  }
  // Setting the size only when it changed avoids notifying about updates that change nothing.
  if (size != preferredContentSize()) setPreferredContentSize(size);
}

// --- Rotation and status bar ------------------------------------------------------------------------------

void ZANUINavigationController::willRotateToInterfaceOrientation(InterfaceOrientation orientation, double duration) {
  // The viewport is captured before the rotation starts, so willAnimateRotation can compare it
  // with the viewport after the change.
  initialRotationViewport_ = viewport();
  ViewController::willRotateToInterfaceOrientation(orientation, duration);
  if (auto top = topState()) top->willRotateToInterfaceOrientation(orientation, duration);
}

void ZANUINavigationController::willAnimateRotationToInterfaceOrientation(InterfaceOrientation orientation, double duration) {
  ViewController::willAnimateRotationToInterfaceOrientation(orientation, duration);
  auto top = topState();
  if (!top) return;
  top->willAnimateRotationToInterfaceOrientation(orientation, duration);
  const Rect current = viewport();
  // When the viewport did not change, the frames stay as they are and the wrapper gets no viewport
  // animation.
  if (current == initialRotationViewport_) return;
  // The view, header and footer take the state's frames inside the rotation's animation. The
  // wrapper then animates its viewport from the captured rect to the new one.
  if (auto v = top->view()) v->setFrame(top->frameForView());
  if (auto h = top->headerView()) h->setFrame(top->frameForHeaderView());
  if (auto f = top->footerView()) f->setFrame(top->frameForFooterView());
  if (top->viewControllerWrapper()) top->viewControllerWrapper()->animateViewportFrom(initialRotationViewport_, current);
}

void ZANUINavigationController::didRotateFromInterfaceOrientation(InterfaceOrientation from) {
  ViewController::didRotateFromInterfaceOrientation(from);
  if (auto top = topState()) top->didRotateFromInterfaceOrientation(from);
}

void ZANUINavigationController::handleStatusBarChangeWithHeight(double height) {
  // The height computed in registerForStatusBar goes to the top state only; lower states are not
  // told.
  if (auto top = topState()) top->statusBarFrameWillChangeToHeight(height);
}
