// Constraint objects: making, activating, changing and describing them, and the report of
// constraints broken to go on.
#include "platform/ui/layout/layout_constraint.h"

#include <cmath>
#include <cstdio>

#include "platform/base/assert.h"
#include "platform/ui/layout/internal/view_constraint_state.h"
#include "platform/ui/view/view.h"

namespace platform::ui {
namespace {

// Starts at 1 and counts up once for each constraint made, so serials give creation order; it is a
// plain static counter with no locking, which matches the main-thread-only rule.
std::uint64_t nextSerial() {
  static std::uint64_t serial = 0;
  return ++serial;
}

// Width counts as horizontal and Height falls to the default as vertical, so make() can use this
// for its axis check on sizes too.
bool isHorizontal(LayoutAttribute a) {
  switch (a) {
    case LayoutAttribute::Left:
    case LayoutAttribute::Right:
    case LayoutAttribute::Leading:
    case LayoutAttribute::Trailing:
    case LayoutAttribute::Width:
    case LayoutAttribute::CenterX: return true;
    default: return false;
  }
}

bool isSize(LayoutAttribute a) { return a == LayoutAttribute::Width || a == LayoutAttribute::Height; }

bool isDirectional(LayoutAttribute a) { return a == LayoutAttribute::Leading || a == LayoutAttribute::Trailing; }
bool isAbsoluteSide(LayoutAttribute a) { return a == LayoutAttribute::Left || a == LayoutAttribute::Right; }

// NotAnAttribute, and any value outside the listed cases, falls through to "notAnAttribute".
const char* attributeName(LayoutAttribute a) {
  switch (a) {
    case LayoutAttribute::Left: return "left";
    case LayoutAttribute::Right: return "right";
    case LayoutAttribute::Top: return "top";
    case LayoutAttribute::Bottom: return "bottom";
    case LayoutAttribute::Leading: return "leading";
    case LayoutAttribute::Trailing: return "trailing";
    case LayoutAttribute::Width: return "width";
    case LayoutAttribute::Height: return "height";
    case LayoutAttribute::CenterX: return "centerX";
    case LayoutAttribute::CenterY: return "centerY";
    case LayoutAttribute::NotAnAttribute: break;
  }
  return "notAnAttribute";
}

// A guide with an identifier is shown by that identifier in quotes. Anything else is shown as its
// kind and kept address. A guide that has gone yields no guide(), so it prints as "View" with its
// old address.
std::string itemName(const LayoutItem& item) {
  char buffer[64];
  if (auto guide = item.guide(); guide && !guide->identifier().empty())
    return "'" + guide->identifier() + "'";
  std::snprintf(buffer, sizeof buffer, "%s %p", item.guide() ? "LayoutGuide" : "View", item.identity());
  return buffer;
}

// A function-local static, so the handler exists from the first call whatever the order of static
// initialisation. It starts empty, which means the default output on standard error.
UnsatisfiableConstraintHandler& handlerSlot() {
  static UnsatisfiableConstraintHandler handler;
  return handler;
}

}  // namespace

// The view first, then the guide's owning view. nullptr once the item itself has gone.
std::shared_ptr<View> LayoutItem::hostView() const {
  if (auto view = view_.lock()) return view;
  if (auto guide = guide_.lock()) return guide->owningView();
  return nullptr;
}

std::shared_ptr<LayoutConstraint> LayoutConstraint::make(LayoutItem first, LayoutAttribute firstAttribute,
                                                         LayoutRelation relation, LayoutItem second,
                                                         LayoutAttribute secondAttribute, double multiplier,
                                                         double constant) {
  PLATFORM_ASSERT(!first.empty() && firstAttribute != LayoutAttribute::NotAnAttribute,
                  "a constraint needs a first item and attribute");
  PLATFORM_ASSERT(std::isfinite(multiplier) && std::isfinite(constant), "a constraint's numbers must be finite");
  bool hasSecond = !second.empty() && secondAttribute != LayoutAttribute::NotAnAttribute;
  PLATFORM_ASSERT(hasSecond || (second.empty() && secondAttribute == LayoutAttribute::NotAnAttribute),
                  "a second item needs an attribute, and an attribute a second item");
  // A multiplier of 0 drops the second term when the rule is built, which leaves "first ==
  // constant". So this case gets the same size-only check as having no second item.
  if (!hasSecond || multiplier == 0)
    PLATFORM_ASSERT(isSize(firstAttribute), "only a width or height can equal a constant");
  if (hasSecond) {
    // The second clause lets width relate to height, as in width == 2 × height. Without it, the
    // horizontal test alone would refuse that pair.
    PLATFORM_ASSERT(isHorizontal(firstAttribute) == isHorizontal(secondAttribute) ||
                        (isSize(firstAttribute) && isSize(secondAttribute)),
                    "a constraint cannot relate attributes of different axes");
    PLATFORM_ASSERT(isSize(firstAttribute) == isSize(secondAttribute), "a constraint cannot relate a size to a position");
    PLATFORM_ASSERT(!(isDirectional(firstAttribute) && isAbsoluteSide(secondAttribute)) &&
                        !(isAbsoluteSide(firstAttribute) && isDirectional(secondAttribute)),
                    "a constraint cannot relate leading or trailing to left or right");
  }
  // The constructor is private, so std::make_shared cannot reach it.
  std::shared_ptr<LayoutConstraint> c(new LayoutConstraint);
  c->first_ = std::move(first);
  c->firstAttribute_ = firstAttribute;
  c->relation_ = relation;
  if (hasSecond) {
    c->second_ = std::move(second);
    c->secondAttribute_ = secondAttribute;
  }
  c->multiplier_ = multiplier;
  c->constant_ = constant;
  c->serial_ = nextSerial();
  return c;
}

void LayoutConstraint::activateConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints) {
  for (const auto& c : constraints) c->setActive(true);
}

