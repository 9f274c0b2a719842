#include "tools/mainapp/signin/signin_flow.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "SSOAuth/Interface/SSOAccountSelectorViewController.h"
#include "SSOAuth/Interface/SSOInterfaceController.h"
#include "SSOAuth/SSOConfiguration.h"
#include "SSOAuth/SSOUtilities.h"
#include "SSOAuth/WebSignIn/SSOSignInViewController.h"
#include "fetcher/signin_view/tests/UserStandIn.h"
#include "platform/dispatch/run_main_loop.h"
#include "platform/ui/navigation/bar_button_item.h"
#include "platform/ui/navigation/navigation_controller.h"
#include "platform/ui/window/screen.h"
#include "platform/ui/window/window.h"
#include "tools/mainapp/signin/host_screens.h"
#include "tools/mainapp/signin/screen_pictures.h"

namespace mainapp_signin {

namespace {

using Identity = SSOInterfaceController::Identity;
using Identities = SSOInterfaceController::Identities;
using Error = SSOInterfaceController::Error;

// Long enough for the provider's pages over loopback; a flow that takes longer has stuck.
constexpr std::chrono::seconds kFlowTimeout{90};

std::string describe(const Identity& identity) {
  if (!identity) return "none";
  return identity->userEmail().value_or("?") + " (" + identity->userID().value_or("?") + ")";
}

std::string describe(const std::optional<Identities>& identities) {
  if (!identities) return "none";
  std::string text = "[";
  for (const auto& identity : *identities) text += (text.size() > 1 ? ", " : "") + describe(identity);
  return text + "]";
}

std::string describe(const platform::Error& error) {
  return error.domain() + " " + std::to_string(error.code()) + ": " + error.localizedDescription();
}

// The result, once the flow's completion has run.
struct Result {
  bool done = false;
  bool failed = false;
  void report(const std::string& line, const Error& error) {
    done = true;
    failed = error.has_value();
    if (error) {
      std::printf("%s\n", (SSOService::isSignInCancelledError(*error) ? "cancelled (" + describe(*error) + ")"
                                                                        : "failed (" + describe(*error) + ")")
                              .c_str());
    } else {
      std::printf("%s\n", line.c_str());
    }
    std::fflush(stdout);
  }
};

Identity identityWithEmail(SSOService& service, const std::string& email) {
  for (const auto& identity : service.identitiesSortedForDisplay())
    if (identity->userEmail() && SSOUtilities::isEmail(identity->userEmail(), email)) return identity;
  return nullptr;
}

std::shared_ptr<platform::ui::ViewController> topScreen(const platform::ui::Window& window) {
  auto top = window.rootViewController();
  while (top && top->presentedViewController()) top = top->presentedViewController();
  if (auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(top)) return navigation->topViewController();
  return top;
}

// Plays the user: acts once on each screen that asks for a choice.
class UserStandIn {
 public:
  UserStandIn(const Options& options, std::shared_ptr<SSOInterfaceController> controller,
              std::shared_ptr<platform::ui::Window> window, std::optional<std::string> signInAs)
      : options_(options), controller_(std::move(controller)), window_(std::move(window)), signInAs_(std::move(signInAs)) {}

  void act() {
    if (auto selector = controller_->accountSelector(); selector && isShown(*selector)) actOnSelector(*selector);
    auto web = std::dynamic_pointer_cast<SSOSignInViewController>(topScreen(*window_));
    // Once its page has loaded: the provider's page may sign the approved account in by itself, or
    // show a form the user fills in.
    if (web && !acted_.contains(web.get()) && web->webView() && web->webView()->documentURL() &&
        !web->webView()->isLoading()) {
      acted_.insert(web.get());
      if (options_.cancel) {
        if (web->closeItem()) {
          (void)web->closeItem()->sendAction();
        } else {
          controller_->cancelAndDismissAnimated(true);
        }
      } else if (signInAs_) {
        (void)user_stand_in::submitSignInForm(*web->webView(), *signInAs_);
        addedInList_ = true;
      }
    }
  }

 private:
  static bool isShown(SSOAccountSelectorViewController& selector) {
    return selector.isViewLoaded() && selector.view()->window() &&
           selector.appearanceState() == platform::ui::AppearanceState::Appeared && selector.model() &&
           selector.model()->numberOfSections() > 0;
  }

  void tap(SSOAccountSelectorViewController& selector, platform::ui::IndexPath path) {
    selector.collectionView()->tapItemAtIndexPath(path);
  }

  bool tapAccount(SSOAccountSelectorViewController& selector, const std::string& email) {
    const auto& listed = selector.orderedIdentities();
    for (std::size_t row = 0; row < listed.size(); ++row) {
      if (listed[row]->userEmail() && SSOUtilities::isEmail(listed[row]->userEmail(), email)) {
        tap(selector, platform::ui::IndexPath::forItem(static_cast<int>(row), 0));
        return true;
      }
    }
    std::fprintf(stderr, "vell-mainapp: %s is not among the accounts listed\n", email.c_str());
    return false;
  }

