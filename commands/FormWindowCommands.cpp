// Forms shown as dialogs, and the commands that end the entry of the form a method runs for:
// accept, cancel, reject; and the form's timer.
#include "commands/CommandHandlers.h"
#include "commands/CommandParameters.h"
#include "commands/DatabaseParameters.h"
#include "commands/FormParameters.h"
#include "database/VQzDatabase.h"
#include "design/VCurrentForm.h"
#include "forms/VFormContext.h"
#include "forms/input/InputForms.h"
#include "forms/records/VFormList.h"
#include "forms/records/VFormRecords.h"
#include "forms/saisierec.h"

using nexa::sLONG;
using nexa::VString;

namespace {

constexpr nexa::sWORD kCmdErrNoSuchForm = 81;

// A project form by its name (parameter n is a text), else the table's form of that name.
bool ReadDialogForm(const CommandCall& call, VCurrentForm* out) {
  VString name;
  if (call.parameterCount >= 1 && IsTextValueType(GetParameterType(call, 1)) && GetTextParameter(call, 1, name)) {
    VQzDatabase* database = GetCallDatabase(call);
    VFormList* forms = database ? database->GetProjectFormList() : nullptr;
    sLONG found = forms ? forms->FindFormByName(name) : 0;
    sLONG key = 0;
    VString formName;
    if (found > 0 && forms->GetFormAt(found, &key, &formName)) out->SetForm(key, formName);
  } else {
    ReadFormParameter(call, 1, false, out);
  }
  if (!out->HasForm()) RaiseCallErrorWithText(kCmdErrNoSuchForm, call, name);
  return out->HasForm();
}

// The parameter after a form designation: a project form's name alone, or a table and a name.
sLONG AfterDialogForm(const CommandCall& call) {
  return call.parameterCount >= 1 && IsTextValueType(GetParameterType(call, 1)) ? 2 : 3;
}

}  // namespace

// 40: the form as a dialog; OK tells whether it was accepted. With a last `*` the dialog stays
// while the method goes on, and OK tells whether it showed.
void Command_40(CommandCall& call, sLONG) {
  auto form = nexa::VRefPtr<VCurrentForm>::Adopt(new VCurrentForm(nullptr));
  bool accepted = false;
  const bool modeless = call.parameterCount >= 2 && IsStarParameter(call, call.parameterCount);
  if (ReadDialogForm(call, form.Get())) {
    if (modeless)
      accepted = OpenFormModeless(GetCallDatabase(call), GetCallLanguageContext(call), *form, EFormRunKind::kDialog);
    else
      accepted = RunFormModal(GetCallDatabase(call), GetCallLanguageContext(call), *form, EFormRunKind::kDialog);
  }
  SetOKVariable(call, accepted);
}

// 675: a window for the form, where the process's next form shows; its reference.
void OpenFormWindowCommand(CommandCall& call, sLONG) {
  auto form = nexa::VRefPtr<VCurrentForm>::Adopt(new VCurrentForm(nullptr));
  sLONG window = 0;
  if (ReadDialogForm(call, form.Get())) {
    // The type, then the positions, each when given as a number.
    sLONG values[3] = {8, 0x10000, 0x40000};
    sLONG n = AfterDialogForm(call);
    for (sLONG i = 0; i < 3 && n <= call.parameterCount; ++i, ++n) {
      if (IsStarParameter(call, n) || !TryGetLongParameter(call, n, &values[i])) break;
    }
    // A last "*": the window keeps its geometry from one opening to the next.
    const bool saveGeometry = n <= call.parameterCount && IsStarParameter(call, n);
    window = OpenFormWindow(GetCallDatabase(call), GetCallLanguageContext(call), *form, values[0], values[1], values[2],
                            saveGeometry);
  }
  SetLongResult(call, window);
}

// 269: accepts the entry of the form shown (the mandatory fields permitting).
void Command_269(CommandCall& call, sLONG) {
  if (saisierec* controller = GetRunningFormController(call.block)) controller->DoFormAction(saisierec::kEndAccept);
}

// 270: cancels the entry of the form shown.
void Command_270(CommandCall& call, sLONG) {
  if (saisierec* controller = GetRunningFormController(call.block)) controller->DoFormAction(saisierec::kEndCancel);
}

// 38: the entry that is ending stays open.
void RejectCommand(CommandCall& call, sLONG) {
  if (saisierec* controller = GetRunningFormController(call.block)) controller->rejected = true;
}

// 645: the timer of the method's form, in ticks (0 stops it, -1 at every idle call).
void SetFormTimerCommand(CommandCall& call, sLONG) {
  sLONG period = GetLongParameter(call, 1);
  VFormContext* form = GetBlockFormContext(call.block);
  saisierec* controller = form ? form->GetInputController() : GetRunningFormController(call.block);
  if (!form && controller) form = controller->GetFormContext();
  if (!form) return;
  form->SetTimerPeriod(period);
  if (!controller) return;
  if (period != 0)
    controller->AddTimerContext(form);
  else
    controller->RemoveTimerContext(form);
}

namespace {

// The controller of the method's form, or of the innermost form the process shows.
saisierec* PageController(const CommandCall& call) {
  VFormContext* form = GetBlockFormContext(call.block);
  saisierec* controller = form ? form->GetInputController() : nullptr;
  return controller ? controller : GetRunningFormController(call.block);
}

}  // namespace

