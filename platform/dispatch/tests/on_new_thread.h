// Runs a test body on a thread of its own, which has a run loop of its own, and waits for it.
#pragma once

#include <thread>

namespace platform::dispatch_test {

template <class Body>
void onNewThread(Body body) {
  std::thread thread(body);
  thread.join();
}

}  // namespace platform::dispatch_test
