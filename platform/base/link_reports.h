// Keeps the log of a symbolic link met below a trusted root to one line per place and process for
// each kind of work: such a link refuses the work every time it is tried (each read or write of the
// user defaults, each ask for the vendor identifier, each claim of a blob's upload, each event
// written to the event-log queue), and one line says all there is to say.
//
// A LinkReports object is shared by the callers that log one kind of work; safe to use from any
// thread.
#pragma once

#include <filesystem>
#include <mutex>
#include <set>
#include <string>

#include "platform/base/error.h"

namespace platform {

class LinkReports {
 public:
  // Whether `error` is to be logged: false only for a symbolic link (ELOOP in kPosixErrorDomain)
  // already reported at the same path through this object. Every other error is always logged.
  bool isFirstReport(const Error& error);
  // Whether the link at `path`, found by a listing rather than met as an error, is reported here for
  // the first time.
  bool isFirstReportOfLink(const std::filesystem::path& path);

 private:
  std::mutex mutex_;
  std::set<std::string> reported_;
};

}  // namespace platform
