#include "tools/mainapp/signin/signin_flow.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "SSOAuth/Interface/SSOInterfaceController.h"
#include "SSOAuth/SSOConfiguration.h"
#include "SSOAuth/SSOError.h"
#include "SSOAuth/SSOUtilities.h"
#include "platform/dispatch/run_main_loop.h"
#include "platform/ui/window/screen.h"
#include "platform/ui/window/window.h"
#include "tools/mainapp/signin/accounts.h"
#include "tools/mainapp/signin/flow_outcome.h"
#include "tools/mainapp/signin/host_screens.h"
#include "tools/mainapp/signin/keychain_accounts.h"
#include "tools/mainapp/signin/screen_pictures.h"
#include "tools/mainapp/signin/screens.h"
#include "tools/mainapp/signin/stand_in_user.h"

namespace mainapp_signin {

namespace {

using Identities = SSOInterfaceController::Identities;
using Error = SSOInterfaceController::Error;

// Long enough for the provider's pages over loopback; a flow that takes longer has stuck.
constexpr std::chrono::seconds kFlowTimeout{90};
// How long a flow may take to end by itself once the user stand-in has failed (a dialog answered,
// the sign-in screen closed) before the command cancels it.
constexpr std::chrono::seconds kEndAfterFailure{5};
// How long the screens may take to leave once the flow has ended, before the last picture.
constexpr std::chrono::milliseconds kLeavingBegins{400};
// Upper bound on polling for the remaining screen after kLeavingBegins; if it never settles in
// this time, no last picture is written.
constexpr std::chrono::seconds kLastScreenSettles{5};

// The build's extension client ID and the SSO domain suffix joined by a dot; the service's
// configuration is made from it.
std::string clientID() { return std::string(VELL_EXTENSIONS_CLIENT_ID) + "." + kSSOClientIDDomainSuffix; }

// A nullopt list gives no emails, so a select that ended without a choice compares as "no account"
// in differenceFromTheOptions.
std::vector<std::string> emailsOf(const std::optional<Identities>& identities) {
  std::vector<std::string> emails;
  if (identities)
    for (const auto& identity : *identities) emails.push_back(emailOf(identity));
  return emails;
}

// Gives "none" for nullopt and "[]" for an empty list; since text starts as "[", the size test
// adds ", " only from the second identity on, e.g. "[a, b]".
std::string describeAll(const std::optional<Identities>& identities) {
  if (!identities) return "none";
  std::string text = "[";
  for (const auto& identity : *identities) text += (text.size() > 1 ? ", " : "") + describe(identity);
  return text + "]";
}

// Matches through SSOUtilities::isEmail rather than ==, so equality of addresses follows that
// library's rule.
bool hasEmail(const std::vector<std::string>& emails, const std::string& email) {
  return std::any_of(emails.begin(), emails.end(),
                     [&email](const std::string& candidate) { return SSOUtilities::isEmail(candidate, email); });
}

// The accounts to choose must be on the device before any screen shows.
std::optional<std::string> missingAccount(const Options& options, SSOService& service) {
  // Stops at the first missing email and lists every account the service knows in display order,
  // e.g. "b@x is not an account on this device (it has a@x, c@x)".
  for (const auto& email : options.choose) {
    if (identityWithEmail(service, email)) continue;
    std::string known;
    for (const auto& identity : service.identitiesSortedForDisplay()) known += (known.empty() ? "" : ", ") + emailOf(identity);
    return email + " is not an account on this device (" + (known.empty() ? "it has none" : "it has " + known) + ")";
  }
  return std::nullopt;
}

// Whether the flow did what the options told the user to do; says what it did instead.
std::optional<std::string> differenceFromTheOptions(const Options& options, const std::optional<std::string>& signInAs,
                                                    const FlowOutcome& outcome) {
  // With --cancel only a closed outcome succeeds; any other ending is reported with its result
  // line.
  if (options.cancel) return outcome.closed ? std::nullopt : std::optional<std::string>("the flow ended without the cancel: " + outcome.line);
  if (outcome.closed) return "the flow was closed";
  std::vector<std::string> expected = options.choose;
  // The --as account must also appear in the select flow, or when nothing is to be chosen; in
  // other flows that choose an account, that account alone is checked. For reauth signInAs may be
  // the identity's own email, filled in by runSignIn.
  if (signInAs && (options.flow == Flow::Select || options.choose.empty())) expected.push_back(*signInAs);
  for (const auto& email : expected) {
    if (hasEmail(outcome.emails, email)) continue;
    std::string done;
    for (const auto& other : outcome.emails) done += (done.empty() ? "" : ", ") + other;
    // The hint about --approve is added only when the missing account came from --as itself, not
    // from reauth's default.
    return "the flow ended with " + (done.empty() ? std::string("no account") : done) + ", not " + email +
           (signInAs == email && options.signInAs
                ? " (the account provider signs in the account its --approve names, whatever the user types)"
                : "");
  }
  return std::nullopt;
}

// A cancel prints as "<flow>: cancelled" whether or not it was asked for; reportEnd decides the
// status. stdout is flushed at once because later messages go to stderr.
void printResult(const Options& options, const FlowOutcome& outcome) {
  if (!outcome.error) {
    std::printf("%s\n", outcome.line.c_str());
  } else if (SSOError::isCanceledError(*outcome.error)) {
    std::printf("%s: cancelled\n", flowName(options.flow));
  } else {
    std::printf("%s: failed (%s)\n", flowName(options.flow), describe(*outcome.error).c_str());
  }
  std::fflush(stdout);
}

// Prints how the flow ended and what was wrong with it; the exit status (see runSignIn).
int reportEnd(const Options& options, const std::optional<std::string>& signInAs, const FlowOutcome& outcome, bool ended,
              const std::string& screenOnTop) {
  if (!ended) {
    if (outcome.standInFailure) {
      std::fprintf(stderr, "vell-mainapp: %s; the %s flow did not end after it and was cancelled\n",
                   outcome.standInFailure->c_str(), flowName(options.flow));
    } else {
      std::fprintf(stderr, "vell-mainapp: the %s flow did not end within %lld s (the screen on top: %s)\n",
                   flowName(options.flow), static_cast<long long>(kFlowTimeout.count()), screenOnTop.c_str());
    }
    return 1;
  }
  printResult(options, outcome);
  if (outcome.standInFailure) {
    std::fprintf(stderr, "vell-mainapp: %s\n", outcome.standInFailure->c_str());
    return 1;
  }
  // A cancel is the result only when the user was told to cancel.
  if (outcome.error) return options.cancel && SSOError::isCanceledError(*outcome.error) ? 0 : 1;
  // Reached only when the flow ended without an error; compares what it signed in with what the
  // user was told to do.
  if (auto difference = differenceFromTheOptions(options, signInAs, outcome)) {
    std::fprintf(stderr, "vell-mainapp: the user was told otherwise: %s\n", difference->c_str());
    return 1;
  }
  return 0;
}

// Takes back what a flow reported as failed stored in the keychain (keychain_accounts.h).
void putAccountsBack(const KeychainAccounts& before) {
  // The restored lines go to stdout and failures to stderr; neither changes the status, which is
  // already 1 when this runs.
  const auto restored = before.restore();
  for (const auto& line : restored.lines) std::printf("keychain: %s\n", line.c_str());
  std::fflush(stdout);
  for (const auto& failure : restored.failures)
    std::fprintf(stderr, "vell-mainapp: the keychain's accounts could not all be put back as they were: %s\n", failure.c_str());
}

}  // namespace

int runSignIn(const Options& options) {
  if (options.pictureFolder) {
    std::error_code error;
    // The non-throwing overload reports failure through error; a folder that already exists is not
    // an error.
    std::filesystem::create_directories(*options.pictureFolder, error);
    if (error) {
      std::fprintf(stderr, "vell-mainapp: cannot make the picture folder %s: %s\n", options.pictureFolder->c_str(),
                   error.message().c_str());
      return 1;
    }
  }
  // The window covers the main screen's bounds and becomes key and visible before any flow starts.
  auto window = std::make_shared<platform::ui::Window>(platform::ui::Screen::main().bounds());
  auto root = std::make_shared<platform::ui::ViewController>();
  window->setRootViewController(root);
  window->makeKeyAndVisible();

  auto configuration = SSOConfiguration::make(clientID());
  configuration->setShortAppName(std::string("Vell"));
  auto service = SSOService::make(configuration);
  // Checked before the keychain is read and before any screen shows, so a wrong --choose exits 1
  // without touching anything.
  if (auto missing = missingAccount(options, *service)) {
    std::fprintf(stderr, "vell-mainapp: %s\n", missing->c_str());
    return 1;
  }
  // The library stores what a flow signs in before the flow ends: a flow that fails is undone
  // from what the keychain held before it.
  const auto before = KeychainAccounts::read();
  // Without a snapshot a failed flow could not be undone, so the command refuses to run at all.
  if (!before) {
    std::fprintf(stderr, "vell-mainapp: the shared keychain cannot be read, so a failed flow could not be undone: %s\n",
                 describe(before.error()).c_str());
    return 1;
  }
  auto controller = SSOInterfaceController::make(service);
  FlowOutcome outcome;
  std::unique_ptr<HostScreen> host;
  // Shared by the sign-in, add-account and reauth flows; the flow name is captured as a C string,
  // and outcome is captured by reference and outlives the loop below.
  auto signedIn = [&outcome, flow = flowName(options.flow)](Identity identity, Error error) {
    outcome.finish(std::string(flow) + ": signed in " + describe(identity), {emailOf(identity)}, error);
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
      // Without a recently selected identity, the first account in display order is switched from.
      if (!current && !service->identitiesSortedForDisplay().empty()) current = service->identitiesSortedForDisplay().front();
      if (!current) {
        std::fprintf(stderr, "vell-mainapp: there is no account on this device to switch from\n");
        return 1;
      }
      controller->startSwitchAccount(current, [&outcome](Identity from, Identity to, Error error) {
        outcome.finish(to ? "switch: " + describe(from) + " -> " + describe(to) : "switch: signed out of " + describe(from),
                       {emailOf(to)}, error);
      });
      break;
    }
    case Flow::Reauthenticate: {
      // With --choose the identity comes from that email, which missingAccount has already
      // confirmed; the first-in-display fallback applies only when nothing was chosen.
      auto identity = options.choose.empty() ? service->recentlySelectedIdentity() : identityWithEmail(*service, options.choose.front());
      if (!identity && options.choose.empty() && !service->identitiesSortedForDisplay().empty())
        identity = service->identitiesSortedForDisplay().front();
      if (!identity) {
        std::fprintf(stderr, "vell-mainapp: there is no account on this device to sign in again\n");
        return 1;
      }
      if (!signInAs) signInAs = identity->userEmail();
      controller->reauthenticateIdentity(identity, signedIn);
      break;
    }
    case Flow::Select:
      // Only the chosen identities are recorded; the callback's first list is ignored.
      controller->startSelectAccounts({}, [&outcome](std::optional<Identities>, std::optional<Identities> chosen, Error error) {
        outcome.finish("select: " + describeAll(chosen), emailsOf(chosen), error);
      });
      break;
    case Flow::Express:
      host = showExpressPanel(options, service, controller, *window, outcome);
      break;
    case Flow::Manage:
      host = showAccountManager(options, service, controller, *window, outcome);
      break;
  }

