#include "ui/dialogs/VQzDialog.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>

#include "app/base/VQzDialogResponder.h"
#include "app/base/taskuser.h"
#include "database/VQzDatabase.h"
#include "database/VQzDatabase_dialQz.h"
#include "forms/VFormContext.h"
#include "forms/VFormList.h"
#include "forms/input/DialQzRec.h"
#include "forms/input/FormRun.h"
#include "forms/input/InputForms.h"
#include "forms/objects/FormObjectEvents.h"
#include "forms/objects/VFormObject.h"
#include "forms/objects/VFormObjectRef.h"
#include "forms/objects/controls/VFormObject_Control.h"
#include "forms/objects/controls/VFormObject_Plugin.h"
#include "forms/records/VFormRecords.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VDBLanguageRoot.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/values/ValueCell.h"
#include "legacy/toolbox/docking/VPlugInAreaHost.h"
#include "platform/fenestra/VApplication.h"
#include "platform/fundus/VSystem.h"
#include "platform/fundus/VTask.h"
#include "platform/pictor/VPicture.h"
#include "ui/DesignMenus.h"
#include "ui/ExecuteMenuItem.h"
#include "ui/VMenuBarState.h"

using namespace nexa;

namespace {

// A value written in another type becomes the variable's own type; 1 forces the change.
constexpr sLONG kConvert = 4;
constexpr sLONG kConvertAndChange = 5;
constexpr sLONG kBooleanOptions = 12;
// Rounds of a headless dialog whose answers keep being refused before it ends cancelled.
constexpr int kHeadlessRounds = 16;
// Clicks on buttons that keep a headless dialog open, before it ends cancelled (a responder that
// never ends it).
constexpr int kHeadlessClicks = 1000;
// A hit names its object by at most this many characters, as the modal loop reports it.
constexpr sLONG kDialogHitNameLength = 31;

void (*gActivationHook)(VQzDialog*) = nullptr;

std::set<VQzDialog*>& LiveDialogs() {
  static std::set<VQzDialog*> dialogs;
  return dialogs;
}

VRefPtr<VDataSource_variable> Variable(VDBLanguageContext* context, const VString& name, sLONG kind, sLONG options) {
  return VRefPtr<VDataSource_variable>::Adopt(new VDataSource_variable(context, uint8_t(kind), name, options));
}

VActiveObjectRecord* ActiveOf(VObjectRecord* r) {
  return r && r->kind == kRecordActive ? static_cast<VActiveObjectRecord*>(r) : nullptr;
}

// Push buttons (plain, default, invisible, highlight): a headless answer may name them.
bool IsPushButton(const VActiveObjectRecord* active) {
  const auto kind = active->controlKind;
  return !active->IsField() && (kind == 2 || kind == 7 || kind == 8 || kind == 28);
}

}  // namespace

QzDialogWindowPlacement MapDialogType(sLONG type, bool resizable, sLONG pendingKind, sLONG options) {
  const bool pendingFour = pendingKind == 4;
  QzDialogWindowPlacement p;
  p.options = options;
  switch (type) {
    case 0:
      p = {0, pendingFour ? 0 : 8, pendingFour ? options : options + 4};
      break;
    case 1:
      p = {1, resizable ? 0 : 5, options};
      break;
    case 2:
      p = {2, resizable ? 1990 : 1984, options + 4};
      break;
    case 3:
      p = {0, pendingFour ? 0 : 4, pendingFour ? options : options + 4};
      break;
    case 4:
      p = {2, 1984, options};
      break;
    case 5:
      p = {3, 2, options};
      break;
    default:
      break;
  }
  return p;
}

// --- creation --------------------------------------------------------------------------------

VFormInfo* FindDialogForm(VQzDatabase* database, const VString& name, bool skipHost) {
  if (!database) return nullptr;
  if (!skipHost)
    if (VFormList* forms = database->GetProjectFormList())
      if (VFormInfo* info = forms->NewFormInfoByName(name)) return info;
  for (sLONG n = 1; n <= database->CountSubDatabases(); ++n)
    if (VQzDatabase* sub = database->GetSubDatabase(n))
      if (VFormList* forms = sub->GetProjectFormList())
        if (VFormInfo* info = forms->NewFormInfoByName(name)) return info;
  return nullptr;
}

VQzDialog* NewDialogFromFormInContext(VQzDatabase* database, VDBLanguageContext* context, const VString& name,
                                      IQzDialogDelegate* delegate, bool skipHost) {
  VFormInfo* info = FindDialogForm(database, name, skipHost);
  if (!info) return nullptr;
  VQzDatabase* formDatabase = info->GetDatabase() ? info->GetDatabase() : database;
  VString formName = info->GetName();
  info->Release();
  if (!context) {
    // The form's variables live in the calling process.
    taskuser* user = GetCurrentTaskUser();
    context = user ? user->GetLanguageContext() : nullptr;
  }
  DialQzRec* record = NewDialogRecord(formDatabase, context);
  auto dialog = new VQzDialog(record, delegate, formName);
  // The form loads now, its window kept hidden until it opens: callers set its objects first.
  OpenDialogByName(formName, 1, record, true);
  if (record->ended || !record->GetController()) {
    dialog->fDelegate = nullptr;
    dialog->Release();
    return nullptr;
  }
  // From here on the dialog hears the form (its first showing comes with the window's opening).
  record->observer = dialog;
  record->GetController()->dialogObserver = dialog;
  if (delegate) delegate->DialogCreated(dialog);
  return dialog;
}

