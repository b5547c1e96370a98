#include "plugins/host/PluginHostProcesses.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "app/base/taskuser.h"
#include "app/process/QzLanguageProcess.h"
#include "database/VQzDatabase.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VQzSemaphoreList.h"
#include "language/interpreter/calcblock.h"
#include "legacy/compat/MacCharset.h"
#include "platform/fundus/VString.h"
#include "platform/fundus/VSystem.h"
#include "platform/fundus/VTask.h"
#include "platform/fundus/VUUID.h"
#include "platform/vuzorere/MacMemory.h"
#include "legacy/toolbox/system/VLayerUtilities.h"
#include "app/base/VQzEvent.h"
#include "plugins/host/PluginEntryProtocol.h"
#include "plugins/host/PluginHostRecords.h"
#include "plugins/host/PluginParameters.h"
#include "plugins/host/VQzPluginList.h"
#include "runtime/QzProcessEvents.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/VQzScheduler.h"
#include "security/VSecurityItem.h"
#include "security/VSecurityManager.h"

using nexa::sLONG;
using nexa::VString;

namespace {

constexpr int16_t kNoSemaphores = -1, kBadProcess = -2, kUnknownKind = -9941;

// A process a plug-in names for a semaphore: 0 the current one; false for another process that
// does not run (or has ended).
bool SemaphoreProcess(int32_t given, sLONG& out) {
  out = given == 0 ? CurrentProcessNumber() : given;
  if (given == 0 || given == CurrentProcessNumber()) return true;
  const taskuser* record = given > 0 ? GetProcessTaskUser(given) : nullptr;
  return record && !record->IsEnded();
}

// 602-605: the semaphores of the calling database's language root.
void Semaphore(int16_t s, QzHostCallBlock& b, const QzHostCallBlockUni* unicode, calcblock* calc) {
  VDBLanguageContext* language = calc ? calc->GetLanguageContext() : nullptr;
  if (!language) {
    b.error = kNoSemaphores;
    return;
  }
  const VString name = PluginNameOf(b, unicode);
  sLONG process = 0;
  switch (s) {
    case 602:
    case 603:
      if (!SemaphoreProcess(b.long2, process)) {
        b.error = kBadProcess;
        return;
      }
      if (s == 602) b.long1 = VQzSemaphore::Try(language, name, process) ? 0 : 1;
      else VQzSemaphore::Clear(language, name, process);
      return;
    case 605:
      if (!SemaphoreProcess(0, process)) {
        b.error = kBadProcess;
        return;
      }
      // Ticks are sixtieths of a second.
      b.long1 = VQzSemaphore::Wait(language, name, process, std::max(b.long2, 0) * 1000 / 60) ? 0 : 1;
      return;
    case 604: {
      sLONG owner = 0;
      b.long2 = VQzSemaphore::Test(language, name, &owner) && owner > 0 ? owner : 0;
      return;
    }
    default: return;
  }
}

// 112 (the first list) and 145 (the second): the names of the users, then of the groups, in
// 32-byte entries of counted Mac text (at most 31 characters) in a new block the plug-in frees;
// the counts in the first two longs.
void UsersAndGroups(int16_t s, QzHostCallBlock& b) {
  b.handle = nullptr;
  b.long1 = b.long2 = 0;
  VQzDatabase* db = VQzDatabase::GetCurrentDatabase();
  VSecurityManager* security = db ? db->GetSecurityManager() : nullptr;
  if (!security) return;
  const int part = s == 112 ? 0 : 1;
  std::vector<VSecurityID> users, groups;
  security->ListUsersOfPart(part, users);
  security->ListGroupsOfPart(part, groups);
  std::vector<uint8_t> entries((users.size() + groups.size()) * 32, 0);
  size_t at = 0;
  for (const auto* list : {&users, &groups})
    for (const VSecurityID& item : *list) {
      VStringToMacString(item.name, entries.data() + at, 32);
      at += 32;
    }
  b.long1 = sLONG(users.size());
  b.long2 = sLONG(groups.size());
  if (!entries.empty() && !(b.handle = NewPluginBlock(entries.data(), entries.size()))) b.error = -108;
}

constexpr sLONG kToolboxProcessKind = -9;

// The body of a legacy task's process: the toolbox's routine, with a language context of the
// current database so that what the task calls of the language finds its process's variables.
void RunToolboxProcess(taskuser* record) {
  using Routine = void (*)();
  auto routine = reinterpret_cast<Routine>(record->GetEntryData());
  if (VQzDatabase* db = VQzDatabase::GetCurrentDatabase(); db && !record->GetLanguageContext())
    db->InitProcessLanguage(record);
  if (routine) routine();
}

// Whether the running process is asked to end: aborted, ended, or its task dying (the program
// quits).
bool MustCurrentProcessStop() {
  const taskuser* record = GetCurrentTaskUser();
  if (record && (record->IsAbortRequested() || record->IsEnded())) return true;
  nexa::VTask* task = nexa::VTask::GetCurrent();
  return task && task->IsDying();
}

// 87 asks process n to pause, 88 resumes it (its pause and its delay cleared), 89 delays it by
// the ticks in long2 from now, 97 brings its windows to the front: n in long1, 0 or less for the
// calling process; error -2 for a process that does not run.
void ProcessControl(int16_t s, QzHostCallBlock& b) {
  const sLONG n = b.long1 > 0 ? b.long1 : CurrentProcessNumber();
  if (n <= 0 || !ProcessExists(n)) {
    b.error = kBadProcess;
    return;
  }
  switch (s) {
    case 87: RequestProcessPause(n); return;
    case 88: ResumeProcess(n); return;
    case 89: DelayProcess(n, std::max<sLONG>(b.long2, 0)); return;
    case 97: BringProcessToFront(n); return;
    default: return;
  }
}

}  // namespace

