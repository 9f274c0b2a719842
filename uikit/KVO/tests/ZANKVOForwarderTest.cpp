/*
 * Drives the forwarder through zan_kvoForwarder with two-key test objects whose write counters
 * show how often forwarding set them. The cases cover the push at registration, one observation
 * shared by several targets, release and removal of targets, null values, dotted and empty keys,
 * and forwarder ownership. They also cover registration from inside a change's delivery and
 * registration from another thread while changes flow.
 */
#include "uikit/KVO/ZANKVOForwarder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/assert.h"
#include "uikit/KVO/ZANKVOForwarding.h"

namespace {

using platform::ui::ObservableObject;
using platform::ui::PropertyValue;

// An object with a "title" and a "subtitle" (texts or null) that counts the writes it receives. A
// target may be written from two threads at once (a change delivered on one while another registers
// it and pushes the current value), so its values are guarded.
class Titled : public ObservableObject {
 public:
  Titled() {
    for (const char* key : {"title", "subtitle"}) {
      std::string name = key;
      // Each key's getter and setter capture their own name; the setter goes through set, so every
      // forwarded write is counted and announced.
      declareProperty(name, [this, name] {
            std::lock_guard lock(mutex_);
            return values_[name];
          },
          [this, name](const PropertyValue& value) { set(name, value); });
    }
  }
  void set(const std::string& key, PropertyValue value) {
    ++writes;
    // The mutex covers only the map access inside the change.
    changeProperty(key, [&] {
      std::lock_guard lock(mutex_);
      values_[key] = std::move(value);
    });
  }
  std::string text(const std::string& key = "title") const {
    std::lock_guard lock(mutex_);
    auto found = values_.find(key);
    // A missing key and a null value both read as <nil>; a value that is not text reads as
    // <other>.
    if (found == values_.end() || found->second.isNull()) return "<nil>";
    auto* string = found->second.json().string();
    return string ? *string : "<other>";
  }
  std::atomic<int> writes = 0;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, PropertyValue> values_;
};

std::shared_ptr<Titled> titled(const char* title) {
  auto object = std::make_shared<Titled>();
  object->set("title", title);
  // Resetting after the first set makes the object's count start from zero.
  object->writes = 0;
  return object;
}

TEST(ZANKVOForwarderTest, ForwardingPushesTheCurrentValueAtOnceAndThenEveryChange) {
  auto object = titled("Inbox");
  auto target = std::make_shared<Titled>();
  zan_kvoForwarder(*object)->forwardKeyPath("title", target);
  EXPECT_EQ(target->text(), "Inbox");
  object->set("title", "Archive");
  EXPECT_EQ(target->text(), "Archive");
  object->set("title", "Trash");
  EXPECT_EQ(target->text(), "Trash");
  // One push at registration plus two changes.
  EXPECT_EQ(target->writes, 3);
}

TEST(ZANKVOForwarderTest, TwoTargetsOfOneKeyFollowOneObservation) {
  auto object = titled("A");
  auto first = std::make_shared<Titled>(), second = std::make_shared<Titled>();
  auto forwarder = zan_kvoForwarder(*object);
  forwarder->forwardKeyPath("title", first);
  forwarder->forwardKeyPath("title", second);
  forwarder->forwardKeyPath("title", second);  // again: one more push, still one entry
  object->set("title", "B");
  // Observed twice, each target would be written twice per change.
  EXPECT_EQ(first->writes, 2);
  EXPECT_EQ(second->writes, 3);
  EXPECT_EQ(second->text(), "B");
  EXPECT_EQ(forwarder->observedKeyPaths(), std::vector<std::string>{"title"});
}

TEST(ZANKVOForwarderTest, AReleasedTargetEndsTheObservationAndANewTargetRestartsIt) {
  auto object = titled("A");
  auto forwarder = zan_kvoForwarder(*object);
  auto target = std::make_shared<Titled>();
  forwarder->forwardKeyPath("title", target);
  target.reset();
  // The notification finds every target released, so the forwarder unobserves the key.
  object->set("title", "B");  // finds no live target
  EXPECT_TRUE(forwarder->observedKeyPaths().empty());
  auto fresh = std::make_shared<Titled>();
  forwarder->forwardKeyPath("title", fresh);
  // The entry survived unobserved, so registering again observes the key again and pushes the
  // current value.
  EXPECT_EQ(fresh->text(), "B");
  object->set("title", "C");
  EXPECT_EQ(fresh->text(), "C");
  EXPECT_EQ(forwarder->observedKeyPaths(), std::vector<std::string>{"title"});
}

TEST(ZANKVOForwarderTest, AChangeToNilOrToTheNullValueSetsNil) {
  // Both an empty value and one holding JSON null must reach the target as null.
  for (PropertyValue empty : {PropertyValue(), PropertyValue(platform::json::Value())}) {
    auto object = titled("A");
    auto target = std::make_shared<Titled>();
    zan_kvoForwarder(*object)->forwardKeyPath("title", target);
    object->set("title", empty);
    EXPECT_EQ(target->text(), "<nil>");
    // Two writes: the push of A and the change.
    EXPECT_EQ(target->writes, 2);
  }
}

TEST(ZANKVOForwarderTest, StopForwardingToKeepsSharedKeysForTheOtherTargetAndEndsTheLast) {
  auto object = titled("A");
  auto forwarder = zan_kvoForwarder(*object);
  auto shared = std::make_shared<Titled>(), own = std::make_shared<Titled>();
  forwarder->forwardKeyPaths({"title", "subtitle"}, own);
  forwarder->forwardKeyPath("title", shared);
  forwarder->stopForwardingTo(*own);
  // subtitle had only `own` and is now unobserved; title keeps `shared`.
  EXPECT_EQ(forwarder->observedKeyPaths(), std::vector<std::string>{"title"});
  object->set("title", "B");
  object->set("subtitle", "b");
  EXPECT_EQ(shared->text(), "B");
  EXPECT_EQ(own->text(), "A");
  // own got subtitle's unset value at registration and nothing after its removal.
  EXPECT_EQ(own->text("subtitle"), "<nil>");
  forwarder->stopForwardingTo(*shared);
  EXPECT_TRUE(forwarder->observedKeyPaths().empty());
  object->set("title", "C");
  // No observation remains, so C is not forwarded.
  EXPECT_EQ(shared->text(), "B");
  // Stopping again, or for an object never registered, changes nothing.
  forwarder->stopForwardingTo(*shared);
  forwarder->forwardKeyPath("title", shared);
  // Registering again pushes the current value C.
  EXPECT_EQ(shared->text(), "C");
}

TEST(ZANKVOForwarderTest, ADottedKeyIsAProgrammingErrorAndRegistersNothing) {
  // Assertions throw here, so the test can catch one and then check that nothing was registered.
  platform::ScopedThrowingAssertions throwing;
  auto object = titled("A");
  auto forwarder = zan_kvoForwarder(*object);
  auto target = std::make_shared<Titled>();
  try {
    forwarder->forwardKeyPath("title.length", target);
    FAIL() << "no assertion";
  } catch (const platform::AssertionFailure& failure) {
    EXPECT_EQ(failure.message(),
              "Subscripted keypaths are unsupported by ZANKVOForwarder. Use the sub-object's zan_kvoForwarder instead.");
  }
  EXPECT_TRUE(forwarder->observedKeyPaths().empty());
  EXPECT_EQ(target->writes, 0);
}

TEST(ZANKVOForwarderTest, AnEmptyKeyOrANullTargetIsIgnored) {
  auto object = titled("A");
  auto forwarder = zan_kvoForwarder(*object);
  auto target = std::make_shared<Titled>();
  forwarder->forwardKeyPath("", target);
  // A null target is dropped before any key is looked at, so no entry is created.
  forwarder->forwardKeyPaths({"title"}, nullptr);
  EXPECT_TRUE(forwarder->observedKeyPaths().empty());
  EXPECT_EQ(target->writes, 0);
}

TEST(ZANKVOForwarderTest, EachObjectHasOneForwarderOfItsOwn) {
  auto first = titled("A"), second = titled("B");
  auto forwarder = zan_kvoForwarder(*first);
  // A second call returns the same forwarder attached to the object.
  EXPECT_EQ(zan_kvoForwarder(*first), forwarder);
  auto other = zan_kvoForwarder(*second);
  EXPECT_NE(other, forwarder);
  EXPECT_EQ(forwarder->from(), first);
  EXPECT_EQ(other->from(), second);
}

TEST(ZANKVOForwarderTest, ADestroyedObjectTakesItsForwarderAndLeavesNoObserver) {
  auto object = titled("A");
  auto target = std::make_shared<Titled>();
  std::weak_ptr<ZANKVOForwarder> forwarder = zan_kvoForwarder(*object);
  forwarder.lock()->forwardKeyPath("title", target);
  // Apart from temporaries, the object held the only strong reference to its forwarder, so
  // releasing the object destroys the forwarder.
  object.reset();
  EXPECT_TRUE(forwarder.expired());
  EXPECT_EQ(target->text(), "A");
}

TEST(ZANKVOForwarderTest, AForwarderThatOutlivesItsObjectStopsWithoutTouchingIt) {
  auto object = titled("A");
  // Made directly, not through zan_kvoForwarder, so the test alone owns it and it survives the
  // object.
  auto forwarder = ZANKVOForwarder::newWithObject(object);
  auto target = std::make_shared<Titled>();
  forwarder->forwardKeyPath("title", target);
  object.reset();
  EXPECT_EQ(forwarder->from(), nullptr);
  // With no object left, the key gets an entry but no observation and no push.
  forwarder->forwardKeyPath("subtitle", target);  // nothing to read: no push
  forwarder->stopForwarding();
  // Only the first registration's push reached the target.
  EXPECT_EQ(target->writes, 1);
}

TEST(ZANKVOForwarderTest, ATargetMayRegisterAnotherTargetWhileBeingCalled) {
  auto object = titled("A");
  auto forwarder = zan_kvoForwarder(*object);
  auto late = std::make_shared<Titled>();
  auto first = std::make_shared<Titled>();
  forwarder->forwardKeyPath("title", first);
  // A second observer of the object registers `late` from inside the change's delivery.
  struct Hook : platform::ui::KeyValueObserver {
    std::function<void()> call;
    void observeValue(const std::string&, ObservableObject&, const platform::ui::KeyValueChange&, const void*) override {
      if (call) call();
    }
  };
  auto hook = std::make_shared<Hook>();
  // late must end up with B whether its registration push or the forwarded change reaches it last.
  hook->call = [&] { forwarder->forwardKeyPath("title", late); };
  object->addObserver(hook, "title", platform::ui::ObservingOptions::New);
  object->set("title", "B");
  EXPECT_EQ(first->text(), "B");
  EXPECT_EQ(late->text(), "B");
  // The hook is removed before it and its captures go out of scope.
  object->removeObserver(*hook, "title");
}

TEST(ZANKVOForwarderTest, RegistrationsFromAnotherThreadWhileChangesAreDeliveredStayConsistent) {
  auto object = titled("start");
  auto forwarder = zan_kvoForwarder(*object);
  auto steady = std::make_shared<Titled>();
  forwarder->forwardKeyPath("title", steady);
  std::atomic<bool> done = false;
  std::thread registering([&] {
    std::vector<std::shared_ptr<Titled>> kept;
    // Every third target is removed at once and every second is kept alive; the rest are released
    // at the end of each pass and pruned later.
    for (int i = 0; i < 300; ++i) {
      auto target = std::make_shared<Titled>();
      forwarder->forwardKeyPath("title", target);
      if (i % 3 == 0) forwarder->stopForwardingTo(*target);
      if (i % 2 == 0) kept.push_back(target);  // the others are released at once
    }
    done = true;
  });
  int changes = 0;
  while (!done || changes < 300) object->set("title", "change " + std::to_string(changes++));
  registering.join();
  object->set("title", "last");
  EXPECT_EQ(steady->text(), "last");
  // steady's writes are one push, one per change in the loop, and the final change.
  EXPECT_EQ(steady->writes, changes + 2);
}

}  // namespace