VQzDialog* NewDialogFromForm(VQzDatabase* database, const VString& name, IQzDialogDelegate* delegate, bool skipHost) {
  return NewDialogFromFormInContext(database, nullptr, name, delegate, skipHost);
}

VQzDialog* NewDialogFromFormOfContext(VDBLanguageContext* context, const VString& name, IQzDialogDelegate* delegate,
                                      bool skipHost) {
  if (!context || !context->GetRoot()) return nullptr;
  auto* database = dynamic_cast<VQzDatabase*>(context->GetRoot()->GetDatabase());
  return NewDialogFromFormInContext(database, context, name, delegate, skipHost);
}

VQzDialog::VQzDialog(DialQzRec* record, IQzDialogDelegate* delegate, const VString& formName)
    : fRecord(record), fDelegate(delegate), fFormName(formName) {
  fRecord->owner = this;
  LiveDialogs().insert(this);
}

VQzDialog::~VQzDialog() {
  LiveDialogs().erase(this);
  if (fRecord) {
    // The form may still run: it ends without telling a dialog that is going away.
    fRecord->observer = nullptr;
    if (saisierec* controller = fRecord->GetController()) controller->dialogObserver = nullptr;
    if (IsDialogRecordRegistered(fRecord)) UnregisterDialogRecord(fRecord);
    CloseDialog(fRecord, true);
    fRecord = nullptr;
  }
  IQzDialogDelegate* delegate = fDelegate;
  fDelegate = nullptr;
  if (delegate) delegate->DialogDestroyed(this);
}

// --- opening ---------------------------------------------------------------------------------

bool VQzDialog::OpenWindow(sLONG type, sLONG options) { return OpenWindowWithPlacement(type, VWindow(), options); }

bool VQzDialog::OpenWindowOver(sLONG type, const VWindow& parent, sLONG options) {
  return OpenWindowWithPlacement(type, parent, options);
}

bool VQzDialog::OpenWindowWithPlacement(sLONG type, const VWindow& parent, sLONG options) {
  bool resizable = true;
  if (saisierec* controller = GetFormController()) {
    sLONG low = 0, high = 0;
    resizable = controller->GetWidthLimits(&low, &high) || controller->GetHeightLimits(&low, &high);
  }
  return DoOpenWindow(parent, MapDialogType(type, resizable, 0, options));
}

bool VQzDialog::DoOpenWindow(const VWindow& parent, const QzDialogWindowPlacement& placement) {
  if (!fRecord) return false;
  if (!fOpened) {
    fOpened = true;
    fPlacement = placement;
    fParentWindow = parent;
    SetResult(false, false);
    if (!GetWindow().IsNull() && !IsDialogRecordRegistered(fRecord)) {
      // The open window keeps the dialog alive until it closes.
      Retain();
      fRegistered = true;
      RegisterDialogRecord(fRecord, [](DialQzRec* record, VQzEvent* event) {
        auto* dialog = static_cast<VQzDialog*>(record->owner);
        return dialog ? dialog->AfterModelessEvent(event) : false;
      });
    }
    if (fDelegate && !GetWindow().IsNull()) fDelegate->PageShown(this, 0);
    if (fDelegate) fDelegate->DialogOpened(this);
  }
  VWindow window = GetWindow();
  if (window.IsNull()) return false;
  RefreshIfChanged();
  window.Show();
  window.Raise();
  return true;
}

bool VQzDialog::OpenInWindow(const VWindow& host) {
  if (!fRecord || host.IsNull() || fOpened) return false;
  fOpened = true;
  fHostWindow = fParentWindow = host;
  SetResult(false, false);
  // The host keeps the dialog alive while it shows it.
  Retain();
  if (fDelegate) {
    fDelegate->PageShown(this, 0);
    fDelegate->DialogOpened(this);
  }
  RefreshIfChanged();
  return true;
}

void VQzDialog::CloseDialogOfWindow(const VWindow& window) {
  if (window.IsNull()) return;
  for (VQzDialog* dialog : LiveDialogs())
    if (dialog->fHostWindow == window) {
      dialog->fHostWindow = VWindow();
      dialog->Close();
      dialog->Release();
      return;
    }
  VQzDialog* dialog = GetDialogOfWindow(window);
  CloseAndReleaseDialog(&dialog);
}

// --- result ----------------------------------------------------------------------------------

bool VQzDialog::IsFinished() const {
  saisierec* controller = GetFormController();
  return controller ? controller->finished : fFinished;
}

bool VQzDialog::CancelledFlag() const {
  saisierec* controller = GetFormController();
  return controller ? controller->cancelled : fCancelled;
}

