#include "forms/objects/controls/VFormObject_CPlugin.h"

#include "forms/VFormContext.h"
#include "forms/VScriptRef.h"
#include "forms/records/VFormRecords.h"
#include "forms/saisierec.h"
#include "language/interpreter/VDataSource_variable.h"
#include "platform/components/VAreaComponent.h"
#include "platform/fenestra/VEvent.h"
#include "platform/fenestra/VFrame.h"
#include "platform/fenestra/VScrap.h"
#include "platform/fenestra/VView.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fundus/VHandleStream.h"
#include "platform/fundus/VUUID.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VRegion.h"

using namespace nexa;

namespace {

template <class T>
VRefPtr<T> Adopted(T* object) {
  return VRefPtr<T>::Adopt(object);
}

// A state stream the instance reads or writes and nobody keeps.
void WithThrowAwayStream(CAreaInstance* instance, bool save) {
  VHandleStream stream;
  if (save) {
    stream.OpenWriting();
    instance->SaveState(&stream);
    stream.CloseWriting(false);
  } else {
    stream.OpenReading();
    instance->RestoreState(&stream);
    stream.CloseReading();
  }
}

}  // namespace

VFormObject_CPlugin::VFormObject_CPlugin(VFormContext* context, VObjectRecord* record, sLONG page)
    : VFormObject(context, record, page) {
  fWantsIdle = true;
}

void VFormObject_CPlugin::PlaceViewInWindow() {
  if (!fView || fView->GetParent()) return;
  saisierec* controller = GetInputController();
  VWindow window = controller ? VWindow::FindByNativeWindow(WindowID(controller->GetNativeWindow())) : VWindow();
  if (VContentView* content = window.IsNull() ? nullptr : window.GetContentView()) content->AddChild(fView);
}

void VFormObject_CPlugin::Idle() {
  if (!fView) return;
  // A form attached before its window opened: the view goes into the window once it is there.
  PlaceViewInWindow();
  fView->DoIdle();
  // What the view drew again on its own is shown now: no event of the form's follows to show it.
  if (fView->GetParent()) fView->Update();
}

VFormObject_CPlugin::~VFormObject_CPlugin() {
  if (fView) Detach(0);
  if (fAreaInstance) fAreaInstance->Release();
  if (fAreaComponent) {
    fAreaComponent->EndUse();
    fAreaComponent->Release();
  }
}

OsType VFormObject_CPlugin::AreaComponentType(const VString& areaName) {
  // The name as a length-prefixed string of at most 255 characters: characters 2 to 5 make the
  // type, character 2 in the high byte.
  const sLONG length = std::min<sLONG>(areaName.GetLength(), 255);
  if (length < 5) return 0;
  OsType type = 0;
  for (sLONG i = 1; i <= 4; ++i) type = type << 8 | OsType(areaName[i] & 0xFF);
  return type;
}

sLONG VFormObject_CPlugin::AreaKindNumber(const VString& areaName) {
  const sLONG length = std::min<sLONG>(areaName.GetLength(), 255);
  if (length <= 6 || areaName[5] != u':') return 1;
  // Read as a long integer: digits after an optional sign, 0 without any.
  sLONG at = 6;
  bool negative = false;
  if (at < length && (areaName[at] == u'-' || areaName[at] == u'+')) negative = areaName[at++] == u'-';
  sLONG8 number = 0;
  for (; at < length && areaName[at] >= u'0' && areaName[at] <= u'9'; ++at) {
    number = number * 10 + (areaName[at] - u'0');
    if (number > 0x7FFFFFFF) return 0;
  }
  return sLONG(negative ? -number : number);
}

VComponentAreaRecord* VFormObject_CPlugin::GetAreaRecord() const { return dynamic_cast<VComponentAreaRecord*>(GetRecord()); }

