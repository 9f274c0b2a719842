// The notes model's entity classes, made known to the object store by the names the model uses.
#pragma once

// Registers NTRTopLevelNode, NTRListItem, NTRBlob, NTRAccount, NTRLabel, NTRNodeLabel, NTRSharee
// and NTRAnnotation; once per process, any later call does nothing. The store stack calls it
// before it loads the model.
void NTRRegisterModelClasses();
