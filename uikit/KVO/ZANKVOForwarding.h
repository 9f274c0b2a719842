// Every observable object hands out its one KVO forwarder, made on first use and owned by the
// object (an associated object), so that it lives exactly as long as the object.
//
// Threads: any; the lazy creation is serialised process-wide, so an object never gets two.
#pragma once

#include <memory>

#include "platform/ui/observe/observable_object.h"
#include "uikit/KVO/ZANKVOForwarder.h"

std::shared_ptr<ZANKVOForwarder> zan_kvoForwarder(platform::ui::ObservableObject& object);
