// How the engine turns constraints, translated autoresizing masks and intrinsic sizes into linear
// rules over four variables per item: x, y, width and height of its frame in its superview (a
// guide's in its owning view).
//
// A constraint is measured in the bounds space of the view it is installed on (its owner): the
// owner's own left and top are 0, a view below it adds the x (or y) of every view on the way up.
// Leading and trailing are left and right: these programs lay out left to right.
#include <algorithm>
#include <cmath>

#include "platform/ui/layout/internal/layout_engine.h"
#include "platform/ui/layout/internal/view_constraint_state.h"
#include "platform/ui/view/view.h"

namespace platform::ui {
namespace {

// Which part of an item's frame an attribute reads.
enum class Part { Position, Size, Center };

struct AttributeInfo {
  bool horizontal;
  Part part;
  double sizeFactor;  // of the item's size, added to its position (1 for right, 0.5 for centre)
};

// NotAnAttribute falls through to a horizontal size with factor 0. make() never lets that reach a
// rule as a first attribute, and a missing second item is never passed here.
AttributeInfo info(LayoutAttribute a) {
  switch (a) {
    case LayoutAttribute::Left:
    case LayoutAttribute::Leading: return {true, Part::Position, 0};
    case LayoutAttribute::Right:
    case LayoutAttribute::Trailing: return {true, Part::Position, 1};
    case LayoutAttribute::CenterX: return {true, Part::Center, 0.5};
    case LayoutAttribute::Width: return {true, Part::Size, 0};
    case LayoutAttribute::Top: return {false, Part::Position, 0};
    case LayoutAttribute::Bottom: return {false, Part::Position, 1};
    case LayoutAttribute::CenterY: return {false, Part::Center, 0.5};
    case LayoutAttribute::Height: return {false, Part::Size, 0};
    case LayoutAttribute::NotAnAttribute: break;
  }
  return {true, Part::Size, 0};
}

// Equal, and any unlisted value, become SolverRelation::Equal.
SolverRelation solverRelation(LayoutRelation r) {
  switch (r) {
    case LayoutRelation::LessThanOrEqual: return SolverRelation::LessOrEqual;
    case LayoutRelation::GreaterThanOrEqual: return SolverRelation::GreaterOrEqual;
    case LayoutRelation::Equal: break;
  }
  return SolverRelation::Equal;
}

}  // namespace

// Makes four solver variables the first time an address is seen, in the order x, y, width, height.
// Once fullSync erases an item's entry, a later use gets fresh variables.
LayoutEngine::ItemVariables& LayoutEngine::variables(const void* identity) {
  auto it = variables_.find(identity);
  if (it == variables_.end()) {
    ItemVariables v{solver_.newVariable(), solver_.newVariable(), solver_.newVariable(), solver_.newVariable()};
    it = variables_.emplace(identity, v).first;
  }
  return it->second;
}

bool LayoutEngine::addAttribute(Rule& rule, const LayoutItem& item, int attribute, double factor,
                                const View& owner) {
  AttributeInfo a = info(static_cast<LayoutAttribute>(attribute));
  auto& terms = rule.expression.terms;
  std::shared_ptr<View> view = item.view();
  std::shared_ptr<LayoutGuide> guide = item.guide();
  std::shared_ptr<View> host = item.hostView();
  // An item that has gone, or has left the owner's tree, makes the caller drop the whole rule.
  if (!host) return false;
  if (!host->isDescendant(owner)) return false;

  const ItemVariables& own = variables(item.identity());
  double size = 0;
  if (a.part == Part::Size)
    size = factor;
  else
    size = factor * a.sizeFactor;
  if (size != 0) terms.push_back({a.horizontal ? own.width : own.height, size});
  // Every item touched is recorded here, so fullSync learns which views and guides need variables
  // and frame or intrinsic rules.
  if (view)
    usedViews_.push_back(view);
  else
    usedGuides_.push_back(guide);
  if (a.part == Part::Size) return true;

  // The item's position in the owner's bounds space: its own, then each view's on the way up.
  std::shared_ptr<View> step;
  // A guide's x and y are in its owning view, so its own position is added and the climb starts at
  // that view. A view's own position is added by the first step of the loop.
  if (guide) {
    terms.push_back({a.horizontal ? own.x : own.y, factor});
    step = host;
  } else {
    step = view;
  }
  // The owner's own position is never added, because its left and top are 0 in its bounds space.
  // If the item is the owner itself, the loop does not run and only a size term, if any, remains.
  while (step.get() != &owner) {
    const ItemVariables& v = variables(step.get());
    terms.push_back({a.horizontal ? v.x : v.y, factor});
    usedViews_.push_back(step);
    step = step->superview();
    if (!step) return false;
  }
  return true;
}

bool LayoutEngine::constraintRule(const LayoutConstraint& constraint, Rule& rule) {
  auto owner = constraint.owner();
  if (!owner) return false;
  rule = Rule{};
  if (!addAttribute(rule, constraint.firstItem(), int(constraint.firstAttribute()), 1.0, *owner)) return false;
  if (!constraint.secondItem().empty() && constraint.multiplier() != 0 &&
      !addAttribute(rule, constraint.secondItem(), int(constraint.secondAttribute()), -constraint.multiplier(),
                    *owner))
    return false;
  rule.expression.constant = -constraint.constant();
  rule.relation = solverRelation(constraint.relation());
  rule.strength = constraint.priority();
  // Chains that share ancestors repeat variables. With A and B both under P under the owner,
  // A.left == B.left yields A.x + P.x − B.x − P.x, and normalizing cancels P.x.
  normalize(rule);
  return true;
}

// The root is pinned to its frame. A translating view gets two rules per axis from its
// autoresizing mask: indices 0–1 for horizontal, 2–3 for vertical, all in group 0.
void LayoutEngine::frameRules(View& view, std::vector<std::pair<RuleKey, Rule>>& out) {
  const ItemVariables v = variables(&view);
  auto id = reinterpret_cast<std::uintptr_t>(&view);
  // Encodes variable = value + fraction × superLength as variable − fraction·super − value.
  auto fixed = [&](int index, ConstraintSolver::Variable variable, double value,
                   ConstraintSolver::Variable super = 0, double fraction = 0) {
    Rule rule;
    rule.expression.terms.push_back({variable, 1.0});
    if (fraction != 0) rule.expression.terms.push_back({super, -fraction});
    rule.expression.constant = -value;
    normalize(rule);
    out.push_back({{0, id, index}, std::move(rule)});
  };
  Rect f = view.frame().standardized();
  auto superview = view.superview();
  if (!superview) {
    fixed(0, v.x, f.minX());
    fixed(1, v.y, f.minY());
    fixed(2, v.width, f.width());
    fixed(3, v.height, f.height());
    return;
  }
  // The autoresizing mask as constraints: each flexible part (leading margin, length, trailing
  // margin) takes its share of a change of the superview's length in proportion to its size now,
  // as autoresizing itself spreads it; the fixed parts stay.
  usedViews_.push_back(superview);
  const ItemVariables s = variables(superview.get());
  Size superSize = superview->bounds().size;
  AutoresizingMask m = view.autoresizingMask();
  auto axis = [&](int index, ConstraintSolver::Variable position, ConstraintSolver::Variable length,
                  ConstraintSolver::Variable superLength, double origin, double size, double extent,
                  bool flexLeading, bool flexLength, bool flexTrailing) {
    // For example, take superview width 300 and a view at x 50 with width 200, with flexible width
    // and right margin. Then leading is 50 (fixed), length is 200 and trailing is 50, so total is
    // 250. fLength is 0.8 and fLeading is 0. So x stays 50 and width = −40 + 0.8·S, which is 280
    // at S = 400, and the trailing margin grows by 20.
    double leading = std::max(origin, 0.0), trailing = std::max(extent - (origin + size), 0.0);
    double len = std::max(size, 0.0);
    double total = (flexLeading ? leading : 0) + (flexLength ? len : 0) + (flexTrailing ? trailing : 0);
    int count = int(flexLeading) + int(flexLength) + int(flexTrailing);
    auto share = [&](bool flexible, double part) {
      if (!flexible) return 0.0;
      // When every flexible part measures zero, they split the change equally. count is at least 1
      // here, since only a flexible part reaches this branch.
      return total > 0 ? part / total : 1.0 / count;
    };
    double fLeading = share(flexLeading, leading), fLength = share(flexLength, len);
    // position = origin + fLeading × (S − extent). The trailing share needs no rule, because it is
    // whatever width and position leave.
    fixed(index, position, origin - fLeading * extent, superLength, fLeading);
    fixed(index + 1, length, size - fLength * extent, superLength, fLength);
  };
  axis(0, v.x, v.width, s.width, f.minX(), f.width(), superSize.width, m & kAutoresizingFlexibleLeftMargin,
       m & kAutoresizingFlexibleWidth, m & kAutoresizingFlexibleRightMargin);
  axis(2, v.y, v.height, s.height, f.minY(), f.height(), superSize.height, m & kAutoresizingFlexibleTopMargin,
       m & kAutoresizingFlexibleHeight, m & kAutoresizingFlexibleBottomMargin);
}

// Each axis with a size gets two rules: hugging (length ≤ intrinsic) and compression resistance
// (length ≥ intrinsic). A negative or non-finite size means none and adds no rules. Indices 0–1
// are horizontal and 2–3 vertical, which remeasure matches by index.
void LayoutEngine::intrinsicRules(View& view, std::vector<std::pair<RuleKey, Rule>>& out) {
  Size intrinsic = view.intrinsicContentSize();
  const ItemVariables v = variables(&view);
  auto id = reinterpret_cast<std::uintptr_t>(&view);
  auto add = [&](int index, ConstraintSolver::Variable variable, double value, SolverRelation relation,
                 LayoutPriority priority) {
    Rule rule;
    rule.expression.terms.push_back({variable, 1.0});
    rule.expression.constant = -value;
    rule.relation = relation;
    rule.strength = priority;
    out.push_back({{1, id, index}, std::move(rule)});
  };
  for (LayoutAxis axis : {LayoutAxis::Horizontal, LayoutAxis::Vertical}) {
    bool horizontal = axis == LayoutAxis::Horizontal;
    double value = horizontal ? intrinsic.width : intrinsic.height;
    if (value < 0 || !std::isfinite(value)) continue;
    int base = horizontal ? 0 : 2;
    auto variable = horizontal ? v.width : v.height;
    add(base, variable, value, SolverRelation::LessOrEqual, view.contentHuggingPriority(axis));
    add(base + 1, variable, value, SolverRelation::GreaterOrEqual, view.contentCompressionResistancePriority(axis));
  }
}

// Sorts by variable, merges duplicates and drops coefficients below 1e-12. The sorted order is
// what lets sameShape compare terms pairwise.
void LayoutEngine::normalize(Rule& rule) {
  auto& terms = rule.expression.terms;
  std::sort(terms.begin(), terms.end(), [](const auto& a, const auto& b) { return a.variable < b.variable; });
  std::size_t out = 0;
  for (std::size_t i = 0; i < terms.size(); ++i) {
    if (out > 0 && terms[out - 1].variable == terms[i].variable)
      terms[out - 1].coefficient += terms[i].coefficient;
    else
      terms[out++] = terms[i];
  }
  terms.resize(out);
  terms.erase(std::remove_if(terms.begin(), terms.end(), [](const auto& t) { return std::fabs(t.coefficient) < 1e-12; }),
              terms.end());
}

// Constants are ignored, so two rules that differ only in their constant count as the same. That
// is what lets apply pass just the new constant to the solver. Coefficients match within 1e-9.
bool LayoutEngine::sameShape(const Rule& a, const Rule& b) {
  if (a.relation != b.relation || a.strength != b.strength) return false;
  const auto& x = a.expression.terms;
  const auto& y = b.expression.terms;
  if (x.size() != y.size()) return false;
  for (std::size_t i = 0; i < x.size(); ++i)
    if (x[i].variable != y[i].variable || std::fabs(x[i].coefficient - y[i].coefficient) > 1e-9) return false;
  return true;
}

}  // namespace platform::ui
