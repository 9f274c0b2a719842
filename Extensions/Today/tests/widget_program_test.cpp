// The program Peeklet on the extension host, over a container the stand-in main app made: what it
// prints, the deep link of each tap target, its picture and the command lines it refuses.
#include <chrono>
#include <fstream>
#include <iterator>
#include <vector>

#include "Extensions/Today/tests/widget_fixture.h"

namespace {

using widget_test::WidgetTest;

class PeekletProgramTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    mainApp("add-account u1 ada@example.test sign-in u1 add-note u1 'n 1' Shopping --item Milk --item Eggs "
            "add-note u1 n2 'Call Bob' add-widget-entry u1 'n 1' --location 48.8584,2.2945 --place Market");
  }
  // Runs the program; every remote service it could reach points at a closed loopback port.
  widget_test::Outcome peeklet(const std::string& arguments) {
    return runCommand("env -u VELL_MAIN_BUNDLE VELL_ACCOUNTS_HOST=127.0.0.1:9 VELL_API_HOST=127.0.0.1:9 "
                      "VELL_EVENTLOG_HOST=127.0.0.1:9 VELL_FIXED_TIME= '" VELL_PEEKLET "' " + arguments);
  }
};

TEST_F(PeekletProgramTest, PrintsTheRowsAndOpensWhatATapNames) {
  struct Case {
    std::string arguments;
    std::string opened;
  } cases[] = {
      {"--location 48.86,2.29 --tap 1", "host: open-url comzantorvell://node/?id=n%201&accountId=u1\n"},
      {"--tap note", "host: open-url comzantorvell://createnote\n"},
      {"--tap list", "host: open-url comzantorvell://createlist\n"},
      {"--tap photo", "host: open-url comzantorvell://createphoto\n"},
      {"--tap audio", "host: open-url comzantorvell://createaudio\n"},
      {"--tap all", "host: open-url comzantorvell://\n"},
  };
  for (const auto& c : cases) {
    const auto run = peeklet(c.arguments);
    EXPECT_EQ(run.status, 0) << c.arguments << "\n" << run.output;
    EXPECT_NE(run.output.find("widget: update new data\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(c.opened), std::string::npos) << c.arguments << "\n" << run.output;
    EXPECT_NE(run.output.find("host: finished\n"), std::string::npos) << run.output;
  }

  // Near the market the place reminder shows; elsewhere the recent notes do.
  const auto near = peeklet("--location 48.86,2.29");
  EXPECT_NE(near.output.find("widget: header REMINDERS\n"
                             "widget: row 1 title=\"Shopping\" content=\"Milk  \u00B7  Eggs\" details=\"Market\"\n"
                             "widget: show-all \"Show all notes...\"\n"
                             "widget: preferred-size 375x"),
            std::string::npos)
      << near.output;
  const auto far = peeklet("--location 52.52,13.405");
  EXPECT_NE(far.output.find("widget: header NOTES\nwidget: row 1 title=\"Call Bob\" content=\"Blank note\" details=\"\"\n"
                            "widget: row 2 title=\"Shopping\""),
            std::string::npos)
      << far.output;
}

TEST_F(PeekletProgramTest, WritesAPictureOfTheWidget) {
  const auto file = folder_ / "widget.png";
  const auto run = peeklet("--picture '" + file.string() + "'");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("host: picture " + file.string()), std::string::npos) << run.output;
  auto picture = platform::Image::decodeFile(file);
  ASSERT_TRUE(picture.ok());
  EXPECT_EQ(picture.value().pixelSize().width, 750);  // the screen's width at scale 2
}

TEST_F(PeekletProgramTest, RefusesCommandLinesItCannotRunBeforeItStarts) {
  const auto plain = folder_ / "plain.txt";
  std::ofstream(plain) << "not a folder";
  struct Case {
    std::string arguments;
    std::string says;
  };
  std::vector<Case> cases = {
      {"--location 91,0", "--location 91,0: needs LATITUDE,LONGITUDE"},
      {"--location", "--location needs a value"},
      {"--frobnicate", "unknown option --frobnicate"},
      {"--tap 99999999999999999999", "--tap 99999999999999999999: needs a row number from 1 to 3"},
      {"--tap 0", "--tap 0: needs a row number"},
      {"--tap 4", "--tap 4: needs a row number"},
      {"--tap -1", "--tap -1: needs a row number"},
      {"--tap camera", "--tap camera: needs a row number"},
      {"--picture /no/such/folder/widget.png", "--picture /no/such/folder/widget.png: no folder to write it in"},
      {"--container", "--container needs a value"},
      {"--picture '" + (plain / "widget.png").string() + "'",
       "--picture " + (plain / "widget.png").string() + ": " + plain.string() + " is not a folder"},
  };
  // A folder that takes no file, although root is granted write access to it (sysfs).
  if (std::filesystem::is_directory("/sys/kernel"))
    cases.push_back({"--picture /sys/kernel/widget.png", "--picture /sys/kernel/widget.png: the folder cannot be written in: "});
  for (const auto& c : cases) {
    const auto run = peeklet(c.arguments);
    EXPECT_EQ(run.status, 64) << c.arguments << "\n" << run.output;
    EXPECT_NE(run.output.find("Peeklet: " + c.says), std::string::npos) << c.arguments << "\n" << run.output;
    EXPECT_EQ(run.output.find("widget:"), std::string::npos) << "nothing shown: " << run.output;
  }
  const auto help = peeklet("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("usage: Peeklet [--container DIR]"), std::string::npos) << help.output;
}

// A setting it cannot use is refused before anything shows, named once, as refused.
TEST_F(PeekletProgramTest, RefusesSettingsItCannotUseBeforeItStarts) {
  const auto bare = folder_ / "bare";
  std::filesystem::create_directories(bare);
  struct Case {
    std::string settings;
    std::string says;
  } cases[] = {
      {"VELL_FIXED_TIME=abc", "Peeklet: VELL_FIXED_TIME=abc: not a number of seconds since 1970"},
      {"VELL_MAIN_BUNDLE='" + (folder_ / "nowhere").string() + "'",
       "Peeklet: VELL_MAIN_BUNDLE=" + (folder_ / "nowhere").string() + ": not a folder"},
      {"VELL_MAIN_BUNDLE='" + bare.string() + "'",
       "Peeklet: VELL_MAIN_BUNDLE=" + bare.string() + ": The bundle \"" + bare.string() + "\" has no Info.plist."},
  };
  for (const auto& c : cases) {
    const auto run = runCommand("env " + c.settings + " '" VELL_PEEKLET "'");
    EXPECT_EQ(run.status, 64) << c.settings << "\n" << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << c.settings << "\n" << run.output;
    EXPECT_EQ(run.output.find("ignored"), std::string::npos) << c.settings << "\n" << run.output;
    EXPECT_EQ(run.output.find("widget:"), std::string::npos) << "nothing shown: " << run.output;
  }
}

// The container is named by its setting or --container; a missing one is told and never made.
TEST_F(PeekletProgramTest, AContainerThatIsNotNamedOrMissingIsToldAndNotMade) {
  const auto unnamed = runCommand("env -u VELL_APP_GROUP_CONTAINER -u VELL_APP_GROUPS_DIR '" VELL_PEEKLET "'");
  EXPECT_EQ(unnamed.status, 64) << unnamed.output;
  EXPECT_NE(unnamed.output.find("no app-group container is named: set VELL_APP_GROUP_CONTAINER to the container's "
                                "folder, or VELL_APP_GROUPS_DIR"),
            std::string::npos)
      << unnamed.output;
  EXPECT_EQ(unnamed.output.find("widget:"), std::string::npos) << unnamed.output;

  const auto missing = folder_ / "nowhere";
  const auto run = peeklet("--container '" + missing.string() + "'");
  EXPECT_EQ(run.status, 64) << run.output;
  EXPECT_NE(run.output.find(missing.string() + " (from --container) does not exist"), std::string::npos) << run.output;
  EXPECT_FALSE(std::filesystem::exists(missing));

  // --container names the container in place of the setting.
  const auto moved = folder_ / "moved";
  std::filesystem::rename(containerFolder(), moved);
  const auto elsewhere = peeklet("--container '" + moved.string() + "' --location 48.86,2.29");
  EXPECT_EQ(elsewhere.status, 0) << elsewhere.output;
  EXPECT_NE(elsewhere.output.find("title=\"Shopping\""), std::string::npos) << elsewhere.output;
}

// A row without a link (the "No notes" row), or one the widget does not show, is said at once.
TEST_F(PeekletProgramTest, ATapOnARowWithoutALinkOrPastTheRowsIsToldAtOnce) {
  const auto empty = folder_ / "empty";
  ASSERT_EQ(runCommand(std::string("'") + VELL_MAINAPP + "' --container '" + empty.string() + "' create-store").status, 0);
  const auto started = std::chrono::steady_clock::now();
  const auto noNotes = peeklet("--container '" + empty.string() + "' --tap 1");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20)) << "no wait for a link";
  EXPECT_EQ(noNotes.status, 1) << noNotes.output;
  EXPECT_NE(noNotes.output.find("Peeklet: row 1 (\"No notes\") has no link to open"), std::string::npos) << noNotes.output;
  EXPECT_EQ(noNotes.output.find("host: open-url"), std::string::npos) << noNotes.output;

  const auto past = peeklet("--location 52.52,13.405 --tap 3");
  EXPECT_EQ(past.status, 1) << past.output;
  EXPECT_NE(past.output.find("Peeklet: no row 3 to tap: the widget shows 2 rows"), std::string::npos) << past.output;
}