void VQzDialog::SetResult(bool finished, bool cancelled) {
  fFinished = finished;
  fCancelled = cancelled;
  if (saisierec* controller = GetFormController()) {
    controller->finished = finished;
    controller->cancelled = cancelled;
    controller->endType = finished ? (cancelled ? saisierec::kEndCancel : saisierec::kEndAccept) : 0;
  }
}

void VQzDialog::Accept() { SetResult(true, false); }
void VQzDialog::Cancel() { SetResult(true, true); }
void VQzDialog::ResetResult() { SetResult(false, false); }

bool VQzDialog::ConfirmClose() {
  if (!fDelegate) return true;
  // A delegate that answers with an alert runs events: they must not ask it again meanwhile.
  const bool nested = fClosing;
  fClosing = true;
  const bool answer = CancelledFlag() ? fDelegate->CanCancel(this) : fDelegate->CanAccept(this);
  fClosing = nested;
  RefreshIfChanged();
  if (!answer) ResetResult();
  return answer;
}

// --- running ---------------------------------------------------------------------------------

void VQzDialog::RunModalLoop() {
  if (fInModalLoop || IsFinished() || !fRecord) return;
  if (!IsFormUserPresent() || GetWindow().IsNull()) {
    RunHeadless();
    return;
  }
  Retain();
  // The process's menus and the windows behind wait while the dialog is up.
  StMenuBarState menus(true);
  StModalWindow modal(GetWindow().GetNativeWindow());
  do {
    fInModalLoop = true;
    bool finished = false;
    while (!finished) {
      VString hit;
      bool cancelled = false;
      finished = ModalDialog(fRecord, hit, &cancelled);
      if (finished && cancelled) SetResult(true, true);
      if ((!hit.IsEmpty() && !hit.EqualToString(VString("+++"))) || (finished && cancelled)) ReportHit(hit);
      // A delegate that accepted or cancelled on the click ends the loop: the next step would
      // start the form over and lose its answer.
      if (fFinished) finished = true;
    }
    fInModalLoop = false;
    ConfirmClose();
  } while (!IsFinished());
  Release();
}

void VQzDialog::RunModalStep() {
  if (fInModalLoop || IsFinished() || !fRecord) return;
  if (!IsFormUserPresent()) {
    RunHeadless();
    return;
  }
  fInModalLoop = true;
  VString hit;
  bool cancelled = false;
  const bool finished = ModalDialog(fRecord, hit, &cancelled);
  fInModalLoop = false;
  if (!hit.IsEmpty() && !hit.EqualToString(VString("+++"))) ReportHit(hit);
  if (finished) ConfirmClose();
}

void VQzDialog::RunEventsOnce() {
  if (VTask* task = VTask::GetCurrent(); task && task->HasPendingMessages()) task->ExecuteMessages();
  if (fInModalLoop || IsFinished() || !fRecord || fRecord->ended) return;
  saisierec* controller = GetFormController();
  FormRun* run = fRecord->GetRun();
  // A form already in its event handling is left alone: this pass came from one of its methods.
  if (!controller || !run || controller->stepDepth > 0) return;
  if (!IsFormUserPresent()) {
    RunHeadless();
    return;
  }
  Retain();
  fInModalLoop = true;
  controller->currentObjectName.Clear();
  controller->currentHitObject = nullptr;
  run->Step();
  fInModalLoop = false;
  VString hit = controller->currentObjectName;
  if (hit.GetLength() > kDialogHitNameLength) hit.Truncate(kDialogHitNameLength);
  if (!hit.IsEmpty()) ReportHit(hit);
  if (IsFinished()) ConfirmClose();
  Release();
}

void VQzDialog::ReportHit(const VString& hit) {
  if (fRecord) ++fRecord->hitCounter;
  if (!fDelegate) return;
  sLONG number = 0;
  if (saisierec* controller = GetFormController(); controller && controller->GetFormContext() && !hit.IsEmpty()) {
    sLONG n = 0;
    for (VFormObjectIterator i(controller->GetFormContext()); i.GetCurrent(); i.Next()) {
      ++n;
      VActiveObjectRecord* active = ActiveOf(i.GetCurrent());
      if (i.GetCurrent()->name.EqualToString(hit) || (active && active->variableName.EqualToString(hit))) {
        number = n;
        break;
      }
    }
  }
  fDelegate->ObjectClicked(this, number, hit);
  RefreshIfChanged();
}

