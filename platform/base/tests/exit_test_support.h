// Exit tests of process-wide objects: threads that still run while a program exits (dispatch
// workers, the network thread, a worker turning its run loop) use such objects after main returned,
// while the exit handlers destroy the program's statics. A case uses an object as the program does,
// then again from an exit handler registered before any object of the program was made: that
// handler runs after every static and global of the program was destroyed, so a destroyed object is
// used, and the sanitizer build stops the process. The case passes when the process still exits
// with 0.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

namespace platform::test_support {

struct UseAfterStaticsCase {
  const char* what;
  // Runs once in the test's process and once more from the exit handler.
  void (*use)();
};

// Plain values, made before any code runs and never destroyed.
inline void (*gUseAfterStatics)() = nullptr;
inline bool gUseAfterStaticsHandlerRegistered = false;

// Constructors of priority 101 run before those of the program's objects (every file's default
// priority), so that the handler registered here runs after all of them are destroyed.
[[gnu::constructor(101)]] static void registerUseAfterStaticsHandler() {
  if (gUseAfterStaticsHandlerRegistered) return;
  gUseAfterStaticsHandlerRegistered = true;
  std::atexit([] {
    if (gUseAfterStatics) gUseAfterStatics();
  });
}

// Each case runs in a process of its own (a death test), made by running the test program again.
inline void expectUsableAfterTheStaticsWent(const UseAfterStaticsCase& useCase) {
  SCOPED_TRACE(useCase.what);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        useCase.use();
        gUseAfterStatics = useCase.use;
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace platform::test_support
