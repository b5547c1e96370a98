#include "app/VQzEngineDelegate.h"

#include <cstdio>
#include <iterator>
#include <vector>

#include "app/QzApplicationProcess.h"
#include "app/QzLegacyToolbox.h"
#include "app/QzWebServerRun.h"
#include "app/base/VQzEvent.h"
#include "app/base/VQzLocalizationManager.h"
#include "app/base/VQzWindowManager.h"
#include "database/VQzDatabase.h"
#include "forms/input/VQzEventDispatcher.h"
#include "legacy/compat/ValueBridges.h"
#include "legacy/toolbox/events/VQzEvent.h"
#include "legacy/toolbox/intl/VUnicodeTableDelegate.h"
#include "legacy/toolbox/strings/VString.h"
#include "platform/fenestra/VApplication.h"
#include "platform/fenestra/VScrap.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fundus/VFile.h"
#include "platform/vuzorere/MacMemory.h"
#include "platform/winsys/ToolboxCursor.h"
#include "platform/winsys/WindowServer.h"
#include "plugins/host/PluginEntryProtocol.h"
#include "ui/dialogs/FormulaEditorDialog.h"
#include "plugins/host/PluginHostDesignResources.h"
#include "resources/CPseudoResManager.h"
#include "resources/QzResourceTypes.h"
#include "resources/VQzResourceFile.h"
#include "resources/VResourceChain.h"
#include "runtime/QzColorDialog.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/QzProcessEvents.h"

namespace {
VQzEngineDelegate* gEngineDelegate = nullptr;
}  // namespace

VQzEngineDelegate::VQzEngineDelegate() = default;
VQzEngineDelegate::~VQzEngineDelegate() = default;

void VQzEngineDelegate::SetResourceFile(VQzResourceFile* file) { fResourceFile.reset(file); }

void VQzEngineDelegate::ReleaseHeldResources() {
  if (fResourceFile) fResourceFile->ReleaseAll();
  for (oldbox::VHandle& cursor : fSystemCursors) {
    if (cursor) vuzorere::DisposeHandle(cursor);
    cursor = nullptr;
  }
}

oldbox::VResourceFile* VQzEngineDelegate::GetResourceFile() { return fResourceFile.get(); }

bool VQzEngineDelegate::GetConverterTables(oldbox::sLONG script, oldbox::VConverterDescriptor* outDescriptor) {
  if (script < 0 || script >= oldbox::kScriptCount) return false;
  if (!fTablesRead[script] && !fTableFolder.empty()) {
    fTablesRead[script] = true;
    char name[24];
    std::snprintf(name, sizeof name, "/Script%02d.ucvt", int(script));
    std::vector<oldbox::uBYTE> bytes;
    if (nexa::VFile(nexa::VString((fTableFolder + name).c_str())).GetContent(bytes) == nexa::VE_OK) {
      auto tables = std::make_unique<oldbox::VConverterTables>();
      if (oldbox::ReadConverterTableFile(bytes, script, *tables)) {
        fTables[script] = std::move(tables);
      } else {
        // A damaged file is an error to see, not to hide behind tables built here: the
        // language manager falls back to English.
        std::fprintf(stderr, "qzdeskrun: the table file %s%s is refused (cut short, or another magic, script or size)\n",
                     fTableFolder.c_str(), name);
        fTablesRefused[script] = true;
      }
    }
  }
  if (fTablesRefused[script]) return false;
  if (fTables[script]) {
    *outDescriptor = fTables[script]->GetDescriptor();
    return true;
  }
  return oldbox::VUnicodeTableDelegate::Get()->GetConverterTables(script, outDescriptor);
}

oldbox::VHandle VQzEngineDelegate::GetKeyboardMapping() {
  return NewKeyboardMappingRecord(fKeyboardMappingFile, GetDisplayKeyboardLayouts());
}

oldbox::sLONG VQzEngineDelegate::GetVersion() { return kPluginHostVersion; }

void VQzEngineDelegate::YieldIfDue() { YieldToSchedulerIfDue(); }

void VQzEngineDelegate::Yield() { YieldToScheduler(); }

oldbox::sLONG VQzEngineDelegate::GetCurrentProcess() { return CurrentProcessNumber(); }
bool VQzEngineDelegate::ProcessExists(oldbox::sLONG process) { return ::ProcessExists(process); }

