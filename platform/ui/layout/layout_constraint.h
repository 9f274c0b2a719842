// Layout constraints: "first.attribute <relation> multiplier × second.attribute + constant" between
// views and layout guides, with a priority; and the visual format language that writes several of
// them as one picture ("H:|-(==24)-[content]-(==8)-[buttons]-(==24)-|").
//
// Main thread only. Constraints are objects with identity (std::shared_ptr). An active constraint
// is installed on the nearest common ancestor of its items, which holds it strongly; a constraint
// holds its items weakly. Every layout pass of the tree solves its active constraints and sets the
// frames of the views that do not translate their autoresizing masks (see View).
//
// A required constraint that cannot hold with the others is reported (setUnsatisfiableConstraint-
// Handler) and broken: it takes part as the strongest non-required constraint (999) instead.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/base/error.h"
#include "platform/ui/layout/layout_guide.h"
#include "platform/ui/layout/layout_types.h"

namespace platform::ui {

class View;

// A view or a layout guide, held weakly; empty for "no item".
class LayoutItem {
 public:
  LayoutItem() = default;
  template <class V, std::enable_if_t<std::is_base_of_v<View, V>, int> = 0>
  LayoutItem(const std::shared_ptr<V>& view) : view_(view), identity_(view.get()) {}
  LayoutItem(const std::shared_ptr<LayoutGuide>& guide) : guide_(guide), identity_(guide.get()) {}

  std::shared_ptr<View> view() const { return view_.lock(); }
  std::shared_ptr<LayoutGuide> guide() const { return guide_.lock(); }
  // The view whose tree the item lives in: the view itself, or the guide's owning view.
  std::shared_ptr<View> hostView() const;
  // The object's address, kept after it has gone; nullptr for no item.
  const void* identity() const { return identity_; }
  bool empty() const { return identity_ == nullptr; }
  bool operator==(const LayoutItem& other) const { return identity_ == other.identity_; }

 private:
  std::weak_ptr<View> view_;
  std::weak_ptr<LayoutGuide> guide_;
  const void* identity_ = nullptr;
};

// Error domain of visual format strings that cannot be parsed; the localized description says what
// and where.
inline constexpr const char* kLayoutFormatErrorDomain = "LayoutFormatError";

class LayoutConstraint : public std::enable_shared_from_this<LayoutConstraint> {
 public:
  // first.firstAttribute <relation> multiplier × second.secondAttribute + constant. Without a
  // second item (and NotAnAttribute as its attribute) only a width or height can be constrained:
  // "first.width <relation> constant". Attributes of different axes, a size against a position,
  // leading or trailing against left or right, or a non-finite number are programming errors.
  static std::shared_ptr<LayoutConstraint> make(LayoutItem first, LayoutAttribute firstAttribute,
                                                LayoutRelation relation, LayoutItem second,
                                                LayoutAttribute secondAttribute, double multiplier,
                                                double constant);

  // Constraints from a visual format string; views and metrics by the names the format uses. An
  // error names the problem and its place in the format; nothing is made then.
  static Expected<std::vector<std::shared_ptr<LayoutConstraint>>> constraintsWithVisualFormat(
      std::string_view format, LayoutFormatOptions options, const std::map<std::string, double>& metrics,
      const std::map<std::string, std::shared_ptr<View>>& views);

  static void activateConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints);
  static void deactivateConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints);

  const LayoutItem& firstItem() const { return first_; }
  LayoutAttribute firstAttribute() const { return firstAttribute_; }
  LayoutRelation relation() const { return relation_; }
  const LayoutItem& secondItem() const { return second_; }
  LayoutAttribute secondAttribute() const { return secondAttribute_; }
  double multiplier() const { return multiplier_; }

  // The one part that changes cheaply: the next layout pass moves the solution incrementally.
  double constant() const { return constant_; }
  void setConstant(double constant);

  LayoutPriority priority() const { return priority_; }
  // In (0, 1000]; anything else is a programming error.
  void setPriority(LayoutPriority priority);

  // Active constraints take part in layout. Activating installs the constraint on its items'
  // nearest common ancestor; items without one stay inactive and the refusal is reported on
  // standard error.
  bool isActive() const { return !owner_.expired(); }
  void setActive(bool active);
  // The view the constraint is installed on, if active.
  std::shared_ptr<View> owner() const { return owner_.lock(); }

  const std::string& identifier() const { return identifier_; }
  void setIdentifier(std::string identifier) { identifier_ = std::move(identifier); }

  // "<LayoutConstraint 0x…: View 0x….left == View 0x….left + 24 @750>", for logs.
  std::string description() const;

  // Creation order; the layout pass adds constraints to its solver in this order.
  std::uint64_t serial() const { return serial_; }

 private:
  friend class View;
  LayoutConstraint() = default;

  LayoutItem first_, second_;
  LayoutAttribute firstAttribute_ = LayoutAttribute::NotAnAttribute;
  LayoutAttribute secondAttribute_ = LayoutAttribute::NotAnAttribute;
  LayoutRelation relation_ = LayoutRelation::Equal;
  double multiplier_ = 1;
  double constant_ = 0;
  LayoutPriority priority_ = kLayoutPriorityRequired;
  std::weak_ptr<View> owner_;
  std::string identifier_;
  std::uint64_t serial_ = 0;
};

// What a layout pass tells when it breaks a constraint to go on.
struct UnsatisfiableConstraintReport {
  // The constraint broken, or nothing when it was one the view system made itself (from a view's
  // autoresizing mask, its frame or its intrinsic content size).
  std::shared_ptr<LayoutConstraint> broken;
  // "Unable to simultaneously satisfy constraints. Will attempt to recover by breaking …".
  std::string message;
};
using UnsatisfiableConstraintHandler = std::function<void(const UnsatisfiableConstraintReport&)>;

// Installs a process-wide handler and returns the previous one; an empty handler restores the
// default, which prints the message on standard error. Main thread only.
UnsatisfiableConstraintHandler setUnsatisfiableConstraintHandler(UnsatisfiableConstraintHandler handler);
// Reports through the installed handler.
void reportUnsatisfiableConstraint(const UnsatisfiableConstraintReport& report);

}  // namespace platform::ui
