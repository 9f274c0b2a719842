// A fixture that runs the stand-in main app as a program on a container of its own: each test
// gets a fresh folder with a home, preferences and the container, and the environment points the
// store classes of the test itself at the same places.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "Source/Store/NTRStoreManager.h"
#include "tools/testserver/command_line.h"

namespace mainapp_test {

using Outcome = testserver::CommandOutcome;

// Runs a shell command line and collects its standard output and standard error.
inline Outcome runCommand(const std::string& commandLine) { return testserver::runCommandLine(commandLine); }

class MainAppFixture : public ::testing::Test {
 protected:
  MainAppFixture() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = std::filesystem::temp_directory_path() /
              ("mainapp_" + std::string(test->test_suite_name()) + "_" + std::to_string(::getpid()) + "_" + test->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_ / "home");
    ::setenv("VELL_HOME", (folder_ / "home").c_str(), 1);
    ::setenv("VELL_PREFERENCES_DIR", (folder_ / "preferences").c_str(), 1);
    ::setenv("VELL_KEYCHAIN_DIR", (folder_ / "keychains").c_str(), 1);
    ::setenv("VELL_APP_GROUP_CONTAINER", container().c_str(), 1);
    ::setenv("VELL_MAIN_BUNDLE", VELL_MAINAPP_BUNDLE, 1);
  }
  ~MainAppFixture() override { std::filesystem::remove_all(folder_); }

  std::filesystem::path container() const { return folder_ / "container"; }

  // Runs the stand-in main app on the container with these arguments (quoted for the shell).
  Outcome mainApp(const std::string& arguments) {
    return runCommand(std::string("'") + VELL_MAINAPP + "' --container '" + container().string() + "' " + arguments);
  }

  static Outcome runCommand(const std::string& commandLine) { return mainapp_test::runCommand(commandLine); }

  // The store as an extension opens it: from a bundle that holds the model, creation not allowed.
  std::shared_ptr<NTRStoreManager> openStore() {
    auto manager = std::make_shared<NTRStoreManager>();
    std::optional<platform::Error> error;
    manager->setupStore(false, error);
    EXPECT_FALSE(error) << error->description();
    return manager;
  }

  // Runs SQL on the container's store file directly, as another program's store would.
  void runSqlOnStore(const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((container() / "VellStore.sqlite").c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
  }

  std::filesystem::path folder_;
};

}  // namespace mainapp_test
