/*
 * A recursive-descent reader that turns the token list from tokenize into a FileDecl. The whole
 * token vector is built up front, and a cursor pos_ walks it through peek, next and the
 * accept/expect helpers. run dispatches each top-level declaration to parseMessage, parseEnum or
 * parseExtend. parseMessageBody recurses into nested messages and group bodies. The first mismatch
 * throws a SchemaError at the offending token, with no recovery, and run moves its result out, so
 * each Parser is used once.
 */
#include "parser.h"

#include <cstdlib>

#include "lexer.h"

namespace pbgen {
namespace {

// Protobuf field numbers have 29 bits, because a 32-bit tag also holds 3 bits of wire type.
constexpr std::uint32_t kMaxFieldNumber = 536870911;  // 2^29 - 1

class Parser {
 public:
  Parser(const std::string& path, std::string_view text) : tokens_(tokenize(path, text)) { file_.path = path; }

  // `token` is a reference into tokens_, which is never changed after construction, so it stays
  // valid after next() and its location can label the declaration.
  FileDecl run() {
    while (!atEnd()) {
      // Stray semicolons between declarations are allowed and skipped.
      if (acceptSymbol(";")) continue;
      const Token& token = peek();
      if (isKeyword("syntax")) {
        parseSyntax();
      } else if (isKeyword("package")) {
        next();
        file_.package = parseFullIdentifier();
        expectSymbol(";");
      } else if (isKeyword("import")) {
        next();
        if (isKeyword("public") || isKeyword("weak")) fail(peek(), "only plain imports are supported");
        // The location is read before expectString consumes the literal, so import errors point at
        // the file name.
        const Location location = peek().location;
        file_.imports.emplace_back(location, expectString());
        expectSymbol(";");
      } else if (isKeyword("option")) {
        parseFileOption();
      } else if (isKeyword("message")) {
        next();
        file_.messages.push_back(parseMessage(token.location));
      } else if (isKeyword("enum")) {
        next();
        file_.enums.push_back(parseEnum(token.location));
      } else if (isKeyword("extend")) {
        next();
        file_.extends.push_back(parseExtend(token.location));
      } else {
        fail(token, "expected a message, an enum, an extend, an import or an option, not \"" + token.text + "\"");
      }
    }
    // Moving file_ out leaves this Parser empty, so run must be called only once.
    return std::move(file_);
  }

 private:
  // ---- tokens ----

  const Token& peek() const { return tokens_[pos_]; }
  // Returns the current token and advances, except at the last token, where the cursor stays. So
  // once the End token is reached, peek keeps returning it and never reads past the vector.
  const Token& next() { return tokens_[pos_ < tokens_.size() - 1 ? pos_++ : pos_]; }
  bool atEnd() const { return peek().kind == Token::Kind::End; }
  // Keywords are ordinary identifiers compared by text, so where expectIdentifier is used, words
  // such as "message" or "to" are still accepted as names.
  bool isKeyword(std::string_view word) const {
    return peek().kind == Token::Kind::Identifier && peek().text == word;
  }
  bool isSymbol(std::string_view symbol) const { return peek().kind == Token::Kind::Symbol && peek().text == symbol; }

  // Callers rely on [[noreturn]]: code after a fail call runs only when the check passed.
  [[noreturn]] void fail(const Token& token, const std::string& message) const {
    throw SchemaError(token.location, message);
  }

  bool acceptSymbol(std::string_view symbol) {
    if (!isSymbol(symbol)) return false;
    next();
    return true;
  }
  void expectSymbol(std::string_view symbol) {
    if (!acceptSymbol(symbol)) fail(peek(), "expected \"" + std::string(symbol) + "\"");
  }
  void expectKeyword(std::string_view word) {
    if (!isKeyword(word)) fail(peek(), "expected \"" + std::string(word) + "\"");
    next();
  }
  std::string expectIdentifier() {
    if (peek().kind != Token::Kind::Identifier) fail(peek(), "expected a name");
    return next().text;
  }
  // One string literal, or several written one after the other.
  std::string expectString() {
    if (peek().kind != Token::Kind::String) fail(peek(), "expected a string");
    std::string text;
    while (peek().kind == Token::Kind::String) text += next().text;
    return text;
  }
  // Joins identifiers around "." tokens, so "vell . metrics" reads as "vell.metrics". A leading
  // "." is not handled here; callers accept and drop it before calling.
  std::string parseFullIdentifier() {
    std::string name = expectIdentifier();
    while (acceptSymbol(".")) {
      name += '.';
      name += expectIdentifier();
    }
    return name;
  }

