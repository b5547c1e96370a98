#include "language/interpreter/CompiledEntryTable.h"

#include <algorithm>
#include <cstring>

#include "language/interpreter/CompiledServices.h"
#include "language/interpreter/ICompiledCodeDatabase.h"
#include "language/interpreter/IQzLanguageDatabase.h"
#include "design/VMethodInfo.h"
#include "language/interpreter/VCompilerRuntimeError.h"
#include "language/interpreter/VDBLanguageContext_compiled.h"
#include "language/interpreter/VDBLanguageContext_interpreted.h"
#include "language/interpreter/VDBLanguageRoot_compiled.h"
#include "language/values/ValueCell.h"
#include "platform/fundus/VCriticalSection.h"
#include "platform/win32/ExecutableMemory.h"
#include "runtime/LegacyHandles.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::uLONG;
using nexa::uWORD;

namespace {

// The largest address a relocated 32-bit word can reach.
constexpr uintptr_t kRelocatableLimit = uintptr_t(1) << 32;

bool IsRelocatable(const void* block, size_t size) {
  return reinterpret_cast<uintptr_t>(block) + size <= kRelocatableLimit;
}

}  // namespace

bool ReadCompiledMethodTrailer(const uint8_t* code, size_t size, CompiledMethodTrailer* trailer) {
  *trailer = {};
  if (!code || size < 2) return false;
  uLONG word = size >= 4 ? ReadLE32(code + size - 4) : 0;
  uWORD mark = uWORD(word);
  if (size < 4 || (mark != kRelocationMark && mark != kRelocationAppliedMark)) {
    trailer->signatureOffsetAt = size - 2;
    return true;
  }
  uint64_t count = word >> 16;
  if (4 + 4 * count + 2 > size) return false;
  size_t signatureAt = size - 4 - 4 * size_t(count) - 2;
  for (uint64_t i = 0; i < count; ++i) {
    uint64_t offset = ReadLE32(code + size - 8 - 4 * i);
    // The 32-bit word after a one-byte opcode, inside the code.
    if (offset + 5 > signatureAt) return false;
  }
  trailer->marked = true;
  trailer->relocationCount = uLONG(count);
  trailer->signatureOffsetAt = signatureAt;
  return true;
}

bool ReadCompiledMethodSignature(const uint8_t* code, size_t size, CompiledMethodSignature* signature) {
  CompiledMethodTrailer trailer;
  if (!ReadCompiledMethodTrailer(code, size, &trailer)) return false;
  size_t at = trailer.signatureOffsetAt;
  int64_t start = int64_t(at) + 2 - sWORD(ReadLE16(code + at));
  if (start < 0 || start + 6 > int64_t(at)) return false;
  const uint8_t* words = code + start;
  sWORD count = sWORD(ReadLE16(words));
  if (count < 0 || start + 6 + 2 * int64_t(count) > int64_t(at)) return false;
  signature->parameterCount = count;
  signature->resultType = ReadLE16(words + 2);
  signature->extraParameterType = ReadLE16(words + 4);
  signature->parameterTypes.resize(size_t(count));
  for (sWORD i = 0; i < count; ++i) signature->parameterTypes[size_t(i)] = ReadLE16(words + 6 + 2 * i);
  return true;
}

bool CheckCompiledCodeSum(const uint8_t* code, size_t size, uint32_t* outSourceSum) {
  CompiledMethodTrailer trailer;
  if (!ReadCompiledMethodTrailer(code, size, &trailer)) return false;
  size_t at = trailer.signatureOffsetAt;
  int64_t start = int64_t(at) + 2 - sWORD(ReadLE16(code + at));
  if (start < 12 || start > int64_t(at)) return false;
  const uint8_t* mark = code + start - 12;
  if (std::memcmp(mark, kCheckedCodeMark, 4) != 0 || ReadLE32(mark + 4) != CompiledCodeSum(code, size_t(start - 12)))
    return false;
  if (outSourceSum) *outSourceSum = ReadLE32(mark + 8);
  return true;
}

