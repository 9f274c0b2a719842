/*
 * Serializes a json::Value tree to text in one recursive pass. Writer walks the value, counting
 * container levels as depth, and writes into Output. Output is a string buffer whose hot paths
 * reserve a worst-case span, write through a raw pointer and then commit the end. The first
 * failure, a non-finite double or nesting past maxDepth, stores its reason and unwinds through
 * each caller's false return. write then turns that reason into an Error and discards the partial
 * text.
 */
#include "platform/base/json_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/base/utf.h"

namespace platform::json {
namespace {

// What a string byte needs: 0 nothing, 1 an escape, 2 a check that it starts valid UTF-8.
constexpr std::array<std::uint8_t, 256> kByteClass = [] {
  std::array<std::uint8_t, 256> table{};
  for (int c = 0; c < 0x20; ++c) table[c] = 1;
  table['"'] = 1;
  table['\\'] = 1;
  for (int c = 0x80; c < 0x100; ++c) table[c] = 2;
  return table;
}();

constexpr char kHexDigits[] = "0123456789abcdef";

// Output goes into a buffer grown ahead of each token, so the hot paths write through a pointer
// without per-character capacity checks.
class Output {
 public:
  // Room for `count` more characters; returns where to write them.
  char* reserve(std::size_t count) {
    // Growth at least doubles the buffer and adds 4096 bytes of slack beyond the request, so runs
    // of small tokens rarely reallocate. The returned pointer is valid only until the next
    // reserve.
    if (buffer_.size() - length_ < count) buffer_.resize(std::max(buffer_.size() * 2, length_ + count + 4096));
    return buffer_.data() + length_;
  }
  void commit(char* end) { length_ = static_cast<std::size_t>(end - buffer_.data()); }
  void append(std::string_view text) {
    char* p = reserve(text.size());
    std::memcpy(p, text.data(), text.size());
    length_ += text.size();
  }
  void append(char c) {
    *reserve(1) = c;
    ++length_;
  }
  std::string take() {
    buffer_.resize(length_);
    return std::move(buffer_);
  }

 private:
  std::string buffer_;
  std::size_t length_ = 0;
};

class Writer {
 public:
  explicit Writer(const WriteOptions& options) : options_(options) {}

  bool write(const Value& value, std::size_t depth) {
    switch (value.kind()) {
      case Kind::Null:
        out_.append("null");
        return true;
      case Kind::Bool:
        out_.append(*value.boolValue() ? std::string_view("true") : std::string_view("false"));
        return true;
      case Kind::Int64:
        appendNumber(*value.int64());
        return true;
      case Kind::UInt64:
        appendNumber(*value.uint64());
        return true;
      case Kind::Double:
        return writeDouble(*value.doubleValue());
      case Kind::String:
        writeString(*value.string());
        return true;
      case Kind::Array:
        return writeArray(*value.array(), depth);
      case Kind::Object:
        return writeObject(*value.object(), depth);
    }
    return fail("unknown kind of value");
  }

  std::string takeOutput() { return out_.take(); }
  const std::string& failure() const { return failure_; }

 private:
  template <class T>
  void appendNumber(T number) {
    // 24 characters hold any 64-bit integer: at most 20 digits plus a sign.
    char* p = out_.reserve(24);
    out_.commit(std::to_chars(p, p + 24, number).ptr);
  }

  bool writeDouble(double number) {
    if (!std::isfinite(number)) return fail("NaN or infinite number");
    char* start = out_.reserve(40);
    // to_chars gets 38 of the 40 reserved bytes, which keeps two for the ".0" suffix. Without a
    // precision, it yields the shortest text that reads back as the same double. For example, 3.0
    // gives "3", which has no '.' or 'e' and so becomes "3.0".
    char* end = std::to_chars(start, start + 38, number).ptr;
    // Shortest round-trip form; an integral double gets ".0" so it reads back as a double.
    if (std::find_if(start, end, [](char c) { return c == '.' || c == 'e'; }) == end) {
      *end++ = '.';
      *end++ = '0';
    }
    out_.commit(end);
    return true;
  }

