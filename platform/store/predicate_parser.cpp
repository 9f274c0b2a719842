// The predicate format parser: a tokenizer and a recursive-descent parser with a depth limit.
#include <cctype>
#include <charconv>
#include <cstdint>

#include "platform/store/managed_object.h"
#include "platform/store/predicate.h"
#include "platform/store/internal/predicate_ast.h"
#include "platform/store/store_error.h"

namespace platform {

namespace predicate {
namespace {

constexpr int kMaxDepth = 100;

struct Token {
  enum class Kind {
    End, Identifier, Variable, AtIdentifier, Placeholder, String, Integer, Real,
    LeftParen, RightParen, LeftBracket, RightBracket, Comma, Dot, Operator
  };
  Kind kind = Kind::End;
  std::string text;  // identifier, variable or string contents; operator spelling
  std::int64_t integer = 0;
  double real = 0;
  std::size_t offset = 0;
};

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

bool isIdentifierStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isIdentifierPart(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

class Parser {
 public:
  Parser(std::string_view format, std::vector<PredicateArgument> arguments)
      : text_(format), arguments_(std::move(arguments)) {}

  Expected<std::shared_ptr<const Node>> run() {
    // A first token that cannot be read fails before any grammar rule runs.
    if (!advance()) return *error_;
    auto node = parseOr(0);
    if (!node) return *error_;
    // A complete predicate followed by more text, such as a == 1 b, is rejected here.
    if (token_.kind != Token::Kind::End) return fail("unexpected text");
    // parseExpression consumes the arguments in order, so any left over means the format had too
    // few %@.
    if (nextArgument_ != arguments_.size())
      return storeError(StoreErrorCode::InvalidPredicate,
                        "The predicate format has fewer %@ than arguments: \"" + std::string(text_) + "\"");
    return node;
  }

 private:
  // ---- tokens

  bool advance() {
    while (position_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[position_]))) ++position_;
    // Each call replaces token_ entirely. Reaching the end of the text leaves an End token, which
    // is not an error.
    token_ = Token{};
    token_.offset = position_;
    if (position_ >= text_.size()) return true;
    const char c = text_[position_];
    const auto rest = text_.substr(position_);
    const auto single = [&](Token::Kind kind) {
      token_.kind = kind;
      token_.text = std::string(1, c);
      ++position_;
      return true;
    };
    switch (c) {
      case '(': return single(Token::Kind::LeftParen);
      case ')': return single(Token::Kind::RightParen);
      case '[': return single(Token::Kind::LeftBracket);
      case ']': return single(Token::Kind::RightBracket);
      case ',': return single(Token::Kind::Comma);
      case '.': return single(Token::Kind::Dot);
      default: break;
    }
    // Two-character operators are tried before single ones, so <= is not read as < followed by =.
    // =< and => are accepted as spellings of <= and >=.
    for (std::string_view op : {"==", "!=", "<>", "<=", ">=", "=<", "=>", "&&", "||"}) {
      if (rest.substr(0, 2) == op) {
        token_.kind = Token::Kind::Operator;
        token_.text = std::string(op);
        position_ += 2;
        return true;
      }
    }
    // A lone = means equality and a lone ! means NOT.
    if (c == '=' || c == '<' || c == '>' || c == '!') return single(Token::Kind::Operator);
    if (c == '%') {
      // A % that is not followed by @ is an error, so other format specifiers are rejected.
      if (rest.substr(0, 2) != "%@") return failToken("only %@ substitutes arguments");
      token_.kind = Token::Kind::Placeholder;
      position_ += 2;
      return true;
    }
    if (c == '\'' || c == '"') return readString(c);
    // A minus sign starts a number only when a digit or a dot follows it, so -5 and -.5 are both
    // numbers.
    if (std::isdigit(static_cast<unsigned char>(c)) ||
        (c == '-' && rest.size() > 1 && (std::isdigit(static_cast<unsigned char>(rest[1])) || rest[1] == '.')))
      return readNumber();
    // A $name is a SUBQUERY variable. The parser accepts an @name only as the @count after a
    // SUBQUERY.
    if (c == '$' || c == '@') {
      ++position_;
      if (position_ >= text_.size() || !isIdentifierStart(text_[position_]))
        return failToken(c == '$' ? "a variable needs a name" : "unexpected \"@\"");
      token_.kind = c == '$' ? Token::Kind::Variable : Token::Kind::AtIdentifier;
      token_.text = readName();
      return true;
    }
    if (isIdentifierStart(c)) {
      token_.kind = Token::Kind::Identifier;
      token_.text = readName();
      return true;
    }
    return failToken("unexpected character");
  }

