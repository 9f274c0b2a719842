// The logging transitioning view.
#include "uikit/Navigation/ZANDefaultTransitioningView.h"

#include <string>

#include "fetcher/NFKLogger.h"

// Only writes the fixed label as one info line. The transition argument is never read, so no view
// or transition state changes here.
void ZANDefaultTransitioningView::performTransition(ZANTransition&) {
  NFKLogger::sharedLogger()->logInfo("%@", std::string("performTransition:"));
}

void ZANDefaultTransitioningView::performTransition() {
  NFKLogger::sharedLogger()->logInfo("%@", std::string("performTransition"));
}
