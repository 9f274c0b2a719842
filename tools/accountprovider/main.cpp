// vell-accountprovider: the stand-in account provider as a program of its own, for the demo. It
// makes a test CA (under TMPDIR), serves HTTPS on 127.0.0.1 on a free port, prints that port as the
// first line of its standard output and the CA's certificate file (for VELL_CA_FILE) as the second,
// and runs until its standard input ends or it gets SIGINT or SIGTERM. Point VELL_ACCOUNTS_HOST and
// VELL_API_HOST at "localhost:<port>".
//
// The sign-in library's own client and the extensions' client (a public one, without a secret) are
// always known. An account's refresh token (as the stand-in main app stored it) is a grant of the
// library's client for the login scope.
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "SSOAuth/SSOConfiguration.h"
#include "SSOAuth/SSOIdentity.h"
#include "platform/base/command_line.h"
#include "platform/base/settings.h"
#include "tools/accountprovider/account_provider.h"
#include "tools/testserver/serve_until_closed.h"

namespace {

constexpr const char* kUsage =
    "usage: vell-accountprovider [--client ID SECRET]... [--account USER_ID EMAIL [REFRESH_TOKEN]]...\n"
    "                            [--approve USER_ID]\n"
    "  --client ID SECRET       a client it knows besides the sign-in library's and the extensions'\n"
    "  --account USER_ID EMAIL [REFRESH_TOKEN]\n"
    "                           an account, with a refresh token of the sign-in library's client\n"
    "  --approve USER_ID        the account (one of --account) its sign-in pages sign in, as a user who\n"
    "                           approves would; without it every interactive sign-in is denied\n";

int usageError(const std::string& problem) {
  std::fprintf(stderr, "vell-accountprovider: %s\n%s", problem.c_str(), kUsage);
  return platform::kUsageExitStatus;
}

struct AccountArgument {
  accountprovider::Account account;
  std::string refreshToken;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::vector<accountprovider::Client> clients;
  std::vector<AccountArgument> accounts;
  std::optional<std::string> approving;
  for (std::size_t i = 0; i < args.size();) {
    const std::string& option = args[i];
    if (option == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (option == "--client") {
      if (i + 2 >= args.size()) return usageError("--client needs ID SECRET");
      clients.push_back({args[i + 1], args[i + 2]});
      i += 3;
    } else if (option == "--account") {
      if (i + 2 >= args.size()) return usageError("--account needs USER_ID EMAIL");
      if (args[i + 1].empty() || args[i + 1].starts_with("--")) return usageError("--account " + args[i + 1] + ": needs a user id");
      if (args[i + 2].find('@') == std::string::npos)
        return usageError("--account " + args[i + 1] + " " + args[i + 2] + ": needs an e-mail address");
      AccountArgument account{{args[i + 1], args[i + 2], true, args[i + 2]}, {}};
      i += 3;
      if (i < args.size() && !args[i].starts_with("--")) account.refreshToken = args[i++];
      accounts.push_back(std::move(account));
    } else if (option == "--approve") {
      if (i + 1 >= args.size()) return usageError("--approve needs USER_ID");
      approving = args[i + 1];
      i += 2;
    } else {
      return usageError("unknown option " + option);
    }
  }
  if (approving) {
    bool known = false;
    for (const auto& argument : accounts) known = known || argument.account.userID == *approving;
    if (!known) return usageError("--approve " + *approving + ": no --account has that user id");
  }
  if (int refused = platform::refuseInvalidSettings("vell-accountprovider")) return refused;

  testserver::prepareServeUntilClosed();
  std::unique_ptr<testserver::TestCertificateAuthority> authority;
  std::unique_ptr<accountprovider::AccountProvider> provider;
  try {
    authority = std::make_unique<testserver::TestCertificateAuthority>();
    provider = std::make_unique<accountprovider::AccountProvider>(authority->issueLoopback());
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "vell-accountprovider: %s\n", failure.what());
    return 1;
  }
  SSOConfiguration library("vell-accountprovider");
  provider->addClient({library.libraryClientID(), library.libraryClientSecret()});
  provider->addClient({std::string(VELL_EXTENSIONS_CLIENT_ID) + "." + kSSOClientIDDomainSuffix, ""});
  for (const auto& client : clients) provider->addClient(client);
  for (const auto& [account, refreshToken] : accounts) {
    provider->addAccount(account);
    if (!refreshToken.empty()) {
      provider->addRefreshToken(refreshToken, library.libraryClientID(), account.userID, kSSOLoginScope);
    }
  }
  provider->setApprovingAccount(approving);
  std::printf("%d\n%s\n", provider->server().port(), authority->certificateFile().c_str());
  std::fflush(stdout);
  testserver::serveUntilClosed();
  provider.reset();
  return 0;
}
