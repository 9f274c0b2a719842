/*
 * Turns schema text into tokens with a hand-written scanner. run repeatedly skips blanks and
 * comments, records where the next token starts, and dispatches on its first character:
 * identifier, number, quoted string or one-character symbol. take is the only step that advances
 * the position, so line and column always stay in step with it. Malformed input throws SchemaError
 * at the current position through fail. The token list always ends with one End token.
 */
#include "lexer.h"

#include <cctype>

namespace pbgen {
namespace {

// The unsigned char casts matter because the ctype functions are undefined for negative char
// values.
bool isIdentifierStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isIdentifierPart(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Returns -1 for a non-hex character, which the callers use to stop reading digits.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

class Lexer {
 public:
  Lexer(const std::string& file, std::string_view text) : file_(file), text_(text) {}

  std::vector<Token> run() {
    std::vector<Token> tokens;
    while (true) {
      skipBlanksAndComments();
      Token token;
      token.location = here();
      if (pos_ >= text_.size()) {
        // The End token keeps its default kind and the location just past the trailing blanks.
        tokens.push_back(token);
        return tokens;
      }
      const char c = text_[pos_];
      if (isIdentifierStart(c)) {
        token.kind = Token::Kind::Identifier;
        while (pos_ < text_.size() && isIdentifierPart(text_[pos_])) token.text += take();
      } else if (isDigit(c) || (c == '.' && pos_ + 1 < text_.size() && isDigit(text_[pos_ + 1]))) {
        // A leading dot counts only when a digit follows, so ".5" is a number while a lone "."
        // becomes a symbol.
        readNumber(token);
      } else if (c == '"' || c == '\'') {
        token.kind = Token::Kind::String;
        token.text = readString();
      } else {
        token.kind = Token::Kind::Symbol;
        // Every other character becomes its own symbol, so a two-character sequence comes out as
        // two tokens.
        token.text = std::string(1, take());
      }
      tokens.push_back(std::move(token));
    }
  }

 private:
  Location here() const { return Location{file_, line_, column_}; }

  // Columns count bytes and restart at 1 after each newline.
  char take() {
    const char c = text_[pos_++];
    if (c == '\n') {
      ++line_;
      column_ = 1;
    } else {
      ++column_;
    }
    return c;
  }

  // The reported position is where scanning stopped, not where the token began.
  [[noreturn]] void fail(const std::string& message) const { throw SchemaError(here(), message); }

  void skipBlanksAndComments() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (std::isspace(static_cast<unsigned char>(c))) {
        take();
      } else if (text_.compare(pos_, 2, "//") == 0) {
        while (pos_ < text_.size() && text_[pos_] != '\n') take();
      } else if (text_.compare(pos_, 2, "/*") == 0) {
        take();
        take();
        while (pos_ < text_.size() && text_.compare(pos_, 2, "*/") != 0) take();
        if (pos_ >= text_.size()) fail("unterminated comment");
        take();
        take();
      } else {
        return;
      }
    }
  }

  // Decimal, octal (leading 0) and hexadecimal integers; decimal floating-point numbers.
  void readNumber(Token& token) {
    const std::size_t start = pos_;
    if (text_.compare(pos_, 2, "0x") == 0 || text_.compare(pos_, 2, "0X") == 0) {
      take();
      take();
      // "0x" must be followed by at least one hex digit.
      if (pos_ >= text_.size() || hexValue(text_[pos_]) < 0) fail("expected hexadecimal digits");
      while (pos_ < text_.size() && hexValue(text_[pos_]) >= 0) take();
      token.kind = Token::Kind::Integer;
    } else {
      bool isFloat = false;
      while (pos_ < text_.size() && isDigit(text_[pos_])) take();
      if (pos_ < text_.size() && text_[pos_] == '.') {
        isFloat = true;
        take();
        while (pos_ < text_.size() && isDigit(text_[pos_])) take();
      }
      if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
        isFloat = true;
        take();
        if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) take();
        // An exponent needs a digit after its optional sign: "1e+5" is a Float, while "1e" and
        // "1e+" throw.
        if (pos_ >= text_.size() || !isDigit(text_[pos_])) fail("expected an exponent");
        while (pos_ < text_.size() && isDigit(text_[pos_])) take();
      }
      token.kind = isFloat ? Token::Kind::Float : Token::Kind::Integer;
    }
    // A letter, digit or underscore right after a number, as in "12ab" or "0x1g", throws rather
    // than splitting into two tokens.
    if (pos_ < text_.size() && isIdentifierPart(text_[pos_])) fail("malformed number");
    // The text is kept as written, prefix included, for example "0x1F" or "1.5e3".
    token.text = std::string(text_.substr(start, pos_ - start));
  }

  // A quoted string with C escapes: \a \b \f \n \r \t \v \\ \' \" \?, octal \NNN, hexadecimal \xHH.
  std::string readString() {
    const char quote = take();
    std::string bytes;
    while (true) {
      // A raw newline inside quotes ends nothing and throws; the closing quote must match the
      // opening one.
      if (pos_ >= text_.size() || text_[pos_] == '\n') fail("unterminated string");
      const char c = take();
      if (c == quote) return bytes;
      if (c != '\\') {
        bytes += c;
        continue;
      }
      if (pos_ >= text_.size()) fail("unterminated string");
      const char e = take();
      switch (e) {
        case 'a': bytes += '\a'; break;
        case 'b': bytes += '\b'; break;
        case 'f': bytes += '\f'; break;
        case 'n': bytes += '\n'; break;
        case 'r': bytes += '\r'; break;
        case 't': bytes += '\t'; break;
        case 'v': bytes += '\v'; break;
        case '\\': case '\'': case '"': case '?': bytes += e; break;
        case 'x': case 'X': {
          int value = 0, digits = 0;
          // At most two hex digits are read, so "\x414" gives 'A' followed by '4'.
          while (digits < 2 && pos_ < text_.size() && hexValue(text_[pos_]) >= 0) {
            value = value * 16 + hexValue(take());
            ++digits;
          }
          if (digits == 0) fail("expected hexadecimal digits after \\x");
          bytes += static_cast<char>(value);
          break;
        }
        default:
          if (e >= '0' && e <= '7') {
            int value = e - '0', digits = 1;
            // Up to three octal digits are read: "\101" is 'A', and "\400" is 256, which is above
            // 0xFF and throws.
            while (digits < 3 && pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '7') {
              value = value * 8 + (take() - '0');
              ++digits;
            }
            if (value > 0xFF) fail("octal escape out of range");
            bytes += static_cast<char>(value);
          } else {
            fail(std::string("unknown escape \\") + e);
          }
      }
    }
  }

  std::string file_;
  std::string_view text_;
  std::size_t pos_ = 0;
  int line_ = 1;
  int column_ = 1;
};

}  // namespace

std::vector<Token> tokenize(const std::string& file, std::string_view text) { return Lexer(file, text).run(); }

}  // namespace pbgen
