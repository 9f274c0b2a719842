// In-memory evaluation of a resolved predicate, for objects the store has not seen yet. Every rule
// here has its twin in predicate_sql.cpp.
#include <algorithm>

#include "platform/store/model.h"
#include "platform/store/internal/predicate_resolved.h"
#include "platform/store/internal/text_folding.h"
#include "platform/store/internal/value_order.h"

namespace platform::predicate {

namespace {

// One evaluation scope holds the id and property values of the object that paths in that scope
// start from. Scope 0 is the evaluated object, and each SUBQUERY variable adds a deeper scope.
struct Frame {
  const ObjectId* id;
  const std::vector<Value>* values;
};

class Evaluator {
 public:
  explicit Evaluator(RowResolver& resolver) : resolver_(resolver) {}

  // And and Or stop at the first child that settles the result, so later children, including their
  // subqueries, are never evaluated.
  bool run(const ResolvedNode& node, std::vector<Frame>& scopes) {
    switch (node.kind) {
      case Node::Kind::True: return true;
      case Node::Kind::False: return false;
      case Node::Kind::And:
        for (const auto& child : node.children)
          if (!run(*child, scopes)) return false;
        return true;
      case Node::Kind::Or:
        for (const auto& child : node.children)
          if (run(*child, scopes)) return true;
        return false;
      case Node::Kind::Not: return !run(*node.children.front(), scopes);
      case Node::Kind::Comparison: return comparison(node, scopes);
    }
    return false;
  }

 private:
  // The value at the end of a path; absent when a relationship on the way is absent or gone.
  Value pathValue(const ResolvedPath& path, const std::vector<Frame>& scopes) {
    // current owns the row reached by the latest hop, so id and values can keep pointing into it
    // after the loop. A path with no final property yields the id of the object it reaches.
    const auto& frame = scopes[static_cast<std::size_t>(path.scope)];
    std::optional<Row> current;  // the row reached by the hops so far
    const ObjectId* id = frame.id;
    const std::vector<Value>* values = frame.values;
    for (const auto* hop : path.hops) {
      const Value& link = (*values)[static_cast<std::size_t>(hop->slot)];
      if (!link.object()) return Value();
      auto next = resolver_.row(*link.object());
      if (!next) return Value();
      current = std::move(next);
      id = &current->id;
      values = &current->values;
    }
    if (!path.property) return Value(*id);
    return (*values)[static_cast<std::size_t>(path.property->slot)];
  }

  Value operandValue(const ResolvedOperand& operand, std::vector<Frame>& scopes) {
    switch (operand.kind) {
      case ResolvedOperand::Kind::Path: return pathValue(operand.path, scopes);
      case ResolvedOperand::Kind::Constant: return operand.constant;
      case ResolvedOperand::Kind::Count: {
        const Value owner = pathValue(operand.path, scopes);
        // An absent owner counts as 0 matches rather than as absent, so @count > 0 is simply false
        // for it.
        if (!owner.object()) return Value(std::int64_t{0});
        std::int64_t count = 0;
        for (const auto& row : resolver_.related(*owner.object(), *operand.toMany)) {
          // The inner scope is created on first use and overwritten for each related row.
          // Afterwards the vector is cut back to innerScope, so a sibling subquery at the same
          // level starts from the same scopes.
          scopes.resize(static_cast<std::size_t>(operand.innerScope) + 1, Frame{nullptr, nullptr});
          scopes[static_cast<std::size_t>(operand.innerScope)] = Frame{&row.id, &row.values};
          if (run(*operand.condition, scopes)) ++count;
        }
        scopes.resize(static_cast<std::size_t>(operand.innerScope));
        return Value(count);
      }
      // A list operand is read only by IN, straight from node.rhs.list, so it has no single value
      // here.
      case ResolvedOperand::Kind::List: break;
    }
    return Value();
  }

  static std::string folded(const Value& value, const Options& options) {
    return text_folding::fold(*value.string(), (options.caseInsensitive ? text_folding::kCaseInsensitive : 0) |
                                                   (options.diacriticInsensitive ? text_folding::kDiacriticInsensitive : 0));
  }

  // ==: absent equals only absent.
  static bool equalTo(const Value& a, const Value& b, const Options& options) {
    // For example, nil == nil is true and nil == 3 is false; != inverts both results.
    if (a.isAbsent() || b.isAbsent()) return a.isAbsent() && b.isAbsent();
    if (options.any()) return folded(a, options) == folded(b, options);
    return value_order::equal(a, b);
  }

  bool comparison(const ResolvedNode& node, std::vector<Frame>& scopes) {
    const Value left = operandValue(node.lhs, scopes);
    if (node.op == Operator::In) {
      // IN compares each element by plain value equality, so [c] and [d] have no effect on it.
      if (left.isAbsent()) return false;
      return std::any_of(node.rhs.list.begin(), node.rhs.list.end(),
                         [&](const Value& element) { return value_order::equal(left, element); });
    }
    const Value right = operandValue(node.rhs, scopes);
    switch (node.op) {
      case Operator::Equal: return equalTo(left, right, node.options);
      case Operator::NotEqual: return !equalTo(left, right, node.options);
      case Operator::Contains:
        if (left.isAbsent() || right.isAbsent()) return false;
        // Both sides are folded the same way before the substring search, so with [c] a key
        // holding ABC contains b.
        if (node.options.any()) return folded(left, node.options).find(folded(right, node.options)) != std::string::npos;
        return left.string()->find(*right.string()) != std::string::npos;
      default: break;
    }
    // Ordering comparisons with an absent side are false for every operator, <= and >= included.
    if (left.isAbsent() || right.isAbsent()) return false;
    const int order = value_order::compare(left, right);
    switch (node.op) {
      case Operator::Less: return order < 0;
      case Operator::LessEqual: return order <= 0;
      case Operator::Greater: return order > 0;
      case Operator::GreaterEqual: return order >= 0;
      default: return false;
    }
  }

  RowResolver& resolver_;
};

}  // namespace

bool evaluate(const ResolvedNode& node, const ObjectId& id, const std::vector<Value>& values, RowResolver& resolver) {
  // The evaluated object is scope 0, which is where paths without a variable start.
  std::vector<Frame> scopes{Frame{&id, &values}};
  Evaluator evaluator(resolver);
  return evaluator.run(node, scopes);
}

}  // namespace platform::predicate
