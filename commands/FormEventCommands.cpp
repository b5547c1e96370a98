// The form event a method runs for, and what it may change of it: its default action, the key
// being typed, the events objects and forms take, and the drag it is about. The keyboard and
// mouse as the last events left them, and input posted as a user would give it.
#include <algorithm>

#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "runtime/VQzLegacyGlobals.h"
#include "commands/FormObjectDesignation.h"
#include "forms/VFormContext.h"
#include "forms/VScriptRef.h"
#include "forms/objects/FormObjectEvents.h"
#include "forms/objects/VFormObject.h"
#include "forms/objects/VFormObjectRef.h"
#include "forms/records/VFormRecords.h"
#include "forms/saisierec.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/ExpressionEvaluation.h"
#include "language/interpreter/calcblock.h"
#include "language/values/VDataSource.h"
#include "legacy/compat/VDragContext.h"
#include "platform/fenestra/VApplication.h"
#include "platform/fenestra/VScrap.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fundus/VJSONValue.h"
#include "platform/fundus/VSystem.h"
#include "platform/winsys/ToolboxCursor.h"
#include "platform/winsys/WindowServer.h"
#include "platform/winsys/WindowServerKeys.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/QzProcessEvents.h"
#include "commands/WindowReferences.h"

using nexa::sLONG;
using nexa::uLONG;
using nexa::uLONG8;
using nexa::VString;

namespace {

sLONG CurrentEventCode(const CommandCall& call) {
  VDBLanguageContext* context = call.block ? call.block->GetLanguageContext() : nullptr;
  return context ? context->GetEventCode() : 0;
}

bool IsOneOf(sLONG code, std::initializer_list<sLONG> codes) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

}  // namespace

void GetFormEventCommand(CommandCall& call, sLONG) { SetLongResult(call, CurrentEventCode(call)); }

// 29 to 347: whether the event running is one of the phase's events.
void FormEventPhaseCommand(CommandCall& call, sLONG) {
  const sLONG code = CurrentEventCode(call);
  bool in = false;
  switch (call.command) {
    // 23 counts only while the print-form command prints a form; it does not print yet.
    case 29: in = IsOneOf(code, {1, 8, 9}); break;
    case 30: in = IsOneOf(code, {2, 4, 8, 9, 13, 14, 15, 18, 19, 20, 22, 23, 25, 26}); break;
    case 31: in = code == 3; break;
    case 112: in = code == 5; break;
    case 113: in = code == 6; break;
    case 191: in = code == 7; break;
    case 328: in = code == 10; break;
    case 346: in = code == 11; break;
    case 347: in = code == 12; break;
    default: break;
  }
  SetBooleanResult(call, in);
}

// 321: the click or double click being handled gets no default action.
void FilterEventCommand(CommandCall&, sLONG) { SetFormDefaultAction(false); }

// 389, 390: the key being typed, read and replaced while its before-keystroke event runs.
void SetKeystrokeCommand(CommandCall& call, sLONG) {
  VString text;
  GetTextParameter(call, 1, text);
  if (saisierec* controller = GetCommandFormController(call)) controller->keystrokeText = text;
}

void GetKeystrokeCommand(CommandCall& call, sLONG) {
  saisierec* controller = GetCommandFormController(call);
  SetTextResult(call, controller ? controller->keystrokeText : VString());
}

// --- event masks -------------------------------------------------------------------------------

namespace {

constexpr sLONG kLastMaskedEvent = 59;

// The mask of the designated objects' method or the form method; false when it has none.
bool ReadDesignatedMask(const CommandCall& call, const FormObjectDesignation& designation, uLONG8* out) {
  *out = 0;
  VFormContext* form = GetCommandFormContext(call);
  if (!form || !designation.GetReference()) return false;
  if (designation.IsForm()) {
    VScriptRef* method = form->GetFormMethod();
    if (!method) return false;
    *out = method->GetEventMask();
    return true;
  }
  std::vector<VFormObject*> objects = FindMatchingFormObjects(form, *designation.GetReference());
  if (objects.empty()) return false;
  uint64_t mask = 0;
  const bool counts = objects.front()->GetEventMask(&mask, 0);
  *out = mask;
  return counts;
}

}  // namespace

