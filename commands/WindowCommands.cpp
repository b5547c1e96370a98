// The windows a method opens and closes itself: they join its process's window stack, where the
// next form the process shows for entry takes the top one.
#include <algorithm>

#include "app/base/VWindowStack.h"
#include "app/base/taskuser.h"
#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/DatabaseParameters.h"
#include "database/VQzDatabase.h"
#include "forms/input/InputForms.h"
#include "forms/input/VQzEventDispatcher.h"
#include "forms/saisierec.h"
#include "language/values/ValueCell.h"
#include "platform/fenestra/VWindow.h"
#include "runtime/QzProcessAPI.h"

using nexa::sLONG;
using nexa::VString;
using nexa::VWindow;

namespace {

constexpr nexa::sWORD kCmdErrBadWindow = 69;

// The window kind of a window type: dialog types give a dialog window.
nexa::EWindowKind WindowKindOfType(sLONG type) {
  if (type >= 1984 && type <= 1992) type -= 1264;
  switch (type) {
    case 1: case 5: case 9: case 33: case 34: return nexa::EWindowKind::Dialog;
    default: return nexa::EWindowKind::Document;
  }
}

// Closes the top window of the process's stack, ending the form it shows first.
void CloseTopWindow(VWindowStack& stack) {
  VWindow top = stack.GetTopWindow();
  if (top.IsNull()) return;
  if (saisierec* controller = GetWindowFormController(top.GetNativeWindow())) {
    EndFormWindow(controller);
    return;
  }
  stack.Remove(top);
  top.Close();
}

}  // namespace

// 153: a window of the process's own, on top of its stack; its reference.
void OpenWindowCommand(CommandCall& call, sLONG) {
  VWindowStack& stack = VWindowStack::OfProcess(CurrentProcessNumber());
  if (call.parameterCount == 0) {
    VWindow top = stack.GetTopWindow();
    if (!top.IsNull()) top.Raise();
    SetLongResult(call, top.IsNull() ? 0 : sLONG(top.GetNativeWindow()));
    return;
  }
  sLONG edges[4] = {0, 0, 0, 0};
  for (sLONG i = 0; i < 4; ++i) {
    edges[i] = GetLongParameter(call, i + 1);
    if (edges[i] < -32768 || edges[i] > 32767) {
      RaiseCallError(kCmdErrOutOfRange, call);
      return;
    }
  }
  sLONG type = 1;
  if (call.parameterCount >= 5) TryGetLongParameter(call, 5, &type);
  VString title, closeMethod;
  if (call.parameterCount >= 6 && IsTextValueType(GetParameterType(call, 6))) GetTextParameter(call, 6, title);
  if (call.parameterCount >= 7) GetTextParameter(call, 7, closeMethod);
  const sLONG left = edges[0], top = edges[1];
  sLONG right = edges[2], bottom = edges[3];
  // The size and title kept by the last form chosen with its size (Set input form with `*`) go
  // to the next window opened without them, and only to that one.
  taskuser* pending = GetCurrentTaskUser();
  if (right <= left || bottom <= top) {
    right = std::max(right, left);
    bottom = std::max(bottom, top);
    if (pending && pending->GetChosenFormWidth() > 0) right = left + pending->GetChosenFormWidth();
    if (pending && pending->GetChosenFormHeight() > 0) bottom = top + pending->GetChosenFormHeight();
  }
  if (title.IsEmpty() && pending) title = pending->GetChosenFormName();
  if (pending) pending->SetChosenFormSize(0, 0, VString());
  VWindow window = VWindow::Create(WindowKindOfType(type < 0 ? -type : type),
                                   nexa::VRect(left, top, std::max<sLONG>(right - left, 1),
                                               std::max<sLONG>(bottom - top, 1)),
                                   title);
  if (window.IsNull()) {
    SetLongResult(call, 0);
    return;
  }
  if (!closeMethod.IsEmpty()) {
    // The close box runs the method, in the process that opened the window; it closes nothing.
    VQzDatabase* database = GetCallDatabase(call);
    VDBLanguageContext* language = GetCallLanguageContext(call);
    const sLONG process = CurrentProcessNumber();
    window.SetCloseHandler([database, language, process, closeMethod](VWindow&) {
      if (database && CurrentProcessNumber() == process)
        database->RunProjectMethodByName(language, closeMethod, -1, nullptr);
    });
  }
  window.Show();
  VWindowStack::Entry entry;
  entry.window = window;
  entry.title = title;
  entry.closeBoxMethod = closeMethod;
  stack.Push(entry);
  SetLongResult(call, sLONG(window.GetNativeWindow()));
}

// 154: closes the top window of the process, or the window given when it is the top one or shows
// one of the process's forms.
void CloseWindowCommand(CommandCall& call, sLONG) {
  VWindowStack& stack = VWindowStack::OfProcess(CurrentProcessNumber());
  if (call.parameterCount == 0) {
    CloseTopWindow(stack);
    return;
  }
  const sLONG reference = GetLongParameter(call, 1);
  VWindow window = reference > 0 ? VWindow::FindByNativeWindow(nexa::WindowID(reference)) : VWindow();
  saisierec* controller = window.IsNull() ? nullptr : GetWindowFormController(window.GetNativeWindow());
  if (controller && controller->ownerProcess == CurrentProcessNumber()) {
    EndFormWindow(controller);
  } else if (!window.IsNull() && window == stack.GetTopWindow()) {
    CloseTopWindow(stack);
  } else {
    RaiseCallError(kCmdErrBadWindow, call);
  }
}
