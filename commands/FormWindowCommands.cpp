// Forms shown as dialogs, and the commands that end the entry of the form a method runs for:
// accept, cancel, reject; and the form's timer.
#include <algorithm>

#include "app/base/taskuser.h"
#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "runtime/QzErrorReporting.h"
#include "runtime/VQzLegacyGlobals.h"
#include "commands/DatabaseParameters.h"
#include "commands/FormParameters.h"
#include "database/VQzDatabase.h"
#include "design/VCurrentForm.h"
#include "forms/FormPreviewPicture.h"
#include "forms/FormRunEvents.h"
#include "forms/VFormContext.h"
#include "forms/VPrintingFormContext.h"
#include "forms/input/InputForms.h"
#include "forms/input/VFormObject_Subform.h"
#include "forms/records/VFormList.h"
#include "forms/records/VFormRecords.h"
#include "forms/objects/VFormObject.h"
#include "forms/saisierec.h"
#include "reports/VQzPrintManager.h"
#include "reports/VQzPrintManager.h"
#include "database/VDBQzTableProxy.h"
#include "language/interpreter/calcblock.h"
#include "language/values/ValueCell.h"
#include "language/values/VariableReference.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fundus/VJSONValue.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VPicture.h"
#include "language/values/VDataSource.h"

using nexa::sLONG;
using nexa::VString;

