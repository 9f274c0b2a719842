// The view controller wrapper: identity, the answers with defaults, the custom header and footer,
// the header's status-bar offset, and forwarding to the view controller.
#include "uikit/UINavigation/ZANUIViewControllerWrapper.h"

#include <cstdio>

#include "platform/ui/window/interface.h"
#include "uikit/Core/ZANUtils.h"
#include "uikit/UINavigation/ZANUINavigationHeaderView.h"

using platform::ui::EdgeInsets;
using platform::ui::Rect;
using platform::ui::TextAlignment;
using Op = ZANUIViewControllerOperation;

// Only stores the view controller and starts no observation; make() puts the wrapper under a
// shared_ptr, which the enable_shared_from_this base needs before shared_from_this can be called.
ZANUIViewControllerWrapper::ZANUIViewControllerWrapper(ViewControllerPointer viewController)
    : viewController_(std::move(viewController)) {}

std::shared_ptr<ZANUIViewControllerWrapper> ZANUIViewControllerWrapper::make(ViewControllerPointer viewController) {
  return std::make_shared<ZANUIViewControllerWrapper>(std::move(viewController));
}

// Ends any observation still running, so a wrapper destroyed without a pop or a replacement also
// stops observing.
ZANUIViewControllerWrapper::~ZANUIViewControllerWrapper() { stopObserving(); }

// Each %p address fits the 32-byte buffers, and snprintf truncates rather than overruns. A null
// view controller prints as "(null)", and the title part appears only when title() answers, e.g.
// "<ViewController: ADDR; title: Inbox>".
std::string ZANUIViewControllerWrapper::description() const {
  char address[32];
  std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
  std::string controller = "(null)";
  if (viewController_) {
    char controllerAddress[32];
    std::snprintf(controllerAddress, sizeof controllerAddress, "%p", static_cast<const void*>(viewController_.get()));
    controller = std::string("<ViewController: ") + controllerAddress;
    if (viewController_->title()) controller += "; title: " + *viewController_->title();
    controller += ">";
  }
  return std::string("<ZANUIViewControllerWrapper: ") + address + "; viewController: " + controller + ">";
}

void ZANUIViewControllerWrapper::setViewController(ViewControllerPointer viewController) {
  // Setting the same view controller returns before stopObserving, so a running observation is
  // kept. For a new one, observation ends while the old controller is still stored, and nothing
  // here starts observing the new one.
  if (viewController == viewController_) return;
  stopObserving();
  viewController_ = std::move(viewController);
}

// dynamic_cast answers nullptr both for a null view controller and for one that does not adopt
// ZANUIViewController; every forwarder below checks this before calling.
ZANUIViewController* ZANUIViewControllerWrapper::face() const {
  return dynamic_cast<ZANUIViewController*>(viewController_.get());
}

// The view controller's own respondsToOperation decides, so for its argument-less queries this
// means they answer a value.
bool ZANUIViewControllerWrapper::implements(Op operation) const {
  const auto* f = face();
  return f && f->respondsToOperation(operation);
}

// --- Answers with defaults ----------------------------------------------------------------------

std::optional<bool> ZANUIViewControllerWrapper::hasView() const {
  // YES both without a face and when the face answers nullopt, so callers may dereference the
  // result.
  const auto* f = face();
  return f ? f->hasView().value_or(true) : true;
}

std::optional<bool> ZANUIViewControllerWrapper::isTransientController() const {
  const auto* f = face();
  return f ? f->isTransientController().value_or(false) : false;
}

// An answered headerViewType overrides hidesHeaderView: type 1 with hidesHeaderView YES gives NO,
// and type 2 gives YES whatever hidesHeaderView says.
std::optional<bool> ZANUIViewControllerWrapper::hidesHeaderView() const {
  const auto* f = face();
  if (!f) return false;
  if (auto type = f->headerViewType()) return *type == kZANUIHeaderViewTypeNone;
  return f->hidesHeaderView().value_or(false);
}

// Examples: both operations implemented and no type answered gives true; type 0 or 2 gives false;
// type 1 without loadHeaderViewWithBounds gives false.
bool ZANUIViewControllerWrapper::controllerWantsCustomHeaderView() const {
  // Without both operations there is no custom header to make, whatever the type says.
  const bool canMake = implements(Op::headerView) && implements(Op::loadHeaderViewWithBounds);
  if (auto type = headerViewType()) return *type == kZANUIHeaderViewTypeCustom && canMake;
  return canMake;
}

