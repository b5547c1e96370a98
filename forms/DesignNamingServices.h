#pragma once
// Services the design tools share around the names of forms and methods: localized references
// written in texts, renaming a form with the user-facing refusal, and the code resources of
// methods.
#include "platform/fundus/VString.h"

class VDBQzTableProxy;
class VQzDatabase;

// A reference text (":LIST,INDEX" or ":xliff:KEY") becomes the application's localized text; any
// other text, or one that resolves to nothing, stays as it is.
void ResolveLocalizedReference(nexa::VString& text);
// Renames the form of that key in the form list of the table (the project forms without one).
// A name another form of the list has is refused with alert 91/114; false when nothing changed.
bool RenameForm(VQzDatabase& database, VDBQzTableProxy* table, nexa::sLONG formKey, const nexa::VString& newName);
// Removes the code of a method ('CCQz') and, when that went, its help ('CCHE'); 0 does nothing.
void RemoveMethodCodeResources(VQzDatabase& database, nexa::sLONG id);
// An id no method code of the database uses yet.
nexa::sLONG UniqueMethodCodeResourceId(VQzDatabase& database);
// The 32 byte flags of a search option record from the bits of a word (flag 21 has no bit).
void UnpackSearchOptions(nexa::uBYTE flags[32], nexa::uLONG word);
