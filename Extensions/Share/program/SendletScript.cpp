#include "Extensions/Share/program/SendletScript.h"

#include <iostream>

#include "Extensions/Share/NTRComposeServiceViewController.h"
#include "platform/dispatch/run_main_loop.h"
#include "platform/ext/host/type_identifiers.h"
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

// The names the sheet offers, for a message: "a, b" or "none".
template <typename Items, typename Name>
std::string offered(const Items& items, Name name) {
  std::string list;
  for (const auto& item : items) {
    if (!list.empty()) list += ", ";
    list += name(item);
  }
  return list.empty() ? "none" : list;
}

// A file offered as an image: under its own image type when its name gives one, else as an image of
// no particular format, and as a file URL.
std::shared_ptr<platform::ItemProvider> imageFileProvider(const std::filesystem::path& file) {
  auto provider = std::make_shared<platform::ItemProvider>();
  const auto url = platform::Url::fileUrl(file);
  auto loader = [url] { return platform::Expected<platform::ProvidedItem>(platform::ProvidedItem{url}); };
  auto type = platform::typeIdentifierForFile(file);
  if (!platform::typeConformsTo(type, platform::kTypeIdentifierImage)) type = platform::kTypeIdentifierImage;
  provider->registerItem(type, loader);
  provider->registerItem(platform::kTypeIdentifierFileURL, loader);
  return provider;
}

}  // namespace

platform::Expected<std::vector<platform::ExtensionItem>> SendletRequest::inputItems() {
  platform::ExtensionItem item;
  if (title) item.attributedTitle = platform::ui::AttributedString(*title);
  if (text) item.attributedContentText = platform::ui::AttributedString(*text);
  if (url) {
    auto parsed = platform::Url::parse(*url);
    if (!parsed || !parsed->hasScheme()) return platform::Error::withDescription("Sendlet", 1, "--url " + *url + ": not a URL");
    item.attachments.push_back(platform::ItemProvider::withURL(*parsed));
  }
  imageProviders_.clear();
  for (const auto& image : images) {
    auto provider = imageFileProvider(image);
    imageProviders_.emplace_back(provider, image);
    item.attachments.push_back(std::move(provider));
  }
  return std::vector<platform::ExtensionItem>{std::move(item)};
}

std::optional<std::filesystem::path> SendletRequest::imageOf(const std::shared_ptr<platform::ItemProvider>& provider) const {
  for (const auto& [offered, file] : imageProviders_)
    if (offered == provider) return file;
  return std::nullopt;
}

void SendletScript::picture(platform::ExtensionHostSession& session, const std::string& name) {
  // The folder was made and checked before the host started.
  if (!pictureFolder) return;
  if (auto written = session.writePicture(*pictureFolder / (name + ".png")); !written)
    std::cerr << "Sendlet: picture " << name << ": " << written.error().description() << std::endl;
}

void SendletScript::refuse(const std::string& problem) {
  std::cerr << "Sendlet: " << problem << "; nothing is saved" << std::endl;
  refused_ = true;
  sheet_->cancelButton()->sendAction();
}

bool SendletScript::chooseAccount(platform::ExtensionHostSession& session) {
  if (!account) return true;
  const auto& accounts = sheet_->accounts();
  int row = -1;
  for (std::size_t i = 0; i < accounts.size(); ++i)
    if (accounts[i]->accountName() == *account) row = static_cast<int>(i);
  if (row < 0) {
    refuse("--account " + *account + ": no such account to choose (the sheet offers: " +
           offered(accounts, [](const auto& a) { return a->accountName().value_or("?"); }) + ")");
    return false;
  }
  sheet_->tapConfigurationItem(0);
  auto picker = std::dynamic_pointer_cast<NTRSendletAccountPickerController>(
      sheet_->sheetNavigationController()->topViewController());
  if (!picker) {
    refuse("--account " + *account + ": the sheet shows no account picker");
    return false;
  }
  session.runUntil([&] { return settled(*sheet_, picker); });
  picture(session, "account-picker");
  picker->tapRow(row);
  // The same account leaves the picker open: go back by hand.
  if (sheet_->sheetNavigationController()->topViewController() == picker) sheet_->popConfigurationViewController();
  session.runUntil([&] { return settled(*sheet_, sheet_->sheetNavigationController()->viewControllers().front()); });
  return true;
}

bool SendletScript::tickLabels(platform::ExtensionHostSession& session) {
  if (labels.empty()) return true;
  // Every label is checked before any is ticked: the sheet lists the chosen account's labels.
  const auto& known = sheet_->labels();
  for (const auto& name : labels) {
    bool found = false;
    for (const auto& label : known) found = found || label->name() == name;
    if (!found) {
      refuse("--label " + name + ": no such label to tick (the sheet offers: " +
             offered(known, [](const auto& l) { return l->name().value_or("?"); }) + ")");
      return false;
    }
  }
  sheet_->tapConfigurationItem(1);
  auto picker = std::dynamic_pointer_cast<NTRSendletLabelPickerController>(
      sheet_->sheetNavigationController()->topViewController());
  if (!picker) {
    refuse("--label " + labels.front() + ": the sheet shows no label picker");
    return false;
  }
  session.runUntil([&] { return settled(*sheet_, picker); });
  for (const auto& name : labels) {
    for (std::size_t i = 0; i < picker->labels().size(); ++i) {
      const auto& label = picker->labels()[i];
      // A row toggles: a label named twice stays ticked.
      if (label->name() != name || picker->selectedLabelIds().contains(label->labelId().value_or(""))) continue;
      picker->tapRow(static_cast<int>(i));
    }
  }
  picture(session, "label-picker");
  sheet_->popConfigurationViewController();
  session.runUntil([&] { return settled(*sheet_, sheet_->sheetNavigationController()->viewControllers().front()); });
  return true;
}

void SendletScript::play(platform::ExtensionHostSession& session) {
  sheet_ = std::dynamic_pointer_cast<NTRComposeServiceViewController>(session.controller());
  context_ = session.context();
  if (!sheet_) return;
  // The sheet as it appears, once the shared items have loaded.
  session.runUntil([&] { return sheet_->numberOfLoadingItems() == 0; });
  picture(session, "sheet");
  // A sheet that closes by itself (its notes store could not be opened) is left to close.
  if (sheet_->isDismissed() || context_->isRequestFinished() || !sheet_->storeManager()->nodeStore()) return;

  if (!chooseAccount(session) || !tickLabels(session)) return;
  if (typed) {
    auto textView = sheet_->textView();
    (void)textView->becomeFirstResponder();
    textView->setSelectedRange({textView->attributedText().length(), 0});
    (void)textView->insertText(*typed);
  }
  if (account || !labels.empty() || typed) picture(session, "sheet-ready");

  if (ending == Ending::Cancel) {
    sheet_->cancelButton()->sendAction();
  } else if (ending == Ending::Post) {
    sheet_->postButton()->sendAction();
    auto window = session.window();
    // The message may still be sliding in when the request ends: let it come to rest (briefly)
    // before its picture.
    if (session.runUntil([&] { return window && hudMessageView(*window); })) {
      (void)platform::runMainLoopUntil([&] { return showsHUDMessage(*window); }, 2);
      picture(session, "message");
    }
  }
}