namespace {

constexpr nexa::sWORD kCmdErrNoSuchForm = 81;
constexpr nexa::sWORD kSyntaxErrorUnsupported = 21;

// A project form by its name (parameter n is a text), else the table's form of that name. Project
// forms are those of the database given, the call's by default.
bool ReadDialogForm(const CommandCall& call, VCurrentForm* out, VQzDatabase* database = nullptr) {
  VString name;
  if (call.parameterCount >= 1 && IsTextValueType(GetParameterType(call, 1)) && GetTextParameter(call, 1, name)) {
    if (!database) database = GetCallDatabase(call);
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
  // A size kept for the next window opened without one is not for a later one.
  if (taskuser* pending = GetCurrentTaskUser()) pending->SetChosenFormSize(0, 0, VString());
  SetLongResult(call, window);
}

// A form run for each record of an import or export has no entry to end: its accept does nothing
// and its cancel or reject refuses the record at hand. Never the entry of a form the process
// shows meanwhile.
static VFormContext* RunFormOfCall(const CommandCall& call) { return FindRunForm(GetBlockFormContext(call.block)); }

// 269: accepts the entry of the form shown (the mandatory fields permitting).
void Command_269(CommandCall& call, sLONG) {
  if (RunFormOfCall(call)) return;
  if (saisierec* controller = GetRunningFormController(call.block)) controller->DoFormAction(saisierec::kEndAccept);
}

// 270: cancels the entry of the form shown; in the method of a form being printed, its printing
// (never the entry of a form the process shows meanwhile).
void Command_270(CommandCall& call, sLONG) {
  if (VFormContext* run = RunFormOfCall(call)) return RefuseRunFormRecord(*run);
  if (VFormContext* form = GetBlockFormContext(call.block); form && form->IsPrinting()) return CancelFormPrinting();
  if (saisierec* controller = GetRunningFormController(call.block)) controller->DoFormAction(saisierec::kEndCancel);
}

// 38: the entry that is ending stays open.
void RejectCommand(CommandCall& call, sLONG) {
  if (VFormContext* run = RunFormOfCall(call)) return RefuseRunFormRecord(*run);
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

// 247: the page shows once the method's event has been handled; in a page subform's method, a
// page of the subform's form.
void Command_247(CommandCall& call, sLONG) {
  const sLONG page = GetLongParameter(call, 1);
  if (auto* subform = VFormObject_Subform::OfContext(GetBlockFormContext(call.block)))
    subform->SetPendingPage(page);
  else if (saisierec* controller = PageController(call))
    controller->RequestPage(page);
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

// --- the form's size, names and objects --------------------------------------------------------

namespace {

constexpr nexa::sWORD kCmdErrWrongVariableKind = 7;
constexpr sLONG kMaxFormMargin = 32000;

// The window shows the form at its size (the form's limits permitting) once its rule changed.
void FitWindowToForm(saisierec& controller) {
  VFormContext* form = controller.GetFormContext();
  nexa::VWindow window = nexa::VWindow::FindByNativeWindow(nexa::WindowID(controller.GetNativeWindow()));
  if (!form || window.IsNull()) return;
  nexa::sWORD width = 0, height = 0;
  form->GetSize(&width, &height);
  nexa::VRect bounds = window.GetBounds();
  bounds.SetWidth(std::max<sLONG>(width, 1));
  bounds.SetHeight(std::max<sLONG>(height, 1));
  window.SetBounds(bounds);
  controller.SetFrameSize(width, height);
  controller.UpdateWindowLimits();
  controller.needsUpdate = true;
}

}  // namespace

// 891: the form's size: margins right and below a named object, or two numbers (margins around
// the objects with `*`, else absolute sizes).
void SetFormSizeCommand(CommandCall& call, sLONG) {
  VString anchor;
  sLONG across = 0, down = 0;
  bool margins = true;
  if (IsTextValueType(GetParameterType(call, 1))) {
    GetTextParameter(call, 1, anchor);
    across = GetLongParameter(call, 2);
    down = GetLongParameter(call, 3);
    if (GetPendingLanguageErrorCode() != 0) return;
    if (anchor.IsEmpty()) across = -1;  // refused below
  } else {
    across = GetLongParameter(call, 1);
    down = GetLongParameter(call, 2);
    margins = call.parameterCount >= 3 && IsStarParameter(call, 3);
    if (GetPendingLanguageErrorCode() != 0) return;
  }
  if (across < 0 || across > kMaxFormMargin || down < 0 || down > kMaxFormMargin) {
    RaiseCallError(kCmdErrOutOfRange, call);
    return;
  }
  saisierec* controller = PageController(call);
  VFormContext* form = controller ? controller->GetFormContext() : nullptr;
  VFormRecord* definition = form ? form->GetFormDefinition() : nullptr;
  if (!definition) return;
  definition->sizeAnchorName = anchor;
  definition->widthProperty = nexa::sWORD(margins ? -across : across);
  definition->heightProperty = nexa::sWORD(margins ? -down : down);
  form->InvalidateContentSize();
  FitWindowToForm(*controller);
}

// 1148: the size of the window's content where the form shows.
void GetFormWindowSizeCommand(CommandCall& call, sLONG) {
  saisierec* controller = PageController(call);
  nexa::VWindow window = controller ? nexa::VWindow::FindByNativeWindow(nexa::WindowID(controller->GetNativeWindow()))
                                    : nexa::VWindow();
  const nexa::VRect bounds = window.IsNull() ? nexa::VRect() : window.GetContentRect();
  SetLongParameter(call, 1, sLONG(bounds.GetWidth()));
  SetLongParameter(call, 2, sLONG(bounds.GetHeight()));
}

// 1086: the event goes to the subform object that shows the method's form, once the event call
// running is over; a form shown in a window of its own has no such object.
void PostContainerEventCommand(CommandCall& call, sLONG) {
  const sLONG code = GetLongParameter(call, 1);
  if (GetPendingLanguageErrorCode() != 0) return;
  if (auto* subform = VFormObject_Subform::OfContext(GetBlockFormContext(call.block)))
    subform->SetPendingContainerEvent(code);
}

// 929: the names of the table's forms, in the order of its form list.
void GetTableFormNamesCommand(CommandCall& call, sLONG) {
  sLONG table = 0;
  ReadTableReferenceParameter(call, 1, &table, false);
  std::vector<VString> names;
  VQzDatabase* database = GetCallDatabase(call);
  VDBQzTableProxy* proxy = database && table >= 1 ? GetCallTableProxy(call, table) : nullptr;
  if (VFormList* forms = proxy ? database->GetTableFormList(proxy) : nullptr) {
    for (sLONG i = 1; i <= forms->CountForms(); ++i) {
      VString name;
      if (forms->GetFormAt(i, nullptr, &name)) names.push_back(name.GetSubString(1, std::min<sLONG>(name.GetLength(), 31)));
    }
  }
  SetTextArrayParameter(call, 2, names);
}

// 627: a pointer to the table of the method's form (nil for a project form).
void Command_627(CommandCall& call, sLONG) {
  VariableReference reference;
  ClearVariableReference(&reference);
  VFormContext* form = SizingFormContext(call);
  if (VDBQzTableProxy* table = form ? form->GetTable() : nullptr) {
    reference.u.field.table = table->GetTableNumber();
    reference.u.field.field = 0;
  }
  SetPointerResult(call, reference);
}

// 1298: the name of the method's form.
void Command_1298(CommandCall& call, sLONG) {
  VFormContext* form = SizingFormContext(call);
  SetTextResult(call, form ? form->GetName() : VString());
}

// 898: the objects of the form (of its current page with `*`): their names and, in the third
// array, their pages. The second array (pointers to their variables) is left as it is.
void Command_898(CommandCall& call, sLONG) {
  const bool currentPage = IsStarParameter(call, call.parameterCount);
  const sLONG arrays = currentPage ? call.parameterCount - 1 : call.parameterCount;
  VFormContext* form = SizingFormContext(call);
  std::vector<VString> names;
  auto* pages = new nexa::VJSONArray();
  VFormRecord* definition = form ? form->GetFormDefinition() : nullptr;
  for (sLONG page = 0; definition && page <= definition->GetLastPageIndex(); ++page) {
    if (currentPage && page != 0 && page != form->GetCurrentPage()) continue;
    const VFormRecord::Page& chain = definition->pages[size_t(page)];
    for (VObjectRecord* r = chain.first; r; r = r == chain.last ? nullptr : r->next) {
      names.push_back(r->name);
      pages->Push(nexa::VJSONValue(double(page)));
    }
  }
  bool done = SetTextArrayParameter(call, 1, names);
  if (done && arrays >= 3) done = SetArrayParameterFromJSON(call, 3, VT_ARRAY_LONGINT, pages);
  pages->Release();
  SetOKVariable(call, done && definition != nullptr);
}

// 969: 0 when the form shows mirrored (right to left), else 1; this platform does not mirror.
void Command_969(CommandCall& call, sLONG) {
  auto reference = nexa::VRefPtr<VCurrentForm>::Adopt(new VCurrentForm(nullptr));
  if (!ReadDialogForm(call, reference.Get())) return;
  const sLONG n = AfterDialogForm(call);
  const sLONG selector = GetLongParameter(call, n);
  if (GetPendingLanguageErrorCode() != 0 || selector != 0) return;
  switch (GetParameterType(call, n + 1)) {
    case VT_REAL: case VT_INTEGER: case VT_LONGINT: case VT_LONG8: case VT_UNDEFINED: break;
    default: RaiseCallError(kCmdErrWrongVariableKind, call); return;
  }
  SetLongParameter(call, n + 1, 1);
}

namespace {

// The surface as a PNG picture into parameter n; false when it cannot be encoded.
bool StoreSurfacePicture(const CommandCall& call, sLONG n, nexa::VDrawSurface& surface) {
  nexa::VPicture picture;
  if (!SurfaceToPicture(surface, picture)) return false;
  DataSourceRef target(GetParameterDataSource(call, n, false));
  if (!target) {
    RaiseCallError(kCmdErrNotAssignable, call);
    return false;
  }
  return !RaiseCommandError(call.block, target->SetPicture(picture), VT_PICTURE, true);
}

}  // namespace

// 940: with one parameter, the picture of the method's form as its window shows it now. With a
// form designation, a page of that form drawn from its definition, with no record and no form
// method run, as the form context draws it for printing. Without a picture the parameter stays.
void GetFormPictureCommand(CommandCall& call, sLONG) {
  if (call.parameterCount == 1) {
    saisierec* controller = PageController(call);
    nexa::VWindow window = controller ? nexa::VWindow::FindByNativeWindow(nexa::WindowID(controller->GetNativeWindow()))
                                      : nexa::VWindow();
    nexa::VDrawSurface* surface = window.IsNull() ? nullptr : window.GetBackSurface();
    if (!surface) return;
    window.Update();
    StoreSurfacePicture(call, 1, *surface);
    return;
  }
  auto reference = nexa::VRefPtr<VCurrentForm>::Adopt(new VCurrentForm(nullptr));
  if (!ReadDialogForm(call, reference.Get())) return;
  const sLONG target = AfterDialogForm(call);
  sLONG page = 1;
  if (call.parameterCount > target && IsNumericValueType(GetParameterType(call, call.parameterCount)))
    page = GetLongParameter(call, call.parameterCount);
  if (GetPendingLanguageErrorCode() != 0) return;
  VFormContext form(GetCallDatabase(call), GetCallLanguageContext(call), reference->GetTable(), 0);
  if (!form.LoadFormFromReference(*reference, 1, 0, 0)) return;
  if (page < 0 || page > form.GetFormDefinition()->GetLastPageIndex()) return;
  form.SetPage(page);
  auto surface = nexa::VRefPtr<nexa::VDrawSurface>::Adopt(DrawFormPicture(form));
  if (surface) StoreSurfacePicture(call, target, *surface);
}

// 148: a command this runtime keeps only for its number.
void Command_148(CommandCall& call, sLONG) {
  ReportSyntaxError(call.block, kSyntaxErrorUnsupported, call.block ? call.block->GetTableNumber() : 0);
}

// 1103: the form the process's printing commands lay out from now on; a component's method names
// one of the host's project forms with a last "*". While the process has a print job open it is
// a printing context (its objects print with Print object), else a plain form context.
void Command_1103(CommandCall& call, sLONG) {
  VQzDatabase* database = GetCallDatabase(call);
  if (database && database->IsComponent() && call.parameterCount >= 2 && IsStarParameter(call, call.parameterCount))
    database = database->GetHostDatabase();
  auto reference = nexa::VRefPtr<VCurrentForm>::Adopt(new VCurrentForm(nullptr));
  if (!ReadDialogForm(call, reference.Get(), database)) return;
  SetPrintingForm(database, GetCallLanguageContext(call), *reference, VQzPrintManager::Get()->IsProcessJobOpen());
}

// 1299
void Command_1299(CommandCall& call, sLONG) { ClearPrintingForm(GetCallLanguageContext(call)); }
