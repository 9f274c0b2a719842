// The Sendlet program as a user runs it: command lines and choices it refuses before anything is
// saved, images it cannot read named with an exit that says the share is incomplete, the line that
// tells what became of the share, and the host's results kept apart from the diagnostic log.
#include <chrono>
#include <fstream>
#include <sstream>
#include <vector>

#include "Extensions/Share/NTRComposeServiceViewController.h"
#include "Extensions/Share/tests/SendletTestSupport.h"
#include "Source/Model/NTRBlob.h"
#include "Source/Model/NTRListItem.h"
#include "platform/base/image.h"

namespace {

using sendlettest::kAccount;
using sendlettest::quoted;

class SendletProgramTest : public sendlettest::SendletEndToEndTest {
 protected:
  void SetUp() override { prepareContainer(); }

  // A small JPEG file.
  std::filesystem::path jpegFile(const std::string& name) {
    auto jpeg = platform::Image::blank({24, 16})->jpegData(0.9);
    EXPECT_TRUE(jpeg);
    auto path = file(name);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(jpeg->data()),
                                                static_cast<std::streamsize>(jpeg->size()));
    return path;
  }

  void expectNothingSaved(const std::string& context) {
    auto store = openStore();
    EXPECT_TRUE(notes(*store).empty()) << context;
    EXPECT_TRUE(notes_->syncs().empty()) << context;
  }
};