  // Detects the base from the prefix: "0x…" is hex, a leading "0" followed by more characters is
  // octal, anything else is decimal, so "0" is decimal 0. "0x" alone takes the octal branch, and
  // its 'x' fails as a digit.
  std::uint64_t parseUnsigned(const Token& token) {
    const std::string& text = token.text;
    int base = 10;
    std::size_t start = 0;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
      base = 16;
      start = 2;
    } else if (text.size() > 1 && text[0] == '0') {
      base = 8;
      start = 1;
    }
    std::uint64_t value = 0;
    for (std::size_t i = start; i < text.size(); ++i) {
      const char c = text[i];
      // (c | 0x20) folds ASCII capitals to lower case, so 'F' and 'f' both give 15. Any other
      // character gives a digit below 0 or at least the base. For example '.' gives -41, which is
      // rejected as malformed.
      const int digit = c >= '0' && c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
      if (digit < 0 || digit >= base) fail(token, "malformed integer " + text);
      // value * base + digit fits in 64 bits exactly when value <= (UINT64_MAX - digit) / base.
      // Checking before the multiply means the value never wraps around.
      if (value > (UINT64_MAX - static_cast<std::uint64_t>(digit)) / static_cast<std::uint64_t>(base))
        fail(token, "integer out of range: " + text);
      value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    }
    return value;
  }

  // An integer with an optional "-", within [minimum, maximum].
  std::int64_t parseInteger(std::int64_t minimum, std::int64_t maximum, const char* what) {
    const bool negative = acceptSymbol("-");
    const Token& token = peek();
    if (token.kind != Token::Kind::Integer) fail(token, std::string("expected ") + what);
    next();
    const std::uint64_t magnitude = parseUnsigned(token);
    constexpr std::uint64_t kLargestMagnitude = std::uint64_t{1} << 63;
    if (magnitude > (negative ? kLargestMagnitude : kLargestMagnitude - 1)) fail(token, std::string(what) + " out of range");
    // 2^63 has no positive int64, so negating its cast would overflow; that one magnitude maps
    // directly to INT64_MIN.
    const std::int64_t value = !negative                        ? static_cast<std::int64_t>(magnitude)
                               : magnitude == kLargestMagnitude ? INT64_MIN
                                                                : -static_cast<std::int64_t>(magnitude);
    if (value < minimum || value > maximum) fail(token, std::string(what) + " out of range");
    return value;
  }

  // The sign is kept apart from the magnitude, and the location is taken before the "-", so errors
  // point at the sign. "-inf" gives an Identifier "inf" with negative set, because inf is an
  // identifier token, not a Float.
  Constant parseConstant() {
    Constant constant;
    constant.location = peek().location;
    constant.negative = acceptSymbol("-");
    const Token& token = peek();
    switch (token.kind) {
      case Token::Kind::Identifier:
        constant.kind = Constant::Kind::Identifier;
        constant.text = next().text;
        break;
      case Token::Kind::Integer:
        constant.kind = Constant::Kind::Integer;
        constant.integer = parseUnsigned(next());
        break;
      case Token::Kind::Float:
        constant.kind = Constant::Kind::Float;
        constant.floating = std::strtod(next().text.c_str(), nullptr);
        break;
      case Token::Kind::String:
        if (constant.negative) fail(token, "a string cannot be negative");
        constant.kind = Constant::Kind::String;
        constant.text = expectString();
        break;
      // fail throws, so an unfilled Constant is never returned.
      default:
        fail(token, "expected a value");
    }
    return constant;
  }

  // Accepts only the bare identifiers true and false. Forms such as 1, "true" or -true are
  // rejected at the constant's location.
  bool parseBoolConstant() {
    const Constant value = parseConstant();
    if (value.kind == Constant::Kind::Identifier && !value.negative && (value.text == "true" || value.text == "false"))
      return value.text == "true";
    throw SchemaError(value.location, "expected true or false");
  }

