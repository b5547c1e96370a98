#pragma once
// Table and field pointers made for the structure commands, and legacy strings they return.
#include "language/interpreter/CommandCall.h"
#include "language/values/VariableReference.h"

// Table and field pointers (field 0: the table; subfield 0: none).
void MakeFieldPointer(nexa::sWORD table, nexa::sWORD field, nexa::sWORD subfield, VariableReference* out);
// Stores a text into parameter N as a legacy string: legacy characters, at most 255 of them.
bool SetLegacyStringParameter(const CommandCall& call, nexa::sLONG n, const nexa::VString& text);
