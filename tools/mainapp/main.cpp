// The stand-in main app: prepares an app-group container as the notes app does on the phone, so
// that the extensions find a notes store (which they never create) with accounts in it.
//
//   vell-mainapp [--container DIR] COMMAND [ARGS] [COMMAND [ARGS] ...]
//
//   create-store              create the notes store (or open the one there)
//   add-account ID EMAIL [--refresh-token TOKEN]
//                             add an account, creating the store when needed, and sign it in:
//                             its identity goes to the shared keychain group
//   open                      open the store as the extensions do and list its accounts
//   add-note ACCOUNT CLIENT_ID TITLE [--item TEXT]... [--image FILE]...
//                             add a note (a list with two or more items) with images to an account
//   add-label ACCOUNT LABEL_ID NAME               add a label to an account
//   label-note ACCOUNT NODE_CLIENT_ID LABEL_ID    link a note to a label
//                                                 (notes, labels and links go out with the next
//                                                 sync, as the notes app's own changes do)
//   sign-in USER_ID                               write "SignedInUserID" ('' removes it)
//   add-widget-entry ACCOUNT NODE_ID [--due RFC3339] [--location LAT,LON] [--place NAME]
//                                                 append an entry to "PeekletEntries"
//   clear-widget-entries                          remove "PeekletEntries"
//   show-notes ACCOUNT                            print the account's notes as the store holds them
//   signin --flow FLOW [--as EMAIL] [--choose EMAIL]... [--cancel] [--picture DIR]
//                                                 run a flow of the sign-in screens (the program
//                                                 vell-mainapp-signin beside this one; it comes last)
//
// The container is DIR, else $VELL_APP_GROUP_CONTAINER, else $VELL_APP_GROUPS_DIR/<group id>.
// Exits with 1 at the first failing command (an account or note the store does not have
// included, and a change whose save lost to other programs' saves of the same rows on every
// attempt), with 64 on a command line, a setting or a container it cannot use (none named, or a
// VELL_MAIN_BUNDLE without the notes store's model).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/base/bundle.h"
#include "platform/base/command_line.h"
#include "platform/base/file_manager.h"
#include "platform/base/settings.h"
#include "platform/store/model.h"
#include "Source/Store/NTRCoreDataManager.h"
#include "Source/Util/NTRError.h"
#include "tools/mainapp/container_setup.h"
#include "tools/mainapp/notes_setup.h"
#include "tools/mainapp/labels_setup.h"
#include "tools/mainapp/notes_listing.h"
#include "tools/mainapp/shared_defaults_setup.h"
#include "tools/mainapp/sign_in_setup.h"
#include "tools/mainapp/signin/signin_options.h"

