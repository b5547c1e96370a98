// The input form controller and its process's window stack: which form takes the user's events.
#include "app/base/VWindowStack.h"
#include "forms/VFormContext.h"
#include "forms/saisierec.h"
#include "platform/fenestra/VWindow.h"

using namespace nexa;

bool saisierec::AcceptsEvents(bool bringForward) {
  bool accepts = false;
  if (!suspended) {
    const VWindowStack& stack = VWindowStack::OfProcess(ownerProcess);
    VObject* top = stack.FindTopController();
    VWindow window = VWindow::FindByNativeWindow(WindowID(GetNativeWindow()));
    if (top == this) {
      accepts = true;
    } else if (outsideStack) {
      accepts = !top;
    } else if (window.IsNull() || !stack.ContainsWindow(window)) {
      accepts = (fFormContext && fFormContext->IsDialog()) || modal;
    } else if (bringForward && top) {
      VWindow front = VWindow::FindByNativeWindow(WindowID(static_cast<saisierec*>(top)->GetNativeWindow()));
      if (!front.IsNull()) front.Raise();
    }
  }
  fAcceptsEvents = accepts;
  return accepts;
}

bool saisierec::IsStackOutOfOrder() const {
  const VWindowStack& stack = VWindowStack::OfProcess(ownerProcess);
  VWindow window = VWindow::FindByNativeWindow(WindowID(GetNativeWindow()));
  if (window.IsNull() || !stack.ContainsWindow(window)) return false;
  std::vector<VWindow> windows;
  VWindowMgr::Get()->GetWindows(windows);
  for (const VWindow& w : windows) {
    if (!stack.ContainsWindow(w)) continue;
    // A floating palette in front does not count.
    return w != stack.GetTopWindow() && w.GetKind() != EWindowKind::Popup;
  }
  return false;
}
