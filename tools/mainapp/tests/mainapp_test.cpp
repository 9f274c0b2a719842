// The stand-in main app prepares a container whose store the extensions' store stack opens.
#include "platform/base/file_manager.h"
#include "Source/Store/NTRStoreManager.h"
#include "tools/mainapp/tests/mainapp_fixture.h"

namespace {

using mainapp_test::Outcome;

using MainAppTest = mainapp_test::MainAppFixture;

TEST_F(MainAppTest, ItsContainerOpensWithoutCreation) {
  auto run = mainApp("create-store add-account u1 Ada@Example.com add-account u2 bo@example.com add-account u1 x@example.com");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("Notes store ready: " + (container() / "VellStore.sqlite").string()), std::string::npos);
  EXPECT_NE(run.output.find("Added account u1 (ada@example.com)"), std::string::npos);
  EXPECT_NE(run.output.find("Account u1 is already there (ada@example.com)"), std::string::npos);

  // The store stack of an extension, from a bundle that holds the model, creation not allowed.
  NTRStoreManager manager;
  std::optional<platform::Error> error;
  // setupStore(false, ...) opens without creating, so it succeeds only because create-store made
  // the file. Failure comes back through the error out parameter.
  manager.setupStore(false, error);
  ASSERT_FALSE(error) << error->description();
  auto accounts = manager.accountStore()->getAccounts();
  ASSERT_TRUE(accounts);
  EXPECT_EQ(accounts->size(), 2u);
  EXPECT_EQ(manager.accountStore()->getAccountById("u1")->accountName(), "ada@example.com");
  EXPECT_TRUE(manager.accountStore()->getAccountByName("bo@example.com"));

  // open lists each account by id and stored address, and again creates nothing.
  auto open = mainApp("open");
  ASSERT_EQ(open.status, 0) << open.output;
  EXPECT_NE(open.output.find("without creating it: 2 accounts\n  u1 ada@example.com\n  u2 bo@example.com\n"),
            std::string::npos)
      << open.output;
}

TEST_F(MainAppTest, AMissingContainerIsNotCreatedByOpen) {
  // With no container folder, open fails with status 1 and does not create the folder.
  auto run = mainApp("open");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, "vell-mainapp: the container " + container().string() +
                            " does not exist, so there is no notes store to open\n");
  EXPECT_FALSE(platform::itemExists(container()));
}

TEST_F(MainAppTest, AnEmptyContainerDoesNotOpen) {
  // An existing but empty container gets a message of its own, one that points to create-store,
  // and open still makes no store file.
  std::filesystem::create_directories(container());
  auto run = mainApp("open");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, "vell-mainapp: the container " + container().string() +
                            " holds no notes store; create-store makes one\n");
  EXPECT_FALSE(platform::itemExists(container() / "VellStore.sqlite"));
}

TEST_F(MainAppTest, CommandLinesItCannotRunAreExplained) {
  struct Case {
    std::string command;
    int status;
    std::string says;
  };
  // The program path is single-quoted for the shell that runCommand uses.
  const std::string program = std::string("'") + VELL_MAINAPP + "'";
  // A folder that is no bundle of the main app: it holds no notes store model.
  const auto bare = folder_ / "bare";
  // bare exists but holds no model, so create-store with it as VELL_MAIN_BUNDLE fails while
  // loading the model, not while checking the folder.
  std::filesystem::create_directories(bare);
  // Status 64 marks a command line or environment the program cannot use. --help still returns 0
  // with a bad VELL_FIXED_TIME, and only open rejects that value.
  const Case cases[] = {
      {program + " --help", 0, "usage: vell-mainapp"},
      {program + " --container '" + container().string() + "' frobnicate", 64, "unknown command 'frobnicate'"},
      {program + " --container '" + container().string() + "' add-label u1", 64, "add-label needs ACCOUNT LABEL_ID NAME"},
      {program + " --container '" + container().string() + "' add-account 4004", 64, "add-account needs ID EMAIL"},
      {program + " --container '" + container().string() + "' add-account 4004 not-an-email", 64,
       "add-account needs an e-mail address, not 'not-an-email'"},
      {program + " --container '" + container().string() + "' add-account 4004 a@b@example.com", 64,
       "not 'a@b@example.com'"},
      {program + " --container", 64, "--container needs a folder"},
      {"env -u VELL_APP_GROUP_CONTAINER -u VELL_APP_GROUPS_DIR " + program + " create-store", 64,
       "App group URL missing. Give --container DIR or set VELL_APP_GROUP_CONTAINER"},
      {"VELL_FIXED_TIME=abc " + program + " --help", 0, "usage:"},
      {"VELL_FIXED_TIME=abc " + program + " open", 64, "vell-mainapp: VELL_FIXED_TIME=abc: not a number of seconds"},
      {"VELL_MAIN_BUNDLE='" + (folder_ / "nowhere").string() + "' " + program + " create-store", 64,
       "vell-mainapp: VELL_MAIN_BUNDLE=" + (folder_ / "nowhere").string() + ": not a folder"},
      {"VELL_MAIN_BUNDLE='" + bare.string() + "' " + program + " --container '" + container().string() +
           "' create-store",
       64, "vell-mainapp: VELL_MAIN_BUNDLE=" + bare.string() + ": Invalid object model"},
  };
  for (const auto& c : cases) {
    auto run = runCommand(c.command);
    EXPECT_EQ(run.status, c.status) << c.command << "\n" << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << c.command << "\n" << run.output;
    // No case may report that an argument or setting was ignored.
    EXPECT_EQ(run.output.find("ignored"), std::string::npos) << c.command << "\n" << run.output;
  }
  // None of the refused runs may create the container folder.
  EXPECT_FALSE(platform::itemExists(container())) << "a refused command line makes no container";
  // Help goes to standard output, so it can be paged; it names every flow of the sign-in screens.
  const auto help = runCommand("(" + program + " --help 2>/dev/null)").output;
  EXPECT_NE(help.find("add-widget-entry"), std::string::npos);
  EXPECT_NE(help.find("signin --flow sign-in|add-account|switch|reauth|select|express|manage"), std::string::npos) << help;
  EXPECT_FALSE(platform::itemExists(container() / "VellStore.sqlite")) << "a refused command line changes nothing";
}

TEST_F(MainAppTest, AnAccountIdThatCannotBeAFileNameIsRefused) {
  // An id that cannot be a file name is refused with status 1 before any store file exists.
  // add-account with no arguments is a usage error, status 64.
  auto run = mainApp("add-account ../u1 a@example.com");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("cannot be a file name"), std::string::npos);
  EXPECT_FALSE(platform::itemExists(container() / "VellStore.sqlite"));
  EXPECT_EQ(mainApp("add-account").status, 64);
}

}  // namespace
