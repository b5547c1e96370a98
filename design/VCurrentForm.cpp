#include "design/VCurrentForm.h"

void VCurrentForm::SetForm(nexa::sLONG key, const nexa::VString& name) {
  fKey = key;
  ++fChanges;
  if (key == 0)
    fName.Clear();
  else
    fName = name;
}

VCurrentForm* VCurrentForm::FromSlot(nexa::VRefCountable* slot) { return dynamic_cast<VCurrentForm*>(slot); }
