#include "forms/input/InputForms.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "database/TableProxyHelpers.h"
#include "design/VCurrentForm.h"
#include "forms/VFormContext.h"
#include "forms/input/VQzEventDispatcher.h"
#include "forms/input/VSaisierecContentView.h"
#include "forms/objects/FormObjectEvents.h"
#include "forms/objects/FormObjectPasses.h"
#include "forms/objects/controls/ControlFactory.h"
#include "forms/saisierec.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "platform/fenestra/VApplication.h"
#include "platform/fenestra/VWindow.h"
#include "platform/winsys/WindowServer.h"
#include "runtime/QzAlerts.h"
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

VRect WindowBoundsFor(const VFormContext& form, sLONG left = kCenteredPosition, sLONG top = kCenteredPosition) {
  sWORD width = 0, height = 0;
  form.GetSize(&width, &height);
  const GReal w = std::max<GReal>(width, 120), h = std::max<GReal>(height, 40);
  std::vector<VRect> screens;
  if (IWindowServer* server = GetWindowServer()) server->GetScreenBounds(screens);
  const VRect screen = screens.empty() ? VRect(0, 0, 1024, 768) : screens.front();
  const GReal x = left >= kCenteredPosition ? screen.GetX() + int((screen.GetWidth() - w) / 2) : GReal(left);
  const GReal y = top >= kCenteredPosition ? screen.GetY() + int((screen.GetHeight() - h) / 3) : GReal(top);
  return VRect(x, y, w, h);
}

// The windows opened for forms, with the process that opened each, the last on top.
struct FormWindowEntry {
  sLONG process;
  WindowID window;
};
std::vector<FormWindowEntry>& FormWindowStack() {
  static std::vector<FormWindowEntry> stack;
  return stack;
}

// The process's top form window that shows no form yet; a null window when none (closed windows
// leave the stack as they are found).
VWindow TakeTopFormWindow(sLONG process) {
  auto& stack = FormWindowStack();
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    if (it->process != process) continue;
    VWindow window = VWindow::FindByNativeWindow(it->window);
    if (window.IsNull()) {
      stack.erase(std::next(it).base());
      return TakeTopFormWindow(process);
    }
    return GetWindowFormController(it->window) ? VWindow() : window;
  }
  return VWindow();
}

// Waits for the next event of the process and hands it to the form, or gives the form its idle
// step when none came within the idle period. Inside a language process the wait goes through
// the scheduler (other processes run meanwhile); a method run without one waits on the window
// server itself.
void RunOneFormStep(saisierec& controller) {
  const sLONG idle = ComputeFormIdlePeriod();
  if (VQzScheduler::Get() && VQzScheduler::GetCurrentProcessRecord()) {
    VRefPtr<VQzEvent> event = WaitNextProcessEvent(uLONG(idle), 0xFFFF);
    if (!event || !HandleFormWindowEvent(&controller, event.Get())) controller.IdleStep();
    return;
  }
  IWindowServer* server = GetWindowServer();
  if (!server) {
    controller.DoFormAction(saisierec::kEndCancel);
    return;
  }
  sLONG timeout = sLONG((idle * 1000 + 59) / 60);
  if (!server->HasPendingEvents()) {
    const sLONG next = VApplication::RunIdleHook();
    if (next >= 0 && next < timeout) timeout = next;
  }
  if (!VApplication::ProcessWindowEvents(timeout)) controller.IdleStep();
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

}  // namespace

void SetFormUserPresence(std::function<bool()> present) { gUserPresence = std::move(present); }
bool IsFormUserPresent() { return gUserPresence && gUserPresence(); }

saisierec* GetRunningFormController(const calcblock* block) {
  if (saisierec* controller = GetBlockFormController(block)) return controller;
  const sLONG process = CurrentProcessNumber();
  auto& running = RunningControllers();
  for (auto it = running.rbegin(); it != running.rend(); ++it)
    if ((*it)->ownerProcess == process) return *it;
  return nullptr;
}