  // ---- declarations ----

  void parseSyntax() {
    // Consumes "syntax", which run has already checked for.
    next();
    expectSymbol("=");
    // Kept before expectString so the error points at the version string. Adjacent literals are
    // joined first, so "pro" "to2" is also accepted.
    const Token& token = peek();
    if (expectString() != "proto2") fail(token, "only proto2 schemas are supported");
    expectSymbol(";");
  }

  // Only objc_class_prefix is understood, and its value must be a string. Writing the option again
  // overwrites the earlier prefix.
  void parseFileOption() {
    next();
    const Token& token = peek();
    const std::string name = expectIdentifier();
    expectSymbol("=");
    if (name == "objc_class_prefix") {
      file_.classPrefix = expectString();
    } else {
      fail(token, "unsupported file option " + name);
    }
    expectSymbol(";");
  }

  // The caller has already consumed "message" and passes that keyword's location, so the
  // declaration is placed at the keyword.
  MessageDecl parseMessage(const Location& location) {
    MessageDecl message;
    message.location = location;
    message.name = expectIdentifier();
    expectSymbol("{");
    parseMessageBody(message);
    return message;
  }

  // Declarations up to and including the closing brace.
  void parseMessageBody(MessageDecl& message) {
    // At End, next() no longer advances. The atEnd check turns an unclosed message into "missing
    // }" instead of an "unsupported declaration" error about the End token.
    while (!acceptSymbol("}")) {
      if (atEnd()) fail(peek(), "missing \"}\" for message " + message.name);
      if (acceptSymbol(";")) continue;
      const Token& token = peek();
      if (isKeyword("message")) {
        next();
        message.messages.push_back(parseMessage(token.location));
      } else if (isKeyword("enum")) {
        next();
        message.enums.push_back(parseEnum(token.location));
      } else if (isKeyword("extensions")) {
        next();
        parseExtensionRanges(message);
      } else if (isKeyword("option")) {
        next();
        const Token& nameToken = peek();
        const std::string name = expectIdentifier();
        expectSymbol("=");
        if (name != "message_set_wire_format") fail(nameToken, "unsupported message option " + name);
        message.messageSetWireFormat = parseBoolConstant();
        expectSymbol(";");
      } else if (isKeyword("optional") || isKeyword("required") || isKeyword("repeated")) {
        parseField(message);
      } else {
        fail(token, "unsupported declaration \"" + token.text + "\" in message " + message.name);
      }
    }
  }

  // A comma-separated list of ranges. A lone number is a range of one. The stored end is
  // exclusive: "1000 to max" gives start 1000 and end 536870912, which still fits in 32 bits.
  // Overlapping ranges are not checked here.
  void parseExtensionRanges(MessageDecl& message) {
    do {
      ExtensionRangeDecl range;
      range.location = peek().location;
      const auto start = parseInteger(1, kMaxFieldNumber, "an extension number");
      std::int64_t last = start;
      if (isKeyword("to")) {
        next();
        if (isKeyword("max")) {
          next();
          last = kMaxFieldNumber;
          range.toMax = true;
        } else {
          last = parseInteger(1, kMaxFieldNumber, "an extension number");
        }
      }
      // Catches a reversed range such as "20 to 10". An equal start and end is allowed.
      if (last < start) throw SchemaError(range.location, "extension range ends before it starts");
      range.start = static_cast<std::uint32_t>(start);
      range.end = static_cast<std::uint32_t>(last) + 1;
      message.ranges.push_back(range);
    } while (acceptSymbol(","));
    expectSymbol(";");
  }

