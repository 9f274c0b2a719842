/*
 * Checks a parsed predicate tree against an entity model and produces a resolved tree for the SQL
 * compiler. Each comparison gets bound property paths, a value domain, an operator with values
 * moved to the right, and typed operands. A Resolver walks the tree recursively over a stack of
 * scopes: the root entity sits at the bottom, and count pushes a SUBQUERY variable's entity while
 * its inner predicate is resolved, so inner key paths can name that variable. Resolution stops at
 * the first problem and returns an InvalidPredicate error; resolve is the entry point.
 */
#include <string>

#include "platform/store/model.h"
#include "platform/store/internal/predicate_resolved.h"
#include "platform/store/store_error.h"

namespace platform::predicate {

namespace {

// One name-lookup level: a SUBQUERY variable and the entity that key paths starting at it walk
// from.
struct Scope {
  std::string variable;
  const EntityDescription* entity;
};

class Resolver {
 public:
  // Index 0 holds the evaluated object's entity; scopeOf reaches it only through an empty variable
  // name, so no SUBQUERY variable can stand for it.
  explicit Resolver(const EntityDescription& root) { scopes_.push_back({"", &root}); }

  // Resolves children before their parent, so flattening and double-negation removal see already
  // simplified subtrees.
  Expected<std::shared_ptr<const ResolvedNode>> node(const Node& node) {
    auto out = std::make_shared<ResolvedNode>();
    out->kind = node.kind;
    switch (node.kind) {
      case Node::Kind::True:
      case Node::Kind::False: return std::shared_ptr<const ResolvedNode>(out);
      case Node::Kind::And:
      case Node::Kind::Or:
      case Node::Kind::Not:
        for (const auto& child : node.children) {
          auto resolved = this->node(*child);
          if (!resolved) return resolved.error();
          // Flatter trees make shallower SQL: (a AND (b AND c)) is a AND b AND c.
          if (node.kind != Node::Kind::Not && (*resolved)->kind == node.kind)
            out->children.insert(out->children.end(), (*resolved)->children.begin(), (*resolved)->children.end());
          else
            out->children.push_back(std::move(*resolved));
        }
        // NOT NOT p is p: comparisons are two-valued.
        if (node.kind == Node::Kind::Not && out->children.front()->kind == Node::Kind::Not)
          return out->children.front()->children.front();
        return std::shared_ptr<const ResolvedNode>(out);
      case Node::Kind::Comparison: break;
    }
    // comparison fills out in place and reports only an error.
    if (auto error = comparison(node, *out)) return *error;
    return std::shared_ptr<const ResolvedNode>(out);
  }

 private:
  static Error invalid(const std::string& what) { return storeError(StoreErrorCode::InvalidPredicate, what); }