void WaitToolboxEvent(QzHostCallBlock& b) {
  b.flag = 0;
  auto* out = static_cast<uint8_t*>(b.handle);
  if (!out || CurrentProcessNumber() <= 0 || !VQzScheduler::Get()) {
    b.error = -1;
    return;
  }
  nexa::VRefPtr<VQzEvent> event = WaitNextProcessEvent(nexa::uLONG(std::max<sLONG>(b.long2, 0)), 0xFFFF);
  QzEventRecord record{};
  if (event) record = event->GetRecord();
  else record.when = nexa::uLONG(nexa::VSystem::GetCurrentTicks());
  // The Mac layout: packed, in host order.
  std::memcpy(out, &record.what, 2);
  std::memcpy(out + 2, &record.message, 4);
  std::memcpy(out + 6, &record.when, 4);
  std::memcpy(out + 10, &record.v, 2);
  std::memcpy(out + 12, &record.h, 2);
  std::memcpy(out + 14, &record.modifiers, 2);
  b.flag = 1;
}

void OfferToolboxEvent(QzHostCallBlock& b) {
  VQzEvent* event = GetProcessCurrentEvent(CurrentProcessNumber());
  b.flag = event && event->HandleOnce() ? 1 : 0;
}

void StartToolboxProcess(QzHostCallBlockUni& block) {
  QzHostCallBlock& b = block.legacy;
  b.longValue = 0;
  const VString name = PluginNameOf(b, &block);
  void* routine = block.objects[0];
  const int64_t stack = b.long1 < 0 ? -int64_t(b.long1) : int64_t(b.long1);
  const sLONG number = routine ? CreateLanguageProcess(RunToolboxProcess, name, kToolboxProcessKind, 0,
                                                       size_t(stack), routine)
                               : -1;
  if (number <= 0) {
    b.error = -1;
    return;
  }
  b.longValue = number;
}

// 85 and 158 from a plug-in: a new process runs a procedure of the calling plug-in without
// arguments, in a plug-in context of its own so that the procedure may call the host. The handle
// names the procedure, long1 a value kept with it, long3 the stack size (its absolute value),
// string the process's name; the new process's number comes back in long1 (0 when none starts,
// with -1). 85 starts one only when nativeReal is set, as the host's entry sets it for every
// plug-in on this edition, whose reals are doubles. The procedure must lie in the library of
// the plug-in that asks: any other address, another plug-in's code included, is refused.
struct PluginProcessStart {
  void (*procedure)() = nullptr;
  sLONG plugin = 0;
  int32_t value = 0;
};

void RunPluginProcess(taskuser* record) {
  std::unique_ptr<PluginProcessStart> start(static_cast<PluginProcessStart*>(record->GetEntryData()));
  if (VQzDatabase* db = VQzDatabase::GetCurrentDatabase(); db && !record->GetLanguageContext())
    db->InitProcessLanguage(record);
  // A block of its own, as a method's call has, so that the host finds the process's data.
  calcblock call(record->GetLanguageContext(), nullptr);
  VQzPluginContext context(start->plugin, record->GetLanguageContext(), &call);
  try {
    start->procedure();
  } catch (...) {
    // The plug-in's own failure ends its process, never the program.
  }
}

// Whether the code address lies in the same loaded library as the plug-in's entry point.
bool IsCodeOfPlugin(const void* code, sLONG pluginIndex) {
  VQzPluginList* list = GetHostPluginList();
  const VQzPlugin* plugin = list ? list->GetPlugin(pluginIndex) : nullptr;
  return plugin && IsCodeOfPluginLibrary(code, reinterpret_cast<const void*>(plugin->fEntry));
}

