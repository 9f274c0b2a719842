/*
 * Tests the logger pieces. These cover how the formatters name functions and lay out a line, the
 * verbose switch from the environment and the user defaults, level filters and their factories,
 * where the shared and default loggers write, composite writers and file writers. CapturedStream
 * redirects a file descriptor into a temporary file with dup and dup2 so that real stdout or
 * stderr output can be checked. The NFKLoggerDefaultsTest fixture points the preferences folder at
 * a fresh directory, so settings written to the defaults in one test never reach another.
 */
#include "fetcher/NFKLogger.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/base/notification_center.h"
#include "platform/base/process_info.h"
#include "platform/base/tests/test_support.h"
#include "platform/base/user_defaults.h"

namespace {

using platform::test_support::ScopedEnvironment;

// Collects what it is given.
class RecordingWriter : public NFKLogWriter {
 public:
  // The level is prefixed as "3:", so tests can check which level reached the writer.
  void logMessage(const std::string& message, std::int32_t level) override {
    lines.push_back(std::to_string(level) + ":" + message);
  }
  std::vector<std::string> lines;
};

// Sends a standard stream into a file while alive, and reads back what was written.
class CapturedStream {
 public:
  explicit CapturedStream(int fd) : fd_(fd) {
    // The name combines the process id, the descriptor and a running counter, so two captures
    // alive at once (stdout and stderr) or one after another never share a file.
    path_ = std::filesystem::temp_directory_path() / ("nfk_capture_" + std::to_string(::getpid()) + "_" +
                                                      std::to_string(fd) + "_" + std::to_string(counter_++));
    // Flushes every C stream first, so output buffered before the capture is not written into the
    // file.
    std::fflush(nullptr);
    // Keeps a duplicate of the original descriptor so that restore() can put it back.
    saved_ = ::dup(fd);
    FILE* file = std::fopen(path_.c_str(), "w");
    ::dup2(::fileno(file), fd);
    // After dup2 the descriptor refers to the file on its own, so the FILE from fopen is no longer
    // needed.
    std::fclose(file);
  }
  ~CapturedStream() {
    restore();
    std::filesystem::remove(path_);
  }
  // Restores first, which flushes and detaches the file, so all captured output is on disk before
  // reading. Later writes go to the original stream.
  std::string text() {
    restore();
    std::ifstream in(path_);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
  }

