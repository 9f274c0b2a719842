// The share extension's end-to-end setting: a folder of the test's own (home, preferences,
// keychain, app-group container), the stand-in account provider, notes server and event-log service
// on loopback HTTPS under one test CA, the stand-in main app and the Sendlet program run as child
// programs with the environment pointing at all of them, and the store opened as an extension does.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Extensions/NTRExtensionsAuthManager.h"
#include "SSOAuth/SSOConfiguration.h"
#include "SSOAuth/SSOIdentity.h"
#include "Source/Model/NTRTopLevelNode.h"
#include "Source/Store/NTRNodeStore.h"
#include "Source/Store/NTRStoreManager.h"
#include "platform/base/image.h"
#include "tools/accountprovider/account_provider.h"
#include "tools/eventlogserver/event_log_server.h"
#include "tools/notesserver/notes_server.h"
#include "tools/testserver/command_line.h"
#include "tools/testserver/test_ca.h"

namespace sendlettest {

inline constexpr const char* kAccount = "1001";
inline constexpr const char* kEmail = "ada@example.com";
inline constexpr const char* kRefreshToken = "rt-ada-1001";

using ProgramRun = testserver::CommandOutcome;

inline std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

class SendletEndToEndTest : public ::testing::Test {
 protected:
  SendletEndToEndTest() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = std::filesystem::temp_directory_path() /
              ("sendlet_" + std::to_string(::getpid()) + "_" + test->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_ / "home");
    setenv("VELL_HOME", (folder_ / "home").c_str());
    setenv("VELL_PREFERENCES_DIR", (folder_ / "preferences").c_str());
    setenv("VELL_KEYCHAIN_DIR", (folder_ / "keychains").c_str());
    setenv("VELL_APP_GROUP_CONTAINER", (folder_ / "group").c_str());
    // The store classes of the test read the model from the extension's bundle.
    setenv("VELL_MAIN_BUNDLE", VELL_SENDLET_BUNDLE);
    setenv("VELL_CA_FILE", authority_.certificateFile().c_str());
    ::unsetenv("VELL_FORCE_OFFLINE");

    provider_ = std::make_unique<accountprovider::AccountProvider>(authority_.issueLoopback());
    SSOConfiguration library("sendlet-tests");
    provider_->addClient({library.libraryClientID(), library.libraryClientSecret()});
    provider_->addClient({NTRExtensionsAuthManager::clientID(), ""});
    provider_->addAccount({kAccount, kEmail, true, "Ada"});
    provider_->addRefreshToken(kRefreshToken, library.libraryClientID(), kAccount, kSSOLoginScope);
    setenv("VELL_ACCOUNTS_HOST", provider_->host().c_str());
    setenv("VELL_API_HOST", provider_->host().c_str());

    notes_ = notesserver::NotesServer::https(authority_.issueLoopback());
    // The notes server asks the provider whose token a request carries, as the real pair does.
    notes_->setAccountProvider(provider_->host(), authority_.certificateFile().string());
    setenv("VELL_NOTES_API_HOST", notes_->host().c_str());
    setenv("VELL_NOTES_WEB_HOST", notes_->host().c_str());

    eventLog_ = eventlogserver::EventLogServer::https(authority_.issueLoopback());
    setenv("VELL_EVENTLOG_HOST", ("localhost:" + std::to_string(eventLog_->port())).c_str());
  }
  ~SendletEndToEndTest() override {
    // A destructor must not throw: a folder that cannot be removed whole is left behind.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  static void setenv(const char* name, const char* value) { ::setenv(name, value, 1); }

  // A container with the account signed in (store and keychain) and two labels.
  void prepareContainer() {
    auto run = mainApp(std::string("create-store add-account ") + kAccount + " " + kEmail + " --refresh-token " +
                       kRefreshToken + " add-label 1001 label-travel Travel add-label 1001 label-ideas Ideas sign-in 1001");
    ASSERT_EQ(run.status, 0) << run.output;
  }

  ProgramRun mainApp(const std::string& arguments) { return command(quoted(VELL_MAINAPP) + " " + arguments); }

  // The main app makes `count` notes of two items each ("<prefix>-<n>"): three nodes each due to be
  // sent, so that 40 of them are more than one request of a sync carries.
  void addNotesWithTwoItems(const std::string& prefix, int count) {
    std::string made;
    for (int i = 0; i < count; ++i)
      made += std::string(made.empty() ? "" : " ") + "add-note " + kAccount + " " + prefix + "-" + std::to_string(i) +
              " Bulk --item one --item two";
    const auto run = mainApp(made);
    ASSERT_EQ(run.status, 0) << run.output;
  }
  ProgramRun sendlet(const std::string& arguments) { return command(quoted(VELL_SENDLET) + " " + arguments); }

  // Runs one Sendlet per argument line, all at once; their runs in the same order.
  std::vector<ProgramRun> sendletsAtOnce(const std::vector<std::string>& argumentLines) {
    std::vector<ProgramRun> runs(argumentLines.size());
    std::vector<std::thread> shares;
    for (std::size_t i = 0; i < argumentLines.size(); ++i)
      shares.emplace_back([&, i] { runs[i] = sendlet(argumentLines[i]); });
    for (auto& share : shares) share.join();
    return runs;
  }

  static ProgramRun command(const std::string& line) { return testserver::runCommandLine(line); }

  // The store as the extension opens it, fresh for each look.
  std::shared_ptr<NTRStoreManager> openStore() {
    auto manager = std::make_shared<NTRStoreManager>();
    std::optional<platform::Error> error;
    manager->setupStore(false, error);
    EXPECT_FALSE(error) << error->description();
    return manager;
  }

  // The account's notes, populated, other than those the main app made.
  std::vector<std::shared_ptr<NTRTopLevelNode>> notes(NTRStoreManager& store) {
    auto nodes = store.nodeStore() ? store.nodeStore()->activeNodesForAccount(std::string(kAccount))
                                   : std::optional<NTRNodeStore::Nodes>();
    return nodes.value_or(NTRNodeStore::Nodes{});
  }

  std::filesystem::path file(const std::string& name) const { return folder_ / name; }

  // A small picture of one colour, as a JPEG file.
  std::filesystem::path photo(const std::string& name, int width, int height) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
      pixels[i] = static_cast<std::uint8_t>((i / 4) % 251);
      pixels[i + 1] = 90;
      pixels[i + 2] = static_cast<std::uint8_t>((i / 4 / width) % 241);
      pixels[i + 3] = 255;
    }
    auto image = platform::Image::fromPremultipliedRGBA({width, height}, std::move(pixels));
    EXPECT_TRUE(image);
    auto jpeg = image->jpegData(0.8);
    EXPECT_TRUE(jpeg);
    auto path = file(name);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(jpeg->data()),
                                                static_cast<std::streamsize>(jpeg->size()));
    return path;
  }

  testserver::TestCertificateAuthority authority_;
  std::filesystem::path folder_;
  std::unique_ptr<accountprovider::AccountProvider> provider_;
  std::unique_ptr<notesserver::NotesServer> notes_;
  std::unique_ptr<eventlogserver::EventLogServer> eventLog_;
};

}  // namespace sendlettest
