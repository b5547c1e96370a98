#include "forms/input/InputForms.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "app/base/VQzCommand.h"
#include "app/base/VQzEvent.h"
#include "app/base/VWindowStack.h"
#include "database/FormGeometryFile.h"
#include "database/TableProxyHelpers.h"
#include "database/VDBBaseContext.h"
#include "database/VDBTableContext.h"
#include "database/VQzDatabase.h"
#include "design/VCurrentForm.h"
#include "forms/SaisierecEntryHooks.h"
#include "forms/VFormContext.h"
#include "forms/VFormGeometry.h"
#include "forms/VPrintingFormContext.h"
#include "forms/input/DialQzRec.h"
#include "forms/input/FormMenus.h"
#include "forms/input/FormRun.h"
#include "forms/input/VQzEventDispatcher.h"
#include "forms/input/VSaisierecContentView.h"
#include "platform/fenestra/VScrollBar.h"
#include "forms/input/saisierec_list.h"
#include "forms/input/VFormObject_Subform_list.h"
#include "forms/input/VFormObject_Subform_page.h"
#include "forms/objects/VFormObject.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VRegion.h"
#include "forms/records/VFormRecords.h"
#include "forms/objects/FormObjectDragging.h"
#include "forms/objects/FormObjectEvents.h"
#include "forms/objects/FormObjectPasses.h"
#include "forms/objects/controls/ControlFactory.h"
#include "forms/objects/controls/VFormObject_Control.h"
#include "forms/objects/controls/VFormObject_Plugin.h"
#include "forms/objects/controls/VFormObject_TextEdit.h"
#include "forms/objects/controls/VFormObject_WebView.h"
#include "forms/saisierec.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "platform/fenestra/VApplication.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fenestra/VWindowActivation.h"
#include "platform/winsys/WindowServer.h"
#include "runtime/QzAlerts.h"
#include "runtime/QzRuntimeErrorDialog.h"
#include "runtime/VQzLegacyGlobals.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/QzProcessEvents.h"
#include "runtime/QzStringLists.h"
#include "runtime/VQzScheduler.h"

using namespace nexa;

