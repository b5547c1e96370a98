#include "legacy/toolbox/engine/VDialQz.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <memory>

#include "legacy/toolbox/core/VValue.h"
#include "legacy/toolbox/engine/VEngine.h"
#include "legacy/toolbox/engine/IEngineDelegate.h"
#include "legacy/toolbox/events/VKeySwitch.h"
#include "legacy/toolbox/events/VNativeEvent.h"
#include "legacy/toolbox/events/VQzEvent.h"
#include "legacy/toolbox/collections/VTypedArrays.h"
#include "legacy/toolbox/resources/VResourceFile.h"
#include "legacy/toolbox/resources/VShortcutResources.h"
#include "legacy/toolbox/resources/VToolboxResources.h"
#include "legacy/toolbox/docking/VPlugIn.h"
#include "legacy/toolbox/docking/VPlugInAreaHost.h"
#include "legacy/toolbox/graphics/VPainterKinds.h"
#include "legacy/toolbox/menus/VTextMenu.h"
#include "legacy/toolbox/views/VView.h"
#include "legacy/toolbox/views/VWindow.h"
#include "platform/vuzorere/Ports.h"
#include "platform/vuzorere/Windows.h"
#include "platform/winsys/WindowServer.h"

namespace oldbox {

namespace {

constexpr uLONG kDialogMarker = MakeFourCharCode('D', 'L', 'Q', 'Z');
constexpr sLONG kAreaIdBase = 0x60000000;
constexpr sLONG kEditMenu = 262;

std::vector<VDialQz*>& Registry() {
  static std::vector<VDialQz*> registry;
  return registry;
}

sLONG gAreaCounter = 0;

void PutPString(const VString& text, uBYTE* target, sLONG capacity) {
  text.ToPString(target, capacity - 1, kCharSetMac);
}

void ReadPString(const uBYTE* pstring, sLONG limit, VString& out) {
  uBYTE copy[256];
  copy[0] = uBYTE(std::min<sLONG>(pstring[0], limit));
  std::memcpy(copy + 1, pstring + 1, copy[0]);
  out.SetPString(copy, kCharSetMac);
}

// The event the host is handling while it calls the filter, as a legacy record; all zero when
// it handles none.
VEventRecord CurrentEventRecord() {
  VEventRecord record;
  IEngineDelegate* delegate = VEngine::GetEngineDelegate();
  if (!delegate) return record;
  void* event = nullptr;
  VNativeMessage first, second;
  uBYTE flag = 0;
  delegate->GetCurrentNativeEvent(&event, &first, &second, &flag);
  if (!event) return record;
  record = MakeEventRecordFromMessages(first, second);
  delegate->ReleaseNativeEvent(event);
  return record;
}

// Its key; an empty switch for another event or none.
VKeySwitch CurrentEventKey() {
  const VEventRecord record = CurrentEventRecord();
  if (record.what == kEventKeyDown || record.what == kEventAutoKey) return VKeySwitch(record, 0);
  return VKeySwitch();
}

bool IsPseudoObject(const VString& name) { return name.GetLength() > 0 && name.GetCharAt(1) == u'+'; }

// The dialog whose form the host is opening: its areas start meanwhile.
VDialQz* gOpeningDialog = nullptr;


}  // namespace

VDialQz::VDialQz(sLONG ownerValue, const char* formName, void* languageContext, void* parentWindow, bool keepWindow)
    : fOwnerValue(ownerValue), fCommands(0) {
  fFormName.SetCString(formName ? formName : "", kCharSetAnsi);
  QzHostCallBlock block{};
  block.handle = languageContext;
  block.long2 = sLONG(reinterpret_cast<intptr_t>(parentWindow));
  block.long3 = keepWindow ? 1 : 0;
  // A host without the dialog database's own record service makes a plain dialog record.
  if (!VEngine::CallClassicService(449, block) || block.long1 == 0) {
    block = QzHostCallBlock{};
    if (!VEngine::CallClassicService(200, block)) block.long1 = 0;
  }
  fRecord = block.long1;
  // The host's call-backs name the record; the registry finds the dialog of a record.
  Registry().push_back(this);
}

VDialQz::~VDialQz() {
  if (fRecord) {
    QzHostCallBlock block{};
    block.long1 = fRecord;
    VEngine::CallClassicService(202, block);
  }
  for (auto& [id, view] : fAreas) delete view;
  fAreas.clear();
  for (auto& [id, window] : fAreaWindows) delete window;
  fAreaWindows.clear();
  auto& registry = Registry();
  registry.erase(std::remove(registry.begin(), registry.end(), this), registry.end());
  for (VString* name : fListNames) delete name;
  for (VShortcut* shortcut : fShortcuts) delete shortcut;
}

const std::vector<VDialQz*>& VDialQz::GetRegistry() { return Registry(); }

VDialQz* VDialQz::FindDialog(sLONG record) {
  if (record == 0) return nullptr;
  for (VDialQz* dialog : Registry())
    if (dialog->fRecord == record) return dialog;
  return nullptr;
}

void VDialQz::SetAreaCounter(sLONG n) { gAreaCounter = n; }

sLONG VDialQz::NewAreaID() {
  for (sLONG tries = 0; tries < 4095; ++tries) {
    gAreaCounter = gAreaCounter >= 4095 ? 1 : gAreaCounter + 1;
    const sLONG id = kAreaIdBase | gAreaCounter;
    if (fAreas.find(id) == fAreas.end()) return id;
  }
  return 0;
}

void VDialQz::HandleDataChange(const VString& object, sLONG page) {
  fInDataChange = true;
  ObjectHit(object, page);
  fInDataChange = false;
}

bool VDialQz::ShowWindow(bool show) {
  fHidden = !show;
  return fHidden;
}

// ---- Runs

bool VDialQz::ReadOpenAnswer(sLONG openMode, sLONG kind) {
  QzHostCallBlock block{};
  block.long1 = fRecord;
  PutPString(fFormName, block.name, QZ_HOST_NAME_SIZE);
  PutPString(fTitle, block.variableArea, 81);
  block.long2 = fLeft;
  block.long3 = fTop;
  block.long4 = fWidth;
  block.longValue = fHeight;
  block.param1 = sWORD(kind);
  block.shortValue = sWORD(openMode);
  block.flag = fCloseBox ? 1 : 0;
  VDialQz* const outer = gOpeningDialog;
  gOpeningDialog = this;
  const bool opened = VEngine::CallClassicService(201, block) && block.long1 != 0;
  gOpeningDialog = outer;
  if (!opened) return false;
  fRecord = block.long1;
  fChangeState = 2;
  QzHostCallBlock window{};
  window.long1 = fRecord;
  fWindow = VEngine::CallClassicService(262, window) ? window.handle : nullptr;
  fNativeWindow = fWindow;
  return true;
}

bool VDialQz::CheckEnd(const VString& name, sLONG page, bool cancel) {
  if (cancel) {
    fAccepted = false;
    return !CanCancel(name, page);
  }
  // Accepted only once the dialog lets the run end: a refused accept leaves the run going as
  // not accepted, so that nothing is applied if it ends otherwise and later events still come.
  fAccepted = CanAccept(name, page);
  return !fAccepted;
}

namespace {

// 408 gives every window's state its three values: the first (272) is the value's, which a
// 32-bit field cannot hold here, so it tells that a value is given and the handle carries it;
// then the marker, and the byte that tells before from after.
void HandValueAroundRun(VValue* value, bool after) {
  QzHostCallBlock block{};
  block.handle = value;
  block.long1 = 1;
  block.long2 = sLONG(kDialogMarker);
  block.flag = after ? 1 : 0;
  VEngine::CallClassicService(408, block);
}

}  // namespace

bool VDialQz::RunModal(VValue* value, sLONG openMode, bool keepRecord) {
  fAccepted = false;
  fChangeState = 1;
  fRunning = PrepareOpen();
  fChangeState = 0;
  bool owesEnd = false;
  if (fRunning) {
    if (value) HandValueAroundRun(value, false);
    const sLONG mode = openMode >= 0 && openMode <= 2 ? openMode : 1;
    if (ReadOpenAnswer(mode, fWindowKind == -1 ? 5 : fWindowKind)) {
      owesEnd = true;
      fRunning = Opened();
      EndChanges();
      while (fRunning) {
        VStr<31> hit;
        bool finished = false, cancel = false, failed = false;
        if (fPendingEnd) {
          hit.SetCString("+", kCharSetAnsi);
          finished = true;
          cancel = fPendingEnd == 2;
          fPendingEnd = 0;
        } else {
          QzHostCallBlock step{};
          step.long1 = fRecord;
          step.handle = reinterpret_cast<void*>(&VDialQz::DialogFilter);
          step.long4 = QZ_DIALOG_PROC_TAG;
          failed = !VEngine::CallClassicService(203, step);
          ReadPString(step.name, 31, hit);
          // The modal step answers accepted at 8 and finished at 9.
          finished = step.flag2 != 0;
          cancel = finished && step.flag == 0;
        }
        const sLONG page = GetCurrentPage();
        if (hit.GetLength() > 0 && !IsPseudoObject(hit)) ObjectHit(hit, page);
        if (fRunning && finished) fRunning = CheckEnd(hit, page, cancel);
        // A host that cannot run the step (the record is gone, the process dies) ends the run.
        if (failed) fRunning = false;
        EndChanges();
      }
      // A dying process answers its last step accepted: nothing of it is applied.
      if (fAccepted && !VEngine::ShouldCurrentProcessStop()) ApplyResult();
    }
    if (value) HandValueAroundRun(value, true);
  }
  Closing();
  HandBackListNames();
  if (!keepRecord) {
    fWindow = nullptr;
    fNativeWindow = nullptr;
    if (fChangeState >= 2) fChangeState = 0;
  }
  if (owesEnd) {
    QzHostCallBlock end{};
    end.long1 = fRecord;
    VEngine::CallClassicService(keepRecord ? 448 : 363, end);
  }
  return fAccepted;
}

bool VDialQz::RunModeless(sLONG eventValue, bool asPalette) {
  fAccepted = false;
  fChangeState = 1;
  fRunning = PrepareOpen();
  fChangeState = 0;
  bool opened = false;
  if (fRunning) {
    const sLONG kind = fWindowKind != -1 ? fWindowKind : (asPalette ? 722 : 0);
    const sLONG mode = StaysOpen() ? 3 : (asPalette ? 2 : 0);
    opened = ReadOpenAnswer(mode, kind);
    if (opened) {
      fRunning = Opened();
      EndChanges();
      if (fRunning) {
        ShowWindow(true);
        BringToFront();
        QzHostCallBlock events{};
        events.long1 = fRecord;
        events.long2 = sLONG(GetDialogKind());
        events.long3 = eventValue;
        events.handle = reinterpret_cast<void*>(&VDialQz::ModelessEvent);
        // A host that will not pass the window's events on leaves nobody to close it: it closes now.
        if (!VEngine::CallClassicService(358, events)) fRunning = false;
      }
    } else {
      fRunning = false;
    }
  }
  if (!fRunning) {
    HandBackListNames();
    QzHostCallBlock end{};
    end.long1 = fRecord;
    VEngine::CallClassicService(opened ? 359 : 336, end);
  }
  return fRunning;
}

int32_t VDialQz::ModelessEvent(int32_t record, void* hostEvent) {
  VDialQz* dialog = FindDialog(record);
  // A dialog that closed already takes no more events; one that stays open goes on hearing them
  // after an accept.
  if (!dialog || dialog->fModelessClosed) return 0;
  QzHostCallBlock step{};
  step.long1 = record;
  step.handle = reinterpret_cast<void*>(&VDialQz::DialogFilter);
  step.long4 = QZ_DIALOG_PROC_TAG;
  step.textHandle = hostEvent;
  if (!VEngine::CallClassicService(385, step) || step.longValue == 0) return 0;
  dialog->fRunning = true;
  const sLONG page = dialog->GetCurrentPage();
  // This step answers the object at 310 (the block's string) when the flag at 308 says it hit one.
  VStr<81> hit;
  if (step.shortValue != 0) ReadPString(step.string, QZ_HOST_STRING_SIZE - 1, hit);
  if (hit.GetLength() > 0 && !IsPseudoObject(hit)) {
    dialog->ObjectHit(hit, page);
    dialog->EndChanges();
  }
  // This step answers finished at 8 and cancelled at 9.
  if (dialog->fRunning && step.flag != 0) dialog->fRunning = dialog->CheckEnd(hit, page, step.flag2 != 0);
  if (!dialog->fRunning && !dialog->StaysOpen()) {
    dialog->fModelessClosed = true;
    dialog->fAccepted = true;
    dialog->Closing();
    dialog->Closed();
    QzHostCallBlock end{};
    end.long1 = record;
    VEngine::CallClassicService(359, end);
    delete dialog;
  }
  return 1;
}

void VDialQz::CloseByHost() {
  fClosedByHost = true;
  Closing();
  Closed();
  QzHostCallBlock block{};
  block.long1 = fRecord;
  VEngine::CallClassicService(448, block);
  delete this;
}

void VDialQz::PostEnd(bool cancel) {
  QzHostCallBlock block{};
  block.long1 = fRecord;
  block.longValue = cancel ? 1 : 0;
  VEngine::CallClassicService(425, block);
  // The step that follows reads the pseudo object whether or not the host keeps it.
  fPendingEnd = cancel ? 2 : 1;
}

void VDialQz::HandBackListNames() {
  for (VString* name : fListNames) {
    QzHostCallBlock block{};
    block.long1 = fRecord;
    PutPString(*name, block.name, 80);
    VEngine::CallClassicService(236, block);
    delete name;
  }
  fListNames.clear();
}

// ---- The filter of form events

void VDialQz::DialogFilter(int32_t record, int32_t, const uint8_t* objectName, int16_t code, int32_t menuSelection) {
  FilterFormEvent(record, objectName, code, menuSelection);
}

sLONG VDialQz::FilterFormEvent(sLONG record, const uint8_t* objectName, sLONG code, sLONG menuSelection) {
  VDialQz* dialog = FindDialog(record);
  if (!dialog) return 0;
  VStr<81> name;
  if (objectName) ReadPString(objectName, 80, name);
  return dialog->RouteFormEvent(name, code, menuSelection);
}

sLONG VDialQz::RouteMenuSelection(sLONG menuSelection) {
  if (menuSelection == 0) return 0;
  const sLONG menu = sLONG(uLONG(menuSelection) >> 16), item = menuSelection & 0xFFFF;
  // The Edit menu: its standard commands, the separator and what lies past them answer handled.
  if (menu == kEditMenu) {
    switch (item) {
      case 1: DoUndo(); break;
      case 3: DoCut(); break;
      case 4: DoCopy(); break;
      case 5: DoPaste(); break;
      case 6: DoClear(); break;
      case 7: DoSelectAll(); break;
      default: break;
    }
    return 1;
  }
  return DoMenuCommand(menu, item) ? 0 : 1;
}

void VDialQz::GetEventPointInObject(const VString& name, const VEventRecord& event, sLONG* x, sLONG* y) {
  *x = *y = 0;
  if (event.what == kEventNull) return;
  // The event is on the screen; the window server tells where the window is.
  sLONG h = event.whereH, v = event.whereV;
  sLONG windowLeft = 0, windowTop = 0, windowWidth = 0, windowHeight = 0;
  if (ReadWindowBounds(&windowLeft, &windowTop, &windowWidth, &windowHeight)) {
    h -= windowLeft;
    v -= windowTop;
  }
  char object[40];
  name.ToCString(object, sizeof object, kCharSetAnsi);
  sLONG left = 0, top = 0, width = 0, height = 0;
  GetObjectRect(object, &left, &top, &width, &height);
  *x = h - left;
  *y = v - top;
}

sLONG VDialQz::RouteFormEvent(const VString& name, sLONG code, sLONG menuSelection) {
  const sLONG page = GetCurrentPage();
  // The point and the keys held with a click, from the event the host is handling.
  const bool pointed = code == 4 || code == 38 || code == 25 || code == 13 || code == 46;
  const VEventRecord event = pointed ? CurrentEventRecord() : VEventRecord{};
  sLONG x = 0, y = 0;
  if (pointed) GetEventPointInObject(name, event, &x, &y);
  const auto held = [&event](uWORD modifier) { return (event.modifiers & modifier) != 0; };
  sLONG result = 0;
  switch (code) {
    case 4:
    case 38: DoClick(name, page, x, y, held(kModControl), held(kModCommand), held(kModOption)); break;
    case 10: HandleEvent10(); break;
    case 11: HandleEvent11(); break;
    case 12: HandleEvent12(); break;
    case 13: DoDoubleClick(name, page, x, y); break;
    case 14: HandleEvent14(name, page); break;
    case 15: HandleEvent15(name, page); break;
    case 16:
    case 21: {
      VDialogDragInfo drag;
      drag.sourcePage = code == 21 ? -1 : 0;
      // The host tells the source object, and whether it lies in this dialog.
      QzHostCallBlock source{};
      source.long1 = fRecord;
      if (VEngine::CallClassicService(237, source)) {
        ReadPString(source.variableArea, 80, drag.sourceObject);
        if (source.flag) {
          drag.sourceRecord = fRecord;
          drag.sourcePage = page;
        }
      }
      if (code == 16)
        HandleDragEvent16(name, page, drag);
      else
        result = DoDrop(name, page, drag) ? 0 : 1;
      break;
    }
    case 17: HandleKeyEvent17(name, page, CurrentEventKey()); break;
    case 18: result = RouteMenuSelection(menuSelection); break;
    case 20: HandleDataChange(name, page); break;
    case 25: HandleEvent25(name, page, x, y, held(kModControl), held(kModCommand), held(kModOption)); break;
    case 27: HandleEvent27(page); break;
    case 28: HandleKeyEvent28(name, page, CurrentEventKey()); break;
    case 29: HandleEvent29(page); break;
    case 31: HandleEvent31(name, page); break;
    case 45: HandleEvent45(name, page); break;
    case 46: result = HandleEvent46(name, page, x, y) ? 0 : 1; break;
    default: return 0;
  }
  EndChanges();
  return result;
}

// ---- The window

void VDialQz::SetWindowKind(sLONG type, bool flagA, bool flagB, bool closeBox) {
  fCloseBox = closeBox;
  if (fWindow) return;
  switch (type) {
    case 1: fWindowKind = 1; break;
    case 2: fWindowKind = 5; break;
    case 3: fWindowKind = 2; break;
    case 4: fWindowKind = 3; break;
    case 5: fWindowKind = flagA && flagB ? 8 : flagB ? 12 : flagA ? 0 : 4; break;
    case 6:
    case 7: fWindowKind = sWORD((flagA ? 726 : 722) + (flagB ? 8 : 0)); break;
    default: break;
  }
}

void VDialQz::SetWindowRect(sLONG left, sLONG top, sLONG width, sLONG height) {
  fLeft = left;
  fTop = top;
  fWidth = width;
  fHeight = height;
}

bool VDialQz::ReadWindowBounds(sLONG* left, sLONG* top, sLONG* width, sLONG* height) const {
  nexa::IWindowServer* server = nexa::GetWindowServer();
  if (!server || !fNativeWindow) return false;
  // The host names the window by the window server's number.
  const auto window = nexa::WindowID(reinterpret_cast<uintptr_t>(fNativeWindow));
  if (!server->IsWindow(window)) return false;
  const auto bounds = server->GetWindowBounds(window);
  *left = sLONG(bounds.GetLeft());
  *top = sLONG(bounds.GetTop());
  *width = sLONG(bounds.GetWidth());
  *height = sLONG(bounds.GetHeight());
  return true;
}

void VDialQz::GetWindowRect(sLONG* left, sLONG* top, sLONG* width, sLONG* height) {
  ReadWindowBounds(&fLeft, &fTop, &fWidth, &fHeight);
  if (left) *left = fLeft;
  if (top) *top = fTop;
  if (width) *width = fWidth;
  if (height) *height = fHeight;
}

void VDialQz::BringToFront() {
  if (fHidden || fChangeState < 2) return;
  // The host raises a dialog's window when it runs a step of it.
}

void VDialQz::SetTitle(const VString& text) { fTitle.AssignValue(text); }

void VDialQz::BeginChanges() {
  if (fChangeState != 2) return;
  fChangeState = 3;
  QzHostCallBlock block{};
  block.long1 = fRecord;
  VEngine::CallClassicService(226, block);
}

void VDialQz::EndChanges() {
  if (fChangeState < 3) return;
  fChangeState = 2;
  QzHostCallBlock block{};
  block.long1 = fRecord;
  VEngine::CallClassicService(227, block);
}

sLONG VDialQz::GetCurrentPage() {
  QzHostCallBlock block{};
  block.long1 = fRecord;
  if (!VEngine::CallClassicService(234, block)) return 0;
  return sWORD(block.longValue);
}

VShortcut* VDialQz::FindShortcut(sLONG command) const { return FindCommandShortcut(fShortcuts, command); }

void VDialQz::LoadDialogShortcuts(VResourceFile* file, sWORD id) { LoadShortcuts(fShortcuts, file, id); }

// ---- Variables and objects

namespace {

}  // namespace

bool VDialQz::IsName(const VString& name, const char* text) {
  VStr<81> wanted;
  wanted.SetCString(text ? text : "", kCharSetAnsi);
  return name.GetLength() == wanted.GetLength() && name.Compare(wanted, true) == 0;
}

namespace {

// The block of a variable or object service; false for a name the block cannot hold.
bool NamedBlock(sLONG record, const char* name, QzHostCallBlock& block) {
  block = QzHostCallBlock{};
  if (!name || std::strlen(name) > size_t(VDialQz::kMaxObjectName)) return false;
  block.long1 = record;
  VStr<81> text;
  text.SetCString(name, kCharSetAnsi);
  PutPString(text, block.name, 81);
  return true;
}

}  // namespace

bool VDialQz::SetterBlock(const char* name, QzHostCallBlock& block) {
  if (!NamedBlock(fRecord, name, block)) return false;
  BeginChanges();
  return true;
}

void VDialQz::SetObjectFlag(sWORD service, const char* name, bool flag) {
  QzHostCallBlock b;
  if (!SetterBlock(name, b)) return;
  b.flag = flag ? 1 : 0;
  VEngine::CallClassicService(service, b);
}

sLONG VDialQz::GetLong(const char* name) {
  QzHostCallBlock b;
  if (!NamedBlock(fRecord, name, b)) return 0;
  return VEngine::CallClassicService(207, b) ? b.longValue : 0;
}

void VDialQz::SetLong(const char* name, sLONG value) {
  QzHostCallBlock b;
  if (!SetterBlock(name, b)) return;
  b.longValue = value;
  VEngine::CallClassicService(208, b);
}

double VDialQz::GetReal(const char* name) {
  QzHostCallBlock b;
  if (!NamedBlock(fRecord, name, b) || !VEngine::CallClassicService(209, b)) return 0;
  double value = 0;
  std::memcpy(&value, b.real, sizeof value);
  return value;
}

void VDialQz::SetReal(const char* name, double value) {
  QzHostCallBlock b;
  if (!SetterBlock(name, b)) return;
  std::memcpy(b.real, &value, sizeof value);
  b.nativeReal = 1;
  VEngine::CallClassicService(210, b);
}

void VDialQz::GetText(const char* name, VString& out) {
  out.Clear();
  QzHostCallBlock b;
  if (!NamedBlock(fRecord, name, b) || !VEngine::CallClassicService(211, b)) return;
  ReadPString(b.variableArea, 255, out);
}

void VDialQz::SetText(const char* name, const VString& text) {
  QzHostCallBlock b;
  if (!SetterBlock(name, b)) return;
  PutPString(text, b.variableArea, 256);
  VEngine::CallClassicService(212, b);
}

void VDialQz::ClearTextArray(const char* name) {
  QzHostCallBlock b;
  if (!SetterBlock(name, b)) return;
  VEngine::CallClassicService(228, b);
}

void VDialQz::SetTextElement(const char* name, sLONG index, const VString& text) {
  QzHostCallBlock b;
  if (!SetterBlock(name, b)) return;
  b.long2 = index;
  PutPString(text, b.variableArea, 256);
  VEngine::CallClassicService(229, b);
}

void VDialQz::GetArrayText(const char* name, sLONG index, VString& out) {
  out.Clear();
  QzHostCallBlock b;
  if (!NamedBlock(fRecord, name, b)) return;
  b.long2 = index;
  if (VEngine::CallClassicService(218, b)) ReadPString(b.variableArea, 255, out);
}

sLONG VDialQz::GetArraySize(const char* name) {
  QzHostCallBlock b;
  if (!NamedBlock(fRecord, name, b)) return 0;
  return VEngine::CallClassicService(242, b) ? b.longValue : 0;
}

void VDialQz::SetTextArray(const char* name, const std::vector<const VString*>& texts) {
  ClearTextArray(name);
  sLONG index = 0;
  for (const VString* text : texts) SetTextElement(name, ++index, *text);
}

void VDialQz::SetArrayFromList(const char* name, uLONG kind, sWORD id) {
  if (kind == MakeFourCharCode('S', 'T', 'R', '#')) {
    VResourceFile* file = GetHostResourceFile();
    VArrayString* list = file ? file->GetStringList(id) : nullptr;
    if (!list) list = GetToolboxResources() ? GetToolboxResources()->GetStringList(id) : nullptr;
    ClearTextArray(name);
    if (!list) return;
    for (sLONG i = 1; i <= list->GetCount(); ++i) {
      VStr<255> text;
      list->GetString(text, nullptr, i);
      SetTextElement(name, i, text);
    }
    delete list;
    return;
  }
  QzHostCallBlock b;
  if (!SetterBlock(name, b)) return;
  b.long2 = sLONG(kind);
  b.long3 = id;
  VEngine::CallClassicService(223, b);
}

void VDialQz::FillFieldList(const char* name, sWORD firstTable, sWORD option, bool lastFlag) {
  QzHostCallBlock b;
  if (!NamedBlock(fRecord, name, b)) return;
  // A list filled before hands its old contents back first.
  for (auto it = fListNames.begin(); it != fListNames.end(); ++it) {
    if (IsName(**it, name)) {
      QzHostCallBlock back{};
      back.long1 = fRecord;
      PutPString(**it, back.name, 81);
      VEngine::CallClassicService(236, back);
      delete *it;
      fListNames.erase(it);
      break;
    }
  }
  BeginChanges();
  b.param1 = firstTable;
  b.param2 = option;
  b.long4 = lastFlag ? 911 : 0;
  VEngine::CallClassicService(235, b);
  auto* remembered = new VStr<81>;
  remembered->SetCString(name, kCharSetAnsi);
  fListNames.push_back(remembered);
}

void VDialQz::SelectField(const char* name, sWORD table, sWORD field) {
  QzHostCallBlock b;
  if (!SetterBlock(name, b)) return;
  b.param1 = table;
  b.param2 = field;
  b.flag = 1;
  VEngine::CallClassicService(263, b);
}

void VDialQz::GetSelectedField(const char* name, sWORD* outTable, sWORD* outField) {
  QzHostCallBlock b;
  if (!SetterBlock(name, b)) return;
  if (!VEngine::CallClassicService(238, b)) return;
  if (outTable) *outTable = b.param1;
  if (outField) *outField = b.param2;
}

void VDialQz::GotoObject(const char* name) {
  QzHostCallBlock b;
  if (NamedBlock(fRecord, name, b)) VEngine::CallClassicService(416, b);
}

void VDialQz::GotoPage(sLONG page) {
  QzHostCallBlock b{};
  b.long1 = fRecord;
  b.longValue = page;
  VEngine::CallClassicService(233, b);
}

void VDialQz::GetObjectRect(const char* name, sLONG* left, sLONG* top, sLONG* width, sLONG* height) {
  *left = *top = *width = *height = 0;
  QzHostCallBlock b;
  if (!NamedBlock(fRecord, name, b) || !VEngine::CallClassicService(222, b)) return;
  // Top, left, bottom, right.
  *top = b.long2, *left = b.long3, *height = b.long4 - b.long2, *width = b.longValue - b.long3;
}

void VDialQz::ResizeWindow(sLONG width, sLONG height) {
  if (!fWindow) return;
  QzHostCallBlock b{};
  b.long1 = fRecord;
  b.long2 = width < 0 ? -1 : width;
  b.long3 = height < 0 ? -1 : height;
  VEngine::CallClassicService(397, b);
}

void VDialQz::SortFormArrays(bool descending, const char* name, ...) {
  constexpr sLONG kEntrySize = 50, kMostNames = 20;
  QzHostCallBlock b{};
  b.long1 = fRecord;
  va_list more;
  va_start(more, name);
  sLONG count = 0;
  for (const char* next = name; next; next = va_arg(more, const char*)) {
    if (count == kMostNames) continue;
    uBYTE* entry = b.variableArea + count * kEntrySize;
    const sWORD kind = 1, element = -1;
    std::memcpy(entry + 2, &kind, sizeof kind);
    std::memcpy(entry + 4, &element, sizeof element);
    entry[6] = count == 0 ? (descending ? 3 : 5) : 0;
    // The entry holds 41 characters of the name.
    VStr<81> text;
    text.SetCString(next, kCharSetAnsi);
    PutPString(text, entry + 8, 42);
    ++count;
  }
  va_end(more);
  if (count == 0) return;
  b.itemCount = sWORD(count);
  VEngine::CallClassicService(553, b);
}

void VDialQz::PopUpMenuAt(VResourceFile* file, sWORD menuId, sLONG dx, sLONG dy, const char* objectName,
                          uBYTE option) {
  VTextMenu* menu = nullptr;
  {
    // The painter measures the items while the menu is built, and only then.
    VComputingPainter painter;
    menu = new VTextMenu(static_cast<VFrame*>(nullptr), &painter, 0, file, menuId);
  }
  sLONG left = 0, top = 0, width = 0, height = 0;
  GetWindowRect(&left, &top, &width, &height);
  if (objectName && *objectName) {
    sLONG objectLeft = 0, objectTop = 0;
    GetObjectRect(objectName, &objectLeft, &objectTop, &width, &height);
    left += objectLeft;
    top += objectTop;
  }
  menu->SetFontKind(option);
  menu->PopUp(left + dx, top + dy, false);
  delete menu;
}

// ---- External areas

void VDialQz::DeclareExternalArea(const char* name, AreaEventFunction eventFunction, sLONG owner) {
  constexpr sLONG kOwnedArea = 6642;
  QzHostCallBlock b;
  if (!NamedBlock(fRecord, name, b)) return;
  // The name where the host reads a legacy area's, the function where no plug-in's area
  // procedure goes: the host never calls one for the other.
  std::memcpy(b.string, b.name, sizeof b.string);
  b.name[0] = 0;
  b.textHandle = reinterpret_cast<void*>(eventFunction ? eventFunction : &VDialQz::AreaEvent);
  b.long4 = owner;
  b.long3 = owner ? kOwnedArea : 0;
  VEngine::CallClassicService(221, b);
}

void VDialQz::AreaEvent(sLONG* areaHandle, const uBYTE* areaName, void* data, sWORD eventCode) {
  constexpr sWORD kAreaStart = 16, kAreaOpening = 602, kAreaEnd = 17;
  if (!areaHandle) return;
  VResourceFile* resources = GetToolboxResources();
  if (resources) resources->BeginUse();
  // The host's event: the seven parameters of the area object's command, none for a bare call.
  std::unique_ptr<VAreaCommand> command;
  if (data) command = std::make_unique<VAreaCommand>(static_cast<void* const*>(data));
  if (command && !command->IsValid()) command.reset();
  if (eventCode == kAreaStart || eventCode == kAreaOpening) {
    VDialQz* dialog = gOpeningDialog;
    if (!dialog) {
      QzHostCallBlock port{};
      if (VEngine::CallClassicService(261, port)) dialog = FindDialog(port.long1);
    }
    VStr<81> name;
    if (areaName) ReadPString(areaName, 80, name);
    // The view is made in the window that stands for the form's, its port current.
    VWindow* window = command ? command->NewStandInWindow() : nullptr;
    vuzorere::GrafPtr before = nullptr;
    vuzorere::GetPort(&before);
    if (window) vuzorere::SetPort(&window->GetToolboxWindow()->port);
    VView* view = dialog ? dialog->CreateAreaView(name, command ? &command->GetRecord() : nullptr) : nullptr;
    vuzorere::SetPort(before);
    const sLONG id = view ? dialog->NewAreaID() : 0;
    if (id) {
      dialog->fAreas[id] = view;
      if (window) {
        window->SetVisible(true);
        dialog->fAreaWindows[id] = window;
      }
      *areaHandle = id;
      if (auto* plugIn = dynamic_cast<VPlugIn*>(view); plugIn && command) command->Deliver(window, plugIn);
    } else {
      delete view;
      delete window;
      if (command) command->AnswerNotHandled();
    }
  } else {
    const sLONG id = *areaHandle;
    bool found = false;
    for (VDialQz* dialog : Registry()) {
      auto area = dialog->fAreas.find(id);
      if (area == dialog->fAreas.end()) continue;
      found = true;
      VView* view = area->second;
      auto window = dialog->fAreaWindows.find(id);
      if (auto* plugIn = dynamic_cast<VPlugIn*>(view); plugIn && command && window != dialog->fAreaWindows.end())
        command->Deliver(window->second, plugIn);
      if (eventCode == kAreaEnd) {
        dialog->fAreas.erase(id);
        delete view;
        if (window != dialog->fAreaWindows.end()) {
          delete window->second;
          dialog->fAreaWindows.erase(window);
        }
        *areaHandle = 0;
      }
      break;
    }
    if (!found && command) command->AnswerNotHandled();
  }
  if (resources) resources->EndUse();
}

void VDialQz::SetObjectVisible(const char* name, bool visible) { SetObjectFlag(232, name, visible); }

void VDialQz::SetObjectEnterable(const char* name, bool enterable) { SetObjectFlag(251, name, enterable); }

void VDialQz::RedrawObject(const char* name) {
  QzHostCallBlock b;
  if (!NamedBlock(fRecord, name, b)) return;
  VEngine::CallClassicService(244, b);
}

}  // namespace oldbox
