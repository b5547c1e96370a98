#include "forms/input/DialQzRec.h"

#include <vector>

#include "design/VCurrentForm.h"
#include "forms/VFormContext.h"
#include "forms/VFormList.h"
#include "forms/input/FormRun.h"
#include "forms/input/VQzEventDispatcher.h"
#include "forms/records/VFormRecords.h"
#include "forms/saisierec.h"
#include "database/VQzDatabase.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/values/VDataSource_proxy.h"
#include "language/values/ValueCell.h"
#include "platform/fenestra/VApplication.h"
#include "platform/pictor/VPicture.h"
#include "runtime/DateRecord.h"
#include "platform/fundus/VSystem.h"
#include "runtime/QzProcessAPI.h"

using namespace nexa;

namespace {

constexpr uint8_t kProcessScope = 1;
// A value written in another type becomes the variable's own type.
constexpr sLONG kConvertToVariableType = 4;
constexpr sLONG kForceChange = 1;
constexpr sLONG kHitNameLength = 31;

DialQzRec* gChainHead = nullptr;
uLONG gChainStamp = 0;

VString CutHitName(const VString& name) {
  VString cut = name;
  if (cut.GetLength() > kHitNameLength) cut.Truncate(kHitNameLength);
  return cut;
}

VRefPtr<VDataSource_variable> VariableOf(DialQzRec* record, const VString& name, sLONG options) {
  return VRefPtr<VDataSource_variable>::Adopt(
      new VDataSource_variable(record->GetLanguageContext(), kProcessScope, name, options));
}

}  // namespace

DialQzRec::DialQzRec(VQzDatabase* database, VDBLanguageContext* context) : fDatabase(database), fLanguageContext(nullptr) {
  if (context) {
    fLanguageContext = context->GetMainContext() ? context->GetMainContext() : context;
    fLanguageContext->Retain();
  }
}

DialQzRec::~DialQzRec() {
  // A record deleted while shown ends its form first: its window must not outlive the controller.
  EndDialog(this);
  fRun.reset();
  if (fLanguageContext) fLanguageContext->Release();
}

saisierec* DialQzRec::GetController() const { return fRun ? fRun->GetController() : nullptr; }

VWindow DialQzRec::GetWindow() const {
  saisierec* controller = GetController();
  return controller ? VWindow::FindByNativeWindow(WindowID(controller->GetNativeWindow())) : VWindow();
}

DialQzRec* NewDialogRecord(VQzDatabase* database, VDBLanguageContext* context) {
  return new DialQzRec(database, context);
}

DialQzRec* OpenDialogByName(const VString& name, sWORD mode, DialQzRec* record, bool doNotShow) {
  if (!record) return nullptr;
  VQzDatabase* database = record->GetDatabase();
  if (!database || !record->ended || record->fRun) return record;
  VFormList* forms = database->GetProjectFormList();
  sLONG key = 0;
  VString found;
  const sLONG index = forms ? forms->FindFormByName(name) : 0;
  if (index <= 0 || !forms->GetFormAt(index, &key, &found)) return record;
  auto reference = VRefPtr<VCurrentForm>::Adopt(new VCurrentForm(nullptr));
  reference->SetForm(key, found);
  record->formName = found;
  // The caller drives the entry: the form stays while it looks at each hit.
  auto run = std::make_unique<FormRun>(database, record->GetLanguageContext(), *reference, EFormRunKind::kDialog, true);
  run->GetController()->dialogRecord = record;
  run->GetController()->dialogObserver = record->observer;
  run->GetController()->RequestPage(record->firstPage > 1 ? record->firstPage : 0);
  if (!run->Open()) return record;
  record->fRun = std::move(run);
  record->dialogMode = mode;
  record->changeCounter = 0;
  record->ended = false;
  saisierec* controller = record->GetController();
  controller->skipFieldChecks = true;
  controller->modal = mode == 1;
  controller->ApplyRequestedPage();
  VWindow window = record->GetWindow();
  if (!window.IsNull()) {
    if (doNotShow)
      window.Hide();
    else
      window.Raise();
  }
  return record;
}

DialQzRec* GetWindowDialogRecord(const VWindow& window) {
  saisierec* controller = window.IsNull() ? nullptr : GetWindowFormController(window.GetNativeWindow());
  return controller ? controller->dialogRecord : nullptr;
}