void LayoutConstraint::deactivateConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints) {
  for (const auto& c : constraints) c->setActive(false);
}

// Does nothing when the state already matches. Deactivating hands the constraint back to its owner
// for removal.
void LayoutConstraint::setActive(bool active) {
  if (active == isActive()) return;
  if (!active) {
    owner()->removeConstraint(shared_from_this());
    return;
  }
  auto a = first_.hostView();
  auto b = second_.empty() ? a : second_.hostView();
  // Walks up from the first item's host and takes the first view that the second item's host
  // descends from. With no second item, both searches start from the same host.
  std::shared_ptr<View> common;
  if (a && b)
    for (auto p = a; p; p = p->superview())
      if (b->isDescendant(*p)) {
        common = p;
        break;
      }
  // An item that has gone, or items in separate trees, leave the constraint inactive.
  if (!common) {
    std::fprintf(stderr, "Unable to activate %s: its items have no common ancestor.\n", description().c_str());
    return;
  }
  common->addConstraint(shared_from_this());
}

// Only the constant changes, so the tree root's engine, made here if missing, is told of just this
// constraint. This lets the next pass move the solution incrementally instead of rebuilding it. An
// inactive constraint only stores the value.
void LayoutConstraint::setConstant(double constant) {
  PLATFORM_ASSERT(std::isfinite(constant), "a constraint's constant must be finite");
  if (constant == constant_) return;
  constant_ = constant;
  auto owner = this->owner();
  if (!owner) return;
  View& root = owner->treeRoot();
  auto& engine = root.constraintState().engine;
  if (!engine) engine = std::make_unique<LayoutEngine>(root);
  engine->constantChanged(shared_from_this());
  root.treeNeedsLayout();
}

// Priority is the rule's strength, and the engine's sameShape compares strength. A change
// therefore goes through a structural update rather than an incremental one.
void LayoutConstraint::setPriority(LayoutPriority priority) {
  PLATFORM_ASSERT(priority > 0 && priority <= kLayoutPriorityRequired, "a priority lies in (0, 1000]");
  if (priority == priority_) return;
  priority_ = priority;
  if (auto owner = this->owner()) owner->constraintStructureChanged();
}

std::string LayoutConstraint::description() const {
  std::string text;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "<LayoutConstraint %p", static_cast<const void*>(this));
  text = buffer;
  if (!identifier_.empty()) text += " '" + identifier_ + "'";
  text += ": " + itemName(first_) + "." + attributeName(firstAttribute_);
  // Any relation other than Equal or LessThanOrEqual prints as " >= ".
  text += relation_ == LayoutRelation::Equal ? " == " : relation_ == LayoutRelation::LessThanOrEqual ? " <= " : " >= ";
  bool term = false;
  if (!second_.empty()) {
    if (multiplier_ != 1) {
      std::snprintf(buffer, sizeof buffer, "%g*", multiplier_);
      text += buffer;
    }
    text += itemName(second_) + "." + attributeName(secondAttribute_);
    term = true;
  }
  // The constant is printed only when there is no second term, or when it is non-zero. Its sign
  // becomes the operator: a term with constant -8 gives " - 8", and no term with constant 40 gives
  // "40".
  if (!term || constant_ != 0) {
    std::snprintf(buffer, sizeof buffer, term ? (constant_ < 0 ? " - %g" : " + %g") : "%g", term ? std::fabs(constant_) : constant_);
    text += buffer;
  }
  // A required priority is left out, so only weaker ones show "@750".
  if (priority_ != kLayoutPriorityRequired) {
    std::snprintf(buffer, sizeof buffer, " @%g", double(priority_));
    text += buffer;
  }
  return text + ">";
}

// Moving out of the slot and then assigning the new handler returns the old one, so a caller can
// restore it later.
UnsatisfiableConstraintHandler setUnsatisfiableConstraintHandler(UnsatisfiableConstraintHandler handler) {
  UnsatisfiableConstraintHandler previous = std::move(handlerSlot());
  handlerSlot() = std::move(handler);
  return previous;
}

// An empty handler falls back to printing the message.
void reportUnsatisfiableConstraint(const UnsatisfiableConstraintReport& report) {
  if (const auto& handler = handlerSlot()) {
    handler(report);
    return;
  }
  std::fprintf(stderr, "%s\n", report.message.c_str());
}

}  // namespace platform::ui
