// The stage of the account manager's and account details page's tests: the selector's stage (the
// stand-in provider with three accounts, services over them, a 320 x 480 window), extensions that
// record what the page asks and taps, and helpers for the dialogs the screens show.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SSOAuth/Interface/SSOAccountManagerExtension.h"
#include "SSOAuth/Interface/tests/SSOAccountSelectorFixture.h"
#include "uikit/ContentViews/ZANTextContentViewObject.h"
#include "uikit/Dialogs/ZANModalWindowController.h"

namespace ssoui_test {

// An extension with named rows; rows whose name is in `withoutAction` answer no action, rows whose
// name is empty are left out (no object). Everything asked and tapped goes to the shared log.
class RecordingExtension : public SSOAccountManagerExtension {
 public:
  RecordingExtension(std::string name, std::vector<std::string> rows, std::vector<std::string>& log)
      : rows(std::move(rows)), name_(std::move(name)), log_(log) {}

  std::int64_t numberOfRowsForExtensionHost(const Host&) override { return static_cast<std::int64_t>(rows.size()); }
  std::shared_ptr<ZANContentViewObject> contentViewObjectForExtensionHost(const Host&, std::int64_t row) override {
    const auto& title = rows.at(static_cast<std::size_t>(row));
    if (title.empty()) return nullptr;
    return ZANTextContentViewObject::objectWithTitle(title, {});
  }
  Action actionForExtensionHost(const Host&, std::int64_t row) override {
    const auto title = rows.at(static_cast<std::size_t>(row));
    for (const auto& name : withoutAction)
      if (name == title) return {};
    return [this, title](const std::shared_ptr<ZANContentViewObject>& object, const Host& host) {
      auto* text = dynamic_cast<ZANTextContentViewObject*>(object.get());
      const auto identity = host ? host->currentIdentity() : nullptr;
      log_.push_back(name_ + " tapped " + title + " with " + (text && text->title() ? *text->title() : "?") + " for " +
                     nameOf(identity));
    };
  }
  bool respondsToExtensionWillAppear() const override { return answersAppearance; }
  void extensionWillAppear(const Host&) override { log_.push_back(name_ + " will appear"); }
  bool respondsToExtensionWillDisappear() const override { return answersAppearance; }
  void extensionWillDisappear(const Host&) override { log_.push_back(name_ + " will disappear"); }

  std::vector<std::string> rows;
  std::vector<std::string> withoutAction;
  bool answersAppearance = false;

 private:
  std::string name_;
  std::vector<std::string>& log_;
};

// The modal dialogs on screen, oldest first.
inline std::vector<std::shared_ptr<ZANAlertView>> shownAlerts() {
  std::vector<std::shared_ptr<ZANAlertView>> alerts;
  for (const auto& modal : ZANModalWindowController::sharedController()->modalViewStack())
    if (auto alert = std::dynamic_pointer_cast<ZANAlertView>(modal)) alerts.push_back(alert);
  return alerts;
}

// The rows by section as their titles or "account", sections joined by " | ".
inline std::string rowTitles(const KRVCollectionViewModel& model) {
  std::string text;
  for (int section = 0; section < model.numberOfSections(); ++section) {
    if (section) text += " | ";
    for (int item = 0; item < model.numberOfItemsInSection(section); ++item) {
      auto object = model.itemAtIndexPath(platform::ui::IndexPath::forItem(item, section));
      if (item) text += ", ";
      if (std::dynamic_pointer_cast<SSOIdentityContentViewObject>(object)) {
        text += "account";
      } else if (auto* row = dynamic_cast<ZANTextContentViewObject*>(object.get())) {
        text += row->title().value_or("?");
      } else {
        text += "?";
      }
    }
  }
  return text;
}

class AccountScreensTest : public SelectorTest {
 protected:
  void TearDown() override {
    for (const auto& alert : shownAlerts()) alert->dismissWithCancelAction(true);
    settle();
    SelectorTest::TearDown();
  }
  std::shared_ptr<RecordingExtension> extension(std::string name, std::vector<std::string> rows) {
    return std::make_shared<RecordingExtension>(std::move(name), std::move(rows), log);
  }
  // The screen as the root of the window (made when needed).
  void showRoot(const std::shared_ptr<platform::ui::ViewController>& root) {
    if (!window_) {
      window_ = std::make_shared<platform::ui::Window>(platform::ui::Rect{0, 0, 320, 480});
      window_->makeKeyAndVisible();
    }
    window_->setRootViewController(root);
    for (int i = 0; i < 3; ++i) settle();
  }

  std::vector<std::string> log;
};

}  // namespace ssoui_test
