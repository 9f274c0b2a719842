// Content views: a row of a list screen is described by a small model object (the content-view
// object) and drawn by a view made for it (the content view). The object names the class of its
// view; the hosting cell makes, updates, measures and recycles the view through that class.
//
// A host uses the contract in this order: it asks the object for contentViewClass(); when the view
// it already holds is of that class (a kind-of test, isClassOfView) it keeps it, else it makes a
// new one with makeView(its content bounds) with flexible width and height; it passes its selected
// state, sends updateViewWithObject() and marks the view for layout; before a cell exists the
// class's heightForObject() (nothing: the class does not measure, height 0) gives the row height;
// when the host is recycled it sends prepareForReuse().
//
// Main thread only. Objects and views are held by std::shared_ptr; a view holds its object strongly
// until prepareForReuse. Class objects are process-wide constants.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/ui/view/view.h"

class ZANContentView;
class ZANContentViewObject;

// What a content-view object stands for in its section.
using ZANContentViewElementKind = std::uint64_t;
inline constexpr ZANContentViewElementKind kZANContentViewElementKindFooter = 1;
inline constexpr ZANContentViewElementKind kZANContentViewElementKindHeader = 2;
inline constexpr ZANContentViewElementKind kZANContentViewElementKindItem = 3;

// The class side of a content view: what a host needs before a view exists. Each view class has
// one class object; a subclass of a view has a subclass of its class object, which overrides the
// class defaults it changes.
class ZANContentViewClass {
 public:
  virtual ~ZANContentViewClass() = default;

  // A new view of this class with the frame, set up and idle.
  virtual std::shared_ptr<ZANContentView> makeView(platform::ui::Rect frame) const = 0;
  // Whether the view is of this class or a subclass of it.
  virtual bool isClassOfView(const ZANContentView& view) const = 0;
  // The height a view of this class needs to show the object at that width; nothing when the
  // class does not measure rows.
  virtual std::optional<double> heightForObject(const ZANContentViewObject& object, double width) const;
  // The padding new objects of this class's views start with; nothing when the class has none.
  virtual std::optional<platform::ui::EdgeInsets> padding() const { return std::nullopt; }
};

class ZANContentViewObject {
 public:
  virtual ~ZANContentViewObject() = default;

  // The class of the view that draws this object.
  virtual const ZANContentViewClass& contentViewClass() const = 0;
  // The element kind; nothing when the object does not tell (hosts treat it as an item).
  virtual std::optional<ZANContentViewElementKind> elementKind() const { return std::nullopt; }
  // Stores the element kind; objects that do not tell ignore it.
  virtual void setElementKind(ZANContentViewElementKind) {}
};

// A view that shows content-view objects.
class ZANContentView : public platform::ui::View {
 public:
  using View::View;

  // Shows the object. A view must not carry over state of an earlier object that this one does
  // not override.
  virtual void updateViewWithObject(const std::shared_ptr<ZANContentViewObject>& object) = 0;
  // Forgets the object before the host is reused.
  virtual void prepareForReuse() = 0;
  // States passed down from the host; each view decides what they change.
  virtual bool isSelected() const = 0;
  virtual void setSelected(bool selected) = 0;
  virtual bool isHighlighted() const = 0;
  virtual void setHighlighted(bool highlighted) = 0;
  // The view's class object (what `[self class]` answers).
  virtual const ZANContentViewClass& contentViewClass() const = 0;
};
