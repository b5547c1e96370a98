#include "design/debugger/watch/AWatchInformation.h"

#include <ctime>

#include "design/debugger/AStack.h"
#include "design/debugger/watch/AWatchContext.h"
#include "design/debugger/watch/WatchTexts.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VDBLanguageContext_interpreted.h"
#include "language/interpreter/VDBLanguageRoot.h"
#include "language/interpreter/VLegacyLanguage.h"
#include "language/interpreter/VQzSemaphoreList.h"
#include "platform/fundus/VStream.h"
#include "platform/fundus/VSystem.h"
#include "platform/fundus/VTask.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/VQzScheduler.h"
#include "web/VWebServer.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VString;

namespace {

constexpr sLONG kInformationLabels = 856;
constexpr sLONG kInformationWords = 852;
constexpr sLONG kProcessStateWords = 205;
constexpr sLONG kWebWords = 401;

WatchTimingCounter gNetworkCallCounters[kWatchNetworkCalls];
WatchTimingCounter gSchedulerPartCounters[kWatchSchedulerParts + 1];

const char* const kNetworkCallNames[kWatchNetworkCalls] = {
    "c_Init",        "c_Idle",          "c_DeInit",       "c_Publish",          "c_unPublish",
    "c_Listen",      "c_FindAddr",      "c_Open",         "c_Close",            "c_Read",
    "c_Write",       "c_SetOption",     "c_GetOption",    "c_AltListen",        "c_AltIdle",
    "c_AltClose",    "c_AltRead",       "c_AltWrite",     "c_AltPublish",       "c_AltUnpublish",
    "c_WriteBegin",  "c_AltOpen",       "c_InetInterfaceInfo", "c_LoadTCPIPNetworkShortcuts",
    "c_OpenBroadcast", "c_CloseBroadcast", "c_DoBroadcast", "c_ReadBroadcast", "c_ReadBroadcastZones",
    "c_ToggleReject", "c_AltOpen"};
const char* const kSchedulerPartNames[kWatchSchedulerParts + 1] = {
    "sch_Scheduler", "sch_Process", "sch_System", "sch_Network", "sch_DirectUpdate", "sch_ToolBar", "sch_KillTask"};

void InformationLabel(sLONG item, VString& out, sWORD capacity) {
  out = WatchListText(kInformationLabels, item);
  CutToCapacity(out, capacity);
}

// Each "^" of the pattern, in turn, replaced once by the next number.
VString InformationFillCarets(VString pattern, std::initializer_list<sLONG> numbers) {
  for (sLONG number : numbers) {
    for (sLONG i = 0; i < pattern.GetLength(); ++i) {
      if (pattern[i] != u'^') continue;
      VString text;
      text.AppendLong(number);
      pattern.Replace(text, i + 1, 1);
      break;
    }
  }
  return pattern;
}

nexa::VError InformationReadIndex(nexa::VStream& stream, sLONG& index) {
  sWORD word = 0;
  const nexa::VError error = stream.GetWord(word);
  index = word;
  return error;
}

}  // namespace

WatchTimingCounter* GetNetworkCallCounters() { return gNetworkCallCounters; }
WatchTimingCounter* GetSchedulerPartCounters() { return gSchedulerPartCounters; }

void TimingCounterText(const WatchTimingCounter& counter, VString& out) {
  out.Clear();
  if (counter.time == 0 && counter.calls == 0) {
    out = "-";
    return;
  }
  ApplyNumberFormat(nexa::sLONG8(counter.time / 3000), "### ##0 ms/s", out);
  out.AppendCString(" (");
  out.AppendLong(sLONG(counter.calls / 3));
  out.AppendCString(" calls)");
}

AWatch* NewInformationWatch(sLONG kind, sLONG index) {
  switch (kind) {
    case kWatchExecutionCycle: return new AWatchExecutionCycle;
    case kWatchStackSpace: return new AWatchStackSpace;
    case kWatchMinStackSpace: return new AWatchMinStackSpace;
    case kWatchFreeMemory:
    case kWatchPhysicalMemory:
    case kWatchApplicationMemory:
    case kWatchVirtualMemory: return new AWatchMemory(kind);
    case kWatchCacheMemory: return new AWatchCacheMemory;
    case kWatchMemoryLoad: return new AWatchMemoryLoad;
    case kWatchTimeInComm: return new AWatchTimeInComm(index);
    case kWatchSchedulerTime: return new AWatchSchedulerTime(index);
    case kWatchWebFileToSend:
    case kWatchWebCache:
    case kWatchWebElapsed:
    case kWatchWebNumHits:
    case kWatchWebRunningTasks: return new AWatchWebFigure(kind);
    case kWatchProcess: return new AWatchProcess(index);
    default: return nullptr;
  }
}