// Example: a type 1 header that cannot be made counts as the default type, so a screen that has a
// view and is not transient gets a default header. No type but a makeable custom header gives
// false. hasView and isTransientController are dereferenced unchecked because the wrapper's
// versions always answer.
bool ZANUIViewControllerWrapper::shouldCreateDefaultHeaderView() const {
  const auto type = headerViewType();
  // A custom type that cannot be made falls back to the default header.
  const bool defaultType = !type || *type == kZANUIHeaderViewTypeDefault ||
                           (*type == kZANUIHeaderViewTypeCustom && !controllerWantsCustomHeaderView());
  return defaultType && !controllerWantsCustomHeaderView() && *hasView() && !*isTransientController();
}

bool ZANUIViewControllerWrapper::controllerWantsCustomFooterView() const {
  return implements(Op::footerView) && implements(Op::loadFooterViewWithBounds);
}

// --- Header and footer ----------------------------------------------------------------------------

ZANUIViewController::ViewPointer ZANUIViewControllerWrapper::headerViewWithBounds(Rect bounds) {
  // The stored header wins, then a custom header the view controller already holds, so
  // loadHeaderViewWithBounds runs only while the controller answers no header.
  if (headerView_) return headerView_;
  if (!controllerWantsCustomHeaderView()) return nullptr;
  // face() is non-null here, since controllerWantsCustomHeaderView needs implements, which needs a
  // face.
  auto* f = face();
  if (auto existing = f->headerView().value_or(nullptr)) return existing;
  f->loadHeaderViewWithBounds(bounds);
  // The offset is set after the load: headerView_ is empty on this path, so
  // extendHeaderViewToTopEdgeIfNecessary reads the view controller's header, which only exists
  // once loaded.
  extendHeaderViewToTopEdgeIfNecessary();
  auto loaded = f->headerView().value_or(nullptr);
  // Flexible width and bottom margin keep the header at the top edge while its area resizes; a
  // load that produced nothing returns nullptr.
  if (loaded)
    loaded->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth | platform::ui::kAutoresizingFlexibleBottomMargin);
  return loaded;
}

std::optional<ZANUIViewController::ViewPointer> ZANUIViewControllerWrapper::headerView() const {
  // Always answers a value, matching respondsToOperation's unconditional YES for headerView;
  // without a face the answer is an empty pointer.
  if (headerView_) return headerView_;
  if (const auto* f = face()) return f->headerView().value_or(nullptr);
  return ViewPointer{};
}

void ZANUIViewControllerWrapper::setHeaderView(ViewPointer view) {
  // Stored whether or not the view controller takes it, so headerView and headerViewWithBounds
  // answer it from now on. Passing nullptr clears it, and headerView then falls back to the view
  // controller's header.
  headerView_ = view;
  if (implements(Op::setHeaderView)) face()->setHeaderView(std::move(view));
}

ZANUIViewController::ViewPointer ZANUIViewControllerWrapper::footerViewWithBounds(Rect bounds) {
  // A true answer guarantees a face, so the unchecked face() calls below always have one. The
  // footer is loaded only while the controller answers none, then read again.
  if (!controllerWantsCustomFooterView()) return nullptr;
  if (!face()->footerView().value_or(nullptr)) prepareFooterViewWithBounds(bounds);
  return face()->footerView().value_or(nullptr);
}

void ZANUIViewControllerWrapper::prepareFooterViewWithBounds(Rect bounds) {
  // Loads even when a footer already exists, unlike footerViewWithBounds; a flexible top margin
  // keeps the footer at the bottom edge as the area resizes.
  if (!implements(Op::loadFooterViewWithBounds)) return;
  face()->loadFooterViewWithBounds(bounds);
  if (auto footer = face()->footerView().value_or(nullptr))
    footer->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth | platform::ui::kAutoresizingFlexibleTopMargin);
}

std::shared_ptr<ZANUINavigationUpdatableHeaderView> ZANUIViewControllerWrapper::updatableHeaderView() const {
  // nullptr both when there is no header and when it is not a ZANUINavigationUpdatableHeaderView.
  return std::dynamic_pointer_cast<ZANUINavigationUpdatableHeaderView>(headerView().value_or(nullptr));
}

