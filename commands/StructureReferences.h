#pragma once
// Tables and fields named by numbers or by pointers, for the structure commands. Tables are
// those of the calling block's database.
#include "language/interpreter/CommandCall.h"
#include "language/values/VariableReference.h"

class VDBQzTableProxy;

// The pointer of parameter N; an empty pointer value reads as the nil reference (no variable, no
// table). False, with the type error raised, when the parameter is not a pointer.
bool ReadPointerParameter(const CommandCall& call, nexa::sLONG n, VariableReference* out);
// The proxy of a table number between 1 and the table count; null outside or for an empty slot.
VDBQzTableProxy* GetCallTableProxy(const CommandCall& call, nexa::sLONG table);
// A pointer to a table or a field (not a variable): its proxy and field number (0 for a table);
// a subfield's proxy is the subtable view holding it. False when it designates neither.
bool ResolveFieldPointer(const CommandCall& call, const VariableReference& pointer, VDBQzTableProxy** outProxy,
                         nexa::sLONG* outField);
// Table and field pointers (field 0: the table; subfield 0: none).
void MakeFieldPointer(nexa::sWORD table, nexa::sWORD field, nexa::sWORD subfield, VariableReference* out);
// Stores a text into parameter N as a legacy string: legacy characters, at most 255 of them.
bool SetLegacyStringParameter(const CommandCall& call, nexa::sLONG n, const nexa::VString& text);
