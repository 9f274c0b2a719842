#include "platform/base/json_reader.h"

#include <boost/json/basic_parser_impl.hpp>

#include <charconv>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

namespace platform::json {
namespace {

using boost::json::error_code;
using boost::json::string_view;

// Why the handler stopped a parse that Boost.JSON itself found well-formed.
enum class Refusal { None, Fragment, NumberOutOfRange };

// Builds values bottom-up on stacks, as Boost.JSON's own value_stack does: an array's elements and
// an object's members are collected on a stack and moved into the container, sized once, when it
// closes.
class Builder {
 public:
  static constexpr std::size_t max_object_size = std::size_t(-1);
  static constexpr std::size_t max_array_size = std::size_t(-1);
  static constexpr std::size_t max_key_size = std::size_t(-1);
  static constexpr std::size_t max_string_size = std::size_t(-1);

  explicit Builder(bool allowFragments) : allowFragments_(allowFragments) {
    elements_.reserve(64);
    members_.reserve(64);
  }

  Value takeResult() { return std::move(result_); }
  Refusal refusal() const { return refusal_; }

  bool on_document_begin(error_code&) { return true; }
  bool on_document_end(error_code&) { return true; }

  bool on_array_begin(error_code&) {
    open_.push_back(false);
    return true;
  }
  bool on_array_end(std::size_t count, error_code&) {
    open_.pop_back();
    auto first = elements_.end() - static_cast<std::ptrdiff_t>(count);
    auto array = std::make_shared<Array>(std::make_move_iterator(first), std::make_move_iterator(elements_.end()));
    elements_.erase(first, elements_.end());
    place(std::move(array));
    return true;
  }

  bool on_object_begin(error_code&) {
    open_.push_back(true);
    return true;
  }
  bool on_object_end(std::size_t count, error_code&) {
    open_.pop_back();
    auto first = members_.end() - static_cast<std::ptrdiff_t>(count);
    auto object = std::make_shared<Object>(
        std::vector<Object::Entry>(std::make_move_iterator(first), std::make_move_iterator(members_.end())));
    members_.erase(first, members_.end());
    place(std::move(object));
    return true;
  }

  bool on_string_part(string_view part, std::size_t, error_code&) {
    partial_.append(part.data(), part.size());
    return true;
  }
  bool on_string(string_view last, std::size_t, error_code& ec) {
    if (!acceptScalar(ec)) return false;
    if (partial_.empty()) {
      place(std::string(last.data(), last.size()));
    } else {
      partial_.append(last.data(), last.size());
      place(std::move(partial_));
      partial_.clear();
    }
    return true;
  }

  bool on_key_part(string_view part, std::size_t, error_code&) {
    partial_.append(part.data(), part.size());
    return true;
  }
  // The member's value follows and is placed into members_.back().
  bool on_key(string_view last, std::size_t, error_code&) {
    if (partial_.empty()) {
      members_.emplace_back(std::piecewise_construct, std::forward_as_tuple(last.data(), last.size()),
                            std::forward_as_tuple());
    } else {
      partial_.append(last.data(), last.size());
      members_.emplace_back(std::move(partial_), Value());
      partial_.clear();
    }
    return true;
  }

  bool on_number_part(string_view part, error_code&) {
    partial_.append(part.data(), part.size());
    return true;
  }
  bool on_int64(std::int64_t value, string_view, error_code& ec) {
    partial_.clear();
    if (!acceptScalar(ec)) return false;
    place(value);
    return true;
  }
  bool on_uint64(std::uint64_t value, string_view, error_code& ec) {
    partial_.clear();
    if (!acceptScalar(ec)) return false;
    place(value);
    return true;
  }
  // Boost.JSON's own conversion may be off by one unit in the last place, so the number's text is
  // read again with from_chars, which rounds correctly.
  bool on_double(double approximate, string_view last, error_code& ec) {
    if (!acceptScalar(ec)) return false;
    std::string_view text(last.data(), last.size());
    if (!partial_.empty()) {
      partial_.append(last.data(), last.size());
      text = partial_;
    }
    double value = 0;
    auto status = std::from_chars(text.data(), text.data() + text.size(), value).ec;
    if (status == std::errc::result_out_of_range) {
      if (std::isinf(approximate)) return refuse(Refusal::NumberOutOfRange, ec);
      value = text.starts_with('-') ? -0.0 : 0.0;  // too small for a double: underflows to zero
    } else if (status != std::errc()) {
      value = approximate;
    }
    partial_.clear();
    place(value);
    return true;
  }