  std::string readName() {
    const auto start = position_;
    while (position_ < text_.size() && isIdentifierPart(text_[position_])) ++position_;
    return std::string(text_.substr(start, position_ - start));
  }

  // A backslash escapes n, t and r as newline, tab and carriage return; any other escaped
  // character stands for itself, so a backslash before the quote puts that quote inside the
  // string. A backslash as the last character leaves the string unterminated.
  bool readString(char quote) {
    ++position_;
    std::string out;
    while (position_ < text_.size()) {
      char c = text_[position_++];
      if (c == quote) {
        token_.kind = Token::Kind::String;
        token_.text = std::move(out);
        return true;
      }
      if (c == '\\') {
        if (position_ >= text_.size()) break;
        c = text_[position_++];
        if (c == 'n') c = '\n';
        else if (c == 't') c = '\t';
        else if (c == 'r') c = '\r';
      }
      out += c;
    }
    return failToken("unterminated string");
  }

  // Scans digits, dots, exponent letters and one sign after e or E, then lets from_chars decide.
  // For example, 1.2.3 is scanned whole but fails as malformed. An integer too large for int64,
  // such as 9223372036854775808, fails the integer parse and is read as a Real instead.
  bool readNumber() {
    const auto start = position_;
    if (text_[position_] == '-') ++position_;
    bool real = false;
    while (position_ < text_.size()) {
      const char c = text_[position_];
      if (std::isdigit(static_cast<unsigned char>(c))) {
        ++position_;
      } else if (c == '.' || c == 'e' || c == 'E') {
        real = true;
        ++position_;
        if ((c == 'e' || c == 'E') && position_ < text_.size() && (text_[position_] == '+' || text_[position_] == '-'))
          ++position_;
      } else {
        break;
      }
    }
    const char* first = text_.data() + start;
    const char* last = text_.data() + position_;
    if (!real) {
      const auto result = std::from_chars(first, last, token_.integer);
      if (result.ec == std::errc() && result.ptr == last) {
        token_.kind = Token::Kind::Integer;
        return true;
      }
    }
    const auto result = std::from_chars(first, last, token_.real);
    if (result.ec != std::errc() || result.ptr != last) return failToken("malformed number");
    token_.kind = Token::Kind::Real;
    return true;
  }

  // ---- errors

  bool failToken(const std::string& what) {
    fail(what);
    return false;
  }

  // Only the first error is recorded, with the offset of the token being read. Later failures
  // during unwinding return that same error.
  Error fail(const std::string& what) {
    if (!error_)
      error_ = storeError(StoreErrorCode::InvalidPredicate,
                          "Unable to parse the predicate format \"" + std::string(text_) + "\": " + what + " at offset " +
                              std::to_string(token_.offset));
    return *error_;
  }

  std::nullptr_t failNull(const std::string& what) {
    fail(what);
    return nullptr;
  }

  // ---- helpers

