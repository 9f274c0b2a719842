// The alert's life: its card's look, the card frame in the room above the keyboard, the spring
// reveal, the fade-out with the delegate calls before it, and the keyboard following. The common
// dialogs are in ZANAlertViewCommonDialogs.cpp.
#include "uikit/Dialogs/ZANAlertView.h"

#include <algorithm>
#include <cmath>

#include "fetcher/NFKLogger.h"
#include "platform/ui/accessibility/accessibility_bus.h"
#include "platform/ui/animation/transaction.h"
#include "platform/ui/animation/view_animation.h"
#include "platform/ui/keyboard/keyboard.h"
#include "platform/ui/window/interface.h"
#include "uikit/Core/Keyboard/ZANKeyboardWatcher.h"
#include "uikit/Dialogs/ZANResourcesDialogs.h"

using platform::ui::Rect;
using platform::ui::ViewAnimation;

// The alert is held by a shared_ptr before assembleAlert runs, because assembleAlert calls
// sharedAs to build its weak keyboard observers. It also runs after the base assemble, because it
// reads dialogView().
std::shared_ptr<ZANAlertView> ZANAlertView::make(const std::shared_ptr<ZANModalTarget>& target) {
  std::shared_ptr<ZANAlertView> alert(new ZANAlertView(target));
  alert->assemble();
  alert->assembleAlert();
  return alert;
}

ZANAlertView::ZANAlertView(const std::shared_ptr<ZANModalTarget>& target) : ZANModalView(target) {}

// The flexible margins keep the card's size when the alert is resized, and reposition sets its
// frame. The margin of 20 is what boundsForContainer later takes from the top and the bottom.
void ZANAlertView::assembleAlert() {
  const auto& card = dialogView();
  card->setAutoresizingMask(platform::ui::kAutoresizingFlexibleLeftMargin | platform::ui::kAutoresizingFlexibleRightMargin |
                            platform::ui::kAutoresizingFlexibleTopMargin |
                            platform::ui::kAutoresizingFlexibleBottomMargin);
  card->setShouldDrawButtonDividers(false);
  card->setActionLayoutStyle(ZANDialogActionLayoutStyleDialog);
  card->layer()->setCornerRadius(2.0);
  applyContainerShadowToLayer(card->shadowLayer());

  // The observers capture only a weak pointer, so the notification center never keeps the alert
  // alive. A note that arrives after the alert is gone does nothing.
  std::weak_ptr<ZANAlertView> weak = sharedAs<ZANAlertView>();
  auto& center = platform::NotificationCenter::defaultCenter();
  // One observer is made for the will-show notification and one for the will-hide notification,
  // and each tells keyboardUpdated which it is. The tokens are kept so the destructor can remove
  // both.
  for (const bool willShow : {true, false}) {
    keyboardObservers_.push_back(center.addObserver(
        willShow ? ZANKeyboardWatcherKeyboardWillShowNotification : ZANKeyboardWatcherKeyboardWillHideNotification,
        nullptr, nullptr, [weak, willShow](const platform::Notification& note) {
          if (auto self = weak.lock()) self->keyboardUpdated(note, willShow);
        }));
  }
  minimumVerticalMargin_ = 20;
}

ZANAlertView::~ZANAlertView() {
  for (const auto& token : keyboardObservers_) platform::NotificationCenter::defaultCenter().removeObserver(token);
}

// --- Card properties ----------------------------------------------------------------------------

