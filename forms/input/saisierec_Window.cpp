// The input form controller's side of its window: keys, clicks, the close box, idle calls and
// the focus moving between the form's objects.
#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "forms/VFormContext.h"
#include "forms/VFormListContext.h"
#include "forms/input/FormMenus.h"
#include "forms/input/InputForms.h"
#include "forms/input/VFormObject_Subform.h"
#include "forms/input/VFormScroller.h"
#include "forms/input/VSaisierecContentView.h"
#include "forms/objects/FormObjectDragging.h"
#include "forms/objects/FormObjectPasses.h"
#include "forms/objects/FormObjectEvents.h"
#include "forms/objects/VFormObject.h"
#include "forms/objects/controls/VFormObject_Control.h"
#include "forms/objects/controls/VFormObject_TextEdit.h"
#include "forms/records/VFormList.h"
#include "forms/records/VFormRecords.h"
#include "forms/saisierec.h"
#include "database/VQzDatabase.h"
#include "design/specs/VTipRef.h"
#include "platform/fenestra/VEvent.h"
#include "platform/fenestra/VToolTipsManager.h"
#include "resources/VTipsManager.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fundus/VSystem.h"
#include "platform/winsys/WindowServerKeys.h"

using namespace nexa;

namespace {

constexpr sLONG kFocusNavigation = 2;
constexpr sLONG kFocusShortcut = 1;
constexpr sLONG kControlDefaultButton = 28;
// Pixels a notch of the wheel scrolls a form.
constexpr GReal kWheelStep = 30;
constexpr uLONG kCommandCut = 0x43555420;    // 'CUT '
constexpr uLONG kCommandPaste = 0x50415354;  // 'PAST'
constexpr uLONG kCommandClear = 0x434C4552;  // 'CLER'
// Control and a letter: the edit commands of the standard edit menu.
constexpr std::pair<uLONG, uLONG> kEditShortcuts[] = {
    {'Z', 0x554E444F /* UNDO */}, {'X', kCommandCut},           {'C', 0x434F5059 /* COPY */},
    {'V', kCommandPaste},         {'A', 0x534C414C /* SLAL */}, {'Y', 0x5245444F /* REDO */},
};
// The modifiers that make a key another one (Caps Lock does not).
constexpr uLONG kKeyModifiers = kWSModShift | kWSModControl | kWSModAlt | kWSModMeta;

VFormObject* ObjectOf(VObjectRecord* record) { return record ? GetRecordFormObject(record) : nullptr; }

bool TakesFocus(VObjectRecord* record, sLONG mode) {
  VFormObject* object = ObjectOf(record);
  return object && object->CanTakeFocusAt(mode == 0 ? 2 : mode, -1);
}

VFormKeyEvent FormKeyOf(VKeyEvent* event) {
  VFormKeyEvent key;
  key.keyCode = sLONG(event->GetKeyCode());
  key.shiftKey = event->IsShiftKeyDown();
  key.native = event;
  const VString& text = event->GetText();
  if (!text.IsEmpty()) key.character = text.View()[0];
  if (key.keyCode == 0 && key.character) key.keyCode = sLONG(KeyCodeForCharacter(key.character));
  return key;
}

VFormMouseEvent FormMouseOf(VMouseEvent* event) { return FormMouseEventOf(event); }

VWindow FormWindow(const saisierec& controller) {
  return VWindow::FindByNativeWindow(WindowID(controller.GetNativeWindow()));
}

// The help tip of an object the mouse came over: a text a method gave it, else its record's tip
// reference resolved by the database's tips (a numbered tip's text, a localized reference).
void ShowHelpTip(const saisierec& controller, VFormObject* object, VObjectRecord* record) {
  VString text;
  object->GetHelpTip(text, 0);
  auto* active = record && record->kind == kRecordActive ? static_cast<VActiveObjectRecord*>(record) : nullptr;
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  if (text.IsEmpty() && active && !active->helpTip.IsEmpty() && database && database->GetTipsManager())
    database->GetTipsManager()->ResolveTipText(active->helpTip, text, nullptr);
  const VWindow window = FormWindow(controller);
  if (text.IsEmpty() || window.IsNull()) return;
  const LegacyRect& r = record->bounds;
  VToolTipsManager::CreateTip(window, text, VRect(r.left, r.top, r.right - r.left, r.bottom - r.top), true, 0, 0);
}

// The bars of a form larger than its window; null while it fits.
VFormScroller* WindowScroller(const saisierec& controller) {
  VWindow window = FormWindow(controller);
  auto* view = window.IsNull() ? nullptr : dynamic_cast<VSaisierecContentView*>(window.GetContentView());
  return view ? view->GetScroller() : nullptr;
}

// What a bar scrolled is drawn again, the bars with it.
void RedrawScrolled(saisierec& controller) {
  VFormContext* form = controller.GetFormContext();
  if (form) form->InvalidateRect(VRect(0, 0, 32767, 32767));
  VWindow window = FormWindow(controller);
  if (!window.IsNull()) window.Invalidate();
}

}  // namespace

