// Shared pieces of the notes store's tests: a scratch app-group container and home per test, the
// test bundle with the model, a store set up in it, a fixed clock and random source, and a log
// that the test can read.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fetcher/NFKLogger.h"
#include "platform/base/date.h"
#include "platform/base/random.h"
#include "platform/dispatch/run_main_loop.h"
#include "platform/store/managed_object_context.h"
#include "Source/Model/NTRModelClasses.h"
#include "Source/Store/NTRStoreManager.h"

namespace ntr_test {

// Sets (or, given nothing, unsets) an environment variable for the life of the object, then
// restores it.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Log lines as "<function> <message>".
class CapturedLog : public NFKLogWriter, public NFKLogFormatter {
 public:
  void logMessage(const std::string& message, std::int32_t) override {
    std::lock_guard lock(mutex_);
    lines_.push_back(message);
  }
  std::optional<std::string> stringForFunc(std::optional<std::string_view> func, std::optional<std::string_view> format,
                                           std::optional<NFKLogArguments> valist, std::int32_t) override {
    if (!format || !valist) return std::nullopt;
    auto text = platform::formatArguments(*format, *valist);
    return std::string(func.value_or("(unknown)")) + " " + text.value_or(std::string(*format));
  }
  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  // Whether a line begins with `function` and holds `text`.
  bool contains(const std::string& function, const std::string& text) const {
    for (const auto& line : lines())
      if (line.rfind(function + " ", 0) == 0 && line.find(text) != std::string::npos) return true;
    return false;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

// Always the same value.
class FixedRandomSource : public platform::RandomSource {
 public:
  explicit FixedRandomSource(std::uint32_t value) : value_(value) {}
  std::uint32_t nextUInt32() override { return value_; }

 private:
  std::uint32_t value_;
};

// A scratch folder with the app-group container and the program's home in it, the test bundle as
// the main bundle, a captured log, and the clock and random source restored afterwards.
class NTRStoreTest : public ::testing::Test {
 protected:
  NTRStoreTest()
      : folder_(scratchFolder()),
        container_(folder_ / "container"),
        home_(folder_ / "home"),
        containerEnv_("VELL_APP_GROUP_CONTAINER", container_.string()),
        homeEnv_("VELL_HOME", home_.string()),
        bundleEnv_("VELL_MAIN_BUNDLE", VELL_TEST_BUNDLE) {
    NTRRegisterModelClasses();
    log_ = std::make_shared<CapturedLog>();
    NFKLogger::setSharedLogger(NFKLogger::loggerWithWriter(log_, log_, nullptr));
  }
  ~NTRStoreTest() override {
    NFKLogger::setSharedLogger(nullptr);
    platform::setCurrentClock(nullptr);
    platform::setCurrentRandomSource(nullptr);
    std::filesystem::remove_all(folder_);
  }

  const std::filesystem::path& container() const { return container_; }
  const std::filesystem::path& home() const { return home_; }
  std::filesystem::path storePath() const { return container_ / "VellStore.sqlite"; }
  std::filesystem::path documents() const { return home_ / "Documents"; }
  std::filesystem::path modelFolder() const { return std::filesystem::path(VELL_TEST_BUNDLE) / "VellModel.momd"; }
  CapturedLog& log() { return *log_; }

  // A store manager set up in the container, creating the store.
  std::shared_ptr<NTRStoreManager> makeStore(bool shouldAutoCreate = true) {
    auto manager = std::make_shared<NTRStoreManager>();
    std::optional<platform::Error> error;
    manager->setupStore(shouldAutoCreate, error);
    EXPECT_FALSE(error.has_value()) << error->description();
    return manager;
  }

  // A fixed clock at `seconds` since 1970.
  std::shared_ptr<platform::ManualClock> fixClock(double seconds) {
    auto clock = std::make_shared<platform::ManualClock>(platform::Date::fromSecondsSince1970(seconds));
    platform::setCurrentClock(clock);
    return clock;
  }

 private:
  // A folder of each run's own, also when a test is repeated in one process: what a process does
  // once per place (a link logged once) is then seen again by every run. One folder, also for a
  // parameterised test, whose names hold slashes: removing it leaves nothing behind.
  static std::filesystem::path scratchFolder() {
    static std::atomic<int> runs{0};
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "ntr_test_" + std::to_string(::getpid()) + "_" + test->test_suite_name() + "_" + test->name() +
                       "_" + std::to_string(runs++);
    std::replace(name.begin(), name.end(), '/', '_');
    auto path = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    return path;
  }

  std::filesystem::path folder_;
  std::filesystem::path container_;
  std::filesystem::path home_;
  ScopedEnv containerEnv_;
  ScopedEnv homeEnv_;
  ScopedEnv bundleEnv_;
  std::shared_ptr<CapturedLog> log_;
};

}  // namespace ntr_test
