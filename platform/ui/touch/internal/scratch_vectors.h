// Vectors lent out and given back, so that code run at every touch event reuses their storage
// instead of allocating each time. Code that runs again while a lease is out (a handler that
// injects touches, say) simply gets another vector.
//
// Main thread only. A lease empties its vector when it ends; the pool must outlive its leases.
#pragma once

#include <utility>
#include <vector>

namespace platform::ui {

template <class T>
class ScratchVectors {
 public:
  class Lease {
   public:
    explicit Lease(ScratchVectors& pool) : pool_(pool) {
      if (pool.free_.empty()) return;
      items_ = std::move(pool.free_.back());
      pool.free_.pop_back();
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ~Lease() {
      items_.clear();
      pool_.free_.push_back(std::move(items_));
    }
    std::vector<T>& operator*() { return items_; }
    std::vector<T>* operator->() { return &items_; }

   private:
    ScratchVectors& pool_;
    std::vector<T> items_;
  };

  Lease lease() { return Lease(*this); }

 private:
  std::vector<std::vector<T>> free_;
};

}  // namespace platform::ui