bool VQzEngineDelegate::IsQuitOrdered() { return IsStopSignalled() || IsQuitBegun(); }

void VQzEngineDelegate::HandleQueuedKeys(const std::function<bool()>& more) {
  if (!more()) return;
  TakeQueuedToolboxEvents([&more](nexa::VEvent* event, bool& done) {
    if (!dynamic_cast<nexa::VKeyEvent*>(event)) return false;
    RouteFormWindowEvent(event->GetNativeWindow(), event);
    done = !more();
    return true;
  });
}

bool VQzEngineDelegate::IsFormulaTextAllowed(const oldbox::VString& text) {
  nexa::VString formula, kept, why;
  OldStringToVString(text, formula);
  return CheckFormulaText(0, formula, kept, why);
}

bool VQzEngineDelegate::GetIndexedString(oldbox::sLONG listId, oldbox::sLONG index, oldbox::VString& out) {
  VQzLocalizationManager* manager = VQzLocalizationManager::GetApplicationManager();
  nexa::VString text;
  if (!manager || !manager->GetIndexedString(listId, index, text)) return false;
  VStringToOldString(text, out);
  return true;
}

bool VQzEngineDelegate::LocalizeKey(const oldbox::VString& key, oldbox::VString& out) {
  VQzLocalizationManager* manager = VQzLocalizationManager::GetApplicationManager();
  nexa::VString hostKey, text;
  OldStringToVString(key, hostKey);
  if (!manager || !manager->LocalizeKey(hostKey, text)) return false;
  VStringToOldString(text, out);
  return true;
}

// --- the open database ---

void VQzEngineDelegate::GetHostFlags(oldbox::uBYTE outFlags[5]) {
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  // A local database whose structure did not open counts as none.
  outFlags[0] = database && (database->IsRemote() || database->GetEngineDatabase()) ? 0 : 1;
  outFlags[1] = 0;
  outFlags[2] = database && database->IsCompiledMode() ? 1 : 0;
  outFlags[3] = database && database->IsRemote() ? 1 : 0;
  outFlags[4] = 0;
}

void VQzEngineDelegate::GetDatabaseNames(oldbox::VString& outDatabase, oldbox::VString& outStructure) {
  outDatabase.Clear();
  outStructure.Clear();
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  if (!database) return;
  nexa::VString name;
  database->GetName(name);
  VStringToOldString(name, outDatabase);
  const std::string path = database->GetStructureFile().ToUTF8();
  const size_t slash = path.rfind('/');
  VStringToOldString(nexa::VString((slash == std::string::npos ? path : path.substr(slash + 1)).c_str()), outStructure);
}

bool VQzEngineDelegate::GetDesignResourceRefs(oldbox::sLONG* outFirst, oldbox::sLONG* outSecond) {
  CPseudoResManager* manager = GetDesignResourceManager();
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  const oldbox::sLONG store =
      manager && manager->GetMainContainer() ? manager->GetStoreNumber(manager->GetMainContainer()) : -1;
  VResourceChain* chain = database && !database->IsRemote() ? database->GetResourceChain() : nullptr;
  *outFirst = store;
  *outSecond = chain ? chain->GetFirstFileRef() : 0;
  return true;
}

// --- the design resources ---

namespace {

// The delegate answers the containers' errors as they are.
static_assert(oldbox::kDesignNoStore == kResErr_NoCurrentContainer && oldbox::kDesignNoResource == kResErr_NotFound);

void ToHostName(const oldbox::VString& name, nexa::VString& out) { OldStringToVString(name, out); }

}  // namespace

oldbox::sWORD VQzEngineDelegate::CountResources(oldbox::sLONG store, oldbox::uLONG type, oldbox::sLONG* outCount) {
  CPseudoResContainer* container = GetDesignStore(store);
  if (!container) return oldbox::kDesignNoStore;
  if (outCount) *outCount = container->CountResourcesOfType(type);
  return 0;
}

