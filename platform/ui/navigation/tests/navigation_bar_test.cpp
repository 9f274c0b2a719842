/*
 * Checks the navigation bar's display of a stack of items, the navigation item's key-value
 * announcements, and bar button items' actions and per-state properties. Items are built by small
 * helpers and placed on a 320-wide bar. They are then changed and checked through the bar's
 * display views, its layout and a rendered picture. A recorder observer collects the key of every
 * notification in order, so the tests compare exact announcement sequences, including silence for
 * unchanged values.
 */
#include "platform/ui/navigation/navigation_bar.h"

#include <gtest/gtest.h>

#include "platform/base/exception.h"
#include "platform/base/image.h"
#include "platform/ui/navigation/bar_button_item.h"
#include "platform/ui/navigation/navigation_item.h"
#include "platform/ui/picture/picture.h"
#include "platform/ui/text/label.h"

namespace platform::ui {
namespace {

// A nullopt title leaves the item untitled.
std::shared_ptr<NavigationItem> item(std::optional<std::string> title) { return std::make_shared<NavigationItem>(title); }

// Reads a view's text only when the view is a Label. Any other view, or null, gives nullopt, so an
// expectation on the text also checks the view's kind.
std::optional<std::string> textOf(const std::shared_ptr<View>& view) {
  auto label = std::dynamic_pointer_cast<Label>(view);
  return label ? label->text() : std::nullopt;
}

std::shared_ptr<NavigationBar> makeBar() {
  // The centring and pixel checks below assume this 320-point width.
  auto bar = std::make_shared<NavigationBar>(Rect{0, 0, 320, NavigationBar::kHeight});
  return bar;
}

// Each case changes the items only after the bar holds both, which shows the bar follows later
// changes. The back title comes from the item below: its back item's title first, then its own
// title, then Back. There is no back button when the top hides it, or when the top has left items
// that do not supplement it.
TEST(NavigationBarTest, TheBackButtonNamesTheItemBelowUnlessHiddenOrReplaced) {
  struct Case {
    const char* what;
    std::function<void(NavigationItem& below, NavigationItem& top)> setUp;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"the item below's title", [](NavigationItem&, NavigationItem&) {}, "Notes"},
      {"its back item's title first",
       [](NavigationItem& below, NavigationItem&) {
         below.setBackBarButtonItem(BarButtonItem::withTitle("All", BarButtonItemStyle::Plain));
       },
       "All"},
      {"\"Back\" without a title", [](NavigationItem& below, NavigationItem&) { below.setTitle(std::nullopt); }, "Back"},
      {"hidden", [](NavigationItem&, NavigationItem& top) { top.setHidesBackButton(true); }, std::nullopt},
      {"replaced by left items",
       [](NavigationItem&, NavigationItem& top) {
         top.setLeftBarButtonItem(BarButtonItem::withSystemItem(BarButtonSystemItem::Cancel));
       },
       std::nullopt},
      {"beside left items that supplement it",
       [](NavigationItem&, NavigationItem& top) {
         top.setLeftBarButtonItem(BarButtonItem::withSystemItem(BarButtonSystemItem::Cancel));
         top.setLeftItemsSupplementBackButton(true);
       },
       "Notes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto bar = makeBar();
    auto below = item("Notes");
    auto top = item("Label");
    bar->setItems({below, top});
    c.setUp(*below, *top);  // after: the bar follows changes of its items
    EXPECT_EQ(bar->backButtonTitle(), c.expected);
    // A back button view exists exactly when a title is expected. In every case the title view
    // keeps showing the top item's title.
    EXPECT_EQ(bar->backButtonView() != nullptr, c.expected.has_value());
    EXPECT_EQ(textOf(bar->titleDisplayView()), std::optional<std::string>("Label"));
  }
}

// Covers layout order, live updates of item views, accessibility, the title view, the taller bar
// with a prompt and, last, the colours actually drawn.
TEST(NavigationBarTest, ItemsAreLaidOutLeftTitleRightAndFollowTheirChanges) {
  auto bar = makeBar();
  auto top = item("Account");
  auto done = BarButtonItem::withSystemItem(BarButtonSystemItem::Done);
  auto custom = std::make_shared<View>(Rect{0, 0, 30, 30});
  // Done is the first right item, and the second wraps a 30-point custom view. The first is placed
  // rightmost, within 8 points of the bar's edge.
  top->setRightBarButtonItems({done, BarButtonItem::withCustomView(custom)});
  bar->setItems({top});
  bar->layoutIfNeeded();
  auto doneView = bar->viewForItem(*done);
  ASSERT_NE(doneView, nullptr);
  EXPECT_EQ(textOf(doneView), std::optional<std::string>("Done"));
  // A custom view is placed directly in the bar, not wrapped.
  EXPECT_EQ(custom->superview(), bar);
  EXPECT_LE(doneView->frame().maxX(), 320 - 8);
  EXPECT_LE(custom->frame().maxX(), doneView->frame().minX()) << "the first right item is the rightmost";
  auto title = bar->titleDisplayView();
  EXPECT_NEAR(title->frame().midX(), 160, 1) << "a short title is centred on the bar";

  EXPECT_EQ(doneView->accessibilityLabel(), std::optional<std::string>("Done"));
  EXPECT_EQ(doneView->accessibilityTraits(), kAccessibilityTraitButton);
  // Changing an item's title and label shows after a layout pass. The view looked up again must
  // carry both.
  done->setTitle("Save");
  done->setAccessibilityLabel("Save the note");
  bar->layoutIfNeeded();
  EXPECT_EQ(textOf(bar->viewForItem(*done)), std::optional<std::string>("Save"));
  EXPECT_EQ(bar->viewForItem(*done)->accessibilityLabel(), std::optional<std::string>("Save the note"));
  top->setTitle("Accounts");
  // A title change shows without a layout pass. A title view then replaces the title label
  // outright.
  EXPECT_EQ(textOf(bar->titleDisplayView()), std::optional<std::string>("Accounts"));
  auto titleView = std::make_shared<View>(Rect{0, 0, 100, 20});
  top->setTitleView(titleView);
  EXPECT_EQ(bar->titleDisplayView(), titleView);

  top->setPrompt("Choose an account");
  // A prompt makes the bar ask for its taller height.
  EXPECT_EQ(bar->sizeThatFits({320, 0}).height, NavigationBar::kHeightWithPrompt);

  // The bar draws its items: dark title text in the middle, the tint's blue on the right, and only
  // the bar's pale grey at the left, where nothing stands.
  top->setTitleView(nullptr);
  top->setPrompt(std::nullopt);
  bar->layoutIfNeeded();
  // The counts below index the pixel buffer directly by view frames, which are in points.
  auto picture = pictureOfView(*bar, 1);
  ASSERT_TRUE(picture.ok());
  // Counts the pixels in an area whose first three bytes satisfy match. Pixels are four bytes
  // each, in rows of the picture's width, so pixel (x, y) starts at byte (y * width + x) * 4.
  // Example: at width 320, pixel (10, 2) starts at byte 2600.
  auto count = [&](Rect area, auto&& match) {
    int n = 0;
    const auto& px = picture->pixels();
    auto width = static_cast<int>(picture->pixelSize().width);
    for (int y = int(area.minY()); y < int(area.maxY()); ++y)
      for (int x = int(area.minX()); x < int(area.maxX()); ++x) {
        const std::uint8_t* p = &px[(static_cast<std::size_t>(y) * width + x) * 4];
        if (match(p[0], p[1], p[2])) ++n;
      }
    return n;
  };
  // Dark means every channel is below 80; blue means blue above 180 with red below 100. More than
  // 20 matching pixels counts as drawn.
  auto dark = [](int r, int g, int b) { return r < 80 && g < 80 && b < 80; };
  auto blue = [](int r, int, int b) { return b > 180 && r < 100; };
  EXPECT_GT(count(bar->titleDisplayView()->frame(), dark), 20);
  EXPECT_GT(count(bar->viewForItem(*done)->frame(), blue), 20);
  // The left 8 by 44 strip must hold no pixel with any channel below 200, so nothing but the pale
  // background.
  EXPECT_EQ(count(Rect{0, 0, 8, 44}, [](int r, int g, int b) { return r < 200 || g < 200 || b < 200; }), 0);
}

// The back action runs synchronously, once for each call to performBackAction.
TEST(NavigationBarTest, TheBackActionRunsWhenUsed) {
  auto bar = makeBar();
  int pops = 0;
  bar->setBackAction([&] { ++pops; });
  bar->performBackAction();
  EXPECT_EQ(pops, 1);
}

// Keeps only the key paths, not the change values, so tests check which keys fired and in what
// order.
class KeyRecorder : public KeyValueObserver {
 public:
  void observeValue(const std::string& keyPath, ObservableObject&, const KeyValueChange&, const void*) override {
    keys.push_back(keyPath);
  }
  std::vector<std::string> keys;
};

// A second right item replaces the first and announces rightBarButtonItem again.
// rightBarButtonItems is never announced, although both keys are observed. Unchanged lists, titles
// and labels announce nothing, and the animated flag changes nothing.
TEST(NavigationItemTest, EachSetterAnnouncesItsKeyOnceAnimatedOrNot) {
  auto navItem = item("Title");
  auto recorder = std::make_shared<KeyRecorder>();
  for (const char* key :
       {"rightBarButtonItem", "rightBarButtonItems", "leftBarButtonItems", "hidesBackButton", "title", "accessibilityLabel"})
    navItem->addObserver(recorder, key, ObservingOptions::New | ObservingOptions::Old);
  auto edit = BarButtonItem::withSystemItem(BarButtonSystemItem::Edit);
  navItem->setRightBarButtonItem(edit);
  navItem->setRightBarButtonItem(BarButtonItem::withSystemItem(BarButtonSystemItem::Save), true);
  navItem->setLeftBarButtonItems({edit}, true);
  navItem->setLeftBarButtonItems({edit});  // unchanged
  navItem->setHidesBackButton(true, true);
  navItem->setTitle("Title");  // unchanged
  navItem->setAccessibilityLabel("Heading");
  navItem->setAccessibilityLabel("Heading");  // unchanged
  EXPECT_EQ(recorder->keys, (std::vector<std::string>{"rightBarButtonItem", "rightBarButtonItem", "leftBarButtonItems",
                                                      "hidesBackButton", "accessibilityLabel"}));
  // Key-value coding reads the stored label back as a boxed string.
  EXPECT_EQ(navItem->valueForKey("accessibilityLabel"), PropertyValue("Heading"));
  // The single right item replaced the list rather than adding to it.
  EXPECT_EQ(navItem->rightBarButtonItems().size(), 1u);
  // Key-value coding reads the lists.
  auto items = navItem->valueForKey("leftBarButtonItems");
  ASSERT_NE(items.as<BarButtonItems>(), nullptr);
  EXPECT_EQ(*items.as<BarButtonItems>(), BarButtonItems{edit});
  // The single-item key boxes the list's first element as an object.
  EXPECT_EQ(navItem->valueForKey("rightBarButtonItem").objectAs<BarButtonItem>(), navItem->rightBarButtonItem());
}

// sendAction reports whether the action ran. A disabled item, or one whose target has been
// released, returns false, while an item given no target keeps running. The guarded item runs once
// and the other twice, so runs ends at 3.
TEST(BarButtonItemTest, TheActionRunsOnlyWhenEnabledAndItsTargetLives) {
  int runs = 0;
  auto count = [&](const std::shared_ptr<BarButtonItem>&) { ++runs; };
  auto target = std::make_shared<int>(0);
  auto guarded = BarButtonItem::withTitle("Post", BarButtonItemStyle::Done, target, count);
  auto alone = BarButtonItem::withTitle("Close", BarButtonItemStyle::Plain, {}, count);
  EXPECT_TRUE(guarded->sendAction());
  EXPECT_TRUE(alone->sendAction());
  guarded->setEnabled(false);
  EXPECT_FALSE(guarded->sendAction());
  guarded->setEnabled(true);
  // Dropping the last shared reference to the target stops the guarded item's action, so the item
  // does not keep its target alive.
  target.reset();
  EXPECT_FALSE(guarded->sendAction()) << "the target has gone";
  EXPECT_TRUE(alone->sendAction());
  EXPECT_EQ(runs, 3);
  EXPECT_FALSE(BarButtonItem::withCustomView(nullptr)->sendAction()) << "no action";
}

// Setting enabled to false twice announces once. image is observed but never set, so it never
// appears in the keys.
TEST(BarButtonItemTest, PropertiesAreObservable) {
  auto button = BarButtonItem::withTitle("Edit", BarButtonItemStyle::Plain);
  auto recorder = std::make_shared<KeyRecorder>();
  for (const char* key : {"customView", "enabled", "image", "title", "accessibilityLabel", "accessibilityValue"})
    button->addObserver(recorder, key, ObservingOptions::New);
  button->setCustomView(std::make_shared<View>());
  button->setEnabled(false);
  button->setEnabled(false);
  button->setTitle("Done");
  button->setAccessibilityLabel("Finish editing");
  button->setAccessibilityValue(std::nullopt);  // unchanged
  EXPECT_EQ(recorder->keys, (std::vector<std::string>{"customView", "enabled", "title", "accessibilityLabel"}));
  EXPECT_EQ(button->valueForKey("enabled"), PropertyValue(false));
}

// Attributes are kept per exact state, and images per state and metrics; nothing falls back to the
// normal state. Repeating a value or removing an unset entry announces nothing. Removing the two
// set entries announces again, which gives 4 keys in all.
TEST(BarButtonItemTest, TitleAttributesAndBackgroundImagesAreKeptPerStateAndAnnouncedOncePerChange) {
  auto button = BarButtonItem::withTitle("Edit", BarButtonItemStyle::Plain);
  auto recorder = std::make_shared<KeyRecorder>();
  for (const char* key : {"titleTextAttributes", "backgroundImage"}) button->addObserver(recorder, key, ObservingOptions::New);
  TextAttributes red;
  red.foregroundColor = Color::rgba(1, 0, 0);
  // A one-pixel image serves as the background; only its presence is checked.
  const UiImage plate(std::make_shared<const platform::Image>(
      platform::Image::fromPremultipliedRGBA({1, 1}, {0, 0, 0, 255}).value()));

  button->setTitleTextAttributes(red, kControlStateHighlighted);
  button->setTitleTextAttributes(red, kControlStateHighlighted);  // unchanged
  button->setBackgroundImage(plate, kControlStateDisabled, BarMetrics::Compact);
  button->setBackgroundImage(std::nullopt, kControlStateNormal, BarMetrics::Default);  // nothing to remove
  EXPECT_EQ(recorder->keys, (std::vector<std::string>{"titleTextAttributes", "backgroundImage"}));

  // Exactly the state (and metrics) set: the normal state lends nothing to the others.
  EXPECT_EQ(button->titleTextAttributes(kControlStateHighlighted), red);
  EXPECT_EQ(button->titleTextAttributes(kControlStateNormal), std::nullopt);
  EXPECT_TRUE(button->backgroundImage(kControlStateDisabled, BarMetrics::Compact).has_value());
  EXPECT_FALSE(button->backgroundImage(kControlStateDisabled, BarMetrics::Default).has_value());
  EXPECT_FALSE(button->backgroundImage(kControlStateNormal, BarMetrics::Compact).has_value());

  button->setTitleTextAttributes(std::nullopt, kControlStateHighlighted);
  button->setBackgroundImage(std::nullopt, kControlStateDisabled, BarMetrics::Compact);
  EXPECT_EQ(recorder->keys.size(), 4u);
  EXPECT_EQ(button->titleTextAttributes(kControlStateHighlighted), std::nullopt);
  EXPECT_FALSE(button->backgroundImage(kControlStateDisabled, BarMetrics::Compact).has_value());
  EXPECT_THROW(button->setValueForKey(PropertyValue(), "titleTextAttributes"), Exception) << "set through the setters only";
}

}  // namespace
}  // namespace platform::ui
