#pragma once
// The name the wizard's dialogs propose for a new form of a table (of the project for none).
#include "platform/fundus/VString.h"

class VQzDatabase;
class VDBQzTableProxy;

// base followed by the first number from 1 on that no form of the table's form list (the
// project's for a null table) is named; one of 1 to the list's count + 1 always is.
nexa::VString MakeUniqueFormName(VQzDatabase* database, VDBQzTableProxy* table, const nexa::VString& base);
// Whether the table's (the project's) form list holds a form of that name.
bool FormNameExists(VQzDatabase* database, VDBQzTableProxy* table, const nexa::VString& name);
