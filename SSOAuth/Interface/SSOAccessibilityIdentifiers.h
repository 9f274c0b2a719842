// The accessibility identifiers of the sign-in screens: public constants whose values equal their
// names, so that automation finds the elements by the names it knows.
#pragma once

inline constexpr const char* kSSOAccessibilityIdentifierSignInAddAccountButton =
    "kSSOAccessibilityIdentifierSignInAddAccountButton";
inline constexpr const char* kSSOAccessibilityIdentifierSignInManageButton = "kSSOAccessibilityIdentifierSignInManageButton";
inline constexpr const char* kSSOAccessibilityIdentifierSignOutButton = "kSSOAccessibilityIdentifierSignOutButton";
inline constexpr const char* kSSOAccessibilityIdentifierRemoveAccountConfirmationAlert =
    "kSSOAccessibilityIdentifierRemoveAccountConfirmationAlert";
inline constexpr const char* kSSOAccessibilityIdentifierRemoveAccountButton = "kSSOAccessibilityIdentifierRemoveAccountButton";
inline constexpr const char* kSSOAccessibilityIdentifierConfirmationRemoveButton =
    "kSSOAccessibilityIdentifierConfirmationRemoveButton";
