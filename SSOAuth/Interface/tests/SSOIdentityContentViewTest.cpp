// The account row: its texts, picture, round or square picture, profile updates, and the sign-out
// rows' classes.
#include <gtest/gtest.h>

#include "SSOAuth/Interface/SSOIdentityContentView.h"
#include "SSOAuth/Interface/SSOInterfaceStrings.h"
#include "SSOAuth/Interface/SSOSingleAppSignOutContentView.h"
#include "SSOAuth/Interface/tests/SSOInterfaceTestSupport.h"
#include "uikit/Core/KRVColorGroup.h"
#include "uikit/Core/ZANResources.h"

namespace {

using platform::ui::Rect;

class SSOIdentityContentViewTest : public ssoui_test::ServiceTest {
 protected:
  // Builds a 320 by 72 view, binds the row object and then forces layout, so that frames such as
  // the picture's width and the title's x are settled before a test reads them.
  std::shared_ptr<SSOIdentityContentView> show(const std::shared_ptr<SSOIdentityContentViewObject>& object) {
    auto view = SSOIdentityContentView::make(Rect{0, 0, 320, 72});
    view->updateViewWithObject(object);
    view->layoutIfNeeded();
    return view;
  }
  // Ties the row to the fixture's source(); the refresh test depends on this being the same source
  // it later posts from as the sender.
  std::shared_ptr<SSOIdentityContentViewObject> row(const std::shared_ptr<SSOIdentityPrivate>& identity) {
    return SSOIdentityContentViewObject::objectWithIdentity(identity, source());
  }
};

TEST_F(SSOIdentityContentViewTest, TitleIsTheFullNameOrTheUnnamedText) {
  struct Case {
    const char* name;
    std::optional<std::string> fullName;
    std::string title;
  };
  // A missing full name and an empty one both fall back to the unnamed text, while the email fills
  // the one-line subtitle in every case.
  const Case cases[] = {
      {"named", std::string("Ada Lovelace"), "Ada Lovelace"},
      {"no name", std::nullopt, "Unnamed account"},
      {"empty name", std::string(), "Unnamed account"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto view = show(row(account("1", "ada@zmail.com", c.fullName)));
    EXPECT_EQ(view->textLabel()->text(), c.title);
    EXPECT_EQ(view->detailTextLabel()->text(), "ada@zmail.com");
    EXPECT_EQ(view->detailTextLabel()->numberOfLines(), 1);
    EXPECT_EQ(view->detailTextLabel()->textColor(), KRVColorGroup::whiteColors()->lightBodyTextColor());
  }
  // Any other object: the unnamed text and no subtitle.
  auto view = SSOIdentityContentView::make(Rect{0, 0, 320, 72});
  // A plain text object that was not built from an identity gets no identity object, so the view
  // has no email to show.
  view->updateViewWithObject(ZANTextContentViewObject::objectWithTitle(std::string("Other"), {}));
  EXPECT_EQ(view->textLabel()->text(), SSOLocalizedString(SSOStringIDUnnamedAccount));
  EXPECT_EQ(view->detailTextLabel()->text(), std::nullopt);
  EXPECT_FALSE(view->identityObject());
}

TEST_F(SSOIdentityContentViewTest, PictureIsThePlaceholderDimmedWhenTheAccountCannotBeSelected) {
  auto placeholder = SSOProfileSource::defaultSizePlaceholderProfileImage();
  ASSERT_TRUE(placeholder);
  // Two calls give the same shared pointer, so this checks the placeholder's identity rather than
  // its pixels; its width is 40 points.
  EXPECT_EQ(placeholder, SSOProfileSource::defaultSizePlaceholderProfileImage());
  EXPECT_EQ(placeholder->size().width, 40);

  auto identity = account("1", "ada@zmail.com", std::string("Ada"));
  auto object = row(identity);
  auto view = show(object);
  ASSERT_TRUE(view->imageView()->image());
  // The pixels are compared because the view's image object need not be the placeholder object
  // itself.
  EXPECT_TRUE(ssoui_test::samePixels(*view->imageView()->image(), placeholder));

  // The same row object is shown in a fresh view after the flag changes, so the view picks the
  // picture when it binds the object.
  identity->setCanSelect(false);
  auto dimmed = show(object);
  ASSERT_TRUE(dimmed->imageView()->image());
  // The dimmed copy (memoised by the source, so the very same picture).
  EXPECT_EQ(dimmed->imageView()->image()->bitmap(), source()->disabledProfileImageForImage(placeholder));
  EXPECT_NE(dimmed->imageView()->image()->bitmap(), placeholder);
  // Rows that colour their title show it light.
  dimmed->updateTextLabelVisibility(*object);
  EXPECT_EQ(dimmed->textLabel()->textColor(), ZANResources::sharedInstance()->lightTextColor());
  identity->setCanSelect(true);
  dimmed->updateTextLabelVisibility(*object);
  EXPECT_EQ(dimmed->textLabel()->textColor(), ZANResources::sharedInstance()->darkTextColor());
}

TEST_F(SSOIdentityContentViewTest, CircularPicturesAreClippedToARadiusOfTwentyAndSquareOnesAreNot) {
  for (bool circular : {true, false}) {
    SCOPED_TRACE(circular);
    auto object = row(account("1", "ada@zmail.com", std::string("Ada")));
    object->setProfileImageCircular(circular);
    auto view = show(object);
    EXPECT_EQ(view->imageView()->clipsToBounds(), circular);
    // A radius of 20 is half the 40-point picture width checked next, which makes the picture a
    // full circle; square pictures keep a radius of 0 and no clipping.
    EXPECT_EQ(view->imageView()->layer()->cornerRadius(), circular ? 20 : 0);
    EXPECT_EQ(view->imageView()->frame().width(), 40);
  }
}

TEST_F(SSOIdentityContentViewTest, TextsStartEightPointsFurtherFromThePicture) {
  auto object = row(account("1", "ada@zmail.com", std::string("Ada")));
  // The picture (40), the image margin (10) and the extra 8.
  EXPECT_EQ(SSOIdentityContentView::viewClass().textInsetsFromObject(object.get()).left, 40 + 10 + 8);
  auto view = show(object);
  // The label starts 15 points past the 58-point text inset, so at x = 73.
  EXPECT_EQ(view->textLabel()->frame().minX(), 15 + 58);
}

TEST_F(SSOIdentityContentViewTest, OnlyAnUpdateOfTheRowsOwnSourceAndIdentityObjectRefreshesIt) {
  auto identity = account("1", "ada@zmail.com", std::string("Ada"));
  auto view = show(row(identity));
  // A separate identity object with the same user id and email, showing that the view matches the
  // object itself and not the id.
  auto twin = account("1", "ada@zmail.com", std::string("Ada"));
  auto otherService = SSOService::make(configuration_);
  // The name changes once, before any post; the cases run in order, so the first three posts must
  // all leave the old title "Ada".
  identity->setUserFullName(std::string("Ada King"));

  struct Case {
    const char* name;
    std::shared_ptr<const void> sender;
    std::shared_ptr<SSOIdentityPrivate> identity;
    std::string title;
  };
  const Case cases[] = {
      {"another source", otherService->profileSource(), identity, "Ada"},
      {"another identity object with the same user id", source(), twin, "Ada"},
      {"no sender", nullptr, identity, "Ada"},
      {"its own source and identity", source(), identity, "Ada King"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::InfoDictionary info;
    info[kSSOProfileSourceIdentityKey] = c.identity;
    // The title is checked right after the post returns, so the view has refreshed by then; only
    // the case where both the sender and the identity object are the row's own shows "Ada King".
    platform::NotificationCenter::defaultCenter().post(kSSOProfileSourceProfileDidUpdate, c.sender, info);
    EXPECT_EQ(view->textLabel()->text(), c.title);
  }
}

TEST_F(SSOIdentityContentViewTest, SignOutRowsUseTheirOwnClasses) {
  auto pushed = ZANTextContentViewObject::objectWithTitle<SSOSingleAppSignOutContentViewObject>(std::string("Out"), {});
  auto sheet =
      ZANTextContentViewObject::objectWithTitle<SSOSingleAppSignOutBottomSheetContentViewObject>(std::string("Out"), {});
  // The classes are compared by address, so the row object must return the one shared class
  // instance.
  EXPECT_EQ(&pushed->contentViewClass(), &SSOSingleAppSignOutContentView::viewClass());
  EXPECT_EQ(SSOSingleAppSignOutContentView::viewClass().minimumTextFontSize(), 10);
  sheet->setPadding({1, 2, 3, 4});
  const platform::ui::EdgeInsets expected{24, 24, 20, 24};
  // The bottom sheet's padding ignores the object's own padding and is the same for a null object:
  // 24, 24, 20, 24.
  EXPECT_EQ(SSOSingleAppSignOutBottomSheetContentView::viewClass().paddingFromObject(sheet.get()), expected);
  EXPECT_EQ(SSOSingleAppSignOutBottomSheetContentView::viewClass().paddingFromObject(nullptr), expected);
}

}  // namespace