  // next() consumes the label without checking it, so callers must ensure that peek() is optional,
  // required or repeated. For a group, the body is parsed into a nested message, and that message
  // is appended to message.messages before the field itself.
  void parseField(MessageDecl& message) {
    FieldDecl field;
    field.location = peek().location;
    const std::string label = next().text;
    field.label = label == "required" ? Label::Required : label == "repeated" ? Label::Repeated : Label::Optional;
    if (isKeyword("group")) {
      next();
      field.isGroup = true;
      field.name = expectIdentifier();
      if (field.name.empty() || !(field.name[0] >= 'A' && field.name[0] <= 'Z'))
        throw SchemaError(field.location, "a group's name must start with a capital letter");
      // Setting the type to the group's own name makes the field refer to the nested message built
      // from its body.
      field.typeName = field.name;
    } else {
      if (isKeyword("map")) fail(peek(), "maps are not supported");
      acceptSymbol(".");  // a fully qualified name: looked up the same way
      field.typeName = parseFullIdentifier();
      field.name = expectIdentifier();
    }
    expectSymbol("=");
    field.number = parseInteger(1, kMaxFieldNumber, "a field number");
    if (acceptSymbol("[")) {
      do {
        const Token& nameToken = peek();
        const std::string name = expectIdentifier();
        expectSymbol("=");
        if (name == "default") {
          // A second default is refused, but a repeated packed simply overwrites the earlier
          // value.
          if (field.defaultValue) fail(nameToken, "default given twice");
          field.defaultValue = parseConstant();
        } else if (name == "packed") {
          field.packed = parseBoolConstant();
        } else {
          fail(nameToken, "unsupported field option " + name);
        }
      } while (acceptSymbol(","));
      expectSymbol("]");
    }
    // A group's braces follow its options and take the place of the ";". So "optional int32 a = 1
    // }" fails with 'expected ";"'.
    if (field.isGroup) {
      MessageDecl group;
      group.location = field.location;
      group.name = field.name;
      expectSymbol("{");
      parseMessageBody(group);
      message.messages.push_back(std::move(group));
    } else {
      expectSymbol(";");
    }
    message.fields.push_back(std::move(field));
  }

  // The fields of an extend block; groups are not supported there.
  ExtendDecl parseExtend(const Location& location) {
    ExtendDecl decl;
    decl.location = location;
    acceptSymbol(".");
    decl.extendee = parseFullIdentifier();
    expectSymbol("{");
    MessageDecl holder;
    while (!acceptSymbol("}")) {
      if (atEnd()) fail(peek(), "missing \"}\" for extend " + decl.extendee);
      if (acceptSymbol(";")) continue;
      // This check guarantees that parseField sees a label.
      if (!(isKeyword("optional") || isKeyword("required") || isKeyword("repeated")))
        fail(peek(), "expected an extension field in extend " + decl.extendee);
      // Checked before parseField, so the error points at the label.
      if (isKeyword("required")) fail(peek(), "an extension cannot be required");
      parseField(holder);
      // Groups are refused only after being parsed. The error uses the field's location, and the
      // group's body is left in the discarded holder.
      if (holder.fields.back().isGroup) throw SchemaError(holder.fields.back().location, "group extensions are not supported");
    }
    decl.fields = std::move(holder.fields);
    return decl;
  }

  // Only allow_alias is accepted as an option. This function itself accepts an enum with no values
  // or with repeated numbers.
  EnumDecl parseEnum(const Location& location) {
    EnumDecl decl;
    decl.location = location;
    decl.name = expectIdentifier();
    expectSymbol("{");
    while (!acceptSymbol("}")) {
      if (atEnd()) fail(peek(), "missing \"}\" for enum " + decl.name);
      if (acceptSymbol(";")) continue;
      if (isKeyword("option")) {
        next();
        const Token& nameToken = peek();
        const std::string name = expectIdentifier();
        expectSymbol("=");
        if (name != "allow_alias") fail(nameToken, "unsupported enum option " + name);
        decl.allowAlias = parseBoolConstant();
        expectSymbol(";");
        continue;
      }
      EnumValueDecl value;
      value.location = peek().location;
      value.name = expectIdentifier();
      expectSymbol("=");
      // Values must fit in int32, or "an enum value out of range" is thrown.
      value.number = parseInteger(INT32_MIN, INT32_MAX, "an enum value");
      expectSymbol(";");
      decl.values.push_back(std::move(value));
    }
    return decl;
  }

  // Never modified after construction, so Token references taken from it stay valid for the
  // Parser's lifetime.
  std::vector<Token> tokens_;
  std::size_t pos_ = 0;
  FileDecl file_;
};

}  // namespace

// A fresh Parser for every call, matching the one-use run.
FileDecl parseSchema(const std::string& path, std::string_view text) { return Parser(path, text).run(); }

}  // namespace pbgen