void ApplyCompiledRelocations(uint8_t* code, size_t size, const CompiledMethodTrailer& trailer) {
  if (!trailer.marked || ReadLE16(code + size - 4) != kRelocationMark) return;
  uLONG word = ReadLE32(code + size - 4);
  WriteLE32(code + size - 4, (word & 0xFFFF0000u) | kRelocationAppliedMark);
  for (uLONG i = 0; i < trailer.relocationCount; ++i) {
    uint8_t* at = code + ReadLE32(code + size - 8 - 4 * size_t(i)) + 1;
    uLONG value = ReadLE32(at) + uLONG(reinterpret_cast<uintptr_t>(at) - 2);
    WriteLE32(at, value);
  }
}

void BuildCompiledEntryTable(CompiledCodeHeader* header, const std::vector<sLONG>& methodIds,
                             std::vector<sLONG> serverMethodIds) {
  for (uLONG slot = 0; slot < header->serviceCount; ++slot) header->slotCounters[slot] = 1;
  const CompiledCodeAddress* services = GetCompiledServiceTable((header->flags & kHeaderUnicodeFlag) != 0);
  sLONG filled = std::min<sLONG>(FilledServiceSlots(header->serviceCount), sLONG(header->serviceCount));
  for (sLONG slot = 0; slot < filled; ++slot) header->entryTable[slot] = services[slot];
  std::sort(serverMethodIds.begin(), serverMethodIds.end());
  for (uLONG k = 0; k < header->methodCount; ++k) {
    uLONG slot = header->serviceCount + k;
    bool remote = std::binary_search(serverMethodIds.begin(), serverMethodIds.end(), methodIds[k]);
    header->entryTable[slot] = remote ? ToCodeAddress(&RemoteMethodStub) : ToCodeAddress(&LazyLinkStub);
    header->slotCounters[slot] = remote ? 1 : 0;
  }
}

nexa::VCriticalSection& GetCompiledLinkLock() {
  static nexa::VCriticalSection lock;
  return lock;
}