std::optional<std::string> ZANAlertView::title() const {
  // Every accessor falls back to an empty value, false, or no action once dismissDialog has
  // cleared the card.
  return dialogView() ? dialogView()->titleLabel()->text() : std::nullopt;
}
void ZANAlertView::setTitle(std::optional<std::string> title) {
  if (dialogView()) dialogView()->titleLabel()->setText(std::move(title));
}
std::shared_ptr<platform::ui::Label> ZANAlertView::titleLabel() const {
  return dialogView() ? dialogView()->titleLabel() : nullptr;
}
std::optional<std::string> ZANAlertView::subtitle() const {
  return dialogView() ? dialogView()->subtitleLabel()->text() : std::nullopt;
}
void ZANAlertView::setSubtitle(std::optional<std::string> subtitle) {
  if (dialogView()) dialogView()->subtitleLabel()->setText(std::move(subtitle));
}
std::shared_ptr<platform::ui::Label> ZANAlertView::subtitleLabel() const {
  return dialogView() ? dialogView()->subtitleLabel() : nullptr;
}
std::optional<platform::ui::UiImage> ZANAlertView::icon() const {
  return dialogView() ? dialogView()->imageView()->image() : std::nullopt;
}
void ZANAlertView::setIcon(std::optional<platform::ui::UiImage> icon) {
  if (dialogView()) dialogView()->imageView()->setImage(std::move(icon));
}
std::optional<platform::ui::Color> ZANAlertView::headerBackgroundColor() const {
  return dialogView() ? dialogView()->headerBackgroundView()->backgroundColor() : std::nullopt;
}
void ZANAlertView::setHeaderBackgroundColor(std::optional<Color> color) {
  if (dialogView()) dialogView()->headerBackgroundView()->setBackgroundColor(color);
}
std::optional<platform::ui::UiImage> ZANAlertView::titleBackgroundImage() const {
  return dialogView() ? dialogView()->titleBackgroundImageView()->image() : std::nullopt;
}
void ZANAlertView::setTitleBackgroundImage(std::optional<platform::ui::UiImage> image) {
  if (dialogView()) dialogView()->titleBackgroundImageView()->setImage(std::move(image));
}
std::optional<std::string> ZANAlertView::checkboxText() const {
  return dialogView() ? dialogView()->checkboxButton()->currentTitle() : std::nullopt;
}
void ZANAlertView::setCheckboxText(std::optional<std::string> text) {
  if (dialogView()) dialogView()->checkboxButton()->setTitle(std::move(text), platform::ui::kControlStateNormal);
}
bool ZANAlertView::isChecked() const { return dialogView() && dialogView()->checkboxButton()->isSelected(); }
void ZANAlertView::setChecked(bool checked) {
  if (dialogView()) dialogView()->checkboxButton()->setSelected(checked);
}
ZANModalView::EdgeInsets ZANAlertView::customContentViewInsets() const {
  return dialogView() ? dialogView()->extraContentViewInsets() : EdgeInsets{};
}
void ZANAlertView::setCustomContentViewInsets(const EdgeInsets& insets) {
  if (dialogView()) dialogView()->setExtraContentViewInsets(insets);
}
std::optional<platform::ui::AttributedString> ZANAlertView::attributedText() const {
  if (!dialogView()) return std::nullopt;
  return dialogView()->attributedTextLabel()->attributedText();
}
void ZANAlertView::setAttributedText(platform::ui::AttributedString text) {
  if (dialogView()) dialogView()->attributedTextLabel()->setLabelAttributedText(std::move(text));
}
platform::ui::TextAlignment ZANAlertView::attributedTextAlignment() const {
  return dialogView() ? dialogView()->attributedTextLabel()->textAlignment() : platform::ui::TextAlignment::Natural;
}
void ZANAlertView::setAttributedTextAlignment(platform::ui::TextAlignment alignment) {
  if (dialogView()) dialogView()->attributedTextLabel()->setTextAlignment(alignment);
}
ZANModalView::EdgeInsets ZANAlertView::titleBackgroundImageInsets() const {
  return dialogView() ? dialogView()->titleBackgroundImageViewInsets() : EdgeInsets{};
}
void ZANAlertView::setTitleBackgroundImageInsets(const EdgeInsets& insets) {
  if (dialogView()) dialogView()->setTitleBackgroundImageViewInsets(insets);
}
void ZANAlertView::setAttributedTextLinkDidTapBlock(ZANDialogView::LinkBlock block) {
  if (dialogView()) dialogView()->setAttributedTextLinkDidTapBlock(std::move(block));
}
void ZANAlertView::applyLink(const std::string& url, platform::ui::TextRange range) {
  if (dialogView()) dialogView()->applyLink(url, range);
}

// All earlier subviews of the holder are removed, and a null view simply clears it. The view is
// stored even when there is no card.
void ZANAlertView::setCustomContentView(std::shared_ptr<platform::ui::View> view) {
  if (const auto& card = dialogView()) {
    const auto holder = card->extraContentView();
    // The subviews are copied first because removeFromSuperview changes the holder's list while it
    // is being walked.
    const auto previous = holder->subviews();
    for (const auto& subview : previous) subview->removeFromSuperview();
    if (view) holder->addSubview(view);
    card->setNeedsLayout();
  }
  customContentView_ = std::move(view);
}

// --- Buttons ------------------------------------------------------------------------------------

void ZANAlertView::addCancelButton(const Selector& selector) {
  // If the resources give no cancel string, the title falls back to "Cancel".
  addTitle(ZANResourcesDialogs::dialogCancelString().value_or("Cancel"), ZANDialogActionStyleCancel,
           kZANDialogViewCancelButtonAutomationIdentifier, selector);
}

void ZANAlertView::addCancelButtonWithAction(Action action) {
  addTitle(ZANResourcesDialogs::dialogCancelString().value_or("Cancel"), ZANDialogActionStyleCancel,
           kZANDialogViewCancelButtonAutomationIdentifier, std::move(action));
}

