#include "legacy/toolbox/engine/VEngine.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "legacy/toolbox/core/VDateValues.h"
#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/core/VScalarValues.h"
#include "legacy/toolbox/engine/IEngineDelegate.h"
#include "legacy/toolbox/resources/VDesignResFile.h"
#include "legacy/toolbox/resources/VResourceFile.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "legacy/toolbox/system/VSystem.h"
#include "platform/vuzorere/MacSystem.h"

namespace oldbox {

namespace {
constexpr sLONG kHostKindTime = 11;
IEngineDelegate* gEngineDelegate = nullptr;
EngineCallbackEntryProc gEngineCallbackEntry = nullptr;
EngineEntryPointProc gEngineEntryPoint = nullptr;
VEngine* gEngineBridge = nullptr;

}  // namespace

bool VEngine::CallClassicService(sWORD selector, QzHostCallBlock& block) {
  if (!gEngineCallbackEntry) {
    block.error = -1;
    return false;
  }
  gEngineCallbackEntry(sWORD(-selector), &block);
  return block.error == 0;
}

VEngine::VEngine(const VToolboxInitRecord& init, IEngineDelegate* delegate)
    : fDatabaseName(new VStr<255>), fStructureName(new VStr<255>), fPluginIndex(init.index), fDelegate(delegate) {
  gEngineCallbackEntry = init.callbackEntry;
  gEngineEntryPoint = init.entryPoint;
  gEngineDelegate = delegate;
  gEngineBridge = this;
  ReadHostSettings();
}

VEngine::~VEngine() {
  if (gEngineBridge == this) gEngineBridge = nullptr;
  if (GetHostResourceFile() && oldbox::GetHostResourceFile() == fHostResourceFile) SetHostResourceFile(nullptr);
  delete fDesignResFile;
  delete fDatabaseName;
  delete fStructureName;
}

VEngine* VEngine::Get() { return gEngineBridge; }

void VEngine::ReadHostSettings() {
  if (fDelegate) {
    uBYTE flags[5] = {};
    fDelegate->GetHostFlags(flags);
    fNoDatabase = flags[0];
    fSecondHostByte = flags[1];
    fOpeningMode = flags[2];
    fClientOfServer = flags[3];
    fReservedFlag = flags[4];
    fDelegate->GetDatabaseNames(*fDatabaseName, *fStructureName);
    fHostResourceFile = fDelegate->GetResourceFile();
    fHostVersion = fDelegate->GetVersion();
  }
  SetHostResourceFile(fHostResourceFile);
  sLONG first = -1, second = 0;
  if (fDelegate) {
    if (!fDelegate->GetDesignResourceRefs(&first, &second)) first = -1, second = 0;
  } else {
    QzHostCallBlock block{};
    if (VEngine::CallClassicService(347, block)) first = block.long1, second = block.long2;
  }
  fDesignRefFirst = first;
  fDesignRefSecond = second;
  // Handles read through the previous file stay valid: they are the host's.
  delete fDesignResFile;
  fDesignResFile = new (std::nothrow) VDesignResFile(sWORD(first), sWORD(second));
}

void VEngine::GetDesignResourceRefs(sLONG* outFirst, sLONG* outSecond) const {
  if (outFirst) *outFirst = fDesignRefFirst;
  if (outSecond) *outSecond = fDesignRefSecond;
}

void VEngine::YieldToHost(sLONG count) {
  if (!fDelegate) return;
  if (count < 1) {
    fDelegate->Yield();
    return;
  }
  for (sLONG i = 0; i < count; ++i) fDelegate->YieldIfDue();
}

bool VEngine::CallUnicodeService(sWORD selector, QzHostCallBlockUni& block) {
  if (!gEngineEntryPoint) {
    block.legacy.error = -1;
    return false;
  }
  gEngineEntryPoint(sWORD(-selector), &block);
  return block.legacy.error == 0;
}

bool VEngine::YieldUntil(const std::function<bool()>& condition, uLONG ticks, const uBYTE* gaveUpText) {
  const uLONG start = VSystem::GetTicks();
  while (!condition()) {
    if (ticks != kNoTimeLimit && VSystem::GetTicks() - start >= ticks) {
      if (gaveUpText) vuzorere::DebugStr(gaveUpText);
      return false;
    }
    YieldToHost(0);
  }
  return true;
}

sLONG VEngine::GetCurrentProcess() {
  if (fDelegate) return fDelegate->GetCurrentProcess();
  QzHostCallBlock block{};
  return VEngine::CallClassicService(91, block) ? block.long1 : -1;
}

void VEngine::ActivateWindow(void* legacyWindow) {
  if (fDelegate) {
    fDelegate->ActivateWindow(legacyWindow);
    return;
  }
  // The host knows windows by their 32-bit ids, never by address.
  QzHostCallBlock block{};
  block.long1 = sLONG(reinterpret_cast<intptr_t>(legacyWindow));
  VEngine::CallClassicService(421, block);
}

sLONG VEngine::CreateProcess(ProcessEntryProc entry, const VString& name, sLONG stackSize, bool local) {
  if (!gEngineEntryPoint || !entry) return 0;
  QzHostCallBlockUni block{};
  // The name in UTF-16 after the "$" of a local one, cut to what the block holds.
  auto* units = reinterpret_cast<UniChar*>(block.name);
  sLONG at = 0;
  if (local) units[at++] = u'$';
  at += name.ToUniBlock(units + at, 0, 255 - at);
  units[at] = 0;
  block.objects[0] = reinterpret_cast<void*>(entry);
  block.legacy.long1 = -(stackSize < 0 ? -stackSize : stackSize);
  block.legacy.flag = local ? 1 : 0;
  gEngineEntryPoint(-158, &block);
  if (block.legacy.error != 0 || block.legacy.longValue <= 0) return 0;
  return block.legacy.longValue;
}

sLONG VEngine::DelayHostProcess(sLONG ticks, sLONG process) {
  QzHostCallBlock block{};
  block.long1 = process > 0 ? process : GetCurrentProcess();
  block.long2 = ticks;
  VEngine::CallClassicService(89, block);
  return block.longValue;
}

void VEngine::PauseHostProcess(sLONG process) {
  QzHostCallBlock block{};
  block.long1 = process;
  VEngine::CallClassicService(87, block);
}

void VEngine::ResumeHostProcess(sLONG process) {
  QzHostCallBlock block{};
  block.long1 = process > 0 ? process : GetCurrentProcess();
  VEngine::CallClassicService(88, block);
}

sWORD VEngine::NotifyProcessEnd() {
  QzHostCallBlock block{};
  if (!gEngineCallbackEntry) return -1;
  gEngineCallbackEntry(-86, &block);
  return block.error;
}

bool VEngine::ShouldCurrentProcessStop() {
  QzHostCallBlock block{};
  return VEngine::CallClassicService(414, block) && block.flag != 0;
}

bool VEngine::WaitNextHostEvent(sLONG ticks, void* eventRecord) {
  QzHostCallBlock block{};
  block.handle = eventRecord;
  block.long2 = ticks;
  return VEngine::CallClassicService(361, block) && block.flag != 0;
}

bool VEngine::OfferEventToDialogs(void* eventRecord) {
  QzHostCallBlock block{};
  block.handle = eventRecord;
  return VEngine::CallClassicService(360, block) && block.flag != 0;
}

sLONG VEngine::GetFieldType(sLONG table, sLONG field, bool virtualStructure) {
  QzHostCallBlock block{};
  block.param1 = sWORD(table);
  block.param2 = sWORD(field);
  block.flag = virtualStructure ? 1 : 0;
  return VEngine::CallClassicService(12, block) ? block.long1 : -1;
}

void VEngine::GetHostFieldName(VString& out, sLONG table, sLONG field) {
  QzHostCallBlock block{};
  block.param1 = sWORD(table);
  block.param2 = sWORD(field);
  block.flag = 1;
  if (VEngine::CallClassicService(12, block))
    out.SetPString(block.name, kCharSetMac);
  else
    out.Clear();
}

VHandle VEngine::ReadFieldIntoHandle(sLONG table, sLONG field, bool oldRecord) {
  QzHostCallBlock block{};
  block.param1 = sWORD(table);
  block.param2 = sWORD(field);
  block.long4 = oldRecord ? 911 : 0;
  if (!VEngine::CallClassicService(17, block)) return nullptr;
  // Pictures (3) and BLOBs (30) come lent as a block.
  const auto* lent = static_cast<const QzBlock*>(block.textHandle);
  if ((block.long1 != 3 && block.long1 != 30) || !lent) return nullptr;
  VMemoryMgr* memory = VMemoryMgr::Get();
  if (!memory) return nullptr;
  return memory->NewHandleFromData(lent->data, lent->data ? sLONG(lent->size) : 0);
}

bool VEngine::WriteHandleIntoField(sLONG table, sLONG field, VHandle data, bool oldRecord) {
  VMemoryMgr* memory = VMemoryMgr::Get();
  if (!memory || !data) return false;
  QzBlock bytes{memory->LockHandle(data), memory->GetHandleSize(data)};
  QzHostCallBlock block{};
  block.param1 = sWORD(table);
  block.param2 = sWORD(field);
  block.long4 = oldRecord ? 911 : 0;
  block.textHandle = &bytes;
  const bool written = VEngine::CallClassicService(18, block);
  memory->UnlockHandle(data);
  return written;
}

bool VEngine::IsFormulaTextAllowed(const VString& text) {
  return gEngineDelegate && gEngineDelegate->IsFormulaTextAllowed(text);
}

bool VEngine::FormulaTextToHostBytes(const VString& text, uBYTE* out) {
  out[0] = 0;
  if (text.GetLength() > 255) return false;
  text.ToPString(out, 255, kCharSetMac);
  VStr<255> back;
  back.SetPString(out, kCharSetMac);
  bool same = back.GetLength() == text.GetLength();
  for (sLONG i = 1; same && i <= back.GetLength(); ++i) same = back.GetCharAt(i) == text.GetCharAt(i);
  if (!same || !IsFormulaTextAllowed(back)) {
    out[0] = 0;
    return false;
  }
  return true;
}

VValue* VEngine::EvaluateExpressionText(const VString& text) {
  // The host reads the whole text in UTF-16: what runs is what was checked, however long.
  const sLONG length = text.GetLength();
  if (length == 0 || length > kLongestExpressionText || !IsFormulaTextAllowed(text)) return nullptr;
  std::vector<UniChar> units(size_t(length), 0);
  QzHostCallBlockUni unicode{};
  unicode.text.length = text.ToUniBlock(units.data(), 0, length);
  unicode.text.units = reinterpret_cast<uint16_t*>(units.data());
  const bool ran = VEngine::CallUnicodeService(31, unicode);
  unicode.text.units = nullptr;
  if (!ran) return nullptr;
  QzHostCallBlock& block = unicode.legacy;
  // Each kind where the host answers it; a kind the bridge cannot carry (pictures, BLOBs) is
  // no value rather than an empty text.
  switch (block.long1) {
    case 0: {
      auto* value = new (std::nothrow) VStr<255>;
      if (value) value->SetPString(block.string, kCharSetMac);
      return value;
    }
    case 1: {
      if (!block.nativeReal) return nullptr;
      double real = 0;
      std::memcpy(&real, block.real, sizeof real);
      return new (std::nothrow) VReal(real);
    }
    case 2: {
      // The host lends the text whole in UTF-16 beside its Mac-set copy, which is cut to 255
      // bytes and loses what the set lacks; a host that lends no units leaves the copy.
      const auto* units = static_cast<const QzBlock*>(unicode.objects[1]);
      const auto* lent = static_cast<const QzBlock*>(block.textHandle);
      auto* value = new (std::nothrow) VText;
      if (!value) return nullptr;
      if (units && units->data && units->size >= sLONG8(sizeof(UniChar)))
        value->FromUniBlock(static_cast<const UniChar*>(units->data), 0,
                            sLONG(std::min<int64_t>(units->size / sLONG8(sizeof(UniChar)), kLongestExpressionText)));
      else if (lent && lent->data && lent->size > 0)
        value->FromBlockInCharSet(lent->data, 0, sLONG(std::min<int64_t>(lent->size, 32000)), kCharSetMac, nullptr);
      return value;
    }
    case 4: {
      VDateRecord date;
      std::memcpy(&date, block.date, sizeof date);
      return new (std::nothrow) VDate(date);
    }
    case 6: return new (std::nothrow) VBoolean(block.shortValue != 0 ? 1 : 0);
    case 8: return new (std::nothrow) VLong(sLONG(block.shortValue));
    case 9: return new (std::nothrow) VLong(block.longValue);
    case 11: return new (std::nothrow) VHour(block.longValue);
    default: return nullptr;
  }
}

bool VEngine::EditFormulaText(VString& text) {
  QzHostCallBlock block{};
  text.ToPString(block.variableArea, 255, kCharSetMac);
  if (!VEngine::CallClassicService(248, block) || !block.flag) return false;
  text.SetPString(block.variableArea, kCharSetMac);
  return true;
}

bool VEngine::GetIndexedString(sLONG listId, sLONG index, VString& out) {
  return fDelegate && fDelegate->GetIndexedString(listId, index, out);
}

bool VEngine::LocalizeKey(const VString& key, VString& out) { return fDelegate && fDelegate->LocalizeKey(key, out); }

IEngineDelegate* VEngine::GetEngineDelegate() { return gEngineDelegate; }
void VEngine::SetEngineDelegate(IEngineDelegate* delegate) { gEngineDelegate = delegate; }
EngineCallbackEntryProc VEngine::GetCallbackEntry() { return gEngineCallbackEntry; }
void VEngine::SetCallbackEntry(EngineCallbackEntryProc entry) { gEngineCallbackEntry = entry; }
EngineEntryPointProc VEngine::GetEntryPoint() { return gEngineEntryPoint; }

sWORD VEngine::GetKeyboardSettings(VHandle* outRecord) {
  *outRecord = nullptr;
  if (gEngineDelegate) {
    *outRecord = gEngineDelegate->GetKeyboardMapping();
    return 0;
  }
  if (!gEngineEntryPoint) return 0;
  QzHostCallBlockUni block{};
  gEngineEntryPoint(-598, &block);
  *outRecord = static_cast<VHandle>(block.legacy.handle);
  return block.legacy.error;
}

sWORD VEngine::ReleaseKeyboardSettings(VHandle record) {
  if (gEngineDelegate) {
    gEngineDelegate->ReleaseKeyboardMapping(record);
    return 0;
  }
  if (!gEngineEntryPoint) return 0;
  QzHostCallBlockUni block{};
  block.legacy.handle = record;
  gEngineEntryPoint(-599, &block);
  return block.legacy.error;
}

sWORD VEngine::SaveKeyboardSettings(const VKeyboardSettingsV2& settings) {
  if (!gEngineEntryPoint) return 0;
  QzHostCallBlockUni block{};
  block.objects[0] = const_cast<VKeyboardSettingsV2*>(&settings);
  gEngineEntryPoint(-592, &block);
  return block.legacy.error;
}
void VEngine::SetEntryPoint(EngineEntryPointProc entry) { gEngineEntryPoint = entry; }

bool VEngine::AcquirePrintJob(bool exclusive, bool* outFlag) {
  bool flag = false;
  bool granted = false;
  if (gEngineEntryPoint) {
    QzHostCallBlockUni block{};
    gEngineEntryPoint(exclusive ? -556 : -558, &block);
    const bool marked = uint32_t(block.legacy.longValue) == kPrintJobMark;
    const bool holder = block.legacy.long1 != 0;
    const bool holderIsCaller = block.legacy.flag != 0;
    if (exclusive) {
      if (marked) {
        granted = flag = true;
      } else if (holder) {
        granted = !holderIsCaller;
        flag = holderIsCaller;
      }
    } else {
      granted = !marked && !holder;
      flag = holder && holderIsCaller;
    }
  }
  if (outFlag) *outFlag = flag;
  return granted;
}

void VEngine::ReleasePrintJob() {
  if (!gEngineEntryPoint) return;
  QzHostCallBlockUni block{};
  gEngineEntryPoint(-557, &block);
}

bool VEngine::GetPrintJobDC(win32::HDC* outDC) {
  if (outDC) *outDC = nullptr;
  if (!gEngineEntryPoint) return false;
  QzHostCallBlockUni block{};
  gEngineEntryPoint(-608, &block);
  auto* dc = static_cast<win32::HDC>(block.legacy.handle);
  if (block.legacy.error != 0 || !dc) return false;
  if (outDC) *outDC = dc;
  return true;
}

void VEngine::SetProcessConnectionTimeout(sLONG seconds) {
  if (!gEngineEntryPoint) return;
  QzHostCallBlockUni block{};
  block.legacy.longValue = -seconds;
  gEngineEntryPoint(-554, &block);
}

sLONG VEngine::StringToTime(const VString& text) {
  QzHostCallBlock block{};
  block.long1 = kHostKindTime;  // the kind the text is read as
  text.ToPString(block.string, QZ_HOST_STRING_SIZE - 1, kCharSetMac);
  return VEngine::CallClassicService(61, block) ? block.longValue : 0;
}

void VEngine::GetCenturySettings(sLONG* outPivot, sLONG* outCentury) {
  QzHostCallBlock block{};
  if (!VEngine::CallClassicService(531, block)) block.long1 = block.long2 = 0;
  if (outPivot) *outPivot = block.long1;
  if (outCentury) *outCentury = block.long2;
}

namespace {
sLONG CallBlockCompression(bool compress, sLONG method, const void* source, sLONG size, void* destination,
                           sLONG destinationSize) {
  QzHostCallBlock block{};
  block.flag = compress ? 1 : 0;
  block.param1 = int16_t(method);
  block.handle = const_cast<void*>(source);
  block.textHandle = destination;
  block.long1 = size;
  block.long2 = destinationSize;
  if (!VEngine::CallClassicService(441, block)) return 0;
  return block.longValue > 0 ? block.longValue : 0;
}
}  // namespace

sLONG VEngine::CompressBlock(sLONG method, const void* source, sLONG size, void* destination) {
  return CallBlockCompression(true, method, source, size, destination, 65536);
}

sLONG VEngine::ExpandBlock(sLONG method, const void* source, sLONG size, void* destination, sLONG destinationSize) {
  return CallBlockCompression(false, method, source, size, destination, destinationSize);
}

}  // namespace oldbox
