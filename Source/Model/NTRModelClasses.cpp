/*
 * Registers each model entity class with the object store under its class name, so the store can
 * build the right C++ type for a stored entity. std::call_once runs the list once per process, and
 * concurrent first callers wait for it to finish.
 */
#include "Source/Model/NTRModelClasses.h"

#include <mutex>

#include "platform/store/object_classes.h"
#include "Source/Model/NTRAccount.h"
#include "Source/Model/NTRAnnotation.h"
#include "Source/Model/NTRLabel.h"
#include "Source/Model/NTRNodeLabel.h"
#include "Source/Model/NTRSharee.h"
#include "Source/Model/NTRTopLevelNode.h"

void NTRRegisterModelClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Each string must match the entity name the model uses, or the store cannot map that entity
    // to its class.
    platform::registerManagedObjectClass<NTRTopLevelNode>("NTRTopLevelNode");
    platform::registerManagedObjectClass<NTRListItem>("NTRListItem");
    platform::registerManagedObjectClass<NTRBlob>("NTRBlob");
    platform::registerManagedObjectClass<NTRAccount>("NTRAccount");
    platform::registerManagedObjectClass<NTRLabel>("NTRLabel");
    platform::registerManagedObjectClass<NTRNodeLabel>("NTRNodeLabel");
    platform::registerManagedObjectClass<NTRSharee>("NTRSharee");
    platform::registerManagedObjectClass<NTRAnnotation>("NTRAnnotation");
  });
}
