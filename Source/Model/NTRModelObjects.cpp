// The behaviour of the small entity classes: relationships, label ids and removal requests.
#include "platform/base/uuid.h"
#include "Source/Model/NTRAccount.h"
#include "Source/Model/NTRAnnotation.h"
#include "Source/Model/NTRLabel.h"
#include "Source/Model/NTRModelConstants.h"
#include "Source/Model/NTRNodeLabel.h"
#include "Source/Model/NTRSharee.h"
#include "Source/Model/NTRTopLevelNode.h"
#include "Source/Util/NTRDate.h"

// All three node() accessors read the same "node" to-one key on their own entity and return it as
// an NTRTopLevelNode.
std::shared_ptr<NTRTopLevelNode> NTRNodeLabel::node() const { return toOneAs<NTRTopLevelNode>("node"); }
void NTRNodeLabel::setNode(const std::shared_ptr<NTRTopLevelNode>& node) { setToOne("node", node); }

std::shared_ptr<NTRTopLevelNode> NTRAnnotation::node() const { return toOneAs<NTRTopLevelNode>("node"); }
void NTRAnnotation::setNode(const std::shared_ptr<NTRTopLevelNode>& node) { setToOne("node", node); }

std::shared_ptr<NTRTopLevelNode> NTRSharee::node() const { return toOneAs<NTRTopLevelNode>("node"); }
void NTRSharee::setNode(const std::shared_ptr<NTRTopLevelNode>& node) { setToOne("node", node); }

// True for a remove request whether it is still pending upsync (RM_P) or already upsynced (RM); a
// write request or any other value gives false.
bool NTRSharee::isRemoveRequested() const {
  const auto request = requestType();
  return request == kShareeRequestRemovePendingUpsync || request == kShareeRequestRemoveUpsynced;
}

// Keeps only the objects of the "labels" to-many that cast to NTRLabel, silently dropping any
// others, in the order toMany returns them.
std::vector<std::shared_ptr<NTRLabel>> NTRAccount::labels() const {
  std::vector<std::shared_ptr<NTRLabel>> out;
  for (auto& object : toMany("labels"))
    if (auto label = std::dynamic_pointer_cast<NTRLabel>(object)) out.push_back(std::move(label));
  return out;
}

// Unlike NTRNode::markDirty, there is no version counter here and the update time is always set.
void NTRAccount::markDirty() {
  setIsDirty(true);
  setTimeUpdated(platform::Date::now());
}

std::shared_ptr<NTRAccount> NTRLabel::account() const { return toOneAs<NTRAccount>("account"); }
void NTRLabel::setAccount(const std::shared_ptr<NTRAccount>& account) { setToOne("account", account); }

// The three dates come from three separate calls to now(), so they may differ slightly. The empty
// date marks the label as not deleted and not merged.
void NTRLabel::initializeNewLabel() {
  setLabelId(platform::makeUUIDString());
  setTimeCreated(platform::Date::now());
  setTimeLastUsed(platform::Date::now());
  setTimeUserEdited(platform::Date::now());
  setTimeDeleted(NTRDate::emptyDate());
  setTimeMerged(NTRDate::emptyDate());
}

// Splits the joined string at each separator. Examples: "a:b" gives {"a","b"}, "a::b" gives
// {"a","","b"}, "a:" gives {"a",""}, and "" gives {""}.
std::optional<std::vector<std::string>> NTRLabel::mergedIdsArray() const {
  const auto joined = mergedLabelIds();
  if (!joined) return std::nullopt;
  std::vector<std::string> ids;
  const std::string_view separator = kMergedIdsSeparator;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = joined->find(separator, start);
    if (end == std::string::npos) {
      ids.push_back(joined->substr(start));
      return ids;
    }
    ids.push_back(joined->substr(start, end - start));
    // Advances by the separator's full length, so a separator longer than one character would
    // still split correctly.
    start = end + separator.size();
  }
}
