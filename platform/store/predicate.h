// Predicates of fetch requests, parsed from format strings:
//
//   accountId == %@ && (isArchived == 0 || isArchived == nil) && timeDeleted == %@
//   blobType ==[c] %@        extractedText contains[cd] %@        clientId IN %@
//   node.accountId == %@     SUBQUERY(nodeLabels, $l, $l.labelId IN %@).@count > 0
//
// Operators: == (or =), != (or <>), <, >, <=, >=, IN (with an array argument), CONTAINS; [c] makes
// ==, != and CONTAINS ignore case, [d] diacritics. Connectives: && (AND), || (OR), ! (NOT), and
// parentheses; TRUEPREDICATE and FALSEPREDICATE. Keywords ignore case. Operands: key paths
// (through to-one relationships), %@ (the next argument), 'strings' or "strings", numbers, nil
// (NULL), YES/NO/TRUE/FALSE, and SUBQUERY(to-many key path, $variable, predicate).@count.
//
// Arguments are values, never text spliced into SQL. The rules of comparison, which the store's
// SQL and the in-memory evaluation of unsaved objects follow alike:
//   - x == nil holds only for an absent x; x == v (v not nil) never holds for an absent x;
//     != is the negation of ==;
//   - <, >, <=, >=, CONTAINS and IN never hold when either side is absent; nil in an IN list
//     matches nothing;
//   - numbers (bools as 0 and 1) compare by value, strings byte by byte (UTF-8), dates by time,
//     binary data byte by byte, objects by identity; comparing different kinds is an error;
//   - [c] and [d] compare the texts after Unicode case folding and after removing diacritics.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/error.h"
#include "platform/store/value.h"

namespace platform {

class ManagedObject;

namespace predicate {
struct Node;
}

// One argument of a predicate format: a value, or an array for IN.
class PredicateArgument {
 public:
  template <class T>
    requires std::constructible_from<Value, T>
  PredicateArgument(T&& value) : value_(Value(std::forward<T>(value))) {}
  PredicateArgument(std::nullptr_t) {}
  PredicateArgument(std::vector<Value> list) : list_(std::move(list)), isList_(true) {}
  PredicateArgument(const std::vector<std::string>& list);
  // An object stands for its id.
  PredicateArgument(const ManagedObject& object);
  PredicateArgument(const std::shared_ptr<ManagedObject>& object);

  bool isList() const { return isList_; }
  const Value& value() const { return value_; }
  const std::vector<Value>& list() const { return list_; }

 private:
  Value value_;
  std::vector<Value> list_;
  bool isList_ = false;
};

class Predicate {
 public:
  // Parses `format`, binding each %@ to the next argument. A malformed format, a wrong number of
  // arguments or nesting deeper than 100 levels is an error (StoreErrorCode::InvalidPredicate).
  static Expected<Predicate> parse(std::string_view format, std::vector<PredicateArgument> arguments = {});

  // The predicate that every object satisfies.
  static Predicate truePredicate();

  // The predicate in format syntax with its arguments in place.
  std::string description() const;

  // Evaluates the predicate against an object in memory (following relationships through its
  // context), as a fetch does for unsaved objects. An error when the predicate does not fit the
  // object's entity.
  Expected<bool> evaluate(const ManagedObject& object) const;

  const std::shared_ptr<const predicate::Node>& root() const { return root_; }

 private:
  explicit Predicate(std::shared_ptr<const predicate::Node> root) : root_(std::move(root)) {}
  std::shared_ptr<const predicate::Node> root_;
};

}  // namespace platform