void VQzDialog::RunHeadless() {
  saisierec* controller = GetFormController();
  VFormContext* form = controller ? controller->GetFormContext() : nullptr;
  for (int round = 0, clicks = 0; round < kHeadlessRounds && clicks < kHeadlessClicks; ++round) {
    QzDialogRequest request;
    request.form = fFormName.ToUTF8();
    std::map<std::string, sLONG> actions;
    if (form) {
      for (VFormObjectIterator i(form); i.GetCurrent(); i.Next()) {
        VActiveObjectRecord* active = ActiveOf(i.GetCurrent());
        if (!active || active->variableName.IsEmpty()) continue;
        const std::string variable = active->variableName.ToUTF8();
        if (active->actionCode == saisierec::kEndCancel || active->actionCode == saisierec::kEndAccept ||
            IsPushButton(active)) {
          request.choices.push_back(variable);
          actions[variable] = active->actionCode;
          if (active->actionCode == saisierec::kEndCancel && request.defaultChoice.empty())
            request.defaultChoice = variable;
        } else {
          request.texts.emplace_back(variable, ShownText(active->variableName));
        }
      }
    }
    const QzDialogAnswer answer = RunHeadlessDialog(request);
    for (const auto& [name, value] : answer.values) SetVariableFromText(VString(name.c_str()), value);
    const auto action = actions.find(answer.hit);
    const bool cancelled = answer.cancelled || answer.hit.empty() ||
                           (action != actions.end() && action->second == saisierec::kEndCancel);
    if (!cancelled && action != actions.end() && action->second == 0) {
      // A button that runs something without ending the form: the form stays, as for a click.
      ReportHit(VString(answer.hit.c_str()));
      if (IsFinished()) {
        if (ConfirmClose()) return;
      } else {
        --round;  // no end was refused
        ++clicks;
      }
      continue;
    }
    SetResult(true, cancelled);
    ReportHit(VString(answer.hit.c_str()));
    if (ConfirmClose()) return;
  }
  // Answers that keep being refused: the dialog ends cancelled.
  SetResult(true, true);
}

// --- closing ---------------------------------------------------------------------------------

void VQzDialog::Close(bool keepWindow) {
  if (!fRecord || fInModalLoop || fRecord->ended) return;
  Retain();
  saisierec* controller = GetFormController();
  if (controller && !keepWindow && fPlacement.windowClass != 3 && fSaveGeometry) controller->SaveFormGeometry(false);
  if (fDelegate) fDelegate->DialogClosing(this);
  const bool registered = fRegistered && IsDialogRecordRegistered(fRecord);
  if (registered) UnregisterDialogRecord(fRecord);
  // The result as it stands: ending the form must not turn a plain close into a cancel.
  const bool cancelled = IsCancelled();
  EndDialog(fRecord, keepWindow);
  fFinished = true;
  fCancelled = cancelled;
  if (fDelegate) {
    if (cancelled)
      fDelegate->DialogCancelled(this);
    else
      fDelegate->DialogAccepted(this);
    fDelegate->DialogClosed(this);
  }
  if (registered) {
    fRegistered = false;
    Release();
  }
  Release();
}

void VQzDialog::CloseAndReleaseDialog(VQzDialog** holder, bool keepWindow) {
  if (!holder || !*holder) return;
  VQzDialog* dialog = *holder;
  *holder = nullptr;
  dialog->Close(keepWindow);
  dialog->Release();
}

// --- events ----------------------------------------------------------------------------------

bool VQzDialog::AfterModelessEvent(VQzEvent* event) {
  if (!fRecord || fInModalLoop) return false;
  Retain();
  // A dialog left open has no loop of its own whose step would draw what its window's events
  // changed (the text typed into an entry): drawn here.
  if (fVariablesChanged)
    RefreshIfChanged();
  else
    DrawDialogChanges(fRecord);
  // A copy: the owner may close the dialog and drop its hook while it runs.
  const ModelessEventHook hook = fModelessHook;
  const bool ownerEnds = hook && hook(event);
  if (!ownerEnds && IsFinished() && !fClosing && !fRecord->ended) {
    fClosing = true;
    const bool confirmed = ConfirmClose();
    fClosing = false;
    if (confirmed) Close(false);
  }
  Release();
  return false;
}

bool VQzDialog::HandleMenuSelection(sLONG menuItemCode, bool skipStandard) {
  const auto menu = sWORD(menuItemCode >> 16);
  const auto item = sWORD(menuItemCode & 0xFFFF);
  bool handled = fDelegate && fDelegate->HandleMenuSelection(this, menu, item);
  if (!handled && !skipStandard) handled = PostMenuCommand(menuItemCode);
  RefreshIfChanged();
  return handled;
}

bool VQzDialog::FormMenuChoice(sLONG choice) {
  // Kept while the delegate runs the choice: it may close the dialog.
  Retain();
  const bool handled = HandleMenuSelection(choice, true);
  Release();
  return handled;
}

bool VQzDialog::FormCommand(uLONG code, sLONG value1, sLONG value2) {
  if (!fDelegate) return false;
  Retain();
  const bool handled = fDelegate->HandleCommand(this, code, value1, value2);
  RefreshIfChanged();
  Release();
  return handled;
}

bool VQzDialog::FormEditCommand(uLONG code, VObjectRecord* focus) {
  if (!fDelegate) return false;
  VFormObject* object = focus ? dynamic_cast<VFormObject*>(focus->object) : nullptr;
  Retain();
  bool handled = false;
  switch (code) {
    case kFormEditCut: handled = fDelegate->DoCut(this, object); break;
    case kFormEditPaste: handled = fDelegate->DoPaste(this, object); break;
    case kFormEditClear: handled = fDelegate->DoClear(this, object); break;
    default: break;
  }
  RefreshIfChanged();
  Release();
  return handled;
}