VScriptRef* VFormObject_CPlugin::GetScriptRef() {
  VComponentAreaRecord* area = GetAreaRecord();
  if (!fScriptRef && area && area->methodID != 0)
    fScriptRef = std::make_unique<VScriptRef>(GetContextDatabase(), area->variableName, area->methodID,
                                              uLONG(area->eventMask), uLONG(area->eventMask >> 32));
  return fScriptRef.get();
}

bool VFormObject_CPlugin::GetEventMask(uint64_t* outMask, sLONG) const {
  VComponentAreaRecord* area = GetAreaRecord();
  if (outMask) *outMask = area ? area->eventMask : 0;
  return area && area->methodID != 0;
}

bool VFormObject_CPlugin::SetEventMask(uint64_t mask, sLONG) {
  VComponentAreaRecord* area = GetAreaRecord();
  if (!area || area->methodID == 0) return false;
  area->eventMask = mask;
  if (VScriptRef* ref = GetScriptRef()) ref->SetEventMask(uLONG(mask), uLONG(mask >> 32));
  return true;
}

// --- loading and the view --------------------------------------------------------------------

void VFormObject_CPlugin::Loaded(sLONG) {
  if (fAreaInstance) return;
  VComponentAreaRecord* area = GetAreaRecord();
  const VString name = area ? area->kindName : VString();
  if (!fAreaComponent) {
    // Only a component of the group 'area' serves: another kind of the same type is none.
    CComponent* component = VComponentManager::RetainComponent(AreaComponentType(name));
    fAreaComponent = dynamic_cast<CAreaComponent*>(component);
    if (!fAreaComponent && component) component->Release();
    if (fAreaComponent) fAreaComponent->BeginUse();
  }
  if (fAreaComponent) {
    VString kindName;
    const sLONG kind = AreaKindNumber(name);
    if (kind >= 1 && kind < fAreaComponent->CountAreaKinds()) fAreaComponent->GetAreaKindName(kind, kindName);
    // The host database names itself by no identifier of its own here: the null one.
    fAreaInstance = fAreaComponent->NewArea(kindName, VUUID(true), VUUID(), 0);
  }
  if (!GetDataSource()) {
    VFormContext* context = GetFormContext();
    VDataSource* bound =
        area && !area->variableName.IsEmpty() && context
            ? new VDataSource_variable(context->GetLanguageContext(), uint8_t(1), area->variableName, kDataSourceConvert)
            : nullptr;
    if (bound) {
      SetDataSource(bound, 0);
      bound->Release();
    }
  }
}

void VFormObject_CPlugin::Attach(sLONG) {
  if (!fAreaInstance || fView) return;
  VFrame* view = fAreaInstance->GetView();
  if (!view) return;
  fView = view;
  VRect bounds;
  GetWindowBounds(bounds);
  bounds.NormalizeToInt();
  // In the form's window the view sits over the form's content, where the object lies; the
  // form hands it the events itself. Without a window it stays on its own and is drawn with the form.
  fView->SetBoundsQuietly(bounds);
  PlaceViewInWindow();
  fAreaInstance->AttachView();
  WithThrowAwayStream(fAreaInstance, false);
  HiddenChanged(IsHidden(), false);
}

void VFormObject_CPlugin::Detach(sLONG) {
  if (!fView) return;
  VRefPtr<VFrame> keep(fView);
  if (fViewFocused) {
    fViewFocused = false;
    fView->DoFocusChanged(false);
  }
  if (VView* parent = fView->GetParent()) parent->RemoveChild(fView);
  fView = nullptr;
  if (!fAreaInstance) return;
  WithThrowAwayStream(fAreaInstance, true);
  fAreaInstance->DetachView();
  fAreaInstance->CloseView();
}

void VFormObject_CPlugin::HiddenChanged(bool hidden, bool) {
  if (fView) fView->SetVisible(!hidden);
}

void VFormObject_CPlugin::BoundsChanged(const VRect&, const VRect&) {
  if (!fView || !IsLoaded()) return;
  VRect bounds;
  GetWindowBounds(bounds);
  bounds.NormalizeToInt();
  fView->SetBounds(bounds);
}

