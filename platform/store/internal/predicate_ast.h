// The parsed form of a predicate, before it is bound to an entity. Internal to the store.
#pragma once

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/store/value.h"

namespace platform::predicate {

enum class Operator { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual, In, Contains };

struct Options {
  bool caseInsensitive = false;
  bool diacriticInsensitive = false;
  bool any() const { return caseInsensitive || diacriticInsensitive; }
};

struct Node;

struct KeyPath {
  std::string variable;           // "$x" binds to a SUBQUERY's variable; empty: the evaluated object
  std::vector<std::string> keys;  // may be empty only with a variable
};

struct Constant {
  Value value;
};

struct List {
  std::vector<Value> values;
};

// SUBQUERY(collection, $variable, predicate).@count
struct SubqueryCount {
  KeyPath collection;
  std::string variable;
  std::shared_ptr<const Node> predicate;
};

using Expression = std::variant<KeyPath, Constant, List, SubqueryCount>;

struct Node {
  enum class Kind { True, False, And, Or, Not, Comparison };
  Kind kind = Kind::True;
  std::vector<std::shared_ptr<const Node>> children;  // And, Or (two or more), Not (one)
  // Comparison
  Expression lhs;
  Operator op = Operator::Equal;
  Options options;
  Expression rhs;
};

std::string describe(const Node& node);

}  // namespace platform::predicate
