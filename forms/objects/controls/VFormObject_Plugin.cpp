#include "forms/objects/controls/VFormObject_Plugin.h"

#include <utility>
#include <algorithm>
#include <cstring>

#include "database/VDBQzTableProxy.h"
#include "forms/FormEvents.h"
#include "forms/VFormContext.h"
#include "forms/objects/FormObjectDragging.h"
#include "forms/objects/controls/ToolboxFormObjectHooks.h"
#include "forms/records/VFormRecords.h"
#include "forms/saisierec.h"
#include "language/values/VDataSource.h"
#include "legacy/compat/VDragContext.h"
#include "legacy/compat/VDragDropSettings.h"
#include "platform/fenestra/IDropable.h"
#include "platform/fenestra/VEvent.h"
#include "platform/fenestra/VScrap.h"
#include "platform/fenestra/VSystemDragAndDrop.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fundus/VFilePath.h"
#include "platform/fundus/VSystem.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VPictureData.h"
#include "platform/winsys/WindowServerKeys.h"
#include "plugins/host/IPluginCommandTable.h"
#include "plugins/host/PluginHostAreas.h"
#include "plugins/host/PluginEntryProtocol.h"
#include "plugins/host/PluginHostCurrentForm.h"
#include "plugins/host/PluginHostTracking.h"
#include "plugins/host/VQzExternalAreaWindow.h"
#include "plugins/host/VQzPluginArea.h"

using namespace nexa;

namespace {

constexpr uint32_t kCodeBit = 0x80000000u;
// Asks an area that keeps its content in a field to write it; with the message 1 the entry was
// cancelled, and its record goes back as it was: there is nothing to write.
constexpr uint16_t kStoreFieldContentMessage = 70;
constexpr int64_t kEntryCancelled = 1;

// A length-prefixed copy of a text, at most 255 characters (those outside Latin-1 as "?").
std::vector<uint8_t> ShortString(const VString& text) {
  std::vector<uint8_t> out(1, 0);
  for (sLONG i = 0; i < text.GetLength() && out.size() < 256; ++i) out.push_back(text[i] < 256 ? uint8_t(text[i]) : '?');
  out[0] = uint8_t(out.size() - 1);
  return out;
}

std::array<int16_t, 4> RectArray(const QzAreaCommandRect& r) { return {r.top, r.left, r.bottom, r.right}; }

uint16_t ModifiersOf(bool shift) { return shift ? 0x200 : 0; }

// The character byte of a key that types nothing, as the area reads it: the keyboard's control
// characters, and for any other key (the F-keys) the function-key character with the key in the
// byte above. Its own code there would read as a character (Left, 37, as "%").
uint32_t CommandKeyMessage(uint32_t keyCode) {
  switch (keyCode) {
    case kKeyHome: return 1;
    case kKeyEnter: return 3;
    case kKeyEnd: return 4;
    case kKeyHelp: case kKeyInsert: return 5;
    case kKeyBackspace: return 8;
    case kKeyTab: return 9;
    case kKeyPageUp: return 11;
    case kKeyPageDown: return 12;
    case kKeyReturn: return 13;
    case kKeyEscape: return 27;
    case kKeyLeft: return 28;
    case kKeyRight: return 29;
    case kKeyUp: return 30;
    case kKeyDown: return 31;
    case kKeyDelete: return 127;
    default: return ((keyCode & 0xFF) << 8) | 16;
  }
}

// A press also tells a second click and the right button.
uint16_t ModifiersOf(const VFormMouseEvent& event) {
  return uint16_t(ModifiersOf(event.shiftKey) | (event.controlKey ? QZ_AREA_MOD_CONTROL : 0) |
                  (event.clickCount >= 2 ? QZ_AREA_MOD_DOUBLE_CLICK : 0) | (event.rightButton ? QZ_AREA_MOD_RIGHT_BUTTON : 0));
}

// The legacy record's modifiers of a window event's keys (Control plays the command key's part,
// Alt the option key's) and of its right button.
uint16_t LegacyModifiers(uLONG modifiers, bool rightButton) {
  return uint16_t(((modifiers & kWSModControl) ? 0x100 : 0) | ((modifiers & kWSModShift) ? 0x200 : 0) |
                  ((modifiers & kWSModCapsLock) ? 0x400 : 0) | ((modifiers & kWSModAlt) ? 0x800 : 0) |
                  (rightButton ? 0x1000 : 0));
}

uint16_t LegacyModifiers(const VFormMouseEvent& event) {
  if (event.native) return LegacyModifiers(event.native->GetModifiers(), event.native->IsRightButton());
  return LegacyModifiers(uLONG((event.shiftKey ? uLONG(kWSModShift) : 0u) | (event.controlKey ? uLONG(kWSModControl) : 0u) |
                               (event.altKey ? uLONG(kWSModAlt) : 0u)),
                         event.rightButton);
}

// A press or release for an area served in the process: the legacy record and the window's event.
InProcessAreaEvent InProcessMouseEvent(uint16_t what, const VFormMouseEvent& event) {
  InProcessAreaEvent mouse;
  mouse.record.what = what;
  mouse.record.when = VSystem::GetCurrentTicks();
  mouse.record.v = sWORD(event.where.v);
  mouse.record.h = sWORD(event.where.h);
  mouse.record.modifiers = LegacyModifiers(event);
  mouse.mouse = event.native;
  return mouse;
}

// Selection events, the same in both kinds of area, and the answer that keeps the focus.
constexpr uint16_t kAreaSelected = 21, kAreaDeselected = 22;
constexpr int64_t kAreaKeepsFocus = 103;

// What plug-ins ask of the form they run in: the shown objects (of every page) that match are
// drawn again at the next update.
template <class Match>
void InvalidateMatching(VFormContext& form, Match&& match) {
  for (VFormObjectIterator i(&form); i.GetCurrent(); i.Next()) {
    const auto* active = dynamic_cast<const VActiveObjectRecord*>(i.GetCurrent());
    VFormObject* object = active && match(*active) ? GetRecordFormObject(active) : nullptr;
    if (object && !object->IsHidden()) object->Invalidate(true, false);
  }
}

// The areas alive, for the host's requests that name one by its reference.
std::vector<VFormObject_Plugin*>& LiveAreas() {
  static std::vector<VFormObject_Plugin*> areas;
  return areas;
}

const bool kPluginAreaActionsInstalled = [] {
  PluginAreaObjectActions actions;
  actions.redraw = [](int32_t reference, bool) {
    VFormObject_Plugin* area = VFormObject_Plugin::FindByAreaReference(reference);
    // The form draws what is invalid at its next update: soon enough for "at once".
    if (area) area->Invalidate(true, false);
    return area != nullptr;
  };
  actions.acceptsDrag = [](int32_t reference) {
    VFormObject_Plugin* area = VFormObject_Plugin::FindByAreaReference(reference);
    return area && area->IsDroppable();
  };
  actions.dragSettings = [](int32_t reference, void* form, bool make) -> VDragDropSettings* {
    VFormObject_Plugin* area = VFormObject_Plugin::FindOnForm(reference, form);
    if (!area) return nullptr;
    return make ? area->GetDragDropSettingsForEdit(true) : area->GetDragDropSettings();
  };
  actions.setOption = [](int32_t reference, void* form, bool on) {
    VFormObject_Plugin* area = VFormObject_Plugin::FindOnForm(reference, form);
    if (area) area->SetAreaOption(on);
    return area != nullptr;
  };
  actions.startDrag = [](void* form, const VString& text, int32_t content) -> int32_t {
    VFormObject_Plugin* area = VFormObject_Plugin::PressedOnForm(form);
    return area ? area->DragFromPress(text, content) : -1;
  };
  SetPluginAreaObjectActions(actions);
  return InstallToolboxFormObjectHooks();
}();

const bool kPluginFormActionsInstalled = [] {
  PluginFormActions actions;
  actions.redrawVariables = [](void* form, const VString& pattern) {
    InvalidateMatching(*static_cast<VFormContext*>(form), [&](const VActiveObjectRecord& r) {
      return !r.IsField() && !r.variableName.IsEmpty() && r.variableName.EqualToString_Like(pattern);
    });
  };
  actions.redrawField = [](void* form, int16_t table, int16_t field) {
    auto& context = *static_cast<VFormContext*>(form);
    const sWORD own = context.GetTable() ? context.GetTable()->GetTableNumber() : 0;
    InvalidateMatching(context, [&](const VActiveObjectRecord& r) {
      return r.IsField() && r.fieldNumber == field && (r.tableNumber ? r.tableNumber : own) == table;
    });
  };
  SetPluginFormActions(actions);
  return true;
}();

}  // namespace