namespace {


std::function<bool()> gUserPresence;

// The controllers running a form, innermost last: the form commands of methods that run
// outside a form (a project method they call) act on the innermost.
std::vector<saisierec*>& RunningControllers() {
  static std::vector<saisierec*> controllers;
  return controllers;
}

// Positions from this value on place a window by the screen instead.
constexpr sLONG kCenteredPosition = 0x10000;
// What a window larger than the screen leaves of it.
constexpr GReal kScreenMargin = 60;

VRect MainScreenBounds() {
  std::vector<VRect> screens;
  if (IWindowServer* server = GetWindowServer()) server->GetScreenBounds(screens);
  return screens.empty() ? VRect(0, 0, 1024, 768) : screens.front();
}

// A window of that size in the middle of the screen across, a third of the way down.
VRect CentredOnScreen(const VRect& screen, GReal width, GReal height) {
  return VRect(screen.GetX() + int((screen.GetWidth() - width) / 2), screen.GetY() + int((screen.GetHeight() - height) / 3),
               width, height);
}

VRect WindowBoundsFor(const VFormContext& form, sLONG left = kCenteredPosition, sLONG top = kCenteredPosition) {
  sWORD width = 0, height = 0;
  form.GetSize(&width, &height);
  const VRect screen = MainScreenBounds();
  // A form larger than the screen gets a window that fits, and scrolls in it.
  const GReal maxWidth = std::max<GReal>(kFormWindowMinWidth, screen.GetWidth() - kScreenMargin);
  const GReal maxHeight = std::max<GReal>(kFormWindowMinHeight, screen.GetHeight() - kScreenMargin);
  GReal w = std::min(std::max<GReal>(width, kFormWindowMinWidth), maxWidth);
  GReal h = std::min(std::max<GReal>(height, kFormWindowMinHeight), maxHeight);
  // The scroll bar of the direction cut short goes beside the form, not over it.
  if (h < height && w >= width) w = std::min(w + VScrollBar::kThickness, maxWidth);
  if (w < width && h >= height) h = std::min(h + VScrollBar::kThickness, maxHeight);
  const VRect centred = CentredOnScreen(screen, w, h);
  return VRect(left >= kCenteredPosition ? centred.GetX() : GReal(left), top >= kCenteredPosition ? centred.GetY() : GReal(top),
               w, h);
}

// The window's activation reaches the form it shows.
void RouteWindowActivation(WindowID native) {
  SetWindowActivationHandler(native, [native](VWindow&, bool active) { RouteFormWindowActivation(native, active); });
}

// The process's top window, when it shows no form yet: the next form shows there. A null
// window otherwise.
VWindow TakeTopFormWindow(sLONG process) {
  VWindow top = VWindowStack::OfProcess(process).GetTopWindow();
  return top.IsNull() || GetWindowFormController(top.GetNativeWindow()) ? VWindow() : top;
}

VObject* FindWindowController(WindowID window) { return GetWindowFormController(window); }

// A form marked to close with the stack ends, and its window closes with it.
void EndControllerWindow(VObject* object) { EndFormWindow(static_cast<saisierec*>(object)); }

bool CheckRelatedEntry(saisierec& controller, VFormObject_Control* control, const VString& enteredText) {
  return controller.LookUpRelatedOnEntry(control) && controller.OfferToCreateRelatedRecord(control, enteredText);
}

// Without a scheduler the window server is waited on directly, at most the idle period in ticks
// (less when the idle hook wants to run sooner); false when no event came.
bool ProcessServerEvents(sLONG idleTicks) {
  const sLONG8 milliseconds = (sLONG8(idleTicks) * 1000 + 59) / 60;  // 64 bits: a long idle period overflows 32
  const sLONG timeout = sLONG(std::min<sLONG8>(milliseconds, std::numeric_limits<sLONG>::max()));
  return VApplication::ProcessWindowEvents(VApplication::ShortenByIdleHook(timeout));
}


// The errors of a save refused while its form shows, as an error of the command that showed the
// form: its error method sees them (the last errors) now, or the error dialog shows them; the
// entry then goes on, so no error is left pending for the command's end.
void ReportRefusedSave(VQzDatabase* database, VDBLanguageContext* language) {
  calcblock* block = language ? language->GetCurrentCalcblock() : nullptr;
  if (!block) {
    ShowRuntimeErrorDialog(nullptr);
    return;
  }
  const sWORD code = block->CheckPushedError();
  SetPendingLanguageErrorCode(0);
  if (code != 0 && database && language->GetErrorHandlerFlag() && !language->IsAborting())
    database->CallErrorHandler(language, code);
  SetPendingLanguageErrorCode(0);
}

// Areas that keep their content in a field write it before the record is saved.
void StoreAreaContents(VFormContext& form) {
  for (VFormObjectIterator it(&form); it.GetCurrent(); it.Next())
    if (auto* area = dynamic_cast<VFormObject_Plugin*>(GetRecordFormObject(it.GetCurrent()))) area->StoreFieldContent();
}

// A form that accepts without a record: its objects and form method confirm it (code 3), and a
// rejection keeps it open.
void ConfirmAcceptedForm(saisierec& controller, VFormContext& form) {
  if (!controller.finished || controller.endType != saisierec::kEndAccept || form.GetTable()) return;
  controller.rejected = false;
  ++controller.deliveryDepth;
  form.BroadcastEvent(kFormEventAccepted);
  --controller.deliveryDepth;
  if (controller.rejected) controller.finished = false;
}

// The form objects' factory, with list subforms: a subform of a table lists its records.
VObject* CreateObjectOrSubform(VFormContext& context, VObjectRecord& record, sLONG page, bool measureOnly) {
  if (auto* subform = dynamic_cast<VSubformRecord*>(&record);
      subform && !subform->IsPageSubform() && subform->tableReference != 0 && !measureOnly)
    return new VFormObject_Subform_list(&context, &record, page);
  if (auto* subform = dynamic_cast<VSubformRecord*>(&record); subform && subform->IsPageSubform() && !measureOnly)
    return new VFormObject_Subform_page(&context, &record, page, nullptr);
  return CreateFormObject(context, record, page, measureOnly);
}

void DrawRecordObject(VObjectRecord& record, VGraphicContext* gc, sLONG drawFlag) {
  VFormObject* object = GetRecordFormObject(&record);
  if (object && !object->IsHidden()) object->Draw(gc, drawFlag);
}

VFormContext::ObjectPainting AskObjectPainting(VObjectRecord& record) {
  VFormContext::ObjectPainting painting;
  VFormObject* object = GetRecordFormObject(&record);
  if (!object) return painting;
  painting.selfPainting = object->IsSelfPainting();
  painting.webArea = dynamic_cast<VFormObject_WebView*>(object) != nullptr;
  painting.pluginArea = dynamic_cast<VFormObject_Plugin*>(object) != nullptr;
  painting.hidden = object->IsHidden();
  // Plug-in areas draw into an offscreen that the form copies: they never paint over it.
  painting.offscreen = painting.pluginArea;
  painting.subform = object->GetSubformContext();
  return painting;
}

void SetPrintedObjectBounds(VObjectRecord& record, const LegacyRect& bounds) {
  if (VFormObject* object = GetRecordFormObject(&record))
    object->SetBounds(bounds, false);
  else
    record.bounds = bounds;
}

bool MeasurePrintedText(VObjectRecord& record, VGraphicContext* gc, GReal* outHeight, GReal* outLineHeight,
                        GReal* outTopInset) {
  auto* text = dynamic_cast<VFormObject_TextEdit*>(GetRecordFormObject(&record));
  *outLineHeight = 0;
  *outTopInset = VFormObject_TextEdit::GetTextTopInset();
  return text && text->MeasureTextForPrinting(gc, nullptr, outHeight, false, 0, outLineHeight);
}

// The form shown in a window (a list subform: the form around it) and that window.
VFormContext* WindowFormOf(VFormContext& form, VWindow* outWindow) {
  VFormContext* top = &form;
  while (top->GetContainerContext()) top = top->GetContainerContext();
  saisierec* controller = top->GetInputController();
  *outWindow = controller ? VWindow::FindByNativeWindow(WindowID(controller->GetNativeWindow())) : VWindow();
  return top;
}

void UpdateFormNow(VFormContext& form) {
  VWindow window;
  VFormContext* top = WindowFormOf(form, &window);
  if (window.IsNull()) return;
  UpdateFormObjects(*top);
  VRect invalid = top->TakeInvalidRect();
  if (!invalid.IsEmpty()) {
    invalid.NormalizeToInt();
    window.InvalidateRegion(VRegion(invalid));
  }
  window.Update();
}

// Scrolled, the objects of a form shown in a window take their new places, and so do the
// frames the window finds them by.
void PlaceMovedObjects(VFormContext& form, bool update) {
  for (VObjectRecord* r = form.GetCurrentObjects(); r; r = r->next)
    if (VFormObject* object = GetRecordFormObject(r)) object->UpdateBounds();
  VWindow window;
  WindowFormOf(form, &window);
  if (window.IsNull()) return;
  if (auto* view = dynamic_cast<VSaisierecContentView*>(window.GetContentView())) view->RebuildFrames();
  if (update) UpdateFormNow(form);
}

// "The form cannot be shown. " and the reason, a text of its own for every way an opening fails.
void ShowFormOpenFailure(const VString& reason) {
  VString message;
  if (!LookupIndexedString(message, 56, 5)) message = VString("The form cannot be shown. ");
  message += reason;
  ShowAlert(message, 0);
}

}  // namespace

