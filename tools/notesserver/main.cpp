// vell-notesserver: the stand-in notes server as a program, for the demo. It listens on 127.0.0.1 on
// a free port with a certificate of a test CA made at start, prints the port as the first line of
// its standard output and the CA certificate's file as the second (trust it with VELL_CA_FILE, and
// point VELL_NOTES_API_HOST at localhost:<port>), prints one line per sync request, and runs until
// its standard input ends or it gets SIGINT or SIGTERM.
//
// Options:
//   --token TOKEN=ACCOUNT      the access token TOKEN acts on ACCOUNT (repeatable)
//   --account-provider HOST    other tokens act on the account that the account provider at HOST
//                              ("localhost:<port>") names for them, so that every token it issued
//                              for one account is that one account; without it and without any
//                              --token, every bearer token is an account of its own
//   --ca-file FILE             the CA certificate to trust for the account provider (default: the
//                              file in VELL_CA_FILE)
//   --max-nodes-per-answer N   cut answers after N nodes and mark them truncated
//   --dump FILE                write the state of every account as JSON to FILE on the way out
//   --drop-upload-after N      a media chunk's connection drops once N of its bytes were kept, so
//                              the upload goes on from them (repeatable: the next chunks drop in turn)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include "tools/notesserver/notes_server.h"
#include "tools/testserver/serve_until_closed.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: vell-notesserver [--token TOKEN=ACCOUNT]... [--account-provider HOST [--ca-file FILE]]"
               " [--max-nodes-per-answer N] [--dump FILE] [--drop-upload-after N]...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::pair<std::string, std::string>> tokens;
  notesserver::AnswerOptions options;
  std::string dumpFile;
  std::string providerHost;
  const char* caFromEnvironment = std::getenv("VELL_CA_FILE");
  std::string providerCAFile = caFromEnvironment ? caFromEnvironment : "";
  std::vector<std::int64_t> uploadDrops;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (i + 1 >= argc) return usage();
    const std::string value = argv[++i];
    if (option == "--token") {
      const auto equals = value.find('=');
      if (equals == std::string::npos || equals == 0 || equals + 1 == value.size()) return usage();
      tokens.emplace_back(value.substr(0, equals), value.substr(equals + 1));
    } else if (option == "--max-nodes-per-answer") {
      char* end = nullptr;
      const long count = std::strtol(value.c_str(), &end, 10);
      if (end == value.c_str() || *end != '\0' || count < 0) return usage();
      options.maxNodesPerAnswer = static_cast<std::size_t>(count);
    } else if (option == "--drop-upload-after") {
      char* end = nullptr;
      const long long bytes = std::strtoll(value.c_str(), &end, 10);
      if (end == value.c_str() || *end != '\0' || bytes < 0) return usage();
      uploadDrops.push_back(bytes);
    } else if (option == "--account-provider") {
      if (value.find(':') == std::string::npos) return usage();
      providerHost = value;
    } else if (option == "--ca-file") {
      providerCAFile = value;
    } else if (option == "--dump") {
      dumpFile = value;
    } else {
      return usage();
    }
  }

  testserver::prepareServeUntilClosed();
  std::unique_ptr<testserver::TestCertificateAuthority> authority;
  std::unique_ptr<notesserver::NotesServer> server;
  try {
    authority = std::make_unique<testserver::TestCertificateAuthority>("Vell Notes Test CA");
    server = notesserver::NotesServer::https(authority->issueLoopback());
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "vell-notesserver: %s\n", failure.what());
    return 1;
  }
  for (const auto& [token, account] : tokens) server->addAccessToken(token, account);
  if (!providerHost.empty()) server->setAccountProvider(providerHost, providerCAFile);
  server->setAcceptAnyToken(tokens.empty() && providerHost.empty());
  server->setAnswerOptions(options);
  for (const auto bytes : uploadDrops) server->uploads().queueFault({uploadserver::Fault::Kind::DropMidChunk, bytes});
  std::printf("%d\n%s\n", server->port(), authority->certificateFile().c_str());
  std::fflush(stdout);

  // Reports each sync as it arrives.
  std::size_t reported = 0;
  testserver::serveUntilClosedReporting([&] {
    const auto syncs = server->syncs();
    for (; reported < syncs.size(); ++reported) {
      const auto& sync = syncs[reported];
      std::printf("sync %zu: status %d, %zu nodes answered%s%s\n", reported + 1, sync.status, sync.nodesAnswered,
                  sync.problems.empty() ? "" : ", refused: ", sync.problems.empty() ? "" : sync.problems.front().c_str());
    }
    std::fflush(stdout);
  });
  int status = 0;
  if (!dumpFile.empty()) {
    std::ofstream out(dumpFile);
    out << server->dumpJSON() << "\n";
    if (!out) {
      std::fprintf(stderr, "vell-notesserver: cannot write %s\n", dumpFile.c_str());
      status = 1;
    }
  }
  server.reset();
  return status;
}
