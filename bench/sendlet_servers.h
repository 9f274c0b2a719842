// The share extension's benchmark setting: a folder of its own (home, preferences, keychain,
// app-group container) and the stand-in account provider, notes server and event-log service on
// loopback HTTPS under one test CA, with the environment (VELL_*) pointing the extension at them.
// The provider knows the account "1001" (ada@example.com) with the refresh token "rt-bench"; the
// notes server takes any token.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "Extensions/NTRExtensionsAuthManager.h"
#include "SSOAuth/SSOConfiguration.h"
#include "SSOAuth/SSOIdentity.h"
#include "tools/accountprovider/account_provider.h"
#include "tools/eventlogserver/event_log_server.h"
#include "tools/notesserver/notes_server.h"
#include "tools/testserver/test_ca.h"

struct SendletServers {
  std::filesystem::path folder;
  std::unique_ptr<testserver::TestCertificateAuthority> authority;
  std::unique_ptr<accountprovider::AccountProvider> provider;
  std::unique_ptr<notesserver::NotesServer> notes;
  std::unique_ptr<eventlogserver::EventLogServer> eventLog;

  // Makes the folder <temp>/<name>_<pid> afresh and starts the servers.
  void start(const std::string& name) {
    folder = std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "home");
    set("VELL_HOME", (folder / "home").string());
    set("VELL_PREFERENCES_DIR", (folder / "preferences").string());
    set("VELL_KEYCHAIN_DIR", (folder / "keychains").string());
    set("VELL_APP_GROUP_CONTAINER", (folder / "group").string());
    ::unsetenv("VELL_FORCE_OFFLINE");

    authority = std::make_unique<testserver::TestCertificateAuthority>();
    set("VELL_CA_FILE", authority->certificateFile().string());
    provider = std::make_unique<accountprovider::AccountProvider>(authority->issueLoopback());
    SSOConfiguration library(name);
    provider->addClient({library.libraryClientID(), library.libraryClientSecret()});
    provider->addClient({NTRExtensionsAuthManager::clientID(), ""});
    provider->addAccount({"1001", "ada@example.com", true, "Ada"});
    provider->addRefreshToken("rt-bench", library.libraryClientID(), "1001", kSSOLoginScope);
    set("VELL_ACCOUNTS_HOST", provider->host());
    set("VELL_API_HOST", provider->host());
    notes = notesserver::NotesServer::https(authority->issueLoopback());
    notes->setAcceptAnyToken(true);
    set("VELL_NOTES_API_HOST", notes->host());
    set("VELL_NOTES_WEB_HOST", notes->host());
    eventLog = eventlogserver::EventLogServer::https(authority->issueLoopback());
    set("VELL_EVENTLOG_HOST", "localhost:" + std::to_string(eventLog->port()));
  }

  // Stops the servers and removes the folder.
  void stop() {
    eventLog.reset();
    notes.reset();
    provider.reset();
    if (!folder.empty()) std::filesystem::remove_all(folder);
  }

 private:
  static void set(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }
};
