// Sendlet: the share extension's program. Started by hand it plays the extension host: it builds the
// share request from its command line, shows the compose sheet, plays the user, prints what the
// host receives and what became of the share, and exits when the request ends.
//
//   Sendlet [--container DIR] [--url URL] [--title TEXT] [--text TEXT] [--image FILE]...
//           [--account EMAIL] [--label NAME]... [--type TEXT] (--post | --cancel) [--picture DIR]
//
// The options and settings are checked before anything starts (the picture folder is made then); the
// container comes from --container, else the environment (VELL_APP_GROUP_CONTAINER, else
// VELL_APP_GROUPS_DIR/group.com.zantor.Vell), as do the remote hosts and the extra CA file (VELL_*).
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "Extensions/Share/NTRComposeServiceViewController.h"
#include "Extensions/Share/program/SendletReport.h"
#include "Extensions/Share/program/SendletScript.h"
#include "Source/Store/NTRCoreDataManager.h"
#include "platform/base/class_registry.h"
#include "platform/base/command_line.h"
#include "platform/base/file_manager.h"
#include "platform/base/settings.h"
#include "platform/ext/host/extension_host.h"
#include "platform/ext/host/host_container.h"
#include "platform/ext/host/picture_folder.h"

namespace {

constexpr const char* kUsage =
    "usage: Sendlet [--container DIR] [--url URL] [--title TEXT] [--text TEXT] [--image FILE]...\n"
    "               [--account EMAIL] [--label NAME]... [--type TEXT] (--post | --cancel) [--picture DIR]\n"
    "The shared item:\n"
    "  --url URL         the web page shared\n"
    "  --title TEXT      its title; --text TEXT is joined to it with nothing between, as the share sheet\n"
    "                    joins them (\"Title\" and \"A text\" make \"TitleA text\": start the text with a space)\n"
    "  --image FILE      an image (JPEG or PNG), repeatable; one that cannot be read is left out and named\n"
    "The user:\n"
    "  --account EMAIL   choose this account; --label NAME ticks a label of it (repeatable)\n"
    "  --type TEXT       type this text in the sheet\n"
    "  --post, --cancel  how the sheet ends (one is needed)\n"
    "  --picture DIR     write pictures of the sheet, the pickers and the message as they appear\n"
    "  --container DIR   the app-group container the main app prepared (else VELL_APP_GROUP_CONTAINER,\n"
    "                    else VELL_APP_GROUPS_DIR/group.com.zantor.Vell)\n"
    "Exit status: 0 the note was saved and sent whole; 1 nothing was saved (cancelled, or no account to\n"
    "share to); 2 the host's time ran out; 3 the bundle could not be loaded; 4 the note was saved but the\n"
    "share is incomplete (an image left out, or left for the main app to send); 64 a command line, setting,\n"
    "container or picture folder it cannot use, or an account or label the sheet does not offer (nothing\n"
    "is saved).\n";

int usageError(const std::string& problem) {
  std::cerr << "Sendlet: " << problem << "\n" << kUsage;
  return platform::kUsageExitStatus;
}

}  // namespace

int main(int argc, char** argv) {
  SendletRequest request;
  SendletScript script;
  std::optional<std::filesystem::path> container;
  std::vector<std::string> args(argv + 1, argv + argc);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& option = args[i];
    if (option == "--help") {
      std::cout << kUsage;
      return 0;
    }
    if (option == "--post" || option == "--cancel") {
      const auto ending = option == "--post" ? SendletScript::Ending::Post : SendletScript::Ending::Cancel;
      if (script.ending != SendletScript::Ending::None && script.ending != ending)
        return usageError("--post and --cancel exclude each other");
      script.ending = ending;
      continue;
    }
    static const std::vector<std::string> kValued = {"--url",  "--title", "--text", "--image",   "--account",
                                                     "--label", "--type", "--picture", "--container"};
    if (std::find(kValued.begin(), kValued.end(), option) == kValued.end()) return usageError("unknown option " + option);
    if (i + 1 >= args.size()) return usageError(option + " needs a value");
    const std::string& value = args[++i];
    if (option == "--url") request.url = value;
    else if (option == "--title") request.title = value;
    else if (option == "--text") request.text = value;
    else if (option == "--image") request.images.emplace_back(value);
    else if (option == "--account") script.account = value;
    else if (option == "--label") script.labels.push_back(value);
    else if (option == "--type") script.typed = value;
    else if (option == "--picture") script.pictureFolder = std::filesystem::path(value);
    else container = std::filesystem::path(value);
  }
  if (script.ending == SendletScript::Ending::None)
    return usageError("say how the sheet ends: --post or --cancel");
  if (script.ending == SendletScript::Ending::Post && !request.url && !request.title && !request.text &&
      request.images.empty() && !script.typed)
    return usageError("nothing to share: give --url, --title, --text, --image or --type");
  if (script.pictureFolder && script.pictureFolder->empty()) return usageError("--picture needs a folder");
  auto items = request.inputItems();
  if (!items) return usageError(items.error().localizedDescription());

  if (int refused = platform::refuseInvalidSettings("Sendlet")) return refused;
  if (auto bundle = platform::checkMainBundleSetting(); !bundle) {
    std::cerr << "Sendlet: " << bundle.error().localizedDescription() << "\n";
    return platform::kUsageExitStatus;
  }
  auto folder = platform::hostAppGroupContainer(container);
  if (!folder) {
    std::cerr << "Sendlet: " << folder.error().localizedDescription()
              << "; the main app makes one with vell-mainapp --container DIR create-store\n";
    return platform::kUsageExitStatus;
  }
  // The extension never makes the notes store: without one there is nothing to share into.
  if (auto size = platform::fileSize(*folder / kNTRStoreFileName); !size || *size == 0) {
    std::cerr << "Sendlet: the container " << folder->string() << " holds no notes store"
              << " (the main app makes one: vell-mainapp --container " << folder->string() << " create-store)\n";
    return platform::kUsageExitStatus;
  }
  // Last, as it makes the folder: pictures that could not be written would be told only after the
  // note was saved and sent.
  if (script.pictureFolder) {
    if (auto prepared = platform::preparePictureFolder(*script.pictureFolder, true); !prepared)
      return usageError("--picture " + script.pictureFolder->string() + ": " + prepared.error().localizedDescription());
  }

  platform::ClassRegistry::shared().registerClass<NTRComposeServiceViewController>("NTRComposeServiceViewController");
  platform::ExtensionHostOptions options;
  options.inputItems = std::move(*items);
  options.afterAppear = [&script](platform::ExtensionHostSession& session) { script.play(session); };
  const int hostStatus = platform::runExtensionHost(options);
  return reportShare(request, script, hostStatus, std::cout, std::cerr);
}