  bool isKeyword(std::string_view word) const {
    return token_.kind == Token::Kind::Identifier && equalsIgnoringCase(token_.text, word);
  }
  bool isOperator(std::string_view spelling) const {
    return token_.kind == Token::Kind::Operator && token_.text == spelling;
  }
  // Lists the words that may not be used as keys, compared without regard to case.
  static bool isReserved(std::string_view word) {
    for (std::string_view keyword : {"AND", "OR", "NOT", "IN", "CONTAINS", "SUBQUERY", "NIL", "NULL", "TRUE", "FALSE",
                                     "YES", "NO", "TRUEPREDICATE", "FALSEPREDICATE"})
      if (equalsIgnoringCase(word, keyword)) return true;
    return false;
  }

  // ---- grammar

  std::shared_ptr<const Node> parseOr(int depth) {
    // a || b || c builds one Or node with three children rather than nested pairs. combine returns
    // a lone child unchanged, so a plain comparison gets no Or or And wrapper.
    if (depth > kMaxDepth) return failNull("the predicate nests too deeply");
    auto first = parseAnd(depth);
    if (!first) return nullptr;
    std::vector<std::shared_ptr<const Node>> children{first};
    while (isKeyword("OR") || isOperator("||")) {
      if (!advance()) return nullptr;
      auto next = parseAnd(depth);
      if (!next) return nullptr;
      children.push_back(std::move(next));
    }
    return combine(Node::Kind::Or, std::move(children));
  }

  // AND binds tighter than OR because each Or child is parsed here. It uses its caller's depth,
  // since it adds no nesting of its own.
  std::shared_ptr<const Node> parseAnd(int depth) {
    auto first = parseUnary(depth);
    if (!first) return nullptr;
    std::vector<std::shared_ptr<const Node>> children{first};
    while (isKeyword("AND") || isOperator("&&")) {
      if (!advance()) return nullptr;
      auto next = parseUnary(depth);
      if (!next) return nullptr;
      children.push_back(std::move(next));
    }
    return combine(Node::Kind::And, std::move(children));
  }

  static std::shared_ptr<const Node> combine(Node::Kind kind, std::vector<std::shared_ptr<const Node>> children) {
    if (children.size() == 1) return children.front();
    auto node = std::make_shared<Node>();
    node->kind = kind;
    node->children = std::move(children);
    return node;
  }

  // Each NOT recurses one level deeper, so a long chain of ! counts against kMaxDepth the way
  // parentheses do.
  std::shared_ptr<const Node> parseUnary(int depth) {
    if (depth > kMaxDepth) return failNull("the predicate nests too deeply");
    if (isKeyword("NOT") || isOperator("!")) {
      if (!advance()) return nullptr;
      auto child = parseUnary(depth + 1);
      if (!child) return nullptr;
      auto node = std::make_shared<Node>();
      node->kind = Node::Kind::Not;
      node->children.push_back(std::move(child));
      return node;
    }
    if (token_.kind == Token::Kind::LeftParen) {
      if (!advance()) return nullptr;
      auto inner = parseOr(depth + 1);
      if (!inner) return nullptr;
      if (token_.kind != Token::Kind::RightParen) return failNull("expected \")\"");
      if (!advance()) return nullptr;
      return inner;
    }
    if (isKeyword("TRUEPREDICATE") || isKeyword("FALSEPREDICATE")) {
      auto node = std::make_shared<Node>();
      // The keyword is tested before advancing, because advance replaces the token.
      node->kind = isKeyword("TRUEPREDICATE") ? Node::Kind::True : Node::Kind::False;
      if (!advance()) return nullptr;
      return node;
    }
    return parseComparison(depth);
  }