// The toolkit's drags over an editor's area, straight to its callback: the drag's place in the
// window is the area's to know.
class VFormObject_Plugin::InProcessDropTarget : public IDropable {
 public:
  explicit InProcessDropTarget(VFormObject_Plugin& area) : fArea(area) {}

 protected:
  bool DoCanAcceptDrag(VMouseEvent* event, VSystemDragAndDrop* drag) override {
    Track(event);
    return drag && fArea.fInitialised && fArea.SendInProcessDrag(QZ_AREA_CMD_DRAG_ACCEPT, drag->GetScrap(), nullptr);
  }
  void DoDragEnter(VMouseEvent* event, VSystemDragAndDrop* drag, sLONG& answer) override { DoDragOver(event, drag, answer); }
  void DoDragOver(VMouseEvent* event, VSystemDragAndDrop* drag, sLONG& answer) override {
    Track(event);
    if (!drag || !fArea.SendInProcessDrag(QZ_AREA_CMD_DRAG_PHASE, drag->GetScrap(), &answer)) answer = kDragEffectNone;
  }
  void DoDragLeave(VMouseEvent*, VSystemDragAndDrop*) override {}
  void DoReceiveDrag(VMouseEvent* event, VSystemDragAndDrop* drag, sLONG& answer) override {
    Track(event);
    if (drag && fArea.fInitialised) fArea.SendInProcessDrag(QZ_AREA_CMD_DROP, drag->GetScrap(), &answer);
  }

 private:
  // The drag's events come in the coordinates of the window under the mouse.
  void Track(VMouseEvent* event) {
    if (!event) return;
    fArea.fDragH = sWORD(event->GetPosition().GetX());
    fArea.fDragV = sWORD(event->GetPosition().GetY());
  }
  VFormObject_Plugin& fArea;
};

VFormObject_Plugin::VFormObject_Plugin(VFormContext* context, VObjectRecord* record, sLONG page, VDataSource* source)
    : VFormObject_Control(context, record, page, source) {
  LiveAreas().push_back(this);
}

VFormObject_Plugin::~VFormObject_Plugin() {
  DeinitializeArea();
  std::erase(LiveAreas(), this);
}

VFormObject_Plugin* VFormObject_Plugin::FindByAreaReference(sLONG reference) {
  // While its plug-in is being called, an area's reference may not have reached it yet (the
  // plug-in sets it during its first event): the area in a call stands for it then.
  VFormObject_Plugin* calling = nullptr;
  for (VFormObject_Plugin* area : LiveAreas()) {
    if (area->fBlockArea || area->fAreaRef == -2) continue;
    if (area->fInitialised && area->fAreaRef == reference && reference != 0) return area;
    if (area->fCallDepth > 0) calling = area;
  }
  return calling;
}

