// A set of values read and written whole under one lock: the atomic properties of the REST
// client's small value objects (upload parameters, execution parameters). Thread-safe; copying
// takes the source's lock.
#pragma once

#include <mutex>
#include <utility>

template <class Values>
class JRCRLockedValues {
 public:
  JRCRLockedValues() = default;
  JRCRLockedValues(const JRCRLockedValues& other) : values_(other.snapshot()) {}
  JRCRLockedValues& operator=(const JRCRLockedValues&) = delete;

  template <class T>
  T read(T Values::*member) const {
    std::lock_guard lock(mutex_);
    return values_.*member;
  }
  template <class T>
  void write(T Values::*member, T value) {
    std::lock_guard lock(mutex_);
    values_.*member = std::move(value);
  }
  // Every value at once.
  Values snapshot() const {
    std::lock_guard lock(mutex_);
    return values_;
  }
  // Direct access for an object nobody else sees yet (a factory filling a new instance).
  Values& unshared() { return values_; }

 private:
  mutable std::mutex mutex_;
  Values values_;
};

// Defines Class::getter() and Class::setter(value) that read and write `member` whole under the
// class's `mutex_`.
#define JRCR_LOCKED_ACCESSORS(Class, Type, getter, setter, member) \
  Type Class::getter() const {                                      \
    std::lock_guard lock(mutex_);                                   \
    return member;                                                  \
  }                                                                 \
  void Class::setter(Type value) {                                  \
    std::lock_guard lock(mutex_);                                   \
    member = std::move(value);                                      \
  }
