// The controller's view, life cycle and appearance calls, facts, status bar, rotation and traits.
#include "platform/ui/controller/view_controller.h"

#include <algorithm>
#include <vector>

#include "platform/ui/animation/view_animation.h"
#include "platform/ui/controller/internal/transition_run.h"
#include "platform/ui/controller/presentation_controller.h"
#include "platform/ui/navigation/internal/property_boxing.h"
#include "platform/ui/navigation/navigation_controller.h"
#include "platform/ui/navigation/navigation_item.h"
#include "platform/ui/view/view.h"
#include "platform/ui/window/screen.h"
#include "platform/ui/window/window.h"

namespace platform::ui {

// Declares the two observable keys, each with a getter and a setter that capture this controller,
// so reads and writes by key go through title() and setPreferredContentSize and get their equality
// checks and notifications.
ViewController::ViewController() {
  declareProperty("title", [this] { return detail::boxString(title_); },
                  [this](const PropertyValue& v) { setTitle(detail::unboxString(v)); });
  declareProperty(
      "preferredContentSize", [this] { return PropertyValue::of(preferredContentSize()); },
      [this](const PropertyValue& v) {
        // A value that does not hold a Size is ignored, leaving the preferred size unchanged.
        if (const Size* size = v.as<Size>()) setPreferredContentSize(*size);
      });
}

ViewController::~ViewController() {
  // The view may still be held elsewhere, so its link back to this controller is cleared before
  // the controller goes.
  if (view_) view_->setOwningViewController(nullptr);
}

// --- The view -----------------------------------------------------------------------------------

const std::shared_ptr<View>& ViewController::view() {
  // Loading happens once per missing view: loadView, then viewDidLoad. After setView(nullptr), the
  // next call loads again and runs viewDidLoad again.
  if (!view_) {
    loadView();
    // The fallback view gets no autoresizing mask, unlike the one the default loadView makes.
    if (!view_) setView(std::make_shared<View>(Screen::main().bounds()));  // an override that set none
    // viewDidLoad runs after the fallback, so it always finds view_ set.
    viewDidLoad();
  }
  return view_;
}

void ViewController::loadView() {
  auto view = std::make_shared<View>(Screen::main().bounds());
  // Flexible width and height let the root view follow its superview's size.
  view->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
  setView(std::move(view));
}

void ViewController::setView(std::shared_ptr<View> view) {
  // Setting the view it already has returns early, so the owner link is not cleared and set again.
  if (view == view_) return;
  // The old view stops naming this controller as its owner before it is replaced.
  if (view_) view_->setOwningViewController(nullptr);
  view_ = std::move(view);
  // sharedFromThis needs this controller to be held by a shared_ptr already, as the header
  // requires.
  if (view_) view_->setOwningViewController(sharedFromThis());
}

void ViewController::didReceiveMemoryWarning() {
  // Iterates a copy, because a child's handler may add or remove children and so change children_
  // during the loop. The same reason applies to every loop below that copies children_.
  auto children = children_;
  for (const auto& child : children) child->didReceiveMemoryWarning();
}

// --- Appearance ---------------------------------------------------------------------------------

void ViewController::beginAppearanceTransition(bool isAppearing, bool animated) {
  if (isAppearing) {
    // A repeated begin is ignored, so viewWillAppear never runs twice for one appearance.
    if (appearance_ == AppearanceState::Appearing || appearance_ == AppearanceState::Appeared) return;
    // Loading first puts viewDidLoad ahead of viewWillAppear.
    loadViewIfNeeded();
    setAppearance(AppearanceState::Appearing, animated);
  } else {
    if (appearance_ == AppearanceState::Disappearing || appearance_ == AppearanceState::Disappeared) return;
    setAppearance(AppearanceState::Disappearing, animated);
  }
}

void ViewController::endAppearanceTransition() {
  // An end with no begin before it, meaning the state is Appeared or Disappeared, does nothing.
  // The animated flag comes from the matching begin.
  if (appearance_ == AppearanceState::Appearing)
    setAppearance(AppearanceState::Appeared, appearanceAnimated_);
  else if (appearance_ == AppearanceState::Disappearing)
    setAppearance(AppearanceState::Disappeared, appearanceAnimated_);
}

void ViewController::setAppearance(AppearanceState state, bool animated) {
  // Keeps this controller alive through the callbacks, since an override may drop the last outside
  // reference.
  auto keep = sharedFromThis();
  // The state is stored before the callbacks run, so overrides and children already see the new
  // appearanceState.
  appearance_ = state;
  appearanceAnimated_ = animated;
  switch (state) {
    case AppearanceState::Appearing:
      viewWillAppear(animated);
      forwardAppearanceToChildren(true, true, animated);
      break;
    case AppearanceState::Disappearing:
      viewWillDisappear(animated);
      forwardAppearanceToChildren(true, false, animated);
      break;
    case AppearanceState::Appeared:
      // Records the traits shown on screen; performRotation compares against them to decide
      // whether a trait change is announced.
      lastTraits_ = traitCollection();
      viewDidAppear(animated);
      forwardAppearanceToChildren(false, true, animated);
      break;
    case AppearanceState::Disappeared:
      viewDidDisappear(animated);
      forwardAppearanceToChildren(false, false, animated);
      break;
  }
}

void ViewController::forwardAppearanceToChildren(bool begin, bool isAppearing, bool animated) {
  // Nothing is forwarded while the view is unloaded, because children are matched by whether their
  // views lie inside it.
  if (!shouldAutomaticallyForwardAppearanceMethods() || !view_) return;
  auto children = children_;
  for (const auto& child : children) {
    const auto& childView = child->viewIfLoaded();
    // A child whose view is unloaded or placed outside this controller's view is left alone.
    if (!childView || !childView->isDescendant(*view_)) continue;
    if (begin) {
      child->beginAppearanceTransition(isAppearing, animated);
      continue;
    }
    // A child that came in (or went out) while this controller was on its way catches up.
    if (child->appearance_ == (isAppearing ? AppearanceState::Disappeared : AppearanceState::Appeared))
      child->beginAppearanceTransition(isAppearing, animated);
    // For example, a child added while this controller was Appearing is still Disappeared here, so
    // it gets will-appear and then did-appear. A child already Appearing only gets did-appear, and
    // one already Appeared gets nothing.
    child->endAppearanceTransition();
  }
}

void ViewController::rootViewWillMoveToWindow(Window* newWindow) {
  // Only a child of a parent that is on screen and forwards its appearance follows its view's window
  // moves; window roots, presented controllers and the children of containers that manage them are
  // told by whoever moves them.
  if (managedAppearance_ > 0) return;
  auto parent = parent_.lock();
  if (!parent || !parent->shouldAutomaticallyForwardAppearanceMethods() ||
      parent->appearance_ != AppearanceState::Appeared)
    return;
  // Moving into a hidden window counts as disappearing.
  bool appearing = newWindow != nullptr && !newWindow->isHidden();
  bool shown = appearance_ == AppearanceState::Appearing || appearance_ == AppearanceState::Appeared;
  // For example, a view entering a window while its controller is already Appeared causes no
  // calls.
  if (appearing == shown) return;
  beginAppearanceTransition(appearing, false);
  // Marks that this move began a transition, so rootViewDidMoveToWindow ends only transitions
  // begun here.
  windowMoveBegan_ = true;
}

void ViewController::rootViewDidMoveToWindow() {
  if (!windowMoveBegan_) return;
  windowMoveBegan_ = false;
  endAppearanceTransition();
}

// --- Facts --------------------------------------------------------------------------------------

void ViewController::setTitle(std::optional<std::string> title) {
  // An equal title sends no change and does not touch the navigation item.
  if (title == title_) return;
  // The assignment is made through changeProperty under "title", the key the constructor declares.
  changeProperty("title", [&] { title_ = std::move(title); });
  // Only an item that already exists is told; an item made later takes title_ when it is created.
  if (navigationItem_) navigationItem_->setTitle(title_);
}

const std::shared_ptr<NavigationItem>& ViewController::navigationItem() {
  if (!navigationItem_) {
    navigationItem_ = std::make_shared<NavigationItem>(title_);
  }
  return navigationItem_;
}

void ViewController::setPreferredContentSize(Size size) {
  // An equal size causes no change and no calls to the parent or the presentation controller.
  if (size == preferredContentSize_) return;
  changeProperty("preferredContentSize", [&] { preferredContentSize_ = size; });
  // The parent is told first, then the presentation controller of this controller's presentation.
  if (auto parent = parent_.lock()) parent->preferredContentSizeDidChangeForChild(*this);
  if (presentationController_) presentationController_->preferredContentSizeDidChangeForChild(*this);
}

std::shared_ptr<NavigationController> ViewController::navigationController() const {
  // The search starts at the parent. A navigation controller asking therefore gets the nearest
  // navigation controller above it, not itself.
  for (auto c = parent_.lock(); c; c = c->parent_.lock())
    if (auto nav = std::dynamic_pointer_cast<NavigationController>(c)) return nav;
  return nullptr;
}

std::shared_ptr<TransitionCoordinator> ViewController::transitionCoordinator() const {
  // Unlike navigationController, this also looks at this controller's own coordinator_ before
  // looking at its parents.
  return firstUpTheParents([](const ViewController& c) { return c.coordinator_; });
}

// --- Status bar ---------------------------------------------------------------------------------

namespace {

// The controller that decides the status bar for a window's root: the top presented controller that
// captures it, then each named child down.
const ViewController* decidingController(const ViewController& root,
                                         std::shared_ptr<ViewController> (ViewController::*child)() const) {
  const ViewController* decider = &root;
  for (auto presented = root.presentedViewController(); presented; presented = presented->presentedViewController()) {
    auto pc = presented->presentationController();
    // A full-screen presentation controller captures the status bar even when the flag is off.
    bool captures = presented->modalPresentationCapturesStatusBarAppearance() || (pc && pc->shouldPresentInFullscreen());
    // The walk stops at the first controller being dismissed, so neither it nor anything above it
    // decides.
    if (presented->isBeingDismissed()) break;
    // A presented controller that does not capture does not end the walk; one higher up can still
    // take over.
    if (captures) decider = presented.get();
  }
  std::shared_ptr<ViewController> hold;
  // The walk ends when a child answer is null or names the current decider itself. hold keeps the
  // child alive while only a raw pointer refers to it.
  for (auto next = (decider->*child)(); next && next.get() != decider; next = (next.get()->*child)()) {
    hold = next;
    decider = hold.get();
  }
  return decider;
}

}  // namespace

void ViewController::setNeedsStatusBarAppearanceUpdate() {
  // Without a loaded view there is no window to look at, so nothing is updated.
  if (!view_) return;
  auto window = view_->window();
  const ViewController* root = window ? window->rootViewController().get() : nullptr;
  if (!root) {
    // Not on screen under a window's root: the topmost controller of this one's tree decides.
    root = this;
    while (auto parent = root->parent_.lock()) root = parent.get();
    // From the top parent, the walk then climbs the presenters to the controller at the base of
    // the presentations.
    auto presenter = root->presenting_.lock();
    while (presenter) {
      root = presenter.get();
      presenter = root->presenting_.lock();
    }
  }
  // Style and visibility are decided separately, so two different controllers may answer them.
  const ViewController* styleDecider = decidingController(*root, &ViewController::childViewControllerForStatusBarStyle);
  const ViewController* hiddenDecider = decidingController(*root, &ViewController::childViewControllerForStatusBarHidden);
  Interface::shared().setStatusBarStyle(styleDecider->preferredStatusBarStyle());
  Interface::shared().setStatusBarHidden(hiddenDecider->prefersStatusBarHidden());
}

// --- Rotation and size --------------------------------------------------------------------------

InterfaceOrientationMask ViewController::supportedInterfaceOrientations() const {
  return Interface::shared().idiom() == UserInterfaceIdiom::Pad ? kInterfaceOrientationMaskAll
                                                                : kInterfaceOrientationMaskAllButUpsideDown;
}

InterfaceOrientation ViewController::preferredInterfaceOrientationForPresentation() const {
  InterfaceOrientation current = Interface::shared().statusBarOrientation();
  InterfaceOrientationMask supported = supportedInterfaceOrientations();
  // An orientation's bit in the mask is 1 shifted by its enum value, matching how the header
  // numbers the mask constants.
  if (supported & (1u << static_cast<unsigned>(current))) return current;
  // When the current orientation is not supported, the first supported one is taken in this order.
  for (auto o : {InterfaceOrientation::Portrait, InterfaceOrientation::LandscapeLeft, InterfaceOrientation::LandscapeRight,
                 InterfaceOrientation::PortraitUpsideDown})
    if (supported & (1u << static_cast<unsigned>(o))) return o;
  // With an empty mask the current orientation is returned.
  return current;
}

void ViewController::willRotateToInterfaceOrientation(InterfaceOrientation orientation, double duration) {
  auto children = children_;
  for (const auto& child : children) child->willRotateToInterfaceOrientation(orientation, duration);
}

void ViewController::willAnimateRotationToInterfaceOrientation(InterfaceOrientation orientation, double duration) {
  auto children = children_;
  for (const auto& child : children) child->willAnimateRotationToInterfaceOrientation(orientation, duration);
}

void ViewController::didRotateFromInterfaceOrientation(InterfaceOrientation from) {
  auto children = children_;
  for (const auto& child : children) child->didRotateFromInterfaceOrientation(from);
}

void ViewController::viewWillTransitionToSize(Size size, const std::shared_ptr<TransitionCoordinator>& coordinator) {
  auto children = children_;
  for (const auto& child : children) child->viewWillTransitionToSize(size, coordinator);
  if (presented_) {
    // A presented controller that has a presentation controller is reached through it; otherwise
    // it is told directly.
    if (auto pc = presented_->presentationController_)
      pc->viewWillTransitionToSize(size, coordinator);
    else
      presented_->viewWillTransitionToSize(size, coordinator);
  }
}

namespace {

// Resizes the window's root view with the rotation's animation and completes the coordinator's
// transition when it has run.
class RotationAnimator final : public AnimatedTransitioning {
 public:
  RotationAnimator(std::shared_ptr<View> view, Size size, double duration)
      : view_(std::move(view)), size_(size), duration_(duration) {}
  double transitionDuration(const ContextTransitioning*) const override { return duration_; }
  // Only the size changes; the frame's origin is kept.
  void animateTransition(ContextTransitioning& context) override {
    auto resize = [&] {
      if (view_) view_->setFrame(Rect{view_->frame().origin, size_});
    };
    // Without animation the resize and the completion happen at once, inside animateTransition.
    if (!context.isAnimated()) {
      resize();
      context.completeTransition(true);
      return;
    }
    ViewAnimation::animate(duration_, 0, view_animation_option::kCurveEaseInOut, resize,
                           [&context](bool) { context.completeTransition(true); });
  }

