// Made before main, the default notification centre is destroyed after everything made later. The
// shared diagnostic logger's filter leaves that centre when the logger is destroyed at exit, and
// the logger's slot is made on the first log line, which may come before any use of the centre.
#include "platform/base/notification_center.h"

namespace {
[[maybe_unused]] platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
}