VFormObject_Plugin* VFormObject_Plugin::FindOnForm(sLONG reference, const void* form) {
  if (!form || reference == 0) return nullptr;
  for (VFormObject_Plugin* area : LiveAreas()) {
    if (!area->fInitialised || area->GetFormContext() != form) continue;
    const sLONG own = area->fBlockArea ? area->fBlockArea->Reference() : area->fAreaRef;
    if (own == reference) return area;
  }
  return nullptr;
}

VFormObject_Plugin* VFormObject_Plugin::PressedOnForm(const void* form) {
  for (VFormObject_Plugin* area : LiveAreas())
    if (area->fPress && form && area->GetFormContext() == form) return area;
  return nullptr;
}

sLONG VFormObject_Plugin::DragFromPress(const VString& text, sLONG content) {
  VMouseEvent* press = fPress;
  // Once per press: the test took the mouse until it moved or was let go.
  if (!press || fDraggedFromPress || fPressRelease) return -1;
  VRefPtr<VMouseEvent> release;
  if (!DetectDrag(press, &release)) {
    if (release) {
      fPressRelease = release.Get();
      fPressRelease->Retain();
    }
    return -1;
  }
  fDraggedFromPress = true;
  sLONG answer = kDragEffectCopy | kDragEffectMove;
  auto drag = VRefPtr<VSystemDragAndDrop>::Adopt(new VSystemDragAndDrop(0));
  VScrap* scrap = drag->GetScrap();
  scrap->Clear();
  if (BeginDragEvent(scrap, &answer) != 0) return -1;
  PutObjectDragData(scrap, *this);
  // What the plug-in gives is what the drag carries, not the area's own text.
  scrap->PutText(text);
  PutDragContent(scrap, content);
  StopTracking();
  RunFormObjectDrag(drag.Get(), press, release.Get(), answer);
  return answer;
}

void VFormObject_Plugin::EndPressAfterDragTest() {
  fPress = nullptr;
  VMouseEvent* release = fPressRelease;
  fPressRelease = nullptr;
  if (fDraggedFromPress) StopTracking();
  fDraggedFromPress = false;
  if (!release) return;
  // The test took the release from the window: the press ends with it here, as it would have.
  MouseUp(FormMouseEventOf(release));
  release->Release();
}

bool VFormObject_Plugin::CanTakeFocus(sLONG) const { return fInitialised && fHandlesClicks; }

int64_t VFormObject_Plugin::SendSelection(uint16_t what, int64_t message, uint32_t when) {
  int64_t answer = 0;
  if (fBlockArea) {
    answer = fBlockArea->Send(what, 0, 0, 0, message).message;
  } else {
    QzAreaCommandEvent event{};
    event.what = what;
    event.message = uint32_t(message);
    event.when = when;
    SendAreaEvent(event);
    answer = event.message;
  }
  Invalidate(true, false);
  return answer;
}

sLONG VFormObject_Plugin::GotFocus(sLONG cause) {
  const sLONG result = VFormObject_Control::GotFocus(cause);
  if (fInitialised && !fSelectSent) {
    fSelectSent = true;
    SendSelection(kAreaSelected, 0, 0);
  }
  return result;
}

bool VFormObject_Plugin::CanLoseFocus(bool validate) {
  if (!fInitialised || !fSelectSent) return true;
  if (SendSelection(kAreaDeselected, validate ? 0 : 1, 0) == kAreaKeepsFocus) return false;
  fSelectSent = false;
  if (!validate) {
    // Only a passing loss (the entry is not being validated): the area stays selected.
    fSelectSent = true;
    SendSelection(kAreaSelected, 1, 0);
  }
  return true;
}

void VFormObject_Plugin::DoWindowActivated(bool active, bool flag) {
  saisierec* controller = GetInputController();
  if (!fInitialised || !controller || controller->GetCurrentObject() != GetRecord()) return;
  if (fSelectSent == active && !flag) return;
  if (!active && fSelectSent) {
    fSelectSent = false;
    SendSelection(kAreaDeselected, 0, flag ? 1 : 0);
  } else if (active && !fSelectSent) {
    fSelectSent = true;
    SendSelection(kAreaSelected, 0, flag ? 1 : 0);
  }
}

void VFormObject_Plugin::SetInProcessCallback(InProcessAreaCallback callback, void* data) {
  fInProcess = callback;
  fInProcessData = callback ? data : nullptr;
}

InProcessAreaEvent& VFormObject_Plugin::SendInProcess(InProcessAreaEvent& event) {
  VRect bounds;
  GetWindowBounds(bounds);
  event.bounds = bounds;
  ++fCallDepth;
  fInProcess(fInProcessData, event);
  --fCallDepth;
  return event;
}

bool VFormObject_Plugin::ResolveTarget() {
  if (fInProcess) return true;
  if (fAreaHandler) return fAreaRef != -2;
  if (fCommandIndex == 0) {
    fCommandIndex = -1;
    VActiveObjectRecord* record = GetActiveRecord();
    const IPluginCommandTable* table = InstalledPluginCommandTable();
    if (record && table && record->controlKind == 11 && record->format[0] > 0) {
      VString name;
      for (uint8_t i = 1; i <= record->format[0]; ++i) name.AppendUniChar(UniChar(record->format[i]));
      const sLONG index = table->FindAreaCommandByName(name);
      if (index > 0) fCommandIndex = index;
      if (index > 0 && table->SpeaksAreaEventBlock(index))
        fBlockArea = VQzPluginArea::ForAreaCommand(index, record->variableName, RectArray(GetAreaRect()));
    }
  }
  return fCommandIndex > 0 && fAreaRef != -2;
}

QzAreaCommandRect VFormObject_Plugin::GetAreaRect() const {
  VRect bounds;
  GetWindowBounds(bounds);
  return QzAreaCommandRect{sWORD(bounds.GetY()), sWORD(bounds.GetX()), sWORD(bounds.GetBottom()), sWORD(bounds.GetRight())};
}

