// Attributed strings: text with runs of attributes, addressed in UTF-16 code units as the platform
// counts a string's length.
//
// A plain value, any thread. Every range is clamped to the text, and an end that would fall inside
// a surrogate pair moves back before the pair, so no run, substring or edit ever splits a character
// in two.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/text/text_attributes.h"

namespace platform::ui {

// A range of UTF-16 code units.
struct TextRange {
  std::size_t location = 0;
  std::size_t length = 0;
  std::size_t end() const { return location + length; }
  bool operator==(const TextRange&) const = default;
};

class AttributedString {
 public:
  struct Run {
    TextRange range;
    TextAttributes attributes;
    bool operator==(const Run&) const = default;
  };

  AttributedString() = default;
  explicit AttributedString(std::string text, TextAttributes attributes = {});

  // UTF-8.
  const std::string& string() const { return text_; }
  // In UTF-16 code units.
  std::size_t length() const { return length_; }
  // Maximal runs of equal attributes, in order, covering the text; none for an empty text.
  const std::vector<Run>& runs() const { return runs_; }

  // The attributes at a UTF-16 index (the last character's past the end; none for an empty text)
  // and, optionally, the run's range.
  TextAttributes attributesAt(std::size_t index, TextRange* effectiveRange = nullptr) const;
  // Calls `body` for each run inside `range` (cut to it) until it sets `stop`.
  void enumerateRuns(TextRange range, const std::function<void(const TextAttributes&, TextRange, bool& stop)>& body) const;

  void setAttributes(const TextAttributes& attributes, TextRange range);
  // Sets only the fields `attributes` sets, keeping the others of each run.
  void addAttributes(const TextAttributes& attributes, TextRange range);
  // Replaces the characters; the new text takes the attributes of the first character replaced
  // (or of the character before, when inserting).
  void replaceCharacters(TextRange range, std::string_view text);
  void append(const AttributedString& other);
  AttributedString substring(TextRange range) const;

  // A character-safe range: clamped, both ends outside surrogate pairs.
  TextRange clamped(TextRange range) const;
  // The UTF-8 byte offset of a UTF-16 index (clamped as above).
  std::size_t byteOffset(std::size_t utf16Index) const;

  bool operator==(const AttributedString&) const = default;

 private:
  // Applies `change` to the attributes of every character in `range`, then merges equal runs.
  void editAttributes(TextRange range, const std::function<void(TextAttributes&)>& change);
  void splitAt(std::size_t index);
  void coalesce();

  std::string text_;
  std::size_t length_ = 0;
  std::vector<Run> runs_;
};

}  // namespace platform::ui
