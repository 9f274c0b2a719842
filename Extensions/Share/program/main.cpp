// Sendlet: the share extension's program. Started by hand it plays the extension host: it builds the
// share request from its command line, shows the compose sheet, plays the user, prints what the
// host receives and exits when the request ends (0 completed, 1 cancelled, 2 timed out, 3 when the
// bundle could not be loaded, 64 for a bad command line).
//
//   Sendlet [--url URL] [--title TEXT] [--text TEXT] [--image FILE]...
//           [--account EMAIL] [--label NAME]... [--type TEXT] [--post | --cancel] [--picture DIR]
//
// The container, the remote hosts and the extra CA file come from the environment (VELL_*).
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "Extensions/Share/NTRComposeServiceViewController.h"
#include "Extensions/Share/program/SendletScript.h"
#include "platform/base/class_registry.h"
#include "platform/base/settings.h"
#include "platform/ext/host/extension_host.h"

namespace {

int usage() {
  std::cerr << "usage: Sendlet [--url URL] [--title TEXT] [--text TEXT] [--image FILE]...\n"
               "               [--account EMAIL] [--label NAME]... [--type TEXT] [--post | --cancel] [--picture DIR]\n";
  return 64;
}

}  // namespace

int main(int argc, char** argv) {
  if (int refused = platform::refuseInvalidSettings("Sendlet")) return refused;
  platform::ClassRegistry::shared().registerClass<NTRComposeServiceViewController>("NTRComposeServiceViewController");

  SendletRequest request;
  SendletScript script;
  std::vector<std::string> args(argv + 1, argv + argc);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& option = args[i];
    const bool hasValue = i + 1 < args.size();
    if (option == "--post") script.ending = SendletScript::Ending::Post;
    else if (option == "--cancel") script.ending = SendletScript::Ending::Cancel;
    else if (!hasValue) return usage();
    else if (option == "--url") request.url = args[++i];
    else if (option == "--title") request.title = args[++i];
    else if (option == "--text") request.text = args[++i];
    else if (option == "--image") request.images.emplace_back(args[++i]);
    else if (option == "--account") script.account = args[++i];
    else if (option == "--label") script.labels.push_back(args[++i]);
    else if (option == "--type") script.typed = args[++i];
    else if (option == "--picture") script.pictureFolder = std::filesystem::path(args[++i]);
    else return usage();
  }

  platform::ExtensionHostOptions options;
  auto items = request.inputItems();
  if (!items) {
    std::cerr << "Sendlet: " << items.error().description() << std::endl;
    return 64;
  }
  options.inputItems = std::move(*items);
  options.afterAppear = [&script](platform::ExtensionHostSession& session) { script.play(session); };
  return platform::runExtensionHost(options);
}