bool ModalDialog(DialQzRec* record, VString& outHit, bool* outCancelled) {
  outHit.Clear();
  saisierec* controller = record ? record->GetController() : nullptr;
  if (!controller || record->ended) {
    if (outCancelled) *outCancelled = true;
    return true;
  }
  controller->finished = controller->cancelled = false;
  struct Pass {
    DialQzRec* record;
    explicit Pass(DialQzRec* r) : record(r) { ++record->modalPasses; }
    ~Pass() { --record->modalPasses; }
  } pass(record);
  // Nothing behind a modal dialog is worked while it waits for its answer, by any road.
  std::unique_ptr<StModalWindow> modal;
  if (record->dialogMode == 1 && !record->GetWindow().IsNull() && record->GetWindow().IsVisible())
    modal = std::make_unique<StModalWindow>(record->GetWindow().GetNativeWindow());
  bool done = false;
  while (!done && !controller->finished) {
    const sLONG hits = record->hitCounter;
    const VWindow window = record->GetWindow();
    const VRect content = window.IsNull() ? VRect() : window.GetContentRect();
    controller->currentObjectName.Clear();
    controller->currentHitObject = nullptr;
    record->GetRun()->Step();
    if (!controller->currentObjectName.IsEmpty() || controller->currentHitObject) {
      ++record->hitCounter;
      outHit = CutHitName(controller->currentObjectName);
    }
    if (controller->finished) ++record->hitCounter;
    const VWindow after = record->GetWindow();
    if (!after.IsNull() && after.GetContentRect() != content) {
      // The window was resized: the caller lays its dialog out again.
      done = true;
      if (outHit.IsEmpty()) outHit = VString("+++");
    } else {
      done = record->hitCounter != hits;
    }
  }
  if (outCancelled) *outCancelled = controller->cancelled;
  return controller->finished;
}

void GotoDialogObject(DialQzRec* record, const VString& variable) {
  saisierec* controller = record ? record->GetController() : nullptr;
  if (!controller || record->ended) return;
  VFormContext* form = controller->GetFormContext();
  if (!form) return;
  for (VObjectRecord* r = form->GetCurrentObjects(); r; r = form->GetNextRecord(r, false)) {
    // Active objects and component areas are found by their variable.
    const VString* name = nullptr;
    if (r->kind == kRecordActive)
      name = &static_cast<const VActiveObjectRecord*>(r)->variableName;
    else if (const auto* area = dynamic_cast<const VComponentAreaRecord*>(r))
      name = &area->variableName;
    if (!name || !name->EqualToString(variable)) continue;
    controller->BeginEventHandling(true);
    const bool moved = controller->SetFocusTo(r, 3);
    controller->LeaveEventHandling(true);
    if (moved) break;
  }
  RefreshDialog(record);
}

void SetDialogPage(DialQzRec* record, sLONG page) {
  if (!record) return;
  saisierec* controller = record->GetController();
  if (record->ended || !controller) {
    record->firstPage = page;
    return;
  }
  controller->RequestPage(page);
  controller->ApplyRequestedPage();
  RefreshDialog(record);
}

sLONG GetDialogPage(DialQzRec* record) {
  saisierec* controller = record ? record->GetController() : nullptr;
  VFormContext* form = controller ? controller->GetFormContext() : nullptr;
  return form ? sWORD(form->GetCurrentPage()) : 0;
}

void SetDialogTimer(DialQzRec* record, sLONG period, uLONG start) {
  saisierec* controller = record ? record->GetController() : nullptr;
  VFormContext* form = controller ? controller->GetFormContext() : nullptr;
  if (!form) return;
  form->SetTimerPeriod(period);
  if (period != 0) form->SetLastTimerTick(start ? start : VSystem::GetCurrentTicks());
}

DialQzRec* BeginDialogChanges(DialQzRec* record) {
  if (record) ++record->changeCounter;
  return record;
}

void EndDialogChanges(DialQzRec* record) {
  if (!record) return;
  --record->changeCounter;
  RefreshDialog(record);
}

void EndNestedDialogChanges(DialQzRec* record) {
  if (!record) return;
  if (record->changeCounter == 1) {
    record->changeCounter = 0;
    RefreshDialog(record);
  } else {
    --record->changeCounter;
  }
}

void RefreshDialog(DialQzRec* record) {
  if (!record || !record->GetRun() || record->ended) return;
  record->GetRun()->AfterStep();
}