void SetFormUserPresence(std::function<bool()> present) { gUserPresence = std::move(present); }
bool IsFormUserPresent() { return gUserPresence && gUserPresence(); }

// Waits for the next event of the process and hands it to the form, or gives the form its idle
// step when none came within the idle period. Inside a language process the wait goes through
// the scheduler (other processes run meanwhile); a method run without one waits on the window
// server itself.
namespace {
FormLoopEventHook gLoopEventHook = nullptr;
RecordFormObserver gRecordFormObserver = nullptr;
}  // namespace

void SetFormLoopEventHook(FormLoopEventHook hook) { gLoopEventHook = hook; }
void SetRecordFormObserver(RecordFormObserver observer) { gRecordFormObserver = observer; }

void RunFormStep(saisierec& controller) {
  const sLONG idle = ComputeFormIdlePeriod();
  if (VQzScheduler::Get() && VQzScheduler::GetCurrentProcessRecord()) {
    VRefPtr<VQzEvent> event = WaitNextProcessEvent(uLONG(idle), 0xFFFF);
    if (event && gLoopEventHook && gLoopEventHook(controller, event.Get())) return;
    // A choice of the application's bar while the form runs is the form's, a dialog's too.
    const VQzCommand* command = event ? event->GetCommand() : nullptr;
    if (command && command->code == kApplicationBarChoice) {
      controller.HandleCommandEvent(command->code, command->value1, command->value2);
      return;
    }
    if (!event || !HandleFormWindowEvent(&controller, event.Get())) {
      controller.IdleStep();
      IdleProcessFormWindows();
    }
    return;
  }
  IWindowServer* server = GetWindowServer();
  if (!server) {
    controller.DoFormAction(saisierec::kEndCancel);
    return;
  }
  if (!ProcessServerEvents(idle)) {
    controller.IdleStep();
    IdleProcessFormWindows();
  }
}