CompiledCodeAddress LinkCompiledMethod(sLONG slot, CompiledProcessFrame* frame) {
  nexa::StCriticalSectionLocker locker(GetCompiledLinkLock());
  VDBLanguageContext_compiled* context = frame ? frame->context : nullptr;
  if (!context) return ToCodeAddress(&MissingMethodStub);
  VDBLanguageRoot_compiled* root = context->GetCompiledRoot();
  CompiledCodeHeader* header = root->GetHeader();
  // A slot outside the method slots would index past the table.
  if (slot < sLONG(header->serviceCount) || slot >= sLONG(header->serviceCount + header->methodCount))
    return ToCodeAddress(&MissingMethodStub);
  ++header->slotCounters[slot];
  auto done = [header, slot](CompiledCodeAddress address) {
    --header->slotCounters[slot];
    return address;
  };

  ICompiledCodeDatabase* database = root->GetCodeDatabase();
  std::vector<uint8_t> code;
  sLONG identifier = root->GetCompiledMethodId(slot - sLONG(header->serviceCount) + 1);
  if (database->ReadResource(kCompiledMethodType, identifier, 0, code) != 0 || code.empty()) {
    IQzLanguageDatabase* source = database->GetLanguageDatabase();
    bool interpreted = source && source->HasCodeResource(identifier);
    return done(ToCodeAddress(interpreted ? &InterpretedMethodStub : &MissingMethodStub));
  }
  CompiledMethodTrailer trailer;
  bool damaged = !ReadCompiledMethodTrailer(code.data(), code.size(), &trailer);
  bool stale = false;
  if (!damaged && (header->flags & kHeaderCheckedCodeFlag)) {
    uint32_t sourceSum = 0;
    damaged = !CheckCompiledCodeSum(code.data(), code.size(), &sourceSum);
    stale = !damaged && !root->IsSourceSum(identifier, sourceSum);
  }
  if (damaged || stale) {
    // Code that is damaged, or older than its method, is never run: the method runs
    // interpreted when it has its source.
    IQzLanguageDatabase* source = database->GetLanguageDatabase();
    if (source && source->HasCodeResource(identifier)) {
      if (damaged) root->NoteDamagedMethodCode(identifier);
      return done(ToCodeAddress(&InterpretedMethodStub));
    }
    PushCompiledCodeError(database, kCompiledErrBadResource);
    return done(ToCodeAddress(&MissingMethodStub));
  }
  bool relocates = trailer.marked && trailer.relocationCount > 0 && ReadLE16(code.data() + code.size() - 4) == kRelocationMark;
  // Relocated words are 32-bit addresses: such code must sit low enough for them to reach it.
  auto* block = static_cast<uint8_t*>(win32::AllocateCodePages(code.size(), true));
  if (!block && !relocates) block = static_cast<uint8_t*>(win32::AllocateCodePages(code.size(), false));
  if (block && relocates && !IsRelocatable(block, code.size())) {
    win32::FreeCodePages(block, code.size());
    block = nullptr;
  }
  if (!block) return done(ToCodeAddress(&MissingMethodStub));
  std::memcpy(block, code.data(), code.size());
  size_t size = code.size();
  std::vector<uint8_t>().swap(code);
  ApplyCompiledRelocations(block, size, trailer);
  if (!win32::ProtectCodePages(block, size)) {
    win32::FreeCodePages(block, size);
    return done(ToCodeAddress(&MissingMethodStub));
  }
  root->AddLinkedCode(block, size);
  CompiledCodeAddress* entry = &header->entryTable[slot];
  if (__atomic_load_n(entry, __ATOMIC_ACQUIRE) == ToCodeAddress(&LazyLinkStub)) __atomic_store_n(entry, block, __ATOMIC_RELEASE);
  return done(block);
}

void FreeLinkedCode(void* address, size_t size) { win32::FreeCodePages(address, size); }

bool CanRunCompiledCode() {
#if defined(__x86_64__)
  static const bool executable = [] {
    void* page = win32::AllocateCodePages(1, false);
    bool ok = page && win32::ProtectCodePages(page, 1);
    win32::FreeCodePages(page, 1);
    return ok;
  }();
  return executable;
#else
  return false;
#endif
}

void LazyLinkStub(sLONG slot, CompiledProcessFrame* frame, sLONG count, ValueCell* result, ValueCell** parameters) {
  auto code = reinterpret_cast<CompiledMethodProc>(LinkCompiledMethod(slot, frame));
  code(slot, frame, count, result, parameters);
}

void MissingMethodStub(sLONG, CompiledProcessFrame* frame, sLONG, ValueCell*, ValueCell**) {
  if (frame && frame->context) frame->context->AbortExecution(true);
}

