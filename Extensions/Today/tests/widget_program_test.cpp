// The program Peeklet on the extension host, over a container the stand-in main app made: what it
// prints, the deep link of each tap target, its picture and the command lines it refuses.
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

TEST_F(PeekletProgramTest, RefusesCommandLinesItCannotRun) {
  struct Case {
    std::string arguments;
    std::string says;
  } cases[] = {
      {"--location 91,0", "--location needs LATITUDE,LONGITUDE"},
      {"--location", "cannot use --location"},
      {"--frobnicate", "cannot use --frobnicate"},
      {"--tap 7", "nothing to tap for '7'"},
      {"--tap camera", "nothing to tap for 'camera'"},
  };
  for (const auto& c : cases) {
    const auto run = peeklet(c.arguments);
    EXPECT_EQ(run.status, 2) << c.arguments << "\n" << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << c.arguments << "\n" << run.output;
  }
}

}  // namespace
