// A predicate bound to an entity: key paths resolved to properties, arguments checked against the
// properties' types. Both the SQL compiler and the in-memory evaluation work on this form, so they
// read the same tree. Internal to the store.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/base/error.h"
#include "platform/store/internal/predicate_ast.h"
#include "platform/store/internal/row.h"

namespace platform {

class EntityDescription;
struct PropertyDescription;

namespace predicate {

enum class Domain { Numeric, String, Date, Binary, Object };

struct ResolvedPath {
  int scope = 0;  // 0: the evaluated object; n > 0: the object bound by the n-th enclosing SUBQUERY
  std::vector<const PropertyDescription*> hops;   // to-one relationships followed in order
  const PropertyDescription* property = nullptr;  // the stored property read last; nullptr: the object
};

struct ResolvedNode;

struct ResolvedOperand {
  enum class Kind { Path, Constant, List, Count };
  Kind kind = Kind::Constant;
  ResolvedPath path;  // Path; for Count: the path to the collection's owner (no property)
  Value constant;
  std::vector<Value> list;  // present values only
  // Count: the to-many relationship, the scope its objects are bound to, and the condition.
  const PropertyDescription* toMany = nullptr;
  int innerScope = 0;
  std::shared_ptr<const ResolvedNode> condition;
};

struct ResolvedNode {
  Node::Kind kind = Node::Kind::True;
  std::vector<std::shared_ptr<const ResolvedNode>> children;
  ResolvedOperand lhs;  // Path or Count
  Operator op = Operator::Equal;
  Options options;
  ResolvedOperand rhs;  // Path, Constant or List
  Domain domain = Domain::Numeric;
};

Expected<std::shared_ptr<const ResolvedNode>> resolve(const Node& node, const EntityDescription& entity);

// What evaluation needs beyond the object itself: other rows, by id and through to-many
// relationships, as the evaluating context sees them.
class RowResolver {
 public:
  virtual ~RowResolver() = default;
  virtual std::optional<Row> row(const ObjectId& id) = 0;
  virtual std::vector<Row> related(const ObjectId& owner, const PropertyDescription& toMany) = 0;
};

bool evaluate(const ResolvedNode& node, const ObjectId& id, const std::vector<Value>& values, RowResolver& resolver);

}  // namespace predicate
}  // namespace platform
