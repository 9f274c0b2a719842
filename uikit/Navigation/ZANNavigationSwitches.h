// The navigation controller's process-wide switches: plain flags, both off at start.
//
// Main thread only, as everything the navigation controller does.
#pragma once

// The value that navigation controllers made later take for shouldSpecialCaseZANHeaderViewController
// (screens that bring their own flexible header are wrapped thinly).
void ZANNavigationSetDefaultShouldSpecialCaseZANHeaderViewController(bool specialCase);
bool ZANNavigationDefaultShouldSpecialCaseZANHeaderViewController();

// Holds back the header animation and completion of a non-animated transition without a transition
// coordinator until the next stack operation or did-show; transitions then wrap no views.
void ZANNavigationSetDefersTransitionLogic(bool defers);
bool ZANNavigationDefersTransitionLogic();
