/*
 * Keeps a two-way link between a window and its first responder. becomeFirstResponder sets the
 * window's firstResponder_ and the responder's firstResponderOf_ together, and
 * forgetFirstResponder clears both. Taking the status first asks the current holder to resign, so
 * a refusal leaves that holder in place. The touch handlers hand their arguments unchanged to
 * nextResponder(), stopping where it returns nullptr.
 */
#include "platform/ui/responder/responder.h"

#include "platform/ui/window/window.h"

namespace platform::ui {

Responder::~Responder() {
  // Only the window's side needs clearing, so the window is not left pointing at a destroyed
  // responder.
  if (firstResponderOf_ != nullptr) firstResponderOf_->firstResponder_ = nullptr;
}

bool Responder::becomeFirstResponder() {
  if (isFirstResponder()) return true;
  if (!canBecomeFirstResponder()) return false;
  Window* window = responderWindow();
  if (window == nullptr) return false;
  if (Responder* current = window->firstResponder()) {
    // resignFirstResponder is virtual, so a subclass override runs here, and its refusal makes
    // this request fail.
    if (!current->resignFirstResponder()) return false;
    // Resigning may have run code that moved this responder out of the window.
    if (responderWindow() != window) return false;
  }
  // Both sides are set together so isFirstResponder() and window->firstResponder() always agree.
  window->firstResponder_ = this;
  firstResponderOf_ = window;
  return true;
}

bool Responder::resignFirstResponder() {
  if (!isFirstResponder()) return true;
  if (!canResignFirstResponder()) return false;
  forgetFirstResponder();
  return true;
}

void Responder::forgetFirstResponder() {
  if (!isFirstResponder()) return;
  // Clears the window's pointer before dropping our own, because firstResponderOf_ is the only way
  // to reach the window.
  firstResponderOf_->firstResponder_ = nullptr;
  firstResponderOf_ = nullptr;
}

void Responder::touchesBegan(const TouchSet& touches, const Event& event) {
  if (Responder* next = nextResponder()) next->touchesBegan(touches, event);
}

void Responder::touchesMoved(const TouchSet& touches, const Event& event) {
  if (Responder* next = nextResponder()) next->touchesMoved(touches, event);
}

void Responder::touchesEnded(const TouchSet& touches, const Event& event) {
  if (Responder* next = nextResponder()) next->touchesEnded(touches, event);
}

void Responder::touchesCancelled(const TouchSet& touches, const Event& event) {
  if (Responder* next = nextResponder()) next->touchesCancelled(touches, event);
}

}  // namespace platform::ui