  std::unique_ptr<ScreenPictures> pictures;
  if (options.pictureFolder) pictures = std::make_unique<ScreenPictures>(*options.pictureFolder, window);
  // Constructed after the flow starts; with --cancel it begins watching for the web sign-in's
  // first load here.
  StandInUser user(options, controller, window, signInAs, outcome);
  ScreenWatch watch(window, controller);
  std::uint64_t handled = 0;  // the last appearance pictured and acted on
  // Every pass runs the main loop for at most 0.05 s, so the deadline is checked about twenty
  // times a second.
  auto deadline = std::chrono::steady_clock::now() + kFlowTimeout;
  bool failureSeen = false;
  while (!outcome.done && std::chrono::steady_clock::now() < deadline) {
    platform::runMainLoopUntil([&] { return outcome.done; }, 0.05);
    if (outcome.done) break;
    if (host) host->check();
    if (outcome.standInFailure && !failureSeen) {
      failureSeen = true;
      deadline = std::min(deadline, std::chrono::steady_clock::now() + kEndAfterFailure);
    }
    // Each screen is drawn once it has settled, then acted on.
    if (outcome.done || !watch.poll() || watch.current().appearance == handled) continue;
    const Screen screen = watch.current();
    handled = screen.appearance;
    if (pictures) pictures->write(screen.name);
    if (host && host->actOn(screen)) continue;
    user.actOn(screen);
  }
  const bool ended = outcome.done;
  // Cancelled without animation so the screens start leaving at once.
  if (!ended) controller->cancelAndDismissAnimated(false);
  // The screen that remains once the flow's screens have gone: their leaving begins on a later turn
  // of the main loop, so the screen is looked at only after a moment.
  platform::runMainLoopUntil([] { return false; }, kLeavingBegins.count() / 1000.0);
  const auto settleBy = std::chrono::steady_clock::now() + kLastScreenSettles;
  bool settled = false;
  while (!settled && std::chrono::steady_clock::now() < settleBy) {
    platform::runMainLoopUntil([] { return false; }, 0.05);
    // Stops polling as soon as a screen has settled; settled stays false if kLastScreenSettles
    // runs out.
    settled = watch.poll();
  }
  if (pictures) {
    // The last picture is taken only when the remaining screen settled and is a different
    // appearance from the last one pictured.
    if (settled && watch.current().appearance != handled) pictures->write(watch.current().name);
    for (const auto& file : pictures->written()) std::printf("picture: %s\n", file.c_str());
    if (pictures->error()) std::fprintf(stderr, "vell-mainapp: a picture was not written: %s\n", describe(*pictures->error()).c_str());
  }

  // The name of the screen on top is used only in the timeout message.
  const int status = reportEnd(options, signInAs, outcome, ended, watch.current().name);
  // The keychain is restored only on a non-zero status; a successful flow leaves its accounts in
  // place.
  if (status != 0) putAccountsBack(*before);
  return status;
}

}  // namespace mainapp_signin