oldbox::sWORD VQzEngineDelegate::GetResourceInfo(oldbox::VHandle h, oldbox::uLONG* outType, oldbox::sWORD* outID,
                                                 oldbox::VString* outName, oldbox::sLONG* outSize) {
  CPseudoResManager* manager = GetDesignResourceManager();
  CPseudoResContainer* container = manager ? manager->FindContainerOfHandle(h) : nullptr;
  if (!container) return oldbox::kDesignNoStore;
  nexa::sLONG id = 0;
  nexa::OsType type = 0;
  if (!container->GetResourceInfo(h, id, type)) return oldbox::kDesignNoResource;
  if (outType) *outType = type;
  if (outID) *outID = oldbox::sWORD(id);
  if (outSize) *outSize = container->GetResourceSize(type, id);
  if (!outName) return 0;
  nexa::VString name;
  const oldbox::sWORD error = container->GetResourceName(type, id, name);
  VStringToOldString(name, *outName);
  return error;
}

oldbox::sWORD VQzEngineDelegate::GetResourceName(oldbox::sLONG store, oldbox::uLONG type, oldbox::sWORD id,
                                                 oldbox::VString& outName) {
  CPseudoResContainer* container = GetDesignStore(store);
  if (!container) return oldbox::kDesignNoStore;
  nexa::VString name;
  const oldbox::sWORD error = container->GetResourceName(type, id, name);
  VStringToOldString(name, outName);
  return error;
}

oldbox::sWORD VQzEngineDelegate::GetNamedResourceID(oldbox::sLONG store, oldbox::uLONG type,
                                                    const oldbox::VString& name, oldbox::sWORD* outID) {
  CPseudoResContainer* container = GetDesignStore(store);
  if (outID) *outID = 0;
  if (!container) return oldbox::kDesignNoStore;
  nexa::VString hostName;
  ToHostName(name, hostName);
  const nexa::sLONG id = container->GetResourceIDByName(type, hostName);
  if (outID) *outID = oldbox::sWORD(id);
  // 0 is also the answer for a name nobody bears.
  return id == 0 && !container->HasResource(type, 0) ? oldbox::kDesignNoResource : oldbox::sWORD(0);
}

oldbox::sLONG VQzEngineDelegate::GetResourceSize(oldbox::sLONG store, oldbox::uLONG type, oldbox::sWORD id,
                                                 oldbox::sLONG* outSize) {
  CPseudoResContainer* container = GetDesignStore(store);
  const oldbox::sLONG stored = container ? container->GetResourceSize(type, id) : 0;
  // The store says -1 for a resource it does not have; legacy code knows no size as 0.
  const oldbox::sLONG size = stored < 0 ? 0 : stored;
  if (outSize) *outSize = size;
  return size;
}

oldbox::sWORD VQzEngineDelegate::GetIndResource(oldbox::sLONG store, oldbox::uLONG type, oldbox::sLONG index,
                                                oldbox::VHandle* outHandle) {
  CPseudoResContainer* container = GetDesignStore(store);
  oldbox::VHandle h = container ? container->GetResourceAt(type, index) : nullptr;
  if (outHandle) *outHandle = h;
  if (!container) return oldbox::kDesignNoStore;
  return h ? oldbox::sWORD(0) : oldbox::kDesignNoResource;
}

oldbox::sWORD VQzEngineDelegate::SetResourceName(oldbox::sLONG store, oldbox::uLONG type, oldbox::sWORD id,
                                                 const oldbox::VString& name) {
  CPseudoResContainer* container = GetDesignStore(store);
  if (!container) return oldbox::kDesignNoStore;
  nexa::VString hostName;
  ToHostName(name, hostName);
  return container->SetResourceName(type, id, hostName);
}

oldbox::sWORD VQzEngineDelegate::GetResource(oldbox::sLONG store, oldbox::uLONG type, oldbox::sWORD id,
                                             oldbox::VHandle* outHandle) {
  CPseudoResContainer* container = GetDesignStore(store);
  if (outHandle) *outHandle = nullptr;
  if (!container) return oldbox::kDesignNoStore;
  nexa::sWORD error = 0;
  oldbox::VHandle h = container->GetResource(type, id, &error);
  if (outHandle) *outHandle = h;
  if (!h && error == 0) error = oldbox::kDesignNoResource;
  return error;
}

oldbox::sWORD VQzEngineDelegate::GetNamedResource(oldbox::sLONG store, oldbox::uLONG type,
                                                  const oldbox::VString& name, oldbox::VHandle* outHandle) {
  oldbox::sWORD id = 0;
  const oldbox::sWORD error = GetNamedResourceID(store, type, name, &id);
  if (error != 0) {
    if (outHandle) *outHandle = nullptr;
    return error;
  }
  return GetResource(store, type, id, outHandle);
}

