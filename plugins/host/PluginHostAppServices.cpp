#include "plugins/host/PluginHostAppServices.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <mutex>
#include <set>
#include <string>

#include "app/base/VQzToolbar.h"
#include "app/base/VQzWindowManager.h"
#include "app/base/taskuser.h"
#include "database/VDBTableContext.h"
#include "design/VVirtualStructure.h"
#include "design/debugger/AStack.h"
#include "language/interpreter/CompiledDesignation.h"
#include "language/interpreter/VDBLanguageContext_interpreted.h"
#include "language/interpreter/calcblock.h"
#include "legacy/compat/MacCharset.h"
#include "legacy/compat/xMacPictParser.h"
#include "legacy/toolbox/engine/IEngineDelegate.h"
#include "legacy/toolbox/engine/VEngine.h"
#include "platform/fundus/VExtended80.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VTask.h"
#include "platform/pictor/VPictureData_MacPicture.h"
#include "platform/vuzorere/MacMemory.h"
#include "plugins/host/IQzPluginDialogService.h"
#include "plugins/host/PluginHostRecords.h"
#include "plugins/host/PluginHostTips.h"
#include "plugins/host/PluginHostVirtualStructure.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/VQzLegacyGlobals.h"
#include "runtime/VQzScheduler.h"

extern char** environ;

using nexa::sLONG;
using nexa::VString;

