// vell-accountprovider: the stand-in account provider as a program of its own, for the demo. It
// makes a test CA, serves HTTPS on 127.0.0.1 on a free port, prints that port as the first line of
// its standard output and the CA's certificate file (for VELL_CA_FILE) as the second, and runs until
// its standard input ends or it gets SIGINT or SIGTERM. Point VELL_ACCOUNTS_HOST and VELL_API_HOST
// at "localhost:<port>".
//
//   vell-accountprovider [--client ID SECRET]... [--account USER_ID EMAIL [REFRESH_TOKEN]]...
//                        [--approve USER_ID]
//
// --approve names the account the sign-in pages sign in, as a user who approves would; without it
// every interactive sign-in is denied.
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
#include "tools/accountprovider/account_provider.h"
#include "tools/testserver/serve_until_closed.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: vell-accountprovider [--client ID SECRET]... [--account USER_ID EMAIL [REFRESH_TOKEN]]... "
               "[--approve USER_ID]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  testserver::prepareServeUntilClosed();
  std::vector<std::string> args(argv + 1, argv + argc);
  std::vector<accountprovider::Client> clients;
  struct AccountArgument {
    accountprovider::Account account;
    std::string refreshToken;
  };
  std::vector<AccountArgument> accounts;
  std::optional<std::string> approving;
  for (std::size_t i = 0; i < args.size();) {
    if (args[i] == "--client" && i + 2 < args.size()) {
      clients.push_back({args[i + 1], args[i + 2]});
      i += 3;
    } else if (args[i] == "--account" && i + 2 < args.size()) {
      AccountArgument account{{args[i + 1], args[i + 2], true, args[i + 2]}, {}};
      i += 3;
      if (i < args.size() && args[i].rfind("--", 0) != 0) account.refreshToken = args[i++];
      accounts.push_back(std::move(account));
    } else if (args[i] == "--approve" && i + 1 < args.size()) {
      approving = args[i + 1];
      i += 2;
    } else {
      return usage();
    }
  }

  testserver::TestCertificateAuthority authority;
  std::unique_ptr<accountprovider::AccountProvider> provider;
  try {
    provider = std::make_unique<accountprovider::AccountProvider>(authority.issueLoopback());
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
  std::printf("%d\n%s\n", provider->server().port(), authority.certificateFile().c_str());
  std::fflush(stdout);
  testserver::serveUntilClosed();
  provider.reset();
  return 0;
}
