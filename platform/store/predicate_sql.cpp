// SQL for resolved predicates. SQLite's NULL logic is made two-valued where it matters so that the
// answers equal those of predicate_eval.cpp: equality uses IS/IS NOT where an absent value may meet
// another absent value, and NOT wraps its operand in coalesce(..., 0).
#include "platform/store/internal/predicate_sql.h"

#include "platform/store/model.h"
#include "platform/store/internal/text_folding.h"

namespace platform {

// Wraps the name in double quotes and doubles any quote inside it: a"b becomes "a""b".
std::string quoteIdentifier(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// Index 3 gives temp."_vell_in_3"; the index is the list's position in SqlText::lists.
std::string temporaryListTable(std::size_t index) { return "temp.\"_vell_in_" + std::to_string(index) + "\""; }

namespace {

using namespace predicate;

// Appends SQL to out_.text and adds a Value to out_.parameters for each "?" in the same order.
// aliases_ is indexed by the resolver's scope numbers, with t0 for the root object.
class Compiler {
 public:
  Compiler(SqlText& out, std::size_t inlineListLimit) : out_(out), inlineListLimit_(inlineListLimit) {
    aliases_.push_back("t0");
  }

  void node(const ResolvedNode& node) {
    auto& text = out_.text;
    switch (node.kind) {
      case Node::Kind::True: text += "1"; return;
      case Node::Kind::False: text += "0"; return;
      case Node::Kind::And:
      case Node::Kind::Or:
        text += "(";
        for (std::size_t i = 0; i < node.children.size(); ++i) {
          if (i) text += node.kind == Node::Kind::And ? " AND " : " OR ";
          this->node(*node.children[i]);
        }
        text += ")";
        return;
      case Node::Kind::Not:
        // NOT of an unknown (NULL) stays unknown in SQL; the predicate's NOT of "no match" is a match.
        text += "(NOT coalesce(";
        // The coalesce turns an unknown result into 0 before NOT, so NOT over a comparison with
        // NULL yields 1.
        this->node(*node.children.front());
        text += ", 0))";
        return;
      case Node::Kind::Comparison: comparison(node); return;
    }
  }

 private:
  // The pk expression of the object a path reaches after its hops.
  std::string objectKey(const ResolvedPath& path) {
    const auto& alias = aliases_[static_cast<std::size_t>(path.scope)];
    // With no hops, the object is the alias row itself, identified by its _pk column.
    if (path.hops.empty()) return alias + "._pk";
    // The first hop's column holds the destination's primary key. Each further hop nests a lookup:
    // hops a, b give (SELECT "b" FROM <a's destination> WHERE _pk = t0."a").
    std::string key = alias + "." + quoteIdentifier(path.hops.front()->name);
    for (std::size_t i = 1; i < path.hops.size(); ++i)
      key = "(SELECT " + quoteIdentifier(path.hops[i]->name) + " FROM " +
            quoteIdentifier(path.hops[i - 1]->destination->name()) + " WHERE _pk = " + key + ")";
    return key;
  }

  std::string pathSql(const ResolvedPath& path) {
    // A path without a property names an object, so its value is that object's key.
    if (!path.property) return objectKey(path);
    if (path.hops.empty())
      return aliases_[static_cast<std::size_t>(path.scope)] + "." + quoteIdentifier(path.property->name);
    // A property past hops is read by a scalar subquery on the last hop's destination table, keyed
    // by the object reached.
    return "(SELECT " + quoteIdentifier(path.property->name) + " FROM " +
           quoteIdentifier(path.hops.back()->destination->name()) + " WHERE _pk = " + objectKey(path) + ")";
  }

  // Parameters are pushed in the order the text is built, which keeps them aligned with the
  // placeholders.
  std::string parameter(const Value& value) {
    out_.parameters.push_back(value);
    return "?";
  }

  std::string operandSql(const ResolvedOperand& operand) {
    switch (operand.kind) {
      case ResolvedOperand::Kind::Path: return pathSql(operand.path);
      case ResolvedOperand::Kind::Constant: return parameter(operand.constant);
      case ResolvedOperand::Kind::Count: {
        // The owner key is built before the inner scope's alias is set, so it refers to the outer
        // scopes.
        const std::string owner = objectKey(operand.path);
        const std::string alias = "s" + std::to_string(++subqueries_);
        // Resizing to innerScope + 1 clears aliases left from earlier sibling subqueries at deeper
        // positions.
        aliases_.resize(static_cast<std::size_t>(operand.innerScope) + 1);
        aliases_[static_cast<std::size_t>(operand.innerScope)] = alias;
        // Counts rows of the destination table whose inverse column points at the owner and which
        // also meet the inner condition.
        std::string sql = "(SELECT count(*) FROM " + quoteIdentifier(operand.toMany->destination->name()) + " AS " +
                          alias + " WHERE " + alias + "." + quoteIdentifier(operand.toMany->inverse->name) + " = " +
                          owner + " AND ";
        // The swap makes node() append the inner condition to sql instead of the main text;
        // swapping back restores the main text. Parameters still go to the shared list in text
        // order.
        std::swap(sql, out_.text);
        node(*operand.condition);
        std::swap(sql, out_.text);
        // Removes the alias so later paths cannot refer to this subquery's rows.
        aliases_.resize(static_cast<std::size_t>(operand.innerScope));
        return sql + ")";
      }
      case ResolvedOperand::Kind::List: break;
    }
    return "NULL";
  }

  static std::string folded(const std::string& sql, const Options& options) {
    // Example: [cd] gives kCaseInsensitive | kDiacriticInsensitive; [c] alone gives just
    // kCaseInsensitive.
    const int flags = (options.caseInsensitive ? text_folding::kCaseInsensitive : 0) |
                      (options.diacriticInsensitive ? text_folding::kDiacriticInsensitive : 0);
    return "vell_fold(" + sql + ", " + std::to_string(flags) + ")";
  }

  void comparison(const ResolvedNode& node) {
    auto left = operandSql(node.lhs);
    if (node.op == Operator::In) {
      const auto& list = node.rhs.list;
      // IN over an empty list matches nothing, so the SQL is the constant 0.
      if (list.empty()) {
        out_.text += "0";
        return;
      }
      // Lists longer than the limit are read from a temporary table instead of binding one
      // parameter per element.
      if (list.size() > inlineListLimit_) {
        out_.text += "(" + left + " IN (SELECT v FROM " + temporaryListTable(out_.lists.size()) + "))";
        // A pointer into the resolved node is kept, so the node must outlive out, and the caller
        // must fill the table with that index before running the SQL.
        out_.lists.push_back(&list);
        return;
      }
      std::string sql = "(" + left + " IN (";
      for (std::size_t i = 0; i < list.size(); ++i) sql += (i ? ",?" : "?");
      // Elements are bound in list order, matching the "?" placeholders just written.
      out_.parameters.insert(out_.parameters.end(), list.begin(), list.end());
      out_.text += sql + "))";
      return;
    }
    const bool rightAbsent = node.rhs.kind == ResolvedOperand::Kind::Constant && node.rhs.constant.isAbsent();
    const bool rightConstant = node.rhs.kind == ResolvedOperand::Kind::Constant;
    auto right = operandSql(node.rhs);
    if (node.options.any()) {
      left = folded(left, node.options);
      // A nil constant is left unfolded so the comparison stays with NULL itself.
      if (!rightAbsent) right = folded(right, node.options);
    }
    std::string sql;
    switch (node.op) {
      case Operator::Equal:
        // A present constant never equals NULL: = keeps SQLite's index use. Otherwise IS, for
        // which absent equals absent.
        sql = left + (rightConstant && !rightAbsent ? " = " : " IS ") + right;
        break;
      // IS NOT counts absent versus present as unequal and absent versus absent as equal, which
      // plain != would leave unknown.
      case Operator::NotEqual: sql = left + " IS NOT " + right; break;
      case Operator::Less: sql = left + " < " + right; break;
      case Operator::LessEqual: sql = left + " <= " + right; break;
      case Operator::Greater: sql = left + " > " + right; break;
      case Operator::GreaterEqual: sql = left + " >= " + right; break;
      // instr returns a position from 1, or 0 when the text is not found; a NULL operand yields
      // NULL, which counts as no match.
      case Operator::Contains: sql = "instr(" + left + ", " + right + ") > 0"; break;
      case Operator::In: break;
    }
    out_.text += "(" + sql + ")";
  }

  SqlText& out_;
  std::size_t inlineListLimit_;
  std::vector<std::string> aliases_;
  int subqueries_ = 0;
};

}  // namespace

// A new Compiler starts from alias t0 and no subqueries, but appends to whatever text and
// parameters out already holds.
void compilePredicateSql(const ResolvedNode& node, SqlText& out, std::size_t inlineListLimit) {
  Compiler compiler(out, inlineListLimit);
  compiler.node(node);
}

}  // namespace platform
