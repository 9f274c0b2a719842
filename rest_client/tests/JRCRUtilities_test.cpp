#include "rest_client/JRCRUtilities.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(JRCRUtilitiesTest, EqualOrBothNil) {
  EXPECT_TRUE(JRCR_AreEqualOrBothNil(std::optional<std::string>(), std::optional<std::string>()));
  EXPECT_FALSE(JRCR_AreEqualOrBothNil(std::optional<std::string>(), std::optional<std::string>("")));
  EXPECT_TRUE(JRCR_AreEqualOrBothNil(std::optional<std::string>("a"), std::optional<std::string>("a")));
  auto one = std::make_shared<int>(1);
  EXPECT_TRUE(JRCR_AreEqualOrBothNil(std::shared_ptr<int>(), std::shared_ptr<int>()));
  EXPECT_FALSE(JRCR_AreEqualOrBothNil(one, std::shared_ptr<int>()));
  EXPECT_TRUE(JRCR_AreEqualOrBothNil(one, std::make_shared<int>(1)));
  EXPECT_FALSE(JRCR_AreEqualOrBothNil(one, std::make_shared<int>(2)));
}

}  // namespace