bool RunFormModal(VQzDatabase* database, VDBLanguageContext* language, const VCurrentForm& reference,
                  EFormRunKind kind) {
  if (!GetWindowServer() || !reference.HasForm()) return false;
  VDBQzTableProxy* table = reference.GetTable();
  // The controller outlives the form's objects, which ask it for the focus as they go.
  auto controller = std::make_unique<saisierec>(database, language, table, 0);
  auto form = std::make_unique<VFormContext>(database, language, table, 0);
  controller->SetFormContext(form.get());
  controller->ownerProcess = CurrentProcessNumber();
  controller->editable = true;
  controller->SetEditedRecord(kind == EFormRunKind::kRecord ? -3 : -1);
  form->SetInputController(controller.get());
  form->SetDialog(kind == EFormRunKind::kDialog);
  if (!form->LoadFormFromReference(reference, 1, 1, 0)) {
    VString message;
    if (!LookupIndexedString(message, 91, 14)) message = VString("The form could not be loaded.");
    if (!form->GetLoadErrorText().IsEmpty()) {
      message += VString(" ");
      message += form->GetLoadErrorText();
    }
    ShowAlert(message, 0);
    form->SetInputController(nullptr);
    return false;
  }
  PrepareFormObjects(*form);

  VString title;
  if (kind == EFormRunKind::kRecord && table)
    GetTableName(table, title);
  else
    title = reference.GetFormName();
  // A window the process opened for its forms takes the form; else it gets one of its own.
  VWindow window = TakeTopFormWindow(controller->ownerProcess);
  const bool ownWindow = window.IsNull();
  if (ownWindow)
    window = VWindow::Create(kind == EFormRunKind::kDialog ? EWindowKind::Dialog : EWindowKind::Document,
                             WindowBoundsFor(*form), title);
  if (window.IsNull()) {
    form->SetInputController(nullptr);
    return false;
  }
  const WindowID native = window.GetNativeWindow();
  auto content = VRefPtr<VSaisierecContentView>::Adopt(new VSaisierecContentView(controller.get()));
  window.AttachContentView(content.Get());
  controller->SetNativeWindow(sLONG(native));
  SetWindowFormController(native, controller.get());
  window.SetCloseHandler([native](VWindow&) { RouteFormWindowEvent(native, nullptr); });
  RegisterProcessController(controller.get());
  RunningControllers().push_back(controller.get());

  // Opening: the load event to every object and the form, then the focus on the first object
  // that takes it.
  controller->BeginEventHandling(true);
  if (!controller->quiet) {
    ++controller->deliveryDepth;
    form->BroadcastEvent(kFormEventLoad);
    --controller->deliveryDepth;
  }
  content->RebuildFrames();
  window.Invalidate();
  window.Update();
  window.Show();
  if (!controller->finished) controller->RestoreFocus();
  controller->LeaveEventHandling(true);
  window.Invalidate();
  window.Update();

  while (!controller->finished) {
    if (!IsFormUserPresent()) {
      // Nobody can answer: the entry ends as a cancelled one once the form has shown.
      controller->DoFormAction(saisierec::kEndCancel);
      break;
    }
    if (language && language->IsAborting()) {
      // The method was stopped (an error answered with abort): its form goes without running
      // any more of its methods.
      controller->DoFormAction(saisierec::kEndCancel);
      form->SetClosing(true);
      break;
    }
    RunOneFormStep(*controller);
    ConfirmAcceptedForm(*controller, *form);
    if (!window.IsNull()) {
      window.Invalidate();
      window.Update();
    }
  }

  // Closing: the objects let the focus go without checks, then the unload event.
  controller->BeginEventHandling(true);
  ++controller->deliveryDepth;
  controller->ValidateFocusChain(false);
  form->BroadcastEvent(kFormEventUnload);
  --controller->deliveryDepth;
  controller->LeaveEventHandling(false);
  form->SetClosing(true);
  SetWindowFormController(native, nullptr);
  UnregisterProcessController(controller.get());
  auto& running = RunningControllers();
  running.erase(std::remove(running.begin(), running.end(), controller.get()), running.end());
  content->Detach();
  if (!window.IsNull() && ownWindow) {
    window.Close();
  } else if (!window.IsNull()) {
    // The window stays for the process's next form, empty and with its own close box.
    window.SetCloseHandler(nullptr);
    window.AttachContentView(VRefPtr<VContentView>::Adopt(new VContentView()).Get());
    window.Invalidate();
    window.Update();
  }
  const bool accepted = !controller->cancelled;
  form.reset();
  return accepted;
}

sLONG OpenFormWindow(VQzDatabase* database, VDBLanguageContext* language, const VCurrentForm& reference, sLONG,
                     sLONG left, sLONG top) {
  if (!GetWindowServer() || !reference.HasForm()) return 0;
  VFormContext form(database, language, reference.GetTable(), 0);
  if (!form.LoadFormFromReference(reference, 1, 0, 1)) return 0;
  VWindow window = VWindow::Create(EWindowKind::Document, WindowBoundsFor(form, left, top), reference.GetFormName());
  if (window.IsNull()) return 0;
  window.Show();
  FormWindowStack().push_back({CurrentProcessNumber(), window.GetNativeWindow()});
  return sLONG(window.GetNativeWindow());
}

void InstallInputForms() {
  InstallFormObjectFactory();
  VApplication::SetEventDispatcher(VQzEventDispatcher::Get());
}
