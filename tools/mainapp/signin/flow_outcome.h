// How one run of the "signin" command ended: the flow's own result (what it signed in, chose or
// removed, or its error), and anything the user stand-in could not do as it was told or that
// stopped it (a dialog it had to answer, the provider's refusal). The first of each counts.
//
// Main thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/base/error.h"

namespace mainapp_signin {

struct FlowOutcome {
  // The flow's completion has run (or the screen reported its end).
  bool done = false;
  // The result line, e.g. "add-account: signed in ada@example.com (1001)".
  std::string line;
  // The e-mails of the accounts the flow signed in, chose, added or removed.
  std::vector<std::string> emails;
  // The flow ended by the user's cancel, skip or close without an error value.
  bool closed = false;
  std::optional<platform::Error> error;
  // Why the user stand-in failed, when it did.
  std::optional<std::string> standInFailure;

  void finish(std::string resultLine, std::vector<std::string> resultEmails, std::optional<platform::Error> resultError,
              bool closedByUser = false) {
    if (done) return;
    done = true;
    line = std::move(resultLine);
    emails = std::move(resultEmails);
    error = std::move(resultError);
    closed = closedByUser;
  }
  void fail(std::string reason) {
    if (!standInFailure) standInFailure = std::move(reason);
  }
};

}  // namespace mainapp_signin