namespace {

constexpr int16_t kAsRefused = -1, kAsBadParameter = -50, kAsBadTable = 4001;

const HostApplicationServices* gAsServices = nullptr;
PluginActionStatesHandler gAsEditStates = nullptr;
bool gAsDialogWindowFlag = false;
int32_t gAsUpdateCount = 0;
std::string gAsOpener = "xdg-open";

// The keyboard mappings handed out by 598: only those are given back to the delegate by 599.
std::mutex gAsMappingsLock;
std::set<void*> gAsMappings;

// 94: the process at a place of the table (1 to the count of slots).
void AsProcessAtPosition(QzHostCallBlock& b) {
  VQzScheduler* scheduler = VQzScheduler::Get();
  const processinfo* record = scheduler && b.long1 >= 1 ? scheduler->GetRecord(b.long1) : nullptr;
  if (!record) return;
  VString name;
  if (nexa::VTask* task = ProcessTask(b.long1)) task->GetName(name);
  VStringToMacString(name, b.string, QZ_HOST_STRING_SIZE);
  b.long2 = GetProcessState(b.long1);
  b.long3 = record->totalTicks;
  b.long4 = record->recentTicks;
}

// 156, 157: a handle of reals into a new handle of the other width; the old one stays the
// plug-in's.
void AsConvertReals(QzHostCallBlock& b, bool toExtended) {
  auto source = static_cast<vuzorere::Handle>(b.handle);
  if (!source) return;
  const vuzorere::Size size = vuzorere::GetHandleSize(source);
  if (vuzorere::MemError() != vuzorere::noErr) {
    b.error = vuzorere::MemError();
    return;
  }
  const size_t from = toExtended ? 8 : nexa::kExtended80Size, to = toExtended ? nexa::kExtended80Size : 8;
  const size_t count = size_t(size) / from;
  vuzorere::Handle converted = vuzorere::NewHandle(vuzorere::Size(count * to));
  if (!converted) {
    b.error = vuzorere::MemError();
    return;
  }
  for (size_t i = 0; i < count; ++i) {
    auto* in = reinterpret_cast<const nexa::uBYTE*>(*source) + i * from;
    auto* out = reinterpret_cast<nexa::uBYTE*>(*converted) + i * to;
    if (toExtended) {
      double value;
      std::memcpy(&value, in, sizeof value);
      nexa::DoubleToExtended80(value, out);
    } else {
      const double value = nexa::Extended80ToDouble(in);
      std::memcpy(out, &value, sizeof value);
    }
  }
  b.handle = converted;
}

// 434: the legacy memory manager by code; the handles are checked by the manager itself.
void AsHandleOperation(QzHostCallBlock& b) {
  auto handle = static_cast<vuzorere::Handle>(b.handle);
  auto known = [&b, handle] {
    if (handle && (vuzorere::GetHandleSize(handle), vuzorere::MemError() == vuzorere::noErr)) return true;
    b.error = handle ? vuzorere::MemError() : int16_t(vuzorere::nilHandleErr);
    return false;
  };
  switch (b.long1) {
    case 1:
    case 9:
      b.handle = b.long2 >= 0 ? vuzorere::NewHandle(b.long2) : nullptr;
      if (!b.handle) b.error = b.long2 >= 0 ? vuzorere::MemError() : int16_t(-50);
      return;
    case 2:
      if (known()) {
        vuzorere::DisposeHandle(handle);
        b.handle = nullptr;
      }
      return;
    case 3:
      if (!known()) return;
      if (b.long2 < 0) {
        b.error = -50;
        return;
      }
      vuzorere::SetHandleSize(handle, b.long2);
      b.error = vuzorere::MemError();
      return;
    case 4:
      if (known()) b.long2 = int32_t(vuzorere::GetHandleSize(handle));
      return;
    case 5:
      // The block's address does not fit the 32-bit field: the plug-in reaches the block
      // through its handle.
      b.long3 = 0;
      b.error = kAsRefused;
      return;
    case 6:
      if (known()) vuzorere::HUnlock(handle);
      return;
    case 7:
      if (known()) b.long2 = uint8_t(vuzorere::HGetState(handle));
      return;
    case 8:
      if (known()) vuzorere::HSetState(handle, int8_t(b.long2));
      return;
    default: b.error = kAsRefused; return;
  }
}

// 264: the text of a legacy handle, or the Unicode block's text.
bool AsDocumentText(const QzHostCallBlock& b, const QzHostCallBlockUni* unicode, VString& text) {
  text.Clear();
  if (unicode && unicode->text.units && unicode->text.length > 0) {
    for (int32_t i = 0; i < unicode->text.length; ++i) text.AppendUniChar(unicode->text.units[i]);
    return true;
  }
  auto handle = static_cast<vuzorere::Handle>(b.handle);
  if (!handle) return false;
  const vuzorere::Size size = vuzorere::GetHandleSize(handle);
  if (vuzorere::MemError() != vuzorere::noErr) return false;
  const auto* bytes = reinterpret_cast<const uint8_t*>(*handle);
  vuzorere::Size length = 0;
  while (length < size && bytes[length]) ++length;
  MacStringToVString(bytes, sLONG(length), text);
  return true;
}

// The text goes to the opener as its one argument: no shell ever sees it.
int16_t AsOpenDocument(const VString& text) {
  if (text.IsEmpty()) return kAsRefused;
  std::string argument = text.ToUTF8();
  if (argument.find('\0') != std::string::npos) return kAsRefused;
  char* argv[] = {gAsOpener.data(), argument.data(), nullptr};
  pid_t child = 0;
  if (::posix_spawnp(&child, gAsOpener.c_str(), nullptr, nullptr, argv, environ) != 0) return kAsRefused;
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : kAsRefused;
}

// 135: -1 counts a general update; a process's place marks each of its windows for update.
void AsUpdateProcessWindows(const QzHostCallBlock& b) {
  if (b.long1 == -1) {
    ++gAsUpdateCount;
    return;
  }
  if (b.long1 < 1) return;
  VQzWindowManager& manager = VQzWindowManager::Get();
  for (QzWindowRef window : manager.GetWindowsOfProcess(b.long1))
    if (VQzWindowState* state = manager.FindWindowState(window)) state->needsUpdate = true;
}

// 532: in compiled mode the process variable (the interprocess one with byte 8) named by string 1
// is rewritten there as the form compiled code designates it by: length 5, its mode and its
// 32-bit offset. Interpreted, or for a name compiled code does not know, the string stays.
void AsResolveCompiledName(QzHostCallBlock& b, calcblock* calc) {
  VDBLanguageContext* context = calc ? calc->GetLanguageContext() : nullptr;
  VDBLanguageContext* compiled = context ? context->GetCompiledContext() : nullptr;
  uint8_t name[32];
  if (!compiled || b.name[0] == 0 || b.name[0] >= sizeof name) return;
  std::memcpy(name, b.name, size_t(b.name[0]) + 1);
  if (compiled->ResolveVariableName(b.flag ? kScopeInterprocess : kScopeProcess, name, nullptr) && IsAddressForm(name))
    std::memcpy(b.name, name, size_t(name[0]) + 1);
}

// 519: the query editor on the table's own query, which the query accepted replaces. The host
// hands out no query handle of its own: a handle given is none it can read.
void AsEditTableQuery(QzHostCallBlock& b, calcblock* calc) {
  VDBTableContext* table = PluginTableContext(calc, b.param1);
  IQzPluginDialogService* dialogs = GetPluginDialogService();
  if (b.handle) b.error = kAsBadParameter;
  else if (!table) b.error = kAsBadTable;
  else if (!dialogs || !dialogs->EditQuery(table->GetTableProxy(), table->GetQueryLines(0))) b.error = kAsRefused;
}

// 552: the address chosen stays readable after the call, until the next choice.
char gAsServerAddress[256];

// The dialog again until the user cancels or picks a server whose address opens; the name of the
// last server picked is answered either way.
void AsChooseServer(QzHostCallBlock& b) {
  b.handle = nullptr;
  b.name[0] = 0;
  if (!gAsServices || !gAsServices->showServerDialog || !gAsServices->openServerAddress) {
    b.error = kAsRefused;
    return;
  }
  std::string name, address, picked;
  bool opened = false;
  while (!opened && gAsServices->showServerDialog(name, address)) {
    if (name.empty()) continue;
    picked = name;
    opened = gAsServices->openServerAddress(address);
  }
  std::string bytes;
  VStringToMacBytes(VString(picked.c_str()), bytes, QZ_HOST_NAME_SIZE - 1);
  std::memcpy(b.name, bytes.data(), bytes.size());
  b.name[bytes.size()] = 0;
  if (!opened) return;
  const size_t length = std::min(address.size(), sizeof gAsServerAddress - 1);
  std::memcpy(gAsServerAddress, address.data(), length);
  gAsServerAddress[length] = 0;
  b.handle = gAsServerAddress;
}

// 562: in the plug-in's picture, the 16-bit size 38 bytes into each bit image opcode (0x9A, 0x9B)
// is brought down to 8; error 1 when one was. The bytes come from the plug-in: every place is
// checked against the block's size.
void AsClampPicture(QzHostCallBlock& b) {
  const uint8_t* data = nullptr;
  size_t size = 0;
  if (!ReadPluginBlock(b.handle, data, size) || !data || size == 0) return;
  auto* bytes = const_cast<uint8_t*>(data);
  nexa::VConstPtrStream stream(bytes, size);
  const bool header = nexa::VPictureData_MacPicture::FindPictStart(bytes, size) == 512;
  xMacPictParser parser(&stream, header);
  if (parser.Open() != nexa::VE_OK) return;
  static constexpr nexa::uWORD kBitImages[] = {0x009A, 0x009B};
  constexpr size_t kSizeOffset = 38, kLargest = 8;
  bool clamped = false;
  parser.ForEachOpcode(kBitImages, 2, [&](nexa::sLONG8 at) {
    if (at < 0 || size_t(at) + kSizeOffset + 2 > size) return;
    uint8_t* word = bytes + size_t(at) + kSizeOffset;
    if ((size_t(word[0]) << 8 | word[1]) <= kLargest) return;
    word[0] = 0;
    word[1] = uint8_t(kLargest);
    clamped = true;
  });
  parser.Close();
  if (clamped) b.error = 1;
}

// 307: the edit commands an area can perform, bit by bit from Undo, as the standard actions of
// the menus' items. Duplicate (bit 7) has no standard action: no item of a user's menu runs it.
void AsSetEditCommands(int32_t flags) {
  static constexpr int kActions[] = {17, 31, 18, 19, 20, 21, 22};
  std::array<nexa::uBYTE, 41> states;
  states.fill(255);
  for (size_t bit = 0; bit < std::size(kActions); ++bit) states[size_t(kActions[bit])] = (flags >> bit) & 1;
  if (gAsEditStates) gAsEditStates(states);
}

}  // namespace

