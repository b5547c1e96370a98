#pragma once
// What the input controller, whose class lives in this library, does through the libraries above
// it: the objects of its form (forms/objects) and its focus and menus (forms/input), which install
// these once at start-up (InstallInputForms). Without them no object stands on a list line, the
// focus lets its entry go and no object takes it, and the process's menus keep their states.
#include "platform/fundus/Kernel.h"

class saisierec;
class VObjectRecord;

struct SaisierecEntryHooks {
  // The line of the list the record's object stands on; 0 when none.
  nexa::sLONG (*listLine)(const VObjectRecord* record) = nullptr;
  // The focus object lets its entry go, checked when validate is set; false keeps the focus.
  bool (*validateFocusChain)(saisierec& controller, bool validate) = nullptr;
  // The record's object takes the focus (null: no object keeps it); false when refused.
  bool (*setFocusTo)(saisierec& controller, VObjectRecord* record, nexa::sLONG mode) = nullptr;
  // The items of the process's menus follow the standard actions the form allows now.
  void (*updateMenuActionStates)(saisierec& controller) = nullptr;
  // The record's object does a standard action (a selection list box's records); false when it
  // has none.
  bool (*doStandardAction)(VObjectRecord* record, nexa::sLONG action) = nullptr;
};
void SetSaisierecEntryHooks(const SaisierecEntryHooks& hooks);
const SaisierecEntryHooks& GetSaisierecEntryHooks();