// Without a notes store in the container the widget shows "No notes", and the program says why.
TEST_F(PeekletProgramTest, AContainerWithoutANotesStoreIsNamed) {
  const auto bare = folder_ / "bare";
  std::filesystem::create_directories(bare);
  const auto run = peeklet("--container '" + bare.string() + "'");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("the container " + bare.string() + " holds no notes store"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("content=\"No notes\""), std::string::npos) << run.output;
}

// The claims folder of the container replaced by a link to a folder outside that holds a file of
// the orphan sweep claim's name: opening the store leaves the sweep for a later run and says why,
// and the outside file stays.
TEST_F(PeekletProgramTest, AClaimsFolderLinkedOutsideTheContainerLeavesTheOutsideFileAlone) {
  const auto outside = folder_ / "outside";
  std::filesystem::create_directories(outside);
  std::ofstream(outside / ".sweep") << "not the widget's";
  std::filesystem::remove_all(containerFolder() / ".claims");
  std::filesystem::create_directory_symlink(outside, containerFolder() / ".claims");

  const auto run = peeklet("--location 52.52,13.405");
  EXPECT_EQ(run.status, 0) << run.output;
  std::ifstream kept(outside / ".sweep");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "not the widget's");
  EXPECT_NE(run.output.find("Not following the symbolic link " + (containerFolder() / ".claims").string()),
            std::string::npos)
      << run.output;
  EXPECT_TRUE(std::filesystem::is_symlink(containerFolder() / ".claims"));
}

}  // namespace
