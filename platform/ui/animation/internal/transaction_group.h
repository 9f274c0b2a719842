// A transaction's bookkeeping of its animations: its completion runs once, when it has been committed
// and every animation added inside it (or inside a transaction nested in it) has ended.
#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace platform::ui {

struct TransactionGroup {
  std::function<void(bool finished)> completion;  // finished: no animation of it was cut short
  int outstanding = 0;
  bool allFinished = true;
  bool committed = false;
  bool fired = false;
};

using TransactionGroups = std::vector<std::shared_ptr<TransactionGroup>>;

namespace transaction_internal {
// The groups of the open transactions (opening the implicit one when none is), each counting one
// more animation.
TransactionGroups captureGroups();
// One animation of these groups has ended (`finished` false: it was removed first); completions now
// due run.
void release(const TransactionGroups& groups, bool finished);
// Sets the completion of the innermost transaction, told whether all its animations finished.
void setCompletion(std::function<void(bool finished)> completion);
// Commits the implicit transaction, if one is open and nothing is nested in it.
void commitImplicit();
}  // namespace transaction_internal

}  // namespace platform::ui