// --- figures -----------------------------------------------------------------------------------

void AWatchExecutionCycle::GetNameText(VString& out, sWORD capacity, AWatchContext&, uint8_t) {
  GetCommandName(388, out);
  CutToCapacity(out, capacity);
}

void AWatchExecutionCycle::GetValueText(VString& out, sWORD capacity, AWatchContext& ctx, uint8_t) {
  // The methods of this runtime run outside form events: the cycle of a level is 0.
  const sLONG code = ctx.GetCallLevel() ? 0 : 0;
  out.Clear();
  out.AppendLong(code);
  CutToCapacity(out, capacity);
}

void AWatchStackSpace::GetNameText(VString& out, sWORD capacity, AWatchContext&, uint8_t) {
  InformationLabel(2, out, capacity);
}

void AWatchStackSpace::GetValueText(VString& out, sWORD capacity, AWatchContext& ctx, uint8_t) {
  // The debugger's panes run in the stopped process and measure its free stack; a pane that
  // watches a process from outside (the runtime explorer's) counts what the values of that
  // process's call chain take.
  VDBLanguageContext_interpreted* watched =
      ctx.GetViewDelegate() && ctx.GetMode() == 0 ? ctx.GetInterpretedContext() : nullptr;
  AStack* chain = watched ? watched->GetCallChain() : nullptr;
  SizeText(chain ? chain->ComputeStackSpace() : GetCurrentFreeStackSize(), out);
  CutToCapacity(out, capacity);
}

void AWatchMinStackSpace::GetNameText(VString& out, sWORD capacity, AWatchContext&, uint8_t) {
  InformationLabel(13, out, capacity);
}

void AWatchMinStackSpace::GetValueText(VString& out, sWORD capacity, AWatchContext& ctx, uint8_t) {
  VWatchViewDelegate* delegate = ctx.GetViewDelegate();
  SizeText(GetProcessMinFreeStack(delegate ? delegate->GetProcessNumber() : 0), out);
  CutToCapacity(out, capacity);
}

void AWatchMemory::GetNameText(VString& out, sWORD capacity, AWatchContext&, uint8_t) {
  const sLONG item = GetKind() == kWatchFreeMemory       ? 3
                     : GetKind() == kWatchPhysicalMemory ? 19
                     : GetKind() == kWatchApplicationMemory ? 21
                                                            : 22;
  InformationLabel(item, out, capacity);
}

void AWatchMemory::GetValueText(VString& out, sWORD capacity, AWatchContext&, uint8_t) {
  nexa::sLONG8 bytes = 0;
  switch (GetKind()) {
    case kWatchFreeMemory: bytes = nexa::VSystem::GetPhysicalFreeMemSize(); break;
    case kWatchPhysicalMemory: bytes = nexa::VSystem::GetPhysicalMemSize(); break;
    case kWatchApplicationMemory: bytes = nexa::VSystem::GetApplicationPhysicalMemSize(); break;
    default: bytes = nexa::VSystem::VirtualMemoryUsedSize(); break;
  }
  SizeText(bytes, out);
  CutToCapacity(out, capacity);
}

void AWatchCacheMemory::GetNameText(VString& out, sWORD capacity, AWatchContext&, uint8_t) {
  out = WatchListText(541, 1);
  CutToCapacity(out, capacity);
}

void AWatchMemoryLoad::GetNameText(VString& out, sWORD capacity, AWatchContext&, uint8_t) {
  InformationLabel(14, out, capacity);
}

void AWatchMemoryLoad::GetValueText(VString& out, sWORD capacity, AWatchContext&, uint8_t) {
  out = WatchListText(871, 1);
  CutToCapacity(out, capacity);
}

// --- timings -----------------------------------------------------------------------------------

bool AWatchTiming::IsSameWatch(AWatch& other, AWatchContext&) {
  return other.GetKind() == GetKind() && static_cast<AWatchTiming&>(other).fIndex == fIndex;
}

nexa::VError AWatchTiming::ReadFromStream(nexa::VStream& stream, sLONG) { return InformationReadIndex(stream, fIndex); }
nexa::VError AWatchTiming::WriteToStream(nexa::VStream& stream) const { return stream.PutWord(sWORD(fIndex)); }

