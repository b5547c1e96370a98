#pragma once
// The wizard dialogs' objects and variables by name: pop-ups (a text array and its selection),
// objects enabled or shown, and the program's localized texts with a fallback.
#include <vector>

#include "platform/fundus/Kernel.h"
#include "platform/fundus/VString.h"

class DialQzRec;
class VFormObject;

// The text of a localized list's item; the fallback when there is none.
nexa::VString WizardText(nexa::sLONG list, nexa::sLONG item, const char* fallback);
// The texts of a localized group, in order; the fallbacks where the group has fewer.
std::vector<nexa::VString> WizardGroupTexts(const char* group, const std::vector<const char*>& fallbacks);
// A pop-up's text array filled, the item selected (from 1; 0 none).
void SetDialogPopup(DialQzRec* record, const char* name, const std::vector<nexa::VString>& items, nexa::sLONG selected);
void SelectDialogPopupItem(DialQzRec* record, const char* name, nexa::sLONG item);
nexa::sLONG GetDialogPopupChoice(DialQzRec* record, const char* name);
// The form object of that name in the dialog's form; null when none.
VFormObject* FindDialogObject(DialQzRec* record, const char* name);
void EnableDialogObject(DialQzRec* record, const char* name, bool enabled);
void ShowDialogObject(DialQzRec* record, const char* name, bool shown);