bool VFormObject_Plugin::SendAreaEvent(QzAreaCommandEvent& event, const void* block) {
  if (!ResolveTarget() || fBlockArea) {
    event.message = QZ_AREA_CMD_NOT_CALLED;
    return false;
  }
  if (fInProcess) {
    InProcessAreaEvent in;
    in.record = event;
    event = SendInProcess(in).record;
    return true;
  }
  QzAreaCommandRect rect = GetAreaRect();
  VActiveObjectRecord* record = GetActiveRecord();
  std::vector<uint8_t> variable = ShortString(record ? record->variableName : VString());
  VString objectName;
  GetName(objectName);
  std::vector<uint8_t> name = ShortString(objectName);
  int32_t reference = fAreaRef, second = 0;
  void* parameters[7] = {&event, &rect, variable.data(), &reference, &second, name.data(),
                         const_cast<void*>(block)};
  int32_t result = 0;
  ++fCallDepth;
  bool called = true;
  if (fAreaHandler) {
    // Kept for the call: the handler may be replaced meanwhile.
    const AreaHandler handler = fAreaHandler;
    handler(parameters);
  } else {
    called = CallPluginCommandByIndex(nullptr, fCommandIndex, parameters, &result, true);
  }
  --fCallDepth;
  // The reference the plug-in keeps goes to the area variable (a second value it set wins).
  if (called && reference != fAreaRef) {
    fAreaRef = reference;
    if (VDataSource* source = GetDataSource()) source->SetLong(second != 0 ? second : reference);
  }
  return called;
}

void VFormObject_Plugin::RedrawOwner(void* owner, bool) { static_cast<VFormObject_Plugin*>(owner)->Invalidate(true, false); }

void VFormObject_Plugin::TakeOverArea(VFormObject_Plugin& from) {
  if (&from == this || fInitialised || !from.fInitialised) return;
  fInitialised = std::exchange(from.fInitialised, false);
  fHandlesClicks = std::exchange(from.fHandlesClicks, false);
  fSelectSent = std::exchange(from.fSelectSent, false);
  fWantsIdle = std::exchange(from.fWantsIdle, false);
  fCommandIndex = from.fCommandIndex;
  fAreaRef = from.fAreaRef;
  fBlockArea = std::move(from.fBlockArea);
  fAreaHandler = std::move(from.fAreaHandler);
  from.fAreaHandler = nullptr;
  if (fBlockArea) {
    fBlockArea->SetRedrawHandler(&VFormObject_Plugin::RedrawOwner, this);
    saisierec* controller = GetInputController();
    fBlockArea->SetCallContext(controller ? controller->GetLanguageContext() : nullptr, GetFormContext());
    fBlockArea->SetRect(RectArray(GetAreaRect()));
  }
}

void VFormObject_Plugin::InitializeArea(sLONG kind) {
  if (fInitialised || !ResolveTarget()) return;
  fInitialised = true;
  if (fBlockArea) {
    InitializeBlockArea();
    return;
  }
  saisierec* controller = GetInputController();
  QzAreaCommandEvent init{};
  init.what = QZ_AREA_CMD_INIT;
  init.modifiers = kind == 0 ? (controller && !fExternalWindow ? 2 : 1) : 0;
  init.h = sWORD(GetPage());
  SendAreaEvent(init);
  QzAreaCommandEvent after{};
  after.what = QZ_AREA_CMD_AFTER_INIT;
  SendAreaEvent(after);
  fHandlesClicks = (after.message & 0xFF) == QZ_AREA_CMD_ANSWER_HANDLES_CLICKS;
  fWantsIdle = true;
}

void VFormObject_Plugin::InitializeBlockArea() {
  fBlockArea->SetRect(RectArray(GetAreaRect()));
  // An area that keeps its content in a field finds it by the form's table.
  VDBQzTableProxy* table = GetFormContext() ? GetFormContext()->GetTable() : nullptr;
  fBlockArea->SetFormTable(int16_t(table ? table->GetTableNumber() : 0), int16_t(GetPage()));
  // Methods the plug-in calls back run in the form's language context.
  saisierec* controller = GetInputController();
  fBlockArea->SetCallContext(controller ? controller->GetLanguageContext() : nullptr, GetFormContext());
  if (!fBlockArea->Create()) {
    // No area made: the plug-in is called no more.
    fInitialised = false;
    fAreaRef = -2;
    return;
  }
  fAreaRef = fBlockArea->Reference();
  if (VDataSource* source = GetDataSource()) source->SetLong(fAreaRef);
  // The pixels a plug-in shows while it tracks the mouse reach the window at its next update.
  fBlockArea->SetRedrawHandler(&VFormObject_Plugin::RedrawOwner, this);
  fHandlesClicks = true;
  fWantsIdle = true;
}

void VFormObject_Plugin::StoreFieldContent() {
  if (fInitialised && fBlockArea) fBlockArea->Send(kStoreFieldContentMessage);
}

void VFormObject_Plugin::DeinitializeArea() {
  if (!fInitialised) return;
  fInitialised = false;
  fSelectSent = false;
  fWantsIdle = false;
  if (fBlockArea) {
    // An area that keeps its content in a field writes it while the record is still current.
    const saisierec* controller = GetInputController();
    const bool cancelled = controller && controller->finished && controller->cancelled;
    fBlockArea->Send(kStoreFieldContentMessage, 0, 0, 0, cancelled ? kEntryCancelled : 0);
    fBlockArea->Close();
    return;
  }
  QzAreaCommandEvent release{};
  release.what = QZ_AREA_CMD_DEINIT;
  release.message = 130;
  SendAreaEvent(release);
}

void VFormObject_Plugin::DeinitializeArea(sLONG mode) {
  const bool released = mode == 1 ? IsInDetailArea(false) : !IsInDetailArea(true);
  if (released) DeinitializeArea();
}

