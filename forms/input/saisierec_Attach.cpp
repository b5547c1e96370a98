// The input form controller and its window: the objects taking their places in it, the window
// made active or able to take the keyboard, and the way back to design.
#include <algorithm>

#include "app/base/QzApplicationFlags.h"
#include "forms/VFormContext.h"
#include "forms/objects/FormObjectEvents.h"
#include "forms/objects/VFormObject.h"
#include "forms/records/VFormRecords.h"
#include "forms/saisierec.h"
#include "platform/fenestra/VWindow.h"
#include "runtime/QzProcessAPI.h"

using namespace nexa;

namespace {

bool gTestApplicationMode = false;

VWindow WindowOf(const saisierec& controller) {
  return VWindow::FindByNativeWindow(WindowID(controller.GetNativeWindow()));
}

bool ShowsField(const VObjectRecord* record) {
  const auto* active = record && record->kind == kRecordActive ? static_cast<const VActiveObjectRecord*>(record) : nullptr;
  return active && active->fieldNumber > 0;
}

}  // namespace

void SetTestApplicationMode(bool on) { gTestApplicationMode = on; }
bool IsTestApplicationMode() { return gTestApplicationMode; }

bool saisierec::IsObjectAttached(const VObjectRecord* record) const {
  return std::find(fAttached.begin(), fAttached.end(), record) != fAttached.end();
}

void saisierec::AttachObjects(bool partial) {
  if (!fFormContext) return;
  if (!partial) {
    fFieldObjects.clear();
    fAttached.clear();
  }
  for (VObjectRecord* r = fFormContext->GetCurrentObjects(); r; r = fFormContext->GetNextRecord(r, false)) {
    if (partial && IsObjectAttached(r)) continue;
    VFormObject* object = GetRecordFormObject(r);
    if (!object) continue;
    if (ShowsField(r) && std::find(fFieldObjects.begin(), fFieldObjects.end(), r) == fFieldObjects.end())
      fFieldObjects.push_back(r);
    object->Attach(partial ? 1 : 0);
    fAttached.push_back(r);
  }
}

void saisierec::DetachObjects(bool partial) {
  if (!fFormContext) return;
  // A detached object no longer follows the mouse.
  if (auto* tracking = static_cast<VFormObject*>(GetTrackingObject())) tracking->StopTracking();
  SetTrackingObject(nullptr);
  for (VObjectRecord* r = fFormContext->GetCurrentObjects(); r; r = fFormContext->GetNextRecord(r, false)) {
    if (!IsObjectAttached(r)) continue;
    if (VFormObject* object = GetRecordFormObject(r)) object->Detach(partial ? 1 : 0);
  }
  if (!partial) fAttached.clear();
}

void saisierec::UnloadObjects() {
  if (!fFormContext) return;
  // The focus lets its entry go unchecked: the record is not saved from here.
  ValidateFocusChain(false);
  fFormContext->BroadcastEvent(kFormEventUnload);
  focusChanged = needsUpdate = false;
}

void saisierec::ActivateIfNoneActive() {
  if (fFormContext && fFormContext->IsDialog()) return;
  VWindow window = WindowOf(*this);
  if (window.IsNull()) return;
  std::vector<VWindow> windows;
  VWindowMgr::Get()->GetWindows(windows);
  // A window in front of this one is the active one (pop-ups and tips never are).
  for (const VWindow& w : windows) {
    if (w == window) break;
    if (w.GetKind() == EWindowKind::Document || w.GetKind() == EWindowKind::Dialog) return;
  }
  if (windows.empty() || windows.front() != window) window.Raise();
}

sLONG saisierec::SelectWindow(sLONG mode) {
  VWindow window = WindowOf(*this);
  if (!window.IsNull() && (mode == 0 || mode == 1)) window.Raise();
  return mode;
}

bool saisierec::HasCloseBox() const { return closeBox && !WindowOf(*this).IsNull(); }

bool AnyModalWindowWithoutCloseBox() {
  for (saisierec* controller : GetProcessControllers(CurrentProcessNumber()))
    if (controller->modal && !controller->HasCloseBox() && !WindowOf(*controller).IsNull()) return true;
  return false;
}

void saisierec::ReturnToDesign() {
  if (gTestApplicationMode) ApplicationQuitFlag = true;
}

void saisierec::OffsetByFormOrigin(VRect& outRect, const VRect& rect) const {
  outRect = rect;
  if (fFormContext) outRect.Offset(fFormContext->GetOriginX(), fFormContext->GetOriginY());
}