// 1238: the events the object's (or, for `*` and "", the form's) method takes.
void GetEventMaskCommand(CommandCall& call, sLONG) {
  FormObjectDesignation designation(call);
  uLONG8 mask = 0;
  const bool counts = ReadDesignatedMask(call, designation, &mask);
  auto* codes = new nexa::VJSONArray();
  if (counts)
    for (sLONG code = 1; code <= kLastMaskedEvent; ++code)
      if (TestEventMaskBit(mask, code)) codes->Push(nexa::VJSONValue(double(code)));
  SetArrayParameterFromJSON(call, designation.Next(), VT_ARRAY_LONGINT, codes);
  codes->Release();
}

// 1239: the events of the array replace (mode 0), join (1) or leave (2) the methods' masks.
void SetEventMaskCommand(CommandCall& call, sLONG) {
  FormObjectDesignation designation(call);
  const sLONG arrayAt = designation.Next();
  const sLONG mode = GetLongParameter(call, arrayAt + 1);
  if (GetPendingLanguageErrorCode() != 0) return;
  uLONG8 bits = 0;
  DataSourceRef source(GetParameterDataSource(call, arrayAt, true));
  nexa::VJSONValue values;
  if (source && source->GetJSONValue(values) == 0 && values.IsArray()) {
    const nexa::VJSONArray* array = values.GetArray();
    for (sLONG i = 0; i < array->GetCount(); ++i) {
      const double code = array->GetNth(i).GetNumber();
      if (code >= 1 && code <= kLastMaskedEvent && code == double(sLONG(code))) bits |= uLONG8(1) << sLONG(code);
    }
  }
  if (mode < 0 || mode > 2) return;
  auto apply = [&](uLONG8 old) { return mode == 0 ? bits : mode == 1 ? (old | bits) : (old & ~bits); };
  VFormContext* form = GetCommandFormContext(call);
  if (!form || !designation.GetReference()) return;
  if (designation.IsForm()) {
    VScriptRef* method = form->GetFormMethod();
    if (!method) return;
    const uLONG8 mask = apply(method->GetEventMask());
    method->SetEventMask(uLONG(mask), uLONG(mask >> 32));
    if (VFormRecord* definition = form->GetFormDefinition()) definition->eventMask = mask;
    return;
  }
  for (VFormObject* object : FindMatchingFormObjects(form, *designation.GetReference())) {
    uint64_t old = 0;
    if (object->GetEventMask(&old, 0)) object->SetEventMask(apply(old), 0);
  }
}

// --- drag and drop -----------------------------------------------------------------------------

namespace {

// The drag a drop or drag-over event is about; null under any other event.
VDragContext* DropEventDrag(const CommandCall& call) {
  const sLONG code = CurrentEventCode(call);
  return code == kFormEventDrop || code == kFormEventDragOver ? VDragContext::GetCurrent() : nullptr;
}

// The form object that a drag of form objects carries (its unique id), and its process.
VFormObject* FindDragSourceObject(const nexa::VScrap* scrap, sLONG* outProcess) {
  *outProcess = 0;
  for (saisierec* controller : GetAllOpenControllers()) {
    if (VObjectRecord* record = FindDraggedObjectRecord(scrap, controller->GetFormContext())) {
      *outProcess = controller->ownerProcess;
      return GetRecordFormObject(record);
    }
  }
  return nullptr;
}

}  // namespace

// 607: the variable of the object dragged, its element and its process.
void GetDragSourceCommand(CommandCall& call, sLONG) {
  VariableReference pointer;
  ClearVariableReference(&pointer);
  sLONG element = -1, process = 0;
  if (VDragContext* drag = DropEventDrag(call)) {
    if (VFormObject* source = FindDragSourceObject(drag->GetScrap(), &process)) {
      if (!source->GetVariableReference(&pointer)) ClearVariableReference(&pointer);
      if (pointer.isVariable) element = pointer.u.variable.elementIndex;
      if (const sLONG dragged = source->GetDraggedElement(drag->GetScrap()); dragged > 0) element = dragged;
    }
  }
  ValueCell cell{};
  if (MakePointerCell(pointer, &cell)) {
    SetParameterValue(call, 1, &cell, VT_POINTER);
    DisposeValueCellContent(&cell);
  }
  SetLongParameter(call, 2, element);
  SetLongParameter(call, 3, process);
}

