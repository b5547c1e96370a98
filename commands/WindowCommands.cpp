// The windows a method opens and closes itself: they join its process's window stack, where the
// next form the process shows for entry takes the top one.
#include <algorithm>

#include "app/base/VWindowStack.h"
#include "commands/CommandHandlers.h"
#include "commands/CommandParameters.h"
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
  const sLONG right = std::max(edges[2], left + 1), bottom = std::max(edges[3], top + 1);
  VWindow window = VWindow::Create(WindowKindOfType(type < 0 ? -type : type),
                                   nexa::VRect(left, top, right - left, bottom - top), title);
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