void SetHostApplicationServices(const HostApplicationServices* services) { gAsServices = services; }
void SetPluginActionStatesHandler(PluginActionStatesHandler handler) { gAsEditStates = handler; }
bool GetPluginDialogWindowFlag() { return gAsDialogWindowFlag; }
void ResetPluginDialogWindowFlag() { gAsDialogWindowFlag = false; }
int32_t GetPluginUpdateCount() { return gAsUpdateCount; }
void SetPluginDocumentOpener(const char* program) { gAsOpener = program && *program ? program : "xdg-open"; }

bool DispatchAppServiceSelector(int16_t s, QzHostCallBlock& b, QzHostCallBlockUni* unicode, calcblock* calc) {
  switch (s) {
    case 301: {
      // The structure an application shows over the real one: defined once it is strict or has
      // an entry. Only the byte at the field's start is the answer.
      const VVirtualStructure* structure = GetDatabaseVirtualStructure(PluginCallDatabase(calc), 0);
      *reinterpret_cast<uint8_t*>(&b.long1) = structure && structure->IsDefined() ? 1 : 0;
      return true;
    }
    case 307: AsSetEditCommands(b.long1 & 0xFFFF); return true;
    case 523: {
      // The level of the call running in the process's first context: 1 for the first method, one
      // more for each method it calls; 0 outside any method.
      VDBLanguageContext* context = calc ? calc->GetLanguageContext() : nullptr;
      while (context && context->GetParentContext()) context = context->GetParentContext();
      auto* interpreted =
          context ? dynamic_cast<VDBLanguageContext_interpreted*>(context->GetInterpretedContext()) : nullptr;
      AStack* chain = interpreted ? interpreted->GetCallChain() : nullptr;
      b.param1 = int16_t(chain ? chain->GetTopLevel() : 0);
      return true;
    }
    case 519: AsEditTableQuery(b, calc); return true;
    case 532: AsResolveCompiledName(b, calc); return true;
    case 552: AsChooseServer(b); return true;
    case 562: AsClampPicture(b); return true;
    case 57:
      if (taskuser* record = GetCurrentTaskUser()) record->SetProgressHidden(b.long1 == 0);
      return true;
    case 94: AsProcessAtPosition(b); return true;
    case 134: gAsDialogWindowFlag = true; return true;
    case 135: AsUpdateProcessWindows(b); return true;
    case 136:
      if (!gAsServices || !gAsServices->isQuitRequested || !gAsServices->requestQuit) {
        b.error = kAsRefused;
        return true;
      }
      if (!gAsServices->isQuitRequested()) {
        gAsServices->requestQuit();
        SetPendingLanguageErrorCode(2000);
      }
      return true;
    case 156:
    case 157: AsConvertReals(b, s == 156); return true;
    case 164:
      // The plug-ins' dialogs have their own database, ready when asked: no legacy dialog state.
      b.long1 = -1;
      return true;
    case 363:
      if (IQzPluginDialogService* dialogs = GetPluginDialogService()) dialogs->EndModeless(b.long1);
      return true;
    case 178:
      b.long1 = GetDesignToolbar()->IsVisible() ? 1 : 0;
      b.long2 = GetDesignToolbar()->GetHeight();
      return true;
    // The request to show, hide or toggle the tool bar is taken and changes nothing.
    case 179: return true;
    case 220:
      if (gAsServices && gAsServices->executeMethodDialog) gAsServices->executeMethodDialog();
      else b.error = kAsRefused;
      return true;
    case 257: SetPluginTipsEnabled(b.long1 != 0); return true;
    case 264: {
      VString text;
      if (!AsDocumentText(b, unicode, text)) {
        b.error = kAsRefused;
        return true;
      }
      b.error = AsOpenDocument(text);
      return true;
    }
    case 433:
      // The host keeps no record a plug-in may address, nor its number.
      if (b.flag) {
        b.handle = nullptr;
        b.long1 = 0;
        b.long2 = b.long3 = b.long4 = 0;
      }
      return true;
    case 434: AsHandleOperation(b); return true;
    case 550: {
      const taskuser* record = GetCurrentTaskUser();
      const bool restricted = record && record->HasRestrictedCalls();
      b.long1 = gAsServices && gAsServices->isUserModeActive && gAsServices->isUserModeActive(restricted) ? 1 : 0;
      return true;
    }
    case 598: {
      oldbox::IEngineDelegate* delegate = oldbox::VEngine::GetEngineDelegate();
      b.handle = delegate ? delegate->GetKeyboardMapping() : nullptr;
      if (b.handle) {
        std::lock_guard<std::mutex> hold(gAsMappingsLock);
        gAsMappings.insert(b.handle);
      }
      return true;
    }
    case 599: {
      {
        std::lock_guard<std::mutex> hold(gAsMappingsLock);
        if (!b.handle || gAsMappings.erase(b.handle) == 0) {
          b.error = b.handle ? kAsRefused : 0;
          return true;
        }
      }
      if (oldbox::IEngineDelegate* delegate = oldbox::VEngine::GetEngineDelegate())
        delegate->ReleaseKeyboardMapping(static_cast<oldbox::VHandle>(b.handle));
      else
        oldbox::DisposeKeyboardSettingsRecord(static_cast<oldbox::VHandle>(b.handle));
      b.handle = nullptr;
      return true;
    }
    default: return false;
  }
}