  void writeString(std::string_view text) {
    // Each input byte takes at most six output bytes ("\u00XX"; U+FFFD takes three).
    char* out = out_.reserve(text.size() * 6 + 2);
    *out++ = '"';
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
      unsigned char c = *p;
      std::uint8_t byteClass = kByteClass[c];
      if (byteClass == 0) {
        *out++ = static_cast<char>(c);
        ++p;
        continue;
      }
      if (byteClass == 2) {
        // A non-zero length means a complete valid sequence starts at p, and it is copied
        // unchanged. Its output length equals its input length, so the six-bytes-per-input-byte
        // reservation still holds.
        if (std::size_t length = validUtf8SequenceLength(std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(end - p)))) {
          std::memcpy(out, p, length);
          out += length;
          p += length;
          continue;
        }
        std::memcpy(out, "\xEF\xBF\xBD", 3);  // U+FFFD for a byte that is not valid UTF-8
        out += 3;
        ++p;
        continue;
      }
      *out++ = '\\';
      switch (c) {
        case '"': *out++ = '"'; break;
        case '\\': *out++ = '\\'; break;
        case '\b': *out++ = 'b'; break;
        case '\f': *out++ = 'f'; break;
        case '\n': *out++ = 'n'; break;
        case '\r': *out++ = 'r'; break;
        case '\t': *out++ = 't'; break;
        default:
          std::memcpy(out, "u00", 3);
          out[3] = kHexDigits[c >> 4];
          out[4] = kHexDigits[c & 0xF];
          out += 5;
      }
      ++p;
    }
    *out++ = '"';
    out_.commit(out);
  }

  void newline(std::size_t level) {
    // Writes one newline plus two spaces per nesting level, so level 2 indents by four.
    char* p = out_.reserve(1 + 2 * level);
    *p++ = '\n';
    std::memset(p, ' ', 2 * level);
    out_.commit(p + 2 * level);
  }

  bool writeArray(const Array& array, std::size_t depth) {
    // The check comes before any output. A container at depth d is entered only while d <
    // maxDepth, so maxDepth 512 allows containers nested 512 deep. maxDepth 0 rejects every
    // container but still writes a scalar at the top level. A self-containing array reaches the
    // limit and fails instead of recursing without end.
    if (depth >= options_.maxDepth) return tooDeep();
    out_.append('[');
    bool first = true;
    for (const Value& element : array) {
      // The comma comes before the newline, so pretty output reads "[\n  1,\n  2\n]".
      if (!first) out_.append(',');
      first = false;
      if (options_.prettyPrinted) newline(depth + 1);
      if (!write(element, depth + 1)) return false;
    }
    // Empty containers stay "[]" on one line.
    if (options_.prettyPrinted && !array.empty()) newline(depth);
    out_.append(']');
    return true;
  }

  bool writeMember(const Object::Entry& entry, std::size_t depth, bool first) {
    if (!first) out_.append(',');
    if (options_.prettyPrinted) newline(depth + 1);
    writeString(entry.first);
    if (options_.prettyPrinted)
      out_.append(" : ");
    else
      out_.append(':');
    return write(entry.second, depth + 1);
  }

  bool writeObject(const Object& object, std::size_t depth) {
    if (depth >= options_.maxDepth) return tooDeep();
    out_.append('{');
    if (options_.sortedKeys) {
      std::vector<const Object::Entry*> sorted;
      sorted.reserve(object.size());
      for (const auto& entry : object) sorted.push_back(&entry);
      // Keys are unique within an object, so a plain sort gives a single order. Sorting pointers
      // avoids copying members.
      std::sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
      for (std::size_t i = 0; i < sorted.size(); ++i)
        if (!writeMember(*sorted[i], depth, i == 0)) return false;
    } else {
      bool first = true;
      for (const auto& entry : object) {
        if (!writeMember(entry, depth, first)) return false;
        first = false;
      }
    }
    if (options_.prettyPrinted && !object.empty()) newline(depth);
    out_.append('}');
    return true;
  }

  bool tooDeep() {
    return fail("nesting deeper than " + std::to_string(options_.maxDepth) +
                " levels, or a value that contains itself");
  }

  bool fail(std::string reason) {
    failure_ = std::move(reason);
    return false;
  }

  // Held by reference, so the Writer must not outlive the options passed to write.
  const WriteOptions& options_;
  Output out_;
  std::string failure_;
};

}  // namespace

Expected<std::string> write(const Value& value, const WriteOptions& options) {
  // The caller's limit is capped at kMaxDepthLimit, which bounds how deep the writer's recursion
  // can go.
  PLATFORM_ASSERT(options.maxDepth <= kMaxDepthLimit, "JSON maxDepth above kMaxDepthLimit");
  Writer writer(options);
  if (!writer.write(value, 0))
    return Error::withDescription(kErrorDomain, kErrorCodeWriteInvalid,
                                  "The value cannot be written as JSON: " + writer.failure() + ".");
  return writer.takeOutput();
}

}  // namespace platform::json