  void actOnSelector(SSOAccountSelectorViewController& selector) {
    if (acted_.contains(&selector)) {
      // Back at the multiple selection after adding an account: the user is done.
      if (addedInList_ && selector.supportsMultipleSelection() && !closed_) {
        closed_ = true;
        selector.close();
      }
      return;
    }
    acted_.insert(&selector);
    if (options_.cancel) return selector.close();
    if (selector.supportsMultipleSelection()) {
      for (const auto& email : options_.choose)
        if (!tapAccount(selector, email)) return selector.close();
      if (signInAs_ && selector.addAccountIndexPath()) return tap(selector, *selector.addAccountIndexPath());
      closed_ = true;
      return selector.close();
    }
    if (!options_.choose.empty()) {
      if (!tapAccount(selector, options_.choose.front())) selector.close();
      return;
    }
    if (signInAs_ && selector.addAccountIndexPath()) return tap(selector, *selector.addAccountIndexPath());
    selector.close();
  }

  const Options& options_;
  std::shared_ptr<SSOInterfaceController> controller_;
  std::shared_ptr<platform::ui::Window> window_;
  std::optional<std::string> signInAs_;
  std::set<const void*> acted_;
  bool addedInList_ = false;
  bool closed_ = false;
};

std::string clientID() { return std::string(VELL_EXTENSIONS_CLIENT_ID) + "." + kSSOClientIDDomainSuffix; }

}  // namespace

int runSignIn(const Options& options) {
  if (options.pictureFolder) {
    std::error_code error;
    std::filesystem::create_directories(*options.pictureFolder, error);
    if (error) {
      std::fprintf(stderr, "vell-mainapp: cannot make the picture folder %s: %s\n", options.pictureFolder->c_str(),
                   error.message().c_str());
      return 1;
    }
  }
  auto window = std::make_shared<platform::ui::Window>(platform::ui::Screen::main().bounds());
  auto root = std::make_shared<platform::ui::ViewController>();
  window->setRootViewController(root);
  window->makeKeyAndVisible();

  auto configuration = SSOConfiguration::make(clientID());
  configuration->setShortAppName(std::string("Vell"));
  auto service = SSOService::make(configuration);
  auto controller = SSOInterfaceController::make(service);
  Result result;
  HostScreen host;
  auto signedIn = [&result, flow = flowName(options.flow)](Identity identity, Error error) {
    result.report(std::string(flow) + ": signed in " + describe(identity), error);
  };

  std::optional<std::string> signInAs = options.signInAs;
  switch (options.flow) {
    case Flow::SignIn:
      controller->startSignIn(signedIn);
      break;
    case Flow::AddAccount:
      controller->startAddAccountShowingCancelButton(true, signedIn);
      break;
    case Flow::Switch: {
      auto current = service->recentlySelectedIdentity();
      if (!current && !service->identitiesSortedForDisplay().empty()) current = service->identitiesSortedForDisplay().front();
      if (!current) {
        std::fprintf(stderr, "vell-mainapp: there is no account on this device to switch from\n");
        return 1;
      }
      controller->startSwitchAccount(current, [&result](Identity from, Identity to, Error error) {
        result.report(to ? "switch: " + describe(from) + " -> " + describe(to) : "switch: signed out of " + describe(from),
                      error);
      });
      break;
    }
    case Flow::Reauthenticate: {
      auto identity = options.choose.empty() ? service->recentlySelectedIdentity() : identityWithEmail(*service, options.choose.front());
      if (!identity && options.choose.empty() && !service->identitiesSortedForDisplay().empty())
        identity = service->identitiesSortedForDisplay().front();
      if (!identity) {
        std::fprintf(stderr, "vell-mainapp: there is no such account on this device to sign in again\n");
        return 1;
      }
      if (!signInAs) signInAs = identity->userEmail();
      controller->reauthenticateIdentity(identity, signedIn);
      break;
    }
    case Flow::Select:
      controller->startSelectAccounts({}, [&result](std::optional<Identities>, std::optional<Identities> chosen, Error error) {
        result.report("select: " + describe(chosen), error);
      });
      break;
    case Flow::Express:
    case Flow::Manage: {
      // Reports once: the first outcome of the screen ends the command.
      auto report = [&result](const std::string& line, const std::optional<platform::Error>& error) {
        if (!result.done) result.report(line, error);
      };
      host = options.flow == Flow::Express ? showExpressPanel(options, service, controller, *window, report)
                                           : showAccountManager(options, service, controller, *window, report);
      break;
    }
  }

  std::unique_ptr<ScreenPictures> pictures;
  if (options.pictureFolder) pictures = std::make_unique<ScreenPictures>(*options.pictureFolder, window);
  UserStandIn user(options, controller, window, signInAs);
  const auto deadline = std::chrono::steady_clock::now() + kFlowTimeout;
  while (!result.done && std::chrono::steady_clock::now() < deadline) {
    platform::runMainLoopUntil([&] { return result.done; }, 0.05);
    if (pictures) pictures->poll(*controller);
    if (!result.done && host.act) host.act();
    if (!result.done) user.act();
  }
  // Lets the last screen leave, so that its picture shows what remains.
  platform::runMainLoopUntil([] { return false; }, 0.8);
  if (pictures) {
    pictures->finish(*controller);
    for (const auto& file : pictures->written()) std::printf("picture: %s\n", file.c_str());
    if (pictures->error()) std::fprintf(stderr, "vell-mainapp: a picture was not written: %s\n", describe(*pictures->error()).c_str());
  }
  if (!result.done) {
    std::fprintf(stderr, "vell-mainapp: the %s flow did not end within %lld s\n", flowName(options.flow),
                 static_cast<long long>(kFlowTimeout.count()));
    controller->cancelAndDismissAnimated(false);
    return 1;
  }
  return result.failed ? 1 : 0;
}

}  // namespace mainapp_signin
