// The stand-in main app: prepares an app-group container as the notes app does on the phone, so
// that the extensions find a notes store (which they never create) with accounts in it.
//
//   vell-mainapp [--container DIR] COMMAND [ARGS] [COMMAND [ARGS] ...]
//
//   create-store              create the notes store (or open the one there)
//   add-account ID EMAIL      add an account, creating the store when needed
//   open                      open the store as the extensions do and list its accounts
//   add-note ACCOUNT CLIENT_ID TITLE [--item TEXT]... [--image FILE]...
//                             add a note (a list with two or more items) with images to an account
//   add-label ACCOUNT LABEL_ID NAME               add a label to an account
//   label-note ACCOUNT NODE_CLIENT_ID LABEL_ID    link a note to a label
//   sign-in USER_ID                               write "SignedInUserID" ('' removes it)
//   add-widget-entry ACCOUNT NODE_ID [--due RFC3339] [--location LAT,LON] [--place NAME]
//                                                 append an entry to "PeekletEntries"
//   clear-widget-entries                          remove "PeekletEntries"
//
// The container is DIR, else $VELL_APP_GROUP_CONTAINER. Exits with 1 at the first failing command.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/mainapp/container_setup.h"
#include "tools/mainapp/notes_setup.h"
#include "tools/mainapp/labels_setup.h"
#include "tools/mainapp/shared_defaults_setup.h"
#include "tools/mainapp/sign_in_setup.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: vell-mainapp [--container DIR] COMMAND [ARGS] ...\n"
               "  create-store              create the notes store in the container\n"
               "  add-account ID EMAIL      add an account (creates the store when needed)\n"
               "  open                      open the store without creating it and list its accounts\n"
               "  add-note ACCOUNT CLIENT_ID TITLE [--item TEXT]... [--image FILE]...\n"
               "                            add a note (a list with two or more items) with JPEG or PNG images\n"

               "  add-label ACCOUNT LABEL_ID NAME             add a label to an account\n"
               "  label-note ACCOUNT NODE_CLIENT_ID LABEL_ID  link a note to a label\n"
               "  sign-in USER_ID           write the signed-in user id ('' removes it)\n"
               "  add-widget-entry ACCOUNT NODE_ID [--due RFC3339] [--location LAT,LON] [--place NAME]\n"
               "                            append a widget entry\n"
               "  clear-widget-entries      remove the widget entries\n");
  return 2;
}

int fail(const platform::Error& error) {
  std::fprintf(stderr, "Error %lld (%s): %s\n", static_cast<long long>(error.code()), error.domain().c_str(),
               error.localizedDescription().c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::size_t i = 0;
  if (i + 1 < args.size() && args[i] == "--container") {
    const auto folder = std::filesystem::absolute(args[i + 1]);
    ::setenv("VELL_APP_GROUP_CONTAINER", folder.c_str(), 1);
    i += 2;
  }
  if (i >= args.size()) return usage();

  while (i < args.size()) {
    const std::string& command = args[i];
    if (command == "create-store") {
      auto line = mainapp::createStore();
      if (!line) return fail(line.error());
      std::printf("%s\n", line->c_str());
      i += 1;
    } else if (command == "add-account") {
      auto lines = mainapp::addSignedInAccount(args, i);
      if (!lines) return usage();
      if (!*lines) return fail(lines->error());
      for (const auto& line : **lines) std::printf("%s\n", line.c_str());
    } else if (command == "open") {
      auto lines = mainapp::openStore();
      if (!lines) return fail(lines.error());
      for (const auto& line : *lines) std::printf("%s\n", line.c_str());
      i += 1;
    } else if (command == "add-note") {
      auto request = mainapp::parseAddNote(args, i);
      if (!request) return usage();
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
        if (next + 1 >= args.size()) return usage();
        *option = args[next + 1];
      }
      auto line = mainapp::addWidgetEntry(args[i + 1], args[i + 2], options);
      if (!line) return fail(line.error());
      std::printf("%s\n", line->c_str());
      i = next;
    } else if (command == "clear-widget-entries") {
      auto line = mainapp::clearWidgetEntries();
      if (!line) return fail(line.error());
      std::printf("%s\n", line->c_str());
      i += 1;
    } else {
      return usage();
    }
  }
  return 0;
}
