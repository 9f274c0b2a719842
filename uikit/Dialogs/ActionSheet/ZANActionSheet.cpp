// The action sheet's list look, the deferral of its rows, its geometry against the bottom edge,
// the slide in and out, and the delegate calls.
#include "uikit/Dialogs/ActionSheet/ZANActionSheet.h"

#include <algorithm>

#include "fetcher/NFKLogger.h"
#include "platform/ui/accessibility/accessibility_bus.h"
#include "platform/ui/animation/view_animation.h"
#include "uikit/Core/KRVIcon.h"
#include "uikit/Core/ZANUtils.h"
#include "uikit/Dialogs/ZANResourcesDialogs.h"

using platform::ui::EdgeInsets;
using platform::ui::Rect;
using platform::ui::ViewAnimation;

// Minimum row height of the card's list, in points; the list controller's card uses it too.
const double kZANActionSheetDefaultButtonHeight = 56.0;

namespace {

// The kit's close icon, "ic_close".
constexpr KRVIconType kCloseIconType = 12;

// The automation identifier to hand on: the cancel marker object itself where the row had it.
const char* identifierOf(const ZANModalViewAction& row) {
  // The identifier was the marker pointer itself (see the comparison in addTitle), so that same
  // pointer goes on rather than the row's copy of the text.
  if (row.isCancelIdentifier) return kZANDialogViewCancelButtonAutomationIdentifier;
  return row.automationIdentifier ? row.automationIdentifier->c_str() : nullptr;
}

}  // namespace

// The sheet is assembled only after construction, once a shared_ptr owns it, so the virtual
// configureView dispatches normally; subclasses' own make() repeat the steps through
// assembleSheet.
std::shared_ptr<ZANActionSheet> ZANActionSheet::make(const std::shared_ptr<ZANModalTarget>& target) {
  std::shared_ptr<ZANActionSheet> sheet(new ZANActionSheet(target));
  sheet->assembleSheet();
  return sheet;
}

ZANActionSheet::ZANActionSheet(const std::shared_ptr<ZANModalTarget>& target) : ZANModalView(target) {}

ZANActionSheet::~ZANActionSheet() = default;

void ZANActionSheet::assembleSheet() {
  assemble();
  configureView();
  // The margin is set last, so it is 0 during assemble() and configureView(), and any row added
  // there goes straight to the card instead of being held.
  actionButtonsVerticalMargin_ = 8.0;
}

void ZANActionSheet::configureView() {
  setBackgroundColor(platform::ui::Color::clear());
  const auto& card = dialogView();
  // Flexible side and top margins keep the card's width and its bottom edge fixed when the sheet
  // resizes.
  card->setAutoresizingMask(platform::ui::kAutoresizingFlexibleLeftMargin |
                            platform::ui::kAutoresizingFlexibleRightMargin |
                            platform::ui::kAutoresizingFlexibleTopMargin);
  // The card does not fit itself to its contents but takes the frame the sheet gives it; rows are
  // left-aligned, wrap their labels and have no dividers between them.
  card->setFitDialogToContents(false);
  card->setActionButtonsContentHorizontalAlignment(platform::ui::ContentHorizontalAlignment::Left);
  card->setShouldWrapButtonsLabels(true);
  card->setShouldDrawButtonDividers(false);
  card->setActionLayoutStyle(ZANDialogActionLayoutStyleList);
  card->setMinimumActionButtonHeight(kZANActionSheetDefaultButtonHeight);
  setShouldDismissOnBackgroundTap(true);
  applyContainerShadowToLayer(card->shadowLayer());
}

// --- Filling --------------------------------------------------------------------------------------

void ZANActionSheet::addMessage(const std::optional<std::string>& message) {
  if (const auto& card = dialogView()) card->subtitleLabel()->setText(message);
}

// These four pass icon and style to the modal view's addTitle, which ends in the overriding
// addTitle below, so their rows are held back like any other.
void ZANActionSheet::addTitleWithCancelSelector(const std::string& title, const char* automationIdentifier,
                                                const ZANModalSelector& selector) {
  ZANModalView::addTitle(title, ZANResourcesDialogs::dialogCancelIconImage(), ZANDialogActionStyleCancel,
                         automationIdentifier, selector);
}

void ZANActionSheet::addTitleWithCancelAction(const std::string& title, const char* automationIdentifier,
                                              Action action) {
  ZANModalView::addTitle(title, ZANResourcesDialogs::dialogCancelIconImage(), ZANDialogActionStyleCancel,
                         automationIdentifier, std::move(action));
}

void ZANActionSheet::addTitleWithDestructiveSelector(const std::string& title, const char* automationIdentifier,
                                                     const ZANModalSelector& selector) {
  ZANModalView::addTitle(title, ZANResourcesDialogs::dialogDeleteIconImage(), ZANDialogActionStyleDestructive,
                         automationIdentifier, selector);
}

