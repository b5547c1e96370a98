#pragma once
// The form objects a command names: `*` and an object name (wildcards allowed; empty: the form
// itself), or a variable, array element or field whose objects are meant.
#include <vector>

#include "language/interpreter/CommandCall.h"
#include "platform/fundus/VObject.h"

class saisierec;
class VFormContext;
class VFormObject;
class VFormObjectRef;

struct FormObjectDesignation {
  nexa::VRefPtr<VFormObjectRef> reference;  // null when the parameters name nothing
  bool byName = false;
  nexa::sLONG next = 1;  // the parameter after the designation
  // `*` and an empty name.
  bool IsForm() const;
};

// Reads the designation that starts at parameter n; false (reference null) when there is none.
bool ReadFormObjectDesignation(const CommandCall& call, nexa::sLONG n, FormObjectDesignation* out);

// The form the method acts on: its own (a subform's when it runs in one), else the innermost
// form the process shows for entry; null outside a form.
VFormContext* GetCommandFormContext(const CommandCall& call);
// The input controller of that form; null when none shows it for entry.
saisierec* GetCommandFormController(const CommandCall& call);

// The objects of every page that match, in the form's order.
std::vector<VFormObject*> FindMatchingFormObjects(const VFormContext* form, const VFormObjectRef& reference);
