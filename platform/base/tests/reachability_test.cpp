/*
 * Tests default-route detection on route tables given as text in the layouts of Linux's IPv4 and
 * IPv6 route tables, plus the forced offline state. IPv4 cases vary the interface, flags and
 * completeness of each row; IPv6 cases mix link-local, gateway and reject routes. The last test
 * checks that an override set by a test outranks VELL_FORCE_OFFLINE and that clearing it returns
 * to the setting.
 */
#include "platform/base/reachability.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace platform {
namespace {

// The column header that starts each IPv4 table; rows follow it.
constexpr const char* kRouteHeader =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

TEST(ReachabilityTest, FindsIPv4DefaultRoutes) {
  struct Case {
    std::string table;
    bool expected;
  };
  // A destination of 00000000 marks a default row; flags 0003 are up and gateway, 0002 lacks up
  // and 0201 carries the reject bit. A row on lo with only the up flag, a row with unparseable
  // flags or a row cut short does not count, and the wlan0 row shows a final row without a newline
  // is still read.
  const Case cases[] = {
      {std::string(kRouteHeader) + "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
                                   "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n",
       true},
      {std::string(kRouteHeader) + "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n", false},
      {std::string(kRouteHeader) + "lo\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n", false},
      {std::string(kRouteHeader) + "eth0\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n", false},  // down
      {std::string(kRouteHeader) + "eth0\t00000000\t00000000\t0201\t0\t0\t0\t00000000\t0\t0\t0\n", false},  // reject
      {std::string(kRouteHeader) + "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0", true},
      {std::string(kRouteHeader) + "eth0\t00000000\t010200C0\tzz\t0\t0\t0\t00000000\n", false},
      {std::string(kRouteHeader) + "eth0\t00000000\n", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(hasIPv4DefaultRoute(c.table), c.expected) << c.table;
}

TEST(ReachabilityTest, FindsIPv6DefaultRoutes) {
  // Fields are destination, prefix length, source, source prefix, next hop, metric, reference
  // count, use, flags and device, all in hex.
  const std::string linkLocal =
      "fe800000000000000000000000000000 40 00000000000000000000000000000000 00 "
      "00000000000000000000000000000000 00000100 00000002 00000000 00000001     eth0\n";
  const std::string defaultVia =
      "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
      "fd000000000000000000000000000001 00000400 00000002 00000000 00000003     eth0\n";
  const std::string rejectOnLoopback =
      "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
      "00000000000000000000000000000000 ffffffff 00000001 00000000 00200200       lo\n";
  const std::string rejectOnEth =
      "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
      "00000000000000000000000000000000 ffffffff 00000001 00000000 00200201     eth0\n";
  // Only defaultVia, an up gateway route to all zeros, makes this true; the link-local route has a
  // prefix length of 0x40 and the loopback one is a reject route.
  EXPECT_TRUE(hasIPv6DefaultRoute(linkLocal + defaultVia + rejectOnLoopback));
  EXPECT_FALSE(hasIPv6DefaultRoute(linkLocal + rejectOnLoopback));
  // A reject route counts for nothing on eth0 too, so the reject flag rules it out, not only the
  // loopback device.
  EXPECT_FALSE(hasIPv6DefaultRoute(rejectOnEth));
  // A row cut off after the prefix length is not a default route.
  EXPECT_FALSE(hasIPv6DefaultRoute("00000000000000000000000000000000 00\n"));
}

TEST(ReachabilityTest, ForcedOfflineBySettingAndOverride) {
  ::setenv("VELL_FORCE_OFFLINE", "1", 1);
  EXPECT_EQ(internetReachabilityStatus(), ReachabilityStatus::NotReachable);
  EXPECT_FALSE(isInternetReachable());

  // A test's override wins over the setting, and clearing it returns to the setting.
  setReachabilityOverride(ReachabilityStatus::ReachableViaWWAN);
  EXPECT_TRUE(isInternetReachable());
  setReachabilityOverride(std::nullopt);
  EXPECT_FALSE(isInternetReachable());
  ::unsetenv("VELL_FORCE_OFFLINE");

  // The override works without the setting as well, and is cleared so no later test sees it.
  setReachabilityOverride(ReachabilityStatus::NotReachable);
  EXPECT_FALSE(isInternetReachable());
  setReachabilityOverride(std::nullopt);
}

}  // namespace
}  // namespace platform