  std::shared_ptr<const Node> parseComparison(int depth) {
    auto node = std::make_shared<Node>();
    node->kind = Node::Kind::Comparison;
    auto lhs = parseExpression(depth);
    if (!lhs) return nullptr;
    node->lhs = std::move(*lhs);

    // Operators are matched on the token after the left operand. IN and CONTAINS are identifiers,
    // matched without regard to case.
    if (isOperator("==") || isOperator("=")) node->op = Operator::Equal;
    else if (isOperator("!=") || isOperator("<>")) node->op = Operator::NotEqual;
    else if (isOperator("<")) node->op = Operator::Less;
    else if (isOperator("<=") || isOperator("=<")) node->op = Operator::LessEqual;
    else if (isOperator(">")) node->op = Operator::Greater;
    else if (isOperator(">=") || isOperator("=>")) node->op = Operator::GreaterEqual;
    else if (isKeyword("IN")) node->op = Operator::In;
    else if (isKeyword("CONTAINS")) node->op = Operator::Contains;
    else return failNull("expected a comparison operator");
    if (!advance()) return nullptr;

    // Options come right after the operator as one identifier inside brackets. [cd], [dc] and [CD]
    // all set both flags, and any other letter is an error.
    if (token_.kind == Token::Kind::LeftBracket) {
      if (!advance()) return nullptr;
      if (token_.kind != Token::Kind::Identifier) return failNull("expected [c], [d] or [cd]");
      for (char flag : token_.text) {
        if (flag == 'c' || flag == 'C') node->options.caseInsensitive = true;
        else if (flag == 'd' || flag == 'D') node->options.diacriticInsensitive = true;
        else return failNull("unknown comparison option");
      }
      if (!advance()) return nullptr;
      if (token_.kind != Token::Kind::RightBracket) return failNull("expected \"]\"");
      if (!advance()) return nullptr;
    }

    auto rhs = parseExpression(depth);
    if (!rhs) return nullptr;
    node->rhs = std::move(*rhs);
    return node;
  }

  // Each branch copies the token's value before advancing, because advance overwrites token_.
  std::optional<Expression> parseExpression(int depth) {
    switch (token_.kind) {
      case Token::Kind::Placeholder: {
        if (nextArgument_ >= arguments_.size()) {
          fail("more %@ than arguments");
          return std::nullopt;
        }
        const auto& argument = arguments_[nextArgument_++];
        if (!advance()) return std::nullopt;
        // An array argument becomes a List and any other argument becomes a Constant.
        if (argument.isList()) return Expression(List{argument.list()});
        return Expression(Constant{argument.value()});
      }
      case Token::Kind::String: {
        Expression out = Constant{Value(token_.text)};
        if (!advance()) return std::nullopt;
        return out;
      }
      case Token::Kind::Integer: {
        Expression out = Constant{Value(token_.integer)};
        if (!advance()) return std::nullopt;
        return out;
      }
      case Token::Kind::Real: {
        Expression out = Constant{Value(token_.real)};
        if (!advance()) return std::nullopt;
        return out;
      }
      case Token::Kind::Variable: {
        KeyPath path;
        path.variable = token_.text;
        if (!advance()) return std::nullopt;
        if (!parseKeyTail(path)) return std::nullopt;
        return Expression(std::move(path));
      }
      case Token::Kind::Identifier: break;
      default:
        fail("expected a key path or a value");
        return std::nullopt;
    }

    // Keyword literals are recognised before the reserved-word check below. That check then
    // rejects only keywords that cannot start an operand, such as in or contains.
    if (isKeyword("NIL") || isKeyword("NULL")) {
      if (!advance()) return std::nullopt;
      return Expression(Constant{});
    }
    if (isKeyword("TRUE") || isKeyword("YES") || isKeyword("FALSE") || isKeyword("NO")) {
      const bool flag = isKeyword("TRUE") || isKeyword("YES");
      if (!advance()) return std::nullopt;
      return Expression(Constant{Value(flag)});
    }
    // SUBQUERY is parsed as an operand, so its .@count can be compared like any other value.
    if (isKeyword("SUBQUERY")) return parseSubquery(depth);
    if (isReserved(token_.text)) {
      fail("\"" + token_.text + "\" is a keyword, not a key");
      return std::nullopt;
    }
    KeyPath path;
    path.keys.push_back(token_.text);
    if (!advance()) return std::nullopt;
    if (!parseKeyTail(path)) return std::nullopt;
    return Expression(std::move(path));
  }

