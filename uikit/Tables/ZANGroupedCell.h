// Marker interfaces of table cells. A cell that adopts ZANGroupedCell is drawn as part of its
// section's card; one that adopts ZANTransparentCell sits on the card's row without a card
// background.
#pragma once

class ZANGroupedCell {
 public:
  virtual ~ZANGroupedCell() = default;
};

class ZANTransparentCell {
 public:
  virtual ~ZANTransparentCell() = default;
};