 private:
  // saved_ of -1 marks the descriptor as already restored. This lets both text() and the
  // destructor call restore() without undoing anything twice.
  void restore() {
    if (saved_ < 0) return;
    std::fflush(nullptr);
    ::dup2(saved_, fd_);
    ::close(saved_);
    saved_ = -1;
  }
  // Shared by all instances, so every capture in the process gets a distinct file name.
  static inline int counter_ = 0;
  int fd_;
  int saved_ = -1;
  std::filesystem::path path_;
};

// Points the standard user defaults at a fresh folder for one test.
class NFKLoggerDefaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder per test name and process, emptied first so leftovers from an earlier run cannot
    // change the defaults seen.
    dir_ = std::filesystem::temp_directory_path() / ("nfk_logger_" + std::to_string(::getpid()) + "_" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    // Held in an optional so that TearDown can restore the variable before the folder is deleted.
    prefs_.emplace("VELL_PREFERENCES_DIR", dir_.c_str());
  }
  void TearDown() override {
    prefs_.reset();
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_;
  std::optional<ScopedEnvironment> prefs_;
};

TEST(NFKLogBasicFormatterTest, PrettyFunctionNames) {
  NFKLogBasicFormatter formatter;
  struct Case {
    std::optional<std::string_view> name;
    const char* pretty;
  } cases[] = {
      {std::nullopt, "(unknown)"},
      {"", "(unknown)"},
      {" \n\t ", "(unknown)"},
      {"-[NTRAccountStore accountWithId:]", "-[NTRAccountStore accountWithId:]"},
      {"+[NFKLogger sharedLogger]", "+[NFKLogger sharedLogger]"},
      {"main", "main()"},
      {"  main \n", "main()"},
      {"run(int)", "run(int)"},
  };
  // A missing, empty or blank-only name prints as "(unknown)". Bracketed method names pass
  // unchanged. A bare name is trimmed and gets "()", and a name that already has parentheses is
  // kept.
  for (const auto& c : cases) EXPECT_EQ(formatter.prettyNameForFunc(c.name), c.pretty) << c.pretty;
}

TEST(NFKLogBasicFormatterTest, AbsentFormatOrArgumentsDropTheMessage) {
  NFKLogBasicFormatter formatter;
  std::array<platform::FormatArg, 1> args{platform::FormatArg::signedInteger(3)};
  // A missing format or missing arguments give no string at all, rather than an empty one.
  EXPECT_FALSE(formatter.stringForFunc("f", std::nullopt, NFKLogArguments(args), 3));
  EXPECT_FALSE(formatter.stringForFunc("f", "%d", std::nullopt, 3));
  EXPECT_EQ(formatter.stringForFunc("f", "n=%d", NFKLogArguments(args), 3), "n=3");
}

TEST_F(NFKLoggerDefaultsTest, StandardLineLayout) {
  auto formatter = NFKLogStandardFormatter::make();
  ASSERT_TRUE(formatter);
  auto writer = std::make_shared<RecordingWriter>();
  NFKLogger logger(writer, formatter, std::make_shared<NFKLogNoFilter>());
  logger.logFuncError("-[NTRAccountStore accountWithId:]", "Failed to fetch account with error %@, %@.",
                      std::string("e1"), std::string("e2"));
  ASSERT_EQ(writer->lines.size(), 1u);
  // Drops the "3:" level prefix added by RecordingWriter.
  std::string line = writer->lines[0].substr(2);  // after "3:"

  // "yyyy-MM-dd HH:mm:ss.SSS" then " <process>[<pid>/0x<hex>] [lvl=3] <function> <message>"
  ASSERT_GT(line.size(), 24u);
  // The timestamp takes the first 23 characters. Dashes sit at 4 and 7, a space at 10, colons at
  // 13 and 16 and a dot at 19, and all other positions are digits.
  for (std::size_t i : {4u, 7u}) EXPECT_EQ(line[i], '-');
  EXPECT_EQ(line[10], ' ');
  for (std::size_t i : {13u, 16u}) EXPECT_EQ(line[i], ':');
  EXPECT_EQ(line[19], '.');
  for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u, 11u, 12u, 14u, 15u, 17u, 18u, 20u, 21u, 22u})
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(line[i]))) << i;
  std::ostringstream thread;
  thread << platform::currentThreadIdentity();
  // After the timestamp come the process name, the pid, the thread identity as it streams, the
  // level and the function name. Each %@ is replaced by the string arguments in order.
  std::string rest = " " + platform::processName() + "[" + std::to_string(::getpid()) + "/" + thread.str() +
                     "] [lvl=3] -[NTRAccountStore accountWithId:] Failed to fetch account with error e1, e2.";
  EXPECT_EQ(line.substr(23), rest);
}

TEST_F(NFKLoggerDefaultsTest, VerboseSwitchFromEnvironmentAndDefaults) {
  auto defaults = platform::UserDefaults::standardUserDefaults();
  defaults->setBool(true, "NFKVerboseLogging");
  struct Case {
    const char* value;
    bool on;
  } cases[] = {
      {" yes \n", true}, {"True", true}, {"t", true}, {"1", true},  {"7", true},   {"-2", true},
      {"no", false},     {"0", false},   {"x", false}, {"", false}, {" 0 ", false},
  };
  // The defaults say true, yet the environment value decides each case. Values are trimmed; in
  // these cases yes, True, t and nonzero integers such as 7 or -2 turn logging on, while no, 0, x,
  // empty and " 0 " turn it off.
  for (const auto& c : cases) {
    ScopedEnvironment env("NFKVerboseLogging", c.value);
    EXPECT_EQ(IsVerboseLoggingEnabled(), c.on) << "'" << c.value << "'";
  }
  ScopedEnvironment unset("NFKVerboseLogging", std::nullopt);
  // With the variable unset, the defaults key decides: first true, then false.
  EXPECT_TRUE(IsVerboseLoggingEnabled());
  defaults->setBool(false, "NFKVerboseLogging");
  EXPECT_FALSE(IsVerboseLoggingEnabled());
}

