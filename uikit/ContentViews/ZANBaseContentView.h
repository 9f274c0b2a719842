// The simplest content view and its object: the object says only that it is an item (or what
// element kind it is given); the view stores the object and its host's selected and highlighted
// states, and draws nothing. The kit's other content views derive from the view.
//
// Main thread only. Views are made by makeView() of their class object, or make() here.
#pragma once

#include "uikit/ContentViews/ZANContentView.h"

class ZANBaseContentViewObject : public ZANContentViewObject {
 public:
  // The base content view.
  const ZANContentViewClass& contentViewClass() const override;
  std::optional<ZANContentViewElementKind> elementKind() const override { return elementKind_; }
  // Any value is stored.
  void setElementKind(ZANContentViewElementKind kind) override { elementKind_ = kind; }

 private:
  ZANContentViewElementKind elementKind_ = kZANContentViewElementKindItem;
};

class ZANBaseContentView : public ZANContentView {
 public:
  // The class object: makes base content views and measures nothing.
  static const ZANContentViewClass& viewClass();
  static std::shared_ptr<ZANBaseContentView> make(platform::ui::Rect frame);

  // Use make() or a class object's makeView(): set-up that adds subviews runs in initWithFrame(),
  // once a shared pointer holds the view.
  explicit ZANBaseContentView(platform::ui::Rect frame) : ZANContentView(frame) {}

  // The object of the last update; nothing while idle.
  const std::shared_ptr<ZANContentViewObject>& object() const { return object_; }

  // Stores the object; subclasses call this first, then read the object.
  void updateViewWithObject(const std::shared_ptr<ZANContentViewObject>& object) override;
  // Releases the object and clears the accessibility traits.
  void prepareForReuse() override;
  bool isSelected() const override { return selected_; }
  void setSelected(bool selected) override { selected_ = selected; }
  bool isHighlighted() const override { return highlighted_; }
  void setHighlighted(bool highlighted) override { highlighted_ = highlighted; }
  const ZANContentViewClass& contentViewClass() const override { return viewClass(); }

  // The set-up of a new view beyond the plain view's; subclasses call the base first. Run once by
  // the makers, right after construction.
  virtual void initWithFrame() {}

 private:
  std::shared_ptr<ZANContentViewObject> object_;
  bool selected_ = false;
  bool highlighted_ = false;
};

// Makes a content view of class V with its set-up run: what every class object's makeView uses.
template <class V>
std::shared_ptr<V> ZANMakeContentView(platform::ui::Rect frame) {
  auto view = std::make_shared<V>(frame);
  view->initWithFrame();
  return view;
}

// The class object of view class V, with the class methods of `Base` (a class object whose
// defaults V uses): makes views of class V and tells them apart.
template <class V, class Base = ZANContentViewClass>
class ZANContentViewClassFor : public Base {
 public:
  std::shared_ptr<ZANContentView> makeView(platform::ui::Rect frame) const override {
    return ZANMakeContentView<V>(frame);
  }
  bool isClassOfView(const ZANContentView& view) const override { return dynamic_cast<const V*>(&view) != nullptr; }
};