void ZANActionSheet::addTitleWithDestructiveAction(const std::string& title, const char* automationIdentifier,
                                                   Action action) {
  ZANModalView::addTitle(title, ZANResourcesDialogs::dialogDeleteIconImage(), ZANDialogActionStyleDestructive,
                         automationIdentifier, std::move(action));
}

void ZANActionSheet::addTitle(const std::string& title, Image iconImage, ZANDialogActionStyle style,
                              const char* automationIdentifier, Traits traits, Action action) {
  // With no margin there is nothing to hold: the row goes straight to the card.
  if (actionButtonsVerticalMargin_ == 0) {
    ZANModalView::addTitle(title, std::move(iconImage), style, automationIdentifier, traits, std::move(action));
    return;
  }
  ZANModalViewAction row;
  if (automationIdentifier) row.automationIdentifier = std::string(automationIdentifier);
  // Compared by address: only the marker constant itself counts as the cancel identifier, not an
  // equal string.
  row.isCancelIdentifier = automationIdentifier == kZANDialogViewCancelButtonAutomationIdentifier;
  row.block = std::move(action);
  row.iconImage = std::move(iconImage);
  row.style = style;
  row.title = title;
  row.traits = traits;
  // With margin 8 and rows A, B, C: A is held with top 8; adding B hands A over with those insets
  // and holds B with none; adding C hands over B; the show hands over C. A divider comes only with
  // a cancel row.
  if (lastAddedAction_) {
    handOverHeldRow(lastAddedAction_->insets, lastAddedAction_->style == ZANDialogActionStyleCancel);
    row.insets = EdgeInsets{};
  } else {
    // The first row gets the margin above it.
    row.insets = EdgeInsets{actionButtonsVerticalMargin_, 0, 0, 0};
  }
  lastAddedAction_ = std::move(row);
}

void ZANActionSheet::addTitle(const std::string& title, Image iconImage, ZANDialogActionStyle style,
                              const char* automationIdentifier, Traits traits, const EdgeInsets& insets,
                              Action action) {
  ZANModalView::addTitle(title, std::move(iconImage), style, automationIdentifier, traits, insets,
                         style == ZANDialogActionStyleCancel, std::move(action));
}

void ZANActionSheet::handOverHeldRow(const EdgeInsets& insets, bool showHorizontalDivider) {
  if (!lastAddedAction_) return;
  // The row is moved out and the slot cleared before the call, so nothing is held while the card
  // takes it; a row without a title goes on with an empty one.
  ZANModalViewAction row = std::move(*lastAddedAction_);
  lastAddedAction_.reset();
  ZANModalView::addTitle(row.title.value_or(""), std::move(row.iconImage), row.style, identifierOf(row), row.traits,
                         insets, showHorizontalDivider, std::move(row.block));
}

// --- Geometry ---------------------------------------------------------------------------------------

Rect ZANActionSheet::boundsForContainer() const {
  // Bounds 640 high with a 20-point status bar give a room from y 20, 620 high; bounds only 10
  // high clamp the height to 0.
  const double statusBar = ZANStatusBarHeight();
  Rect room = bounds();
  room.origin.y += statusBar;
  room.size.height = std::max(0.0, room.size.height - statusBar);
  return room;
}

Rect ZANActionSheet::frameForOnscreenDialog() const {
  const auto& card = dialogView();
  if (!card) return {};
  const Rect room = boundsForContainer();
  // The fitting height, capped at the room, rests on the sheet's bottom: bounds 640 and a fit of
  // 300 put the card at y 340; a fit of 700 caps at 620, with its top at y 20.
  const double height = std::min(card->sizeThatFits(room.size).height, room.height());
  return {0, bounds().height() - height, room.width(), height};
}

Rect ZANActionSheet::frameForOffscreenDialog() const {
  const auto& card = dialogView();
  if (!card) return {};
  const Rect room = boundsForContainer();
  // The card's current height is kept rather than refitted, and its top lies below the bottom edge
  // by the shadow radius, so no shadow shows while hidden.
  const double height = std::min(card->frame().height(), room.height());
  return {0, bounds().height() + card->layer()->shadowRadius(), room.width(), height};
}

void ZANActionSheet::layoutSubviews() {
  ZANModalView::layoutSubviews();
  if (const auto& card = dialogView()) {
    const Rect cardBounds = card->bounds();
    // The shadow path traces the card's current bounds, so it is refreshed on every layout; an
    // empty card gets no path.
    card->layer()->setShadowPath(cardBounds.isEmpty()
                                     ? std::nullopt
                                     : std::optional<platform::ui::Path>(platform::ui::Path::rect(cardBounds)));
  }
}

std::shared_ptr<platform::ui::View> ZANActionSheet::containerViewForSnapshotRotation() {
  return std::static_pointer_cast<platform::ui::View>(shared_from_this());
}

ZANModalView::Image ZANActionSheet::cancelButtonIconImage() const {
  if (colorizeActionButtons()) {
    if (const auto color = actionButtonIconColor()) return KRVIcon::imageWithType(kCloseIconType, *color);
  }
  return ZANResourcesDialogs::dialogCancelIconImage();
}

