#include "tools/mainapp/signin/signin_options.h"

#include <map>

namespace mainapp_signin {

namespace {

platform::Error usage(const std::string& problem) { return platform::Error::withDescription("vell-mainapp", 64, problem); }

// Requires an '@' that is neither first nor last and no whitespace, e.g. "a@b" passes while "@b",
// "a@" and "a @b" fail; it is a shape check, not address validation.
bool looksLikeEmail(const std::string& text) {
  const auto at = text.find('@');
  return at != std::string::npos && at > 0 && at + 1 < text.size() && text.find_first_of(" \t\r\n") == std::string::npos;
}

}  // namespace

const char* flowName(Flow flow) {
  switch (flow) {
    case Flow::SignIn: return "sign-in";
    case Flow::AddAccount: return "add-account";
    case Flow::Switch: return "switch";
    case Flow::Reauthenticate: return "reauth";
    case Flow::Select: return "select";
    case Flow::Express: return "express";
    case Flow::Manage: return "manage";
  }
  // Reached only for a value outside the enumerators.
  return "?";
}

platform::Expected<Options> parseOptions(const std::vector<std::string>& args) {
  static const std::map<std::string, Flow> kFlows = {{"sign-in", Flow::SignIn},
                                                     {"add-account", Flow::AddAccount},
                                                     {"switch", Flow::Switch},
                                                     {"reauth", Flow::Reauthenticate},
                                                     {"select", Flow::Select},
                                                     {"express", Flow::Express},
                                                     {"manage", Flow::Manage}};
  Options options;
  bool flowGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool hasValue = i + 1 < args.size();
    if (arg == "--cancel") {
      options.cancel = true;
      continue;
    }
    if (arg != "--flow" && arg != "--as" && arg != "--choose" && arg != "--picture") return usage("unknown option '" + arg + "'");
    // A missing or empty value is rejected before it is consumed, so "--as" at the end of the line
    // never reads past args.
    if (!hasValue || args[i + 1].empty()) return usage(arg + " needs a value");
    const std::string& value = args[++i];
    if (arg == "--flow") {
      const auto found = kFlows.find(value);
      if (found == kFlows.end()) return usage("unknown flow '" + value + "'");
      options.flow = found->second;
      flowGiven = true;
    } else if (arg == "--picture") {
      options.pictureFolder = value;
    } else {
      if (!looksLikeEmail(value)) return usage(arg + " needs an e-mail address, not '" + value + "'");
      if (arg == "--as") {
        options.signInAs = value;
      } else {
        options.choose.push_back(value);
      }
    }
  }
  if (!flowGiven) return usage("signin needs --flow");
  // Only select takes several --choose; any other flow acts on one account.
  if (options.choose.size() > 1 && options.flow != Flow::Select) return usage("only the select flow chooses several accounts");
  // --cancel leaves at the first closable screen, so an account to use with it could never be
  // acted on.
  if (options.cancel && (options.signInAs || !options.choose.empty()))
    return usage("--cancel leaves the flow at once; give no account to choose or sign in with");
  // Reauth alone may name no account: it signs in again the identity chosen in runSignIn and fills
  // signInAs from it.
  if (!options.cancel && !options.signInAs && options.choose.empty() && options.flow != Flow::Reauthenticate)
    return usage("say what the user does: --as EMAIL, --choose EMAIL or --cancel");
  return options;
}

}  // namespace mainapp_signin