bool saisierec::DispatchEvent(VEvent* event) {
  if (!event) return false;
  bool handled = true;
  BeginEventHandling(true);
  switch (event->GetKind()) {
    case kEventKeyDown: handled = HandleKeyDown(static_cast<VKeyEvent*>(event)); break;
    case kEventMouseDown:
      if (!AcceptsEvents(true) || !FormMenuBarMouseDown(*this, static_cast<VMouseEvent*>(event)))
        HandleMouseDown(static_cast<VMouseEvent*>(event));
      break;
    case kEventMouseUp: HandleMouseUp(static_cast<VMouseEvent*>(event)); break;
    case kEventMouseMoved: HandleMouseMoved(static_cast<VMouseEvent*>(event)); break;
    case kEventMouseWheel: {
      // An object under the pointer that scrolls takes the wheel; otherwise the form scrolls.
      auto* wheel = static_cast<VMouseEvent*>(event);
      if (!(AcceptsEvents(false) && GetFormContext() && DispatchWheelToFormObjects(*GetFormContext(), wheel)))
        HandleMouseWheel(wheel);
      break;
    }
    default: handled = false; break;
  }
  LeaveEventHandling(true);
  return handled;
}

// --- keys --------------------------------------------------------------------------------------

bool saisierec::HandleShortcutKey(VKeyEvent* event) {
  const uLONG key = event->GetKeyCode();
  if ((key != kKeyReturn && key != kKeyEnter) || (event->GetModifiers() & kKeyModifiers)) return false;
  VFormContext* form = GetFormContext();
  if (!form) return false;
  // Return and Enter press the default button, unless the focus is on a button that takes them.
  VObjectRecord* target = nullptr;
  // A text of many lines takes Return as a line end: the focus object hears it before any button.
  if (auto* text = dynamic_cast<VFormObject_TextEdit*>(ObjectOf(GetCurrentObject())); text) {
    std::set<sLONG> moveKeys;
    text->GetFocusMoveKeys(moveKeys);
    if (!moveKeys.count(sLONG(key))) return false;
  }
  if (auto* focus = dynamic_cast<VFormObject_Control*>(ObjectOf(GetCurrentObject()))) {
    sLONG kind = focus->GetControlKind();
    if (kind == 2 || kind == kControlDefaultButton) target = GetCurrentObject();
    if (kind == 11) return false;
  }
  for (VObjectRecord* r = form->GetCurrentObjects(); r && !target; r = form->GetNextRecord(r, false)) {
    auto* control = dynamic_cast<VFormObject_Control*>(ObjectOf(r));
    if (control && control->GetControlKind() == kControlDefaultButton && !control->IsHidden() && control->IsEnabled())
      target = r;
  }
  if (!target) return false;
  if (!SetFocusTo(target, kFocusShortcut)) return true;
  VFormObject* object = ObjectOf(target);
  VFormKeyEvent press = FormKeyOf(event);
  press.keyCode = kKeyReturn;
  return object->HandleKeyPreview(press);
}

namespace {
FormHelpHandler gHelpHandler = nullptr;
}  // namespace

void SetFormHelpHandler(FormHelpHandler handler) { gHelpHandler = handler; }

bool saisierec::HandleHelpKey(const VKeyEvent* event) {
  if (!event || event->GetKind() == kEventKeyUp || (fFormContext && fFormContext->IsDialog())) return false;
  if (event->GetKeyCode() != kKeyF1 && event->GetKeyCode() != kKeyHelp) return false;
  const VFormInfo* info = fFormContext ? fFormContext->GetFormInfo() : nullptr;
  return gHelpHandler && info && gHelpHandler(fDatabase, info->GetHelpReference());
}

