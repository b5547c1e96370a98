#pragma once
// Small setters and readers of bag attributes that many editors share.
#include "platform/fundus/VValueBag.h"

class VTreeCustomData;

// Replaces the attribute's value in place when the name exists, else appends it.
void SetLongInBag(nexa::VValueBag* bag, const nexa::VString& name, nexa::sLONG value);
// Makes the holder's bag when it has none, then sets its attribute "X".
void SetBagLongX(nexa::VRefPtr<nexa::VValueBag>& holder, nexa::sLONG value);
// The same on the property bag of a hierarchical-list item (or of a list).
void SetItemPropertyX(VTreeCustomData* item, nexa::sLONG value);
// The same two for the item's second value, the attribute "Xl".
void SetBagLongXl(nexa::VRefPtr<nexa::VValueBag>& holder, nexa::sLONG value);
void SetItemPropertyXl(VTreeCustomData* item, nexa::sLONG value);
// The attribute read into out's kind; when absent, out is cleared and the answer is false.
bool GetBagAttribute(const nexa::VValueBag* bag, const nexa::VString& name, nexa::VValueSingle& out);
