/*
 * Checks ClassRegistry, which maps names to factories and creates objects as a requested base
 * type. A class registered without a factory is default-constructed, and a shared_ptr to the
 * requested base, adjusted into the object, is returned. A create call with an unknown name, an
 * unrelated type or a subclass returns null before any factory runs. Re-registering a name with
 * the same class replaces its factory, while a different class under that name fails an assertion.
 * Load functions run once each in registration order, and registering and creating also work from
 * many threads at once.
 */
#include "platform/base/class_registry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace platform {
namespace {

// A virtual destructor and title() let each test tell, through a base pointer, which concrete
// class was made.
struct ViewController {
  virtual ~ViewController() = default;
  virtual std::string title() const { return "plain"; }
};
struct ComposeController : ViewController {
  std::string title() const override { return "compose"; }
};
// A second base laid out first, so that the ViewController part sits at an offset in the object.
struct Tagged {
  virtual ~Tagged() = default;
  // Set to 7 so a Tagged pointer into a TodayController can be checked to land on the right part
  // of the object.
  int tag = 7;
};
struct TodayController : Tagged, ViewController {
  std::string title() const override { return "today"; }
};
struct Unrelated {
  // Has no virtual members and no relation to ViewController, so it can be checked that a request
  // for either type under the other's name is refused.
  int value = 1;
};
struct NeedsArgument : ViewController {
  // There is no default constructor, so this class can only be registered with a factory.
  explicit NeedsArgument(std::string t) : text(std::move(t)) {}
  std::string title() const override { return text; }
  std::string text;
};

TEST(ClassRegistryTest, CreatesRegisteredClassesAsTheirBase) {
  ClassRegistry registry;
  registry.registerClass<ComposeController>("NTRComposeServiceViewController");
  registry.registerClass<TodayController>("NTRTodayViewController");
  registry.registerClass<NeedsArgument>("Named", [] { return std::make_shared<NeedsArgument>("given"); });

  EXPECT_TRUE(registry.hasClass("NTRTodayViewController"));
  EXPECT_FALSE(registry.hasClass("NTRMissing"));

  auto compose = registry.create<ViewController>("NTRComposeServiceViewController");
  ASSERT_NE(compose, nullptr);
  EXPECT_EQ(compose->title(), "compose");

  // The pointer is adjusted to the base inside the object, and ownership covers the whole object.
  auto today = registry.create<ViewController>("NTRTodayViewController");
  ASSERT_NE(today, nullptr);
  EXPECT_EQ(today->title(), "today");
  // The same name can also be created as its other base, Tagged, with the pointer landing on that
  // part.
  auto tagged = registry.create<Tagged>("NTRTodayViewController");
  ASSERT_NE(tagged, nullptr);
  EXPECT_EQ(tagged->tag, 7);

  EXPECT_EQ(registry.create<NeedsArgument>("Named")->title(), "given");
  // Asking for the exact registered class also works.
  EXPECT_EQ(registry.create<ComposeController>("NTRComposeServiceViewController")->title(), "compose");
}

TEST(ClassRegistryTest, RefusesUnknownNamesAndUnrelatedBasesWithoutMakingAnything) {
  ClassRegistry registry;
  // made counts factory calls, which shows that each refused create returns null without building
  // anything.
  int made = 0;
  registry.registerClass<ComposeController>("Compose", [&made] {
    ++made;
    return std::make_shared<ComposeController>();
  });
  registry.registerClass<Unrelated>("Unrelated");

  EXPECT_EQ(registry.create<ViewController>("Nothing"), nullptr);
  EXPECT_EQ(registry.create<Unrelated>("Compose"), nullptr);
  EXPECT_EQ(registry.create<TodayController>("Compose"), nullptr);  // a base is not its subclass
  EXPECT_EQ(registry.create<ViewController>("Unrelated"), nullptr);
  EXPECT_EQ(made, 0);
  EXPECT_NE(registry.create<ViewController>("Compose"), nullptr);
  EXPECT_EQ(made, 1);
}

TEST(ClassRegistryTest, AFactoryThatReturnsNothingGivesNull) {
  ClassRegistry registry;
  // A factory that returns an empty pointer makes create return null.
  registry.registerClass<ComposeController>("Empty", [] { return std::shared_ptr<ComposeController>(); });
  EXPECT_EQ(registry.create<ViewController>("Empty"), nullptr);
}

TEST(ClassRegistryTest, ReRegisteringReplacesTheFactoryButANameBelongsToOneClass) {
  ClassRegistry registry;
  registry.registerClass<NeedsArgument>("Named", [] { return std::make_shared<NeedsArgument>("first"); });
  registry.registerClass<NeedsArgument>("Named", [] { return std::make_shared<NeedsArgument>("second"); });
  EXPECT_EQ(registry.create<ViewController>("Named")->title(), "second");

  // For this scope the failed assertion throws AssertionFailure instead of stopping. The check
  // after the throw shows the failed registration left the earlier factory in place.
  ScopedThrowingAssertions throwing;
  EXPECT_THROW(registry.registerClass<ComposeController>("Named"), AssertionFailure);
  EXPECT_EQ(registry.create<ViewController>("Named")->title(), "second");
}

// Load functions run once each, in the order their classes registered them; one registered again
// before the run replaces the first, and one registered while they run (by a load function) runs
// in the same run.
TEST(ClassRegistryTest, LoadFunctionsRunOnceInTheirOrder) {
  ClassRegistry registry;
  std::vector<std::string> ran;
  registry.registerLoadFunction("Base", [&] { ran.push_back("base (replaced)"); });
  registry.registerLoadFunction("Derived", [&] {
    ran.push_back("derived");
    // Registered while the load functions are running, yet it still runs in this run, after
    // "derived".
    registry.registerLoadFunction("Late", [&] { ran.push_back("late"); });
  });
  registry.registerLoadFunction("Base", [&] { ran.push_back("base"); });
  registry.runLoadFunctions();
  EXPECT_EQ(ran, (std::vector<std::string>{"base", "derived", "late"}));
  // "Base" has already run, so registering it again has no effect on later runs.
  registry.registerLoadFunction("Base", [&] { ran.push_back("base again"); });
  registry.runLoadFunctions();
  EXPECT_EQ(ran.size(), 3u) << "a class loads once per process";
}

TEST(ClassRegistryTest, RegistersAndCreatesFromManyThreads) {
  ClassRegistry registry;
  std::atomic<int> created{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      // Each thread registers its own name, then creates that class and its neighbour's. The
      // neighbour may not be registered yet, so that result is unchecked. Every create of the
      // thread's own name must succeed, giving 8 × 200 = 1600.
      const std::string name = "Class" + std::to_string(t);
      registry.registerClass<ComposeController>(name);
      for (int i = 0; i < 200; ++i) {
        if (registry.create<ViewController>(name)) ++created;
        registry.create<ViewController>("Class" + std::to_string((t + 1) % 8));
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(created.load(), 8 * 200);
}

}  // namespace
}  // namespace platform