// --- Showing ------------------------------------------------------------------------------------------

void ZANActionSheet::showWithCancelButton(bool withCancelButton, Action cancelAction) {
  // A show after a dismissal has begun is refused here, before any row is touched.
  if (!canShow()) return;
  // The held row's own insets are dropped here: a sheet whose only row is also its first shows it
  // without the top margin.
  if (lastAddedAction_) handOverHeldRow(EdgeInsets{}, lastAddedAction_->style == ZANDialogActionStyleCancel);
  // The cancel row goes through the non-holding overload after the held row has been handed over,
  // so it comes after every row added earlier.
  if (withCancelButton) {
    addTitle(ZANResourcesDialogs::dialogCancelString().value_or(""), cancelButtonIconImage(), ZANDialogActionStyleCancel,
             kZANDialogViewCancelButtonAutomationIdentifier, platform::ui::kAccessibilityTraitNone, EdgeInsets{},
             std::move(cancelAction));
  }
  lastAddedAction_.reset();
  prepareToShow();
  becomeFirstResponder();
  revealDialog();
  // Once the slide has started, VoiceOver is told the layout changed and pointed at the card's
  // element.
  if (const auto& card = dialogView())
    platform::ui::postAccessibilityNotification(platform::ui::AccessibilityNotification::LayoutChanged,
                                                card->accessibilityElementForVoiceOverPresentation());
}

bool ZANActionSheet::canShow() const {
  if (!dismissing_ && dialogView()) return true;
  // Dismissal releases the card: a card-less modal could never be dismissed again.
  NFKLogger::sharedLogger()->logFuncError(__func__, "An action sheet is shown once; it has been dismissed");
  return false;
}

void ZANActionSheet::showPointingAtView(const std::shared_ptr<platform::ui::View>&, platform::ui::Size,
                                        ZANPopoverArrowDirection) {
  showWithCancelButton(false);
}

void ZANActionSheet::showPointingAtView(const std::shared_ptr<platform::ui::View>&, platform::ui::Rect,
                                        ZANPopoverArrowDirection) {
  showWithCancelButton(false);
}

void ZANActionSheet::reposition() {
  if (const auto& card = dialogView()) card->setFrame(frameForOnscreenDialog());
  setNeedsLayout();  // the card's shadow follows its new size
}

void ZANActionSheet::revealDialog() {
  const auto card = dialogView();
  if (!card) return;
  // The card jumps below the edge without animation, so the slide always starts from there
  // whatever frame it had before.
  ViewAnimation::performWithoutAnimation([&] { card->setFrame(frameForOffscreenDialog()); });
  const Rect resting = frameForOnscreenDialog();
  setNeedsLayout();  // the card's shadow follows its new size
  // The completion holds the card weakly, so a card dropped during the slide is not kept alive;
  // the flash shows that a list taller than the room scrolls.
  std::weak_ptr<ZANDialogView> weakCard = card;
  ViewAnimation::animate(
      showAnimationDuration(), [&] { card->setFrame(resting); },
      [weakCard](bool) {
        if (auto c = weakCard.lock()) c->flashScrollIndicators();
      });
}

// --- Dismissing -------------------------------------------------------------------------------------

void ZANActionSheet::dismissWithCancelAction(bool cancelAction) {
  if (dismissing_ || !dialogView()) return;
  // Set before the delegate is told, so a dismissal started from its callback, or a second tap,
  // does nothing.
  dismissing_ = true;
  // The strong self in the completion keeps the sheet alive until the slide ends; the keyframe
  // holds it weakly and does nothing once it is gone.
  auto self = sharedAs<ZANActionSheet>();
  std::weak_ptr<ZANActionSheet> weak = self;
  auto animations = [weak] {
    ViewAnimation::addKeyframe(0, 1, [weak] {
      auto sheet = weak.lock();
      if (sheet && sheet->dialogView()) sheet->dialogView()->setFrame(sheet->frameForOffscreenDialog());
    });
  };
  // The delegate as it is now: one that goes away meanwhile is not told.
  auto delegate = delegate_.lock();
  if (delegate && delegate->respondsToActionSheetWillDisappear()) delegate->actionSheetWillDisappear(*this);
  // After the slide the sheet and card leave their superviews and the card is dropped, so canShow
  // refuses later shows; a delegate answering both disappear forms gets both calls.
  dismissWithAnimations(std::move(animations), [self, delegate, cancelAction](bool) {
    self->removeFromSuperview();
    if (const auto card = self->dialogView()) card->removeFromSuperview();
    self->setDialogView(nullptr);
    if (!delegate) return;
    if (delegate->respondsToActionSheetDidDisappear()) delegate->actionSheetDidDisappear(*self);
    if (delegate->respondsToActionSheetDidDisappearCancelAction()) delegate->actionSheetDidDisappear(*self, cancelAction);
  });
}

bool ZANActionSheet::accessibilityPerformEscape() {
  dismissWithCancelAction(true);
  return true;
}
