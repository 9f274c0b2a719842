/*
 * Remembers, under a mutex, each path at which a symbolic-link refusal was reported, so a report
 * at any one path passes once per LinkReports object.
 */
#include "platform/base/link_reports.h"

#include <cerrno>

#include "platform/base/file_io.h"

namespace platform {

bool LinkReports::isFirstReport(const Error& error) {
  if (!error.is(kPosixErrorDomain, ELOOP)) return true;
  const std::string* path = infoValue<std::string>(error.userInfo(), "NSFilePath");
  return isFirstReportOfLink(path ? *path : std::string());
}

bool LinkReports::isFirstReportOfLink(const std::filesystem::path& path) {
  std::lock_guard lock(mutex_);
  return reported_.insert(path.string()).second;
}

}  // namespace platform
