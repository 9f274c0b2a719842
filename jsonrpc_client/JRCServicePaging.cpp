// Automatic paging: the query of the next page from a result's page token or start index, its
// fetch on the same ticket (at most 27 pages in all), and the merging of each page's items.
#include "jsonrpc_client/JRCCollectionObject.h"
#include "jsonrpc_client/JRCService.h"

namespace {
// Counts pages fetched after the first one, so together with the first page a paged fetch has at
// most 27 pages.
constexpr std::uint64_t kMaxFollowUpPages = 26;

// True when the owner's class has an accessor for the name; used to require that both the result
// and the query support a paging property.
bool answers(const JRCRRuntimeCommon& owner, std::string_view name) {
  return JRCRRuntimeCommon::accessorForMethod(name, owner.objectClass()) != nullptr;
}
}  // namespace

// Returns nullptr when there is no further page. For a batch, each success is matched to its
// member query by request ID and recursed on, and the member next-page queries are gathered into a
// new batch. For a single query with a collection result, copy() gets the page token or the start
// index, and the result must have items.
std::shared_ptr<JRCQueryProtocol> JRCService::nextPageQueryForQuery(const std::shared_ptr<JRCQueryProtocol>& query,
                                                                    const std::shared_ptr<JRCRObject>& result,
                                                                    const std::shared_ptr<JRCServiceTicket>& ticket) {
  if (!query || !result) return nullptr;
  if (auto batch = std::dynamic_pointer_cast<JRCBatchQuery>(query)) {
    auto batchResult = std::dynamic_pointer_cast<JRCBatchResult>(result);
    if (!batchResult) return nullptr;
    std::shared_ptr<JRCBatchQuery> nextBatch;
    for (const auto& [id, success] : batchResult->successes()) {
      auto member = ticket->queryForRequestID(id);
      if (!member || !success) continue;
      if (auto next = std::dynamic_pointer_cast<JRCQuery>(nextPageQueryForQuery(member, success, ticket))) {
        if (!nextBatch) nextBatch = JRCBatchQuery::batchQuery();
        nextBatch->addQuery(next);
      }
    }
    // Stays null when no member has another page, which ends paging for the batch.
    return nextBatch;
  }
  auto single = std::dynamic_pointer_cast<JRCQuery>(query);
  auto collection = std::dynamic_pointer_cast<JRCCollectionObject>(result);
  if (!single || !collection) return nullptr;
  std::optional<std::string> token;
  std::optional<platform::json::Value> startIndex;
  if (answers(*result, "nextPageToken") && answers(*single, "pageToken")) {
    const JRCRAPIValue value = result->valueForKey("nextPageToken");
    // An empty token counts as no next page.
    if (const auto* text = value.string(); text && !text->empty()) token = *text;
  }
  if (answers(*result, "nextStartIndex") && answers(*single, "startIndex")) {
    const JRCRAPIValue value = result->valueForKey("nextStartIndex");
    // A nextStartIndex that is not a number is ignored.
    if (const auto* json = value.json(); json && json->isNumber()) startIndex = *json;
  }
  if ((!token && !startIndex) || !answers(*result, "items")) return nullptr;
  auto next = single->copy();
  // The token takes precedence: a result with both nextPageToken "t2" and nextStartIndex 40 yields
  // a query that sets only pageToken "t2".
  if (token) {
    next->setJSONValue(platform::json::Value(*token), "pageToken");
  } else {
    next->setJSONValue(*startIndex, "startIndex");
  }
  return next;
}

// Returns true only when the page's fetch started on this same ticket. The counter is raised
// before the attempt, so a failed start still uses up one of the 26 follow-up pages.
bool JRCService::fetchNextPageWithQuery(const std::shared_ptr<JRCQueryProtocol>& query,
                                        JRCServiceCompletionHandler finished, JRCServiceCompletionHandler completion,
                                        const std::shared_ptr<JRCServiceTicket>& ticket) {
  if (ticket->pagesFetchedCounter() >= kMaxFollowUpPages) return false;
  ticket->setPagesFetchedCounter(ticket->pagesFetchedCounter() + 1);
  std::shared_ptr<JRCServiceTicket> started;
  if (auto batch = std::dynamic_pointer_cast<JRCBatchQuery>(query)) {
    started = executeBatchQuery(batch, std::move(finished), std::move(completion), ticket);
  } else if (auto single = std::dynamic_pointer_cast<JRCQuery>(query)) {
    started = fetchObjectWithMethodNamed(single->methodName(), single->expectedObjectClass(), single->JSON(),
                                         single->bodyObject(), single->requestID(), single->urlQueryParameters(),
                                         std::move(finished), std::move(completion), single, ticket);
  }
  // A null or different ticket returns false, and handleParsedObject then runs the callbacks
  // itself.
  return started == ticket;
}

// For a single query, the new result receives the older items followed by its own and is returned.
// For example, old items [a, b] and new items [c] give [a, b, c]. For a batch, each ID's page is
// merged into the old batch result, which is returned.
std::shared_ptr<JRCRObject> JRCService::mergedNewResultObject(const std::shared_ptr<JRCRObject>& newResult,
                                                              const std::shared_ptr<JRCRObject>& oldResult,
                                                              const std::shared_ptr<JRCQueryProtocol>& query) {
  auto joined = [](const std::shared_ptr<JRCRObject>& older, const std::shared_ptr<JRCRObject>& newer) {
    auto olderCollection = std::dynamic_pointer_cast<JRCCollectionObject>(older);
    auto newerCollection = std::dynamic_pointer_cast<JRCCollectionObject>(newer);
    // A newer result that is not a collection is left unchanged.
    if (!newerCollection) return;
    auto items = std::make_shared<JRCRArray>();
    if (olderCollection) {
      if (auto earlier = olderCollection->items()) items->insert(items->end(), earlier->begin(), earlier->end());
    }
    if (auto later = newerCollection->items()) items->insert(items->end(), later->begin(), later->end());
    newerCollection->setItems(items);
  };
  if (query && query->isBatchQuery()) {
    auto newBatch = std::dynamic_pointer_cast<JRCBatchResult>(newResult);
    auto oldBatch = std::dynamic_pointer_cast<JRCBatchResult>(oldResult);
    if (!newBatch || !oldBatch) return newResult;
    for (const auto& [id, success] : newBatch->successes()) {
      auto old = oldBatch->successes().find(id);
      joined(old == oldBatch->successes().end() ? nullptr : old->second, success);
      oldBatch->successes()[id] = success;
    }
    for (const auto& [id, failure] : newBatch->failures()) {
      // A new failure replaces the stored entry and removes any earlier success under the same ID.
      oldBatch->failures()[id] = failure;
      oldBatch->successes().erase(id);
    }
    return oldBatch;
  }
  joined(oldResult, newResult);
  return newResult;
}
