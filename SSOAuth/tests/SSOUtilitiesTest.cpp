#include "SSOAuth/SSOUtilities.h"

#include <gtest/gtest.h>

namespace {

TEST(SSOUtilitiesTest, Placeholder) { EXPECT_EQ(SSOUtilities::hashedString("x").size(), 22u); }

}  // namespace
