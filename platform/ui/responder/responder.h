// Responders: the objects that take part in event handling. Views and view controllers are
// responders; each names the next one up the chain (a view's is its controller when it is a
// controller's root view, else its superview), so events a responder does not handle travel up.
// The touch handlers get the touches of one phase that belong to this responder; by default each
// passes them to the next responder, so a view that handles none leaves them to its ancestors.
//
// Main thread only. A window has at most one first responder (the one that takes key input, a
// text field being edited for instance). Neither side owns the other: a first responder that is
// destroyed leaves its window with none, and a window that is destroyed forgets its responder.
#pragma once

#include <memory>
#include <vector>

namespace platform::ui {

class Window;
class Touch;
class Event;
// The touches of one delivery, in no particular order.
using TouchSet = std::vector<std::shared_ptr<Touch>>;

class Responder {
 public:
  Responder() = default;
  virtual ~Responder();
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;

  // The responder that handles what this one passes on; nullptr at the end of the chain.
  virtual Responder* nextResponder() const { return nullptr; }

  virtual bool canBecomeFirstResponder() const { return false; }
  virtual bool canResignFirstResponder() const { return true; }
  // Takes first-responder status in this responder's window: refused when the responder cannot
  // become one, is in no window, or the current one declines to resign. True when already so.
  virtual bool becomeFirstResponder();
  // Gives the status up; false when canResignFirstResponder() says no. True when not the first.
  virtual bool resignFirstResponder();
  bool isFirstResponder() const { return firstResponderOf_ != nullptr; }

  // Touch handling (see touch/touch.h). Each default passes the call to nextResponder().
  virtual void touchesBegan(const TouchSet& touches, const Event& event);
  virtual void touchesMoved(const TouchSet& touches, const Event& event);
  virtual void touchesEnded(const TouchSet& touches, const Event& event);
  virtual void touchesCancelled(const TouchSet& touches, const Event& event);

 protected:
  // The window whose first responder this responder would be; nullptr when it is in none.
  virtual Window* responderWindow() const { return nullptr; }
  // Leaves first-responder status without asking canResignFirstResponder(): for a responder that
  // leaves its window, which cannot keep the status whatever it answers.
  void forgetFirstResponder();

 private:
  friend class Window;
  Window* firstResponderOf_ = nullptr;
};

}  // namespace platform::ui