bool saisierec::HandleKeyDown(VKeyEvent* event) {
  if (!AcceptsEvents(false) || !IsEntryEnabled()) return false;
  if (HandleHelpKey(event)) return true;
  // An object in the middle of an entry of its own (a list box cell) keeps the keys that end it.
  if (VFormObject* focus = ObjectOf(GetCurrentObject()); focus && focus->KeepsKey(sLONG(event->GetKeyCode()))) {
    const bool handled = focus->HandleKeyDown(FormKeyOf(event));
    if (handled || !focus->GivesBackKey(sLONG(event->GetKeyCode()))) return handled;
  }
  if (HandleShortcutKey(event)) return true;
  const uLONG key = event->GetKeyCode();
  const uLONG modifiers = event->GetModifiers() & kKeyModifiers;
  if (key == acceptKey && modifiers == acceptModifiers) {
    if (ValidateFocusChain(true)) {
      finished = true;
      cancelled = false;
      endType = kEndAccept;
      RaiseKeyAction();
      if (finished && !quiet && CheckMandatoryFields()) finished = false;
    }
    return true;
  }
  if (key == cancelKey && modifiers == cancelModifiers && !IsFocusEditingListItem()) {
    finished = cancelled = true;
    endType = kEndCancel;
    RaiseKeyAction();
    return true;
  }
  VFormObject* focus = ObjectOf(GetCurrentObject());
  if ((modifiers & kWSModControl) && FormMenuBarShortcut(*this, event)) return true;
  // Without a menu bar shown, the edit menu's shortcuts are the application's commands: the focus
  // object's, else a dialog's delegate's.
  if (modifiers == kWSModControl) {
    for (const auto& [letter, code] : kEditShortcuts)
      if (key == letter) return HandleCommandEvent(code, 0, 0);
  }
  if (!editable) return focus ? focus->HandleKeyDown(FormKeyOf(event)) : false;
  std::set<sLONG> navigation;
  if (focus)
    focus->GetFocusMoveKeys(navigation);
  else
    navigation = {kKeyTab, kKeyReturn, kKeyEnter};
  if (navigation.count(sLONG(key))) {
    MoveFocus(!event->IsShiftKeyDown(), kFocusNavigation);
    return true;
  }
  return focus ? focus->HandleKeyDown(FormKeyOf(event)) : false;
}

bool saisierec::HandleEditCommand(uLONG code) {
  VFormObject* focus = ObjectOf(GetCurrentObject());
  // Clear that no object takes deletes the chosen records of a list the user may change.
  if (code == kCommandClear && !focus && editable && fFormContext && fFormContext->IsList())
    if (auto* list = dynamic_cast<VFormListContext*>(fFormContext)) {
      list->DeleteSelection(true);
      return true;
    }
  if (!focus || !focus->DoEditCommand(code)) return false;
  // A dialog's methods hear of a cut, paste or clear as of a key.
  if (GetFormContext() && GetFormContext()->IsDialog() &&
      (code == kCommandCut || code == kCommandPaste || code == kCommandClear))
    CallFormEventMethods(kFormEventAfterKey, nullptr, GetCurrentObject(), nullptr, true, nullptr, true);
  focusChanged = needsUpdate = true;
  return true;
}

// --- the mouse -----------------------------------------------------------------------------------

void saisierec::NoteLastMouse(const VMouseEvent* event) {
  const VPoint global = event->GetGlobalPosition();
  fLastMouseX = global.GetX();
  fLastMouseY = global.GetY();
}

void saisierec::HandleMouseDown(VMouseEvent* event) {
  mouseDownTime = VSystem::GetCurrentTicks();
  NoteLastMouse(event);
  fMouseHeld = true;
  if (!AcceptsEvents(true) || !IsEntryEnabled()) return;
  VFormContext* form = GetFormContext();
  if (!form) return;
  // The window's scroll bars are not the form's: a press on them scrolls and reaches no object.
  if (VFormScroller* scroller = GetTrackingObject() ? nullptr : WindowScroller(*this);
      scroller && scroller->MouseDown(event->GetPosition())) {
    RedrawScrolled(*this);
    return;
  }
  const VFormMouseEvent mouse = FormMouseOf(event);
  VFormObject* target = static_cast<VFormObject*>(GetTrackingObject());
  if (!target) {
    // The topmost object under the point that takes clicks.
    for (VObjectRecord* r = form->GetCurrentObjects(); r; r = form->GetNextRecord(r, false)) {
      VFormObject* object = ObjectOf(r);
      if (object && !object->IsHidden() && object->IsActiveKind() && object->HitTest(mouse.where, -1))
        target = object;
    }
  }
  if (target) {
    ++fPressDepth;
    target->MouseDownWithDrag(mouse, false);
    --fPressDepth;
  }
  // The press was released while it was still being handled (a dialog opened by the focus
  // change ran the events meanwhile): the click the object began tracking since ends with that
  // release, as if it came now, instead of waiting for a release that already went.
  if (fPressDepth == 0 && fReleaseDuringPress) {
    const nexa::VRefPtr<VMouseEvent> release = std::move(fReleaseDuringPress);
    if (auto* tracking = static_cast<VFormObject*>(GetTrackingObject()))
      tracking->MouseUpForward(FormMouseOf(release.Get()));
  }
  focusChanged = needsUpdate = true;
}