void VQzDialog::SetActivationHook(void (*hook)(VQzDialog*)) { gActivationHook = hook; }

bool VQzDialog::AllowsFormCloseBox() { return fDelegate && fDelegate->WantsCloseBoxEvent(this); }

void VQzDialog::FormEventDelivered(sLONG code, VObjectRecord* record) {
  if (code == kFormEventActivate && gActivationHook) gActivationHook(this);
  if (!fDelegate) return;
  VFormObject* object = record ? dynamic_cast<VFormObject*>(record->object) : nullptr;
  switch (code) {
    case kFormEventClick:
    case kFormEventDoubleClick:
    case 38:
      fDelegate->HandleMouseEvent(this, object, nullptr);
      break;
    case kFormEventOutsideCall:
      fDelegate->CallEvent(this);
      break;
    case kFormEventActivate:
      fDelegate->FormActivated(this);
      break;
    case kFormEventDeactivate:
      fDelegate->FormDeactivated(this);
      break;
    case kFormEventLosingFocus:
      fDelegate->ObjectLosingFocus(this, object);
      break;
    case kFormEventGettingFocus:
      fDelegate->ObjectGettingFocus(this, object);
      break;
    case kFormEventDrop:
      fDelegate->ObjectDrop(this, object, nullptr);
      break;
    case kFormEventDataChange:
      fDelegate->ObjectDataChanged(this, object);
      break;
    case kFormEventDragOver:
      fDelegate->ObjectDragOver(this, object, nullptr);
      break;
    case kFormEventMouseEnter:
      fDelegate->ObjectMouseEntered(this, object);
      break;
    case 39:
      fDelegate->ObjectLongClicked(this, object);
      break;
    case kFormEventCloseBox:
      fDelegate->CloseBoxClicked(this);
      break;
    case kFormEventTimer:
      fDelegate->TimerEvent(this);
      break;
    case kFormEventResize:
      fDelegate->FormResized(this);
      break;
    case kFormEventSelectionChange:
      fDelegate->ObjectSelectionChanged(this, object);
      break;
    case 43:
      fDelegate->ObjectEvent43(this, object);
      break;
    case 44:
      fDelegate->ObjectEvent44(this, object);
      break;
    case kFormEventAfterEdit:
      fDelegate->ObjectEvent45(this, object);
      break;
    case kFormEventBeginDrag:
      fDelegate->ObjectBeginDrag(this, object, nullptr);
      break;
    default:
      break;
  }
  RefreshIfChanged();
}

void VQzDialog::FormPageShown(sLONG page) {
  if (fDelegate) fDelegate->PageShown(this, page);
}

void VQzDialog::FormPageHiding(sLONG page) {
  if (fDelegate) fDelegate->PageHiding(this, page);
}

void VQzDialog::FormIdleTurn() { RunIdleTick(); }

// --- timers ----------------------------------------------------------------------------------

void VQzDialog::SetTimer(sLONG period, uLONG startTick) { SetDialogTimer(fRecord, period, startTick); }

sLONG VQzDialog::SetTickPeriod(sLONG period) {
  const sLONG previous = fTickPeriod;
  fTickPeriod = period;
  if (period != 0) fLastTick = VSystem::GetCurrentTicks();
  return previous;
}

bool QzIsTickDue(sLONG period, uLONG last, uLONG now) {
  if (period == 0) return false;
  if (period == -1) return true;
  const uLONG distance = now > last ? now - last : last - now;
  return sLONG8(period) < sLONG8(distance);
}

bool VQzDialog::IsTickDue(uLONG now) const { return QzIsTickDue(fTickPeriod, fLastTick, now); }

bool VQzDialog::RunIdleTick() {
  const uLONG now = VSystem::GetCurrentTicks();
  if (!IsTickDue(now)) return false;
  fLastTick = now;
  // The delegate's turn may switch pages and let this dialog go: it stays whole to the end.
  VRefPtr<VQzDialog> hold(this);
  if (fDelegate) fDelegate->Idle(this);
  RefreshIfChanged();
  return true;
}

void VQzDialog::PostCallEvent() {
  if (saisierec* controller = GetFormController()) controller->outsideCalls = 1;
}

void VQzDialog::PostCallEventNoCommit() {
  if (saisierec* controller = GetFormController()) controller->outsideCalls = 2;
}

bool VQzDialog::RunFormEventMethods(sLONG code) {
  saisierec* controller = GetFormController();
  VFormContext* form = controller ? controller->GetFormContext() : nullptr;
  if (!form || form->IsClosing() || fRecord->ended) return false;
  // The methods may close the dialog: it stays whole to the end.
  VRefPtr<VQzDialog> hold(this);
  ++controller->deliveryDepth;
  form->BroadcastEvent(code);
  if (GetFormController() == controller) --controller->deliveryDepth;
  RefreshIfChanged();
  return true;
}

// --- variables -------------------------------------------------------------------------------