void StartPluginProcess(int16_t s, QzHostCallBlock& b, const QzHostCallBlockUni* unicode) {
  const VQzPluginContext* caller = VQzPluginContext::GetCurrent();
  const void* code = b.handle;
  const int32_t value = b.long1;
  b.long1 = 0;
  if ((s == 85 && !b.nativeReal) || !caller || !IsCodeOfPlugin(code, caller->GetPluginIndex())) {
    b.error = -1;
    return;
  }
  VString name;
  if (unicode && unicode->string[0]) UnitsToText(unicode->string, 256, name);
  else MacStringToVString(b.string + 1, std::min<sLONG>(b.string[0], QZ_HOST_STRING_SIZE - 1), name);
  auto start = std::make_unique<PluginProcessStart>();
  start->procedure = reinterpret_cast<void (*)()>(const_cast<void*>(code));
  start->plugin = caller->GetPluginIndex();
  start->value = value;
  const int64_t stack = b.long3 < 0 ? -int64_t(b.long3) : int64_t(b.long3);
  const sLONG number = CreateLanguageProcess(RunPluginProcess, name, kToolboxProcessKind, 110, size_t(stack), start.get());
  if (number <= 0) {
    b.error = -1;
    return;
  }
  start.release();  // the process's now
  b.long1 = number;
}

namespace {
// The pointer a plug-in keeps with the host (183, 184), never followed by it.
void* gKeptPointer = nullptr;
constexpr vuzorere::Size kPrintRecordSize = 120;
}  // namespace

bool DispatchProcessSelector(int16_t s, QzHostCallBlock* block, QzHostCallBlockUni* unicode, calcblock* calc) {
  QzHostCallBlock& b = *block;
  switch (s) {
    case 602:
    case 603:
    case 604:
    case 605: Semaphore(s, b, unicode, calc); return true;
    case 85:
    case 158: StartPluginProcess(s, b, unicode); return true;
    case 32:
    case 33: return true;
    case 112:
    case 145: UsersAndGroups(s, b); return true;
    case 423: b.error = -1; return true;
    case 93: YieldToSchedulerIfDue(); return true;
    case 122: YieldToScheduler(); return true;
    case 95: {
      // The slots of the process table and the processes alive in them.
      const sLONG highest = GetHighestProcessNumber();
      sLONG living = 0;
      for (sLONG n = 1; n <= highest; ++n) living += ProcessExists(n) ? 1 : 0;
      b.long1 = int16_t(highest + 1);
      b.long2 = int16_t(living);
      return true;
    }
    case 567: b.long1 = int16_t(GetEventCaptureProcess()); return true;
    case 323: b.flag = 1; return true;
    // No module instance handle and no spell-checker COM bridge on this system: none.
    case 432: b.long1 = 0; return true;
    case 565: b.long3 = 0; return true;
    case 183: gKeptPointer = b.handle; return true;
    case 184: b.handle = gKeptPointer; return true;
    case 694: b.handle = vuzorere::NewHandleClear(kPrintRecordSize); return true;
    case 695: {
      auto record = static_cast<oldbox::VHandle>(b.handle);
      oldbox::DisposePrintHandle(&record);
      b.handle = nullptr;
      return true;
    }
    case 696: return true;
    case 414: b.flag = MustCurrentProcessStop() ? 1 : 0; return true;
    case 87:
    case 88:
    case 89:
    case 97: ProcessControl(s, b); return true;
    case 153:
      // The size of a value kind by its code: only reals have one a plug-in may rely on.
      if (b.longValue == 0x7265616C || b.longValue == 0x7265656C) {  // 'real', 'reel'
        b.shortValue = 8;
      } else {
        if (b.longValue == 0x70617373) b.shortValue = 0;  // 'pass'
        b.error = kUnknownKind;
      }
      return true;
    case 656: {
      VString text;
      nexa::VUUID(true).GetString(text);
      PluginAnswerName(b, unicode, text);
      return true;
    }
    case 176:
      b.long1 = b.long2 = 0;
      PluginAnswerName(b, unicode, VString());
      return true;
    case 169:
    case 64: {
      // The plug-in list by position or by id. Another plug-in's entry and data stay the host's:
      // they are answered as none.
      VQzPluginList* list = GetHostPluginList();
      b.handle = nullptr;
      if (s == 64) {
        b.long2 = 0;
        for (sLONG i = 1; list && i <= list->CountPlugins(); ++i)
          if (const VQzPlugin* p = list->GetPlugin(i); p && p->fID == int16_t(b.long1)) b.long2 = i;
        return true;
      }
      const VQzPlugin* plugin = list ? list->GetPlugin(b.long1) : nullptr;
      b.long2 = b.long3 = b.long4 = 0;
      if (!plugin) {
        PluginAnswerName(b, unicode, VString());
        return true;
      }
      b.long1 = plugin->fID;
      b.long3 = 3;
      PluginAnswerName(b, unicode, plugin->fName);
      return true;
    }
    default: return false;
  }
}

bool IsCodeOfPluginLibrary(const void* code, const void* entry) {
  if (!code || !entry) return false;
  Dl_info at{}, of{}, host{};
  if (!dladdr(code, &at) || !dladdr(entry, &of) || !dladdr(reinterpret_cast<const void*>(&IsCodeOfPluginLibrary), &host))
    return false;
  return at.dli_fbase && at.dli_fbase == of.dli_fbase && of.dli_fbase != host.dli_fbase;
}
