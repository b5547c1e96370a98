#pragma once
// The arrays of a program dialog's form (pop-up menus, list columns) by variable name.
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

class VDataSource_variable;
class VQzDialog;

namespace dialogarrays {

// A variable of the dialog's process (its form's variables).
nexa::VRefPtr<VDataSource_variable> DialogVariable(VQzDialog* dialog, const char* name);
// The text array filled anew, with that element selected (1-based, 0 none).
void FillTextArray(VQzDialog* dialog, const char* name, const std::vector<nexa::VString>& texts, nexa::sWORD selected);
nexa::sWORD SelectedElement(VQzDialog* dialog, const char* name);
void SelectElement(VQzDialog* dialog, const char* name, nexa::sWORD element);
// An element's text (0 is the element a pop-up shows before any is chosen); empty outside.
nexa::VString TextElement(VQzDialog* dialog, const char* name, nexa::sWORD element);
void SetTextElement(VQzDialog* dialog, const char* name, nexa::sWORD element, const nexa::VString& text);

}  // namespace dialogarrays