// Every page's areas, not only the shown page's: an area initialised on a page shown earlier
// keeps its content in the record too.
void VFormContext::NotifyPluginAreas(sLONG mode) {
  VFormRecord* definition = GetFormDefinition();
  if (!definition) return;
  for (const VFormRecord::Page& page : definition->pages)
    for (VObjectRecord* r = page.first; r; r = r == page.last ? nullptr : r->next)
      if (auto* area = dynamic_cast<VFormObject_Plugin*>(GetRecordFormObject(r))) area->DeinitializeArea(mode);
}

void VFormObject_Plugin::Attach(sLONG page) {
  InitializeArea(0);
  if (!fInitialised || page < 1) return;
  QzAreaCommandEvent shown{};
  shown.what = QZ_AREA_CMD_PAGE;
  shown.when = uLONG(GetFormContext() ? GetFormContext()->GetCurrentPage() : 0);
  shown.v = IsHidden() ? 0 : 1;
  shown.h = sWORD(page);
  SendAreaEvent(shown);
}

void VFormObject_Plugin::Detach(sLONG page) {
  if (!fInitialised || page < 1) return;
  QzAreaCommandEvent gone{};
  gone.what = QZ_AREA_CMD_PAGE;
  gone.when = uLONG(page);
  gone.v = IsHidden() ? 0 : 1;
  gone.h = sWORD(GetFormContext() ? GetFormContext()->GetCurrentPage() : 0);
  SendAreaEvent(gone);
}

void VFormObject_Plugin::Draw(VGraphicContext* gc, sLONG) {
  if (!gc || IsHidden()) return;
  const bool printing = gc->IsPrintingContext();
  if (printing) InitializeArea(2);
  if (!fInitialised) return;
  if (fInProcess) {
    // Straight into the window's context: no offscreen, nothing copied.
    InProcessAreaEvent draw;
    draw.record.what = printing ? QZ_AREA_CMD_PRINT : QZ_AREA_CMD_DRAW;
    draw.context = gc;
    SendInProcess(draw);
    return;
  }
  QzAreaCommandRect rect = GetAreaRect();
  sLONG width = std::max(1, rect.right - rect.left), height = std::max(1, rect.bottom - rect.top);
  if (printing && !fBlockArea) {
    // The plug-in may need less than the area's height on paper; a message left as sent sets no
    // limit.
    QzAreaCommandEvent ask{};
    ask.what = QZ_AREA_CMD_PRINT_HEIGHT;
    ask.message = uint32_t(height);
    SendAreaEvent(ask);
    const sLONG needed = sLONG(ask.message & 0xFFFF);
    if (needed > 0 && needed < height) height = needed;
  }
  // The plug-in draws into an offscreen of the area's size, filled with the key colour first; the
  // pixels it leaves keep what lies under the area.
  if (fBlockArea) {
    // The block's area is opaque: drawn over white.
    if (const std::vector<uint32_t>* shown = fBlockArea->PresentedPixels(width, height)) {
      // The plug-in is tracking the mouse: what it drew last, without asking it again.
      fOffscreen = *shown;
    } else {
      fOffscreen.assign(size_t(width) * size_t(height), 0x00FFFFFFu);
      fBlockArea->SetRect(RectArray(rect));
      fBlockArea->Update(fOffscreen.data(), width, width, height);
    }
  } else {
    fOffscreen.assign(size_t(width) * size_t(height), QZ_AREA_CMD_KEY_COLOUR);
    QzAreaCommandOffscreen offscreen{fOffscreen.data(), width, rect.top, rect.left, sWORD(rect.top + height),
                                     sWORD(rect.left + width)};
    QzAreaCommandEvent update{};
    update.what = printing ? QZ_AREA_CMD_PRINT : QZ_AREA_CMD_DRAW;
    SendAreaEvent(update, &offscreen);
  }
  auto picture = VRefPtr<VPictureData_Bitmap>::Adopt(
      PictureOfAreaPixels(fOffscreen.data(), width, height, QZ_AREA_CMD_KEY_COLOUR));
  if (picture) gc->DrawPictureData(picture.Get(), VRect(rect.left, rect.top, width, height));
}

void VFormObject_Plugin::MouseDown(const VFormMouseEvent& event) {
  if (!fInitialised) return;
  if (fBlockArea) {
    // Tracked, so that the release (the end of a drag in the area) reaches the plug-in too.
    if (saisierec* controller = GetInputController()) controller->SetTrackingObject(this);
    fBlockArea->SetRect(RectArray(GetAreaRect()));
    fPress = event.native;
    fBlockArea->Click(sWORD(event.where.v), sWORD(event.where.h), ModifiersOf(event),
                      event.native ? uint32_t(event.native->GetNativeWindow()) : 0);
    EndPressAfterDragTest();
    // The plug-in followed the press itself and saw its release: no release follows.
    if (fBlockArea->TrackedRelease()) StopTracking();
    if (fBlockArea->ActionReported()) RaiseEvent(19, 0, true, true);
    Invalidate(true, false);
    return;
  }
  if (fInProcess) {
    // The release comes back to the area, unless the editor followed the press to its release
    // itself (it answers 0 then).
    const bool tracked = GetInputController() && GetInputController()->SetTrackingObject(this);
    InProcessAreaEvent down = InProcessMouseEvent(QZ_AREA_CMD_MOUSE_DOWN, event);
    down.record.message = 1;
    SendInProcess(down);
    if (!tracked || down.record.message == 0) StopTracking();
    return;
  }
  QzAreaCommandEvent down{};
  down.what = QZ_AREA_CMD_MOUSE_DOWN;
  down.when = VSystem::GetCurrentTicks();
  down.v = sWORD(event.where.v);
  down.h = sWORD(event.where.h);
  // Shift and Control as the legacy toolbox has them (Control makes its context clicks).
  down.modifiers = uint16_t((event.shiftKey ? 0x200 : 0) | (event.controlKey ? 0x1000 : 0) |
                            (event.rightButton ? QZ_AREA_CMD_MOD_RIGHT_BUTTON : 0));
  const bool tracked = GetInputController() && GetInputController()->SetTrackingObject(this);
  fPress = event.native;
  SendAreaEvent(down);
  EndPressAfterDragTest();
  if (!tracked) StopTracking();
  if (!fHandlesClicks)
    RaiseEvent(kFormEventClick, 0, true, true);
  else if (down.message == QZ_AREA_CMD_ANSWER_RAISE_EVENT)
    RaiseEvent(19, 0, true, true);
  Invalidate(true, false);
}

