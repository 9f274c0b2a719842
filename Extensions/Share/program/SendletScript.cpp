#include "Extensions/Share/program/SendletScript.h"

#include <iostream>

#include "Extensions/Share/NTRComposeServiceViewController.h"
#include "platform/dispatch/run_main_loop.h"
#include "platform/ui/animation/layer_animations.h"
#include "uikit/HUD/ZANHUDMessageView.h"

namespace {

// The HUD message view in the view tree under `view`, if any.
const platform::ui::View* hudMessageView(const platform::ui::View& view) {
  for (const auto& subview : view.subviews()) {
    if (dynamic_cast<const ZANHUDMessageView*>(subview.get())) return subview.get();
    if (const auto* found = hudMessageView(*subview)) return found;
  }
  return nullptr;
}

// A HUD message is on screen and has come to rest (no animation moves it or its overlay).
bool showsHUDMessage(const platform::ui::View& window) {
  const auto* message = hudMessageView(window);
  if (!message) return false;
  for (const auto* view = message; view; view = view->superview().get()) {
    const auto* animations = platform::ui::LayerAnimations::existing(*view->layer());
    if (animations && !animations->animationKeys().empty()) return false;
  }
  return true;
}

bool settled(NTRComposeServiceViewController& sheet, const std::shared_ptr<platform::ui::ViewController>& top) {
  auto navigation = sheet.sheetNavigationController();
  return navigation->topViewController() == top && !navigation->transitionCoordinator();
}

}  // namespace

platform::Expected<std::vector<platform::ExtensionItem>> SendletRequest::inputItems() const {
  platform::ExtensionItem item;
  if (title) item.attributedTitle = platform::ui::AttributedString(*title);
  if (text) item.attributedContentText = platform::ui::AttributedString(*text);
  if (url) {
    auto parsed = platform::Url::parse(*url);
    if (!parsed) return platform::Error::withDescription("Sendlet", 1, "not a URL: " + *url);
    item.attachments.push_back(platform::ItemProvider::withURL(*parsed));
  }
  for (const auto& image : images) item.attachments.push_back(platform::ItemProvider::withFile(image));
  return std::vector<platform::ExtensionItem>{std::move(item)};
}

void SendletScript::picture(platform::ExtensionHostSession& session, const std::string& name) {
  if (!pictureFolder) return;
  std::error_code ignored;
  std::filesystem::create_directories(*pictureFolder, ignored);
  if (auto written = session.writePicture(*pictureFolder / (name + ".png")); !written)
    std::cerr << "Sendlet: picture " << name << ": " << written.error().description() << std::endl;
}

void SendletScript::play(platform::ExtensionHostSession& session) {
  auto sheet = std::dynamic_pointer_cast<NTRComposeServiceViewController>(session.controller());
  if (!sheet) return;
  // The sheet as it appears, once the shared items have loaded.
  session.runUntil([&] { return sheet->numberOfLoadingItems() == 0; });
  picture(session, "sheet");

  if (account) {
    sheet->tapConfigurationItem(0);
    auto picker = std::dynamic_pointer_cast<NTRSendletAccountPickerController>(
        sheet->sheetNavigationController()->topViewController());
    if (picker) {
      session.runUntil([&] { return settled(*sheet, picker); });
      picture(session, "account-picker");
      int row = -1;
      for (std::size_t i = 0; i < picker->accounts().size(); ++i)
        if (picker->accounts()[i]->accountName() == *account) row = static_cast<int>(i);
      if (row < 0) std::cerr << "Sendlet: no account " << *account << " to choose" << std::endl;
      else picker->tapRow(row);
      // The same account leaves the picker open: go back by hand.
      if (sheet->sheetNavigationController()->topViewController() == picker) sheet->popConfigurationViewController();
      session.runUntil([&] { return settled(*sheet, sheet->sheetNavigationController()->viewControllers().front()); });
    }
  }
  if (!labels.empty()) {
    sheet->tapConfigurationItem(1);
    auto picker = std::dynamic_pointer_cast<NTRSendletLabelPickerController>(
        sheet->sheetNavigationController()->topViewController());
    if (picker) {
      session.runUntil([&] { return settled(*sheet, picker); });
      for (const auto& name : labels) {
        int row = -1;
        for (std::size_t i = 0; i < picker->labels().size(); ++i)
          if (picker->labels()[i]->name() == name) row = static_cast<int>(i);
        if (row < 0) std::cerr << "Sendlet: no label " << name << " to tick" << std::endl;
        else picker->tapRow(row);
      }
      picture(session, "label-picker");
      sheet->popConfigurationViewController();
      session.runUntil([&] { return settled(*sheet, sheet->sheetNavigationController()->viewControllers().front()); });
    }
  }
  if (typed) {
    auto textView = sheet->textView();
    (void)textView->becomeFirstResponder();
    textView->setSelectedRange({textView->attributedText().length(), 0});
    (void)textView->insertText(*typed);
  }
  if (account || !labels.empty() || typed) picture(session, "sheet-ready");

  if (ending == Ending::Cancel) {
    sheet->cancelButton()->sendAction();
  } else if (ending == Ending::Post) {
    sheet->postButton()->sendAction();
    auto window = session.window();
    // The message may still be sliding in when the request ends: let it come to rest (briefly)
    // before its picture.
    if (session.runUntil([&] { return window && hudMessageView(*window); })) {
      (void)platform::runMainLoopUntil([&] { return showsHUDMessage(*window); }, 2);
      picture(session, "message");
    }
  }
}
