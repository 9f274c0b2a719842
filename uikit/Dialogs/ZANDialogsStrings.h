// The dialogs' names that code outside the kit also reads: the resource bundle, the keys of its
// strings table by id, and the accessibility identifiers of the standard dialog buttons and of the
// checkbox, which test automation looks for. Plain constants, any thread.
#pragma once

#include <array>

inline constexpr const char* kZantorKitDialogsBundle = "ZantorKitDialogs.bundle";

// The string keys by id (signed 32-bit, 0 to 6).
inline constexpr std::array<const char*, 7> kZantorKitDialogsStringTable = {
    "ZantorKitDialogsCancelAction",                    // 0
    "CancelAction",                                    // 1
    "ZantorKitDialogsAccessibilityAlertAnnouncement",  // 2
    "ZantorKitDialogsTryAgainAction",                  // 3
    "AcknowledgeAction",                               // 4
    "ZantorKitDialogsAcknowledgeAction",               // 5
    "TryAgainAction",                                  // 6
};

// The cancel identifier is also a marker: a modal treats an action as a cancel only when it was
// given this very object (compared by address), never an equal text made elsewhere. Defined once,
// out of line, so that no equal literal can share its storage.
extern const char kZANDialogViewCancelButtonAutomationIdentifier[];
inline constexpr const char* kZANDialogViewAcknowledgeButtonAutomationIdentifier =
    "ZANDialogViewAcknowledgeButtonAutomationIdentifier";
inline constexpr const char* kZANDialogViewTryAgainButtonAutomationIdentifier =
    "ZANDialogViewTryAgainButtonAutomationIdentifier";
inline constexpr const char* kZANDialogViewCheckboxAutomationIdentifier = "ZANDialogViewCheckboxAutomationIdentifier";
