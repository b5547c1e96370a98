// Choosing the forms a table context uses: the selector is the slot (0 the first, 1 the second).
// With "*" after the form, the first slot's form is also loaded once so that its size and name
// are kept with the process for the output it prepares.
#include <iostream>

#include "app/base/taskuser.h"
#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/DatabaseParameters.h"
#include "commands/FormParameters.h"
#include "database/VDBTableContext.h"
#include "design/OutputFormName.h"
#include "design/VCurrentForm.h"
#include "forms/VFormContext.h"

using nexa::sLONG;
using nexa::sWORD;

namespace {

constexpr sLONG kFirstSlot = 0;

void KeepFormSize(const CommandCall& call, const VCurrentForm& form) {
  VFormContext loaded(GetCallDatabase(call), GetCallLanguageContext(call), form.GetTable(), 0);
  if (!loaded.LoadFormFromReference(form, 1, 1, 0)) {
    // A damaged layout is told; the method goes on without the form.
    if (!loaded.GetLoadErrorText().IsEmpty()) std::cerr << "qzdeskrun: " << loaded.GetLoadErrorText().ToUTF8() << "\n";
    return;
  }
  sWORD width = 0, height = 0;
  loaded.GetSize(&width, &height);
  if (taskuser* record = GetCurrentTaskUser()) record->SetChosenFormSize(width, height, form.GetFormName());
  UseOutputFormName(GetCallLanguageContext(call), form.GetFormName(), form.GetTable());
}

}  // namespace

void DoChooseForm(CommandCall& call, sLONG slot) {
  auto form = nexa::VRefPtr<VCurrentForm>::Adopt(new VCurrentForm(nullptr));
  sLONG next = ReadFormParameter(call, 1, true, form.Get());
  if (!form->HasForm()) return;
  VDBTableContext* context = TableContextForProxy(call, form->GetTable());
  if (!context) return;
  HandFormToTableContext(*context, int(slot), *form);
  if (slot == kFirstSlot && IsStarParameter(call, next)) KeepFormSize(call, *form);
}
