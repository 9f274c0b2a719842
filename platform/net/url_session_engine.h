// The network thread behind every URL session: one libcurl multi handle, commands posted from any
// thread, events batched per session onto the sessions' delegate queues.
#pragma once

#include <memory>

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
  void setTaskSuspended(std::shared_ptr<UrlSessionTask> task, bool suspended);
  // Frees a session's connection pool once it is gone.
  void releaseShare(void* share);

  struct Impl;

 private:
  Engine();
  Impl* impl_;
};

}  // namespace platform::detail