void DrawDialogChanges(DialQzRec* record) {
  if (!record || !record->GetRun() || record->ended) return;
  record->GetRun()->DrawChanges();
}

void EndDialog(DialQzRec* record, bool keepWindow) {
  if (!record || record->ended) return;
  if (record->fRun) {
    if (!record->fRun->GetController()->finished) record->fRun->GetController()->DoFormAction(saisierec::kEndCancel);
    if (FindDialogRecordByWindow(record->GetWindow()) == record) UnregisterDialogRecord(record);
    // The form closes now; the run (and so the controller) stays with the record.
    record->fRun->Close(keepWindow);
  }
  record->ended = true;
}

void CloseDialogWindow(DialQzRec* record) {
  if (!record) return;
  EndDialog(record);
  // The window went with the form: a dialog's form always has a window of its own.
}

void CloseDialog(DialQzRec* record, bool) {
  if (!record) return;
  EndDialog(record);
  if (IsDialogRecordRegistered(record)) UnregisterDialogRecord(record);
  delete record;
}

// --- the chain -------------------------------------------------------------------------------

void RegisterDialogRecord(DialQzRec* record, DialogEventCallback callback) {
  if (!record) return;
  record->previous = nullptr;
  record->next = gChainHead;
  if (gChainHead) gChainHead->previous = record;
  gChainHead = record;
  ++gChainStamp;
  record->eventCallback = std::move(callback);
}

void UnregisterDialogRecord(DialQzRec* record) {
  if (!record) return;
  if (record->previous) record->previous->next = record->next;
  if (record->next) record->next->previous = record->previous;
  if (gChainHead == record) gChainHead = record->next;
  ++gChainStamp;
}

bool IsDialogRecordRegistered(const DialQzRec* record) {
  for (DialQzRec* r = gChainHead; r; r = r->next)
    if (r == record) return true;
  return false;
}

DialQzRec* FindDialogRecordByWindow(const VWindow& window) {
  if (window.IsNull()) return nullptr;
  for (DialQzRec* r = gChainHead; r; r = r->next)
    if (r->GetWindow() == window) return r;
  return nullptr;
}

bool CallDialogRecordCallback(DialQzRec* record, VQzEvent* event) {
  return record && record->eventCallback ? record->eventCallback(record, event) : false;
}

void NotifyProcessDialogRecords() {
  // A callback may end other dialogs: the records are taken first, each checked before its call.
  const sLONG process = CurrentProcessNumber();
  std::vector<DialQzRec*> records;
  for (DialQzRec* r = gChainHead; r; r = r->next)
    if (saisierec* controller = r->GetController(); controller && controller->ownerProcess == process)
      records.push_back(r);
  for (DialQzRec* r : records)
    if (IsDialogRecordRegistered(r)) CallDialogRecordCallback(r, nullptr);
}

void IdleProcessDialogRecords() {
  const sLONG process = CurrentProcessNumber();
  const auto idles = [process](DialQzRec* r) {
    saisierec* controller = r->GetController();
    return controller && !r->ended && r->modalPasses == 0 && controller->ownerProcess == process &&
           !controller->finished && controller->stepDepth == 0 && controller->deliveryDepth == 0;
  };
  std::vector<DialQzRec*> records;
  for (DialQzRec* r = gChainHead; r; r = r->next)
    if (idles(r)) records.push_back(r);
  // A turn may end or open dialogs: each record is looked at again when it comes.
  for (DialQzRec* r : records) {
    if (!IsDialogRecordRegistered(r) || !idles(r)) continue;
    IFormDialogObserver* observer = r->GetController()->dialogObserver;
    if (observer) observer->HoldForFormStep(true);
    r->GetController()->IdleStep();
    if (IsDialogRecordRegistered(r)) CallDialogRecordCallback(r, nullptr);
    // The last hold may take the record with it.
    if (observer) observer->HoldForFormStep(false);
  }
}

uLONG GetDialogChainStamp() { return gChainStamp; }

// --- variables by name -------------------------------------------------------------------------

sLONG GetDialogLong(DialQzRec* record, const VString& name) {
  if (!record || !record->GetLanguageContext()) return 0;
  sLONG value = 0;
  VRefPtr<VDataSource_variable> variable = VariableOf(record, name, kConvertToVariableType);
  if (variable->GetLong(&value) == -2) {
    // Not a number: an array answers its selected element.
    if (!IsArrayValueType(variable->GetValueType(nullptr))) return 0;
    VDataSource_array array(variable.Get());
    return array.GetSelectedElement();
  }
  return value;
}