void AWatchTimeInComm::GetNameText(VString& out, sWORD capacity, AWatchContext&, uint8_t) {
  out = "Time in: ";
  if (fIndex >= 0 && fIndex < kWatchNetworkCalls) out.AppendCString(kNetworkCallNames[fIndex]);
  CutToCapacity(out, capacity);
}

void AWatchTimeInComm::GetValueText(VString& out, sWORD capacity, AWatchContext&, uint8_t) {
  out.Clear();
  if (fIndex >= 0 && fIndex < kWatchNetworkCalls) TimingCounterText(gNetworkCallCounters[fIndex], out);
  CutToCapacity(out, capacity);
}



void AWatchSchedulerTime::GetNameText(VString& out, sWORD capacity, AWatchContext&, uint8_t) {
  out = "Time in: ";
  if (fIndex >= 0 && fIndex <= kWatchSchedulerParts) out.AppendCString(kSchedulerPartNames[fIndex]);
  CutToCapacity(out, capacity);
}

void AWatchSchedulerTime::GetValueText(VString& out, sWORD capacity, AWatchContext&, uint8_t) {
  out.Clear();
  if (fIndex >= 0 && fIndex < kWatchSchedulerParts) TimingCounterText(gSchedulerPartCounters[fIndex], out);
  CutToCapacity(out, capacity);
}


// --- web server --------------------------------------------------------------------------------

void AWatchWebFigure::GetNameText(VString& out, sWORD capacity, AWatchContext&, uint8_t) {
  const sLONG item = GetKind() == kWatchWebFileToSend ? 11
                     : GetKind() == kWatchWebCache    ? 15
                     : GetKind() == kWatchWebElapsed  ? 16
                     : GetKind() == kWatchWebNumHits  ? 17
                                                      : 18;
  InformationLabel(item, out, capacity);
}

void AWatchWebFigure::GetValueText(VString& out, sWORD capacity, AWatchContext&, uint8_t) {
  const bool running = IsWebServerRunning();
  const nexa::uLONG hits = running ? nexa::uLONG(GetWebServerHits()) : 0;
  out = "-";
  if (GetKind() == kWatchWebNumHits) {
    // The rate since the previous display: none on the first, nor twice in one tick.
    const nexa::uLONG now = nexa::VSystem::GetCurrentTicks();
    if (running && now != fPreviousTicks && fPreviousTicks != 0) {
      const double seconds = double(nexa::uLONG(now - fPreviousTicks)) / 60.0;
      const sLONG rate = seconds > 0 ? sLONG(double(nexa::uLONG(hits - fPreviousHits)) / seconds) : 0;
      out = InformationFillCarets(WatchListText(kWebWords, 28), {sLONG(hits), rate});
    }
    fPreviousTicks = now;
    fPreviousHits = hits;
  } else if (running) {
    switch (GetKind()) {
      case kWatchWebFileToSend:
        out.Clear();
        break;
      case kWatchWebCache:
        // The server of this runtime keeps no page cache: no entries.
        out = InformationFillCarets(WatchListText(kWebWords, 27), {0, 0});
        break;
      case kWatchWebElapsed: {
        const sLONG elapsed = sLONG(std::time(nullptr) - GetWebServerStartTime());
        out = VString::Printf("%02d:%02d:%02d", int(elapsed / 3600), int(elapsed / 60 % 60), int(elapsed % 60));
        break;
      }
      default:
        out = InformationFillCarets(VString("^ : ^"), {0, 0});
        break;
    }
  }
  CutToCapacity(out, capacity);
}

// --- processes ---------------------------------------------------------------------------------

bool AWatchProcess::IsSameWatch(AWatch& other, AWatchContext&) {
  return other.GetKind() == GetKind() && static_cast<AWatchProcess&>(other).fNumber == fNumber;
}

void AWatchProcess::GetNameText(VString& out, sWORD capacity, AWatchContext&, uint8_t) {
  out.Clear();
  if (fNumber < 1 || fNumber > GetHighestProcessNumber() || !ProcessExists(fNumber)) return;
  out.AppendUniChar(u'(');
  out.AppendLong(fNumber);
  out.AppendCString(") ");
  VString name;
  if (nexa::VTask* task = ProcessTask(fNumber)) task->GetName(name);
  out.AppendString(name);
  CutToCapacity(out, capacity);
}

