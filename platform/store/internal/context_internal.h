// Pieces the context's source files share. Internal to the store.
#pragma once

#include "platform/store/internal/fetch_plan.h"
#include "platform/store/managed_object_context.h"
#include "platform/store/internal/predicate_resolved.h"

namespace platform {

// Resolves rows for in-memory evaluation as the context sees them.
class ContextRowResolver final : public predicate::RowResolver {
 public:
  explicit ContextRowResolver(ManagedObjectContext& context) : context_(context) {}
  std::optional<Row> row(const ObjectId& id) override;
  std::vector<Row> related(const ObjectId& owner, const PropertyDescription& toMany) override;

 private:
  ManagedObjectContext& context_;
};

struct ManagedObjectContext::ChildChanges {
  struct Update {
    ObjectId id;
    std::vector<Value> committed;  // the values the child read
    std::vector<std::pair<std::size_t, Value>> changed;
  };
  struct Delete {
    ObjectId id;
    std::vector<Value> committed;
  };
  std::vector<Row> inserts;
  std::vector<Update> updates;
  std::vector<Delete> deletes;
};

}  // namespace platform
