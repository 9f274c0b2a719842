// 10 000 changes of one key of one object reaching 100 targets: through the object's KVO forwarder
// against the same targets each observing the object directly and copying the new value themselves.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "platform/ui/observe/observable_object.h"
#include "uikit/KVO/ZANKVOForwarding.h"

namespace {

using platform::ui::ObservableObject;
using platform::ui::PropertyValue;

constexpr int kTargets = 100;
constexpr int kChanges = 10000;

class Counter : public ObservableObject {
 public:
  // The getter and setter let key-path code read and write count_; a setter value without an int64
  // writes 0.
  Counter() {
    declareProperty("count", [this] { return PropertyValue(count_); },
                    [this](const PropertyValue& value) { setCount(value.json().int64().value_or(0)); });
  }
  // The assignment runs inside changeProperty for "count", which is how the forwarder and the
  // direct observers learn of each change.
  void setCount(std::int64_t count) { changeProperty("count", [&] { count_ = count; }); }
  std::int64_t count() const { return count_; }

 private:
  std::int64_t count_ = 0;
};

// The peer: a target that observes the object itself and copies the value on each change.
class DirectObserver : public platform::ui::KeyValueObserver {
 public:
  explicit DirectObserver(std::shared_ptr<Counter> target) : target_(std::move(target)) {}
  void observeValue(const std::string& keyPath, ObservableObject&, const platform::ui::KeyValueChange& change,
                    const void*) override {
    // Copies the new value into the target under the same key path; an absent new value passes a
    // default PropertyValue.
    target_->setValueForKeyPath(change.newValue.value_or(PropertyValue()), keyPath);
  }

 private:
  std::shared_ptr<Counter> target_;
};

std::vector<std::shared_ptr<Counter>> makeTargets() {
  std::vector<std::shared_ptr<Counter>> targets;
  for (int i = 0; i < kTargets; ++i) targets.push_back(std::make_shared<Counter>());
  return targets;
}

void change(benchmark::State& state, Counter& object, const std::vector<std::shared_ptr<Counter>>& targets) {
  for (auto _ : state) {
    // The object's count keeps growing across iterations, 10 000 per iteration, so every change
    // carries a new value.
    for (int i = 1; i <= kChanges; ++i) object.setCount(object.count() + 1);
    // Only the last target is compared: after the first iteration it must read 10 000, after the
    // second 20 000.
    if (targets.back()->count() != object.count()) state.SkipWithError("a target missed a change");
  }
}

void throughForwarder(benchmark::State& state) {
  auto object = std::make_shared<Counter>();
  auto targets = makeTargets();
  auto forwarder = zan_kvoForwarder(*object);
  // One forwarding per target, all for the key "count".
  for (const auto& target : targets) forwarder->forwardKeyPath("count", target);
  change(state, *object, targets);
}

void directly(benchmark::State& state) {
  auto object = std::make_shared<Counter>();
  auto targets = makeTargets();
  // Holds a shared pointer to every observer for the whole run.
  std::vector<std::shared_ptr<DirectObserver>> observers;
  for (const auto& target : targets) {
    observers.push_back(std::make_shared<DirectObserver>(target));
    // ObservingOptions::New asks for change.newValue, which observeValue copies into its target.
    object->addObserver(observers.back(), "count", platform::ui::ObservingOptions::New);
  }
  change(state, *object, targets);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Alternating rounds of forwarder and direct runs; the printed ratio is forwarder time over
  // direct time.
  runAlternatingRoundsAndPrintRatio("kvo-forward-vs-direct", "forwarder", throughForwarder, "direct", directly);
  benchmark::Shutdown();
  return 0;
}
