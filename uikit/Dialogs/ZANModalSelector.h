// A selector action's message: a member function of the modal view's target, taking the modal view
// and, in its two-argument form, the action's user object. The target is any object that derives
// from ZANModalTarget; a target of another class than the member's receives nothing.
//
// Plain values; main thread when sent.
#pragma once

#include <functional>
#include <memory>

class ZANModalView;

// The base of objects that receive a modal view's selector actions.
class ZANModalTarget {
 public:
  virtual ~ZANModalTarget() = default;
};

class ZANModalSelector {
 public:
  using UserObject = std::shared_ptr<void>;

  // No selector: the action sends nothing.
  ZANModalSelector() = default;

  template <class T>
  ZANModalSelector(void (T::*method)(ZANModalView&))  // NOLINT: a selector reads as its method
      : send_([method](ZANModalTarget& target, ZANModalView& sender, const UserObject&) {
          auto* receiver = dynamic_cast<T*>(&target);
          if (!receiver) return false;
          (receiver->*method)(sender);
          return true;
        }),
        arguments_(1) {}

  template <class T>
  ZANModalSelector(void (T::*method)(ZANModalView&, const UserObject&))  // NOLINT
      : send_([method](ZANModalTarget& target, ZANModalView& sender, const UserObject& userObject) {
          auto* receiver = dynamic_cast<T*>(&target);
          if (!receiver) return false;
          (receiver->*method)(sender, userObject);
          return true;
        }),
        arguments_(2) {}

  explicit operator bool() const { return static_cast<bool>(send_); }
  // 1 or 2; 0 without a selector.
  int numberOfArguments() const { return arguments_; }

  // Sends the message; false when there is no selector or the target does not answer it.
  bool send(ZANModalTarget& target, ZANModalView& sender, const UserObject& userObject) const {
    return send_ && send_(target, sender, userObject);
  }

 private:
  std::function<bool(ZANModalTarget&, ZANModalView&, const UserObject&)> send_;
  int arguments_ = 0;
};