void ZANUIViewControllerWrapper::extendHeaderViewToTopEdgeIfNecessary() {
  // Only kit headers (ZANUINavigationHeaderView) take an offset; custom views and a missing view
  // controller leave it untouched.
  auto header = std::dynamic_pointer_cast<ZANUINavigationHeaderView>(headerView().value_or(nullptr));
  if (!header || !viewController_) return;
  auto style = viewController_->modalPresentationStyle();
  // When the presenting controller presents something, that controller's style decides instead of
  // this one's.
  if (auto presenting = viewController_->presentingViewController()) {
    if (auto presented = presenting->presentedViewController()) style = presented->modalPresentationStyle();
  }
  const bool tablet = platform::ui::Interface::shared().idiom() == platform::ui::UserInterfaceIdiom::Pad;
  // Examples: a non-full-screen style on a tablet gives 0. Full screen on a tablet, or any style
  // on a phone, gives ZANStatusBarOffset(), unless the view controller prefers a hidden status
  // bar, which gives 0.
  const bool noStrip = (style != platform::ui::ModalPresentationStyle::FullScreen && tablet) ||
                       viewController_->prefersStatusBarHidden();
  header->setStatusBarOffset(noStrip ? 0 : ZANStatusBarOffset());
}

// --- Forwarding ---------------------------------------------------------------------------------------

bool ZANUIViewControllerWrapper::respondsToOperation(Op operation) const {
  // The wrapper answers these seven whatever the view controller implements. animateViewportFrom
  // is among them even though it is passed on only when implemented. Every other operation,
  // queries included, needs the view controller to implement it.
  switch (operation) {
    case Op::hasView:
    case Op::hidesHeaderView:
    case Op::isTransientController:
    case Op::statusBarStyle:
    case Op::animateViewportFrom:
    case Op::headerView:
    case Op::setHeaderView:
      return true;
    default:
      return objectForwardingWithOperation(operation) != nullptr;
  }
}

const ZANUIViewController* ZANUIViewControllerWrapper::objectForwardingWithOperation(Op operation) const {
  // Same test as implements, returning the face itself instead of a flag.
  return implements(operation) ? face() : nullptr;
}

// The forwarded queries pass nullopt through unchanged, both without a face and when the view
// controller gives no answer, so the reader applies the protocol's default.
std::optional<EdgeInsets> ZANUIViewControllerWrapper::headerViewInsets() const {
  return face() ? face()->headerViewInsets() : std::nullopt;
}
std::optional<std::int64_t> ZANUIViewControllerWrapper::headerViewType() const {
  return face() ? face()->headerViewType() : std::nullopt;
}
std::optional<bool> ZANUIViewControllerWrapper::shouldCrossFadeHeaderDuringOrientationChange() const {
  return face() ? face()->shouldCrossFadeHeaderDuringOrientationChange() : std::nullopt;
}
std::optional<bool> ZANUIViewControllerWrapper::shouldCrossFadeFooterDuringOrientationChange() const {
  return face() ? face()->shouldCrossFadeFooterDuringOrientationChange() : std::nullopt;
}
std::optional<bool> ZANUIViewControllerWrapper::headerViewShowsHorizontalMargins() const {
  return face() ? face()->headerViewShowsHorizontalMargins() : std::nullopt;
}
std::optional<std::int64_t> ZANUIViewControllerWrapper::transitionTypeForView() const {
  return face() ? face()->transitionTypeForView() : std::nullopt;
}
std::optional<std::int64_t> ZANUIViewControllerWrapper::transitionTypeForHeader() const {
  return face() ? face()->transitionTypeForHeader() : std::nullopt;
}
// The one query with arguments is gated on implements, since the protocol sends it only when
// responded to; its operation is named transitionTypeFromHeaderToHeader, not after the method.
std::optional<std::int64_t> ZANUIViewControllerWrapper::transitionTypeFromHeader(const ViewPointer& from,
                                                                                 const ViewPointer& to) {
  return implements(Op::transitionTypeFromHeaderToHeader) ? face()->transitionTypeFromHeader(from, to) : std::nullopt;
}
std::optional<std::int64_t> ZANUIViewControllerWrapper::transitionTypeForFooter() const {
  return face() ? face()->transitionTypeForFooter() : std::nullopt;
}
std::optional<std::string> ZANUIViewControllerWrapper::transitionClass() const {
  return face() ? face()->transitionClass() : std::nullopt;
}
std::optional<double> ZANUIViewControllerWrapper::transitionDuration() const {
  return face() ? face()->transitionDuration() : std::nullopt;
}
std::optional<double> ZANUIViewControllerWrapper::headerAnimationDuration() const {
  return face() ? face()->headerAnimationDuration() : std::nullopt;
}
std::optional<bool> ZANUIViewControllerWrapper::shouldAutomaticallyUpdateHeaderView() const {
  return face() ? face()->shouldAutomaticallyUpdateHeaderView() : std::nullopt;
}
std::optional<bool> ZANUIViewControllerWrapper::extendsToTopEdge() const {
  return face() ? face()->extendsToTopEdge() : std::nullopt;
}
std::optional<ZANUIViewController::ViewPointer> ZANUIViewControllerWrapper::footerView() const {
  return face() ? face()->footerView() : std::nullopt;
}
std::optional<TextAlignment> ZANUIViewControllerWrapper::headerTitleTextAlignment() const {
  return face() ? face()->headerTitleTextAlignment() : std::nullopt;
}

