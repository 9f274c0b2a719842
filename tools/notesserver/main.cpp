// vell-notesserver: the stand-in notes server as a program, for the demo. It listens on 127.0.0.1 on
// a free port with a certificate of a test CA made at start, prints the port as the first line of
// its standard output and the CA certificate's file as the second (trust it with VELL_CA_FILE, and
// point VELL_NOTES_API_HOST at localhost:<port>), prints one line per sync request, and runs until
// its standard input ends or it gets SIGINT or SIGTERM. Its options are checked before it starts
// (exit 64 for one it cannot use), the account provider it is told to ask included.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/base/command_line.h"
#include "platform/base/settings.h"
#include "tools/notesserver/notes_server.h"
#include "tools/testserver/serve_until_closed.h"

namespace {

// Printed to stdout for --help, and printed to stderr after the problem for each option error.
constexpr const char* kUsage =
    "usage: vell-notesserver [--token TOKEN=ACCOUNT]... [--account-provider HOST:PORT [--ca-file FILE]]\n"
    "                        [--max-nodes-per-answer N] [--dump FILE] [--drop-upload-after N]...\n"
    "  --token TOKEN=ACCOUNT      the access token TOKEN acts on ACCOUNT (repeatable)\n"
    "  --account-provider HOST:PORT\n"
    "                             other tokens act on the account that the account provider there names\n"
    "                             for them; without it and without any --token, every bearer token is an\n"
    "                             account of its own. The provider must answer when the server starts.\n"
    "  --ca-file FILE             the CA certificate to trust for the account provider (default: the file\n"
    "                             in VELL_CA_FILE)\n"
    "  --max-nodes-per-answer N   cut answers after N nodes (1 to 1000000) and mark them truncated\n"
    "  --dump FILE                write the state of every account as JSON to FILE on the way out\n"
    "  --drop-upload-after N      a media chunk's connection drops once N of its bytes were kept, so the\n"
    "                             upload goes on from them (repeatable: the next chunks drop in turn)\n";

// The upper bound for --max-nodes-per-answer, matching the range given in the usage and error
// texts.
constexpr std::int64_t kMostNodesPerAnswer = 1000000;
// 2^40 bytes, the upper bound for --drop-upload-after.
constexpr std::int64_t kMostDropBytes = std::int64_t{1} << 40;

// Its result is the exit status that main returns for an option it cannot use.
int usageError(const std::string& problem) {
  std::fprintf(stderr, "vell-notesserver: %s\n%s", problem.c_str(), kUsage);
  return platform::kUsageExitStatus;
}

// A filesystem error goes into `error` and gives false, so nothing is thrown. R_OK is checked with
// the process's real ids.
bool isReadableFile(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), R_OK) == 0;
}

// "name:port" with a port from 1 to 65535.
bool isHostAndPort(const std::string& text) {
  // The last colon is used so that the name part may contain colons, and colon > 0 rules out an
  // empty name. For example, "localhost:8443" passes, while ":8443" and "localhost:0" do not.
  const auto colon = text.rfind(':');
  return colon != std::string::npos && colon > 0 &&
         platform::wholeNumberFromText(std::string_view(text).substr(colon + 1), 1, 65535).has_value();
}

}  // namespace

