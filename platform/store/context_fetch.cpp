// Fetching: rows come from the parent (or the store), the context's own unsaved changes are merged
// in, and rows become the context's objects.
#include <set>
#include <unordered_set>

#include "platform/store/internal/context_internal.h"
#include "platform/store/internal/sqlite_store.h"
#include "platform/store/store_error.h"
#include "platform/store/internal/value_order.h"

namespace platform {

// Resolves the request against the model: the entity name must exist, the predicate is resolved
// against that entity (its error is passed through), and each sort key must name an attribute,
// else InvalidFetch. The fetch limit is copied as given; a limit of 0 is treated as no limit
// wherever the plan is used.
Expected<FetchPlan> ManagedObjectContext::plan(const FetchRequest& request) const {
  FetchPlan plan;
  plan.entity = model()->entity(request.entityName);
  if (!plan.entity) return storeError(StoreErrorCode::InvalidFetch, "The model has no entity \"" + request.entityName + "\"");
  if (request.predicate) {
    auto resolved = predicate::resolve(*request.predicate->root(), *plan.entity);
    if (!resolved) return resolved.error();
    plan.predicate = std::move(*resolved);
  }
  for (const auto& sort : request.sortDescriptors) {
    const auto* property = plan.entity->property(sort.key);
    if (!property || !property->isAttribute())
      return storeError(StoreErrorCode::InvalidFetch,
                        "Cannot sort \"" + plan.entity->name() + "\" by \"" + sort.key + "\": not an attribute");
    plan.sorts.push_back({property, sort.ascending});
  }
  plan.limit = request.fetchLimit;
  return plan;
}

// Builds by hand the plan "destination entity whose inverse relationship equals owner", with no
// sorts and no limit, so every related row is returned.
FetchPlan ManagedObjectContext::relatedPlan(const ObjectId& owner, const PropertyDescription& toMany) const {
  auto node = std::make_shared<predicate::ResolvedNode>();
  node->kind = predicate::Node::Kind::Comparison;
  node->lhs.kind = predicate::ResolvedOperand::Kind::Path;
  node->lhs.path.property = toMany.inverse;
  node->op = predicate::Operator::Equal;
  node->rhs.kind = predicate::ResolvedOperand::Kind::Constant;
  node->rhs.constant = Value(owner);
  node->domain = predicate::Domain::Object;
  FetchPlan plan;
  plan.entity = toMany.destination;
  plan.predicate = std::move(node);
  return plan;
}

// A plan without a predicate matches every object. Otherwise the object's own unsaved values are
// tested, and the resolver lets paths in the predicate follow this context's view of other
// objects.
bool ManagedObjectContext::matches(const FetchPlan& plan, const ManagedObject& object) {
  if (!plan.predicate) return true;
  ContextRowResolver resolver(*this);
  return predicate::evaluate(*plan.predicate, object.id_, object.values_, resolver);
}

// A child context asks its parent on the parent's queue and blocks until it answers. The parent's
// rowsFor merges its own unsaved changes too, so each level of a chain layers its changes over the
// store's rows.
Expected<std::vector<Row>> ManagedObjectContext::sourceRows(const FetchPlan& plan) {
  if (parent_) {
    Expected<std::vector<Row>> result = std::vector<Row>();
    parent_->performAndWait([&] { result = parent_->rowsFor(plan); });
    return result;
  }
  auto store = coordinator_->store();
  if (!store) return storeError(StoreErrorCode::NoStore, "The coordinator has no store");
  return store->impl_->fetch(plan);
}

Expected<std::vector<Row>> ManagedObjectContext::rowsFor(const FetchPlan& plan, bool onlyPending) {
  promoteTemporaries();
  const auto entity = plan.entity->index();
  const bool pending = pending_[entity] > 0;
  // With changes of its own, the context sorts and limits after merging them.
  Expected<std::vector<Row>> base = std::vector<Row>();
  if (onlyPending) {
    // Nothing to read beyond this context's own changes.
  } else if (pending && plan.limit > 0) {
    // Of the source's rows, only those this context changed or deleted drop out below (at most one
    // per pending change), and the source sorts as sortRows does: the first `limit` rows of the
    // merge are among the source's first `limit` plus that many. Reading them all instead would
    // make every limited fetch cost the whole table while changes wait.
    FetchPlan widened = plan;
    // For example, a limit of 10 with 3 pending changes to this entity reads 13 source rows.
    widened.limit = plan.limit + pending_[entity];
    widened.keyOrder = true;
    base = sourceRows(widened);
  } else {
    base = sourceRows(plan);
  }
  if (!base) return base.error();

  std::vector<Row> out;
  out.reserve(base->size());
  // Source rows for registered objects without changes also refresh those objects through
  // refreshClean. Rows for objects this context never loaded pass through unchanged.
  for (auto& row : *base) {
    if (auto object = lookup(row.id)) {
      // Changed objects are matched below with their unsaved values; deleted ones drop out.
      if (object->hasChanges()) continue;
      refreshClean(*object, row);
    }
    out.push_back(std::move(row));
  }
  // Without pending changes the source has already filtered, sorted and limited the rows, so they
  // are returned as they are.
  if (!pending) return out;

  std::unordered_set<const ManagedObject*> seen;
  // `flag` picks which membership flag must still be set. Objects of other contexts or other
  // entities are skipped, and `seen` keeps an object listed in both lists, or twice, from being
  // added twice. Added rows carry the unsaved values.
  const auto add = [&](const std::vector<std::shared_ptr<ManagedObject>>& list, bool ManagedObject::*flag) {
    for (const auto& object : list) {
      if (!((*object).*flag) || object->context_ != this || object->entity().index() != entity) continue;
      if (!seen.insert(object.get()).second) continue;
      if (matches(plan, *object)) out.push_back(Row{object->id_, object->version_, object->values_});
    }
  };
  add(updated_, &ManagedObject::updated_);
  add(inserted_, &ManagedObject::inserted_);
  sortRows(out, plan.sorts);
  // The limit is applied only after the merge and the sort, so pending inserts compete fairly with
  // the source's rows.
  if (plan.limit > 0 && out.size() > plan.limit) out.resize(plan.limit);
  return out;
}

// With pending changes for the entity, the count must reflect the merge, so the rows are built in
// full and counted. Otherwise the count is delegated to the parent on its queue, or to the store.
Expected<std::size_t> ManagedObjectContext::countFor(const FetchPlan& plan) {
  if (pending_[plan.entity->index()] > 0) {
    auto rows = rowsFor(plan);
    if (!rows) return rows.error();
    return rows->size();
  }
  if (parent_) {
    Expected<std::size_t> result = std::size_t{0};
    parent_->performAndWait([&] { result = parent_->countFor(plan); });
    return result;
  }
  auto store = coordinator_->store();
  if (!store) return storeError(StoreErrorCode::NoStore, "The coordinator has no store");
  return store->impl_->count(plan);
}

// A failed read yields an empty list, not an error.
std::vector<std::shared_ptr<ManagedObject>> ManagedObjectContext::relatedObjects(const ManagedObject& owner,
                                                                                 const PropertyDescription& toMany) {
  // An object inserted here exists nowhere else yet: only this context's changes can point at it.
  auto rows = rowsFor(relatedPlan(owner.id_, toMany), owner.inserted_ && owner.context_ == this);
  std::vector<std::shared_ptr<ManagedObject>> out;
  if (!rows) return out;
  out.reserve(rows->size());
  for (auto& row : *rows) out.push_back(materialize(std::move(row)));
  return out;
}

// Each merged row becomes this context's object for that id through materialize.
Expected<std::vector<std::shared_ptr<ManagedObject>>> ManagedObjectContext::executeFetchRequest(
    const FetchRequest& request) {
  auto fetchPlan = plan(request);
  if (!fetchPlan) return fetchPlan.error();
  auto rows = rowsFor(*fetchPlan);
  if (!rows) return rows.error();
  std::vector<std::shared_ptr<ManagedObject>> out;
  out.reserve(rows->size());
  for (auto& row : *rows) out.push_back(materialize(std::move(row)));
  return out;
}

// With no properties named, every stored property is projected. Named properties must be
// attributes or to-one relationships, else InvalidFetch, checked before any rows are read.
Expected<std::vector<ManagedObjectContext::Dictionary>> ManagedObjectContext::executeDictionaryFetchRequest(
    const FetchRequest& request) {
  auto fetchPlan = plan(request);
  if (!fetchPlan) return fetchPlan.error();
  std::vector<const PropertyDescription*> properties;
  if (request.propertiesToFetch.empty()) {
    properties = fetchPlan->entity->storedProperties();
  } else {
    for (const auto& name : request.propertiesToFetch) {
      const auto* property = fetchPlan->entity->property(name);
      if (!property || !property->isStored())
        return storeError(StoreErrorCode::InvalidFetch,
                          "\"" + fetchPlan->entity->name() + "\" has no attribute or to-one relationship \"" + name + "\"");
      properties.push_back(property);
    }
  }
  auto rows = rowsFor(*fetchPlan);
  if (!rows) return rows.error();

  // Orders projections lexicographically by value_order::compare. Every projection has one value
  // per property, so indexing `b` by `a`'s size stays in range.
  const auto projectedLess = [](const std::vector<Value>& a, const std::vector<Value>& b) {
    for (std::size_t i = 0; i < a.size(); ++i)
      if (const int order = value_order::compare(a[i], b[i]); order != 0) return order < 0;
    return false;
  };
  std::set<std::vector<Value>, decltype(projectedLess)> distinct(projectedLess);
  std::vector<Dictionary> out;
  for (const auto& row : *rows) {
    std::vector<Value> projected;
    projected.reserve(properties.size());
    for (const auto* property : properties) projected.push_back(row.values[static_cast<std::size_t>(property->slot)]);
    // With distinct results, only the first row with a given projection is kept, so the merged
    // order is preserved.
    if (request.returnsDistinctResults && !distinct.insert(projected).second) continue;
    Dictionary dictionary;
    for (std::size_t i = 0; i < properties.size(); ++i)
      if (!projected[i].isAbsent()) dictionary.emplace(properties[i]->name, std::move(projected[i]));
    out.push_back(std::move(dictionary));
  }
  return out;
}

Expected<std::size_t> ManagedObjectContext::countForFetchRequest(const FetchRequest& request) {
  auto fetchPlan = plan(request);
  if (!fetchPlan) return fetchPlan.error();
  // Promotes temporaries here because countFor reaches rowsFor, which promotes them, only when
  // changes are pending.
  promoteTemporaries();
  return countFor(*fetchPlan);
}

}  // namespace platform