void VFormObject_Plugin::MouseUp(const VFormMouseEvent& event) {
  StopTracking();
  if (!fInitialised) return;
  if (fBlockArea) {
    fBlockArea->Send(QZ_AREA_MOUSE_UP, sWORD(event.where.v), sWORD(event.where.h), ModifiersOf(event.shiftKey));
    Invalidate(true, false);
    return;
  }
  if (fInProcess) {
    InProcessAreaEvent up = InProcessMouseEvent(QZ_AREA_CMD_MOUSE_UP, event);
    SendInProcess(up);
    return;
  }
  QzAreaCommandEvent up{};
  up.what = QZ_AREA_CMD_MOUSE_UP;
  up.when = VSystem::GetCurrentTicks();
  up.v = sWORD(event.where.v);
  up.h = sWORD(event.where.h);
  SendAreaEvent(up);
}

bool VFormObject_Plugin::KeyDown(const VFormKeyEvent& event) {
  if (!fInitialised) return false;
  if (fBlockArea) {
    // Control keys as the plug-in reads them (the arrows 28 to 31, Enter 3, delete 127).
    const uint32_t code = uint32_t(PluginKeyCharacter(uint32_t(event.keyCode), uint32_t(event.character)));
    // Control plays the command key's part here too, as in an area's window of its own.
    const uint16_t modifiers = event.native ? PluginModifiers(event.native->GetModifiers()) : ModifiersOf(event.shiftKey);
    const QzAreaEvent key = fBlockArea->Send(QZ_AREA_KEY, 0, 0, modifiers, code);
    if (key.message == QZ_AREA_NOT_HANDLED) return false;
    if (fBlockArea->ActionReported()) RaiseEvent(19, 0, true, true);
    Invalidate(true, false);
    return true;
  }
  if (fInProcess) {
    InProcessAreaEvent key;
    key.record.what = QZ_AREA_CMD_KEY_DOWN;
    key.record.when = VSystem::GetCurrentTicks();
    key.record.message = event.character ? uint32_t(event.character) : CommandKeyMessage(uint32_t(event.keyCode));
    key.record.modifiers = event.native ? LegacyModifiers(event.native->GetModifiers(), false)
                                        : LegacyModifiers(event.shiftKey ? uLONG(kWSModShift) : 0u, false);
    key.key = event.native;
    return SendInProcess(key).record.message != QZ_AREA_CMD_ANSWER_NOT_HANDLED;
  }
  QzAreaCommandEvent key{};
  key.what = QZ_AREA_CMD_KEY_DOWN;
  key.when = VSystem::GetCurrentTicks();
  const uint32_t code = event.character ? uint32_t(event.character) : CommandKeyMessage(uint32_t(event.keyCode));
  key.message = code < 256 || !event.character ? (code | kCodeBit) : code;
  // Control plays the command key's part: the area's shortcuts are matched with it.
  const bool control = event.native && event.native->IsControlKeyDown();
  key.modifiers = uint16_t((event.shiftKey ? QZ_AREA_CMD_MOD_SHIFT : 0) |
                           (control ? QZ_AREA_CMD_MOD_COMMAND | QZ_AREA_CMD_MOD_CONTROL : 0));
  SendAreaEvent(key);
  if (key.message == QZ_AREA_CMD_ANSWER_RAISE_EVENT) RaiseEvent(19, 0, true, true);
  Invalidate(true, false);
  // Escape the view did not take goes back to the form (it cancels the dialog).
  return !(fAreaHandler && event.keyCode == kKeyEscape && key.message == QZ_AREA_CMD_ANSWER_NOT_HANDLED);
}

bool VFormObject_Plugin::KeepsKey(sLONG key) const {
  // An editor's area takes Tab, Return, Escape and the shortcuts as any other key.
  if (fInProcess) return fInitialised;
  // Escape is offered to an area of the host's block or a legacy view the host runs first: it may
  // end an entry of its own (a cell edited in place, a list dropped down); one it does not take
  // cancels the form's entry as ever.
  return fInitialised && fHandlesClicks && (key == kKeyReturn || key == kKeyEnter || (OffersEscape() && key == kKeyEscape));
}

bool VFormObject_Plugin::GivesBackKey(sLONG key) const { return OffersEscape() && key == kKeyEscape; }

bool VFormObject_Plugin::DoComposition(const VString& text, sLONG caret) {
  if (!fInitialised || fBlockArea) return false;
  const std::string utf8 = text.ToUTF8();
  QzAreaCommandComposition block{utf8.data(), int32_t(utf8.size()), int32_t(caret)};
  QzAreaCommandEvent event{};
  event.what = QZ_AREA_CMD_COMPOSITION;
  event.when = VSystem::GetCurrentTicks();
  if (!SendAreaEvent(event, &block)) return false;
  Invalidate(true, false);
  return event.message != QZ_AREA_CMD_ANSWER_NOT_HANDLED;
}