// 608: where the drop would land: the row, and the column in a one-parameter call.
void GetDropPositionCommand(CommandCall& call, sLONG) {
  const sLONG code = CurrentEventCode(call);
  if (code != kFormEventDrop && code != kFormEventDragOver) {
    SetLongResult(call, -1);
    return;
  }
  sLONG column = -1, row = -1;
  if (VDragContext* drag = VDragContext::GetCurrent()) {
    column = drag->GetFirstPosition();
    row = drag->GetSecondPosition();
  }
  if (call.parameterCount == 1) SetLongParameter(call, 1, column);
  SetLongResult(call, row);
}

// 1272: only while a drag begins; the form layer's drags show the dragged value, not a picture.
void SetDragIconCommand(CommandCall& call, sLONG) {
  if (CurrentEventCode(call) != kFormEventBeginDrag) return;
  ValueCell picture{};
  CopyParameterValue(call, 1, &picture);
  DisposeValueCellContent(&picture);
}

// --- the keyboard and the mouse ----------------------------------------------------------------

void Command_543(CommandCall& call, sLONG) { SetBooleanResult(call, nexa::VEventMgr::IsShiftKeyDown()); }
void Command_544(CommandCall& call, sLONG) { SetBooleanResult(call, false); }
void Command_545(CommandCall& call, sLONG) { SetBooleanResult(call, nexa::VEventMgr::IsAlternateKeyDown()); }
void Command_546(CommandCall& call, sLONG) { SetBooleanResult(call, nexa::VEventMgr::IsControlKeyDown()); }
void Command_547(CommandCall& call, sLONG) {
  SetBooleanResult(call, (nexa::VEventMgr::GetCurrentModifiers() & nexa::kWSModCapsLock) != 0);
}

namespace {

bool IsMouseEventCode(sLONG code) {
  return IsOneOf(code, {kFormEventClick, kFormEventDoubleClick, kFormEventMouseEnter, kFormEventMouseLeave,
                        kFormEventMouseMove, 2});
}

}  // namespace

// 712, 713: the form's click came from the right button (the contextual click of this platform).
void Command_712(CommandCall& call, sLONG) {
  SetBooleanResult(call, GetCommandFormController(call) && IsMouseEventCode(CurrentEventCode(call)) &&
                             nexa::VEventMgr::GetLastPressedButton() == nexa::kWSButtonRight);
}
void Command_713(CommandCall& call, sLONG selector) { Command_712(call, selector); }

namespace {

// Legacy modifier bits to the window server's.
uLONG ModifiersFromLegacy(sLONG legacy) {
  uLONG out = 0;
  if (legacy & 0x200) out |= nexa::kWSModShift;
  if (legacy & 0x400) out |= nexa::kWSModControl;  // the legacy bit of the second modifier
  if (legacy & 0x800) out |= nexa::kWSModAlt;
  if (legacy & 0x100) out |= nexa::kWSModMeta;
  return out;
}

// The key a character code posts instead of a text; 0 for a character typed as text.
uLONG KeyCodeOfCharacter(sLONG c) {
  static const std::pair<sLONG, uLONG> kKeys[] = {
      {1, 36},    {3, 43},    {4, 35},    {5, 47},    {8, 8},     {9, 9},     {11, 33},   {12, 34},
      {13, 13},   {27, 27},   {28, 37},   {29, 39},   {30, 38},   {31, 40},   {127, 46},  {-122, 112},
      {-120, 113}, {-99, 114}, {-118, 115}, {-96, 116}, {-97, 117}, {-98, 118}, {-100, 119}, {-101, 120},
      {-109, 121}, {-103, 122}, {-111, 123}, {-105, 124}, {-107, 125}, {-113, 126}};
  for (const auto& [code, key] : kKeys)
    if (code == c) return key;
  return 0;
}

// A key typed as a user types it: it reaches the window that has the keyboard.
bool PostKey(const CommandCall& call, sLONG character, uLONG modifiers) {
  nexa::IWindowServer* server = nexa::GetWindowServer();
  if (!server) return false;
  if (uLONG key = KeyCodeOfCharacter(character)) return server->InjectKey(key, modifiers);
  const bool unicode = IsUnicodeCall(call);
  if (character < 1 || character > (unicode ? 65535 : 255)) return false;
  if (modifiers != 0)
    if (uLONG key = nexa::KeyCodeForCharacter(char32_t(character))) return server->InjectKey(key, modifiers);
  return server->InjectText(nexa::UTF8FromCodePoint(char32_t(character)));
}

}  // namespace