void saisierec::HandleMouseWheel(VMouseEvent* event) {
  VFormContext* form = GetFormContext();
  if (!form || !AcceptsEvents(false)) return;
  // A form taller (wider) than its window scrolls; shift turns the wheel sideways.
  form->UpdateContentSize(false);
  const sLONG across = sLONG(event->GetWheelDeltaX() * kWheelStep), down = sLONG(event->GetWheelDeltaY() * kWheelStep);
  if (event->IsShiftKeyDown() && across == 0) {
    form->SetHorizontalScroll(form->GetHorizontalScroll() + down, true, false);
    return;
  }
  if (across) form->SetHorizontalScroll(form->GetHorizontalScroll() + across, true, false);
  if (down) form->SetVerticalScroll(form->GetVerticalScroll() + down, true, false);
}

void saisierec::HandleMouseUp(VMouseEvent* event) {
  NoteLastMouse(event);
  fMouseHeld = false;
  if (VFormScroller* scroller = WindowScroller(*this); scroller && scroller->IsTracking()) {
    scroller->MouseUp(event->GetPosition());
    RedrawScrolled(*this);
    return;
  }
  if (auto* tracking = static_cast<VFormObject*>(GetTrackingObject())) {
    tracking->MouseUpForward(FormMouseOf(event));
    return;
  }
  if (fPressDepth > 0) {
    fReleaseDuringPress = nexa::VRefPtr<VMouseEvent>(event);
    return;
  }
  fWindowDrag = false;
}

bool saisierec::BeginWindowDrag(const VMouseEvent* event) {
  if (!event) return false;
  const VPoint global = event->GetGlobalPosition();
  fLastMouseX = global.GetX();
  fLastMouseY = global.GetY();
  return BeginWindowDragFromLastMouse();
}

bool saisierec::BeginWindowDragFromLastMouse() {
  // Only a press still held can drag: after the release (or before any press) it is refused.
  if (!fMouseHeld || FormWindow(*this).IsNull()) return false;
  // The window takes the mouse from an object that was tracking it, so that the release ends the
  // drag.
  SetTrackingObject(nullptr);
  fDragX = sLONG(std::floor(fLastMouseX));
  fDragY = sLONG(std::floor(fLastMouseY));
  fWindowDrag = true;
  return true;
}

bool saisierec::ContinueWindowDrag(const VPoint& global) {
  if (!fWindowDrag) return false;
  const sLONG x = sLONG(std::floor(global.GetX())), y = sLONG(std::floor(global.GetY()));
  if (x != fDragX || y != fDragY) {
    VWindow window = FormWindow(*this);
    if (!window.IsNull()) {
      const VPoint at = window.GetPos();
      window.SetPos(VPoint(at.GetX() + (x - fDragX), at.GetY() + (y - fDragY)));
    }
    fDragX = x;
    fDragY = y;
  }
  return true;
}

