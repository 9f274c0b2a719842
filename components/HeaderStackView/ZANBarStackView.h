// The header stack view under the kit's own name: the header navigation view stacks its navigation
// bar with it.
#pragma once

#include "components/HeaderStackView/PVXHeaderStackView.h"

class ZANBarStackView : public PVXHeaderStackView {
 public:
  using PVXHeaderStackView::PVXHeaderStackView;
};