oldbox::sWORD VQzEngineDelegate::ReleaseResource(oldbox::VHandle h) {
  if (CPseudoResManager* manager = GetDesignResourceManager()) manager->SetHandleEntryFlag(h);
  return 0;
}

oldbox::sWORD VQzEngineDelegate::RemoveResource(oldbox::sLONG store, oldbox::uLONG type, oldbox::sWORD id) {
  CPseudoResContainer* container = GetDesignStore(store);
  return container ? container->RemoveResource(type, id) : oldbox::kDesignNoStore;
}

oldbox::sWORD VQzEngineDelegate::RemoveResources(oldbox::sLONG store, oldbox::uLONG type) {
  CPseudoResContainer* container = GetDesignStore(store);
  return container ? container->RemoveType(type) : oldbox::kDesignNoStore;
}

oldbox::sWORD VQzEngineDelegate::GetResourceIDs(oldbox::sLONG store, oldbox::uLONG type,
                                                std::vector<oldbox::sWORD>& outIDs) {
  outIDs.clear();
  CPseudoResContainer* container = GetDesignStore(store);
  if (!container) return oldbox::kDesignNoStore;
  for (nexa::sLONG id : container->GetResourceIDs(type)) outIDs.push_back(oldbox::sWORD(id));
  return 0;
}

// --- the cursor ---

namespace {

// A cursor record: 16 rows of 16 bits of image, 16 of mask, then the hot spot (v, h), rows
// big-endian as the records are stored.
constexpr size_t kCursorRecordSize = 68;

void PutCursorRow(uint8_t* record, int row, uint16_t bits) {
  record[row * 2] = uint8_t(bits >> 8);
  record[row * 2 + 1] = uint8_t(bits);
  record[32 + row * 2] = uint8_t(bits >> 8);
  record[32 + row * 2 + 1] = uint8_t(bits);
}

// 1 I-beam, 2 cross, 3 plus, 4 watch.
void DrawSystemCursor(oldbox::sLONG number, uint8_t* record) {
  for (int row = 0; row < 16; ++row) {
    uint16_t bits = 0;
    switch (number) {
      case 1: bits = row == 1 || row == 14 ? 0x0EE0 : row > 1 && row < 14 ? 0x0100 : 0; break;
      case 2: bits = row == 7 ? 0xFFFE : row < 15 ? 0x0100 : 0; break;
      case 3: bits = row >= 6 && row <= 8 ? 0x7FFC : row >= 1 && row <= 13 ? 0x0380 : 0; break;
      default: bits = row == 0 || row == 15 ? 0x1FF8 : row == 1 || row == 14 ? 0x2004 : row >= 2 && row <= 13 ? 0x4102 : 0;
    }
    PutCursorRow(record, row, bits);
  }
  record[64] = 0;
  record[65] = 7;  // hot spot v
  record[66] = 0;
  record[67] = 7;  // hot spot h
}

// The toolbox kind each built-in cursor shows as.
constexpr oldbox::sLONG kSystemCursorKinds[4] = {1, 2, 5, 4};

nexa::WindowID WindowUnderMouse() {
  nexa::VPoint where;
  nexa::VEventMgr::GetMousePosition(where);
  nexa::VWindow window = nexa::VWindowMgr::Get() ? nexa::VWindowMgr::Get()->FindWindowByHit(where) : nexa::VWindow();
  return window.IsNull() ? 0 : window.GetNativeWindow();
}

}  // namespace

oldbox::VHandle VQzEngineDelegate::GetSystemCursor(oldbox::sLONG number) {
  if (number < 1 || number > 4) return nullptr;
  oldbox::VHandle& cursor = fSystemCursors[number - 1];
  if (!cursor) {
    cursor = vuzorere::NewHandle(kCursorRecordSize);
    if (cursor) DrawSystemCursor(number, reinterpret_cast<uint8_t*>(*cursor));
  }
  return cursor;
}

void VQzEngineDelegate::SetCursor(oldbox::VHandle* cursor) {
  oldbox::sLONG kind = nexa::kToolboxCursorArrow;
  for (int i = 0; cursor && *cursor && i < 4; ++i)
    if (*cursor == fSystemCursors[i]) kind = kSystemCursorKinds[i];
  fCursorKind = kind;
  if (fCursorShown) nexa::SetToolboxCursor(kind, WindowUnderMouse());
}