// 465: posts a key down.
void Command_465(CommandCall& call, sLONG) {
  const sLONG character = GetLongParameter(call, 1);
  const sLONG modifiers = call.parameterCount >= 2 ? GetLongParameter(call, 2) : 0;
  if (GetPendingLanguageErrorCode() != 0) return;
  PostKey(call, character, ModifiersFromLegacy(modifiers));
}

namespace {

bool WindowOfProcess(const nexa::VWindow& window, sLONG process) { return FindWindowOwnerProcess(window) == process; }

}  // namespace

// 466: a click at a point of the current form's window, or of the screen with `*`.
void Command_466(CommandCall& call, sLONG) {
  const sLONG x = sLONG(float(GetRealParameter(call, 1))), y = sLONG(float(GetRealParameter(call, 2)));
  sLONG process = 0;
  bool global = false;
  if (call.parameterCount >= 3 && IsStarParameter(call, 3)) {
    global = true;
  } else if (call.parameterCount >= 3) {
    process = GetLongParameter(call, 3);
    global = call.parameterCount >= 4 && IsStarParameter(call, 4);
  }
  if (GetPendingLanguageErrorCode() != 0) return;
  nexa::IWindowServer* server = nexa::GetWindowServer();
  nexa::VWindowMgr* windows = nexa::VWindowMgr::Get();
  if (!server) return;
  nexa::VWindow target;
  nexa::VPoint point(x, y);
  if (!global) {
    if (process == 0) {
      target = GetCommandFormWindow(call);
    } else {
      std::vector<nexa::VWindow> visible;
      windows->GetWindows(visible);
      for (const nexa::VWindow& w : visible)
        if (WindowOfProcess(w, process)) {
          target = w;
          break;
        }
    }
    if (target.IsNull()) return;
    target.LocalToGlobal(point);
    if (windows->FindWindowByHit(point) != target) return;
  } else {
    target = windows->FindWindowByHit(point);
    if (target.IsNull() || (process != 0 && !WindowOfProcess(target, process))) return;
  }
  nexa::VPoint local = point;
  target.GlobalToLocal(local);
  // Two clicks at the same point within the double-click time make a double click.
  static uLONG8 lastTime = 0;
  static nexa::VPoint lastPoint;
  const uLONG8 now = nexa::VSystem::GetMilliseconds();
  sLONG count = 1;
  if (lastTime != 0 && now >= lastTime + 1 && now - lastTime <= nexa::VEventMgr::GetDoubleClickTime() &&
      lastPoint == point) {
    count = 2;
    lastTime = 0;
  } else {
    lastTime = now;
  }
  lastPoint = point;
  server->InjectClick(target.GetNativeWindow(), sLONG(local.GetX()), sLONG(local.GetY()), nexa::kWSButtonLeft, count);
}

// 467: a mouse down or up (kinds 1, 2) or a key down or up (3 and 5, 4).
void Command_467(CommandCall& call, sLONG) {
  const sLONG kind = GetLongParameter(call, 1);
  const sLONG character = GetLongParameter(call, 2);
  const sLONG x = GetLongParameter(call, 4), y = GetLongParameter(call, 5);
  const sLONG modifiers = call.parameterCount >= 6 ? GetLongParameter(call, 6) : 0;
  if (GetPendingLanguageErrorCode() != 0) return;
  nexa::IWindowServer* server = nexa::GetWindowServer();
  if (!server) return;
  switch (kind) {
    case 1:
    case 2: {
      nexa::VPoint point(x, y);
      nexa::VWindow target = nexa::VWindowMgr::Get()->FindWindowByHit(point);
      if (target.IsNull()) return;
      target.GlobalToLocal(point);
      server->InjectMouseButton(target.GetNativeWindow(), sLONG(point.GetX()), sLONG(point.GetY()),
                                nexa::kWSButtonLeft, kind == 1, ModifiersFromLegacy(modifiers));
      break;
    }
    case 3:
    case 5: PostKey(call, character, ModifiersFromLegacy(modifiers)); break;
    default: break;  // a key up alone types nothing
  }
}

