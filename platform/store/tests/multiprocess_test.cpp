// Two processes writing into one store file at once: every write of both survives. The test
// program starts copies of itself that run the writer below.
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>

#include "platform/base/tests/test_support.h"
#include "platform/store/tests/test_support.h"

extern char** environ;

namespace platform::store_test {
namespace {

// Parsing splits the setting at the first and the last '|', so the tag may contain '|' but the
// path must not; for example "s.sqlite|A|100" gives path "s.sqlite", tag "A" and count 100.
constexpr const char* kWriterVariable = "VELL_STORE_TEST_WRITER";  // "<path>|<tag>|<count>"
// Each writer makes this many saves, so the parent expects kWrites notes per tag and the shared
// counter at 2 * kWrites.
constexpr int kWrites = 100;

// In a writer process: `count` saves, each inserting a note and raising the shared counter by one;
// a save that conflicts reads the counter again and tries once more.
TEST(StoreMultiProcessTest, WriterProcess) {
  const char* setting = std::getenv(kWriterVariable);
  // In an ordinary run of the suite the variable is unset, so this test only runs inside a process
  // that startWriter spawned.
  if (!setting) GTEST_SKIP() << "runs only as a writer process started by WritesOfTwoProcessesAreAllKept";
  const std::string text = setting;
  const auto first = text.find('|'), second = text.rfind('|');
  const std::filesystem::path path = text.substr(0, first);
  const std::string tag = text.substr(first + 1, second - first - 1);
  const int count = std::stoi(text.substr(second + 1));

  auto coordinator = openStore(path);
  auto context = ManagedObjectContext::make(ManagedObjectContext::ConcurrencyType::PrivateQueue, coordinator);
  context->performAndWait([&] {
    // at(0) throws if the parent has not already saved the row whose clientId is 'counter'.
    auto counter = fetchAll(*context, request("Note", parsed("clientId == 'counter'"))).at(0);
    for (int i = 0; i < count; ++i) {
      // The note is inserted once, outside the retry loop, so every save attempt for this step
      // carries the same insert; the parent's per-tag count checks that no note is lost or
      // doubled.
      context->insertNewObject("Note")->setValue("clientId", tag + "-" + std::to_string(i));
      for (int attempt = 0;; ++attempt) {
        // This caps the number of retries, so a writer that keeps conflicting fails instead of
        // spinning forever.
        ASSERT_LT(attempt, 10000);
        // The increment is recomputed on each attempt from the counter's current value, so after a
        // refresh it builds on whatever the other writer committed.
        counter->setValue("sortValue", *counter->integerValue("sortValue") + 1);
        auto saved = context->save();
        if (saved) break;
        // Any error other than a save conflict fails the writer, and the parent then sees that
        // failure in the writer's exit status.
        ASSERT_EQ(saved.error().code(), static_cast<std::int64_t>(StoreErrorCode::SaveConflict))
            << saved.error().description();
        ASSERT_TRUE(context->refreshObject(counter, false));
      }
    }
  });
}

pid_t startWriter(const std::filesystem::path& path, const std::string& tag) {
  platform::test_support::ScopedNoTestShards unsharded;
  std::vector<std::string> environment;
  // The whole current environment is copied so that the child inherits it, and the writer setting
  // is then appended after it.
  for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
  environment.push_back(std::string(kWriterVariable) + "=" + path.string() + "|" + tag + "|" + std::to_string(kWrites));
  std::vector<char*> envp;
  // These pointers stay valid because `environment` is not changed after this loop and outlives
  // the spawn call.
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  // On Linux this path names the running executable, so the child runs this same test binary with
  // only WriterProcess selected.
  std::string program = "/proc/self/exe";
  std::string filter = "--gtest_filter=StoreMultiProcessTest.WriterProcess";
  char* argv[] = {program.data(), filter.data(), nullptr};
  pid_t pid = -1;
  // posix_spawn reports failure through its return value; the -1 then trips the parent's ASSERT_GT
  // check.
  if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
  return pid;
}

TEST(StoreMultiProcessTest, WritesOfTwoProcessesAreAllKept) {
  // This guard keeps a writer process from running the parent test, which would otherwise spawn
  // further writers.
  if (std::getenv(kWriterVariable)) GTEST_SKIP();
  ScratchFolder folder;
  const auto path = folder / "Shared.sqlite";
  {
    // The counter row is saved, and this coordinator and context go out of scope, before either
    // writer starts.
    auto coordinator = openStore(path);
    auto context = ManagedObjectContext::make(ManagedObjectContext::ConcurrencyType::PrivateQueue, coordinator);
    context->performAndWait([&] {
      auto counter = context->insertNewObject("Note");
      counter->setValue("clientId", "counter");
      counter->setValue("sortValue", 0);
      ASSERT_TRUE(context->save());
    });
  }
  // Both writers are started back to back so that their saves overlap and actually conflict.
  const pid_t a = startWriter(path, "A");
  const pid_t b = startWriter(path, "B");
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  for (pid_t pid : {a, b}) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer failed";
  }
  // sqliteCli prints one line per result row, so with 100 writes the expected text is
  // "100\n100\n200\n"; a counter at 200 shows that no increment was lost.
  EXPECT_EQ(sqliteCli(path, "SELECT count(*) FROM Note WHERE clientId LIKE 'A-%'; "
                            "SELECT count(*) FROM Note WHERE clientId LIKE 'B-%'; "
                            "SELECT sortValue FROM Note WHERE clientId = 'counter'"),
            std::to_string(kWrites) + "\n" + std::to_string(kWrites) + "\n" + std::to_string(2 * kWrites) + "\n");
}

}  // namespace
}  // namespace platform::store_test