void saisierec::HandleMouseMoved(VMouseEvent* event) {
  NoteLastMouse(event);
  if (ContinueWindowDrag(event->GetGlobalPosition())) return;
  if (VFormScroller* scroller = WindowScroller(*this); scroller && scroller->IsTracking()) {
    if (scroller->MouseMoved(event->GetPosition())) RedrawScrolled(*this);
    return;
  }
  if (!AcceptsEvents(false)) return;
  VFormContext* form = GetFormContext();
  if (!form) return;
  const VFormMouseEvent mouse = FormMouseOf(event);
  if (auto* tracking = static_cast<VFormObject*>(GetTrackingObject())) {
    tracking->HandleTrackMouse(mouse.where);
    return;
  }
  VObjectRecord* found = nullptr;
  for (VObjectRecord* r = form->GetCurrentObjects(); r; r = form->GetNextRecord(r, false)) {
    VFormObject* object = ObjectOf(r);
    if (object && !object->IsHidden() && object->IsActiveKind() && object->HitTest(mouse.where, -1)) found = r;
  }
  if (found != fHovered) {
    VObjectRecord* left = fHovered;
    fHovered = found;
    if (VFormObject* object = ObjectOf(left)) object->HandleMouseLeave(mouse.where);
    if (VFormObject* object = ObjectOf(found)) {
      object->HandleMouseEnter(mouse.where, 0);
      ShowHelpTip(*this, object, found);
    }
  }
  if (mouse.where.h == fMouseH && mouse.where.v == fMouseV) return;
  fMouseH = mouse.where.h;
  fMouseV = mouse.where.v;
  // Only methods that ask for the moves hear of them: each delivery redraws the form.
  sLONG delivered = kFormEventMouseMove;
  const bool formWants = IsFormEventEnabled(form->GetFormDefinition(), kFormEventMouseMove, &delivered);
  if (VFormObject* object = ObjectOf(fHovered)) {
    if (formWants || form->IsObjectEventEnabled(*fHovered, kFormEventMouseMove, &delivered))
      object->HandleMouseMove(mouse.where);
    else
      object->MouseMoveUnheard(mouse.where);
  } else if (formWants) {
    CallFormEventMethods(kFormEventMouseMove, nullptr, nullptr, nullptr, true, nullptr, true);
  }
}

// --- the window's size ----------------------------------------------------------------------

namespace {

// The record's edges after the window grew by dx, dy: flags 1 and 4 stretch the right and bottom
// edges, 2 and 8 move the object.
LegacyRect FollowResize(LegacyRect r, uBYTE flags, sLONG dx, sLONG dy) {
  if (flags & 2) r.left = sWORD(r.left + dx);
  if (flags & (1 | 2)) r.right = sWORD(std::max<sLONG>(r.right + dx, r.left));
  if (flags & 8) r.top = sWORD(r.top + dy);
  if (flags & (4 | 8)) r.bottom = sWORD(std::max<sLONG>(r.bottom + dy, r.top));
  return r;
}

}  // namespace

void saisierec::CheckWindowSize(bool raise, bool force) {
  VWindow window = VWindow::FindByNativeWindow(WindowID(GetNativeWindow()));
  VFormContext* form = GetFormContext();
  if (window.IsNull() || !form || !form->GetFormDefinition() || (!force && !window.IsVisible())) return;
  const VRect content = window.GetContentRect();
  sLONG width = sLONG(content.GetWidth()), height = sLONG(content.GetHeight());
  if (fHasWindowLimits) {
    // A size outside the form's limits goes back within them.
    const sLONG w = std::max(fWindowLimits[0], std::min(width, fWindowLimits[1]));
    const sLONG h = std::max(fWindowLimits[2], std::min(height, fWindowLimits[3]));
    if (w != width || h != height) {
      VRect bounds = window.GetBounds();
      bounds.SetWidth(bounds.GetWidth() + GReal(w - width));
      bounds.SetHeight(bounds.GetHeight() + GReal(h - height));
      window.SetBounds(bounds);
      width = w;
      height = h;
    }
  }
  if (auto* view = dynamic_cast<VSaisierecContentView*>(window.GetContentView()))
    view->LayOutForm(width, height - form->GetOriginY());
  else
    form->SetFrameSize(width, height - form->GetOriginY());
  const sLONG dx = width - fFrameWidth, dy = height - fFrameHeight;
  if (dx == 0 && dy == 0) return;
  fFrameWidth = width;
  fFrameHeight = height;
  // Every page's objects follow, so that a page shown later is laid out for the new size.
  for (const VFormRecord::Page& page : form->GetFormDefinition()->pages) {
    for (VObjectRecord* r = page.first; r; r = r == page.last ? nullptr : r->next) {
      if (!(r->resizeFlags & 0x0F)) continue;
      const LegacyRect moved = FollowResize(r->bounds, r->resizeFlags, dx, dy);
      if (VFormObject* object = ObjectOf(r))
        object->SetBounds(moved, false);
      else
        r->bounds = moved;
    }
  }
  if (auto* view = dynamic_cast<VSaisierecContentView*>(window.GetContentView())) view->RebuildFrames();
  form->InvalidateRect(VRect(0, 0, 32767, 32767));
  window.Invalidate();
  if (raise) CallFormEventMethods(kFormEventResize, nullptr, nullptr, nullptr, true, nullptr, true);
  needsUpdate = true;
}

