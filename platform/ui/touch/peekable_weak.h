// A weak reference that main-thread code may read often: beside the weak pointer it keeps the
// object's address, so that a read asks only whether the object still lives and changes no
// reference count. Touches read their window and view at every event; locking a weak pointer
// there costs two atomic operations each time.
//
// Main thread only, for objects that die only on the main thread: get() is valid until the caller
// next runs code that may release the object. Take lock() to keep the object across such code.
#pragma once

#include <memory>

namespace platform::ui {

template <class T>
class PeekableWeak {
 public:
  PeekableWeak() = default;
  PeekableWeak(const std::shared_ptr<T>& object) : weak_(object), address_(object.get()) {}

  // The object, or nullptr once it is gone.
  T* get() const { return weak_.expired() ? nullptr : address_; }
  std::shared_ptr<T> lock() const { return weak_.lock(); }
  bool expired() const { return weak_.expired(); }
  void reset() {
    weak_.reset();
    address_ = nullptr;
  }

 private:
  std::weak_ptr<T> weak_;
  T* address_ = nullptr;
};

}  // namespace platform::ui
