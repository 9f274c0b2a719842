// The command line of the stand-in main app's "signin" command: which flow of the sign-in
// interface to run and how the user stand-in plays it.
//
//   signin --flow sign-in|add-account|switch|reauth|select|express|manage [--as EMAIL] [--choose EMAIL]...
//          [--cancel] [--picture DIR]
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/base/error.h"

namespace mainapp_signin {

enum class Flow { SignIn, AddAccount, Switch, Reauthenticate, Select, Express, Manage };

struct Options {
  Flow flow = Flow::SignIn;
  // The account the user signs in with on the provider's page.
  std::optional<std::string> signInAs;
  // The accounts the user chooses in the selector (several only in the select flow).
  std::vector<std::string> choose;
  // The user closes the first screen shown.
  bool cancel = false;
  // Where a PNG of each screen is written as it appears.
  std::optional<std::string> pictureFolder;
};

// The options, or an error whose description says what is wrong with the command line.
platform::Expected<Options> parseOptions(const std::vector<std::string>& args);

const char* flowName(Flow flow);

// The flows by name, as the usage texts list them.
inline constexpr const char* kFlowNames = "sign-in|add-account|switch|reauth|select|express|manage";

inline constexpr const char* kSignInUsage =
    "usage: vell-mainapp [--container DIR] signin\n"
    "                    --flow sign-in|add-account|switch|reauth|select|express|manage\n"
    "                    [--as EMAIL] [--choose EMAIL]... [--cancel] [--picture DIR]\n"
    "  --flow      the flow of the sign-in screens to run against the account provider\n"
    "              (VELL_ACCOUNTS_HOST, VELL_API_HOST): sign-in chooses or adds an account,\n"
    "              add-account adds one, switch switches from the account used last, reauth signs\n"
    "              an account in again, select chooses several accounts; express shows the express\n"
    "              panel (--choose continues as that account, --as signs in or chooses another,\n"
    "              --cancel skips); manage shows the account manager (--as adds an account,\n"
    "              --choose removes that account from its details page, --cancel closes it)\n"
    "  --as        sign in on the provider's page with this e-mail (adds the account where the\n"
    "              flow shows the account list); the account signed in must be this one\n"
    "  --choose    choose this account of the device in the list (select: each one given; reauth:\n"
    "              the account to sign in again, else the one used last)\n"
    "  --cancel    close the first screen that can be closed; the web sign-in is closed as its\n"
    "              page starts to load, before the provider can sign anyone in\n"
    "  --picture   write a PNG of each screen into this folder once it has settled, before the\n"
    "              user acts on it, and one of the screen that remains when the flow has ended\n"
    "Prints the flow's result; a signed-in account stays in the shared keychain, unless the flow\n"
    "failed: then the keychain's accounts are put back as they were before it, except an account\n"
    "signed out during the flow because the provider rejected its token, which stays removed (said\n"
    "so). A dialog on the way (\"No connection\") is answered and printed, the provider's refusal\n"
    "is recognised, and the screens are closed. Exits 0 when the flow did what the options say (a\n"
    "cancel when told to cancel), 1 when it did not or could not, 64 for a command line it cannot\n"
    "run.\n";

}  // namespace mainapp_signin
