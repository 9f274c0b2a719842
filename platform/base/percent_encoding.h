// Percent-encoding of URL components (RFC 3986 section 2.1) and the character sets that say which
// ASCII characters a component may carry as they are.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A set of ASCII characters (a 128-bit bitmap). Bytes of 0x80 and above are never members, so text
// encoded against any set has every non-ASCII UTF-8 byte escaped.
class CharacterSet {
 public:
  constexpr CharacterSet() = default;
  // The set of the ASCII characters in `chars`; other bytes are ignored.
  constexpr explicit CharacterSet(std::string_view chars) { insert(chars); }

  // The sets of RFC 3986 section 2 and appendix A.
  static constexpr CharacterSet alpha();         // A-Z a-z
  static constexpr CharacterSet digit();         // 0-9
  static constexpr CharacterSet unreserved();    // ALPHA DIGIT - . _ ~
  static constexpr CharacterSet subDelims();     // ! $ & ' ( ) * + , ; =

  // What each URL component may hold without escaping.
  static constexpr CharacterSet urlUserAllowed();      // unreserved, sub-delims
  static constexpr CharacterSet urlPasswordAllowed();  // unreserved, sub-delims
  static constexpr CharacterSet urlHostAllowed();      // unreserved, sub-delims, ":" "[" "]"
  // Unreserved, sub-delims except ";" (escaped, as the old path-parameter separator), ":" "@" "/".
  static constexpr CharacterSet urlPathAllowed();
  static constexpr CharacterSet urlQueryAllowed();     // unreserved, sub-delims, ":" "@" "/" "?"
  static constexpr CharacterSet urlFragmentAllowed();  // unreserved, sub-delims, ":" "@" "/" "?"

  constexpr bool contains(unsigned char c) const {
    return c < 128 && ((bits_[c >> 6] >> (c & 63)) & 1u) != 0;
  }

  constexpr CharacterSet& insert(std::string_view chars) {
    for (char c : chars) {
      auto u = static_cast<unsigned char>(c);
      if (u < 128) bits_[u >> 6] |= std::uint64_t{1} << (u & 63);
    }
    return *this;
  }
  constexpr CharacterSet& remove(std::string_view chars) {
    for (char c : chars) {
      auto u = static_cast<unsigned char>(c);
      if (u < 128) bits_[u >> 6] &= ~(std::uint64_t{1} << (u & 63));
    }
    return *this;
  }
  constexpr CharacterSet& insertRange(unsigned char first, unsigned char last) {
    for (unsigned c = first; c <= last && c < 128; ++c) bits_[c >> 6] |= std::uint64_t{1} << (c & 63);
    return *this;
  }

  constexpr CharacterSet united(const CharacterSet& other) const {
    CharacterSet result;
    for (int i = 0; i < 2; ++i) result.bits_[i] = bits_[i] | other.bits_[i];
    return result;
  }
  constexpr CharacterSet intersected(const CharacterSet& other) const {
    CharacterSet result;
    for (int i = 0; i < 2; ++i) result.bits_[i] = bits_[i] & other.bits_[i];
    return result;
  }
  constexpr CharacterSet subtracting(const CharacterSet& other) const {
    CharacterSet result;
    for (int i = 0; i < 2; ++i) result.bits_[i] = bits_[i] & ~other.bits_[i];
    return result;
  }
  // Every ASCII character not in this set.
  constexpr CharacterSet inverted() const {
    CharacterSet result;
    for (int i = 0; i < 2; ++i) result.bits_[i] = ~bits_[i];
    return result;
  }

  friend constexpr CharacterSet operator|(const CharacterSet& a, const CharacterSet& b) { return a.united(b); }
  friend constexpr CharacterSet operator&(const CharacterSet& a, const CharacterSet& b) { return a.intersected(b); }
  friend constexpr CharacterSet operator-(const CharacterSet& a, const CharacterSet& b) { return a.subtracting(b); }
  friend constexpr bool operator==(const CharacterSet&, const CharacterSet&) = default;

 private:
  std::array<std::uint64_t, 2> bits_{};
};

constexpr CharacterSet CharacterSet::alpha() { return CharacterSet().insertRange('A', 'Z').insertRange('a', 'z'); }
constexpr CharacterSet CharacterSet::digit() { return CharacterSet().insertRange('0', '9'); }
constexpr CharacterSet CharacterSet::unreserved() { return alpha() | digit() | CharacterSet("-._~"); }
constexpr CharacterSet CharacterSet::subDelims() { return CharacterSet("!$&'()*+,;="); }
constexpr CharacterSet CharacterSet::urlUserAllowed() { return unreserved() | subDelims(); }
constexpr CharacterSet CharacterSet::urlPasswordAllowed() { return unreserved() | subDelims(); }
constexpr CharacterSet CharacterSet::urlHostAllowed() { return unreserved() | subDelims() | CharacterSet(":[]"); }
constexpr CharacterSet CharacterSet::urlPathAllowed() {
  return (unreserved() | subDelims() | CharacterSet(":@/")).remove(";");
}
constexpr CharacterSet CharacterSet::urlQueryAllowed() { return unreserved() | subDelims() | CharacterSet(":@/?"); }
constexpr CharacterSet CharacterSet::urlFragmentAllowed() { return unreserved() | subDelims() | CharacterSet(":@/?"); }

// `text` with every byte outside `allowed` written as "%XX" (upper-case hex). "%" itself is escaped
// unless the set holds it.
std::string addingPercentEncoding(std::string_view text, const CharacterSet& allowed);

// `text` with every "%XX" escape replaced by its byte. Nullopt when an escape is malformed ("%" not
// followed by two hex digits) or the result is not valid UTF-8.
std::optional<std::string> removingPercentEncoding(std::string_view text);

// One name or value of an application/x-www-form-urlencoded body: unreserved characters stay, a
// space becomes "+", every other byte "%XX".
std::string formUrlEncode(std::string_view text);

// Reads one form-encoded name or value: "+" is a space, then escapes are decoded as by
// removingPercentEncoding (nullopt on a malformed escape or invalid UTF-8).
std::optional<std::string> formUrlDecode(std::string_view text);

}  // namespace platform
