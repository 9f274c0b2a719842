// A small in-memory cache of values by key with a count limit and a total-cost limit: when either
// is passed, the least recently used entries go first. A limit of 0 means none.
//
// Thread-safe: every operation takes the cache's lock; values are copied out (hold shared
// pointers or cheap values). Evicted values are released outside the lock.
#pragma once

#include <cstddef>
#include <list>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform::ui {

template <class Key, class Value, class Hash = std::hash<Key>>
class MemoryCache {
 public:
  MemoryCache() = default;
  MemoryCache(std::size_t countLimit, std::size_t totalCostLimit)
      : countLimit_(countLimit), totalCostLimit_(totalCostLimit) {}
  MemoryCache(const MemoryCache&) = delete;
  MemoryCache& operator=(const MemoryCache&) = delete;

  std::optional<Value> objectForKey(const Key& key) {
    std::lock_guard lock(mutex_);
    auto found = index_.find(key);
    if (found == index_.end()) return std::nullopt;
    entries_.splice(entries_.begin(), entries_, found->second);  // now the most recent
    return found->second->value;
  }

  // Stores the value with a cost (what it weighs against the cost limit), replacing any value of
  // the key, then evicts down to the limits. A value costlier than the whole limit is not kept.
  void setObject(const Key& key, Value value, std::size_t cost = 0) {
    std::vector<Value> released;
    {
      std::lock_guard lock(mutex_);
      if (auto found = index_.find(key); found != index_.end()) {
        totalCost_ -= found->second->cost;
        released.push_back(std::move(found->second->value));
        entries_.erase(found->second);
        index_.erase(found);
      }
      if (totalCostLimit_ == 0 || cost <= totalCostLimit_) {
        entries_.push_front({key, std::move(value), cost});
        index_[key] = entries_.begin();
        totalCost_ += cost;
      }
      evict(released);
    }
  }

  void removeObjectForKey(const Key& key) {
    std::optional<Value> released;
    std::lock_guard lock(mutex_);
    auto found = index_.find(key);
    if (found == index_.end()) return;
    totalCost_ -= found->second->cost;
    released = std::move(found->second->value);
    entries_.erase(found->second);
    index_.erase(found);
  }

  void removeAllObjects() {
    std::list<Entry> released;
    std::lock_guard lock(mutex_);
    released.swap(entries_);
    index_.clear();
    totalCost_ = 0;
  }

  std::size_t countLimit() const {
    std::lock_guard lock(mutex_);
    return countLimit_;
  }
  void setCountLimit(std::size_t limit) {
    std::vector<Value> released;
    std::lock_guard lock(mutex_);
    countLimit_ = limit;
    evict(released);
  }
  std::size_t totalCostLimit() const {
    std::lock_guard lock(mutex_);
    return totalCostLimit_;
  }
  void setTotalCostLimit(std::size_t limit) {
    std::vector<Value> released;
    std::lock_guard lock(mutex_);
    totalCostLimit_ = limit;
    evict(released);
  }
  std::size_t count() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
  }
  std::size_t totalCost() const {
    std::lock_guard lock(mutex_);
    return totalCost_;
  }

 private:
  struct Entry {
    Key key;
    Value value;
    std::size_t cost;
  };

  // Drops the least recently used entries until both limits hold; `released` keeps their values
  // until the caller has let the lock go.
  void evict(std::vector<Value>& released) {
    while (!entries_.empty() && ((countLimit_ && entries_.size() > countLimit_) ||
                                 (totalCostLimit_ && totalCost_ > totalCostLimit_))) {
      Entry& last = entries_.back();
      totalCost_ -= last.cost;
      index_.erase(last.key);
      released.push_back(std::move(last.value));
      entries_.pop_back();
    }
  }

  mutable std::mutex mutex_;
  std::list<Entry> entries_;  // most recently used first
  std::unordered_map<Key, typename std::list<Entry>::iterator, Hash> index_;
  std::size_t countLimit_ = 0;
  std::size_t totalCostLimit_ = 0;
  std::size_t totalCost_ = 0;
};

}  // namespace platform::ui