// A tablet allows 5 actions and other devices allow 3. An action over the limit is logged and
// dropped without counting, so actionsCount_ grows only for actions that are really added.
void ZANAlertView::addTitle(const std::string& title, Image iconImage, ZANDialogActionStyle style,
                            const char* automationIdentifier, const EdgeInsets& insets, bool showHorizontalDivider,
                            Action action) {
  const bool tablet = platform::ui::Interface::shared().idiom() == platform::ui::UserInterfaceIdiom::Pad;
  const std::uint64_t limit = tablet ? 5 : 3;
  if (actionsCount_ >= limit) {
    NFKLogger::sharedLogger()->logFuncError(__func__, "The alert shows at most %@ actions; dropped the action \"%@\"",
                                            std::to_string(limit), title);
    return;
  }
  ++actionsCount_;
  ZANModalView::addTitle(title, std::move(iconImage), style, automationIdentifier,
                         platform::ui::kAccessibilityTraitNone, insets, showHorizontalDivider, std::move(action));
}

// --- Geometry -----------------------------------------------------------------------------------

Rect ZANAlertView::boundsForContainer() const {
  Rect room = bounds();
  room.origin.y += minimumVerticalMargin_;
  room.size.height = std::max(0.0, room.size.height - 2 * minimumVerticalMargin_);
  if (keyboardPresent_) room.size.height = std::max(0.0, room.size.height - keyboardHeight_);
  return room;
}

// The card keeps its fitting width, its height is capped to the room, and it is centred in the
// room with floor. For example, a 270 x 300 card in the room (0, 20, 320, 224) gets a height of
// 224 and the frame (25, 20, 270, 224).
Rect ZANAlertView::frameForDialog() const {
  if (!dialogView()) return {};
  const auto size = dialogView()->sizeThatFits(bounds().size);
  const Rect room = boundsForContainer();
  const double height = std::min(size.height, room.height());
  return {room.minX() + std::floor((room.width() - size.width) / 2), room.minY() + std::floor((room.height() - height) / 2),
          size.width, height};
}

void ZANAlertView::reposition() {
  if (dialogView()) dialogView()->setFrame(frameForDialog());
}

// The shadow path follows the card's bounds on each layout and is cleared when the bounds are
// empty.
void ZANAlertView::layoutSubviews() {
  ZANModalView::layoutSubviews();
  if (const auto& card = dialogView()) {
    const Rect cardBounds = card->bounds();
    card->layer()->setShadowPath(cardBounds.isEmpty() ? std::nullopt
                                                      : std::optional<platform::ui::Path>(platform::ui::Path::rect(cardBounds)));
  }
}

// The card is moved to its new frame before the base class handles the rotation.
void ZANAlertView::didRotateFromInterfaceOrientation(platform::ui::InterfaceOrientation orientation) {
  reposition();
  ZANModalView::didRotateFromInterfaceOrientation(orientation);
}

// --- Showing and hiding -------------------------------------------------------------------------

void ZANAlertView::show() {
  // Dismissal releases the card: an alert that is going or gone has nothing left to show, and a
  // card-less modal could never be dismissed again.
  if (dismissing_ || !dialogView()) {
    NFKLogger::sharedLogger()->logFuncError(__func__, "An alert is shown once; it has been dismissed");
    return;
  }
  prepareToShow();
  // Reading the current keyboard offset here places the first frame above a keyboard that is
  // already open. Setting hadKeyboardNotifications_ makes a later hide count as this alert's own,
  // not as the keyboard of the view behind.
  if (shouldPreserveKeyboard_) {
    keyboardHeight_ = ZANKeyboardWatcher::sharedKeyboardWatcher()->keyboardOffset();
    keyboardPresent_ = keyboardHeight_ != 0;
    hadKeyboardNotifications_ = true;
  }
  // The first frame is set without animation, so the card starts in place before the reveal scales
  // and fades it.
  ViewAnimation::performWithoutAnimation([this] { reposition(); });
  becomeFirstResponder();
  revealDialog();
}

