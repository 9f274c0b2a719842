// The modal view's add-action operations: each fills in what it leaves out and passes to the
// selector core or the block core, which hand the action to the card. See ZANModalView.h.
#include "fetcher/NFKLogger.h"
#include "uikit/Dialogs/ZANModalView.h"

namespace {
// Short names for the styles and empty traits that the add-action forms fill in.
constexpr ZANDialogActionStyle kDefault = ZANDialogActionStyleDefault;
constexpr ZANDialogActionStyle kCancel = ZANDialogActionStyleCancel;
constexpr ZANDialogActionStyle kDestructive = ZANDialogActionStyleDestructive;
constexpr platform::ui::AccessibilityTraits kNoTraits = platform::ui::kAccessibilityTraitNone;
}  // namespace

// --- Selector actions ---------------------------------------------------------------------------

void ZANModalView::addTitle(const std::string& title, const ZANModalSelector& selector) {
  // Selector forms fill what they leave out with no icon, the default style, no automation
  // identifier, no traits and a null user object; the view's own userObject() is not passed.
  addTitle(title, std::nullopt, kDefault, nullptr, kNoTraits, nullptr, selector);
}
void ZANModalView::addTitle(const std::string& title, UserObject userObject, const ZANModalSelector& selector) {
  addTitle(title, std::nullopt, kDefault, nullptr, kNoTraits, std::move(userObject), selector);
}
void ZANModalView::addTitle(const std::string& title, Image iconImage, const ZANModalSelector& selector) {
  addTitle(title, std::move(iconImage), kDefault, nullptr, kNoTraits, nullptr, selector);
}
void ZANModalView::addTitle(const std::string& title, Image iconImage, Traits traits,
                            const ZANModalSelector& selector) {
  addTitle(title, std::move(iconImage), kDefault, nullptr, traits, nullptr, selector);
}
void ZANModalView::addTitleWithIdentifier(const std::string& title, const char* automationIdentifier,
                                          const ZANModalSelector& selector) {
  addTitle(title, std::nullopt, kDefault, automationIdentifier, kNoTraits, nullptr, selector);
}
void ZANModalView::addTitle(const std::string& title, Image iconImage, const char* automationIdentifier,
                            const ZANModalSelector& selector) {
  addTitle(title, std::move(iconImage), kDefault, automationIdentifier, kNoTraits, nullptr, selector);
}
void ZANModalView::addTitleWithCancelSelector(const std::string& title, const ZANModalSelector& selector) {
  // Passing the cancel identifier object itself makes the core's address comparison match, so a
  // tap dismisses as a cancel.
  addTitle(title, std::nullopt, kCancel, kZANDialogViewCancelButtonAutomationIdentifier, kNoTraits, nullptr, selector);
}
void ZANModalView::addTitleWithCancelSelector(const std::string& title, const char* automationIdentifier,
                                              const ZANModalSelector& selector) {
  // Cancel style with the caller's identifier: the dismissal is a cancel only if that pointer is
  // kZANDialogViewCancelButtonAutomationIdentifier itself; a copy of its text gives
  // dismissWithCancelAction(false).
  addTitle(title, std::nullopt, kCancel, automationIdentifier, kNoTraits, nullptr, selector);
}
void ZANModalView::addTitleWithDestructiveSelector(const std::string& title, const ZANModalSelector& selector) {
  // Destructive style changes only how the row looks; with no identifier the tap dismisses with
  // cancel false.
  addTitle(title, std::nullopt, kDestructive, nullptr, kNoTraits, nullptr, selector);
}
void ZANModalView::addTitleWithDestructiveSelector(const std::string& title, const char* automationIdentifier,
                                                   const ZANModalSelector& selector) {
  addTitle(title, std::nullopt, kDestructive, automationIdentifier, kNoTraits, nullptr, selector);
}
void ZANModalView::addTitle(const std::string& title, ZANDialogActionStyle style, const char* automationIdentifier,
                            const ZANModalSelector& selector) {
  addTitle(title, std::nullopt, style, automationIdentifier, kNoTraits, nullptr, selector);
}
void ZANModalView::addTitle(const std::string& title, Image iconImage, ZANDialogActionStyle style,
                            const char* automationIdentifier, const ZANModalSelector& selector) {
  addTitle(title, std::move(iconImage), style, automationIdentifier, kNoTraits, nullptr, selector);
}

void ZANModalView::addTitle(const std::string& title, Image iconImage, ZANDialogActionStyle style,
                            const char* automationIdentifier, Traits traits, UserObject userObject,
                            const ZANModalSelector& selector) {
  // The selector becomes a closure and goes through the virtual six-argument form, so a subclass
  // overriding it sees selector actions as well as closure ones.
  addTitle(title, std::move(iconImage), style, automationIdentifier, traits,
           selectorClosure(std::move(userObject), selector));
}

ZANModalView::Action ZANModalView::selectorClosure(UserObject userObject, const ZANModalSelector& selector) {
  // The view is held weakly because the card that stores this closure is owned by the view; the
  // closure's copy of the shared pointer keeps the user object alive.
  std::weak_ptr<ZANModalView> weak = sharedAs<ZANModalView>();
  return [weak, userObject = std::move(userObject), selector] {
    // Checks run in order: no selector, view gone, target gone; each ends quietly. The target is
    // read at tap time, so a setTarget after adding the action changes who receives it.
    if (!selector) return;
    auto self = weak.lock();
    if (!self) return;
    auto target = self->target();
    if (!target) return;  // a target that has gone receives nothing
    // send fails when the target is not of the member's class, since the selector's dynamic_cast
    // gives null; this is logged, and the core's wrapper still dismisses the dialog afterwards.
    if (!selector.send(*target, *self, userObject))
      NFKLogger::sharedLogger()->logFuncError(__func__, "The modal view's target does not answer the action's selector");
  };
}

