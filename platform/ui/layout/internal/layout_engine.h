// The layout engine of one view tree: turns the tree's active constraints, the frames of the views
// that translate their autoresizing masks, and the intrinsic sizes of the views that do not, into
// solver constraints; keeps the solver in step with them from pass to pass; and sets the frames of
// the views (and guides) that the constraints place.
//
// Main thread only. The root view of the tree owns its engine. Between passes the engine is told
// what changed: the structure (constraints activated or removed, views moved, priorities), a
// constraint's constant, or a view's intrinsic size. A pass after a structure change compares every
// rule with the solver's and changes only what differs; a pass after constant or size changes
// touches only those rules. Either way the solver works incrementally.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/ui/layout/solver.h"

namespace platform::ui {

class View;
class LayoutConstraint;
class LayoutGuide;
class LayoutItem;

class LayoutEngine {
 public:
  explicit LayoutEngine(View& root) : root_(root) {}
  LayoutEngine(const LayoutEngine&) = delete;
  LayoutEngine& operator=(const LayoutEngine&) = delete;

  void structureChanged() { structureDirty_ = true; }
  void constantChanged(const std::shared_ptr<LayoutConstraint>& constraint) { pendingConstants_.push_back(constraint); }
  void intrinsicSizeChanged(const std::shared_ptr<View>& view) { pendingSizes_.push_back(view); }

  // Brings the solver up to date and sets the frames that changed.
  void update();

 private:
  struct ItemVariables {
    ConstraintSolver::Variable x, y, width, height;
  };
  // Rules are ordered: frames of translating views first, then intrinsic sizes, then the
  // constraints in their creation order, so that a conflict breaks the latest constraint.
  struct RuleKey {
    int group;
    std::uintptr_t id;
    int index;
    bool operator<(const RuleKey& o) const {
      return group != o.group ? group < o.group : id != o.id ? id < o.id : index < o.index;
    }
  };
  struct Rule {
    ConstraintSolver::Expression expression;
    SolverRelation relation = SolverRelation::Equal;
    double strength = kSolverRequired;
  };
  struct Installed {
    ConstraintSolver::ConstraintId id;
    Rule rule;     // as wanted; a broken rule sits in the solver at 999 instead
    bool broken;
  };
  struct Placed {
    std::weak_ptr<View> view;
    std::weak_ptr<LayoutGuide> guide;
    const void* identity;
    int depth;
  };

  void fullSync();
  void lightSync();
  void applyFrames();
  // Brings the intrinsic-size rules of every placed view, or of one, up to date.
  void remeasure();
  void remeasure(View& view);

  // Rule making (layout_engine_rules.cpp). Each returns false when it cannot be made now.
  bool constraintRule(const LayoutConstraint& constraint, Rule& rule);
  bool addAttribute(Rule& rule, const LayoutItem& item, int attribute, double factor, const View& owner);
  void frameRules(View& view, std::vector<std::pair<RuleKey, Rule>>& out);
  void intrinsicRules(View& view, std::vector<std::pair<RuleKey, Rule>>& out);
  ItemVariables& variables(const void* identity);
  static void normalize(Rule& rule);
  static bool sameShape(const Rule& a, const Rule& b);

  // Solver bookkeeping (layout_engine.cpp).
  void apply(const RuleKey& key, Rule rule);
  void install(const RuleKey& key, Rule rule);
  void uninstall(const RuleKey& key);
  void reportBroken(const RuleKey& key);

  View& root_;
  ConstraintSolver solver_;
  std::unordered_map<const void*, ItemVariables> variables_;
  std::map<RuleKey, Installed> installed_;
  // The constraints behind group-2 rules, by serial, held while installed.
  std::unordered_map<std::uint64_t, std::shared_ptr<LayoutConstraint>> constraints_;
  // Views and guides used by the last full sync: those the solution places (parents first) and
  // those whose frames feed it (the root and translating views).
  std::vector<Placed> placed_;
  std::unordered_set<const View*> placedViews_;
  std::vector<std::weak_ptr<View>> fed_;
  // Items whose variables the rules being made use.
  std::vector<std::shared_ptr<View>> usedViews_;
  std::vector<std::shared_ptr<LayoutGuide>> usedGuides_;

  std::vector<std::weak_ptr<LayoutConstraint>> pendingConstants_;
  std::vector<std::weak_ptr<View>> pendingSizes_;
  bool structureDirty_ = true;
  bool solutionChanged_ = true;
};

}  // namespace platform::ui