void VFormObject_Plugin::Idle() {
  if (!fInitialised || fCallDepth > 0) return;
  if (fBlockArea) {
    fBlockArea->Idle();
    if (fBlockArea->ActionReported()) {
      RaiseEvent(19, 0, true, true);
      Invalidate(true, false);
    }
    return;
  }
  QzAreaCommandEvent idle{};
  // A plug-in times what waits for the mouse to rest (tips) by the idle turns' ticks.
  idle.when = uint32_t(VSystem::GetCurrentTicks());
  SendAreaEvent(idle);
  if (idle.message == QZ_AREA_CMD_ANSWER_RAISE_EVENT) {
    RaiseEvent(19, 0, true, true);
    Invalidate(true, false);
  }
}

bool VFormObject_Plugin::MouseWheel(const VFormWheelEvent& event) {
  if (!fInitialised || fBlockArea) return false;
  if (!fInProcess) {
    // A legacy view the program hosts scrolls by the notches (away from the user positive), as
    // in a window of its own; sideways with Shift.
    if (!fAreaHandler || (event.deltaY == 0 && event.deltaX == 0)) return false;
    QzAreaCommandEvent wheel{};
    wheel.what = 39;
    wheel.when = VSystem::GetCurrentTicks();
    wheel.v = sWORD(event.where.v);
    wheel.h = sWORD(event.where.h);
    const bool sideways = event.deltaY == 0;
    wheel.message = uint32_t(uint16_t(sWORD(-(sideways ? event.deltaX : event.deltaY))));
    wheel.modifiers = sideways ? QZ_AREA_CMD_MOD_SHIFT : 0;
    SendAreaEvent(wheel);
    Invalidate(true, false);
    return true;
  }
  InProcessAreaEvent wheel;
  wheel.record.what = 39;
  wheel.record.v = sWORD(event.where.v);
  wheel.record.h = sWORD(event.where.h);
  wheel.wheelX = event.deltaX;
  wheel.wheelY = event.deltaY;
  SendInProcess(wheel);
  return true;
}

void VFormObject_Plugin::MouseMove(const VFormPoint& point) {
  VFormObject_Control::MouseMove(point);
  Hover(point);
}

void VFormObject_Plugin::MouseLeave(const VFormPoint& point) {
  VFormObject_Control::MouseLeave(point);
  Hover(point);  // out of the area: a tip waiting there is dropped
}

void VFormObject_Plugin::Hover(const VFormPoint& point) {
  if (!fInitialised || fCallDepth > 0) return;
  if (!fBlockArea) {
    // A legacy view the program hosts follows the mouse over it (its cursor, its tips).
    if (!fAreaHandler && !fInProcess) return;
    QzAreaCommandEvent cursor{};
    cursor.what = QZ_AREA_CMD_CURSOR;
    cursor.when = VSystem::GetCurrentTicks();
    cursor.v = sWORD(point.v);
    cursor.h = sWORD(point.h);
    SendAreaEvent(cursor);
    return;
  }
  fBlockArea->SetRect(RectArray(GetAreaRect()));
  fBlockArea->Hover(sWORD(point.v), sWORD(point.h));
}

// --- edit commands ----------------------------------------------------------------------------------

bool VFormObject_Plugin::SendEditEvent(uint16_t what) {
  if (!fInitialised) return false;
  if (fBlockArea) {
    // The block's edit events have the same numbers (redo excepted, which the chart keeps none of).
    fBlockArea->Send(what);
    Invalidate(true, false);
    return true;
  }
  QzAreaCommandEvent edit{};
  edit.what = what;
  const bool sent = SendAreaEvent(edit);
  if (sent) Invalidate(true, false);
  return sent;
}

bool VFormObject_Plugin::SelectAll() {
  if (!SendEditEvent(QZ_AREA_CMD_SELECT_ALL)) return false;
  if (saisierec* controller = GetInputController()) controller->focusChanged = controller->needsUpdate = true;
  return true;
}

void VFormObject_Plugin::GetEditCommandStates(uint8_t* states, bool* outUseDefaults) {
  if (outUseDefaults) *outUseDefaults = true;
  if (!states || !fInitialised || fBlockArea) return;
  QzAreaCommandEvent ask{};
  ask.what = QZ_AREA_CMD_EDIT_STATES;
  ask.when = QZ_AREA_CMD_EDIT_UNTOUCHED;
  if (!SendAreaEvent(ask) || ask.when == QZ_AREA_CMD_EDIT_UNTOUCHED) return;
  // Bits 0 to 6: undo, redo, cut, copy, paste, clear, select all (positions 1 to 7).
  const uint32_t bits = ask.when;
  for (int i = 0; i < 7; ++i) states[i + 1] = (bits >> i) & 1 ? 1 : 0;
}

// --- drag and drop ----------------------------------------------------------------------------------

void VFormObject_Plugin::TrackDragPosition(const VPoint& global) {
  saisierec* controller = GetInputController();
  VWindow window = VWindow::FindByNativeWindow(WindowID(controller ? controller->GetNativeWindow() : 0));
  VPoint local = global;
  if (!window.IsNull()) window.GlobalToLocal(local);
  fDragV = sWORD(local.GetY());
  fDragH = sWORD(local.GetX());
}

QzAreaCommandEvent VFormObject_Plugin::SendDragEvent(uint16_t what, VScrap* drag, uint32_t when, sLONG* ioAnswer) {
  std::string text;
  VString dragged;
  if (drag && drag->GetText(dragged)) text = dragged.ToUTF8();
  // The plug-in may ask the host about the drag while it hears of it: its scrap, and its action,
  // which the drag gets back.
  VDragContext context(what == QZ_AREA_CMD_DROP ? kFormEventDrop : kFormEventDragOver, drag, ioAnswer ? *ioAnswer : 0,
                       this);
  QzAreaCommandDrag block{drag && drag->HasText() ? text.data() : nullptr, int32_t(text.size()), fDragV, fDragH,
                          context.GetReference()};
  QzAreaCommandEvent event{};
  event.what = what;
  event.when = when;
  event.v = fDragV;
  event.h = fDragH;
  SendAreaEvent(event, &block);
  if (ioAnswer) *ioAnswer = context.GetUserValue();
  return event;
}