  // Order matters: values are moved right first, the left side fixes the domain, and the right
  // side is then checked against that domain.
  std::optional<Error> comparison(const Node& node, ResolvedNode& out) {
    const Expression* lhs = &node.lhs;
    const Expression* rhs = &node.rhs;
    Operator op = node.op;
    const auto isValue = [](const Expression& e) {
      return std::holds_alternative<Constant>(e) || std::holds_alternative<List>(e);
    };
    // Either side being a constant or a list counts as a value, so 1 == 2 is rejected, and so is
    // any comparison of a list with a constant.
    if (isValue(*lhs) && isValue(*rhs)) return invalid("A comparison needs a key path: " + describe(node));
    if (isValue(*lhs)) {
      // Values go to the right; the operator turns with them.
      if (op == Operator::In || op == Operator::Contains)
        return invalid("A value cannot stand left of " + std::string(op == Operator::In ? "IN" : "CONTAINS") + ": " +
                       describe(node));
      // Only the local pointers swap; node stays as written, so error messages show the user's
      // text. Example: 5 < age becomes age > 5.
      std::swap(lhs, rhs);
      if (op == Operator::Less) op = Operator::Greater;
      else if (op == Operator::Greater) op = Operator::Less;
      else if (op == Operator::LessEqual) op = Operator::GreaterEqual;
      else if (op == Operator::GreaterEqual) op = Operator::LessEqual;
    }
    out.op = op;
    out.options = node.options;
    // Described only for an error: the text of a long IN list costs more than resolving it.
    const auto text = [&node] { return describe(node); };

    // Left: a key path or a SUBQUERY count.
    if (const auto* subquery = std::get_if<SubqueryCount>(lhs)) {
      // count resolves the collection and the inner predicate; the right side must then be a
      // number or nil.
      if (auto error = count(*subquery, out.lhs)) return error;
      out.domain = Domain::Numeric;
      const auto* constant = std::get_if<Constant>(rhs);
      if (!constant || (!constant->value.isAbsent() && !constant->value.integer() && !constant->value.real()))
        return invalid("SUBQUERY counts compare with numbers: " + text());
      // options.any() is true when [c] or [d] was given, and neither means anything for a count.
      if (op == Operator::In || op == Operator::Contains || node.options.any())
        return invalid("SUBQUERY counts compare with ==, !=, <, >, <= or >=: " + text());
      out.rhs.kind = ResolvedOperand::Kind::Constant;
      out.rhs.constant = constant->value;
      return std::nullopt;
    }
    // A value on the left was swapped away, and a count returned above, so std::get expects the
    // left side to be a key path here.
    const auto leftPath = path(std::get<KeyPath>(*lhs));
    if (!leftPath) return leftPath.error();
    out.lhs.kind = ResolvedOperand::Kind::Path;
    out.lhs.path = *leftPath;
    // The domain follows the key path's last property, and every check below uses it.
    out.domain = domainOf(*leftPath);

    if (node.options.any() && (out.domain != Domain::String ||
                               (op != Operator::Equal && op != Operator::NotEqual && op != Operator::Contains)))
      return invalid("[c] and [d] apply to ==, != and CONTAINS on strings: " + text());
    if (op == Operator::Contains && out.domain != Domain::String) return invalid("CONTAINS applies to strings: " + text());
    if (out.domain == Domain::Object && op != Operator::Equal && op != Operator::NotEqual && op != Operator::In)
      return invalid("Objects compare with ==, != and IN only: " + text());

    // A count is only recognized on the left, and values are the only kind swapped from the left,
    // so a count on the right is rejected.
    if (std::holds_alternative<SubqueryCount>(*rhs)) return invalid("SUBQUERY must stand left of a number: " + text());
    if (const auto* keyPath = std::get_if<KeyPath>(rhs)) {
      if (op == Operator::In) return invalid("IN needs an array: " + text());
      const auto rightPath = path(*keyPath);
      if (!rightPath) return rightPath.error();
      // Two key paths must have the same domain, so a string cannot be compared with a date.
      if (domainOf(*rightPath) != out.domain) return invalid("The key paths are of different kinds: " + text());
      out.rhs.kind = ResolvedOperand::Kind::Path;
      out.rhs.path = *rightPath;
      return std::nullopt;
    }
    if (const auto* list = std::get_if<List>(rhs)) {
      if (op != Operator::In) return invalid("An array is compared with IN only: " + text());
      out.rhs.kind = ResolvedOperand::Kind::List;
      out.rhs.list.reserve(list->values.size());
      for (const auto& value : list->values) {
        // Nil elements are dropped; a list of nils only becomes empty, and the SQL compiler writes
        // an empty IN as false.
        if (value.isAbsent()) continue;  // nil matches nothing
        if (!fits(value, out.domain)) return invalid("An array element does not fit the key path: " + text());
        out.rhs.list.push_back(value);
      }
      return std::nullopt;
    }
    const auto& value = std::get<Constant>(*rhs).value;
    if (op == Operator::In) return invalid("IN needs an array: " + text());
    // Nil passes for every domain, so "key == nil" is valid whatever the key's type.
    if (!value.isAbsent() && !fits(value, out.domain)) return invalid("The value does not fit the key path: " + text());
    out.rhs.kind = ResolvedOperand::Kind::Constant;
    out.rhs.constant = value;
    return std::nullopt;
  }

  static bool fits(const Value& value, Domain domain) {
    switch (domain) {
      case Domain::Numeric: return value.isNumeric();
      case Domain::String: return value.string() != nullptr;
      case Domain::Date: return value.date() != nullptr;
      case Domain::Binary: return value.bytes() != nullptr;
      case Domain::Object: return value.object() != nullptr;
    }
    // Reached only for a domain outside the enumerators listed.
    return false;
  }

