// The KVO forwarder: copies the value of single keys of one observed object onto any number of
// targets and follows every change. A target registered for a key gets the object's current value at
// once and then every new value, set through key-value coding on its own property of the same name.
//
// Ownership: the observed object owns its forwarder (zan_kvoForwarder, ZANKVOForwarding.h); the
// forwarder holds the object weakly, so a forwarder that outlives it stops without touching it, and
// holds its targets weakly, so a target never has to unregister to be released.
//
// Threads: any. Changes may arrive on any thread; targets are called on the thread that made the
// change. The target sets are guarded by one mutex; targets are called over a copy taken under it
// and after it is released, so a target may call back into the forwarder and a registration from
// another thread never changes a set being walked.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/observe/observable_object.h"

class ZANKVOForwarder : public platform::ui::KeyValueObserver,
                        public std::enable_shared_from_this<ZANKVOForwarder> {
  struct Passkey {};

 public:
  using ObservableObject = platform::ui::ObservableObject;

  // A new forwarder observing `object`; the only way to make one.
  static std::shared_ptr<ZANKVOForwarder> newWithObject(const std::shared_ptr<ObservableObject>& object);
  explicit ZANKVOForwarder(Passkey);
  // Ends every observation that is still registered on a living object.
  ~ZANKVOForwarder() override;

  // Forwards one key to `target`; an empty key does nothing. A key holding "." is a programming
  // error (a nested object is forwarded by its own forwarder).
  void forwardKeyPath(std::string_view keyPath, const std::shared_ptr<ObservableObject>& target);
  // Forwards each key in order; a null target does nothing.
  void forwardKeyPaths(const std::vector<std::string>& keyPaths, const std::shared_ptr<ObservableObject>& target);
  // Removes `target` from every key; a key left without targets is no longer observed.
  void stopForwardingTo(const ObservableObject& target);
  // Ends all forwarding.
  void stopForwarding();

  std::shared_ptr<ObservableObject> from() const { return from_.lock(); }
  void setFrom(const std::shared_ptr<ObservableObject>& object) { from_ = object; }
  // The keys observed on the object now, in key order.
  std::vector<std::string> observedKeyPaths() const;

  void observeValue(const std::string& keyPath, ObservableObject& object, const platform::ui::KeyValueChange& change,
                    const void* context) override;

 private:
  using Targets = std::vector<std::weak_ptr<ObservableObject>>;
  struct Entry {
    Targets targets;
    bool observed = false;  // the forwarder is registered on `from` for the key
  };

  void kvof_forwardKeyPath(const std::string& keyPath, const std::shared_ptr<ObservableObject>& target);
  // Stops observing `keyPath` on the object, when it is alive; caller holds lock_.
  void unobserve(const std::string& keyPath, Entry& entry);

  mutable std::mutex lock_;
  std::map<std::string, Entry, std::less<>> keyPathToObjects_;
  std::weak_ptr<ObservableObject> from_;
};
