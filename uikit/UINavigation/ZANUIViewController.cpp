// What a hosted view controller implements when it says nothing more.
#include "uikit/UINavigation/ZANUIViewController.h"

// Answers true for an argument-less query exactly when that query, as overridden, returns a value.
// A query that returns an empty value, such as a nullptr header, still counts as implemented. The
// actions and transitionTypeFromHeaderToHeader reach the default branch and answer false, so a
// subclass implementing one must also override this method.
bool ZANUIViewController::respondsToOperation(ZANUIViewControllerOperation operation) const {
  using Op = ZANUIViewControllerOperation;
  // Each call goes through virtual dispatch, so the subclass's answer is what gets tested. This
  // switch calls the queries just to probe them, which is why they must have no side effects.
  switch (operation) {
    case Op::hasView: return hasView().has_value();
    case Op::hidesHeaderView: return hidesHeaderView().has_value();
    case Op::headerViewInsets: return headerViewInsets().has_value();
    case Op::headerViewType: return headerViewType().has_value();
    case Op::shouldCrossFadeHeaderDuringOrientationChange:
      return shouldCrossFadeHeaderDuringOrientationChange().has_value();
    case Op::shouldCrossFadeFooterDuringOrientationChange:
      return shouldCrossFadeFooterDuringOrientationChange().has_value();
    case Op::isTransientController: return isTransientController().has_value();
    case Op::statusBarStyle: return statusBarStyle().has_value();
    case Op::headerViewShowsHorizontalMargins: return headerViewShowsHorizontalMargins().has_value();
    case Op::transitionTypeForView: return transitionTypeForView().has_value();
    case Op::transitionTypeForHeader: return transitionTypeForHeader().has_value();
    case Op::transitionTypeForFooter: return transitionTypeForFooter().has_value();
    case Op::transitionClass: return transitionClass().has_value();
    case Op::transitionDuration: return transitionDuration().has_value();
    case Op::headerAnimationDuration: return headerAnimationDuration().has_value();
    case Op::shouldAutomaticallyUpdateHeaderView: return shouldAutomaticallyUpdateHeaderView().has_value();
    case Op::extendsToTopEdge: return extendsToTopEdge().has_value();
    case Op::headerView: return headerView().has_value();
    case Op::footerView: return footerView().has_value();
    case Op::headerTitleTextAlignment: return headerTitleTextAlignment().has_value();
    default: return false;
  }
}