// --- pages -------------------------------------------------------------------------------------

bool saisierec::GotoPage(sLONG page) {
  VFormContext* form = GetFormContext();
  if (!form || page < 1 || page > GetPageCount()) return false;
  if (!ValidateFocusChain(true)) return false;
  // The focus leaves the page, unless it is on an object every page shows.
  if (GetCurrentObject()) {
    bool onEveryPage = false;
    const VFormRecord::Page& shared = form->GetFormDefinition()->pages[0];
    for (VObjectRecord* r = shared.first; r && !onEveryPage; r = r == shared.last ? nullptr : r->next)
      onEveryPage = r == GetCurrentObject();
    if (!onEveryPage && !SetFocusTo(nullptr, 0)) return false;
  }
  const sLONG left = form->GetCurrentPage();
  if (dialogObserver) dialogObserver->FormPageHiding(page);
  const bool attached = !fAttached.empty();
  if (attached) DetachObjects(false);
  if (auto* tracking = static_cast<VFormObject*>(GetTrackingObject())) tracking->StopTracking();
  fHovered = nullptr;
  form->SetPage(page);
  if (attached) AttachObjects(false);
  if (dialogObserver) dialogObserver->FormPageShown(left);
  VWindow window = VWindow::FindByNativeWindow(WindowID(GetNativeWindow()));
  if (auto* view = window.IsNull() ? nullptr : dynamic_cast<VSaisierecContentView*>(window.GetContentView()))
    view->RebuildFrames();
  CallFormEventMethods(kFormEventPageChange, nullptr, nullptr, nullptr, true, nullptr, true);
  form->InvalidateRect(VRect(0, 0, 32767, 32767));
  if (!window.IsNull()) window.Invalidate();
  if (!finished) RestoreFocus();
  focusChanged = needsUpdate = true;
  return true;
}

void saisierec::ApplyRequestedPage() {
  const sLONG page = fRequestedPage;
  fRequestedPage = 0;
  VFormContext* form = GetFormContext();
  if (page > 0 && form && page <= GetPageCount() && page != form->GetCurrentPage() && deliveryDepth == 0) {
    BeginEventHandling(true);
    GotoPage(page);
    LeaveEventHandling(true);
  }
  ApplyPendingFocus();
  if (deliveryDepth > 0 || finished) return;
  ApplyPendingGrowth();
  RunPendingObjectRequest();
}

// --- the close box and idle calls ---------------------------------------------------------------

bool saisierec::HandleCloseBox() {
  if (!AcceptsEvents(false)) return false;
  BeginEventHandling(true);
  VFormContext* form = GetFormContext();
  sLONG delivered = kFormEventCloseBox;
  if (form && IsFormEventEnabled(form->GetFormDefinition(), kFormEventCloseBox, &delivered) && form->GetFormMethod()) {
    // The form decides: it ends the entry itself (Cancel, Accept) or keeps it open.
    CallFormEventMethods(kFormEventCloseBox, nullptr, nullptr, nullptr, true, nullptr, true);
  } else if (dialogObserver && dialogObserver->FormHoldsCloseBox()) {
    // Without a form method to take it, the dialog's own handling has the event.
    dialogObserver->FormEventDelivered(kFormEventCloseBox, nullptr);
  } else {
    finished = cancelled = true;
    endType = kEndCancel;
    ValidateFocusChain(false);
  }
  LeaveEventHandling(true);
  return finished;
}

void saisierec::Activate(bool active, bool activationEvent) {
  BeginEventHandling(true);
  if (!active) {
    if (auto* tracking = static_cast<VFormObject*>(GetTrackingObject())) tracking->StopTracking();
    SetTrackingObject(nullptr);
  }
  if (active)
    WindowActivated(false);
  else
    WindowDeactivated();
  if (activationEvent) {
    fActive = active;
    CallFormEventMethods(active ? kFormEventActivate : kFormEventDeactivate, nullptr, nullptr, nullptr, true, nullptr,
                         true);
  }
  focusChanged = needsUpdate = true;
  LeaveEventHandling(true);
}

