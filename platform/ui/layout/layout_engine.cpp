// The engine's passes: which rules the tree wants now, how the solver is brought to them, and the
// frames set from the solution.
#include "platform/ui/layout/internal/layout_engine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/ui/layout/internal/view_constraint_state.h"
#include "platform/ui/view/view.h"
#include "platform/ui/window/screen.h"

namespace platform::ui {
namespace {

// Broken required rules sit in the solver just below required.
constexpr double kBrokenStrength = 999;

int depthOf(const View& view) {
  int depth = 0;
  for (auto p = view.superview(); p; p = p->superview()) ++depth;
  return depth;
}

std::string viewName(const void* view) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "View %p", view);
  return buffer;
}

}  // namespace

void LayoutEngine::update() {
  if (structureDirty_) {
    structureDirty_ = false;
    pendingConstants_.clear();
    pendingSizes_.clear();
    fullSync();
  } else {
    lightSync();
  }
  // A view whose intrinsic size follows its width (a label that wraps) is measured again once the
  // solution has given it a width; a few rounds settle it.
  for (int round = 0; solutionChanged_ && round < 3; ++round) {
    solutionChanged_ = false;
    applyFrames();
    remeasure();
  }
  if (solutionChanged_) {
    solutionChanged_ = false;
    applyFrames();
  }
}

void LayoutEngine::remeasure() {
  for (const Placed& placed : placed_)
    if (auto view = placed.view.lock()) remeasure(*view);
}

void LayoutEngine::remeasure(View& view) {
  std::vector<std::pair<RuleKey, Rule>> rules;
  intrinsicRules(view, rules);
  auto id = reinterpret_cast<std::uintptr_t>(&view);
  for (int index = 0; index < 4; ++index) {
    auto it = std::find_if(rules.begin(), rules.end(), [&](const auto& r) { return r.first.index == index; });
    if (it != rules.end())
      apply({1, id, index}, std::move(it->second));
    else
      uninstall({1, id, index});
  }
}

void LayoutEngine::fullSync() {
  std::map<RuleKey, Rule> wanted;
  std::unordered_map<std::uint64_t, std::shared_ptr<LayoutConstraint>> constraints;
  usedViews_.clear();
  usedGuides_.clear();

  // Every active constraint of the tree.
  std::vector<View*> stack{&root_};
  while (!stack.empty()) {
    View* view = stack.back();
    stack.pop_back();
    if (view->constraintState_)
      for (const auto& constraint : view->constraintState_->constraints) {
        Rule rule;
        if (!constraintRule(*constraint, rule)) continue;  // its items left the owner's tree
        wanted[{2, constraint->serial(), 0}] = std::move(rule);
        constraints[constraint->serial()] = constraint;
      }
    for (const auto& child : view->subviews()) stack.push_back(child.get());
  }

  // Every view those use: the root and translating views feed the solution with their frames,
  // the others are placed by it.
  placed_.clear();
  placedViews_.clear();
  fed_.clear();
  std::unordered_set<const void*> seen;
  std::vector<std::pair<RuleKey, Rule>> derived;
  for (std::size_t i = 0; i < usedViews_.size(); ++i) {
    std::shared_ptr<View> view = usedViews_[i];  // frameRules() may append to the list
    if (!seen.insert(view.get()).second) continue;
    if (!view->superview() || view->translatesAutoresizingMaskIntoConstraints()) {
      fed_.push_back(view);
      frameRules(*view, derived);
    } else {
      placed_.push_back({view, {}, view.get(), depthOf(*view)});
      placedViews_.insert(view.get());
      intrinsicRules(*view, derived);
    }
  }
  for (const auto& guide : usedGuides_) {
    if (!seen.insert(guide.get()).second) continue;
    auto owner = guide->owningView();
    placed_.push_back({{}, guide, guide.get(), owner ? depthOf(*owner) + 1 : 0});
  }
  std::stable_sort(placed_.begin(), placed_.end(), [](const Placed& a, const Placed& b) { return a.depth < b.depth; });
  for (auto& [key, rule] : derived) wanted[key] = std::move(rule);
  usedViews_.clear();
  usedGuides_.clear();

  // Out with what is no longer wanted, then in order: unchanged rules stay, changed constants
  // move incrementally, anything else is replaced.
  for (auto it = installed_.begin(); it != installed_.end();) {
    if (wanted.count(it->first)) {
      ++it;
      continue;
    }
    solver_.removeConstraint(it->second.id);
    solutionChanged_ = true;
    it = installed_.erase(it);
  }
  constraints_ = std::move(constraints);
  for (auto& [key, rule] : wanted) apply(key, std::move(rule));

  // Items no longer used keep no variables.
  for (auto it = variables_.begin(); it != variables_.end();) {
    if (seen.count(it->first))
      ++it;
    else
      it = variables_.erase(it);
  }
}

