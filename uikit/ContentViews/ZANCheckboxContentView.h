// The checkbox row: a text row with an animated check box, 24 points square, centred vertically at
// the leading or the trailing side inside the padding. While it shows an object the view is the
// object's delegate: a change of the object's state animates the box (one run of the current
// sprite sheet on the animation clock, then the new state's sheet) or shows the new state at once.
//
// Main thread only. Made by its class object's makeView() or make(); the view owns its sprite
// view and holds the object of its last update until prepareForReuse.
#pragma once

#include <memory>

#include "components/SpritedAnimationView/PVXSpritedAnimationView.h"
#include "uikit/ContentViews/ZANBaseContentView.h"
#include "uikit/ContentViews/ZANCheckboxContentViewObject.h"
#include "uikit/ContentViews/ZANTextContentView.h"

class ZANCheckboxContentViewClass : public ZANTextContentViewClass {
 public:
  // The sheet whose first frame shows the state: "zan_sprite_check__hide" for checked (its run
  // unchecks), "zan_sprite_check__show" for unchecked, from the kit's base bundle.
  virtual std::optional<platform::ui::UiImage> checkboxSpriteSheetForChecked(bool checked) const;
  // The text row's insets with room for the box: a leading box replaces the left inset by the
  // image margin and the box's width; a trailing box adds its width and 10 to the right inset.
  EdgeInsets textInsetsFromObject(const ZANContentViewObject* object) const override;
};

class ZANCheckboxContentView : public ZANTextContentView, public ZANCheckboxContentViewDelegate {
 public:
  static const ZANCheckboxContentViewClass& viewClass();
  static std::shared_ptr<ZANCheckboxContentView> make(platform::ui::Rect frame);

  explicit ZANCheckboxContentView(platform::ui::Rect frame) : ZANTextContentView(frame) {}
  const ZANTextContentViewClass& textViewClass() const override { return viewClass(); }
  // The class object as the checkbox row's.
  virtual const ZANCheckboxContentViewClass& checkboxViewClass() const { return viewClass(); }

  const std::shared_ptr<PVXSpritedAnimationView>& checkboxView() const { return checkboxView_; }
  // The object of the last update when it is a checkbox object.
  ZANCheckboxContentViewObject* checkboxObject() const;

  // The box showing the unchecked sheet in the brand blue.
  void initWithFrame() override;
  // Becomes the object's delegate and shows its state (unanimated), identifier and colour.
  void updateViewWithObject(const std::shared_ptr<ZANContentViewObject>& object) override;
  // The object forgets this view and the view its identifier before the text row's reuse.
  void prepareForReuse() override;
  void layoutSubviews() override;

  // The box's frame in the view: at the class padding's left (leading) or right (trailing) edge,
  // centred vertically.
  platform::ui::Rect frameForCheckboxView() const;

  void checkboxObjectDidUpdateChecked(ZANCheckboxContentViewObject& object, bool checked, bool animated) override;
  // The selected trait on the view follows the state; animated, the current sheet runs once before
  // the new state's sheet shows.
  void updateCheckmarkWithChecked(bool checked, bool animated);
  void updateCheckmarkWithChecked(bool checked) { updateCheckmarkWithChecked(checked, false); }

 private:
  std::shared_ptr<PVXSpritedAnimationView> checkboxView_;
};
