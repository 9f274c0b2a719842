/*
 * Fills in a newly created node's id, version and times, bumps the version whenever the node is
 * marked dirty, and treats an absent or empty trash or delete date as not set.
 */
#include "Source/Model/NTRNode.h"

#include <cstdint>

#include "platform/base/format.h"
#include "platform/base/random.h"
#include "Source/Util/NTRDate.h"

void NTRNode::initializeNewNode() {
  const double milliseconds = platform::Date::now().secondsSince1970() * 1000.0;
  // 0 ... 4294967294: the largest 32-bit value is never drawn.
  const std::uint32_t random = platform::randomUniform(4294967295u);
  // For example, 1700000000000.5 ms and the random value 42 give "1700000000000.500000.42". If
  // formatting fails, the client id becomes the empty string.
  setClientId(platform::format("%f.%u", milliseconds, random).value_or(""));
  setLocalClientVersion(1);
  setTimeDeleted(NTRDate::emptyDate());
  setTimeTrashed(NTRDate::emptyDate());
  setTimeCreated(platform::Date::now());
  setTimeUpdated(platform::Date::now());
}

void NTRNode::markDirty(bool updateTime) {
  setIsDirty(true);
  const std::int64_t version = localClientVersion().value_or(0);
  // A version from the server at the largest value stays there rather than overflowing.
  setLocalClientVersion(version == INT64_MAX ? version : version + 1);
  if (updateTime) setTimeUpdated(platform::Date::now());
}

bool NTRNode::isNodeTrashed() const {
  const auto time = timeTrashed();
  // An absent date gives false, the same as the empty date.
  return time && *time > NTRDate::emptyDate();
}

bool NTRNode::isNodeDeleted() const {
  const auto time = timeDeleted();
  return time && *time > NTRDate::emptyDate();
}
