#include "database/VQuerySettings.h"

#include "language/values/VDataSource.h"

VQuerySettings::~VQuerySettings() {
  if (fVariable) fVariable->Release();
}

void VQuerySettings::SetDestination(nexa::sLONG kind, const nexa::VString& name, VDataSource* variable) {
  fKind = kind;
  if (variable) variable->Retain();
  if (fVariable) fVariable->Release();
  fVariable = kind == kQueryTo_CurrentSelection ? nullptr : variable;
  if (variable && !fVariable) variable->Release();
  if (kind == kQueryTo_CurrentSelection || kind == kQueryTo_Variable)
    fName.Clear();
  else
    fName = name;
}

bool VQuerySettings::SkipsSearch(bool hasSelection) const {
  return (fSearchIn == kSearchIn_Selection || fSearchIn == kSearchIn_SelectionCombined) && !hasSelection;
}

void VQuerySettings::CopyFrom(const VQuerySettings& other) {
  if (&other == this) return;
  SetDestination(other.fKind, other.fName, other.fVariable);
  fLimit = other.fLimit;
  fLockFound = other.fLockFound;
  fSearchIn = other.fSearchIn;
}