// Actions reach the view controller only when it implements them; otherwise nothing happens.
void ZANUIViewControllerWrapper::loadHeaderViewWithBounds(Rect bounds) {
  if (implements(Op::loadHeaderViewWithBounds)) face()->loadHeaderViewWithBounds(bounds);
}
void ZANUIViewControllerWrapper::loadFooterViewWithBounds(Rect bounds) {
  if (implements(Op::loadFooterViewWithBounds)) face()->loadFooterViewWithBounds(bounds);
}
void ZANUIViewControllerWrapper::viewportWillChangeAnimated(bool animated, Rect from, Rect to) {
  if (implements(Op::viewportWillChangeAnimated)) face()->viewportWillChangeAnimated(animated, from, to);
}
void ZANUIViewControllerWrapper::animateViewportFrom(Rect from, Rect to) {
  // Forwarded only when implemented, although respondsToOperation always answers YES for it;
  // otherwise nothing runs.
  if (implements(Op::animateViewportFrom)) face()->animateViewportFrom(from, to);
}
void ZANUIViewControllerWrapper::viewportDidChangeAnimated(bool animated, Rect from, Rect to) {
  if (implements(Op::viewportDidChangeAnimated)) face()->viewportDidChangeAnimated(animated, from, to);
}
void ZANUIViewControllerWrapper::controllerWillPush(bool animated) {
  if (implements(Op::controllerWillPush)) face()->controllerWillPush(animated);
}
void ZANUIViewControllerWrapper::controllerDidPush(bool animated) {
  if (implements(Op::controllerDidPush)) face()->controllerDidPush(animated);
}
void ZANUIViewControllerWrapper::controllerWillPop(bool animated) {
  if (implements(Op::controllerWillPop)) face()->controllerWillPop(animated);
}
void ZANUIViewControllerWrapper::controllerDidPop(bool animated) {
  if (implements(Op::controllerDidPop)) face()->controllerDidPop(animated);
}
void ZANUIViewControllerWrapper::headerViewWillAppear(bool animated) {
  if (implements(Op::headerViewWillAppear)) face()->headerViewWillAppear(animated);
}
void ZANUIViewControllerWrapper::headerViewDidAppear(bool animated) {
  if (implements(Op::headerViewDidAppear)) face()->headerViewDidAppear(animated);
}
void ZANUIViewControllerWrapper::headerViewWillDisappear(bool animated) {
  if (implements(Op::headerViewWillDisappear)) face()->headerViewWillDisappear(animated);
}
void ZANUIViewControllerWrapper::headerViewDidDisappear(bool animated) {
  if (implements(Op::headerViewDidDisappear)) face()->headerViewDidDisappear(animated);
}
void ZANUIViewControllerWrapper::footerViewWillAppear(bool animated) {
  if (implements(Op::footerViewWillAppear)) face()->footerViewWillAppear(animated);
}
void ZANUIViewControllerWrapper::footerViewDidAppear(bool animated) {
  if (implements(Op::footerViewDidAppear)) face()->footerViewDidAppear(animated);
}
void ZANUIViewControllerWrapper::footerViewWillDisappear(bool animated) {
  if (implements(Op::footerViewWillDisappear)) face()->footerViewWillDisappear(animated);
}
void ZANUIViewControllerWrapper::footerViewDidDisappear(bool animated) {
  if (implements(Op::footerViewDidDisappear)) face()->footerViewDidDisappear(animated);
}
// Unlike setHeaderView, nothing is stored, so footerView keeps reading only the view controller's
// answer.
void ZANUIViewControllerWrapper::setFooterView(ViewPointer view) {
  if (implements(Op::setFooterView)) face()->setFooterView(std::move(view));
}
// Dropped without effect when the view controller does not implement it; headerTitleTextAlignment
// keeps answering whatever the controller reports.
void ZANUIViewControllerWrapper::setHeaderTitleTextAlignment(TextAlignment alignment) {
  if (implements(Op::setHeaderTitleTextAlignment)) face()->setHeaderTitleTextAlignment(alignment);
}