  // Reads ".key" parts after the first key or variable.
  bool parseKeyTail(KeyPath& path) {
    // Every key after a dot must be a plain identifier that is not a keyword, so a.nil and
    // a.@count both fail.
    while (token_.kind == Token::Kind::Dot) {
      if (!advance()) return false;
      if (token_.kind != Token::Kind::Identifier || isReserved(token_.text)) {
        fail("expected a key after \".\"");
        return false;
      }
      path.keys.push_back(token_.text);
      if (!advance()) return false;
    }
    return true;
  }

  // Expects SUBQUERY(collection, $variable, predicate).@count in exactly that order. The
  // collection is a key path that may start with a variable, so a nested subquery can iterate an
  // outer variable's relationship.
  std::optional<Expression> parseSubquery(int depth) {
    if (depth + 1 > kMaxDepth) {
      fail("the predicate nests too deeply");
      return std::nullopt;
    }
    if (!advance()) return std::nullopt;
    if (token_.kind != Token::Kind::LeftParen) {
      fail("expected \"(\" after SUBQUERY");
      return std::nullopt;
    }
    if (!advance()) return std::nullopt;
    SubqueryCount subquery;
    if (token_.kind == Token::Kind::Variable) {
      subquery.collection.variable = token_.text;
      if (!advance()) return std::nullopt;
    } else if (token_.kind == Token::Kind::Identifier && !isReserved(token_.text)) {
      subquery.collection.keys.push_back(token_.text);
      if (!advance()) return std::nullopt;
    } else {
      fail("SUBQUERY needs a key path");
      return std::nullopt;
    }
    if (!parseKeyTail(subquery.collection)) return std::nullopt;
    if (token_.kind != Token::Kind::Comma) {
      fail("expected \",\" in SUBQUERY");
      return std::nullopt;
    }
    if (!advance()) return std::nullopt;
    if (token_.kind != Token::Kind::Variable) {
      fail("SUBQUERY needs a $variable");
      return std::nullopt;
    }
    subquery.variable = token_.text;
    if (!advance()) return std::nullopt;
    if (token_.kind != Token::Kind::Comma) {
      fail("expected \",\" in SUBQUERY");
      return std::nullopt;
    }
    if (!advance()) return std::nullopt;
    // The inner predicate is parsed one level deeper, after the same depth check that parentheses
    // get.
    subquery.predicate = parseOr(depth + 1);
    if (!subquery.predicate) return std::nullopt;
    if (token_.kind != Token::Kind::RightParen) {
      fail("expected \")\" after SUBQUERY");
      return std::nullopt;
    }
    if (!advance()) return std::nullopt;
    if (token_.kind != Token::Kind::Dot) {
      fail("SUBQUERY must be followed by .@count");
      return std::nullopt;
    }
    if (!advance()) return std::nullopt;
    // @count is matched without regard to case, so .@COUNT is accepted too.
    if (token_.kind != Token::Kind::AtIdentifier || !equalsIgnoringCase(token_.text, "count")) {
      fail("SUBQUERY must be followed by .@count");
      return std::nullopt;
    }
    if (!advance()) return std::nullopt;
    return Expression(std::move(subquery));
  }