void VFormObject_CPlugin::Draw(VGraphicContext* gc, sLONG) {
  if (!gc || !fView) return;
  // In a window the window draws the view over the form; elsewhere (a form drawn without one,
  // printed) the view draws itself into the form's context.
  if (fView->GetParent()) return;
  VRect bounds;
  GetWindowBounds(bounds);
  gc->SaveContext();
  fView->Draw(gc, VRegion(bounds));
  gc->RestoreContext();
}

bool VFormObject_CPlugin::Update(bool force) {
  if (!fAreaInstance) return false;
  const sLONG8 answer = fAreaInstance->UpdateContent();
  if (force || answer == 0) Invalidate(true, false);
  return true;
}

// --- input -----------------------------------------------------------------------------------

VPoint VFormObject_CPlugin::ViewPoint(const VFormPoint& point) const {
  VRect bounds;
  GetWindowBounds(bounds);
  return VPoint(GReal(point.h) - bounds.GetX(), GReal(point.v) - bounds.GetY());
}

void VFormObject_CPlugin::MouseDown(const VFormMouseEvent& event) {
  if (!fView) return;
  const uLONG modifiers = event.native ? event.native->GetModifiers()
                                       : uLONG((event.shiftKey ? uLONG(kWSModShift) : 0) | (event.controlKey ? uLONG(kWSModControl) : 0));
  const VPoint at(event.where.h, event.where.v);
  auto down = event.native ? VRefPtr<VMouseEvent>(event.native)
                           : Adopted(VMouseEvent::Create(kEventMouseDown, at,
                                                         event.rightButton ? VMouseEvent::kRightButton : VMouseEvent::kMainButton,
                                                         modifiers, event.clickCount));
  VRefPtr<VFrame> keep(fView);
  fView->MouseDown(ViewPoint(event.where), down.Get());
  // The release comes to the object while it is tracked; otherwise it follows the press at once.
  saisierec* controller = GetInputController();
  if (!controller || !controller->SetTrackingObject(this)) {
    VFormMouseEvent up = event;
    up.native = nullptr;
    MouseUp(up);
  }
}

void VFormObject_CPlugin::MouseUp(const VFormMouseEvent& event) {
  StopTracking();
  if (!fView) return;
  const VPoint at(event.where.h, event.where.v);
  auto up = Adopted(VMouseEvent::Create(kEventMouseUp, at, event.rightButton ? VMouseEvent::kRightButton : VMouseEvent::kMainButton,
                                        event.native ? event.native->GetModifiers() : 0, event.clickCount));
  VRefPtr<VFrame> keep(fView);
  fView->DoMouseUp(ViewPoint(event.where), up.Get());
  Invalidate(true, false);
}

void VFormObject_CPlugin::MouseMove(const VFormPoint& point) {
  if (!fView) return;
  auto moved = Adopted(VMouseEvent::Create(kEventMouseMoved, VPoint(point.h, point.v), VMouseEvent::kMainButton, 0, 1));
  VRefPtr<VFrame> keep(fView);
  fView->DoMouseMoved(ViewPoint(point), moved.Get());
}

bool VFormObject_CPlugin::MouseWheel(const VFormWheelEvent& event) {
  if (!fView) return false;
  WSEvent turn;
  turn.type = EWSEventType::Wheel;
  turn.x = turn.globalX = event.where.h;
  turn.y = turn.globalY = event.where.v;
  turn.wheelX = sLONG(event.deltaX);
  turn.wheelY = sLONG(event.deltaY);
  auto wheel = Adopted(VMouseEvent::CreateFrom(turn));
  VRefPtr<VFrame> keep(fView);
  return fView->MouseWheel(wheel.Get());
}

