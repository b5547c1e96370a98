#pragma once
// The check of a typed text against the value type of the object it was typed into and the
// object's required and excluded lists, and its conversion to the value.
#include "language/values/ValueCell.h"
#include "platform/fundus/VString.h"

class VTree;

// True when the text is a valid value of the type; the cell (initialised by the caller) then
// holds the value. An empty text is the empty value of every type. Numbers must hold a digit and
// integers fit their width; dates and times are read in the system's order. With a required
// list a non-empty text must be one of its items; with an excluded list it must be none of them.
bool ValidateEntry(const nexa::VString& text, uint8_t valueType, ValueCell* outCell, const VTree* required,
                   const VTree* excluded, nexa::VString* outReason = nullptr);
