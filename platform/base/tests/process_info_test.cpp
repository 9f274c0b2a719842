/*
 * Checks the process and thread queries against POSIX: the program name and pid, environment
 * lookups around setenv and unsetenv, and thread identity on the main thread versus a spawned one.
 */
#include "platform/base/process_info.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

namespace platform {
namespace {

TEST(ProcessInfoTest, NamesThisProgram) {
  // Expects the executable name of this test binary, so renaming the target breaks this test.
  EXPECT_EQ(processName(), "platform_base_tests");
  EXPECT_EQ(processIdentifier(), ::getpid());
}

TEST(ProcessInfoTest, ReadsTheEnvironment) {
  ::setenv("VELL_PROCESS_INFO_TEST", "a=b", 1);
  EXPECT_EQ(environmentValue("VELL_PROCESS_INFO_TEST"), "a=b");
  EXPECT_EQ(processEnvironment()["VELL_PROCESS_INFO_TEST"], "a=b");  // split at the first "="
  ::unsetenv("VELL_PROCESS_INFO_TEST");
  // After unsetenv both the single lookup and the full map must lose the variable, so neither
  // caches the environment.
  EXPECT_EQ(environmentValue("VELL_PROCESS_INFO_TEST"), std::nullopt);
  EXPECT_FALSE(processEnvironment().contains("VELL_PROCESS_INFO_TEST"));
}

TEST(ProcessInfoTest, TellsThreadsApart) {
  const void* mainIdentity = currentThreadIdentity();
  EXPECT_TRUE(isMainThread());
  EXPECT_EQ(currentThreadIdentity(), mainIdentity);
  const void* otherIdentity = nullptr;
  bool otherIsMain = true;
  // The thread is joined before its captured results are read, so the writes are visible without
  // further synchronization.
  std::thread([&] {
    otherIdentity = currentThreadIdentity();
    otherIsMain = isMainThread();
  }).join();
  EXPECT_NE(otherIdentity, mainIdentity);
  EXPECT_FALSE(otherIsMain);
}

}  // namespace
}  // namespace platform