  bool on_bool(bool value, error_code& ec) {
    if (!acceptScalar(ec)) return false;
    place(value);
    return true;
  }
  bool on_null(error_code& ec) {
    if (!acceptScalar(ec)) return false;
    place(nullptr);
    return true;
  }

  bool on_comment_part(string_view, error_code&) { return true; }
  bool on_comment(string_view, error_code&) { return true; }

 private:
  // Puts a finished value where it belongs: the pending member of the innermost object, the
  // elements of the innermost array, or the result.
  template <class T>
  void place(T&& value) {
    if (open_.empty())
      result_ = Value(std::forward<T>(value));
    else if (open_.back())
      members_.back().second = Value(std::forward<T>(value));
    else
      elements_.emplace_back(std::forward<T>(value));
  }

  bool acceptScalar(error_code& ec) {
    if (open_.empty() && !allowFragments_) return refuse(Refusal::Fragment, ec);
    return true;
  }
  bool refuse(Refusal refusal, error_code& ec) {
    refusal_ = refusal;
    ec = boost::json::error::syntax;
    return false;
  }

  bool allowFragments_;
  Refusal refusal_ = Refusal::None;
  std::vector<bool> open_;  // the open containers, innermost last: true for an object
  std::vector<Value> elements_;
  std::vector<Object::Entry> members_;
  std::string partial_;  // a string, key or number that arrives in pieces
  Value result_;
};

// A byte of the input as an error message shows it: the character when printable, else its code.
std::string describeByte(char c) {
  auto byte = static_cast<unsigned char>(c);
  if (byte >= 0x20 && byte < 0x7F) return std::string("'") + c + "'";
  static constexpr char kHex[] = "0123456789ABCDEF";
  return std::string("byte 0x") + kHex[byte >> 4] + kHex[byte & 0xF];
}

std::string describe(const error_code& ec, Refusal refusal, std::size_t maxDepth, std::string_view text,
                     std::size_t offset) {
  namespace e = boost::json;
  switch (refusal) {
    case Refusal::Fragment:
      return "the top-level value is not an array or object";
    case Refusal::NumberOutOfRange:
      return "number out of range";
    case Refusal::None:
      break;
  }
  if (ec == e::error::incomplete) return "unexpected end of input";
  if (ec == e::error::extra_data) return "unexpected data after the JSON value";
  if (ec == e::error::too_deep) return "nesting deeper than " + std::to_string(maxDepth) + " levels";
  if (ec == e::error::exponent_overflow) return "number out of range";
  if (ec == e::error::illegal_leading_surrogate || ec == e::error::illegal_trailing_surrogate)
    return "escaped lone surrogate in a string";
  if (ec == e::error::expected_hex_digit) return "malformed \\u escape";
  if (ec == e::error::syntax && offset < text.size()) return "unexpected " + describeByte(text[offset]);
  return ec.message();
}

}  // namespace

Expected<Value> parse(std::string_view text, const ParseOptions& options) {
  PLATFORM_ASSERT(options.maxDepth <= kMaxDepthLimit, "JSON maxDepth above kMaxDepthLimit");
  boost::json::parse_options boostOptions;
  boostOptions.max_depth = options.maxDepth;
  boost::json::basic_parser<Builder> parser(boostOptions, options.allowFragments);
  error_code ec;
  std::size_t consumed = parser.write_some(false, text.data(), text.size(), ec);
  if (!ec && consumed < text.size()) ec = boost::json::error::extra_data;
  if (ec) {
    std::size_t offset = std::min(consumed, text.size());
    // A refused fragment is reported where it starts, not where the parser stopped after it.
    if (parser.handler().refusal() == Refusal::Fragment) offset = text.find_first_not_of(" \t\n\r");
    std::string reason = describe(ec, parser.handler().refusal(), options.maxDepth, text, offset);
    InfoDictionary info;
    info[kLocalizedDescriptionKey] =
        "The data is not valid JSON: " + reason + " at offset " + std::to_string(offset) + ".";
    info[kErrorOffsetKey] = static_cast<std::int64_t>(offset);
    return Error(kErrorDomain, kErrorCodeCorrupt, std::move(info));
  }
  return parser.handler().takeResult();
}

}  // namespace platform::json