saisierec* GetRunningFormController(const calcblock* block) {
  if (saisierec* controller = GetBlockFormController(block)) return controller;
  const sLONG process = CurrentProcessNumber();
  auto& running = RunningControllers();
  for (auto it = running.rbegin(); it != running.rend(); ++it)
    if ((*it)->ownerProcess == process) return *it;
  return nullptr;
}

// --- forms shown for entry in windows ----------------------------------------------------------

FormRun::FormRun(VQzDatabase* database, VDBLanguageContext* language, const VCurrentForm& reference, EFormRunKind kind,
                 bool modeless)
    : fDatabase(database),
      fLanguage(language),
      fReference(VRefPtr<VCurrentForm>::Adopt(new VCurrentForm(reference.GetTable()))),
      fKind(kind),
      fModeless(modeless) {
  // The run keeps its own copy: the caller's may go while a form runs on.
  fReference->SetForm(reference.GetFormKey(), reference.GetFormName());
  VDBQzTableProxy* table = reference.GetTable();
  fController = std::make_unique<saisierec>(database, language, table, 0);
  fForm = std::make_unique<VFormContext>(database, language, table, 0);
}

FormRun::~FormRun() = default;

bool FormRun::Open() {
  saisierec* controller = fController.get();
  VFormContext* form = fForm.get();
  VDBQzTableProxy* table = fReference->GetTable();
  controller->SetFormContext(form);
  controller->changeSnapshot = GetApplicationChangeCount();
  controller->ownerProcess = CurrentProcessNumber();
  controller->editable = true;
  controller->modeless = fModeless;
  // A record loaded before the form opened is the one edited (the record moves start from it);
  // -3 a new one, -1 no record (a dialog).
  sLONG edited = -1;
  if (fKind == EFormRunKind::kRecord) {
    VDBBaseContext* base = fLanguage ? fLanguage->GetBaseContext() : nullptr;
    VDBTableContext* context = base && table ? base->GetTableContext(table, false) : nullptr;
    const bool loaded = context && context->HasCurrentRecord() && !context->IsCurrentRecordNew();
    edited = loaded ? context->GetLoadedRecordNumber() : -3;
  }
  controller->SetEditedRecord(edited);
  form->SetInputController(controller);
  form->SetDialog(fKind == EFormRunKind::kDialog);
  controller->modal = fKind == EFormRunKind::kDialog && !fModeless;
  const bool loaded =
      fLayoutSource.layout ? form->LoadFormFromLayout(*fLayoutSource.layout) : form->LoadFormFromReference(*fReference, 1, 1, 0);
  if (!loaded) {
    ShowFormOpenFailure(form->GetLoadErrorText());
    form->SetInputController(nullptr);
    return false;
  }
  if (fLayoutSource.prepare && !fLayoutSource.prepare(*form, *controller)) {
    form->SetInputController(nullptr);
    return false;
  }
  PrepareFormObjects(*form);
  controller->formMenuBar = form->GetFormDefinition() ? form->GetFormDefinition()->menuBar : 0;
  // A form that names a menu bar shows it across the top of its window, above its objects.
  const sLONG barHeight = FormMenuBarHeight(*controller);
  form->SetOrigin(0, barHeight);

  VString title;
  if (fKind == EFormRunKind::kRecord && table)
    GetTableName(table, title);
  else
    title = fReference->GetFormName();
  if (fLayoutSource.layout) title = fLayoutSource.title;
  // A window the process opened for its forms takes the form; else it gets one of its own.
  VWindowStack& stack = VWindowStack::OfProcess(controller->ownerProcess);
  if (fLayoutSource.hostWindow) {
    fWindow = VWindow::FindByNativeWindow(WindowID(fLayoutSource.hostWindow));
    if (fWindow.IsNull()) {
      form->SetInputController(nullptr);
      return false;
    }
    fHosted = true;
    fHostContent = VRefPtr<VContentView>(fWindow.GetContentView());
    fHostController = GetWindowFormController(fWindow.GetNativeWindow());
  } else {
    fWindow = TakeTopFormWindow(controller->ownerProcess);
  }
  fOwnWindow = fWindow.IsNull();
  if (fOwnWindow) {
    VRect bounds = WindowBoundsFor(*form);
    bounds.SetHeight(bounds.GetHeight() + barHeight);
    const sLONG* given = fLayoutSource.bounds;
    const sLONG* placed = fLayoutSource.placement;
    if (fLayoutSource.layout && given[2] > 0 && given[3] > 0) {
      bounds = VRect(given[0], given[1], given[2], given[3]);
    } else if (fLayoutSource.layout && placed[2] > 0 && placed[3] > 0) {
      bounds = VRect(placed[0], placed[1], placed[2], placed[3]);
      if (fLayoutSource.windowOptions & 1) bounds = CentredOnScreen(MainScreenBounds(), placed[2], placed[3]);
    }
    const bool dialog = fKind == EFormRunKind::kDialog && !(fLayoutSource.layout && fLayoutSource.documentWindow);
    fWindow = VWindow::Create(dialog ? EWindowKind::Dialog : EWindowKind::Document, bounds, title);
    if (fWindow.IsNull()) {
      ShowFormOpenFailure(VString("Its window could not be opened."));
      form->SetInputController(nullptr);
      return false;
    }
    if (!fModeless) {
      // The window joins the process's windows: a form its methods show goes on top of it.
      VWindowStack::Entry entry;
      entry.window = fWindow;
      entry.title = title;
      stack.Push(entry);
    }
  } else if (fModeless) {
    // A form that stays while its method goes on owns its window: it leaves the stack.
    stack.Remove(fWindow);
  }
  // The geometry a window keeps is its own form's.
  for (const VWindowStack::Entry& e : stack.GetEntries())
    if (e.window == fWindow && !fHosted) controller->saveGeometry = e.saveGeometry;
  if (controller->saveGeometry) RestoreFormGeometry(*controller);
  controller->windowLevel = stack.GetLevel();
  fNative = fWindow.GetNativeWindow();
  const WindowID native = fNative;
  fContent = VRefPtr<VSaisierecContentView>::Adopt(new VSaisierecContentView(controller));
  fWindow.AttachContentView(fContent.Get());
  controller->SetNativeWindow(sLONG(native));
  SetWindowFormController(native, controller);
  RegisterFormDropLocator(native, controller);
  fWindow.SetCloseHandler([native](VWindow&) { RouteFormWindowEvent(native, nullptr); });
  RouteWindowActivation(native);
  RegisterProcessController(controller);
  RunningControllers().push_back(controller);

  // Opening: the load event to every object and the form, then the focus on the first object
  // that takes it.
  controller->BeginEventHandling(true);
  if (!controller->quiet) {
    ++controller->deliveryDepth;
    form->BroadcastEvent(kFormEventLoad);
    --controller->deliveryDepth;
  }
  fContent->RebuildFrames();
  const VRect laidOut = fWindow.GetContentRect();
  controller->SetFrameSize(sLONG(laidOut.GetWidth()), sLONG(laidOut.GetHeight()));
  fContent->LayOutForm(laidOut.GetWidth(), laidOut.GetHeight() - barHeight);
  controller->UpdateWindowLimits();
  fWindow.Invalidate();
  fWindow.Update();
  fWindow.Show();
  controller->AttachObjects(false);
  if (controller->dialogObserver) controller->dialogObserver->FormPageShown(0);
  controller->WindowActivated(false);
  if (!controller->finished) controller->RestoreFocus();
  controller->UpdateControlActionStates();
  controller->UpdateMenuActionStates();
  controller->LeaveEventHandling(true);
  if (!controller->finished) controller->ApplyRequestedPage();
  fWindow.Invalidate();
  fWindow.Update();
  return true;
}

