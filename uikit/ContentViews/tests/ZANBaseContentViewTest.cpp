// The base content view and its object, and the host contract: a view is kept while the object's
// class matches it and replaced otherwise; reuse forgets the object.
#include "uikit/ContentViews/ZANBaseContentView.h"

#include <gtest/gtest.h>

#include "uikit/ContentViews/ZANTextContentView.h"
#include "uikit/ContentViews/tests/ContentViewTestSupport.h"
#include "uikit/Core/tests/KitTestSupport.h"

using platform::ui::Rect;

namespace {

TEST(ZANBaseContentView, ANewViewIsIdle) {
  auto view = ZANBaseContentView::make({0, 0, 100, 40});
  EXPECT_EQ(view->object(), nullptr);
  EXPECT_FALSE(view->isSelected());
  EXPECT_FALSE(view->isHighlighted());
  EXPECT_EQ(view->frame(), (Rect{0, 0, 100, 40}));
}

// A second update with no reuse in between replaces the stored object. prepareForReuse then clears
// both the object and the traits set on the view.
TEST(ZANBaseContentView, AnUpdateStoresTheObjectAndReuseForgetsItAndTheTraits) {
  auto view = ZANBaseContentView::make({});
  auto first = std::make_shared<ZANBaseContentViewObject>();
  auto second = std::make_shared<ZANBaseContentViewObject>();
  view->updateViewWithObject(first);
  view->updateViewWithObject(second);  // without a reuse in between
  EXPECT_EQ(view->object(), second);
  view->setAccessibilityTraits(platform::ui::kAccessibilityTraitButton);
  view->setSelected(true);
  EXPECT_TRUE(view->isSelected());
  view->prepareForReuse();
  EXPECT_EQ(view->object(), nullptr);
  EXPECT_EQ(view->accessibilityTraits(), platform::ui::kAccessibilityTraitNone);
}

// A base object is an item by default, and its kind can be changed. Its class measures nothing: no
// height and no padding.
TEST(ZANBaseContentViewObject, IsAnItemOfTheBaseViewWhichDoesNotMeasure) {
  ZANBaseContentViewObject object;
  EXPECT_EQ(object.elementKind(), kZANContentViewElementKindItem);
  object.setElementKind(kZANContentViewElementKindHeader);
  EXPECT_EQ(object.elementKind(), kZANContentViewElementKindHeader);
  EXPECT_EQ(&object.contentViewClass(), &ZANBaseContentView::viewClass());
  EXPECT_EQ(object.contentViewClass().heightForObject(object, 320), std::nullopt);
  EXPECT_EQ(object.contentViewClass().padding(), std::nullopt);
}

// The host keeps its view as long as the object's class accepts that view, and otherwise replaces
// it.
TEST(ZANContentViewHost, KeepsAViewOfTheObjectsClassAndReplacesOneOfAnother) {
  auto area = std::make_shared<platform::ui::View>(Rect{0, 0, 320, 60});
  content_view_test::Host host(area);
  auto text = ZANTextContentViewObject::objectWithTitle("Row", 0);
  auto textView = host.show(text, true);
  EXPECT_NE(dynamic_cast<ZANTextContentView*>(textView.get()), nullptr);
  EXPECT_EQ(textView->frame(), area->bounds());
  EXPECT_TRUE(textView->isSelected());

  // After a recycle, an object of the same class gets the same view back.
  host.recycle();
  EXPECT_EQ(host.show(ZANTextContentViewObject::objectWithTitle("Other", 0)), textView);  // same class: kept

  // A text view is a kind of base view, but not the other way round.
  auto base = host.show(std::make_shared<ZANBaseContentViewObject>());
  // The base class accepts a text view, so a base object is shown in the existing text view
  // instead of a new one.
  EXPECT_EQ(base, textView);
  EXPECT_EQ(host.show(text), textView);
  // Only one view is ever attached to the content area.
  EXPECT_EQ(area->subviews().size(), 1u);
}

// A base view does not pass the text class's check. The host removes it from the area and adds a
// new text view in its place.
TEST(ZANContentViewHost, ABaseViewIsReplacedForATextObject) {
  auto area = std::make_shared<platform::ui::View>(Rect{0, 0, 320, 60});
  content_view_test::Host host(area);
  auto base = host.show(std::make_shared<ZANBaseContentViewObject>());
  auto text = host.show(ZANTextContentViewObject::objectWithTitle("Row", 0));
  EXPECT_NE(base, text);
  EXPECT_EQ(base->superview(), nullptr);
  ASSERT_EQ(area->subviews().size(), 1u);
  EXPECT_EQ(area->subviews()[0], text);
}

}  // namespace
