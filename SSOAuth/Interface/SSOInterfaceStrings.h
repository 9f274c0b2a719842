// The texts of the sign-in screens: the string ids they use by name, the built-in English text of
// every id of the table "SSOAuth" (what the build writes into the resource bundle, and what a
// format falls back on), and the formatting of the ids whose text takes one argument.
//
// Any thread: the lookups read the resource bundle only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "SSOAuth/SSOResources.h"

enum SSOInterfaceStringID : std::int32_t {
  SSOStringIDButtonRemove = 0,
  SSOStringIDUnnamedAccount = 1,
  SSOStringIDSelect = 3,
  SSOStringIDButtonEdit = 4,
  SSOStringIDAccountMultipleSelectionHeader = 7,
  SSOStringIDErrorServer = 8,
  SSOStringIDButtonManage = 10,
  SSOStringIDMultipleSelectionTitle = 17,
  SSOStringIDButtonContinueSignInDefault = 23,
  SSOStringIDGuestModeSubtitleFormat = 25,
  SSOStringIDRemoveAccount = 26,
  SSOStringIDErrorUnableToAddAccount = 27,
  SSOStringIDButtonChooseAnotherAccount = 29,
  SSOStringIDRemoveAccountAlertTitle = 30,
  SSOStringIDButtonSkipSignIn = 31,
  SSOStringIDButtonCancel = 33,
  SSOStringIDGuestModeButtonLabel = 34,
  SSOStringIDRemoveAccountLabelFormat = 38,
  SSOStringIDRemoveAccountConfirmationMessageV3 = 41,
  SSOStringIDMessageRemovingAccount = 42,
  SSOStringIDButtonAddAnotherAccount = 45,
  SSOStringIDButtonSignIn = 46,
  SSOStringIDErrorUnableToSignOut = 50,
  SSOStringIDButtonContinueSignInFullName = 51,
  SSOStringIDButtonManageAccounts = 52,
};

// The English text of each id, in the order of kSSOAuthStringTable. Ids 7, 25, 30, 38, 41 and 51
// take one "%@"; no other text has a conversion.
inline constexpr std::array<const char*, 55> kSSOAuthEnglishStrings = {
    "Remove",
    "Unnamed account",
    "Zantor",
    "Choose an account",
    "Edit",
    "You signed in with a different account.",
    "Sign out",
    "Choose the accounts to use with %@",
    "The server could not be reached. Try again later.",
    "Guest",
    "Manage",
    "The account will be removed from this device.",
    "Something went wrong.",
    "Manage your Zantor account",
    "There was a problem with the account.",
    "Your organisation does not allow this account here.",
    "Done",
    "Choose accounts",
    "Add another account",
    "You are signed out.",
    "A secure connection could not be made.",
    "Learn more",
    "Sign in",
    "Continue",
    "Remove the account?",
    "Use %@ without an account",
    "Remove",
    "Unable to add the account",
    "OK",
    "Choose another account",
    "Remove the account from %@?",
    "Skip",
    "Remove all accounts",
    "Cancel",
    "Use without an account",
    "An unknown error occurred.",
    "Sign out of this app",
    "You can add the account again at any time.",
    "Remove %@",
    "Manage account",
    "The server answered with an error.",
    "The account will be removed from %@ and from the other apps on this device that use it.",
    "Removing the account",
    "The account could not be stored on this device.",
    "No connection. Check the network and try again.",
    "Add another account",
    "Sign in",
    "Select an account",
    "The server sent an unexpected answer.",
    "No accounts",
    "Unable to sign out",
    "Continue as %@",
    "Manage accounts",
    "Switch account",
    "Use without signing in",
};

// The text of the id used as a format with one "%@" argument. A table text that does not take
// exactly that argument is not used: the English text is formatted instead.
std::string SSOLocalizedFormat(std::int32_t stringID, const std::string& argument);