// Parses all the options, then the settings and the rules that join options, then probes the
// provider and opens the dump. Only after all that does it start serving, so a refused option
// exits before any port is printed.
int main(int argc, char** argv) {
  std::vector<std::pair<std::string, std::string>> tokens;
  notesserver::AnswerOptions options;
  std::string dumpFile;
  std::string providerHost;
  std::optional<std::string> providerCAFile;
  std::vector<std::int64_t> uploadDrops;
  // Every option except --help takes the next argument as its value, and i is moved past that
  // value.
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    // The name is checked before the value, so a "--bogus" at the end is reported as unknown
    // rather than as needing a value.
    if (option != "--token" && option != "--max-nodes-per-answer" && option != "--drop-upload-after" &&
        option != "--account-provider" && option != "--ca-file" && option != "--dump")
      return usageError("unknown option " + option);
    if (i + 1 >= argc) return usageError(option + " needs a value");
    const std::string value = argv[++i];
    if (option == "--token") {
      const auto equals = value.find('=');
      // The split is at the first "=", so "abc=de=f" gives token "abc" and account "de=f". An
      // empty token or an empty account is refused. If a token is given twice, the later one wins
      // when the tokens are registered.
      if (equals == std::string::npos || equals == 0 || equals + 1 == value.size())
        return usageError("--token " + value + ": needs TOKEN=ACCOUNT");
      tokens.emplace_back(value.substr(0, equals), value.substr(equals + 1));
    } else if (option == "--max-nodes-per-answer") {
      const auto count = platform::wholeNumberFromText(value, 1, kMostNodesPerAnswer);
      if (!count) return usageError("--max-nodes-per-answer " + value + ": needs a number from 1 to 1000000");
      // The cast is safe because the value is at most 1000000.
      options.maxNodesPerAnswer = static_cast<std::size_t>(*count);
    } else if (option == "--drop-upload-after") {
      const auto bytes = platform::wholeNumberFromText(value, 0, kMostDropBytes);
      if (!bytes) return usageError("--drop-upload-after " + value + ": needs a number of bytes from 0 to 2^40");
      // The values are kept in order, so the first value applies to the first chunk that is
      // faulted.
      uploadDrops.push_back(*bytes);
    } else if (option == "--account-provider") {
      if (!isHostAndPort(value)) return usageError("--account-provider " + value + ": needs HOST:PORT");
      // A later --account-provider replaces an earlier one.
      providerHost = value;
    } else if (option == "--ca-file") {
      if (!isReadableFile(value)) return usageError("--ca-file " + value + ": not a readable file");
      providerCAFile = value;
    } else {
      // This is --dump, and the last one given wins. Whether it can be written is checked only
      // after the settings.
      dumpFile = value;
    }
  }
  // A non-zero result is used as the exit status. It runs after the loop, so --help still works.
  if (int refused = platform::refuseInvalidSettings("vell-notesserver")) return refused;
  if (providerCAFile && providerHost.empty()) return usageError("--ca-file is for --account-provider");
  // With no --ca-file, the file comes from the settings, which is VELL_CA_FILE.
  if (!providerHost.empty() && !providerCAFile) {
    providerCAFile = platform::caFileSetting();
    if (!providerCAFile)
      return usageError("--account-provider needs --ca-file FILE (or VELL_CA_FILE) to trust the provider's certificate");
  }
  if (!providerHost.empty()) {
    // The provider is probed once, before anything listens, and any HTTP answer counts as a
    // success.
    if (auto problem = notesserver::NotesServer::accountProviderProblem(providerHost, *providerCAFile)) {
      std::fprintf(stderr, "vell-notesserver: --account-provider %s: %s\n", providerHost.c_str(), problem->c_str());
      return platform::kUsageExitStatus;
    }
  }
  // The dump's file is opened now, so that a path it cannot write is told before the server starts.
  std::ofstream dump;
  if (!dumpFile.empty()) {
    // With trunc, an existing file is emptied now, even if starting the server fails later.
    dump.open(dumpFile, std::ios::trunc);
    if (!dump) return usageError("--dump " + dumpFile + ": cannot be written");
  }

  // Called before the CA and the server are made.
  testserver::prepareServeUntilClosed();
  std::unique_ptr<testserver::TestCertificateAuthority> authority;
  std::unique_ptr<notesserver::NotesServer> server;
  // A failure to make the CA, its certificate or the server exits with 1 rather than the usage
  // status.
  try {
    authority = std::make_unique<testserver::TestCertificateAuthority>("Vell Notes Test CA");
    server = notesserver::NotesServer::https(authority->issueLoopback());
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "vell-notesserver: %s\n", failure.what());
    return 1;
  }
  // Tokens, the provider and faults are all set before the port is printed, so the first request a
  // reader sends already finds them.
  for (const auto& [token, account] : tokens) server->addAccessToken(token, account);
  if (!providerHost.empty()) server->setAccountProvider(providerHost, *providerCAFile);
  // Any token is accepted only when there are no --token options and no provider.
  server->setAcceptAnyToken(tokens.empty() && providerHost.empty());
  server->setAnswerOptions(options);
  for (const auto bytes : uploadDrops) server->uploads().queueFault({uploadserver::Fault::Kind::DropMidChunk, bytes});
  // The output is flushed because stdout is fully buffered when it is a pipe, and a reader waits
  // for these two lines.
  std::printf("%d\n%s\n", server->port(), authority->certificateFile().c_str());
  std::fflush(stdout);

  // Reports each sync as it arrives.
  std::size_t reported = 0;
  // `reported` counts the lines already printed, so each call prints only the syncs that came
  // since the last one. For example, a third sync refused with problems prints "sync 3: status
  // 400, 0 nodes answered, refused: " followed by only its first problem.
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
  if (dump.is_open()) {
    dump << server->dumpJSON() << "\n";
    dump.close();
    // A failure to write buffered data shows up only at close, so the stream is checked after it.
    if (!dump) {
      std::fprintf(stderr, "vell-notesserver: cannot write %s\n", dumpFile.c_str());
      status = 1;
    }
  }
  // The server stops here, before the CA it was issued from is destroyed on return.
  server.reset();
  return status;
}
