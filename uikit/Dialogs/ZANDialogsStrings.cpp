// The one object behind the cancel identifier; see ZANDialogsStrings.h.
#include "uikit/Dialogs/ZANDialogsStrings.h"

const char kZANDialogViewCancelButtonAutomationIdentifier[] = "ZANDialogViewCancelButtonAutomationIdentifier";