void FormRun::AfterStep() {
  saisierec* controller = fController.get();
  ConfirmAcceptedForm(*controller, *fForm);
  // Rows entered in place in list subforms are saved before the record around them.
  if (controller->finished && !controller->cancelled) SaveEnteredListRows(*fForm);
  if (controller->finished && !controller->cancelled && fSaveOnAccept) StoreAreaContents(*fForm);
  if (controller->finished && !controller->cancelled && fSaveOnAccept && !fSaveOnAccept()) {
    // The record was not stored: the user corrects it or cancels.
    ReportRefusedSave(fDatabase, fLanguage);
    controller->finished = false;
    controller->endType = 0;
  }
  if (!controller->finished) controller->ApplyRequestedPage();
  // The forms the methods asked the subforms to show.
  if (!controller->finished && ApplyAllPendingSubformChanges(*fForm)) fForm->InvalidateRect(VRect(0, 0, 32767, 32767));
  if (!controller->finished && controller->GetAcceptsEvents()) controller->IdleFormObjects();
  if (!controller->finished) {
    controller->UpdateControlActionStates();
    controller->UpdateMenuActionStates();
  }
  if (!controller->finished && controller->GetAcceptsEvents()) {
    // A window resized by its user: the objects follow, and the form hears of it.
    controller->BeginEventHandling(true);
    controller->CheckWindowSize(true, false);
    controller->LeaveEventHandling(true);
  }
  // Only what the step changed is drawn again (a keystroke redraws its field, not the window).
  DrawChanges();
}

