// Keeps the log of a symbolic link met below a trusted root to one line per place and process for
// each kind of work: such a link refuses the work every time it is tried (each read or write of the
// user defaults, each ask for the vendor identifier), and one line says all there is to say.
// Internal to platform/base.
//
// A LinkReports object is shared by the callers that log one kind of work; safe to use from any
// thread.
#pragma once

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

 private:
  std::mutex mutex_;
  std::set<std::string> reported_;
};

}  // namespace platform
