// vell-mainapp-signin: the "signin" command of the stand-in main app, a program of its own beside
// vell-mainapp in the app's bundle folder, so that the container commands stay free of HTTP and
// the screens. vell-mainapp runs it for "vell-mainapp signin ..."; see signin_options.h.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/base/settings.h"
#include "tools/mainapp/signin/signin_flow.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(mainapp_signin::kSignInUsage, stdout);
    return 0;
  }
  if (int status = platform::refuseInvalidSettings("vell-mainapp")) return status;
  auto options = mainapp_signin::parseOptions(args);
  if (!options) {
    std::fprintf(stderr, "vell-mainapp: %s\n%s", options.error().localizedDescription().c_str(), mainapp_signin::kSignInUsage);
    return 64;
  }
  return mainapp_signin::runSignIn(*options);
}
