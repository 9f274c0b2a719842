/*
 * Shows the navigation items of a stack as a bar: a back label, bar button item views on the left
 * and right, a title view, and an optional prompt. In front of these views sits a hairline, and
 * behind them a backdrop. Every change, whether a push, pop, new items, bar style, tint or a
 * watched key on an item, goes through reload. reload removes every built view, observes the
 * current top and back items and their buttons again, and builds the views anew. layoutSubviews
 * then places them. A Watcher is registered as the observer of all those keys, and any
 * notification it gets calls reload.
 */
#include "platform/ui/navigation/navigation_bar.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/font/font.h"
#include "platform/ui/gesture/tap_gesture_recognizer.h"
#include "platform/ui/navigation/bar_button_item.h"
#include "platform/ui/navigation/navigation_item.h"
#include "platform/ui/text/label.h"
#include "platform/ui/window/interface.h"

namespace platform::ui {
namespace {

// The gap between each bar edge and the outermost view. kSpacing is the gap between neighbouring
// views.
constexpr double kBarMargin = 8;
constexpr double kSpacing = 8;
// These are the navigation item keys observed on the top and back items; a change to any of them
// rebuilds the bar.
constexpr const char* kItemKeys[] = {"title", "titleView", "prompt", "backBarButtonItem", "leftBarButtonItems",
                                     "leftBarButtonItem", "rightBarButtonItems", "rightBarButtonItem",
                                     "hidesBackButton", "leftItemsSupplementBackButton"};
// These are the bar button item keys observed on the buttons of the top and back items. They are
// the values that makeItemView and makeDrawnItemView read.
constexpr const char* kButtonKeys[] = {"title",  "image",          "landscapeImagePhone", "customView",
                                       "enabled", "tintColor",     "style",               "width",
                                       "possibleTitles", "accessibilityLabel", "accessibilityValue",
                                       "accessibilityHint"};

}  // namespace

// Lays the bar out again when a watched item changes.
class NavigationBar::Watcher final : public KeyValueObserver {
 public:
  // bar_ is a raw pointer that the bar's destructor clears first, so a notification that reaches
  // the watcher while observers are being removed does nothing.
  explicit Watcher(NavigationBar& bar) : bar_(&bar) {}
  void observeValue(const std::string&, ObservableObject&, const KeyValueChange&, const void*) override {
    if (bar_) bar_->reload();
  }
  NavigationBar* bar_;
};

// The hairline and the backdrop are made here but added as subviews only in reload, because reload
// returns early while no shared pointer owns the bar yet.
NavigationBar::NavigationBar(Rect frame) : View(frame), watcher_(std::make_shared<Watcher>(*this)) {
  setAutoresizingMask(kAutoresizingFlexibleWidth);
  hairline_ = std::make_shared<View>();
  hairline_->setBackgroundColor(Color::white(0.7));
  backdrop_ = std::make_shared<View>();
  backdrop_->setBackgroundColor(Color::white(0.97));
}

// bar_ is cleared before unregistering, so no reload can run on a bar that is being destroyed.
// Every key registered by the last watch is then removed from the same lists that watch filled.
NavigationBar::~NavigationBar() {
  watcher_->bar_ = nullptr;
  for (const auto& item : watched_)
    for (const char* key : kItemKeys) item->removeObserver(*watcher_, key);
  for (const auto& button : watchedButtons_)
    for (const char* key : kButtonKeys) button->removeObserver(*watcher_, key);
}

// Null items are dropped, so items_ never holds null and topItem and backItem can be used without
// checking.
void NavigationBar::setItems(std::vector<std::shared_ptr<NavigationItem>> items, bool) {
  std::erase(items, nullptr);
  items_ = std::move(items);
  reload();
}

void NavigationBar::pushNavigationItem(std::shared_ptr<NavigationItem> item, bool) {
  if (!item) return;
  items_.push_back(std::move(item));
  reload();
}

// An empty stack gives nullptr and leaves the bar as it is. Otherwise the bar is rebuilt for the
// new top item.
std::shared_ptr<NavigationItem> NavigationBar::popNavigationItem(bool) {
  if (items_.empty()) return nullptr;
  auto item = items_.back();
  items_.pop_back();
  reload();
  return item;
}

void NavigationBar::setBarStyle(BarStyle style) {
  barStyle_ = style;
  reload();
}

void NavigationBar::setBarTintColor(std::optional<Color> color) {
  barTintColor_ = color;
  reload();
}

// This is the text colour for labels given no colour: white on the Black style, black otherwise.
Color NavigationBar::contentColor() const { return barStyle_ == BarStyle::Black ? Color::white(1) : Color::black(); }

// There is no back title without both a top and a back item, or when the top item hides the back
// button. Left items without the supplement flag also replace it. The title then comes from the
// back item's backBarButtonItem title, then the back item's title, then "Back". For example, a
// back item titled "Inbox" with no back bar button item gives "Inbox".
std::optional<std::string> NavigationBar::backButtonTitle() const {
  auto top = topItem();
  auto back = backItem();
  if (!top || !back || top->hidesBackButton()) return std::nullopt;
  if (!top->leftBarButtonItems().empty() && !top->leftItemsSupplementBackButton()) return std::nullopt;
  if (const auto& item = back->backBarButtonItem(); item && item->title()) return *item->title();
  if (back->title()) return *back->title();
  return std::string("Back");
}

// Items are matched by address through their weak pointers, so an item that no longer exists
// matches nothing. The result is nullptr when the item has no view in either list.
std::shared_ptr<View> NavigationBar::viewForItem(const BarButtonItem& item) const {
  for (const auto* list : {&leftViews_, &rightViews_})
    for (const auto& [who, view] : *list)
      if (who.lock().get() == &item) return view;
  return nullptr;
}

// The label is sized to fit its text, so its bounds give its natural width, which the layout and
// width calculations rely on.
std::shared_ptr<Label> NavigationBar::makeLabel(const std::string& text, bool bold, std::optional<Color> color) {
  auto label = std::make_shared<Label>();
  label->setFont(bold ? Font::boldSystemFont(17) : Font::systemFont(17));
  label->setTextColor(color ? *color : contentColor());
  label->setText(text);
  label->sizeToFit();
  return label;
}

// A tap on the view runs `action`.
void NavigationBar::onTap(View& view, std::function<void()> action) {
  // The action runs only when the tap reaches the recognized state.
  auto tap = std::make_shared<TapGestureRecognizer>();
  tap->addTarget(nullptr, [action = std::move(action)](GestureRecognizer& recognizer) {
    if (recognizer.state() == kGestureRecognizerStateRecognized) action();
  });
  view.setUserInteractionEnabled(true);
  view.addGestureRecognizer(tap);
}

// The drawn view reads the item's values once. A later change to a watched key reaches the bar
// through the Watcher and rebuilds the view.
std::shared_ptr<View> NavigationBar::makeItemView(const std::shared_ptr<BarButtonItem>& item) {
  if (item->customView()) return item->customView();  // handles its own touches
  auto view = makeDrawnItemView(item);
  // Assistive technologies see a button with the item's texts (its title when it has no label).
  view->setIsAccessibilityElement(true);
  view->setAccessibilityTraits(kAccessibilityTraitButton);
  view->setAccessibilityLabel(item->accessibilityLabel() ? item->accessibilityLabel() : item->title());
  view->setAccessibilityValue(item->accessibilityValue());
  view->setAccessibilityHint(item->accessibilityHint());
  view->setAccessibilityIdentifier(item->accessibilityIdentifier());
  // The view's tap captures the item weakly, so the recognizer does not keep the item alive.
  // sendAction still decides whether the action runs.
  std::weak_ptr<BarButtonItem> weak = item;
  onTap(*view, [weak] {
    if (auto held = weak.lock()) held->sendAction();
  });
  return view;
}

std::shared_ptr<View> NavigationBar::makeDrawnItemView(const std::shared_ptr<BarButtonItem>& item) {
  // A disabled item is always drawn in grey, whatever its own tint or the bar's tint.
  Color tint = item->tintColor() ? *item->tintColor() : tintColor();
  if (!item->isEnabled()) tint = Color::white(0.6);
  // A phone in landscape shows the landscape image where the item has one.
  const auto& image = item->landscapeImagePhone() && Interface::shared().idiom() == UserInterfaceIdiom::Phone &&
                              isLandscape(Interface::shared().statusBarOrientation())
                          ? item->landscapeImagePhone()
                          : item->image();
  // An item with an image shows only the image, sized to the image; its title is not drawn.
  if (image) {
    auto view = std::make_shared<View>(Rect{{0, 0}, image->size()});
    view->layer()->setContents(image->bitmap());
    return view;
  }
  std::string title = item->title().value_or("");
  auto label = makeLabel(title, item->style() == BarButtonItemStyle::Done, tint);
  // Room for the longest title the item may show.
  double width = label->bounds().width();
  for (const auto& possible : item->possibleTitles())
    width = std::max(width, makeLabel(possible, item->style() == BarButtonItemStyle::Done, tint)->bounds().width());
  if (item->width() > 0) width = item->width();
  label->setFrame(Rect{0, 0, width, label->bounds().height()});
  return label;
}

// All earlier registrations are removed before new ones are made, so each key is observed on the
// current top and back items and their buttons, and not on items that have since left the bar.
void NavigationBar::watch() {
  for (const auto& item : watched_)
    for (const char* key : kItemKeys) item->removeObserver(*watcher_, key);
  for (const auto& button : watchedButtons_)
    for (const char* key : kButtonKeys) button->removeObserver(*watcher_, key);
  watched_.clear();
  watchedButtons_.clear();
  for (const auto& item : {topItem(), backItem()}) {
    if (!item) continue;
    watched_.push_back(item);
    for (const char* key : kItemKeys) item->addObserver(watcher_, key, ObservingOptions::None);
    for (const auto* list : {&item->leftBarButtonItems(), &item->rightBarButtonItems()})
      for (const auto& button : *list) watchedButtons_.push_back(button);
    if (item->backBarButtonItem()) watchedButtons_.push_back(item->backBarButtonItem());
  }
  for (const auto& button : watchedButtons_)
    for (const char* key : kButtonKeys) button->addObserver(watcher_, key, ObservingOptions::None);
}

void NavigationBar::reload() {
  // While the bar is being constructed no shared pointer owns it, so weak_from_this is expired and
  // nothing is built.
  if (weak_from_this().expired()) return;  // still being made: its owner sets the items next
  if (hairline_->superview().get() != this) addSubview(hairline_);
  // Index 0 keeps the backdrop behind every view added later.
  if (backdrop_->superview().get() != this) insertSubview(backdrop_, 0);
  backdrop_->setBackgroundColor(barTintColor_ ? *barTintColor_
                                              : (barStyle_ == BarStyle::Black ? Color::white(0.1) : Color::white(0.97)));
  for (const auto* view : {&backView_, &titleView_}) {
    if (*view) (*view)->removeFromSuperview();
  }
  backView_.reset();
  titleView_.reset();
  if (promptLabel_) promptLabel_->removeFromSuperview();
  promptLabel_.reset();
  for (auto* list : {&leftViews_, &rightViews_}) {
    for (const auto& [item, view] : *list) view->removeFromSuperview();
    list->clear();
  }
  // watch runs before the views are built, so the set of observed items matches the items the new
  // views come from.
  watch();

  auto top = topItem();
  if (top) {
    if (auto title = backButtonTitle()) {
      backView_ = makeLabel("\u2039 " + *title, false, tintColor());
      backView_->setIsAccessibilityElement(true);
      backView_->setAccessibilityTraits(kAccessibilityTraitButton);
      backView_->setAccessibilityLabel(*title);
      std::weak_ptr<View> weakBar = weak_from_this();
      // The tap holds the bar weakly, so the label's recognizer does not keep the bar alive.
      onTap(*backView_, [weakBar] {
        if (auto bar = weakBar.lock()) static_cast<NavigationBar&>(*bar).performBackAction();
      });
    }
    if (top->titleView())
      titleView_ = top->titleView();
    else if (top->title())
      titleView_ = makeLabel(*top->title(), true, std::nullopt);
    if (top->prompt()) {
      promptLabel_ = makeLabel(*top->prompt(), false, std::nullopt);
      promptLabel_->setFont(Font::systemFont(13));
      promptLabel_->sizeToFit();
    }
    // Each view is stored with its item, so viewForItem can find it and the layout keeps the item
    // order.
    for (const auto& item : top->leftBarButtonItems()) leftViews_.emplace_back(item, makeItemView(item));
    for (const auto& item : top->rightBarButtonItems()) rightViews_.emplace_back(item, makeItemView(item));
  }
  for (const auto* view : {&backView_, &titleView_}) {
    if (*view) addSubview(*view);
  }
  if (promptLabel_) addSubview(promptLabel_);
  for (const auto* list : {&leftViews_, &rightViews_})
    for (const auto& [item, view] : *list) addSubview(view);
  setNeedsLayout();
}

Size NavigationBar::sizeThatFits(Size size) const {
  auto top = topItem();
  // Only a top item with a prompt makes the bar the taller kHeightWithPrompt.
  return Size{size.width, top && top->prompt() ? kHeightWithPrompt : kHeight};
}

void NavigationBar::layoutSubviews() {
  Rect b = bounds();
  // Items and title are centred in a band of height kHeight at the bottom of the bounds. The
  // prompt is centred in any height above that band.
  double bandTop = b.height() - kHeight;
  double bandMid = bandTop + kHeight / 2;
  auto place = [&](const std::shared_ptr<View>& view, double x) {
    Size s = view->bounds().size;
    view->setFrame(Rect{std::round(x), std::round(bandMid - s.height / 2), s.width, s.height});
    return s.width;
  };
  double left = b.minX() + kBarMargin;
  if (backView_) left += place(backView_, left) + kSpacing;
  for (const auto& [item, view] : leftViews_) left += place(view, left) + kSpacing;
  double right = b.maxX() - kBarMargin;
  // Right items are placed from the right edge inward in list order, so the first item in the list
  // is the rightmost. For example, with maxX 320 and a view 40 wide, it spans 272 to 312.
  for (const auto& [item, view] : rightViews_) {
    right -= view->bounds().width();
    place(view, right);
    right -= kSpacing;
  }
  if (titleView_) {
    Size s = titleView_->bounds().size;
    double room = std::max(0.0, right - left);
    double width = std::min(s.width, room);
    // Centred on the bar when it fits there, else in the room between the items.
    double x = std::clamp(b.midX() - width / 2, left, std::max(left, right - width));
    titleView_->setFrame(Rect{std::round(x), std::round(bandMid - s.height / 2), width, s.height});
  }
  if (promptLabel_) {
    Size s = promptLabel_->bounds().size;
    promptLabel_->setFrame(Rect{std::round(b.midX() - s.width / 2), std::round(bandTop / 2 - s.height / 2), s.width, s.height});
  }
  hairline_->setFrame(Rect{b.minX(), b.maxY() - 0.5, b.width(), 0.5});
  // The hairline is brought to the front because reload adds item views after it, and they would
  // otherwise cover it.
  bringSubviewToFront(*hairline_);
  // The bar's colour reaches up under the status bar above it.
  double above = std::max(0.0, frame().minY());
  backdrop_->setFrame(Rect{b.minX(), b.minY() - above, b.width(), b.height() + above});
  sendSubviewToBack(*backdrop_);
}

}  // namespace platform::ui