  static Domain domainOf(const ResolvedPath& path) {
    // A path with no keys is the scope's object itself, and a to-one relationship also yields an
    // object, so both compare as objects by key.
    if (!path.property || path.property->isToOne()) return Domain::Object;
    switch (path.property->attributeType) {
      case AttributeType::String: return Domain::String;
      case AttributeType::Date: return Domain::Date;
      case AttributeType::Binary: return Domain::Binary;
      // Every attribute type other than string, date and binary counts as numeric.
      default: return Domain::Numeric;
    }
  }

  // Resolves where a key path starts: the evaluated object or a SUBQUERY variable.
  Expected<int> scopeOf(const KeyPath& keyPath) const {
    // Searches from the innermost scope outward, so an inner variable hides an outer variable of
    // the same name.
    if (keyPath.variable.empty()) return 0;
    for (int i = static_cast<int>(scopes_.size()) - 1; i > 0; --i)
      if (scopes_[static_cast<std::size_t>(i)].variable == keyPath.variable) return i;
    return invalid("Unknown variable $" + keyPath.variable);
  }

  // Follows to-one relationships to the key path's last property. With `toManyLast`, the last key
  // must be a to-many relationship (a SUBQUERY's collection), returned through `toMany`.
  Expected<ResolvedPath> path(const KeyPath& keyPath, const PropertyDescription** toMany = nullptr) const {
    // Resolution starts at the entity of the scope the path names and follows one key at a time.
    auto scope = scopeOf(keyPath);
    if (!scope) return scope.error();
    ResolvedPath out;
    out.scope = *scope;
    const EntityDescription* entity = scopes_[static_cast<std::size_t>(*scope)].entity;
    for (std::size_t i = 0; i < keyPath.keys.size(); ++i) {
      const auto& key = keyPath.keys[i];
      const auto* property = entity->property(key);
      if (!property) return invalid("Entity \"" + entity->name() + "\" has no property \"" + key + "\"");
      const bool last = i + 1 == keyPath.keys.size();
      // With toMany requested, the last key must be a to-many relationship; out then holds only
      // the to-one hops leading to the collection's owner, with no property.
      if (toMany && last) {
        if (!property->isToMany()) return invalid("SUBQUERY needs a to-many relationship, not \"" + key + "\"");
        *toMany = property;
        return out;
      }
      // Outside that case, a to-many key at any position is an error.
      if (property->isToMany()) return invalid("The to-many relationship \"" + key + "\" can be used in SUBQUERY only");
      if (last) {
        out.property = property;
      } else {
        // Only a to-one relationship may be crossed; its destination becomes the entity the next
        // key is looked up in.
        if (!property->isToOne()) return invalid("\"" + key + "\" is not a relationship");
        out.hops.push_back(property);
        entity = property->destination;
      }
    }
    // Reached only when toMany was requested and the path has no keys, so there is no collection.
    if (toMany) return invalid("SUBQUERY needs a to-many relationship");
    return out;
  }

  // Fills a Count operand: the path to the collection's owner, the to-many property, and the inner
  // predicate resolved in a new scope.
  std::optional<Error> count(const SubqueryCount& subquery, ResolvedOperand& out) {
    const PropertyDescription* toMany = nullptr;
    auto owner = path(subquery.collection, &toMany);
    if (!owner) return owner.error();
    out.kind = ResolvedOperand::Kind::Count;
    out.path = *owner;
    out.toMany = toMany;
    // On success path has set toMany, so its destination is the entity the variable ranges over.
    scopes_.push_back({subquery.variable, toMany->destination});
    // The scope's index is recorded so the SQL compiler can place the subquery's table alias at
    // the same position.
    out.innerScope = static_cast<int>(scopes_.size()) - 1;
    auto condition = node(*subquery.predicate);
    // The scope is popped before the error check, so failed inner predicates also leave the stack
    // balanced for later comparisons.
    scopes_.pop_back();
    if (!condition) return condition.error();
    out.condition = std::move(*condition);
    return std::nullopt;
  }

  std::vector<Scope> scopes_;
};

}  // namespace

// Each call uses a fresh Resolver, so no scopes are shared between calls.
Expected<std::shared_ptr<const ResolvedNode>> resolve(const Node& node, const EntityDescription& entity) {
  Resolver resolver(entity);
  return resolver.node(node);
}

}  // namespace platform::predicate
