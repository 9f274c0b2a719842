// Accessibility: element properties, containers, and the bus of notifications to the screen reader.
#pragma once

#include "platform/ui/accessibility/accessibility_bus.h"
#include "platform/ui/accessibility/accessible.h"
