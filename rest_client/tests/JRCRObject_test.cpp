#include <gtest/gtest.h>
#include "rest_client/JRCRErrorObject.h"
TEST(JRCRObjectTest, Builds) { EXPECT_TRUE(JRCRErrorObject::object() != nullptr); }