TEST_F(NFKLoggerDefaultsTest, LevelFilterFollowsDefaultsChanges) {
  ScopedEnvironment unset("NFKVerboseLogging", std::nullopt);
  auto defaults = platform::UserDefaults::standardUserDefaults();
  defaults->setBool(false, "NFKVerboseLogging");
  NFKLogLevelFilter filter;
  EXPECT_FALSE(filter.filterAllowsMessage("m", kNFKLogLevelInfo));
  // The filter follows the defaults-changed notification, so it updates without being rebuilt.
  defaults->setBool(true, "NFKVerboseLogging");  // posts the defaults-changed notification
  EXPECT_TRUE(filter.filterAllowsMessage("m", kNFKLogLevelInfo));
  EXPECT_FALSE(filter.filterAllowsMessage("m", kNFKLogLevelDebug));
  // Debug stays refused even with verbose on. Levels 0, 3, 4 and 9, including 9 outside 0 to 4,
  // always pass this filter.
  for (std::int32_t level : {0, 3, 4, 9}) EXPECT_TRUE(filter.filterAllowsMessage("m", level)) << level;
}

// The diagnostic log goes to standard error, so a program's results on standard output stay clean.
TEST_F(NFKLoggerDefaultsTest, SharedLoggerWritesByLevelToStandardErrorOnly) {
  // Verbose off, so info is filtered. Clearing the shared logger makes sharedLogger() build a
  // fresh one under this environment.
  ScopedEnvironment quiet("NFKVerboseLogging", "0");
  NFKLogger::setSharedLogger(nullptr);
  std::string out, err;
  {
    CapturedStream captureOut(STDOUT_FILENO);
    CapturedStream captureErr(STDERR_FILENO);
    auto logger = NFKLogger::sharedLogger();
    logger->logDebug("debug %d", 1);
    logger->logInfo("info %d", 2);
    logger->logError("error %d", 3);
    logger->logFuncAssert("main", "assert %d", 4);
    out = captureOut.text();
    err = captureErr.text();
  }
  EXPECT_EQ(out, "");
  EXPECT_EQ(err.find("debug"), std::string::npos);
  EXPECT_EQ(err.find("info"), std::string::npos);
  // logError gives no function name, so it prints "(unknown)", while "main" prints as "main()".
  // Each line ends with a newline.
  EXPECT_NE(err.find("[lvl=3] (unknown) error 3\n"), std::string::npos) << err;
  EXPECT_NE(err.find("[lvl=4] main() assert 4\n"), std::string::npos) << err;
  // Cleared again so later tests do not get the logger built under this environment.
  NFKLogger::setSharedLogger(nullptr);
}

TEST(NFKLoggerTest, NullFunctionNamePrintsAsAbsent) {
  auto formatter = NFKLogStandardFormatter::make();
  ASSERT_TRUE(formatter);
  auto writer = std::make_shared<RecordingWriter>();
  NFKLogger logger(writer, formatter, std::make_shared<NFKLogNoFilter>());
  const char* none = nullptr;
  // A null const char* is passed as a missing function name.
  logger.logFuncDebug(none, "debug %d", 1);
  logger.logFuncInfo(none, "info %d", 2);
  logger.logFuncError(none, "error %d", 3);
  logger.logFuncAssert(none, "assert %d", 4);
  ASSERT_EQ(writer->lines.size(), 4u);
  const char* expected[] = {"] (unknown) debug 1", "] (unknown) info 2", "] (unknown) error 3", "] (unknown) assert 4"};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_TRUE(writer->lines[i].ends_with(expected[i])) << writer->lines[i];
}

TEST(NFKLoggerTest, DefaultLoggerWritesBareMessagesUnfiltered) {
  CapturedStream capture(STDOUT_FILENO);
  auto logger = NFKLogger::logger();
  logger->logDebug("plain %@", std::string("text"));
  // The default logger writes the bare formatted message to stdout with no timestamp or prefix,
  // and does not filter even debug.
  EXPECT_EQ(capture.text(), "plain text\n");
}

TEST(NFKLoggerTest, LoggerAsWriterDropsLevelsOutsideOneToFour) {
  auto writer = std::make_shared<RecordingWriter>();
  auto inner = NFKLogger::loggerWithWriter(writer, nullptr, nullptr);
  // Used as a writer, the logger passes the text through unformatted ("m%d" stays literal) and
  // drops levels 0 and 5.
  for (std::int32_t level : {0, 1, 2, 3, 4, 5}) inner->logMessage("m%d", level);
  EXPECT_EQ(writer->lines, (std::vector<std::string>{"1:m%d", "2:m%d", "3:m%d", "4:m%d"}));
}