void SetDialogLong(DialQzRec* record, const VString& name, sLONG value) {
  if (!record || !record->GetLanguageContext()) return;
  VRefPtr<VDataSource_variable> variable = VariableOf(record, name, kConvertToVariableType | kForceChange);
  if (IsArrayValueType(variable->GetValueType(nullptr))) {
    VDataSource_array array(variable.Get());
    array.SetSelectedElement(sWORD(value));
  } else {
    variable->SetLong(value);
  }
}

double GetDialogReal(DialQzRec* record, const VString& name) {
  double value = 0;
  if (record && record->GetLanguageContext()) VariableOf(record, name, kConvertToVariableType)->GetReal(&value);
  return value;
}

void SetDialogReal(DialQzRec* record, const VString& name, double value) {
  if (record && record->GetLanguageContext()) VariableOf(record, name, kConvertToVariableType)->SetReal(value);
}

VString GetDialogText(DialQzRec* record, const VString& name) {
  VString text;
  if (!record || !record->GetLanguageContext()) return text;
  VRefPtr<VDataSource_variable> variable = VariableOf(record, name, kConvertToVariableType);
  if (variable->GetString(text) == -2 && IsArrayValueType(variable->GetValueType(nullptr))) {
    // An array answers the text of its selected element.
    VDataSource_array array(variable.Get());
    if (array.GetTextElement(array.GetSelectedElement(), text) != 0) text.Clear();
  }
  return text;
}

void SetDialogText(DialQzRec* record, const VString& name, const VString& value) {
  if (record && record->GetLanguageContext()) VariableOf(record, name, kConvertToVariableType)->SetString(value);
}

void GetDialogDate(DialQzRec* record, const VString& name, DateRecord* outDate) {
  *outDate = DateRecord{};
  if (record && record->GetLanguageContext()) VariableOf(record, name, kConvertToVariableType)->GetDate(outDate);
}

void SetDialogDate(DialQzRec* record, const VString& name, const DateRecord& date) {
  if (record && record->GetLanguageContext()) VariableOf(record, name, kConvertToVariableType)->SetDate(date);
}

sLONG GetDialogTime(DialQzRec* record, const VString& name) {
  sLONG seconds = 0;
  if (record && record->GetLanguageContext()) VariableOf(record, name, kConvertToVariableType)->GetTime(&seconds);
  return seconds;
}

void SetDialogTime(DialQzRec* record, const VString& name, sLONG seconds) {
  if (record && record->GetLanguageContext()) VariableOf(record, name, kConvertToVariableType)->SetTime(seconds);
}

void SetDialogPicture(DialQzRec* record, const VString& name, const VPicture* picture) {
  if (!record || !record->GetLanguageContext()) return;
  VRefPtr<VDataSource_variable> variable = VariableOf(record, name, kConvertToVariableType);
  if (picture)
    variable->SetPicture(*picture);
  else
    variable->ClearPicture();
}

VPicture GetDialogPicture(DialQzRec* record, const VString& name) {
  VPicture picture;
  if (record && record->GetLanguageContext()) VariableOf(record, name, kConvertToVariableType)->GetPicture(picture);
  return picture;
}

std::vector<uBYTE> GetDialogBlob(DialQzRec* record, const VString& name) {
  std::vector<uBYTE> bytes;
  if (!record || !record->GetLanguageContext()) return bytes;
  VRefPtr<VDataSource_variable> variable = VariableOf(record, name, kConvertToVariableType);
  VDataSource_blob blob(variable.Get());
  const sLONG size = blob.GetBlobSize();
  if (size <= 0) return bytes;
  bytes.resize(size_t(size));
  if (blob.ReadBytes(0, bytes.data(), size) != 0) bytes.clear();
  return bytes;
}

void SetDialogBlob(DialQzRec* record, const VString& name, const std::vector<uBYTE>& bytes) {
  if (!record || !record->GetLanguageContext()) return;
  VariableOf(record, name, kConvertToVariableType)->SetBlobData(bytes.data(), sLONG(bytes.size()));
}

