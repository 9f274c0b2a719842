// The demo: shows, step by step, what the system can do so far.
#include <cstdio>

#include "platform/base/date.h"
#include "platform/base/error.h"
#include "platform/base/notification_center.h"

int main() {
  std::printf("Vell platform demo\n");
  std::printf("now: %s\n", platform::Date::now().description().c_str());

  platform::Error error = platform::Error::withDescription("com.zantor.Vell", -9002, "Store URL missing.");
  std::printf("an error value: %s\n", error.description().c_str());

  int delivered = 0;
  auto& center = platform::NotificationCenter::defaultCenter();
  auto token = center.addObserver("demo", nullptr, nullptr, [&](const platform::Notification&) { ++delivered; });
  center.post("demo");
  center.removeObserver(token);
  std::printf("notifications delivered: %d\n", delivered);
  return 0;
}