void FormRun::DrawChanges() {
  if (fWindow.IsNull()) return;
  fContent->DrawInvalidRegion();
  fWindow.Update();
}

bool FormRun::Step() {
  saisierec* controller = fController.get();
  if (controller->finished) return false;
  if (!IsFormUserPresent() && !HasEventForProcess(0xFFFF, CurrentProcessNumber())) {
    // Nobody can answer: the entry ends as a cancelled one once the form has shown (and what
    // was done to it before, the last click of an event script, has been handled).
    controller->DoFormAction(saisierec::kEndCancel);
    return false;
  }
  if (fLanguage && fLanguage->IsAborting()) {
    // The method was stopped (an error answered with abort): its form goes without running
    // any more of its methods.
    controller->DoFormAction(saisierec::kEndCancel);
    fForm->SetClosing(true);
    return false;
  }
  // What ran between the steps (a dialog's own code) may have shown or hidden objects: the
  // window finds them by their frames while it waits.
  if (!fWindow.IsNull()) fContent->SyncFrames();
  RunFormStep(*controller);
  AfterStep();
  return !controller->finished;
}

bool FormRun::Close(bool keepWindow) {
  saisierec* controller = fController.get();
  VFormContext* form = fForm.get();
  if (fLayoutSource.closed) fLayoutSource.closed(*controller);
  // The areas keep their content in the record while it is still the form's.
  controller->NotifyPluginAreas();
  if (controller->dialogObserver) controller->dialogObserver->FormPageHiding(0);
  // Closing: the objects let the focus go without checks, then the unload event.
  controller->BeginEventHandling(true);
  ++controller->deliveryDepth;
  controller->UnloadObjects();
  --controller->deliveryDepth;
  controller->LeaveEventHandling(false);
  if (controller->saveGeometry) controller->SaveFormGeometry(false);
  controller->WindowDeactivated();
  controller->DetachObjects(false);
  form->SetClosing(true);
  SetWindowFormController(fNative, nullptr);
  RegisterFormDropLocator(fNative, nullptr);
  SetWindowActivationHandler(fNative, nullptr);
  UnregisterProcessController(controller);
  auto& running = RunningControllers();
  running.erase(std::remove(running.begin(), running.end(), controller), running.end());
  fContent->Detach();
  if (fHosted) {
    // The form under it has its window back as it left it.
    fWindow.AttachContentView(fHostContent.Get());
    SetWindowFormController(fNative, fHostController);
    RegisterFormDropLocator(fNative, fHostController);
    if (fHostController) RouteWindowActivation(fNative);
    fWindow.Invalidate();
    fWindow.Update();
  } else if (!fWindow.IsNull() && keepWindow) {
    // On top of the process's windows, without a form: the next form takes it as it stands.
    fWindow.SetCloseHandler(nullptr);
    fWindow.AttachContentView(VRefPtr<VContentView>::Adopt(new VContentView()).Get());
    VWindowStack& stack = VWindowStack::OfProcess(controller->ownerProcess);
    stack.Remove(fWindow);
    VWindowStack::Entry entry;
    entry.window = fWindow;
    stack.Push(entry);
  } else if (!fWindow.IsNull() && (fOwnWindow || fModeless || controller->closeWindowOnEnd)) {
    VWindowStack::OfProcess(controller->ownerProcess).Remove(fWindow);
    fWindow.Close();
  } else if (!fWindow.IsNull()) {
    // The window stays for the process's next form, empty and with its own close box.
    fWindow.SetCloseHandler(nullptr);
    fWindow.AttachContentView(VRefPtr<VContentView>::Adopt(new VContentView()).Get());
    fWindow.Invalidate();
    fWindow.Update();
  }
  const bool accepted = !controller->cancelled;
  // The controller may outlive its form (a dialog record keeps it): it forgets the form, and
  // every object of it it still points at, before the subforms inside go one by one.
  controller->ForgetObjectsOf(fForm.get());
  controller->SetFormContext(nullptr);
  controller->SetCurrentObject(nullptr);
  controller->currentHitObject = nullptr;
  fForm.reset();
  return accepted;
}

namespace {

// The forms shown while their methods go on, in the order they opened.
std::vector<std::unique_ptr<FormRun>>& ModelessRuns() {
  static std::vector<std::unique_ptr<FormRun>> runs;
  return runs;
}

FormRun* FindModelessRun(const saisierec* controller) {
  for (auto& run : ModelessRuns())
    if (run->GetController() == controller) return run.get();
  return nullptr;
}

bool HasModelessForms(sLONG process) {
  for (auto& run : ModelessRuns())
    if (run->GetController()->ownerProcess == process) return true;
  return false;
}

}  // namespace