void VQzEngineDelegate::ShowCursor(oldbox::uBYTE flag) {
  fCursorShown = flag != 0;
  const nexa::WindowID window = WindowUnderMouse();
  nexa::IWindowServer* server = window ? nexa::GetWindowServer() : nullptr;
  if (server) server->SetCursor(window, fCursorShown ? nexa::CursorForToolboxKind(fCursorKind) : nexa::ECursor::Hidden);
}

// Hides the cursor until the mouse moves, which shows the window's own again.
void VQzEngineDelegate::CursorNotify() {
  const nexa::WindowID window = WindowUnderMouse();
  nexa::IWindowServer* server = window ? nexa::GetWindowServer() : nullptr;
  if (server) server->SetCursor(window, nexa::ECursor::Hidden);
}

// --- the clipboard, processes, colours and events ---

nexa::VScrap* VQzEngineDelegate::GetPublicScrap() { return nexa::VScrap::GetPublicScrap(); }

oldbox::sLONG VQzEngineDelegate::GetEventCaptureProcess() { return ::GetEventCaptureProcess(); }

void VQzEngineDelegate::ActivateWindow(void* legacyWindow) {
  const intptr_t address = reinterpret_cast<intptr_t>(legacyWindow);
  const QzWindowRef window = QzWindowRef(address);
  VQzWindowManager& windows = VQzWindowManager::Get();
  if (window != 0 && intptr_t(window) == address && windows.FindWindowState(window))
    windows.ActivateManagedWindow(window);
}

