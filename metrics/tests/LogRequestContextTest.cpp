// The request context: its digest and folder name, equality and hash, and its keyed archive.
#include <gtest/gtest.h>

#include "metrics/ZVLLogRequestContext.h"
#include "platform/base/keyed_archive.h"

namespace {

// Builds iOS client info in which only the application build varies, so a test can change client
// info by one field.
std::shared_ptr<const ClientInfo> clientInfo(const std::string& build) {
  auto ios = IosClientInfo::message();
  ios->setApplicationBuild(build);
  auto info = ClientInfo::message();
  info->setClientType(ClientInfo_ClientType_Ios);
  info->setIosClientInfo(ios);
  return info;
}

TEST(LogRequestContext, DigestOfNoneAnd128IsTheMD5OfItsEightBytes) {
  auto context = ZVLLogRequestContext::make("none", 128, std::nullopt, nullptr);
  // MD5 of 6E 6F 6E 65 80 00 00 00.
  EXPECT_EQ(context->hashForFilePath(), "442212218f94d67b3abeb0dd41e27f23");
  // md5hash gives the 16 digest bytes, while hashForFilePath gives a 32-character hex string used
  // as a folder name.
  EXPECT_EQ(context->md5hash().size(), 16u);
}

TEST(LogRequestContext, EveryFieldEntersTheDigest) {
  const auto base = ZVLLogRequestContext::make("a", 128, "p", clientInfo("1"));
  // Each entry changes exactly one of the four fields from base, including a missing pseudonymous
  // id and a null client info.
  const std::shared_ptr<const ZVLLogRequestContext> others[] = {
      ZVLLogRequestContext::make("b", 128, "p", clientInfo("1")),
      ZVLLogRequestContext::make("a", 129, "p", clientInfo("1")),
      ZVLLogRequestContext::make("a", 128, std::nullopt, clientInfo("1")),
      ZVLLogRequestContext::make("a", 128, "p", clientInfo("2")),
      ZVLLogRequestContext::make("a", 128, "p", nullptr),
  };
  for (const auto& other : others) {
    // The description names all four fields, so a failure shows which variant collided.
    EXPECT_NE(other->hashForFilePath(), base->hashForFilePath()) << other->description();
    EXPECT_FALSE(other->isEqual(*base));
  }
}

TEST(LogRequestContext, ContextsDifferingOnlyInClientInfoShareHashButNotEqualityOrFolder) {
  auto one = ZVLLogRequestContext::make("a", 128, std::nullopt, clientInfo("1"));
  auto two = ZVLLogRequestContext::make("a", 128, std::nullopt, clientInfo("2"));
  auto same = ZVLLogRequestContext::make("a", 128, std::nullopt, clientInfo("1"));
  // hash ignores client info while isEqual and the folder digest use it; unequal objects sharing a
  // hash is still consistent with equality.
  EXPECT_EQ(one->hash(), two->hash());
  EXPECT_FALSE(one->isEqual(*two));
  EXPECT_NE(one->hashForFilePath(), two->hashForFilePath());
  EXPECT_TRUE(one->isEqual(*same));
}

TEST(LogRequestContext, ClientInfoIsCopiedIn) {
  auto info = ClientInfo::message();
  info->setClientType(ClientInfo_ClientType_Ios);
  auto context = ZVLLogRequestContext::make("a", 128, std::nullopt, info);
  const std::string folder = context->hashForFilePath();
  // Changing the caller's message after make alters neither the folder name nor the stored client
  // type, so the context holds its own copy.
  info->setClientType(ClientInfo_ClientType_Unknown);
  EXPECT_EQ(context->hashForFilePath(), folder);
  EXPECT_EQ(context->clientInfo()->clientType(), ClientInfo_ClientType_Ios);
}

TEST(LogRequestContext, DescriptionNamesTheFourFields) {
  auto context = ZVLLogRequestContext::make("a@b", 128, std::nullopt, nullptr);
  const std::string text = context->description();
  // rfind from position 0 matches only at the start, which makes it a prefix test; the address
  // that follows differs from run to run, so the rest is searched for with find.
  EXPECT_EQ(text.rfind("<ZVLLogRequestContext 0x", 0), 0u) << text;
  // A missing pseudonymous id prints as "(null)" in quotes, and a missing client info prints as
  // (null) without them.
  EXPECT_NE(text.find(">: {\n  account: \"a@b\"\n  logSource: 128\n  pseudonymousID: \"(null)\"\n  clientInfo: (null)\n}"),
            std::string::npos)
      << text;
}

TEST(LogRequestContext, ArchiveRoundTripsWithTheContextClassOnly) {
  // Each test registers the class itself instead of relying on the order in which tests run.
  ZVLLogRequestContext::registerArchivableClass();
  for (auto context : {ZVLLogRequestContext::make("a@b", 128, "pid", clientInfo("7")),
                       ZVLLogRequestContext::make("none", -1, std::nullopt, nullptr)}) {
    auto archive = platform::archivedData(platform::ArchiveObject::object(context));
    ASSERT_TRUE(archive.ok());
    auto root = platform::unarchivedObject(archive.value(), {ZVLLogRequestContext::kClassName});
    ASSERT_TRUE(root.ok()) << root.error().description();
    auto decoded = root.value().as<ZVLLogRequestContext>();
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->isEqual(*context)) << decoded->description();
  }
}

TEST(LogRequestContext, ArchiveOfSomethingElseIsNotAContext) {
  ZVLLogRequestContext::registerArchivableClass();
  auto archive = platform::archivedData(platform::ArchiveObject("just a string"));
  ASSERT_TRUE(archive.ok());
  auto root = platform::unarchivedObject(archive.value(), {ZVLLogRequestContext::kClassName});
  // A string root may be refused by the class list outright or decoded as something that is not a
  // context; either outcome passes.
  EXPECT_TRUE(!root.ok() || !root.value().as<ZVLLogRequestContext>());
  const platform::Bytes garbage{'b', 'p', 'l', 'i', 's', 't', '0', '0', 1, 2, 3};
  // Bytes that start with a plist signature but stop short must fail to unarchive rather than
  // yield an object.
  EXPECT_FALSE(platform::unarchivedObject(garbage, {ZVLLogRequestContext::kClassName}).ok());
}

}  // namespace
