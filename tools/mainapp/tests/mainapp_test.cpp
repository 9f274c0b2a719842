// The stand-in main app prepares a container whose store the extensions' store stack opens.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/base/file_manager.h"
#include "Source/Store/NTRStoreManager.h"

namespace {

struct Outcome {
  int status = -1;
  std::string output;  // standard output and standard error
};

class MainAppTest : public ::testing::Test {
 protected:
  MainAppTest() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = std::filesystem::temp_directory_path() / ("mainapp_test_" + std::to_string(::getpid()) + "_" + test->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_ / "home");
    ::setenv("VELL_HOME", (folder_ / "home").c_str(), 1);
    ::setenv("VELL_APP_GROUP_CONTAINER", container().c_str(), 1);
  }
  ~MainAppTest() override { std::filesystem::remove_all(folder_); }

  std::filesystem::path container() const { return folder_ / "container"; }

  // Runs the stand-in main app on the container with these arguments.
  Outcome mainApp(const std::string& arguments) {
    const std::string command =
        std::string("'") + VELL_MAINAPP + "' --container '" + container().string() + "' " + arguments + " 2>&1";
    Outcome run;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
      char buffer[4096];
      std::size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
      const int status = ::pclose(pipe);
      run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return run;
  }

  std::filesystem::path folder_;
};

TEST_F(MainAppTest, ItsContainerOpensWithoutCreation) {
  auto run = mainApp("create-store add-account u1 Ada@Example.com add-account u2 bo@example.com add-account u1 x@example.com");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("Notes store ready: " + (container() / "VellStore.sqlite").string()), std::string::npos);
  EXPECT_NE(run.output.find("Added account u1 (ada@example.com)"), std::string::npos);
  EXPECT_NE(run.output.find("Account u1 is already there (ada@example.com)"), std::string::npos);

  // The store stack of an extension, from a bundle that holds the model, creation not allowed.
  ::setenv("VELL_MAIN_BUNDLE", VELL_MAINAPP_BUNDLE, 1);
  NTRStoreManager manager;
  std::optional<platform::Error> error;
  manager.setupStore(false, error);
  ASSERT_FALSE(error) << error->description();
  auto accounts = manager.accountStore()->getAccounts();
  ASSERT_TRUE(accounts);
  EXPECT_EQ(accounts->size(), 2u);
  EXPECT_EQ(manager.accountStore()->getAccountById("u1")->accountName(), "ada@example.com");
  EXPECT_TRUE(manager.accountStore()->getAccountByName("bo@example.com"));

  auto open = mainApp("open");
  ASSERT_EQ(open.status, 0) << open.output;
  EXPECT_NE(open.output.find("without creating it: 2 accounts\n  u1 ada@example.com\n  u2 bo@example.com\n"),
            std::string::npos)
      << open.output;
}

TEST_F(MainAppTest, AnEmptyContainerDoesNotOpen) {
  auto run = mainApp("open");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, "Error -9002 (com.zantor.Vell): Store URL missing.\n");
  EXPECT_FALSE(platform::itemExists(container() / "VellStore.sqlite"));
}

TEST_F(MainAppTest, AnAccountIdThatCannotBeAFileNameIsRefused) {
  auto run = mainApp("add-account ../u1 a@example.com");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("cannot be a file name"), std::string::npos);
  EXPECT_FALSE(platform::itemExists(container() / "VellStore.sqlite"));
  EXPECT_EQ(mainApp("add-account").status, 2);
}

}  // namespace