sLONG VQzDialog::GetLongVariable(const VString& name, sLONG kind) {
  sLONG value = 0;
  if (VDBLanguageContext* context = GetLanguageContext()) Variable(context, name, kind, kConvert)->GetLong(&value);
  return value;
}

void VQzDialog::SetLongVariable(const VString& name, sLONG value, sLONG kind) {
  if (VDBLanguageContext* context = GetLanguageContext()) Variable(context, name, kind, kConvertAndChange)->SetLong(value);
  fVariablesChanged = true;
}

double VQzDialog::GetRealVariable(const VString& name, sLONG kind) {
  double value = 0;
  if (VDBLanguageContext* context = GetLanguageContext()) Variable(context, name, kind, kConvert)->GetReal(&value);
  return value;
}

void VQzDialog::SetRealVariable(const VString& name, double value, sLONG kind) {
  if (VDBLanguageContext* context = GetLanguageContext()) Variable(context, name, kind, kConvertAndChange)->SetReal(value);
  fVariablesChanged = true;
}

void VQzDialog::GetTextVariable(const VString& name, VString& out, sLONG kind) {
  out.Clear();
  if (VDBLanguageContext* context = GetLanguageContext()) Variable(context, name, kind, kConvert)->GetString(out);
}

void VQzDialog::SetTextVariable(const VString& name, const VString& value, sLONG kind) {
  if (VDBLanguageContext* context = GetLanguageContext()) Variable(context, name, kind, kConvert)->SetString(value);
  fVariablesChanged = true;
}

bool VQzDialog::GetBooleanVariable(const VString& name, sLONG kind) {
  bool value = false;
  if (VDBLanguageContext* context = GetLanguageContext())
    Variable(context, name, kind, kBooleanOptions)->GetBoolean(&value);
  return value;
}

void VQzDialog::SetBooleanVariable(const VString& name, bool value, sLONG kind) {
  if (VDBLanguageContext* context = GetLanguageContext())
    Variable(context, name, kind, kBooleanOptions)->SetBoolean(value);
  fVariablesChanged = true;
}

void VQzDialog::GetPictureVariable(const VString& name, VPicture& out, sLONG kind) {
  if (VDBLanguageContext* context = GetLanguageContext()) Variable(context, name, kind, kConvert)->GetPicture(out);
}

void VQzDialog::SetPictureVariable(const VString& name, const VPicture& value, sLONG kind) {
  if (VDBLanguageContext* context = GetLanguageContext()) Variable(context, name, kind, kConvert)->SetPicture(value);
  fVariablesChanged = true;
}

VString VQzDialog::ShownText(const VString& name) {
  VString text;
  VDBLanguageContext* context = GetLanguageContext();
  if (!context) return text;
  VRefPtr<VDataSource_variable> variable = Variable(context, name, 1, kConvert);
  const uint8_t type = variable->GetValueType(nullptr);
  if (type == VT_LONGINT || type == VT_INTEGER || type == VT_LONG8 || type == VT_REAL) {
    // Numbers as a user reads them in the form: whole ones without decimals.
    double value = 0;
    variable->GetReal(&value);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    text = VString(buffer);
  } else {
    variable->GetString(text);
  }
  return text;
}

void VQzDialog::SetVariableFromText(const VString& name, const VString& text) {
  VDBLanguageContext* context = GetLanguageContext();
  if (!context) return;
  VRefPtr<VDataSource_variable> variable = Variable(context, name, 1, kConvertAndChange);
  const uint8_t type = variable->GetValueType(nullptr);
  if (type == VT_STRING || type == VT_TEXT || type == VT_UNITEXT || type == VT_FIXED_STRING || type == VT_UNDEFINED)
    variable->SetString(text);
  else
    variable->SetReal(std::strtod(text.ToUTF8().c_str(), nullptr));
  fVariablesChanged = true;
}

// --- objects ---------------------------------------------------------------------------------

template <class F>
void VQzDialog::ForEachObject(const VString& name, bool byVariable, F&& action) {
  saisierec* controller = GetFormController();
  VFormContext* form = controller ? controller->GetFormContext() : nullptr;
  if (!form) return;
  auto pattern = VRefPtr<VFormObjectRef>::Adopt(new VFormObjectRef(name));
  for (VFormObjectIterator i(form); i.GetCurrent(); i.Next()) {
    VObjectRecord* r = i.GetCurrent();
    if (byVariable) {
      VActiveObjectRecord* active = ActiveOf(r);
      if (!active || !active->variableName.EqualToString(name)) continue;
    } else if (!pattern->MatchesName(r->name)) {
      continue;
    }
    if (auto* object = dynamic_cast<VFormObject*>(r->object))
      if (!action(object)) return;
  }
}

void VQzDialog::SetObjectEnabled(const VString& name, bool byVariable, bool enabled) {
  ForEachObject(name, byVariable, [&](VFormObject* object) {
    object->SetEnabled(enabled);
    object->MarkForRedraw(true);
    return true;
  });
  fVariablesChanged = true;
}

