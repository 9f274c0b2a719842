// Error values: a string domain, an integer code and a dictionary of further information.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "platform/base/assert.h"
#include "platform/base/info_dictionary.h"

namespace platform {

// Well-known user-info keys.
inline constexpr const char* kLocalizedDescriptionKey = "NSLocalizedDescription";  // std::string
inline constexpr const char* kFailingURLStringKey = "NSErrorFailingURLStringKey";  // std::string
inline constexpr const char* kUnderlyingErrorKey = "NSUnderlyingError";            // platform::Error

// Domain and codes of URL-loading failures.
inline constexpr const char* kURLErrorDomain = "NSURLErrorDomain";

class Error {
 public:
  Error(std::string domain, std::int64_t code, InfoDictionary userInfo = {});

  // An error whose user info holds only a localized description.
  static Error withDescription(std::string domain, std::int64_t code, std::string description);

  const std::string& domain() const { return domain_; }
  std::int64_t code() const { return code_; }
  const InfoDictionary& userInfo() const { return userInfo_; }
  InfoDictionary& mutableUserInfo() { return userInfo_; }

  // The localized description from the user info, else "The operation couldn't be completed.
  // (<domain> error <code>.)".
  std::string localizedDescription() const;
  std::optional<std::string> failingURLString() const;
  const Error* underlyingError() const;

  // "Error Domain=<domain> Code=<code> "<localized description>" UserInfo={key=value, ...}"
  std::string description() const;

  bool is(std::string_view domain, std::int64_t code) const { return domain_ == domain && code_ == code; }

 private:
  std::string domain_;
  std::int64_t code_;
  InfoDictionary userInfo_;
};

// Either a value or the error that prevented it.
template <class T>
class [[nodiscard]] Expected {
 public:
  Expected(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Expected(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return checked(); }
  const T& value() const& { return const_cast<Expected*>(this)->checked(); }
  T&& value() && { return std::move(checked()); }
  T& operator*() & { return checked(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &checked(); }
  const T* operator->() const { return &value(); }

  const Error& error() const {
    PLATFORM_ASSERT(!ok(), "Expected holds a value, not an error.");
    return std::get<1>(state_);
  }

 private:
  T& checked() {
    PLATFORM_ASSERT(ok(), "Expected holds an error: " + std::get<1>(state_).description());
    return std::get<0>(state_);
  }

  std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Expected<void> {
 public:
  Expected() = default;
  Expected(Error error) : error_(std::move(error)) {}

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  const Error& error() const {
    PLATFORM_ASSERT(!ok(), "Expected holds success, not an error.");
    return *error_;
  }

 private:
  std::optional<Error> error_;
};

}  // namespace platform