namespace {


const std::string kUsage = std::string() +
    "usage: vell-mainapp [--container DIR] COMMAND [ARGS] ...\n"
    "The container is DIR, else $VELL_APP_GROUP_CONTAINER, else $VELL_APP_GROUPS_DIR/group.com.zantor.Vell.\n"
    "  create-store              create the notes store in the container\n"
    "  add-account ID EMAIL [--refresh-token TOKEN]\n"
    "                            add an account (creates the store when needed) and store its\n"
    "                            identity in the shared keychain (a token is made up when none is given)\n"
    "  open                      open the store without creating it and list its accounts\n"
    "  add-note ACCOUNT CLIENT_ID TITLE [--item TEXT]... [--image FILE]...\n"
    "                            add a note (a list with two or more items) with JPEG or PNG images\n"
    "  add-label ACCOUNT LABEL_ID NAME             add a label to an account\n"
    "  label-note ACCOUNT NODE_CLIENT_ID LABEL_ID  link a note to a label\n"
    "  sign-in USER_ID           write the signed-in user id, an account of the store ('' removes it)\n"
    "  add-widget-entry ACCOUNT NODE_ID [--due RFC3339] [--location LAT,LON] [--place NAME]\n"
    "                            append a widget entry for a note (client or server id) of the account\n"
    "  clear-widget-entries      remove the widget entries\n"
    "  show-notes ACCOUNT        print the account's notes: items, labels, images and sync state\n"
    "  signin --flow " + mainapp_signin::kFlowNames + "\n"
    "         [--as EMAIL] [--choose EMAIL]... [--cancel] [--picture DIR]\n"
    "                            run a flow of the sign-in screens against the account provider and\n"
    "                            print its result (the last command; signin --help tells more)\n"
    "  --help                    print this text\n";

// What each command that takes arguments needs, for the message when they are missing.
const std::map<std::string, std::string> kCommandArguments = {
    {"add-account", "ID EMAIL"}, {"add-label", "ACCOUNT LABEL_ID NAME"},
    {"label-note", "ACCOUNT NODE_CLIENT_ID LABEL_ID"}, {"sign-in", "USER_ID"},
    {"add-widget-entry", "ACCOUNT NODE_ID"}, {"show-notes", "ACCOUNT"},
};

// A command line that cannot be run: says why, then how to call the program.
int usageError(const std::string& problem) {
  std::fprintf(stderr, "vell-mainapp: %s\n%s", problem.c_str(), kUsage.c_str());
  return platform::kUsageExitStatus;
}

// Runs the sign-in screens' program, which sits beside this one, with the arguments after "signin".
int runSignInProgram(const std::vector<std::string>& arguments) {
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    std::fprintf(stderr, "vell-mainapp: cannot find its own program: %s\n", error.message().c_str());
    return 1;
  }
  const std::string program = (self.parent_path() / "vell-mainapp-signin").string();
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::fflush(stdout);
  ::execv(program.c_str(), argv.data());
  std::fprintf(stderr, "vell-mainapp: cannot run %s: %s\n", program.c_str(), std::strerror(errno));
  return 1;
}

// The container folder the commands will use, or nothing when no option or setting names one.
std::optional<std::filesystem::path> containerFolder() {
  if (auto folder = platform::settingText("VELL_APP_GROUP_CONTAINER")) return std::filesystem::path(*folder);
  if (auto groups = platform::settingText("VELL_APP_GROUPS_DIR"))
    return std::filesystem::path(*groups) / platform::kVellAppGroupIdentifier;
  return std::nullopt;
}

// Why the bundle VELL_MAIN_BUNDLE names cannot serve the commands, or nothing: they need the notes
// store's compiled model from it. Unset, the program's own folder is the bundle, which the build
// fills; a model missing there is a broken build, told as the store's error.
std::optional<std::string> mainBundleProblem() {
  const auto configured = platform::settingText("VELL_MAIN_BUNDLE");
  if (!configured) return std::nullopt;
  auto model = platform::ManagedObjectModel::loadFromBundle(*platform::Bundle::mainBundle(), kNTRModelName,
                                                            kNTRModelExtension);
  if (model) return std::nullopt;
  return "VELL_MAIN_BUNDLE=" + *configured + ": " + model.error().localizedDescription();
}