// 468: where the mouse is, in the current form's window (the screen with `*` or without a form),
// and the buttons held.
void Command_468(CommandCall& call, sLONG) {
  nexa::VPoint where;
  nexa::VEventMgr::GetMousePosition(where);
  const bool global = call.parameterCount >= 4 && IsStarParameter(call, 4);
  nexa::VWindow window = global ? nexa::VWindow() : GetCommandFormWindow(call);
  if (!window.IsNull()) window.GlobalToLocal(where);
  sLONG buttons = 0;
  if (nexa::VEventMgr::IsButtonDown(nexa::kWSButtonLeft)) buttons |= 1;
  if (nexa::VEventMgr::IsButtonDown(nexa::kWSButtonRight)) buttons |= 2;
  SetLongParameter(call, 1, sLONG(where.GetX()));
  SetLongParameter(call, 2, sLONG(where.GetY()));
  SetLongParameter(call, 3, buttons);
}

namespace {

// The toolbox kind of each cursor number of the language; any other number is the arrow.
sLONG ToolboxCursorKindOf(sLONG number) {
  struct Entry {
    sLONG number, kind;
  };
  static constexpr Entry kKinds[] = {
      {1, 1},      {256, 1},    {2, 2},      {552, 2},    {1302, 2},   {4, 4},      {259, 4},
      {260, 4},    {300, 6},    {1304, 6},   {9001, 6},   {9002, 6},   {305, 30},   {351, 14},
      {352, 16},   {9011, 16},  {355, 0},    {1303, 0},   {500, 15},   {9010, 15},  {502, 29},
      {550, 20},   {9015, 20},  {555, 18},   {803, 18},   {1301, 18},  {9013, 18},  {556, 19},
      {9014, 19},  {559, 28},   {560, 27},   {601, 32},   {602, 21},   {9016, 21},  {804, 31},
      {1300, 5},   {9000, 5},   {9003, 8},   {9008, 8},   {9004, 9},   {9009, 9},   {9005, 10},
      {9006, 11},  {9017, 22},  {9018, 23},  {9019, 24},  {9020, 25},  {9021, 13},
  };
  for (const Entry& entry : kKinds)
    if (entry.number == number) return entry.kind;
  return nexa::kToolboxCursorArrow;
}

// The legacy state block, made at start-up; the language reads its first byte.
uint8_t gLegacyState[10] = {2};

}  // namespace

// Set cursor({number}): only over no window or a window of the calling process, so that a
// background process does not change the cursor over another one's forms. The object whose
// method asks keeps the kind too.
void Command_469(CommandCall& call, sLONG) {
  sLONG number = 0;
  if (call.parameterCount >= 1) {
    number = GetLongParameter(call, 1);
    if (GetPendingLanguageErrorCode() != 0) return;
  }
  const sLONG kind = call.parameterCount >= 1 ? ToolboxCursorKindOf(number) : nexa::kToolboxCursorArrow;
  nexa::VPoint where;
  nexa::VEventMgr::GetMousePosition(where);
  nexa::VWindow window = nexa::VWindowMgr::Get() ? nexa::VWindowMgr::Get()->FindWindowByHit(where) : nexa::VWindow();
  const sLONG owner = window.IsNull() ? 0 : FindWindowOwnerProcess(window);
  if (window.IsNull() || owner == 0 || owner == CurrentProcessNumber())
    nexa::SetToolboxCursor(kind, window.IsNull() ? 0 : window.GetNativeWindow());
  VDBLanguageContext* context = call.block ? call.block->GetLanguageContext() : nullptr;
  if (auto* object = context ? static_cast<VFormObject*>(context->GetEventFormObject()) : nullptr)
    object->SetCursor(kind);
}

// Legacy state: the first byte of the legacy state block, less one while it is above 0.
void Command_470(CommandCall& call, sLONG) {
  const sLONG state = gLegacyState[0];
  SetLongResult(call, state > 0 ? state - 1 : state);
}

// 329: -1 tells every form that the application's data changed (they show it again when they
// next idle); a process number gives that process's forms an outside call (event 10).
void SendOutsideCallCommand(CommandCall& call, sLONG) {
  const sLONG process = GetLongParameter(call, 1);
  if (GetPendingLanguageErrorCode() != 0) return;
  if (process == -1) {
    RaiseApplicationChangeCount();
    return;
  }
  for (saisierec* controller : GetProcessControllers(process)) controller->outsideCalls = 1;
}

// 367, 636: kept for old methods; they do nothing.
void IgnoredCommand(CommandCall&, sLONG) {}
void Command_636(CommandCall&, sLONG) {}