sLONG RecordMoveTarget(uBYTE endType, sLONG index, sLONG count) {
  sLONG target = -1;
  switch (endType) {
    case 3: target = index + 1; break;
    case 4: target = index - 1; break;
    case 5: target = 0; break;
    case 6: target = count - 1; break;
    default: return -1;
  }
  return target >= 0 && target < count && target != index ? target : -1;
}

bool RunFormModal(VQzDatabase* database, VDBLanguageContext* language, const VCurrentForm& reference,
                  EFormRunKind kind, const std::function<bool()>& saveOnAccept, saisierec* enclosing,
                  nexa::uBYTE* outEndType) {
  if (!GetWindowServer() || !reference.HasForm()) return false;
  FormRun run(database, language, reference, kind, false);
  run.SetSaveOnAccept(saveOnAccept);
  if (!run.Open()) return false;
  saisierec* previous = nullptr;
  if (enclosing) {
    previous = std::exchange(enclosing->nestedEntry, run.GetController());
    // The record edited is the one of the table the runner named.
    VDBTableContext* table = enclosing->nestedTable;
    if (table && table->HasCurrentRecord())
      run.GetController()->SetEditedRecord(enclosing->nestedNewRecord ? -3 : table->GetLoadedRecordNumber());
  }
  const bool observed = kind == EFormRunKind::kRecord && gRecordFormObserver;
  if (observed) gRecordFormObserver(*run.GetController(), true);
  while (run.Step()) {
  }
  if (observed) gRecordFormObserver(*run.GetController(), false);
  if (enclosing) enclosing->EndNestedEntry();
  if (outEndType) *outEndType = run.GetController()->endType;
  const bool accepted = run.Close();
  if (enclosing) enclosing->nestedEntry = previous;
  return accepted;
}

bool OpenFormModeless(VQzDatabase* database, VDBLanguageContext* language, const VCurrentForm& reference,
                      EFormRunKind kind) {
  if (!GetWindowServer() || !reference.HasForm()) return false;
  auto run = std::make_unique<FormRun>(database, language, reference, kind, true);
  if (!run->Open()) return false;
  ModelessRuns().push_back(std::move(run));
  return true;
}

bool RunLayoutModal(VQzDatabase* database, VDBLanguageContext* language, const FormLayoutSource& source) {
  if (!GetWindowServer() || !source.layout) return false;
  auto none = VRefPtr<VCurrentForm>::Adopt(new VCurrentForm(database, nullptr));
  FormRun run(database, language, *none, EFormRunKind::kDialog, false);
  run.SetLayoutSource(source);
  if (!run.Open()) return false;
  while (run.Step()) {
  }
  return run.Close();
}

saisierec* OpenLayoutModeless(VQzDatabase* database, VDBLanguageContext* language, const FormLayoutSource& source) {
  if (!GetWindowServer() || !source.layout) return nullptr;
  auto none = VRefPtr<VCurrentForm>::Adopt(new VCurrentForm(database, nullptr));
  auto run = std::make_unique<FormRun>(database, language, *none, EFormRunKind::kDialog, true);
  run->SetLayoutSource(source);
  if (!run->Open()) return nullptr;
  saisierec* controller = run->GetController();
  ModelessRuns().push_back(std::move(run));
  return controller;
}

void AfterModelessStep(saisierec* controller) {
  if (!controller || controller->deliveryDepth > 0 || controller->stepDepth > 0) return;
  FormRun* run = FindModelessRun(controller);
  if (!run) return;
  // A form without a table confirms its accept (code 3); a rejection keeps it open.
  run->AfterStep();
  FinishIfEnded(controller);
}

bool FinishIfEnded(saisierec* controller) {
  if (!controller || !controller->finished || controller->deliveryDepth > 0 || controller->stepDepth > 0) return false;
  FormRun* run = FindModelessRun(controller);
  if (!run) return false;
  auto& runs = ModelessRuns();
  auto it = std::find_if(runs.begin(), runs.end(), [&](const auto& r) { return r.get() == run; });
  std::unique_ptr<FormRun> owned = std::move(*it);
  runs.erase(it);
  owned->Close();
  return true;
}