// 247: the page shows once the method's event has been handled.
void Command_247(CommandCall& call, sLONG) {
  const sLONG page = GetLongParameter(call, 1);
  if (saisierec* controller = PageController(call)) controller->RequestPage(page);
}

// 248 to 251: the next, previous, first and last page, by the standard page actions.
void Command_248(CommandCall& call, sLONG) {
  if (saisierec* controller = PageController(call)) controller->PageAction(8);
}
void Command_249(CommandCall& call, sLONG) {
  if (saisierec* controller = PageController(call)) controller->PageAction(9);
}
void Command_250(CommandCall& call, sLONG) {
  if (saisierec* controller = PageController(call)) controller->PageAction(10);
}
void Command_251(CommandCall& call, sLONG) {
  if (saisierec* controller = PageController(call)) controller->PageAction(11);
}

// 276: the page the form shows (1 outside a form).
void GetCurrentPageCommand(CommandCall& call, sLONG) {
  VFormContext* form = GetBlockFormContext(call.block);
  if (!form) {
    saisierec* controller = GetRunningFormController(call.block);
    form = controller ? controller->GetFormContext() : nullptr;
  }
  SetLongResult(call, form && form->GetCurrentPage() > 0 ? form->GetCurrentPage() : 1);
}

namespace {


// The form whose size rules the method reads: the method's own, else the innermost shown.
VFormContext* SizingFormContext(const CommandCall& call) {
  if (VFormContext* form = GetBlockFormContext(call.block)) return form;
  saisierec* controller = GetRunningFormController(call.block);
  return controller ? controller->GetFormContext() : nullptr;
}

}  // namespace

// 892, 893: whether the user may change the width (selector 0) or the height (1) of the method's
// input form, and optionally its minimum and maximum; the window takes them at once.
void SetFormResizingCommand(CommandCall& call, sLONG vertical) {
  const bool resizable = GetBooleanParameter(call, 1);
  sLONG minimum = 0, maximum = 0;
  const bool hasMinimum = call.parameterCount >= 2 && TryGetLongParameter(call, 2, &minimum);
  const bool hasMaximum = call.parameterCount >= 3 && TryGetLongParameter(call, 3, &maximum);
  if ((hasMinimum && (minimum < 0 || minimum > 32767)) || (hasMaximum && (maximum < 0 || maximum > 32767))) {
    RaiseCallError(kCmdErrOutOfRange, call);
    return;
  }
  saisierec* controller = PageController(call);
  if (!controller) return;
  sLONG oldMinimum = 0, oldMaximum = 0;
  if (vertical) {
    controller->GetHeightLimits(&oldMinimum, &oldMaximum);
    controller->SetHeightFixed(!resizable);
  } else {
    controller->GetWidthLimits(&oldMinimum, &oldMaximum);
    controller->SetWidthFixed(!resizable);
  }
  if (hasMinimum) {
    const nexa::sWORD low = nexa::sWORD(minimum), high = nexa::sWORD(hasMaximum ? maximum : oldMaximum);
    vertical ? controller->SetHeightLimits(low, high) : controller->SetWidthLimits(low, high);
  }
  controller->UpdateWindowLimits();
  controller->needsUpdate = true;
}

namespace {

// 1077, 1078: whether the width (height) may change, then its minimum and maximum.
void GetFormResizing(CommandCall& call, bool vertical) {
  VFormContext* form = SizingFormContext(call);
  VFormRecord* definition = form ? form->GetFormDefinition() : nullptr;
  if (!definition) return;
  SetBooleanParameter(call, 1, !(vertical ? definition->fixedHeight : definition->fixedWidth));
  if (call.parameterCount >= 2) SetLongParameter(call, 2, vertical ? definition->minHeight : definition->minWidth);
  if (call.parameterCount >= 3) SetLongParameter(call, 3, vertical ? definition->maxHeight : definition->maxWidth);
}

}  // namespace

void GetFormHorizontalResizingCommand(CommandCall& call, sLONG) { GetFormResizing(call, false); }
void GetFormVerticalResizingCommand(CommandCall& call, sLONG) { GetFormResizing(call, true); }

// 674: a form's size as it would show, then, as the call asks, its number of pages, its fixed
// width and height and its window title.
void GetFormPropertiesCommand(CommandCall& call, sLONG) {
  auto reference = nexa::VRefPtr<VCurrentForm>::Adopt(new VCurrentForm(nullptr));
  if (!ReadDialogForm(call, reference.Get())) return;
  sLONG n = AfterDialogForm(call);
  VFormContext form(GetCallDatabase(call), GetCallLanguageContext(call), reference->GetTable(), 0);
  if (!form.LoadFormFromReference(*reference, 1, 0, 1)) return;
  VFormRecord* definition = form.GetFormDefinition();
  nexa::sWORD width = 0, height = 0;
  form.GetSize(&width, &height);
  SetLongParameter(call, n, width);
  SetLongParameter(call, n + 1, height);
  if (call.parameterCount >= n + 2) SetLongParameter(call, n + 2, definition->GetLastPageIndex());
  if (call.parameterCount >= n + 3) SetBooleanParameter(call, n + 3, definition->fixedWidth != 0);
  if (call.parameterCount >= n + 4) SetBooleanParameter(call, n + 4, definition->fixedHeight != 0);
  if (call.parameterCount >= n + 5) SetTextParameter(call, n + 5, definition->secondText);
}