bool VQzDialog::IsObjectEnabled(const VString& name, bool byVariable) {
  bool enabled = false;
  ForEachObject(name, byVariable, [&](VFormObject* object) {
    enabled = object->IsEnabled();
    return false;
  });
  return enabled;
}

void VQzDialog::SetObjectVisible(const VString& name, bool byVariable, bool visible) {
  ForEachObject(name, byVariable, [&](VFormObject* object) {
    object->SetHidden(!visible, true);
    return true;
  });
  fVariablesChanged = true;
}

bool VQzDialog::IsObjectVisible(const VString& name, bool byVariable) {
  bool visible = false;
  ForEachObject(name, byVariable, [&](VFormObject* object) {
    visible = !object->IsHidden();
    return false;
  });
  return visible;
}

void VQzDialog::SetObjectTitle(const VString& name, bool byVariable, const VString& title) {
  ForEachObject(name, byVariable, [&](VFormObject* object) {
    object->SetTitle(title, 0);
    object->MarkForRedraw(true);
    return true;
  });
  fVariablesChanged = true;
}

void VQzDialog::SetObjectTip(const VString& name, const VString& tip) {
  ForEachObject(name, false, [&](VFormObject* object) {
    if (dynamic_cast<VFormObject_Control*>(object)) object->SetHelpTip(tip, 0);
    return true;
  });
}

bool VQzDialog::SetObjectValue(const VString& name, sLONG value) {
  constexpr sLONG kNameLimit = 31;
  const VString named = name.GetLength() > kNameLimit ? name.GetSubString(1, kNameLimit) : name;
  bool changed = false;
  ForEachObject(named, false, [&](VFormObject* object) {
    auto* control = dynamic_cast<VFormObject_Control*>(object);
    if (!control) return true;
    const double before = control->GetControlValue();
    if (control->SetLongValue(value) == 0 && control->GetControlValue() != before) {
      changed = true;
      fVariablesChanged = true;
      object->MarkForRedraw(true);
    }
    return false;
  });
  return changed;
}

void VQzDialog::GetObjectTitle(const VString& name, bool byVariable, VString& out) {
  out.Clear();
  ForEachObject(name, byVariable, [&](VFormObject* object) {
    object->GetTitle(out);
    return false;
  });
}

VFormObject* VQzDialog::FindObject(const VString& name) {
  VFormObject* found = nullptr;
  ForEachObject(name, false, [&](VFormObject* object) {
    found = object;
    return false;
  });
  return found;
}

void VQzDialog::InstallAreaViews(const VString& name) {
  ForEachObject(name, false, [&](VFormObject* object) {
    auto* area = dynamic_cast<VFormObject_Plugin*>(object);
    if (!area || area->HasAreaHandler()) return true;
    // The dialog outlives its form's areas: they end with the form, before the dialog goes.
    area->SetAreaHandler([this, name, area](void* const parameters[7]) {
      oldbox::VPlugInAreaHost::HandleAreaCommand(
          parameters,
          [this, name](oldbox::VAreaRecord& record) {
            return fDelegate ? fDelegate->CreateAreaView(this, name, &record) : nullptr;
          },
          [area] { area->Invalidate(true, false); },
          [this](sLONG& x, sLONG& y) {
            const VWindow window = GetWindow();
            if (window.IsNull()) return;
            const VRect on = window.GetBounds();
            x = sLONG(on.GetX());
            y = sLONG(on.GetY());
          });
    });
    const sLONG page = area->GetPage();
    if (page == 0 || page == GetCurrentPage()) {
      area->Attach(page);
      area->Invalidate(true, false);
    }
    return true;
  });
}

void VQzDialog::GotoObject(const VString& variable) { GotoDialogObject(fRecord, variable); }
void VQzDialog::GotoPage(sLONG page) { SetDialogPage(fRecord, page); }
sLONG VQzDialog::GetCurrentPage() { return GetDialogPage(fRecord); }

// --- window ----------------------------------------------------------------------------------

VWindow VQzDialog::GetWindow() const { return fRecord ? fRecord->GetWindow() : VWindow(); }
VDBLanguageContext* VQzDialog::GetLanguageContext() const { return fRecord ? fRecord->GetLanguageContext() : nullptr; }
saisierec* VQzDialog::GetFormController() const { return fRecord ? fRecord->GetController() : nullptr; }

bool VQzDialog::BringToFront() {
  VWindow window = GetWindow();
  if (window.IsNull()) return false;
  window.Show();
  window.Raise();
  return true;
}

bool VQzDialog::HideWindow() {
  VWindow window = GetWindow();
  if (window.IsNull()) return false;
  if (saisierec* controller = GetFormController()) controller->SetTrackingObject(nullptr);
  window.Hide();
  return true;
}

bool VQzDialog::ShowWindow() {
  VWindow window = GetWindow();
  if (window.IsNull()) return false;
  window.Show();
  return true;
}

bool VQzDialog::IsVisible() const {
  VWindow window = GetWindow();
  return !window.IsNull() && window.IsVisible();
}