bool VQzEngineDelegate::PickColor(oldbox::sLONG* ioColor, const oldbox::VString* title) {
  if (!ioColor) return false;
  const oldbox::uLONG bgr = oldbox::uLONG(*ioColor);
  const nexa::sLONG start = nexa::sLONG(((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF));
  nexa::VString prompt;
  if (title) OldStringToVString(*title, prompt);
  nexa::sLONG chosen = 0;
  if (!ShowColorDialog(start, prompt, chosen)) return false;
  const oldbox::uLONG rgb = oldbox::uLONG(chosen);
  *ioColor = oldbox::sLONG(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
  return true;
}

namespace {

// A host event made from native messages, which it keeps for whoever asks for them again.
class VQzNativeMessageEvent : public VQzEvent {
 public:
  VQzNativeMessageEvent(nexa::OsType tag, const QzEventRecord& record, const oldbox::VNativeMessage& first,
                        const oldbox::VNativeMessage& second, oldbox::uBYTE flag)
      : VQzEvent(tag, record), fFirst(first), fSecond(second), fFlag(flag) {}
  oldbox::VNativeMessage fFirst, fSecond;
  oldbox::uBYTE fFlag;
};

constexpr int32_t kMessageKeyDown = 0x100, kMessageKeyUp = 0x101, kMessageChar = 0x102, kMessageSysKeyDown = 0x104,
                  kMessageSysKeyUp = 0x105, kMessageLeftDown = 0x201, kMessageLeftUp = 0x202,
                  kMessageRightDown = 0x204, kMessageRightUp = 0x205, kMessageMiddleDown = 0x207,
                  kMessageMiddleUp = 0x208, kMessageWheel = 0x20A;
constexpr nexa::sWORD kQzKeyUp = 4;

// The kind and source of a native message, and the record an event of it carries.
nexa::OsType RecordOfMessage(const oldbox::VNativeMessage& message, QzEventRecord& out) {
  out.message = nexa::uLONG(message.fFirst);
  out.when = nexa::uLONG(message.fTime);
  out.h = nexa::sWORD(message.fX);
  out.v = nexa::sWORD(message.fY);
  switch (message.fMessage) {
    case kMessageKeyDown: case kMessageChar: case kMessageSysKeyDown:
      out.what = kQzKeyDown;
      return kQzKeyTag;
    case kMessageKeyUp: case kMessageSysKeyUp:
      out.what = kQzKeyUp;
      return kQzKeyTag;
    case kMessageLeftDown: case kMessageRightDown: case kMessageMiddleDown:
      out.what = kQzMouseDown;
      return kQzMouseTag;
    case kMessageLeftUp: case kMessageRightUp: case kMessageMiddleUp:
      out.what = kQzMouseUp;
      return kQzMouseTag;
    case kMessageWheel:
      out.what = kQzNullEvent;
      return kQzWheelTag;
    default:
      out.what = kQzNullEvent;
      return 0;
  }
}

// The native message an event of the program stands for.
oldbox::VNativeMessage MessageOfRecord(const VQzEvent& event) {
  const QzEventRecord& record = event.GetRecord();
  oldbox::VNativeMessage message;
  message.fWindow = event.GetWindow();
  message.fFirst = int32_t(record.message);
  message.fTime = int32_t(record.when);
  message.fX = record.h;
  message.fY = record.v;
  switch (record.what) {
    case kQzKeyDown: case kQzAutoKey: message.fMessage = kMessageKeyDown; break;
    case kQzKeyUp: message.fMessage = kMessageKeyUp; break;
    case kQzMouseDown: message.fMessage = kMessageLeftDown; break;
    case kQzMouseUp: message.fMessage = kMessageLeftUp; break;
    default: message.fMessage = event.GetTag() == kQzWheelTag ? kMessageWheel : 0;
  }
  return message;
}

}  // namespace

void VQzEngineDelegate::PostNativeEvent(const oldbox::VNativeMessage& first, const oldbox::VNativeMessage& second,
                                        oldbox::uBYTE flag, oldbox::sLONG process) {
  QzEventRecord record;
  const nexa::OsType tag = RecordOfMessage(first, record);
  auto event = nexa::VRefPtr<VQzEvent>::Adopt(new VQzNativeMessageEvent(tag, record, first, second, flag));
  if (tag == kQzKeyTag && (process == -1 || process != ::GetEventCaptureProcess())) {
    // Keys go to the process whose window they are meant for.
    const nexa::sLONG owner = ProcessForEvent(event.Get());
    if (owner >= 0) process = owner;
  }
  PostEventToProcess(event.Get(), process);
}

namespace {
void HandOutNativeEvent(VQzEvent* event, void** outEvent, oldbox::VNativeMessage* outFirst,
                        oldbox::VNativeMessage* outSecond, oldbox::uBYTE* outFlag) {
  if (outEvent) *outEvent = event;
  if (!event) return;
  event->Retain();
  const auto* native = dynamic_cast<const VQzNativeMessageEvent*>(event);
  if (outFirst) *outFirst = native ? native->fFirst : MessageOfRecord(*event);
  if (outSecond) *outSecond = native ? native->fSecond : oldbox::VNativeMessage{};
  if (outFlag) *outFlag = native ? native->fFlag : 0;
}
}  // namespace

void VQzEngineDelegate::GetCurrentNativeEvent(void** outEvent, oldbox::VNativeMessage* outFirst,
                                              oldbox::VNativeMessage* outSecond, oldbox::uBYTE* outFlag) {
  HandOutNativeEvent(GetCurrentEvent(), outEvent, outFirst, outSecond, outFlag);
}

void VQzEngineDelegate::GetProcessNativeEvent(oldbox::sLONG process, void** outEvent, oldbox::VNativeMessage* outFirst,
                                              oldbox::VNativeMessage* outSecond, oldbox::uBYTE* outFlag) {
  HandOutNativeEvent(process >= 0 ? GetProcessCurrentEvent(process) : nullptr, outEvent, outFirst, outSecond,
                     outFlag);
}

bool VQzEngineDelegate::GetNativeEventRecord(void* event, oldbox::VEventRecord* outRecord) {
  if (!event || !outRecord) return false;
  const QzEventRecord& record = static_cast<const VQzEvent*>(event)->GetRecord();
  outRecord->what = nexa::uWORD(record.what);
  outRecord->message = record.message;
  outRecord->when = record.when;
  outRecord->whereV = record.v;
  outRecord->whereH = record.h;
  outRecord->modifiers = record.modifiers;
  return true;
}

void VQzEngineDelegate::ReleaseNativeEvent(void* event) {
  if (event) static_cast<VQzEvent*>(event)->Release();
}

bool InstallEngineDelegate(VQzResourceFile* file) {
  if (gEngineDelegate) return false;
  gEngineDelegate = new VQzEngineDelegate;
  gEngineDelegate->SetResourceFile(file);
  return true;
}

VQzEngineDelegate* GetEngineDelegate() { return gEngineDelegate; }

void RemoveEngineDelegate() {
  delete gEngineDelegate;
  gEngineDelegate = nullptr;
}
