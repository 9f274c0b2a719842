// What the bottom sheet's tests share: content controllers (a plain view, a scroll view, a
// collection view, a view holding a named list, a web page), a delegate that dismisses the sheet on
// a cancel, and a fixture that presents.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/collection/collection_view.h"
#include "platform/ui/collection/flow_layout.h"
#include "platform/ui/webview/web_view.h"
#include "uikit/Core/ZANPrimaryScrollView.h"
#include "uikit/Dialogs/ZANBottomSheetController.h"
#include "uikit/Dialogs/tests/DialogsTestSupport.h"

namespace dialogs_test {

// Content whose view is a scroll view of `contentHeight` with coloured rows.
class ScrollingContent : public platform::ui::ViewController {
 public:
  explicit ScrollingContent(double contentHeight) : contentHeight_(contentHeight) {}
  void loadView() override {
    auto scroll = std::make_shared<platform::ui::ScrollView>(platform::ui::Rect{0, 0, 375, 400});
    scroll->setBackgroundColor(platform::ui::Color::white(1));
    scroll->setContentSize({375, contentHeight_});
    for (int row = 0; row * 56.0 < contentHeight_; ++row) {
      auto line = std::make_shared<platform::ui::View>(platform::ui::Rect{16, 12.0 + row * 56, 343, 40});
      line->setBackgroundColor(row % 2 ? platform::ui::Color::rgba(0.85, 0.9, 1) : platform::ui::Color::white(0.92));
      scroll->addSubview(line);
    }
    setView(scroll);
  }

 private:
  double contentHeight_;
};

// Content whose view is a collection view, as a collection view controller's is.
class CollectionContent : public platform::ui::ViewController {
 public:
  void loadView() override {
    auto collection = std::make_shared<platform::ui::CollectionView>(
        platform::ui::Rect{0, 0, 375, 400}, std::make_shared<platform::ui::CollectionViewFlowLayout>());
    collection->setContentSize({375, 1200});
    setView(collection);
  }
};

// Content like the kit's list screens: its view holds the list (beneath a bar), and it names the
// list as its primary scroll view; or, with `namesNone`, says it has none.
class NamingContent : public platform::ui::ViewController, public ZANPrimaryScrollViewNaming {
 public:
  explicit NamingContent(bool namesNone = false) : namesNone_(namesNone) {}
  void loadView() override {
    auto view = std::make_shared<platform::ui::View>(platform::ui::Rect{0, 0, 375, 400});
    auto bar = std::make_shared<platform::ui::View>(platform::ui::Rect{0, 0, 375, 0});
    list = std::make_shared<platform::ui::ScrollView>(platform::ui::Rect{0, 0, 375, 400});
    list->setContentSize({375, 1200});
    list->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth | platform::ui::kAutoresizingFlexibleHeight);
    view->addSubview(bar);
    view->addSubview(list);
    setView(view);
  }
  std::optional<std::shared_ptr<platform::ui::ScrollView>> namedPrimaryScrollView() const override {
    if (namesNone_) return std::shared_ptr<platform::ui::ScrollView>();
    return list;
  }
  std::shared_ptr<platform::ui::ScrollView> list;

 private:
  bool namesNone_;
};

// Content whose view is a web view showing a long page.
class WebPageContent : public platform::ui::ViewController {
 public:
  void loadView() override {
    auto page = std::make_shared<platform::ui::WebView>(platform::ui::Rect{0, 0, 375, 400});
    std::string html = "<html><body>";
    for (int line = 1; line <= 80; ++line) html += "<p>Line " + std::to_string(line) + " of the page</p>";
    page->loadHTMLString(html + "</body></html>");
    setView(page);
  }
};

class DismissingDelegate : public ZANBottomSheetControllerDelegate {
 public:
  void bottomSheetControllerDidCancel(ZANBottomSheetController& sheet) override {
    ++cancels;
    if (dismisses) sheet.presentingViewController()->dismissViewController(animated);
  }
  int cancels = 0;
  bool dismisses = true;
  bool animated = true;
};

class BottomSheetTest : public DialogsTest {
 protected:
  std::shared_ptr<ZANBottomSheetController> present(std::shared_ptr<platform::ui::ViewController> content,
                                                    const std::shared_ptr<platform::ui::ViewController>& from = nullptr) {
    auto sheet = ZANBottomSheetController::make(std::move(content));
    sheet->setDelegate(delegate);
    (from ? from : window->rootViewController())->presentViewController(sheet, true);
    return sheet;
  }
  std::shared_ptr<DismissingDelegate> delegate = std::make_shared<DismissingDelegate>();
};

}  // namespace dialogs_test