bool VFormObject_CPlugin::KeyDown(const VFormKeyEvent& event) {
  if (!fView) return false;
  VString text;
  if (event.character >= 32) text.AppendUniChar(event.character);
  auto key = event.native ? VRefPtr<VKeyEvent>(event.native)
                          : Adopted(VKeyEvent::Create(kEventKeyDown, 0, text, event.shiftKey ? uLONG(kWSModShift) : 0));
  VRefPtr<VFrame> keep(fView);
  const bool handled = fView->DoKeyDown(key.Get());
  if (handled) Invalidate(true, false);
  return handled;
}

bool VFormObject_CPlugin::DoComposition(const VString& text, sLONG caret) {
  return fView && fViewFocused && fView->DoComposition(text, caret);
}

sLONG VFormObject_CPlugin::GotFocus(sLONG cause) {
  if (fView && !fViewFocused) {
    fViewFocused = true;
    fView->DoFocusChanged(true);
  }
  return VFormObject::GotFocus(cause);
}

bool VFormObject_CPlugin::LostFocus(bool raiseEvent) {
  if (fView && fViewFocused) {
    fViewFocused = false;
    fView->DoFocusChanged(false);
  }
  return VFormObject::LostFocus(raiseEvent);
}

void VFormObject_CPlugin::DoWindowActivated(bool active, bool) {
  if (!fView || !IsControllerCurrentObject()) return;
  if (active == fViewFocused) return;
  fViewFocused = active;
  fView->DoFocusChanged(active);
}

// --- edit commands and tips ------------------------------------------------------------------

bool VFormObject_CPlugin::ForwardEdit(void (CAreaInstance::*command)()) {
  if (!fAreaInstance || !fEditEnabled) return false;
  (fAreaInstance->*command)();
  return true;
}

bool VFormObject_CPlugin::ForwardScrapEdit(void (CAreaInstance::*command)(VScrap*)) {
  if (!fAreaInstance || !fEditEnabled) return false;
  (fAreaInstance->*command)(VScrap::GetPublicScrap());
  return true;
}

bool VFormObject_CPlugin::Undo() { return ForwardEdit(&CAreaInstance::Undo); }
bool VFormObject_CPlugin::Redo() { return ForwardEdit(&CAreaInstance::Redo); }
bool VFormObject_CPlugin::Cut() { return ForwardScrapEdit(&CAreaInstance::Cut); }
bool VFormObject_CPlugin::Copy() { return ForwardScrapEdit(&CAreaInstance::Copy); }
bool VFormObject_CPlugin::Paste() { return ForwardScrapEdit(&CAreaInstance::Paste); }
bool VFormObject_CPlugin::Clear() { return ForwardEdit(&CAreaInstance::Clear); }
bool VFormObject_CPlugin::SelectAll() { return ForwardEdit(&CAreaInstance::SelectAll); }

void VFormObject_CPlugin::GetEditCommandStates(uint8_t* states, bool* outUseDefaults) {
  if (outUseDefaults) *outUseDefaults = true;
  if (!fAreaInstance || !states) return;
  bool cut = true, copy = true, paste = true, selectAll = true, clear = true, undo = true, redo = true;
  if (fEditEnabled) fAreaInstance->GetEditState(cut, copy, paste, selectAll, clear, undo, redo);
  // Positions 1 to 7 of the states: undo, redo, cut, copy, paste, clear, select all.
  const bool ordered[7] = {undo, redo, cut, copy, paste, clear, selectAll};
  for (int i = 0; i < 7; ++i) states[i + 1] = ordered[i] ? 1 : 0;
}

sLONG8 VFormObject_CPlugin::DoAreaCommand(sLONG code, sLONG8 first, sLONG8 second) {
  return fAreaInstance ? fAreaInstance->DoCommand(code, first, second) : 0;
}

bool VFormObject_CPlugin::GetTip(const VFormPoint& point, VRect& outArea, VString& outText) const {
  outText.Clear();
  if (!fView || !fAreaInstance) return false;
  VRect bounds;
  GetWindowBounds(bounds);
  fAreaInstance->GetTip(ViewPoint(point), outArea, outText);
  if (outText.IsEmpty()) return false;
  outArea.Offset(bounds.GetX(), bounds.GetY());
  return true;
}