int fail(const platform::Error& error) {
  if (error.domain() == kNTRErrorDomain && error.code() == kNTRErrorStoreURLMissing) {
    std::fprintf(stderr, "vell-mainapp: the container %s holds no notes store; create-store makes one\n",
                 containerFolder().value_or("").c_str());
    return 1;
  }
  std::fprintf(stderr, "vell-mainapp: error %lld (%s): %s\n", static_cast<long long>(error.code()),
               error.domain().c_str(), error.localizedDescription().c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::size_t i = 0;
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(kUsage.c_str(), stdout);
    return 0;
  }
  if (int status = platform::refuseInvalidSettings("vell-mainapp")) return status;
  if (!args.empty() && args[0] == "--container") {
    if (args.size() < 2 || args[1].empty()) return usageError("--container needs a folder");
    const auto folder = std::filesystem::absolute(args[1]);
    ::setenv("VELL_APP_GROUP_CONTAINER", folder.c_str(), 1);
    i += 2;
  }
  if (i >= args.size()) return usageError("no command given");
  // The sign-in screens need no container: the accounts live in the shared keychain.
  if (args[i] == "signin") return runSignInProgram(std::vector<std::string>(args.begin() + static_cast<long>(i) + 1, args.end()));
  if (auto problem = mainBundleProblem()) {
    std::fprintf(stderr, "vell-mainapp: %s\n", problem->c_str());
    return platform::kUsageExitStatus;
  }
  const auto container = containerFolder();
  if (!container) {
    std::fprintf(stderr,
                 "vell-mainapp: App group URL missing. Give --container DIR or set VELL_APP_GROUP_CONTAINER "
                 "(or VELL_APP_GROUPS_DIR, the folder holding group.com.zantor.Vell).\n");
    return platform::kUsageExitStatus;
  }

  while (i < args.size()) {
    const std::string& command = args[i];
    if (command == "create-store") {
      auto line = mainapp::createStore();
      if (!line) return fail(line.error());
      std::printf("%s\n", line->c_str());
      i += 1;
    } else if (command == "add-account") {
      if (i + 2 < args.size() && !mainapp::isEmailAddress(args[i + 2]))
        return usageError("add-account needs an e-mail address, not '" + args[i + 2] + "'");
      auto lines = mainapp::addSignedInAccount(args, i);
      if (!lines) return usageError("add-account needs ID EMAIL, and a token after --refresh-token");
      if (!*lines) return fail(lines->error());
      for (const auto& line : **lines) std::printf("%s\n", line.c_str());
    } else if (command == "open") {
      // The extensions find the container made by the main app; opening never makes one.
      if (!std::filesystem::is_directory(*container)) {
        std::fprintf(stderr, "vell-mainapp: the container %s does not exist, so there is no notes store to open\n",
                     container->c_str());
        return 1;
      }
      auto lines = mainapp::openStore();
      if (!lines) return fail(lines.error());
      for (const auto& line : *lines) std::printf("%s\n", line.c_str());
      i += 1;
    } else if (command == "add-note") {
      auto request = mainapp::parseAddNote(args, i);
      if (!request) return usageError("add-note needs ACCOUNT CLIENT_ID TITLE, and a value after each option");
      auto line = mainapp::addNote(*request);
      if (!line) return fail(line.error());
      std::printf("%s\n", line->c_str());
    } else if (command == "add-label" && i + 3 < args.size()) {
      auto line = mainapp::addLabel(args[i + 1], args[i + 2], args[i + 3]);
      if (!line) return fail(line.error());
      std::printf("%s\n", line->c_str());
      i += 4;
    } else if (command == "label-note" && i + 3 < args.size()) {
      auto line = mainapp::labelNote(args[i + 1], args[i + 2], args[i + 3]);
      if (!line) return fail(line.error());
      std::printf("%s\n", line->c_str());
      i += 4;
    } else if (command == "sign-in" && i + 1 < args.size()) {
      auto line = mainapp::signIn(args[i + 1]);
      if (!line) return fail(line.error());
      std::printf("%s\n", line->c_str());
      i += 2;
    } else if (command == "add-widget-entry" && i + 2 < args.size()) {
      mainapp::WidgetEntryOptions options;
      std::size_t next = i + 3;
      for (; next < args.size(); next += 2) {
        std::optional<std::string>* option = args[next] == "--due"        ? &options.due
                                             : args[next] == "--location" ? &options.location
                                             : args[next] == "--place"    ? &options.place
                                                                          : nullptr;
        if (!option) break;
        if (next + 1 >= args.size()) return usageError(args[next] + " needs a value");
        *option = args[next + 1];
      }
      if (auto problem = mainapp::widgetEntryOptionsProblem(options)) return usageError(*problem);
      auto line = mainapp::addWidgetEntry(args[i + 1], args[i + 2], options);
      if (!line) return fail(line.error());
      std::printf("%s\n", line->c_str());
      i = next;
    } else if (command == "show-notes" && i + 1 < args.size()) {
      auto lines = mainapp::showNotes(args[i + 1]);
      if (!lines) return fail(lines.error());
      for (const auto& line : *lines) std::printf("%s\n", line.c_str());
      i += 2;
    } else if (command == "clear-widget-entries") {
      auto line = mainapp::clearWidgetEntries();
      if (!line) return fail(line.error());
      std::printf("%s\n", line->c_str());
      i += 1;
    } else if (kCommandArguments.contains(command)) {
      return usageError(command + " needs " + kCommandArguments.at(command));
    } else {
      return usageError("unknown command '" + command + "'");
    }
  }
  return 0;
}
