// A list screen shown in a window, for the tests of the collection view controller and the editing
// controller: rows 40 points high, a model whose delegate is the screen, a screen that records the
// notices the model passes on, and the animation clock under the test's hand.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/animation/layer_animations.h"
#include "platform/ui/touch/touch_injection.h"
#include "platform/ui/window/window.h"
#include "uikit/ContentViews/ZANTextContentView.h"
#include "uikit/ContentViews/ZANTextContentViewObject.h"
#include "uikit/Core/tests/KitTestSupport.h"
#include "uikit/KorvelCollections/Screen/KRVCollectionViewController.h"
#include "uikit/KorvelCollections/Screen/KRVCollectionViewEditingController.h"
#include "uikit/KorvelCollections/KRVCollectionViewStyleController.h"

namespace korvel_test {

// A text row of kRowHeight points whatever its text and width.
inline constexpr double kRowHeight = 40;

class FixedRowClass : public ZANContentViewClass {
 public:
  std::shared_ptr<ZANContentView> makeView(platform::ui::Rect frame) const override {
    return ZANTextContentView::viewClass().makeView(frame);
  }
  bool isClassOfView(const ZANContentView& view) const override {
    return ZANTextContentView::viewClass().isClassOfView(view);
  }
  std::optional<double> heightForObject(const ZANContentViewObject&, double) const override { return kRowHeight; }
  std::optional<platform::ui::EdgeInsets> padding() const override { return ZANTextContentView::viewClass().padding(); }
};

class FixedRow : public ZANTextContentViewObject {
 public:
  const ZANContentViewClass& contentViewClass() const override {
    static const FixedRowClass instance;
    return instance;
  }
};

inline std::shared_ptr<FixedRow> row(const std::string& title) {
  return ZANTextContentViewObject::objectWithTitle<FixedRow>(title, {});
}

inline std::shared_ptr<FixedRow> headerRow(const std::string& title) {
  auto header = row(title);
  header->setElementKind(kZANContentViewElementKindHeader);
  return header;
}

// Appended piece by piece: GCC 12 warns falsely on "(" + std::to_string(...) at -O3.
inline std::string path(platform::ui::IndexPath indexPath) {
  std::string text = "(";
  text += std::to_string(indexPath.section);
  text += ',';
  text += std::to_string(indexPath.item());
  text += ')';
  return text;
}

// Records what the model tells its delegate, as "<notice> <paths>".
class RecordingScreen : public KRVCollectionViewController {
 public:
  void didDeleteItemsAtIndexPaths(KRVCollectionView&, const std::vector<IndexPath>& paths) override {
    std::string text = "didDelete";
    for (const auto& p : paths) {
      text += ' ';
      text += path(p);
    }
    notices.push_back(text);
  }
  void willMoveItemAtIndexPath(KRVCollectionView&, IndexPath from, IndexPath to) override {
    notices.push_back("willMove " + path(from) + " " + path(to));
  }
  void didMoveItemAtIndexPath(KRVCollectionView&, IndexPath from, IndexPath to) override {
    notices.push_back("didMove " + path(from) + " " + path(to));
  }
  void willBeginDraggingItemAtIndexPath(KRVCollectionView&, IndexPath p) override { notices.push_back("drag " + path(p)); }
  void didEndDraggingItemAtIndexPath(KRVCollectionView&, IndexPath p) override { notices.push_back("drop " + path(p)); }
  void willBeginSwipeToDismissItemAtIndexPath(KRVCollectionView&, IndexPath p) override {
    notices.push_back("swipe " + path(p));
  }
  void didEndSwipeToDismissItemAtIndexPath(KRVCollectionView& view, IndexPath p) override {
    KRVCollectionViewController::didEndSwipeToDismissItemAtIndexPath(view, p);
    notices.push_back("dismissed " + path(p));
  }
  void didCancelSwipeToDismissItemAtIndexPath(KRVCollectionView&, IndexPath p) override {
    notices.push_back("cancelled " + path(p));
  }
  std::vector<std::string> notices;
};

// The screen as the window's root, 320 x 480, laid out, on a manual animation clock.
struct ScreenFixture {
  explicit ScreenFixture(const std::vector<KRVSectionedElement>& elements, double width = 320) {
    kit_test::clock().useManualTime(1000);
    window = std::make_shared<platform::ui::Window>(platform::ui::Rect{0, 0, width, 480});
    screen = std::make_shared<RecordingScreen>();
    model = std::make_shared<KRVCollectionViewModel>(elements, screen);
    screen->setModel(model);
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    settle();
  }
  ~ScreenFixture() {
    window->setHidden(true);
    kit_test::clock().advance(0);
    kit_test::clock().useRealTime();
    platform::ui::LayerAnimations::uninstallChangeHook();
  }
  ScreenFixture(const ScreenFixture&) = delete;
  ScreenFixture& operator=(const ScreenFixture&) = delete;

  KRVCollectionView& view() { return *screen->collectionView(); }
  KRVCollectionViewStyleController& style() { return *view().styleController(); }
  KRVCollectionViewEditingController& editing() {
    return dynamic_cast<KRVCollectionViewEditingController&>(*view().editingController());
  }
  // Lays the window out and lets the animations run for `seconds`.
  void settle(double seconds = 0) {
    window->layoutIfNeeded();
    kit_test::wait(seconds);
    window->layoutIfNeeded();
  }
  // The centre of the row in window coordinates.
  platform::ui::Point centreOf(platform::ui::IndexPath indexPath) {
    const auto attributes = view().collectionViewLayout()->layoutAttributesForItemAtIndexPath(indexPath);
    const auto frame = attributes->frame();
    return view().convertPoint({frame.midX(), frame.midY()}, nullptr);
  }
  double at(double seconds) const { return kit_test::clock().now() + seconds; }
  void inject(const platform::ui::TouchSequence& sequence) { platform::ui::injectTouches(*window, sequence); }

  std::shared_ptr<platform::ui::Window> window;
  std::shared_ptr<RecordingScreen> screen;
  std::shared_ptr<KRVCollectionViewModel> model;
};

}  // namespace korvel_test
