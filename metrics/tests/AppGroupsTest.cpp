// App groups and the pseudonymous-id store.
#include <gtest/gtest.h>

#include "metrics/ZVLAppGroups.h"
#include "metrics/ZVLPseudonymousIDStore.h"
#include "platform/net/url_request.h"
#include "platform/net/url_response.h"

namespace {

// Matching is by substring and case-sensitive. "dogfood", "fishfood" or "enterprise" anywhere in
// the identifier selects the enterprise group. The capitalised "Dogfood" and the empty identifier
// fall back to the common group.
TEST(AppGroups, NameFollowsTheBundleIdentifier) {
  struct Case {
    const char* identifier;
    const char* group;
  } cases[] = {
      {"com.zantor.Vell.Sendlet", kZVLCommonAppGroupName},
      {"com.zantor.Vell.dogfood", kZVLEnterpriseAppGroupName},
      {"com.zantor.enterprise.Vell", kZVLEnterpriseAppGroupName},
      {"com.zantor.Vell.fishfood.Peeklet", kZVLEnterpriseAppGroupName},
      {"com.zantor.dogfoodish", kZVLEnterpriseAppGroupName},  // anywhere in the identifier
      {"com.zantor.Vell.Dogfood", kZVLCommonAppGroupName},
      {"", kZVLCommonAppGroupName},
  };
  for (const Case& c : cases) {
    // The identifier is streamed into the failure message so a failing row names itself.
    EXPECT_EQ(ZVLAppGroupsHolder::appGroupNameForBundleIdentifier(c.identifier), c.group) << c.identifier;
  }
}

// The setter only accepts the two group constants. Near misses, such as an unrelated group, an
// empty name, a trailing space or upper case, leave the previous name in place, so the comparison
// is exact.
TEST(AppGroups, OnlyTheTwoAcceptedNamesAreTaken) {
  ZVLAppGroupsHolder holder(kZVLCommonAppGroupName);
  for (const char* refused : {"group.com.zantor.other", "", "group.com.zantor.common ", "GROUP.COM.ZANTOR.COMMON"}) {
    holder.setSharedAppGroupName(refused);
    EXPECT_EQ(holder.sharedAppGroupName(), kZVLCommonAppGroupName) << refused;
  }
  holder.setSharedAppGroupName(kZVLEnterpriseAppGroupName);
  EXPECT_EQ(holder.sharedAppGroupName(), kZVLEnterpriseAppGroupName);
}

// The store is off in this process (nothing enables it), so it must do nothing at all.
TEST(PseudonymousIDStore, DisabledStoreDoesNothing) {
  // With the store off, no pseudonymous id is read, an outgoing request gains no Cookie header,
  // and a response that carries Set-Cookie is refused (setPseudonymousIDFromResponse returns
  // false), so nothing is stored.
  ASSERT_FALSE(ZVLPseudonymousIDStore::isEnabled());
  ZVLPseudonymousIDStore store(kZVLCommonAppGroupName, nullptr);
  EXPECT_FALSE(store.pseudonymousID());
  platform::UrlRequest request(*platform::Url::parse("https://example.test/log"));
  store.updateRequestWithPseudonymousID(request);
  EXPECT_FALSE(request.valueForHttpHeaderField("Cookie"));
  platform::HttpHeaderFields fields;
  fields.add("Set-Cookie", "NID=abc; Path=/");
  platform::HttpUrlResponse response(*platform::Url::parse("https://example.test/log"), 200, "HTTP/1.1", fields);
  EXPECT_FALSE(store.setPseudonymousIDFromResponse(response));
}

}  // namespace