bool VFormObject_Plugin::SendBlockDrag(uint16_t what, VScrap* drag) {
  if (!fInitialised || !fBlockArea) return false;
  std::string path;
  nexa::VFilePath file;
  if (drag && drag->HasFilePaths() && drag->GetFilePath(1, file)) path = file.GetPath().ToUTF8();
  QzAreaDrop drop{path.empty() ? nullptr : path.data(), int32_t(path.size())};
  return fBlockArea->Send(what, fDragV, fDragH, 0, 0, &drop).message == QZ_AREA_DRAG_TAKEN || what == QZ_AREA_DROP;
}

bool VFormObject_Plugin::SendInProcessDrag(uint16_t what, VScrap* drag, sLONG* ioAnswer) {
  InProcessAreaEvent event;
  event.record.what = what;
  event.record.v = fDragV;
  event.record.h = fDragH;
  event.record.message = uint32_t(ioAnswer ? *ioAnswer : 0);
  event.drag = drag;
  SendInProcess(event);
  if (ioAnswer) *ioAnswer = sLONG(event.record.message);
  return event.record.modifiers == QZ_AREA_CMD_DRAG_ACCEPTED;
}

IDropable* VFormObject_Plugin::GetDropTarget() {
  if (!fInProcess) return VFormObject_Control::GetDropTarget();
  if (!fInProcessDrop) fInProcessDrop = std::make_unique<InProcessDropTarget>(*this);
  return fInProcessDrop.get();
}

bool VFormObject_Plugin::DoCanAcceptDrag(VScrap* drag, bool fromSameProcess) {
  // An editor's area is the editor's drop target: it alone knows what it takes.
  if (fInProcess) return fInitialised && SendInProcessDrag(QZ_AREA_CMD_DRAG_ACCEPT, drag, nullptr);
  // An area of the event block is its plug-in's drop target, whatever the form says of it.
  if (fBlockArea) return SendBlockDrag(QZ_AREA_DRAG, drag);
  if (!VFormObject_Control::DoCanAcceptDrag(drag, fromSameProcess) || !fInitialised) return false;
  const QzAreaCommandEvent answer = SendDragEvent(QZ_AREA_CMD_DRAG_ACCEPT, drag, 0);
  return answer.modifiers == QZ_AREA_CMD_DRAG_ACCEPTED || answer.modifiers == 0;
}

bool VFormObject_Plugin::DragPhase(VScrap* drag, uint32_t phase, sLONG* ioAnswer) {
  if (fInProcess) {
    // The editor's answer is the drag's effect; it shows no highlight of the form's.
    const bool taken = fInitialised && phase != 1 && SendInProcessDrag(QZ_AREA_CMD_DRAG_PHASE, drag, ioAnswer);
    if (SetDropHighlight(false)) Invalidate(false, false);
    return taken;
  }
  if (fBlockArea) {
    const bool taken = phase != 1 && SendBlockDrag(QZ_AREA_DRAG, drag);
    if (SetDropHighlight(taken)) Invalidate(false, false);
    return taken;
  }
  // The object's method sees the drag first; an answer other than 0 refuses it.
  sLONG box = 0;
  bool accepted = fInitialised && IsDroppable() && DragOverEvent(drag, &box) == 0;
  bool highlight = accepted;
  if (accepted) {
    const QzAreaCommandEvent answer = SendDragEvent(QZ_AREA_CMD_DRAG_PHASE, drag, phase, ioAnswer);
    if (answer.modifiers == QZ_AREA_CMD_DRAG_ACCEPTED) {
      highlight = false;  // the plug-in shows its own feedback
    } else {
      const QzAreaCommandEvent feedback = SendDragEvent(QZ_AREA_CMD_DRAG_FEEDBACK, drag, phase, ioAnswer);
      highlight = feedback.modifiers == 0;
    }
  }
  if (SetDropHighlight(highlight && phase != 1)) Invalidate(false, false);
  return accepted;
}

void VFormObject_Plugin::DoDragEnter(VScrap* drag, sLONG* ioAnswer) {
  fDragTaken = DragPhase(drag, 0, ioAnswer);
  if (!fDragTaken && ioAnswer) *ioAnswer = 0;
}

void VFormObject_Plugin::DoDragOver(VScrap* drag, sLONG* ioAnswer) {
  fDragTaken = DragPhase(drag, 2, ioAnswer);
  if (!fDragTaken && ioAnswer) *ioAnswer = 0;
}

void VFormObject_Plugin::DoDragLeave(VScrap* drag) {
  if (fInProcess) {
    fDragTaken = false;
    return;
  }
  if (fInitialised && IsDroppable() && !fBlockArea) SendDragEvent(QZ_AREA_CMD_DRAG_PHASE, drag, 1);
  fDragTaken = false;
  if (SetDropHighlight(false)) Invalidate(false, false);
}

void VFormObject_Plugin::DoReceiveDrag(VScrap* drag, sLONG* ioAnswer) {
  if (fInitialised && fDragTaken && fInProcess) {
    SendInProcessDrag(QZ_AREA_CMD_DROP, drag, ioAnswer);
  } else if (fInitialised && fDragTaken && fBlockArea) {
    SendBlockDrag(QZ_AREA_DROP, drag);
    Invalidate(true, false);
  } else if (fInitialised && fDragTaken) {
    SendDragEvent(QZ_AREA_CMD_DROP, drag, 0, ioAnswer);
    sLONG answer = ioAnswer ? *ioAnswer : 0;
    DropEvent(drag, &answer);
    Invalidate(true, false);
  }
  fDragTaken = false;
  if (SetDropHighlight(false)) Invalidate(false, false);
}