void saisierec::IdleStep() {
  if (!AcceptsEvents(false)) return;
  BeginEventHandling(true);
  if (dialogObserver) dialogObserver->FormIdleTurn();
  CheckWindowSize(true, false);
  if (outsideCalls > 0 && GetFormContext()) {
    if (outsideCalls == 1) ValidateFocusChain(true);
    outsideCalls = 0;
    ++deliveryDepth;
    GetFormContext()->BroadcastEvent(kFormEventOutsideCall);
    --deliveryDepth;
  }
  if (changeSnapshot != GetApplicationChangeCount()) {
    changeSnapshot = GetApplicationChangeCount();
    for (VObjectRecord* r : fAttached)
      if (VFormObject* object = ObjectOf(r)) {
        object->ReloadBoundToken(true);
        object->MarkForRedraw(true);
      }
    needsUpdate = true;
  }
  if (HasDueTimer()) CallFormEventMethods(kFormEventTimer, nullptr, nullptr, nullptr, true, nullptr, true);
  IdleFormObjects();
  // A mouse held still on a control: its tracker repeats what the press holds down.
  if (auto* tracking = static_cast<VFormObject*>(GetTrackingObject())) tracking->PollTracking();
  LeaveEventHandling(true);
}

void saisierec::IdleFormObjects() {
  // The objects that asked for idle calls, those of the subforms too.
  std::vector<VObjectRecord*> objects;
  VFormObject_Subform::AppendFocusOrder(GetFormContext(), objects);
  for (VObjectRecord* r : objects)
    if (VFormObject* object = ObjectOf(r); object && object->WantsIdle() && !finished) object->Idle();
}

// --- the focus -----------------------------------------------------------------------------------

bool saisierec::ValidateFocusChain(bool validate) {
  VFormObject* focus = ObjectOf(GetCurrentObject());
  if (!focus) return true;
  if (validate) return focus->ValidatePendingEntry() && focus->CanLoseFocus(true);
  focus->CanLoseFocus(false);
  return true;
}

bool saisierec::SetFocusTo(VObjectRecord* record, sLONG mode) {
  if (record == GetCurrentObject()) return true;
  VFormObject* object = ObjectOf(record);
  if (!LeaveFocusUpTo(true, object ? object->GetFormContext() : nullptr)) return false;
  // The object that lost the focus may have ended the entry or moved the focus itself.
  if (finished || GetCurrentObject()) return !finished && GetCurrentObject() == record;
  object = ObjectOf(record);
  if (!object) return true;
  if (!object->GiveFocus(mode)) return false;
  // The object typed into shows, in a form larger than its window.
  if (VFormContext* form = GetFormContext(); form && !form->IsList() && object->GetFormContext() == form) {
    form->UpdateContentSize(false);
    form->ScrollToShow(record->bounds, true, true);
  }
  return true;
}

bool saisierec::MoveFocus(bool forward, sLONG mode) {
  VFormContext* form = GetFormContext();
  if (!form) return false;
  std::vector<VObjectRecord*> order;
  VFormObject_Subform::AppendFocusOrder(form, order);
  if (order.empty()) return false;
  VObjectRecord* start = GetCurrentObject();
  const size_t n = order.size();
  size_t at = std::find(order.begin(), order.end(), start) - order.begin();
  if (at == n) at = forward ? n - 1 : 0;
  // The next object (previous one) in the form's order that takes the focus, going round.
  for (size_t step = 1; step <= n; ++step) {
    VObjectRecord* r = order[forward ? (at + step) % n : (at + n - step % n) % n];
    if (r == start) break;
    if (TakesFocus(r, mode)) return SetFocusTo(r, mode);
  }
  return start ? ValidateFocusChain(true) : false;
}

void saisierec::RestoreFocus() {
  VFormContext* form = GetFormContext();
  if (!form) return;
  for (VObjectRecord* r = form->GetCurrentObjects(); r; r = form->GetNextRecord(r, false)) {
    VFormObject* object = ObjectOf(r);
    // Ready for entry: a text the user types into (a text only shown is not typed into).
    auto* text = dynamic_cast<VFormObject_TextEdit*>(object);
    if (text && text->GetControlKind() != 1 && object->CanTakeFocusAt(2, -1)) {
      SetFocusTo(r, 0);
      return;
    }
  }
}
