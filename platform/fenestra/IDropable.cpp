#include "platform/fenestra/IDropable.h"

#include <map>

#include "platform/fenestra/VWindow.h"

namespace nexa {

namespace {

std::map<WindowID, VRefPtr<IDropableLocator>>& Locators() {
  static std::map<WindowID, VRefPtr<IDropableLocator>> locators;
  return locators;
}

}  // namespace

// Plain targets take nothing.
bool IDropable::DoCanAcceptDrag(VMouseEvent*, VSystemDragAndDrop*) { return false; }
void IDropable::DoDragEnter(VMouseEvent*, VSystemDragAndDrop*, sLONG&) { DoShowDragTarget(true); }
void IDropable::DoDragOver(VMouseEvent*, VSystemDragAndDrop*, sLONG&) {}
void IDropable::DoDragLeave(VMouseEvent*, VSystemDragAndDrop*) { DoShowDragTarget(false); }
void IDropable::DoReceiveDrag(VMouseEvent*, VSystemDragAndDrop*, sLONG& answer) {
  DoShowDragTarget(false);
  answer = kDragEffectNone;
}

void IDropableLocator::Register(const VWindow& window, IDropableLocator* locator) {
  if (window.IsNull()) return;
  if (locator)
    Locators()[window.GetNativeWindow()] = VRefPtr<IDropableLocator>(locator);
  else
    Unregister(window);
}

void IDropableLocator::Unregister(const VWindow& window) { Locators().erase(window.GetNativeWindow()); }

IDropableLocator* IDropableLocator::GetLocator(const VWindow& window) {
  auto it = Locators().find(window.GetNativeWindow());
  return it == Locators().end() ? nullptr : it->second.Get();
}

}  // namespace nexa