TEST(NFKLoggerTest, StdoutAndStderrSplitByLevel) {
  // Verbose is on so that the info message is not filtered.
  ScopedEnvironment verbose("NFKVerboseLogging", "YES");
  CapturedStream out(STDOUT_FILENO);
  CapturedStream err(STDERR_FILENO);
  auto logger = NFKLogger::standardLoggerWithStdoutAndStderr();
  logger->logInfo("an info");
  logger->logError("an error");
  std::string outText = out.text();
  std::string errText = err.text();
  EXPECT_NE(outText.find("[lvl=2] (unknown) an info\n"), std::string::npos) << outText;
  EXPECT_EQ(outText.find("an error"), std::string::npos);
  EXPECT_NE(errText.find("[lvl=3] (unknown) an error\n"), std::string::npos) << errText;
  EXPECT_EQ(errText.find("an info"), std::string::npos);
  // Exactly two lines across both streams, so each message went to one stream only.
  EXPECT_EQ(std::count(outText.begin(), outText.end(), '\n') + std::count(errText.begin(), errText.end(), '\n'), 2);
}

TEST(NFKLoggerTest, AllowedLevelFilterBounds) {
  // The factories return nothing for a level outside 0 to 4, for an empty set and for a set
  // holding any level outside that range.
  EXPECT_FALSE(NFKLogMininumLevelFilter::makeWithMinimumLevel(5));
  EXPECT_FALSE(NFKLogMaximumLevelFilter::makeWithMaximumLevel(5));
  EXPECT_FALSE(NFKLogMininumLevelFilter::makeWithMinimumLevel(-1));
  EXPECT_FALSE(NFKLogMaximumLevelFilter::makeWithMaximumLevel(-1));
  EXPECT_FALSE(NFKLogAllowedLevelFilter::makeWithAllowedLevels({}));
  EXPECT_FALSE(NFKLogAllowedLevelFilter::makeWithAllowedLevels({1, 5}));
  std::set<std::uint32_t> all{0, 1, 2, 3, 4};
  // A minimum of 0 and a maximum of 4 both allow all five levels.
  EXPECT_EQ(NFKLogMininumLevelFilter::makeWithMinimumLevel(0)->allowedLevels(), all);
  EXPECT_EQ(NFKLogMaximumLevelFilter::makeWithMaximumLevel(4)->allowedLevels(), all);
  auto high = NFKLogMininumLevelFilter::makeWithMinimumLevel(3);
  EXPECT_FALSE(high->filterAllowsMessage("m", 2));
  EXPECT_TRUE(high->filterAllowsMessage("m", 4));
  EXPECT_FALSE(high->filterAllowsMessage("m", -1));  // taken as a large unsigned number
}

TEST(NFKLoggerTest, CompositeWriterSkipsEmptySlots) {
  auto first = std::make_shared<RecordingWriter>();
  auto last = std::make_shared<RecordingWriter>();
  // The null entry is skipped, and both real writers still get the message.
  NFKArrayCompositeLogWriter composite({first, nullptr, last});
  composite.logMessage("hello", 3);
  EXPECT_EQ(first->lines, std::vector<std::string>{"3:hello"});
  EXPECT_EQ(last->lines, std::vector<std::string>{"3:hello"});
}

TEST(NFKLoggerTest, FileWriterAppendsWholeLines) {
  auto path = std::filesystem::temp_directory_path() / ("nfk_log_" + std::to_string(::getpid()));
  std::filesystem::remove(path);
  // No path gives no writer, and a path in a folder that does not exist gives no logger.
  EXPECT_FALSE(NFKFileHandleLogWriter::fileHandleForLoggingAtPath(std::nullopt, 0644));
  EXPECT_FALSE(NFKLogger::standardLoggerWithPath("/nonexistent-dir/x.log"));
  {
    auto writer = NFKFileHandleLogWriter::fileHandleForLoggingAtPath(path.string(), 0644);
    ASSERT_TRUE(writer);
    // The writer is destroyed at the end of this block. The second writer on the same path appends
    // rather than truncating, and each message ends with a newline.
    writer->logMessage("one", 3);
  }
  NFKFileHandleLogWriter::fileHandleForLoggingAtPath(path.string(), 0644)->logMessage("two", 3);
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "one\ntwo\n");
  std::filesystem::remove(path);
}

}  // namespace
