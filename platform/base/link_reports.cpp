#include "platform/base/internal/link_reports.h"

#include <cerrno>

#include "platform/base/file_io.h"

namespace platform {

bool LinkReports::isFirstReport(const Error& error) {
  if (!error.is(kPosixErrorDomain, ELOOP)) return true;
  const std::string* path = infoValue<std::string>(error.userInfo(), "NSFilePath");
  std::lock_guard lock(mutex_);
  return reported_.insert(path ? *path : std::string()).second;
}

}  // namespace platform