 private:
  std::shared_ptr<View> view_;
  Size size_;
  double duration_;
};

}  // namespace

void ViewController::performRotation(InterfaceOrientation to, InterfaceOrientation from, Size newSize, double duration) {
  auto keep = sharedFromThis();
  detail::TransitionPlan plan;
  plan.from = keep;
  plan.to = keep;
  // The container is the root view's superview; it is null while the view is unloaded.
  plan.container = view_ ? view_->superview() : nullptr;
  // A duration of 0 makes the run unanimated, so RotationAnimator resizes at once.
  plan.animated = duration > 0;
  plan.animator = std::make_shared<RotationAnimator>(view_, newSize, duration);
  // A rotation may change the size classes (a phone's height is compact in landscape).
  std::optional<TraitCollection> previous = lastTraits_;
  TraitCollection traits = traitCollection();
  // A controller that has never appeared has no lastTraits_, so it gets no trait calls at all.
  bool traitsChange = previous && *previous != traits;
  // The finish block holds keep, so the controller outlives the run even if it is released
  // meanwhile.
  plan.finish = [keep, from, previous, traits, traitsChange](bool) {
    // The coordinator is cleared before did-rotate, so transitionCoordinator() inside that call no
    // longer finds this run here.
    keep->coordinator_.reset();
    keep->didRotateFromInterfaceOrientation(from);
    if (traitsChange) {
      keep->lastTraits_ = traits;
      keep->notifyTraitsChange(previous);
    }
  };
  auto run = detail::TransitionRun::make(std::move(plan));
  // The coordinator is published before the will-calls, so overrides can reach it through
  // transitionCoordinator().
  coordinator_ = run;
  if (traitsChange) willTransitionToTraitCollection(traits, run);
  willRotateToInterfaceOrientation(to, duration);
  viewWillTransitionToSize(newSize, run);
  willAnimateRotationToInterfaceOrientation(to, duration);
  // start comes last, after every will-call has had the chance to use the coordinator.
  run->start();
}

// --- Traits -------------------------------------------------------------------------------------

TraitCollection ViewController::traitCollection() const {
  if (auto parent = parent_.lock()) {
    // An override from the parent replaces the parent's own traits completely; a root controller
    // takes the interface's traits.
    if (auto traits = parent->overrideTraitCollectionForChild(*this)) return *traits;
    return parent->traitCollection();
  }
  return Interface::shared().traitCollection();
}

std::optional<TraitCollection> ViewController::overrideTraitCollectionForChild(const ViewController& child) const {
  // Entries whose controller has expired lock to null and so never match.
  for (const auto& [who, traits] : traitOverrides_)
    if (who.lock().get() == &child) return traits;
  return std::nullopt;
}

void ViewController::setOverrideTraitCollection(std::optional<TraitCollection> traits, const ViewController& child) {
  auto previous = child.traitCollection();
  // Removes expired entries and any earlier entry for this child, which keeps at most one entry
  // per child.
  std::erase_if(traitOverrides_, [&](const auto& entry) { return entry.first.expired() || entry.first.lock().get() == &child; });
  // The child is held weakly and must be owned by a shared_ptr for shared_from_this to succeed.
  if (traits) traitOverrides_.emplace_back(std::static_pointer_cast<const ViewController>(child.shared_from_this()), *traits);
  // The child is told only when its effective traits actually changed. For example, setting the
  // override it already had sends nothing.
  if (child.traitCollection() != previous) const_cast<ViewController&>(child).notifyTraitsChange(previous);
}

void ViewController::notifyTraitsChange(const std::optional<TraitCollection>& previous) {
  lastTraits_ = traitCollection();
  traitCollectionDidChange(previous);
  auto children = children_;
  // Each child receives the same previous collection this controller received.
  for (const auto& child : children) child->notifyTraitsChange(previous);
}

void ViewController::willTransitionToTraitCollection(const TraitCollection& traits,
                                                     const std::shared_ptr<TransitionCoordinator>& coordinator) {
  auto children = children_;
  for (const auto& child : children) child->willTransitionToTraitCollection(traits, coordinator);
}

// --- Responder chain ----------------------------------------------------------------------------

Responder* ViewController::nextResponder() const {
  auto presenter = presenting_.lock();
  if (view_) {
    auto superview = view_->superview();
    // A presented controller whose view lies directly in its presentation controller's container
    // view skips that container and goes to its presenter.
    bool inContainer = superview && presentationController_ && superview == presentationController_->containerView();
    if (superview && !inContainer) return superview.get();
    if (presenter) return presenter.get();
    // Reached only for a view in the container whose presenter is gone; the container view then
    // comes next.
    if (superview) return superview.get();
    return nullptr;
  }
  // With no loaded view, the presenter is next, or nothing.
  return presenter.get();
}

// Null while the view is unloaded or is in no window.
Window* ViewController::responderWindow() const { return view_ ? view_->window().get() : nullptr; }

}  // namespace platform::ui