// The card starts at 1.3 times its resting transform with alpha 0. A spring brings it back to rest
// and a 0.2-second fade brings it up. When the transaction completes, the alpha is set to 1 again
// and the scroll indicators are flashed.
void ZANAlertView::revealDialog() {
  const auto card = dialogView();
  if (!card) return;
  const auto resting = card->transform();
  setAlpha(1);
  card->setAlpha(0);
  card->setTransform(resting.scaledBy(1.3, 1.3));
  std::weak_ptr<ZANDialogView> weakCard = card;
  platform::ui::Transaction::begin();
  platform::ui::Transaction::setCompletionBlock([weakCard] {
    if (auto c = weakCard.lock()) {
      c->flashScrollIndicators();
      c->setAlpha(1);
    }
  });
  ViewAnimation::animateWithSpring(0.5, 0, 0.6, 0, 0, [&] { card->setTransform(resting); });
  ViewAnimation::animate(0.2, [&] { card->setAlpha(1); });
  platform::ui::Transaction::commit();
  layer()->setAllowsGroupOpacity(true);

  // The screen-change announcement is posted only when the resources give an alert string. The
  // layout change then points VoiceOver at the card's own element.
  if (const auto announcement = ZANResourcesDialogs::dialogAccessibilityAlertString())
    platform::ui::postAccessibilityNotification(platform::ui::AccessibilityNotification::ScreenChanged, *announcement);
  platform::ui::postAccessibilityNotification(platform::ui::AccessibilityNotification::LayoutChanged,
                                              card->accessibilityElementForVoiceOverPresentation());
}

// A second call, or a call after the card is gone, does nothing. The keyboard flags are reset so
// the fade does not continue the keyboard tracking from while the alert was shown.
void ZANAlertView::dismissWithCancelAction(bool cancelAction) {
  if (dismissing_ || !dialogView()) return;
  dismissing_ = true;
  hadKeyboardNotifications_ = false;
  keyboardBehindAlert_ = false;
  // Kept alive through the delegate calls: the delegate may drop its last reference.
  auto self = sharedAs<ZANAlertView>();
  // Each delegate callback is sent only if the delegate responds to it, so a delegate that answers
  // both gets the plain one first and then the one with the cancel flag.
  if (auto delegate = delegate_.lock()) {
    if (delegate->respondsToAlertViewDidDisappear()) delegate->alertViewDidDisappear(*this);
    if (delegate->respondsToAlertViewDidDisappearCancelAction()) delegate->alertViewDidDisappear(*this, cancelAction);
  }
  layer()->setAllowsGroupOpacity(true);
  std::function<void()> animations;
  // When VoiceOver is running, no fade animation is made and an empty function is passed in its
  // place.
  if (!platform::ui::isVoiceOverRunning()) {
    std::weak_ptr<ZANAlertView> weak = self;
    animations = [weak] {
      ViewAnimation::addKeyframe(0, 1, [weak] {
        if (auto alert = weak.lock()) alert->setAlpha(0);
      });
    };
  }
  std::weak_ptr<ZANAlertView> weak = self;
  // The card is released whether or not the animation finished.
  dismissWithAnimations(std::move(animations), [weak](bool) {
    if (auto alert = weak.lock()) alert->dismissDialog();
  });
}

// Clearing the card is what makes later calls to show() and to dismissal return early.
void ZANAlertView::dismissDialog() {
  removeFromSuperview();
  if (const auto card = dialogView()) card->removeFromSuperview();
  setDialogView(nullptr);
}

// The escape gesture dismisses the alert as a cancel and reports that it was handled.
bool ZANAlertView::accessibilityPerformEscape() {
  dismissWithCancelAction(true);
  return true;
}

// --- Keyboard -----------------------------------------------------------------------------------

void ZANAlertView::keyboardUpdated(const platform::Notification& note, bool willShow) {
  // Keyboard notes are ignored when the alert takes no text input, or once the keyboard has been
  // judged to belong to the view behind.
  if (!allowsTextInput_ || keyboardBehindAlert_) return;
  const auto watcher = ZANKeyboardWatcher::sharedKeyboardWatcher();
  if (note.object.get() != watcher.get()) return;  // only the shared watcher's word counts
  // If the first note the alert sees is a hide, the keyboard was already open before this alert
  // took over, so the alert stops tracking it.
  if (!hadKeyboardNotifications_ && !willShow) {
    // The keyboard belongs to what is behind the alert.
    keyboardBehindAlert_ = true;
    return;
  }
  hadKeyboardNotifications_ = true;
  const auto movement = platform::ui::keyboardTransition(note.userInfo);
  // If the note carries no transition, a duration of 0.25 and a curve of 7 are used. The curve is
  // shifted left by 16 into the animation options value.
  const double duration = movement ? movement->duration : 0.25;
  const int curve = movement ? movement->curve : 7;
  ViewAnimation::animate(duration, 0, static_cast<platform::ui::ViewAnimationOptions>(curve) << 16, [&] {
    // The height and the flag change inside the animation block, so the card's new frame from
    // reposition moves together with the keyboard.
    keyboardHeight_ = watcher->keyboardOffset();
    keyboardPresent_ = willShow;
    reposition();
  });
}