void VQzDialog::SetTitle(const VString& title) {
  VWindow window = GetWindow();
  if (!window.IsNull()) window.SetTitle(title);
}

void VQzDialog::GetTitle(VString& out) const {
  VWindow window = GetWindow();
  out = window.IsNull() ? VString() : window.GetTitle();
}

void VQzDialog::RefreshIfChanged() {
  if (!fVariablesChanged) return;
  fVariablesChanged = false;
  if (saisierec* controller = GetFormController(); controller && controller->GetFormContext()) {
    // The objects take the variables' values as they are now (those that keep a copy of the value,
    // such as pictures, load it again) and are drawn again.
    for (VFormObjectIterator i(controller->GetFormContext()); i.GetCurrent(); i.Next())
      if (auto* object = dynamic_cast<VFormObject*>(i.GetCurrent()->object)) {
        object->Update(true);
        object->MarkForRedraw(true);
      }
  }
  RefreshDialog(fRecord);
}

VQzDialog* VQzDialog::GetDialogOfWindow(const VWindow& window) {
  DialQzRec* record = FindDialogRecordByWindow(window);
  auto* dialog = record ? static_cast<VQzDialog*>(record->owner) : nullptr;
  if (!dialog || !LiveDialogs().count(dialog)) return nullptr;
  dialog->Retain();
  return dialog;
}

VQzDialog* VQzDialog::FindDialogByWindowTag(uLONG tag) {
  for (VQzDialog* dialog : LiveDialogs())
    if (dialog->fWindowTag == tag && dialog->fRegistered && !dialog->GetWindow().IsNull()) {
      dialog->Retain();
      return dialog;
    }
  return nullptr;
}

// --- external areas --------------------------------------------------------------------------

namespace {

struct AreaMap {
  std::map<sLONG, std::unique_ptr<IQzDialogAreaHandler>> handlers;
  sLONG counter = 0;
};

AreaMap& Areas() {
  static AreaMap areas;
  return areas;
}

constexpr sLONG kAreaIdentifierBase = 0x18000000;
constexpr sLONG kAreaRefused = -2;

}  // namespace

sLONG NextDialogAreaIdentifier() {
  AreaMap& areas = Areas();
  // Every identifier in use: refused rather than searching forever.
  for (int tries = 0; tries < 4095; ++tries) {
    areas.counter = (areas.counter + 1) % 4096;
    if (areas.counter == 0) areas.counter = 1;
    const sLONG identifier = kAreaIdentifierBase + areas.counter;
    if (!areas.handlers.count(identifier)) return identifier;
  }
  return kAreaRefused;
}

size_t CountDialogAreaHandlers() { return Areas().handlers.size(); }

void DialogAreaCallback(VQzDialog* dialog, sLONG* areaData, const VString& areaName, sLONG areaValue, sWORD callCode) {
  if (!areaData) return;
  QzDialogAreaCall call;
  call.code = callCode;
  call.value = areaValue;
  call.name = areaName;
  call.data = areaData;
  AreaMap& areas = Areas();
  if (callCode == 16 || callCode == 602) {
    IQzDialogDelegate* delegate = dialog ? dialog->GetDelegate() : nullptr;
    const sLONG identifier = delegate ? NextDialogAreaIdentifier() : kAreaRefused;
    *areaData = identifier;
    if (identifier == kAreaRefused) return;
    if (!delegate->CreateAreaHandler(dialog, areaName, &call) || !call.handler) {
      delete call.handler;
      *areaData = kAreaRefused;
      return;
    }
    // The handler lives in the map; the area's data word only names it.
    *areaData = identifier;
    IQzDialogAreaHandler* handler = call.handler;
    areas.handlers[identifier].reset(handler);
    handler->AreaEvent(call);
    return;
  }
  const auto found = areas.handlers.find(*areaData);
  if (found == areas.handlers.end()) return;
  call.handler = found->second.get();
  call.handler->AreaEvent(call);
  if (callCode == 17) areas.handlers.erase(*areaData);
}

int RunProgramDialogForm(const VString& form, const VString& title, IQzDialogDelegate& delegate) {
  VQzDatabase* dialogs = GetDialogDatabase();
  if (!IsFormUserPresent() || !dialogs) return -1;
  // Asked while the database opens, before the process has a language of its own: the dialog's
  // variables live in a context of the program's dialogs made for it.
  VDBLanguageContext* own = nullptr;
  taskuser* user = GetCurrentTaskUser();
  if (!user || !user->GetLanguageContext()) {
    own = dialogs->NewProcessContext(nullptr, nullptr);
    if (!own) return -1;
  }
  int shown = -1;
  if (VQzDialog* dialog = NewDialogFromFormInContext(dialogs, own, form, &delegate, false)) {
    dialog->OpenWindow(1, 0);
    if (!title.IsEmpty()) dialog->SetTitle(title);
    dialog->RunModalLoop();
    shown = dialog->IsAccepted() ? 1 : 0;
    VQzDialog::CloseAndReleaseDialog(&dialog);
  }
  if (own) {
    own->ClearContextChain();
    own->Release();
  }
  return shown;
}
