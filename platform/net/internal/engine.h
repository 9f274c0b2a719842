// The transfers behind every URL session, on one of two hosts with the same logic: sessions whose
// delegate queue is the main queue run on the main thread's run loop (their sockets are sources of
// it, so the main thread sleeps in poll() on them and events reach the main queue without a thread
// hop); every other session runs on the network thread. Each host has one libcurl multi handle,
// takes commands from any thread, and batches events per session onto the delegate queues.
#pragma once

#include <memory>

#include "platform/base/executor.h"

namespace platform {
class UrlSession;
class UrlSessionTask;
}  // namespace platform

namespace platform::detail {

class Engine {
 public:
  static Engine& shared();

  void startTask(std::shared_ptr<UrlSession> session, std::shared_ptr<UrlSessionTask> task);
  void cancelTask(std::shared_ptr<UrlSession> session, std::shared_ptr<UrlSessionTask> task);
  void setTaskSuspended(std::shared_ptr<UrlSession> session, std::shared_ptr<UrlSessionTask> task, bool suspended);
  // Has the network thread build the trusted certificate store, once per process (see
  // prepareTrustedStore): called as the first https task starts, before its first handshake.
  void prepareTrust();
  // Frees a session's connection pool once it is gone, on the session's host.
  void releaseShare(bool onMainLoop, void* share);
  // A session that used the host's pool shared between sessions is gone; the last one's going
  // closes the pool's connections.
  void releaseSharedPool(bool onMainLoop);

  // Whether a session with `delegateQueue` made now runs on the main run loop.
  static bool runsOnMainLoop(const std::shared_ptr<Executor>& delegateQueue);
  // Lets tests run main-queue sessions on the network thread too, so both hosts are tested with
  // the same cases. Sessions keep the host they were made with.
  static void setMainLoopHostAllowed(bool allowed);

  struct Impl;

 private:
  Engine();
  Impl& hostFor(bool onMainLoop) { return onMainLoop ? *mainImpl_ : *impl_; }

  Impl* impl_;      // the network thread
  Impl* mainImpl_;  // the main run loop
};

}  // namespace platform::detail