void InterpretedMethodStub(sLONG slot, CompiledProcessFrame* frame, sLONG count, ValueCell* result,
                           ValueCell** parameters) {
  VDBLanguageContext_compiled* context = frame ? frame->context : nullptr;
  if (!context || count < 0) return;
  VDBLanguageRoot_compiled* root = context->GetCompiledRoot();
  sLONG identifier = root->GetCompiledMethodId(slot - sLONG(root->GetHeader()->serviceCount) + 1);
  VDBLanguageContext* caller = context->GetHolderContext();
  IQzLanguageDatabase* database = root->GetCodeDatabase()->GetLanguageDatabase();
  VMethodInfo* method = database ? database->RetainMethodInfo(identifier) : nullptr;
  if (!method) {
    MissingMethodStub(slot, frame, count, result, parameters);
    return;
  }
  // The interpreter takes the result and its parameters as one row of cells, copies of the
  // caller's; what it leaves in the result comes back.
  std::vector<ValueCell> cells(size_t(count) + 1);
  if (result) CopyValueCell(result, &cells[0]);
  else cells[0].type = VT_UNDEFINED;
  for (sLONG i = 1; i <= count; ++i) {
    if (parameters && parameters[i - 1])
      CopyValueCell(parameters[i - 1], &cells[size_t(i)]);
    else
      cells[size_t(i)].type = VT_UNDEFINED;
  }
  // The calling compiled method is a level of the call chain while the callee runs, when its code
  // keeps its method record, and so is each compiled method making the calls that led to it (the
  // innermost call is this one, the caller's own). The compiled code the callee calls starts its
  // levels afresh.
  auto* interpreted = caller ? dynamic_cast<VDBLanguageContext_interpreted*>(caller->GetInterpretedContext()) : nullptr;
  const bool recorded = frame->currentMethod && (frame->rangeChecking || (frame->header && (frame->header->flags & kHeaderRecordsMethodFlag)));
  const CompiledCallerLevel* const calls = CompiledCallerLevelOf(frame);
  sLONG entered = 0;
  if (interpreted && recorded) {
    std::vector<const CompiledCallerLevel*> levels;
    for (const CompiledCallerLevel* call = calls; call; call = call->up) levels.push_back(call);
    // Code that keeps no calls: its caller alone.
    if (levels.empty() || levels.front()->method != frame->currentMethod) {
      interpreted->EnterCompiledCall(frame->currentMethod, frame->currentLine);
      entered = 1;
    } else {
      for (size_t k = levels.size(); k-- > 0; ++entered) interpreted->EnterCompiledCall(levels[k]->method, levels[k]->line);
    }
  }
  CompiledCallerLevelOf(frame) = nullptr;
  const sWORD err = VDBLanguageContext::CallProjectMethod(caller, method, count, cells.data(), nullptr, nullptr, 0, 0);
  CompiledCallerLevelOf(frame) = calls;
  // The stack error, told once where it was met, stops the whole chain of calls: the compiled
  // callers at their next abort check, as when compiled code meets it (their lines went on with
  // the result it never gave, each raising an error of its own).
  if (err == kErrNotEnoughStack || GetPendingLanguageErrorCode() == kErrNotEnoughStack) frame->abort = 1;
  for (; entered > 0; --entered) interpreted->LeaveCompiledCall();
  method->Release();
  for (sLONG i = 1; i <= count; ++i) ClearValueCell(&cells[size_t(i)]);
  if (result) {
    ClearValueCell(result);
    CopyValueCellRaw(&cells[0], result);
  } else {
    ClearValueCell(&cells[0]);
  }
}

void RemoteMethodStub(sLONG slot, CompiledProcessFrame* frame, sLONG count, ValueCell* result, ValueCell** parameters) {
  VDBLanguageContext_compiled* context = frame ? frame->context : nullptr;
  if (!context || count < 0) return;
  Handle block = NewHandleFilled((nexa::sLONG8(count) + 1) * nexa::sLONG8(sizeof(ValueCell)), 0);
  if (!block) return;
  auto* cells = reinterpret_cast<ValueCell*>(*block);
  if (result)
    CopyValueCellRaw(result, &cells[0]);
  else
    cells[0].type = VT_UNDEFINED;
  for (sLONG i = 1; i <= count; ++i) {
    if (parameters && parameters[i - 1])
      CopyValueCellRaw(parameters[i - 1], &cells[i]);
    else
      cells[i].type = VT_UNDEFINED;
  }
  const CompiledRuntimeHooks& hooks = GetCompiledRuntimeHooks();
  VDBLanguageRoot_compiled* root = context->GetCompiledRoot();
  sLONG identifier = root->GetCompiledMethodId(slot - sLONG(root->GetHeader()->serviceCount) + 1);
  VDBLanguageContext* caller = context->GetHolderContext();
  if (hooks.callMethodOnServer) hooks.callMethodOnServer(caller, identifier, count, block);
  if (result) CopyValueCellRaw(reinterpret_cast<ValueCell*>(*block), result);
  DisposeHandleChecked(block);
}