// Each is refused at once with a message naming what it cannot use, and nothing is saved.
TEST_F(SendletProgramTest, CommandLinesAndChoicesItCannotRunAreRefusedBeforeAnythingIsSaved) {
  struct Case {
    std::string arguments;
    std::string says;
  } cases[] = {
      {"", "Sendlet: say how the sheet ends: --post or --cancel"},
      {"--text 'Just text'", "Sendlet: say how the sheet ends: --post or --cancel"},
      {"--post", "Sendlet: nothing to share"},
      {"--text a --post --cancel", "--post and --cancel exclude each other"},
      {"--text a --post --bogus", "Sendlet: unknown option --bogus"},
      {"--post --url", "Sendlet: --url needs a value"},
      {"--url 'not a url' --post", "Sendlet: --url not a url: not a URL"},
      {"--text a --account nobody@example.com --post",
       "Sendlet: --account nobody@example.com: no such account to choose (the sheet offers: ada@example.com)"},
      {"--text a --account ada@example.com --label Nope --post",
       "Sendlet: --label Nope: no such label to tick (the sheet offers: Ideas, Travel)"},
      {"--text a --label Travel --label Nope --post", "Sendlet: --label Nope: no such label"},
  };
  for (const auto& c : cases) {
    const auto started = std::chrono::steady_clock::now();
    auto run = sendlet(c.arguments);
    // At once: not after waiting for the post deadline, which would end a share that went ahead.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::duration<double>(kNTRSendletDefaultPostDeadline))
        << c.arguments << ": no wait";
    EXPECT_EQ(run.status, 64) << c.arguments << "\n" << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << c.arguments << "\n" << run.output;
    EXPECT_EQ(run.output.find("host: completed"), std::string::npos) << run.output;
    expectNothingSaved(c.arguments);
  }
  auto help = sendlet("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("joined to it with nothing between"), std::string::npos) << help.output;
}

// The container is named by its setting or --container, and must hold a notes store; the bundle a
// setting names and the picture folder must be usable. Each is told at once, before anything is saved.
TEST_F(SendletProgramTest, AMissingContainerOrStoreABadSettingOrPictureFolderAreToldAtOnce) {
  const auto bare = file("bare");
  std::filesystem::create_directories(bare);
  std::ofstream(file("plain.txt")) << "not a folder";
  const std::string program = quoted(VELL_SENDLET);
  struct Case {
    std::string line;
    std::string says;
  };
  std::vector<Case> cases = {
      {"env -u VELL_APP_GROUP_CONTAINER -u VELL_APP_GROUPS_DIR " + program + " --text a --post",
       "no app-group container is named: set VELL_APP_GROUP_CONTAINER to the container's folder, or "
       "VELL_APP_GROUPS_DIR to the folder holding it as group.com.zantor.Vell"},
      {program + " --container " + quoted(file("nowhere").string()) + " --text a --post",
       file("nowhere").string() + " (from --container) does not exist"},
      {program + " --container " + quoted(bare.string()) + " --text a --post",
       "the container " + bare.string() + " holds no notes store (the main app makes one: vell-mainapp --container"},
      {"env VELL_FIXED_TIME=abc " + program + " --text a --post", "Sendlet: VELL_FIXED_TIME=abc: not a number"},
      {"env VELL_MAIN_BUNDLE=" + quoted(file("nowhere").string()) + " " + program + " --text a --post",
       "Sendlet: VELL_MAIN_BUNDLE=" + file("nowhere").string() + ": not a folder"},
      {"env VELL_MAIN_BUNDLE=" + quoted(bare.string()) + " " + program + " --text a --post",
       "Sendlet: VELL_MAIN_BUNDLE=" + bare.string() + ": The bundle \"" + bare.string() + "\" has no Info.plist."},
      {program + " --text a --post --picture " + quoted((file("plain.txt") / "pictures").string()),
       "Sendlet: --picture " + (file("plain.txt") / "pictures").string() + ": the folder cannot be made"},
      {program + " --text a --post --picture " + quoted(file("plain.txt").string()),
       "Sendlet: --picture " + file("plain.txt").string() + ": " + file("plain.txt").string() + " is not a folder"},
  };
  // A folder that takes no file, although root is granted write access to it (sysfs).
  if (std::filesystem::is_directory("/sys/kernel"))
    cases.push_back({program + " --text a --post --picture /sys/kernel",
                     "Sendlet: --picture /sys/kernel: the folder cannot be written in: "});
  for (const auto& c : cases) {
    auto run = command(c.line);
    EXPECT_EQ(run.status, 64) << c.line << "\n" << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << c.line << "\n" << run.output;
    EXPECT_EQ(run.output.find("host:"), std::string::npos) << run.output;
    // A refused value is said once, as refused, not also as ignored.
    EXPECT_EQ(run.output.find("ignored"), std::string::npos) << c.line << "\n" << run.output;
  }
  EXPECT_FALSE(std::filesystem::exists(file("nowhere")));
  EXPECT_FALSE(std::filesystem::exists(bare / "VellStore.sqlite"));
  expectNothingSaved("containers");
}

// A missing file, a folder, a text file and a damaged picture are each named; the note goes with the
// readable image, and the exit says the share is incomplete.
TEST_F(SendletProgramTest, ImagesThatCannotBeReadAreNamedAndTheShareIsIncomplete) {
  auto good = jpegFile("good.jpg");
  std::filesystem::create_directories(file("a-folder"));
  std::ofstream(file("notes.txt")) << "plain text";
  std::ofstream(file("damaged.png")) << "\x89PNG but nothing more";
  const std::vector<std::filesystem::path> unreadable = {file("missing.jpg"), file("a-folder"), file("notes.txt"),
                                                         file("damaged.png")};
  std::string arguments = "--title 'Pictures' --image " + quoted(good.string());
  for (const auto& path : unreadable) arguments += " --image " + quoted(path.string());
  auto run = sendlet(arguments + " --post");
  EXPECT_EQ(run.status, 4) << run.output;
  for (const auto& path : unreadable)
    EXPECT_NE(run.output.find("Sendlet: image " + path.string() + " left out: "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("share: note saved, synced, 1 image uploaded, 4 images left out\n"), std::string::npos)
      << run.output;
  auto store = openStore();
  auto found = notes(*store);
  ASSERT_EQ(found.size(), 1u);
  ASSERT_EQ(found[0]->blobs().size(), 1u);
  EXPECT_TRUE(found[0]->blobs()[0]->mediaId());
}

// The result line says what happened; a share that did not reach the server whole is not a success.
TEST_F(SendletProgramTest, TheResultSaysWhatBecameOfTheShare) {
  auto image = jpegFile("one.jpg");
  auto sent = sendlet("--text 'All of it' --image " + quoted(image.string()) + " --post");
  EXPECT_EQ(sent.status, 0) << sent.output;
  EXPECT_NE(sent.output.find("share: note saved, synced, 1 image uploaded\n"), std::string::npos) << sent.output;

  auto cancelled = sendlet("--text 'Not this' --cancel");
  EXPECT_EQ(cancelled.status, 1) << cancelled.output;
  EXPECT_NE(cancelled.output.find("share: nothing saved (cancelled)\n"), std::string::npos) << cancelled.output;

  // The notes server is gone: the note stays in the store for the main app, and the line says why.
  auto unreachable = command("env VELL_NOTES_API_HOST=localhost:9 " + quoted(VELL_SENDLET) + " --text 'Later' --post");
  EXPECT_EQ(unreachable.status, 4) << unreachable.output;
  EXPECT_NE(unreachable.output.find("share: note saved, to be sent later by the main app ("), std::string::npos)
      << unreachable.output;
  auto store = openStore();
  EXPECT_EQ(notes(*store).size(), 2u);
}

// Standard output holds the host's and the share's lines only; the diagnostic log goes to standard
// error, and an offline share does not fill it with errors.
TEST_F(SendletProgramTest, ResultsGoToStandardOutputAndTheLogToStandardError) {
  setenv("VELL_FORCE_OFFLINE", "1");
  auto image = jpegFile("offline.jpg");
  const std::string line = quoted(VELL_SENDLET) + " --url https://example.com/a --image " + quoted(image.string()) +
                           " --account ada@example.com --post";
  auto out = command("(" + line + " 2>/dev/null)");
  auto err = command("(" + line + " 2>&1 >/dev/null)");
  ::unsetenv("VELL_FORCE_OFFLINE");
  EXPECT_EQ(out.status, 4) << out.output;
  std::istringstream lines(out.output);
  for (std::string text; std::getline(lines, text);)
    EXPECT_TRUE(text.starts_with("host: ") || text.starts_with("share: ")) << "on standard output: " << text;
  EXPECT_NE(out.output.find("share: note saved, 1 image, to be sent later by the main app (offline)\n"),
            std::string::npos)
      << out.output;
  std::size_t errors = 0;
  for (std::size_t at = err.output.find("[lvl=3]"); at != std::string::npos; at = err.output.find("[lvl=3]", at + 1))
    ++errors;
  EXPECT_LE(errors, 2u) << err.output;
  EXPECT_EQ(err.output.find("host: "), std::string::npos) << err.output;
}

}  // namespace