sWORD GetDialogVariable(DialQzRec* record, const VString& name, ValueCell* outValue) {
  InitValueCell(VT_UNDEFINED, 0, outValue);
  if (!record || !record->GetLanguageContext()) return kErrNoTarget;
  ValueCell borrowed{};
  const sWORD err = VariableOf(record, name, 0)->GetValue(&borrowed);
  if (err != 0) return err;
  return CopyValueCell(&borrowed, outValue) ? sWORD(0) : sWORD(kErrOutOfMemory);
}

sWORD SetDialogVariable(DialQzRec* record, const VString& name, ValueCell* value, bool typed) {
  if (!record || !record->GetLanguageContext() || !value) return kErrNoTarget;
  // Typed: counted as changed, converted to the variable's kind; else the variable takes the value
  // as it is.
  return VariableOf(record, name, 0)->SetValue(value, typed ? kForceChange | kConvertToVariableType : 0);
}

// --- arrays ----------------------------------------------------------------------------------

namespace {

// The array variable, written back when the returned source goes.
template <class F>
void WithDialogArray(DialQzRec* record, const VString& name, F&& action) {
  if (!record || !record->GetLanguageContext()) return;
  VRefPtr<VDataSource_variable> variable = VariableOf(record, name, kConvertToVariableType);
  VDataSource_array array(variable.Get());
  action(array);
}

bool InArray(VDataSource_array& array, sLONG index) { return index >= 0 && index <= array.GetCount(); }

}  // namespace

sWORD GetDialogArraySelection(DialQzRec* record, const VString& name) {
  sWORD selected = 0;
  WithDialogArray(record, name, [&](VDataSource_array& array) { selected = array.GetSelectedElement(); });
  return selected;
}

// Element N set when the index is valid for the array, else the value appended.
template <class Set, class Append>
void SetOrAppendDialogElement(DialQzRec* record, const VString& name, sLONG index, Set&& set, Append&& append) {
  WithDialogArray(record, name, [&](VDataSource_array& array) {
    if (InArray(array, index))
      set(array);
    else
      append(array);
  });
}

void SetDialogLongElement(DialQzRec* record, const VString& name, sLONG index, sLONG value) {
  SetOrAppendDialogElement(
      record, name, index, [&](VDataSource_array& a) { a.SetLongElement(index, value); },
      [&](VDataSource_array& a) { a.AppendLong(value); });
}

void SetDialogRealElement(DialQzRec* record, const VString& name, sLONG index, double value) {
  SetOrAppendDialogElement(
      record, name, index, [&](VDataSource_array& a) { a.SetRealElement(index, value); },
      [&](VDataSource_array& a) { a.AppendReal(value); });
}

void SetDialogTextElement(DialQzRec* record, const VString& name, sLONG index, const VString& text) {
  SetOrAppendDialogElement(
      record, name, index, [&](VDataSource_array& a) { a.SetTextElement(index, text); },
      [&](VDataSource_array& a) { a.AppendText(text); });
}

void SetDialogPictureElement(DialQzRec* record, const VString& name, sLONG index, const VPicture& picture) {
  ValueCell cell{};
  cell.type = VT_PICTURE;
  cell.u.picture = new VPicture(picture);
  SetOrAppendDialogElement(
      record, name, index, [&](VDataSource_array& a) { a.SetElementCell(index, &cell, 0); },
      [&](VDataSource_array& a) { a.AppendValueCell(&cell); });
  ClearValueCell(&cell);
}

VString GetDialogTextElement(DialQzRec* record, const VString& name, sLONG index) {
  VString text;
  WithDialogArray(record, name, [&](VDataSource_array& array) {
    if (!InArray(array, index) || array.GetTextElement(index, text) != 0) text.Clear();
  });
  return text;
}

void DeleteDialogArrayElements(DialQzRec* record, const VString& name, sLONG position, sLONG count) {
  WithDialogArray(record, name, [&](VDataSource_array& array) { array.DeleteElements(position, sWORD(count)); });
}

void NewDialogArray(DialQzRec* record, const VString& name, uBYTE arrayType, sLONG width) {
  if (!record || !record->GetLanguageContext()) return;
  ValueCell cell{};
  if (arrayType == VT_ARRAY_STRING && (width < 1 || width > 255))
    cell.type = VT_UNDEFINED;
  else
    InitValueCell(arrayType, arrayType == VT_ARRAY_STRING ? width : 0, &cell);
  VariableOf(record, name, 0)->SetValue(&cell, kForceChange);
  ClearValueCell(&cell);
}