void LayoutEngine::lightSync() {
  std::vector<std::pair<RuleKey, Rule>> rules;
  for (const auto& weak : pendingConstants_) {
    auto constraint = weak.lock();
    if (!constraint) continue;
    RuleKey key{2, constraint->serial(), 0};
    if (!installed_.count(key)) continue;
    Rule rule;
    if (!constraintRule(*constraint, rule)) {
      structureDirty_ = true;
      continue;
    }
    apply(key, std::move(rule));
  }
  pendingConstants_.clear();

  for (const auto& weak : pendingSizes_) {
    auto view = weak.lock();
    if (view && placedViews_.count(view.get())) remeasure(*view);
  }
  pendingSizes_.clear();

  // The frames of the root and of translating views may have been set since the last pass.
  for (const auto& weak : fed_) {
    auto view = weak.lock();
    if (!view) continue;
    rules.clear();
    frameRules(*view, rules);
    for (auto& [key, rule] : rules) apply(key, std::move(rule));
  }
  usedViews_.clear();
  usedGuides_.clear();
  if (structureDirty_) update();
}

void LayoutEngine::apply(const RuleKey& key, Rule rule) {
  auto it = installed_.find(key);
  if (it != installed_.end()) {
    Installed& current = it->second;
    if (sameShape(current.rule, rule)) {
      double constant = rule.expression.constant;
      if (current.rule.expression.constant == constant) return;
      current.rule.expression.constant = constant;
      solutionChanged_ = true;
      if (solver_.setConstant(current.id, constant)) return;
      // Required, and the new constant cannot hold: the solver has dropped it.
      installed_.erase(it);
      install(key, std::move(rule));
      return;
    }
    uninstall(key);
  }
  install(key, std::move(rule));
}

void LayoutEngine::install(const RuleKey& key, Rule rule) {
  solutionChanged_ = true;
  auto id = solver_.addConstraint(rule.expression, rule.relation, rule.strength);
  bool broken = false;
  if (!id) {
    reportBroken(key);
    broken = true;
    id = solver_.addConstraint(rule.expression, rule.relation, kBrokenStrength);
    if (!id) return;  // a non-required constraint always fits; nothing else to do
  }
  installed_[key] = Installed{*id, std::move(rule), broken};
}

void LayoutEngine::uninstall(const RuleKey& key) {
  auto it = installed_.find(key);
  if (it == installed_.end()) return;
  solver_.removeConstraint(it->second.id);
  installed_.erase(it);
  solutionChanged_ = true;
}

void LayoutEngine::reportBroken(const RuleKey& key) {
  UnsatisfiableConstraintReport report;
  std::string what;
  if (key.group == 2) {
    if (auto it = constraints_.find(key.id); it != constraints_.end()) {
      report.broken = it->second;
      what = it->second->description();
    }
  } else {
    const char* kind = key.group == 1 ? "intrinsic content size" : "frame and autoresizing mask";
    what = "the " + std::string(kind) + " of " + viewName(reinterpret_cast<const void*>(key.id));
  }
  report.message = "Unable to simultaneously satisfy constraints. Will attempt to recover by breaking " + what;
  reportUnsatisfiableConstraint(report);
}

void LayoutEngine::applyFrames() {
  const double scale = std::max(Screen::main().scale(), 1.0);
  auto snap = [scale](double v) { return std::round(v * scale) / scale; };
  for (const Placed& placed : placed_) {
    auto it = variables_.find(placed.identity);
    if (it == variables_.end()) continue;
    const ItemVariables& v = it->second;
    // Edges go to the pixel grid one by one, so that views that touch keep touching.
    double x = snap(solver_.value(v.x)), y = snap(solver_.value(v.y));
    double w = std::max(snap(solver_.value(v.x) + solver_.value(v.width)) - x, 0.0);
    double h = std::max(snap(solver_.value(v.y) + solver_.value(v.height)) - y, 0.0);
    // Constants near the limits of a double can overflow; such a view keeps its frame.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h)) continue;
    if (auto guide = placed.guide.lock()) {
      guide->layoutFrame_ = Rect{x, y, w, h};
      continue;
    }
    auto view = placed.view.lock();
    if (!view) continue;
    // Bounds and centre rather than frame, so that a transformed view keeps its transform.
    Rect bounds = view->bounds();
    if (bounds.size != Size{w, h}) view->setBounds({bounds.origin, {w, h}});
    Point center{x + w / 2, y + h / 2};
    if (view->center() != center) view->setCenter(center);
  }
}

}  // namespace platform::ui