void AWatchProcess::GetValueText(VString& out, sWORD capacity, AWatchContext&, uint8_t) {
  out.Clear();
  if (fNumber < 1 || fNumber > GetHighestProcessNumber()) return;
  const sLONG state = GetProcessState(fNumber);
  if (state < 0) return;
  sLONG recent = -1;
  out.AppendLong(GetProcessTicks(fNumber, &recent) / 60);
  out.AppendCString("s ");
  out.AppendString(WatchListText(kProcessStateWords, state + 1));
  CutToCapacity(out, capacity);
}

nexa::VError AWatchProcess::ReadFromStream(nexa::VStream& stream, sLONG) { return InformationReadIndex(stream, fNumber); }
nexa::VError AWatchProcess::WriteToStream(nexa::VStream& stream) const { return stream.PutWord(sWORD(fNumber)); }

void AWatchProcesses::FillChildrenOnExpand(AWatchContext& ctx, sLONG row) {
  fCount = GetHighestProcessNumber();
  sLONG after = -1;
  ctx.SuspendRedraw(false);
  for (sLONG n = 1; n <= fCount; ++n) {
    if (!ProcessExists(n)) continue;
    AWatchProcess process(n);
    const sLONG added = ctx.AddWatchRow(row, after, process);
    if (added >= 0) after = added;
  }
  ctx.SuspendRedraw(true);
}

bool AWatchProcesses::Refresh(AWatchContext& ctx, sLONG row, sLONG, const WatchRowDescription& queried) {
  if (!(queried.flags & 0x02)) return false;
  if (GetHighestProcessNumber() != fCount) {
    ctx.RemoveChildren(row);
    FillChildrenOnExpand(ctx, row);
  }
  return false;
}

// --- semaphores --------------------------------------------------------------------------------

namespace {

VQzSemaphoreList* InformationSemaphores(AWatchContext& ctx) {
  VDBLanguageContext* context = ctx.GetLanguageContext();
  VDBLanguageRoot* root = context ? context->GetRoot() : nullptr;
  return root ? root->GetSemaphoreList() : nullptr;
}

}  // namespace

bool AWatchSemaphore::IsSameWatch(AWatch& other, AWatchContext&) {
  if (other.GetKind() != GetKind()) return false;
  auto& semaphore = static_cast<AWatchSemaphore&>(other);
  return semaphore.fScope == fScope && semaphore.fName.View() == fName.View();
}

void AWatchSemaphore::GetNameText(VString& out, sWORD capacity, AWatchContext&, uint8_t) {
  out = fScope == 1 ? VString("$") : VString();
  out.AppendString(fName);
  CutToCapacity(out, capacity);
}

void AWatchSemaphore::GetValueText(VString& out, sWORD capacity, AWatchContext& ctx, uint8_t) {
  out.Clear();
  VQzSemaphoreList* list = InformationSemaphores(ctx);
  sLONG owner = 0;
  if (!list || !list->Test(fName, &owner) || owner < 1 || owner > GetHighestProcessNumber()) return;
  out = WatchListText(kInformationWords, 7);
  VString name;
  if (nexa::VTask* task = ProcessTask(owner)) task->GetName(name);
  out.AppendString(name);
  CutToCapacity(out, capacity);
}

nexa::VError AWatchSemaphore::ReadFromStream(nexa::VStream& stream, sLONG) {
  nexa::VError error = stream.GetLong(fScope);
  return error ? error : stream.GetValue(fName);
}

nexa::VError AWatchSemaphore::WriteToStream(nexa::VStream& stream) const {
  nexa::VError error = stream.PutLong(fScope);
  return error ? error : stream.PutValue(fName);
}

void AWatchSemaphores::FillChildrenOnExpand(AWatchContext& ctx, sLONG row) {
  VQzSemaphoreList* list = InformationSemaphores(ctx);
  fCount = list ? list->GetCount() : 0;
  if (!list) return;
  std::vector<VString> names;
  list->GetNames(names);
  sLONG after = -1;
  for (const VString& name : names) {
    AWatchSemaphore semaphore(2, name);
    const sLONG added = ctx.AddWatchRow(row, after, semaphore);
    if (added >= 0) after = added;
  }
}

bool AWatchSemaphores::Refresh(AWatchContext& ctx, sLONG row, sLONG, const WatchRowDescription& queried) {
  if (!(queried.flags & 0x02)) return false;
  VQzSemaphoreList* list = InformationSemaphores(ctx);
  if ((list ? list->GetCount() : 0) != fCount) {
    ctx.RemoveChildren(row);
    FillChildrenOnExpand(ctx, row);
  }
  return false;
}
