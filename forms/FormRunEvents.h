#pragma once
// A form run for each record of a long operation (an import or export, a printing), without a
// window: it is loaded by name and given one event per record. Defined with VFormContext.
#include <memory>

#include "platform/fundus/VString.h"

class VDBLanguageContext;
class VDBQzTableProxy;
class VFormContext;
class VQzDatabase;

// The form of the table by name, loaded with its objects and form method; null when the table
// has no form of that name or its layout cannot be read.
std::unique_ptr<VFormContext> LoadRunForm(VQzDatabase* database, VDBLanguageContext* context, VDBQzTableProxy* table,
                                          const nexa::VString& name);

// The run form a method's form belongs to (the form itself, or the form around a subform it
// holds); null for a form shown, printed or run in any other way.
VFormContext* FindRunForm(VFormContext* form);
// The entry commands in a run form's methods (reject, cancel) refuse the record at hand: it is
// not saved.
void RefuseRunFormRecord(VFormContext& form);
// Whether the record at hand was refused since the last call; clears it.
bool TakeRunFormRefusal(VFormContext& form);

// Runs the methods of the form's objects that take the event, then the form method when the form
// takes it, until one answers non-zero; that answer, 0 when none did. The form's page may hold
// no object: its method runs all the same.
nexa::sWORD RunFormPrintEvent(VFormContext& form, nexa::sLONG event);
