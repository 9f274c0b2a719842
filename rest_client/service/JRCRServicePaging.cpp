// Automatic paging: next-page queries from a collection's token, fetching them on the same ticket,
// and merging each page's items into the accumulated result.
#include <algorithm>

#include "platform/base/assert.h"
#include "rest_client/objects/JRCRCollectionObject.h"
#include "rest_client/service/JRCRBatchQuery.h"
#include "rest_client/service/JRCRService.h"
#include "rest_client/service/JRCRServiceTicket.h"

namespace {
// At most this many pages per execution: the first and 25 more.
constexpr std::uint64_t kMaxPagesPerExecution = 26;

// Whether the collection's class declares its items property.
bool hasItemsProperty(const JRCRCollectionObject& collection) {
  // The check uses the class's declared properties, not the values present in the object.
  const auto names = JRCRObject::allDeclaredProperties(collection.objectClass());
  return std::find(names.begin(), names.end(), collection.collectionItemsKey()) != names.end();
}

std::optional<std::string> nextPageToken(const JRCRObject& result) {
  const auto* token = result.JSONValueForKey("nextPageToken");
  // A token that is not a string counts as no next page.
  return (token && token->isString()) ? std::optional<std::string>(*token->string()) : std::nullopt;
}

std::shared_ptr<JRCRQuery> nextPageQueryForSingle(const std::shared_ptr<JRCRQuery>& query,
                                                  const std::shared_ptr<JRCRObject>& result) {
  // A next page needs a query that answers page tokens, a collection result that declares its
  // items property, and a string token.
  if (!query || !result || !JRCRQueryAnswersPageToken(*query)) return nullptr;
  auto collection = std::dynamic_pointer_cast<JRCRCollectionObject>(result);
  if (!collection || !hasItemsProperty(*collection)) return nullptr;
  auto token = nextPageToken(*collection);
  if (!token) return nullptr;
  // A copy of the query is given the token, and the original query is left unchanged.
  auto next = std::static_pointer_cast<JRCRQueryCollectionImpl>(query->copy());
  next->setPageToken(*token);
  return next;
}

std::shared_ptr<JRCRObject> mergedSingle(const std::shared_ptr<JRCRObject>& newResult,
                                         const std::shared_ptr<JRCRObject>& oldResult) {
  auto oldCollection = std::dynamic_pointer_cast<JRCRCollectionObject>(oldResult);
  auto newCollection = std::dynamic_pointer_cast<JRCRCollectionObject>(newResult);
  // If either result is not a collection, or the old one lacks an items property, the old result
  // is returned unchanged.
  if (!oldCollection || !newCollection || !hasItemsProperty(*oldCollection)) return oldResult;
  const std::string key = oldCollection->collectionItemsKey();
  auto items = JRCRMakeArray();
  // Old items come first and new items after, so 3 old items and 2 new ones give 5, stored on the
  // new collection, whose other fields come from the latest page.
  for (const auto* source : {oldCollection.get(), newCollection.get()}) {
    const JRCRAPIValue value = source->valueForKey(key);
    // A missing value, a non-array value or a null array adds nothing.
    if (const auto* sourceItems = value.array(); sourceItems && *sourceItems) {
      items->insert(items->end(), (*sourceItems)->begin(), (*sourceItems)->end());
    }
  }
  newCollection->setValueForKey(items, key);
  return newCollection;
}
}  // namespace

std::shared_ptr<JRCRQueryProtocol> JRCRService::nextPageQueryForQuery(const std::shared_ptr<JRCRQueryProtocol>& query,
                                                                      const std::shared_ptr<JRCRObject>& result,
                                                                      const std::shared_ptr<JRCRServiceTicket>& ticket) {
  // For a batch, each success is matched to its member query through the ticket by request ID, and
  // only members with a further page go into the next batch; null when none do.
  auto batchResult = std::dynamic_pointer_cast<JRCRBatchResult>(result);
  if (query && query->isBatchQuery() && batchResult) {
    auto nextBatch = JRCRBatchQuery::batchQuery();
    for (const auto& [requestID, object] : batchResult->successes()) {
      if (auto next = nextPageQueryForSingle(ticket->queryForRequestID(requestID), object)) nextBatch->addQuery(next);
    }
    return nextBatch->queries().empty() ? nullptr : nextBatch;
  }
  return nextPageQueryForSingle(std::dynamic_pointer_cast<JRCRQuery>(query), result);
}

