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
//
// The container is DIR, else $VELL_APP_GROUP_CONTAINER. Exits with 1 at the first failing command.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/mainapp/container_setup.h"
#include "tools/mainapp/notes_setup.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: vell-mainapp [--container DIR] COMMAND [ARGS] ...\n"
               "  create-store              create the notes store in the container\n"
               "  add-account ID EMAIL      add an account (creates the store when needed)\n"
               "  open                      open the store without creating it and list its accounts\n"
               "  add-note ACCOUNT CLIENT_ID TITLE [--item TEXT]... [--image FILE]...\n"
               "                            add a note (a list with two or more items) with JPEG or PNG images\n");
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
    } else if (command == "add-account" && i + 2 < args.size()) {
      auto line = mainapp::addAccount(args[i + 1], args[i + 2]);
      if (!line) return fail(line.error());
      std::printf("%s\n", line->c_str());
      i += 3;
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
    } else {
      return usage();
    }
  }
  return 0;
}
