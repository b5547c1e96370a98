#pragma once
// The rename dialog of variables and project methods: a new name asked for, checked, and given in
// the method being edited, in the method list, or in all code of the database through a results
// window that replaces as soon as its search is complete.
#include <functional>

#include "platform/fundus/VString.h"

class VQzDatabase;

// Renames a variable of the method being edited there (old name, new name).
using RenameInMethod = std::function<void(const nexa::VString&, const nexa::VString&)>;

// Whether the method being edited already has a variable of that name.
using VariableTakenInMethod = std::function<bool(const nexa::VString&)>;

// A local variable ("$" first), or one whose whole-database box was cleared, goes to renameInMethod;
// another is replaced in all code. An invalid new name, or one a variable of that scope (the method,
// or all code) already has, alerts and changes nothing.
void RunRenameVariableDialog(VQzDatabase* database, const nexa::VString& name, const RenameInMethod& renameInMethod,
                             const VariableTakenInMethod& takenInMethod = {});
// The project method of that code id renamed in the method list and, with the box left checked,
// in all code. The same name does nothing; a taken or invalid one alerts and changes nothing.
void RunRenameMethodDialog(VQzDatabase* database, nexa::sLONG codeID);
