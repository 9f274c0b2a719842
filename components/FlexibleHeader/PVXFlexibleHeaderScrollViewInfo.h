// What a flexible header added to one scroll view's insets, so that it can take exactly that out
// again.
//
// Main thread only, as the header that owns it.
#pragma once

class PVXFlexibleHeaderScrollViewInfo {
 public:
  // The scroll view holds this header's top content inset.
  bool hasInjectedTopContentInset() const { return hasInjectedTopContentInset_; }
  void setHasInjectedTopContentInset(bool has) { hasInjectedTopContentInset_ = has; }
  // The amount added to the scroll view's top content inset, in points.
  double injectedTopContentInset() const { return injectedTopContentInset_; }
  void setInjectedTopContentInset(double inset) { injectedTopContentInset_ = inset; }
  // The amount added to the scroll view's top scroll-indicator inset, in points.
  double injectedTopScrollIndicatorInset() const { return injectedTopScrollIndicatorInset_; }
  void setInjectedTopScrollIndicatorInset(double inset) { injectedTopScrollIndicatorInset_ = inset; }

 private:
  bool hasInjectedTopContentInset_ = false;
  double injectedTopContentInset_ = 0;
  double injectedTopScrollIndicatorInset_ = 0;
};