void IdleProcessFormWindows() {
  const sLONG process = CurrentProcessNumber();
  std::vector<saisierec*> controllers;
  for (auto& run : ModelessRuns())
    if (run->GetController()->ownerProcess == process) controllers.push_back(run->GetController());
  for (saisierec* controller : controllers) {
    if (!FindModelessRun(controller)) continue;
    if (!controller->finished) {
      if (!IsFormUserPresent())
        controller->DoFormAction(saisierec::kEndCancel);
      else
        controller->IdleStep();
    }
    AfterModelessStep(controller);
  }
  IdleProcessDialogRecords();
}

void RunFormWindowsStep() {
  if (VQzScheduler::Get() && VQzScheduler::GetCurrentProcessRecord()) {
    VRefPtr<VQzEvent> event = WaitNextProcessEvent(uLONG(ComputeFormIdlePeriod()), 0xFFFF);
    if (event) HandleFormWindowEvent(nullptr, event.Get());
  } else if (GetWindowServer()) {
    ProcessServerEvents(ComputeFormIdlePeriod());
  }
  IdleProcessFormWindows();
}

void RunFormWindowsLoop() {
  const sLONG process = CurrentProcessNumber();
  while (HasModelessForms(process)) RunFormWindowsStep();
}

sLONG OpenFormWindow(VQzDatabase* database, VDBLanguageContext* language, const VCurrentForm& reference, sLONG,
                     sLONG left, sLONG top, bool saveGeometry) {
  if (!GetWindowServer() || !reference.HasForm()) return 0;
  VFormContext form(database, language, reference.GetTable(), 0);
  if (!form.LoadFormFromReference(reference, 1, 0, 1)) return 0;
  VRect bounds = WindowBoundsFor(form, left, top);
  if (saveGeometry) {
    // Where the user left the form's window, when its geometry was saved for this layout.
    const std::string path = FindFormGeometryFile(database, reference.GetTable(), reference.GetFormName());
    auto geometry = VRefPtr<VFormGeometry>::Adopt(
        VFormGeometry::LoadFromFile(path, form.GetFormDefinition()->geometryStamp));
    VRect saved;
    if (geometry && geometry->GetBounds(saved) && saved.GetWidth() > 0 && saved.GetHeight() > 0) bounds = saved;
  }
  VWindow window = VWindow::Create(EWindowKind::Document, bounds, reference.GetFormName());
  if (window.IsNull()) return 0;
  window.Show();
  VWindowStack::Entry entry;
  entry.window = window;
  entry.title = reference.GetFormName();
  entry.saveGeometry = saveGeometry;
  VWindowStack::OfProcess(CurrentProcessNumber()).Push(entry);
  return sLONG(window.GetNativeWindow());
}

void EndFormWindow(saisierec* controller) {
  if (!controller) return;
  controller->closeWindowOnEnd = true;
  if (!controller->finished) controller->DoFormAction(saisierec::kEndCancel);
}

void InstallInputForms() {
  InstallFormObjectFactory();
  VFormContext::SetFormObjectFactory(CreateObjectOrSubform);
  SetSubformCallHook(SubformCallAround);
  VFormContext::SetObjectDrawer(DrawRecordObject);
  VFormContext::SetPaintingQuery(AskObjectPainting);
  VFormContext::SetObjectsMovedHook(PlaceMovedObjects);
  VFormContext::SetUpdateNowHook(UpdateFormNow);
  VPrintingFormContext::PrintObjectServices printing;
  printing.setBounds = SetPrintedObjectBounds;
  printing.measureText = MeasurePrintedText;
  VPrintingFormContext::SetPrintObjectServices(printing);
  InstallListForms();
  VFormObject_Control::SetRelatedEntryCheck(CheckRelatedEntry);
  SaisierecEntryHooks entry;
  entry.listLine = [](const VObjectRecord* record) {
    const VFormObject* object = GetRecordFormObject(record);
    return object ? object->GetListLine() : sLONG(0);
  };
  entry.validateFocusChain = [](saisierec& controller, bool validate) {
    return controller.ValidateFocusChain(validate);
  };
  entry.setFocusTo = [](saisierec& controller, VObjectRecord* record, sLONG mode) {
    return controller.SetFocusTo(record, mode);
  };
  entry.updateMenuActionStates = [](saisierec& controller) { controller.UpdateMenuActionStates(); };
  entry.doStandardAction = [](VObjectRecord* record, sLONG action) {
    VFormObject* object = GetRecordFormObject(record);
    return object && object->DoStandardAction(action);
  };
  SetSaisierecEntryHooks(entry);
  VWindowStack::SetControllerHooks(FindWindowController, EndControllerWindow);
  VApplication::SetEventDispatcher(VQzEventDispatcher::Get());
}