// --- Closure actions ----------------------------------------------------------------------------

void ZANModalView::addTitle(const std::string& title, Action action) {
  // Closure forms fill in the same defaults as the selector forms: no icon, default style, no
  // identifier, no traits.
  addTitle(title, std::nullopt, kDefault, nullptr, kNoTraits, std::move(action));
}
void ZANModalView::addTitle(const std::string& title, Image iconImage, Action action) {
  addTitle(title, std::move(iconImage), kDefault, nullptr, kNoTraits, std::move(action));
}
void ZANModalView::addTitleWithIdentifier(const std::string& title, const char* automationIdentifier, Action action) {
  addTitle(title, std::nullopt, kDefault, automationIdentifier, kNoTraits, std::move(action));
}
void ZANModalView::addTitle(const std::string& title, Image iconImage, const char* automationIdentifier,
                            Action action) {
  addTitle(title, std::move(iconImage), kDefault, automationIdentifier, kNoTraits, std::move(action));
}
void ZANModalView::addTitle(const std::string& title, Image iconImage, const char* automationIdentifier,
                            Traits traits, Action action) {
  addTitle(title, std::move(iconImage), kDefault, automationIdentifier, traits, std::move(action));
}
void ZANModalView::addTitleWithCancelAction(const std::string& title, Action action) {
  // Same cancel marker by address as addTitleWithCancelSelector.
  addTitle(title, std::nullopt, kCancel, kZANDialogViewCancelButtonAutomationIdentifier, kNoTraits, std::move(action));
}
void ZANModalView::addTitleWithCancelAction(const std::string& title, const char* automationIdentifier,
                                            Action action) {
  addTitle(title, std::nullopt, kCancel, automationIdentifier, kNoTraits, std::move(action));
}
void ZANModalView::addTitleWithDestructiveAction(const std::string& title, Action action) {
  addTitle(title, std::nullopt, kDestructive, nullptr, kNoTraits, std::move(action));
}
void ZANModalView::addTitleWithDestructiveAction(const std::string& title, const char* automationIdentifier,
                                                 Action action) {
  addTitle(title, std::nullopt, kDestructive, automationIdentifier, kNoTraits, std::move(action));
}
void ZANModalView::addTitle(const std::string& title, ZANDialogActionStyle style, const char* automationIdentifier,
                            Action action) {
  addTitle(title, std::nullopt, style, automationIdentifier, kNoTraits, std::move(action));
}
void ZANModalView::addTitle(const std::string& title, Image iconImage, ZANDialogActionStyle style,
                            const char* automationIdentifier, Action action) {
  addTitle(title, std::move(iconImage), style, automationIdentifier, kNoTraits, std::move(action));
}
void ZANModalView::addTitle(const std::string& title, Image iconImage, ZANDialogActionStyle style,
                            const char* automationIdentifier, Traits traits, Action action) {
  // Empty insets and a shown horizontal divider are the row defaults; a subclass override of this
  // virtual form sees the row before it reaches the core.
  addTitle(title, std::move(iconImage), style, automationIdentifier, traits, EdgeInsets{}, true, std::move(action));
}

void ZANModalView::addTitle(const std::string& title, Image iconImage, ZANDialogActionStyle style,
                            const char* automationIdentifier, Traits traits, const EdgeInsets& insets,
                            bool showHorizontalDivider, Action action) {
  // Without a card the action is dropped, and nothing keeps it for a later card.
  if (!dialogView_) return;
  // The cancel marker by address: an equal text from elsewhere is an ordinary action.
  const bool isCancel = automationIdentifier == kZANDialogViewCancelButtonAutomationIdentifier;
  std::weak_ptr<ZANModalView> weak = sharedAs<ZANModalView>();
  // The card stores a wrapper that runs the caller's action, skipped when empty, and then, if the
  // view still lives, dismisses with the cancel flag found above; the weak capture stops the card
  // keeping its owner alive.
  dialogView_->addTitle(title, std::move(iconImage), style, automationIdentifier, traits, insets,
                        showHorizontalDivider, [weak, isCancel, action = std::move(action)] {
                          if (action) action();
                          if (auto self = weak.lock()) self->dismissWithCancelAction(isCancel);
                        });
}

// --- Ready-made buttons -------------------------------------------------------------------------

void ZANModalView::addButton(const std::shared_ptr<platform::ui::Button>& button, Action action) {
  if (!dialogView_) return;
  std::weak_ptr<ZANModalView> weak = sharedAs<ZANModalView>();
  // Buttons take the button style and end with dismiss(), not dismissWithCancelAction, so a button
  // tap never dismisses as a cancel.
  dialogView_->addButton(button, ZANDialogActionStyleButton, [weak, action = std::move(action)] {
    if (action) action();
    if (auto self = weak.lock()) self->dismiss();
  });
}
void ZANModalView::addButton(const std::shared_ptr<platform::ui::Button>& button, UserObject userObject,
                             const ZANModalSelector& selector) {
  // The selector takes the same closure as selector rows: weak view, target read at tap time,
  // failure logged.
  addButton(button, selectorClosure(std::move(userObject), selector));
}
void ZANModalView::addButton(const std::shared_ptr<platform::ui::Button>& button, const ZANModalSelector& selector) {
  // Null user object; a one-argument selector does not receive it anyway.
  addButton(button, nullptr, selector);
}