  // text_ only views the caller's format. Predicate::parse keeps that format alive by running the
  // whole parse inside the call.
  std::string_view text_;
  std::vector<PredicateArgument> arguments_;
  std::size_t nextArgument_ = 0;
  std::size_t position_ = 0;
  Token token_;
  std::optional<Error> error_;
};

// Writes a variable as $name and joins the keys with dots, for example $l.labelId.
std::string describeKeyPath(const KeyPath& path) {
  std::string out = path.variable.empty() ? "" : "$" + path.variable;
  for (const auto& key : path.keys) {
    if (!out.empty()) out += ".";
    out += key;
  }
  return out;
}

std::string describeExpression(const Expression& expression) {
  if (const auto* path = std::get_if<KeyPath>(&expression)) return describeKeyPath(*path);
  if (const auto* constant = std::get_if<Constant>(&expression)) return constant->value.description();
  if (const auto* list = std::get_if<List>(&expression)) {
    std::string out = "{";
    // A list prints as {a, b}, with each element written by its own description.
    for (std::size_t i = 0; i < list->values.size(); ++i) out += (i ? ", " : "") + list->values[i].description();
    return out + "}";
  }
  // Any expression that is not a path, a constant or a list is a SubqueryCount, and describe
  // writes its inner predicate.
  const auto& subquery = std::get<SubqueryCount>(expression);
  return "SUBQUERY(" + describeKeyPath(subquery.collection) + ", $" + subquery.variable + ", " +
         describe(*subquery.predicate) + ").@count";
}

const char* operatorSpelling(Operator op) {
  switch (op) {
    case Operator::Equal: return "==";
    case Operator::NotEqual: return "!=";
    case Operator::Less: return "<";
    case Operator::LessEqual: return "<=";
    case Operator::Greater: return ">";
    case Operator::GreaterEqual: return ">=";
    case Operator::In: return "IN";
    case Operator::Contains: return "CONTAINS";
  }
  return "?";
}

}  // namespace

// Writes the canonical spelling: = becomes ==, <> becomes !=, && becomes AND, and NOT always wraps
// its operand in parentheses.
std::string describe(const Node& node) {
  switch (node.kind) {
    case Node::Kind::True: return "TRUEPREDICATE";
    case Node::Kind::False: return "FALSEPREDICATE";
    case Node::Kind::Not: return "NOT (" + describe(*node.children.front()) + ")";
    case Node::Kind::And:
    case Node::Kind::Or: {
      std::string out;
      for (std::size_t i = 0; i < node.children.size(); ++i) {
        if (i) out += node.kind == Node::Kind::And ? " AND " : " OR ";
        const auto& child = *node.children[i];
        // Nested And or Or children get parentheses so the grouping survives, for example a || b
        // && c prints as a OR (b AND c). Comparisons are never wrapped.
        const bool wrap = child.kind == Node::Kind::And || child.kind == Node::Kind::Or;
        out += wrap ? "(" + describe(child) + ")" : describe(child);
      }
      return out;
    }
    case Node::Kind::Comparison: {
      std::string op = operatorSpelling(node.op);
      // Options print right after the operator, for example ==[cd], always with c before d.
      if (node.options.any())
        op += std::string("[") + (node.options.caseInsensitive ? "c" : "") + (node.options.diacriticInsensitive ? "d" : "") + "]";
      return describeExpression(node.lhs) + " " + op + " " + describeExpression(node.rhs);
    }
  }
  return "?";
}

}  // namespace predicate

// Each string becomes one Value of the list, in the same order.
PredicateArgument::PredicateArgument(const std::vector<std::string>& list) : isList_(true) {
  list_.reserve(list.size());
  for (const auto& text : list) list_.emplace_back(text);
}

PredicateArgument::PredicateArgument(const ManagedObject& object) : value_(object.objectId()) {}

// A null pointer leaves value_ default-constructed, as the nullptr_t constructor does.
PredicateArgument::PredicateArgument(const std::shared_ptr<ManagedObject>& object) {
  if (object) value_ = Value(object->objectId());
}

// Arguments are moved into the parser, which binds them to the %@ placeholders in order of
// appearance.
Expected<Predicate> Predicate::parse(std::string_view format, std::vector<PredicateArgument> arguments) {
  predicate::Parser parser(format, std::move(arguments));
  auto root = parser.run();
  if (!root) return root.error();
  return Predicate(std::move(*root));
}

// Built directly as a single True node, without parsing.
Predicate Predicate::truePredicate() {
  auto node = std::make_shared<predicate::Node>();
  node->kind = predicate::Node::Kind::True;
  return Predicate(std::move(node));
}

// describe writes the bound argument values where the %@ placeholders were, not the placeholders
// themselves.
std::string Predicate::description() const { return predicate::describe(*root_); }

}  // namespace platform