bool JRCRService::fetchNextPageWithQuery(const std::shared_ptr<JRCRQueryProtocol>& query,
                                         JRCRServiceCompletionHandler handler,
                                         const std::shared_ptr<JRCRServiceTicket>& ticket) {
  // The counter is checked before anything else, so the 26-page cap holds even if tokens keep
  // changing.
  if (ticket->pagesFetchedCounter() >= kMaxPagesPerExecution) return false;
  // A server that hands out a token it handed out before would keep the loop going for ever.
  std::string tokens;
  // The fingerprint is one "ID=token" line per collection member, for example "q1=abc\nq2=def\n";
  // rememberPageToken rejecting it stops paging.
  auto collectTokens = [&tokens](const std::shared_ptr<JRCRQuery>& page) {
    if (auto collection = std::dynamic_pointer_cast<JRCRQueryCollectionImpl>(page)) {
      tokens += page->requestID() + "=" + collection->pageToken().value_or("") + "\n";
    }
  };
  auto batch = std::dynamic_pointer_cast<JRCRBatchQuery>(query);
  if (batch) {
    for (const auto& member : batch->queries()) collectTokens(member);
  } else {
    collectTokens(std::dynamic_pointer_cast<JRCRQuery>(query));
  }
  if (!ticket->rememberPageToken(tokens)) return false;

  std::shared_ptr<JRCRServiceTicket> started;
  if (batch) {
    // The existing ticket is passed through so the next page belongs to the same execution.
    started = executeBatchQuery(batch, std::move(handler), ticket);
  } else {
    auto single = std::dynamic_pointer_cast<JRCRQuery>(query);
    if (!single) return false;
    started = fetchObjectWithURL(URLFromQueryObject(*single, false, true), single->expectedObjectClass(),
                                 single->bodyObject(), std::nullopt, single->httpMethod(),
                                 !single->shouldSkipAuthorization(), std::move(handler), single, ticket);
  }
  PLATFORM_ASSERT(!started || started == ticket,
                  "Pagination should not create an additional ticket: " + started->description());
  // False when no fetch started on this ticket, for example on a URL failure or when the callback
  // already ran.
  return started == ticket;
}

std::shared_ptr<JRCRObject> JRCRService::mergedNewResultObject(const std::shared_ptr<JRCRObject>& newResult,
                                                               const std::shared_ptr<JRCRObject>& oldResult,
                                                               const std::shared_ptr<JRCRQueryProtocol>& query,
                                                               const std::shared_ptr<JRCRServiceTicket>& /*ticket*/) {
  auto newBatch = std::dynamic_pointer_cast<JRCRBatchResult>(newResult);
  auto oldBatch = std::dynamic_pointer_cast<JRCRBatchResult>(oldResult);
  // Both results must be batch results; successes are merged per request ID, and a new failure
  // replaces the entry and removes any success under that ID. The old batch object is changed in
  // place and returned.
  if (query && query->isBatchQuery() && newBatch && oldBatch) {
    auto successes = oldBatch->successes();
    auto failures = oldBatch->failures();
    for (const auto& [requestID, object] : newBatch->successes()) {
      auto accumulated = successes.find(requestID);
      successes[requestID] = accumulated != successes.end() ? mergedSingle(object, accumulated->second) : object;
    }
    for (const auto& [requestID, failure] : newBatch->failures()) {
      failures[requestID] = failure;
      successes.erase(requestID);
    }
    oldBatch->setSuccesses(std::move(successes));
    oldBatch->setFailures(std::move(failures));
    return oldBatch;
  }
  // Results that are not both batch results are merged as single collections.
  return mergedSingle(newResult, oldResult);
}
