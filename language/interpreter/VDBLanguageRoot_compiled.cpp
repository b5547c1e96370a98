#include "language/interpreter/VDBLanguageRoot_compiled.h"
#include "language/interpreter/IQzLanguageDatabase.h"
#include "platform/fundus/VCriticalSection.h"

#include <string>

#include <cstdio>

#include <algorithm>
#include <cstring>

#include "language/interpreter/CompiledDesignation.h"
#include "language/interpreter/CompiledEntryTable.h"
#include "language/interpreter/ICompiledCodeDatabase.h"
#include "language/interpreter/VCompilerLinkInfo.h"
#include "language/interpreter/VCompilerRuntimeError.h"
#include "language/interpreter/VDBLanguageContext_compiled.h"
#include "language/interpreter/VQzTokens.h"
#include "language/values/ArrayCells.h"
#include "language/values/ValueCell.h"
#include "language/values/ValueConversions.h"
#include "language/values/VariableReference.h"
#include "legacy/compat/VSwapMgr.h"
#include "platform/fundus/VMemory.h"
#include "platform/fundus/VString.h"
#include "runtime/LegacyHandles.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::uWORD;
using nexa::uLONG;
using nexa::VString;

namespace {

// Words of the stored header, by offset / 4.
enum StoredHeaderWord {
  kWordServiceCount = 0,
  kWordMethodCount = 1,
  kWordReserved = 2,
  kWordProcessVariableCount = 3,
  kWordProcessAreaSize = 4,
  kWordProcessFrameOffset = 5,
  kWordInterprocessVariableCount = 7,
  kWordInterprocessAreaSize = 8,
  kWordHeaderOffset = 9,
  kWordCodeFormat = 14,
  kWordFlags = 15,
};

// The interprocess area is one block; a header asking for more is refused as memory it
// cannot have.
constexpr uint64_t kMaxInterprocessArea = uint64_t(1) << 28;
// The constant marker of a string cell's capacity word: the text is a single backslash.
constexpr uLONG kConstantStringMarker = (uLONG(24) << 16) | 12;
constexpr sLONG kMaxConstantStringLength = 1 << 20;

uLONG Word(const std::vector<uint8_t>& header, int word) { return ReadLE32(header.data() + 4 * word); }

// The bytes of a cell of the image at `offset`; what lies beyond the image reads as zero.
ValueCell ImageCell(const std::vector<uint8_t>& image, uLONG offset) {
  ValueCell cell;
  std::memset(&cell, 0, sizeof cell);
  if (offset < image.size()) std::memcpy(&cell, image.data() + offset, std::min(sizeof cell, image.size() - offset));
  return cell;
}

bool IsConstantString(const ValueCell* cell) { return uLONG(cell->u.unitext.capacity) == kConstantStringMarker; }

// A string cell of the image: its length and, unless it is the constant, its text in the pool.
bool StringCellFits(const ValueCell& cell, size_t poolUnits) {
  if (cell.type != VT_UNITEXT) return true;
  sLONG length = cell.u.unitext.length;
  if (length < 0) return false;
  if (IsConstantString(&cell)) return length <= kMaxConstantStringLength;
  return length == 0 || uint64_t(cell.u.unitext.tag) + uint64_t(length) <= poolUnits;
}

// Gives a string cell its own buffer: the pool's text (or the constant backslash), a zero unit
// after it and a reference count of 1.
void FixStringCell(ValueCell* cell, const std::vector<uint8_t>& pool) {
  TextPayload& text = cell->u.unitext;
  sLONG length = text.length;
  nexa::UniChar* buffer = length > 0 ? nexa::VString::AllocateBuffer(length) : nullptr;
  if (buffer) {
    if (IsConstantString(cell)) {
      std::memset(buffer, 0, size_t(length) * sizeof(nexa::UniChar));
      buffer[0] = u'\\';
    } else {
      std::memcpy(buffer, pool.data() + size_t(text.tag) * 2, size_t(length) * 2);
    }
    buffer[length] = 0;
    text.buffer = buffer;
    text.capacity = length;
  } else {
    text.buffer = nullptr;
    text.length = 0;
    text.capacity = 0;
  }
  text.tag = TakeTextTag();
}

}  // namespace

VDBLanguageRoot_compiled::VDBLanguageRoot_compiled(ICompiledCodeDatabase* database, VDBLanguageRoot* parentRoot,
                                                   bool unicodeMode)
    : VDBLanguageRoot(database ? database->GetLanguageDatabase() : nullptr, parentRoot, unicodeMode),
      fCodeDatabase(database) {}

VDBLanguageRoot_compiled::~VDBLanguageRoot_compiled() {
  if (fHeader) {
    ReleaseCompiledVariableCells(fInterprocessTable, reinterpret_cast<char*>(fHeader));
    for (size_t at = 0; at + 4 <= fStringCellList.size(); at += 4) {
      auto* cell = reinterpret_cast<ValueCell*>(fArea + ReadLE32(fStringCellList.data() + at));
      if (cell->type == VT_UNITEXT && cell->u.unitext.buffer)
        nexa::VString::ReleaseBuffer(cell->u.unitext.buffer, cell->u.unitext.capacity);
    }
  }
  fLinkInfo.reset();
  for (const LinkedCode& code : fLinkedCode) FreeLinkedCode(code.address, code.size);
  if (fFormulas) fFormulas->Release();
  nexa::VMemory::Free(fArea);
}

char* VDBLanguageRoot_compiled::GetInterprocessArea() const { return fArea; }

VDBLanguageRoot_compiled* AsCompiledRoot(VDBLanguageRoot* root) {
  return root ? static_cast<VDBLanguageRoot_compiled*>(root->GetCompiledRoot()) : nullptr;
}

VDBLanguageRoot_compiled* NewCompiledLanguageRoot(ICompiledCodeDatabase* database, VDBLanguageRoot* parentRoot) {
  if (!database) return nullptr;
  auto* root = new VDBLanguageRoot_compiled(database, parentRoot, database->IsUnicodeMode());
  if (!root->LoadCompiledCode()) {
    root->Release();
    return nullptr;
  }
  return root;
}

bool VDBLanguageRoot_compiled::LoadCompiledCode() {
  // Code this machine cannot run is not loaded; the database then runs interpreted.
  if (!CanRunCompiledCode()) return false;
  ICompiledCodeDatabase* database = fCodeDatabase;
  auto read = [database](sLONG id, std::vector<uint8_t>& data) {
    return database->ReadResource(kCompiledTablesType, id, 0, data) == 0;
  };
  auto refuse = [database](sLONG code) {
    PushCompiledCodeError(database, code);
    return false;
  };

  std::vector<uint8_t> header;
  if (!read(kCompiledHeaderId, header)) return refuse(kCompiledErrBadResource);
  if (header.size() < 4 * (kWordCodeFormat + 1)) return refuse(kCompiledErrBadResource);
  uLONG format = Word(header, kWordCodeFormat);
  if (CodeFormatOf(format) != kCodeFormat38 && CodeFormatOf(format) != kCodeFormat37)
    return refuse(kCompiledErrUnknownFormat);

  std::vector<uint8_t> ids, interprocessVariables, processVariables, formulas, image, pool;
  bool hasIds = read(kMethodIdentifiersId, ids);
  bool hasInterprocessVariables = read(kInterprocessVariablesId, interprocessVariables);
  bool hasProcessVariables = read(kProcessVariablesId, processVariables);
  bool hasFormulas = read(kFormulaTableId, formulas);
  bool hasImage = read(kInterprocessImageId, image);
  bool hasCells = read(kStringCellListId, fStringCellList);
  read(kStringPoolId, pool);
  if (!hasCells) fStringCellList.clear();
  if (!hasIds || header.size() != kStoredHeaderSize) return refuse(kCompiledErrBadResource);

  // Everything the resources claim is checked before the area is touched.
  const uLONG serviceCount = Word(header, kWordServiceCount);
  const uLONG methodCount = Word(header, kWordMethodCount);
  const uLONG areaSize = Word(header, kWordInterprocessAreaSize);
  const uLONG headerOffset = Word(header, kWordHeaderOffset);
  const uLONG processAreaSize = Word(header, kWordProcessAreaSize);
  const uLONG frameOffset = Word(header, kWordProcessFrameOffset);
  const uLONG processCount = Word(header, kWordProcessVariableCount);
  const uLONG interprocessCount = Word(header, kWordInterprocessVariableCount);
  if (serviceCount != kServiceCount55 && serviceCount != kServiceCount60 && serviceCount != kServiceCount61)
    return refuse(kCompiledErrBadResource);
  if (methodCount > ids.size() / 4) return refuse(kCompiledErrBadResource);
  const uint64_t slots = uint64_t(serviceCount) + methodCount;
  const uint64_t tablesEnd = uint64_t(headerOffset) + sizeof(CompiledCodeHeader) + kSlotAreaSize * slots;
  const uint64_t areaTotal = uint64_t(areaSize) + kSlotAreaSize * slots;
  if (headerOffset % alignof(CompiledCodeHeader) != 0 || uint64_t(headerOffset) + sizeof(CompiledCodeHeader) > areaSize)
    return refuse(kCompiledErrBadResource);
  if (frameOffset % alignof(CompiledProcessFrame) != 0 ||
      uint64_t(frameOffset) + sizeof(CompiledProcessFrame) > processAreaSize)
    return refuse(kCompiledErrBadResource);
  if ((interprocessCount && !hasInterprocessVariables) || (processCount && !hasProcessVariables))
    return refuse(kCompiledErrBadResource);

  std::vector<AreaRange> interprocessRanges{{int64_t(headerOffset), int64_t(tablesEnd)}};
  if (!CheckVariableTable(interprocessVariables.data(), interprocessVariables.size(), interprocessCount,
                          headerOffset, int64_t(areaTotal), interprocessRanges))
    return refuse(kCompiledErrBadResource);
  const bool applyImage = hasImage && hasCells;
  if (applyImage && image.size() > areaSize) return refuse(kCompiledErrBadResource);
  for (size_t at = 0; at + 4 <= fStringCellList.size(); at += 4) {
    uLONG offset = ReadLE32(fStringCellList.data() + at);
    if (offset % alignof(ValueCell) != 0) return refuse(kCompiledErrBadResource);
    interprocessRanges.push_back({int64_t(offset), int64_t(offset) + int64_t(sizeof(ValueCell))});
    if (interprocessRanges.back().end > int64_t(areaTotal)) return refuse(kCompiledErrBadResource);
    if (applyImage && !StringCellFits(ImageCell(image, offset), pool.size() / 2)) return refuse(kCompiledErrBadResource);
  }
  if (!RangesDisjoint(interprocessRanges)) return refuse(kCompiledErrBadResource);
  std::vector<AreaRange> processRanges{{int64_t(frameOffset), int64_t(frameOffset + sizeof(CompiledProcessFrame))}};
  if (!CheckVariableTable(processVariables.data(), processVariables.size(), processCount, frameOffset,
                          processAreaSize, processRanges) ||
      !RangesDisjoint(processRanges))
    return refuse(kCompiledErrBadResource);

  for (size_t at = 0; at + 4 <= ids.size(); at += 4) fMethodIds.push_back(sLONG(ReadLE32(ids.data() + at)));

  if (areaTotal > kMaxInterprocessArea) return refuse(kCompiledErrNoMemory);
  fArea = static_cast<char*>(nexa::VMemory::Malloc(areaTotal));
  if (!fArea) return refuse(kCompiledErrNoMemory);
  std::memset(fArea, 0, areaTotal);

  if (applyImage) {
    std::memcpy(fArea, image.data(), image.size());
    for (size_t at = 0; at + 4 <= fStringCellList.size(); at += 4) {
      auto* cell = reinterpret_cast<ValueCell*>(fArea + ReadLE32(fStringCellList.data() + at));
      if (cell->type == VT_UNITEXT) FixStringCell(cell, pool);
    }
  }

  fInterprocessVariables = std::move(interprocessVariables);
  fProcessVariables = std::move(processVariables);
  fHeader = reinterpret_cast<CompiledCodeHeader*>(fArea + headerOffset);
  std::memset(fHeader, 0, sizeof *fHeader);
  fHeader->serviceCount = serviceCount;
  fHeader->methodCount = methodCount;
  fHeader->reserved = Word(header, kWordReserved);
  fHeader->processVariableCount = processCount;
  fHeader->processAreaSize = processAreaSize;
  fHeader->processFrameOffset = frameOffset;
  fHeader->processVariables = processCount ? fProcessVariables.data() : nullptr;
  fHeader->interprocessVariableCount = interprocessCount;
  fHeader->interprocessAreaSize = areaSize;
  fHeader->headerOffset = headerOffset;
  fHeader->interprocessVariables = interprocessCount ? fInterprocessVariables.data() : nullptr;
  fHeader->entryTable = reinterpret_cast<CompiledCodeAddress*>(fHeader + 1);
  fHeader->slotCounters = reinterpret_cast<nexa::sWORD*>(fHeader->entryTable + slots);
  fHeader->codeFormat = format;
  fHeader->flags = Word(header, kWordFlags);
  fInterprocessTable = {fHeader->interprocessVariables, sLONG(interprocessCount)};
  fProcessTable = {fHeader->processVariables, sLONG(processCount)};

  InitCompiledVariableCells(fInterprocessTable, reinterpret_cast<char*>(fHeader));

  std::vector<sLONG> serverMethods;
  if (database->IsApplicationConstructFlagSet()) database->CollectServerMethodIds(serverMethods);
  BuildCompiledEntryTable(fHeader, fMethodIds, std::move(serverMethods));

  if (hasFormulas) {
    if (formulas.size() < 10) return false;
    if (formulas[0] == 255 && !SwapByTemplate(kSwapTemplateTokens, sLONG(formulas.size()), formulas.data())) return false;
    nexa::sWORD result = 0;
    fFormulas = NewTokensFromBlob(formulas.data(), formulas.size(), &result);
    if (!fFormulas || result != 0) return false;
  }

  fLinkInfo = std::make_unique<VCompilerLinkInfo>(this);
  if (!fLinkInfo->LoadCompiledLinkInfo()) return false;

  if (((fHeader->flags & kHeaderUnicodeFlag) != 0) != IsUnicodeMode())
    PushCompiledCodeError(database, kCompiledErrOtherUnicodeMode);
  return true;
}

sLONG VDBLanguageRoot_compiled::GetCompiledMethodId(sLONG n) const {
  return n >= 1 && n <= sLONG(fMethodIds.size()) ? fMethodIds[size_t(n - 1)] : 0;
}

sLONG VDBLanguageRoot_compiled::GetCompiledMethodNumber(sLONG identifier) const {
  auto found = std::find(fMethodIds.begin(), fMethodIds.end(), identifier);
  return found == fMethodIds.end() ? identifier : sLONG(found - fMethodIds.begin()) + 1;
}

bool VDBLanguageRoot_compiled::IsValidMethodNumber(sLONG n) const {
  return fHeader && n >= 1 && uLONG(n) <= fHeader->methodCount;
}

Handle VDBLanguageRoot_compiled::GetCompiledFormula(sLONG n) const {
  return fFormulas ? fFormulas->GetLine(n) : nullptr;
}

VQzPlugin* VDBLanguageRoot_compiled::GetCompiledPlugin(sLONG n) const {
  return n >= 1 && n <= sLONG(fPlugins.size()) ? fPlugins[size_t(n - 1)].plugin : nullptr;
}

bool VDBLanguageRoot_compiled::GetCompiledPluginName(sLONG n, VString& name) const {
  if (n < 1 || n > sLONG(fPlugins.size())) {
    name.Clear();
    return false;
  }
  name = fPlugins[size_t(n - 1)].name;
  return true;
}

void VDBLanguageRoot_compiled::AddLinkedCode(void* address, size_t size) { fLinkedCode.push_back({address, size}); }

bool VDBLanguageRoot_compiled::LoadCode(IQzLanguageDatabase*) { return LinkCode(fCodeDatabase); }

bool VDBLanguageRoot_compiled::LinkCode(ICompiledCodeDatabase* database) {
  if (!fHeader) return false;
  fResolvedSlots.clear();
  fPlugins.clear();
  bool linked = LinkCompiledComponents(this, database, fComponentNumbers, fComponentHeaders, fResolvedSlots);
  if (linked) {
    if (fComponentHeaders.empty()) fComponentHeaders.push_back(nullptr);
    fComponentHeaders[0] = fHeader;
    fHeader->componentHeaders = fComponentHeaders.data();
    fHeader->resolvedSlots = fResolvedSlots.empty() ? nullptr : fResolvedSlots.data();
  }
  LoadCompiledPlugins(database);
  return linked;
}

void VDBLanguageRoot_compiled::LoadCompiledPlugins(ICompiledCodeDatabase* database) {
  std::vector<uint8_t> data;
  if (database->ReadResource(kCompiledTablesType, kPluginListId, 0, data) != 0 || data.size() < 4) return;
  uint64_t count = ReadLE32(data.data());
  size_t at = 4;
  if (count > (data.size() - at) / 5) {
    PushCompiledCodeError(database, kCompiledErrBadResource);
    return;
  }
  const uint8_t* identifiers = data.data() + at;
  at += 5 * size_t(count);  // identifiers, then one unread byte each
  for (uint64_t i = 0; i < count; ++i) {
    if (at + 2 > data.size() || at + 2 + 2 * size_t(ReadLE16(data.data() + at)) > data.size()) {
      PushCompiledCodeError(database, kCompiledErrBadResource);
      return;
    }
    nexa::uWORD units = ReadLE16(data.data() + at);
    std::u16string text(units, u'\0');
    for (nexa::uWORD u = 0; u < units; ++u) text[u] = char16_t(ReadLE16(data.data() + at + 2 + 2 * u));
    at += 2 + 2 * size_t(units);
    VString name(text);
    sLONG identifier = sLONG(ReadLE32(identifiers + 4 * i));
    VQzPlugin* plugin = nullptr;
    if (database->HasPluginList())
      plugin = identifier >= 15000 ? database->FindPluginByName(name) : database->FindPluginById(identifier);
    fPlugins.push_back({name, plugin});
  }
}

void VDBLanguageRoot_compiled::NoteDamagedMethodCode(sLONG identifier) {
  std::lock_guard<std::mutex> guard(fDamagedLock);
  if (std::find(fDamagedReported.begin(), fDamagedReported.end(), identifier) != fDamagedReported.end()) return;
  fDamagedReported.push_back(identifier);
  nexa::VString name;
  IQzLanguageDatabase* source = fCodeDatabase->GetLanguageDatabase();
  if (!source || !source->GetMethodName(identifier, name)) name = nexa::VString(std::to_string(identifier).c_str());
  std::fprintf(stderr, "qzdeskrun: the compiled code of method \"%s\" is damaged: the method runs interpreted\n",
               name.ToUTF8().c_str());
}

bool VDBLanguageRoot_compiled::ReadCurrentMethodSignature(sLONG identifier, CompiledMethodSignature* out) {
  ICompiledCodeDatabase* database = GetCodeDatabase();
  std::vector<uint8_t> code;
  if (!database || !GetHeader() || database->ReadResource(kCompiledMethodType, identifier, 1, code) != 0) return false;
  uint32_t sourceSum = 0;
  const bool checked = (GetHeader()->flags & kHeaderCheckedCodeFlag) != 0;
  if (!ReadCompiledMethodSignature(code.data(), code.size(), out) ||
      (checked && !CheckCompiledCodeSum(code.data(), code.size(), &sourceSum))) {
    NoteDamagedMethodCode(identifier);
    return false;
  }
  return !checked || IsSourceSum(identifier, sourceSum);
}

bool VDBLanguageRoot_compiled::IsSourceSum(sLONG identifier, uint32_t sum) {
  std::vector<uint8_t> source;
  if (fCodeDatabase->ReadResource(nexa::MakeOsType('C', 'C', 'Q', 'z'), identifier, 0, source) != 0) return false;
  return CompiledCodeSum(source.data(), source.size()) == sum;
}

nexa::uLONG8 VDBLanguageRoot_compiled::CheckCodeEpoch() {
  IQzLanguageDatabase* source = fCodeDatabase->GetLanguageDatabase();
  nexa::uLONG8 epoch = source ? source->GetCodeEpoch() : 0;
  if (!fHeader || fLinkedEpoch.load(std::memory_order_acquire) == epoch) return epoch;
  // Under the linker's lock, so that no link of the old code lands after the slots went back;
  // the epoch is published once they have, so that who sees it sees the stubs.
  nexa::StCriticalSectionLocker locker(GetCompiledLinkLock());
  if (fLinkedEpoch.load(std::memory_order_relaxed) == epoch) return epoch;
  for (uLONG k = 0; k < fHeader->methodCount; ++k) {
    CompiledCodeAddress* slot = &fHeader->entryTable[fHeader->serviceCount + k];
    if (__atomic_load_n(slot, __ATOMIC_RELAXED) != ToCodeAddress(&RemoteMethodStub))
      __atomic_store_n(slot, ToCodeAddress(&LazyLinkStub), __ATOMIC_RELEASE);
  }
  fLinkedEpoch.store(epoch, std::memory_order_release);
  return epoch;
}

VDBLanguageContext* VDBLanguageRoot_compiled::NewContext(VDBBaseContext* baseContext, VDBLanguageContext* parentContext) {
  if (!fHeader) return nullptr;
  Handle area = NewHandleFilled(fHeader->processAreaSize, 0);
  if (!area) return nullptr;
  LockHandle(area);
  auto* frame = reinterpret_cast<CompiledProcessFrame*>(*area + fHeader->processFrameOffset);
  frame->abort = 0;
  frame->rangeChecking = IsRangeCheckedFormat(fHeader->codeFormat) ? 1 : 0;
  VDBLanguageContext* optionHolder =
      parentContext ? (parentContext->GetHostContext() ? parentContext->GetHostContext() : parentContext) : nullptr;
  frame->processOption = optionHolder ? optionHolder->GetProcessOption() : 1;
  frame->stackThreshold = kStackThreshold;
  frame->componentFrames = nullptr;
  frame->header = fHeader;
  InitCompiledVariableCells(fProcessTable, reinterpret_cast<char*>(frame));
  return new VDBLanguageContext_compiled(this, baseContext, parentContext, area, frame);
}

void VDBLanguageRoot_compiled::LinkContext(VDBLanguageContext_compiled* context) {
  context->fNext = fFirstContext;
  context->fPrevious = nullptr;
  if (fFirstContext) fFirstContext->fPrevious = context;
  fFirstContext = context;
}

void VDBLanguageRoot_compiled::UnlinkContext(VDBLanguageContext_compiled* context) {
  if (context->fPrevious)
    context->fPrevious->fNext = context->fNext;
  else if (fFirstContext == context)
    fFirstContext = context->fNext;
  if (context->fNext) context->fNext->fPrevious = context->fPrevious;
  context->fNext = context->fPrevious = nullptr;
}

ValueCell* VDBLanguageRoot_compiled::ResolveVariable(sLONG scope, const uint8_t* name, CompiledProcessFrame* frame) const {
  if (!fHeader || !name) return nullptr;
  if (scope == kScopeInterprocess) {
    const uint8_t* entry = FindCompiledVariable(fInterprocessTable, name);
    return entry ? VariableCell(entry, reinterpret_cast<char*>(fHeader)) : nullptr;
  }
  if (scope == kScopeProcess && frame) {
    const uint8_t* entry = FindCompiledVariable(fProcessTable, name);
    return entry ? VariableCell(entry, reinterpret_cast<char*>(frame)) : nullptr;
  }
  return nullptr;
}

const uint8_t* VDBLanguageRoot_compiled::FindVariableByAddress(const ValueCell* address, CompiledProcessFrame* frame,
                                                               sLONG* scope, bool allProcesses) const {
  if (!fHeader || !address) return nullptr;
  if (const uint8_t* entry = FindCompiledVariableByCell(fInterprocessTable, reinterpret_cast<char*>(fHeader), address)) {
    if (scope) *scope = kScopeInterprocess;
    return entry;
  }
  auto inFrame = [&](CompiledProcessFrame* f) -> const uint8_t* {
    return f ? FindCompiledVariableByCell(fProcessTable, reinterpret_cast<char*>(f), address) : nullptr;
  };
  const uint8_t* entry = inFrame(frame);
  for (VDBLanguageContext_compiled* c = fFirstContext; !entry && allProcesses && c; c = c->fNext) entry = inFrame(c->GetFrame());
  if (entry && scope) *scope = kScopeProcess;
  return entry;
}

bool VDBLanguageRoot_compiled::VariableNameOf(sLONG scope, const uint8_t* designation, CompiledProcessFrame* frame,
                                              uint8_t* name) const {
  if (!IsAddressForm(designation)) {
    std::memcpy(name, designation, size_t(std::min<uint8_t>(designation[0], 31)) + 1);
    name[0] = std::min<uint8_t>(designation[0], 31);
    return true;
  }
  if (!frame || !frame->context) return false;
  VariableReference reference;
  std::memset(&reference, 0, sizeof reference);
  reference.isVariable = 1;
  reference.scope = uint8_t(scope);
  std::memcpy(reference.u.variable.name, designation, size_t(std::min<uint8_t>(designation[0], 31)) + 1);
  reference.u.variable.name[0] = std::min<uint8_t>(designation[0], 31);
  ValueCell* cell = frame->context->ResolveDesignation(&reference);
  const uint8_t* entry = cell ? FindVariableByAddress(cell, frame, nullptr, true) : nullptr;
  if (!entry) return false;
  std::memcpy(name, VariableEntryName(entry), size_t(VariableEntryName(entry)[0]) + 1);
  return true;
}

bool VDBLanguageRoot_compiled::CopyVariableCell(const ValueCell* cell, ValueCell* out, bool* flag, uLONG* stamp) const {
  if (!cell) return false;
  if (out) std::memcpy(out, cell, sizeof *out);
  bool prefixed = HasStampPrefix(cell);
  if (flag) *flag = prefixed && (GetCellFlags(cell) & kVariableFlagBit) != 0;
  if (stamp) *stamp = prefixed ? GetCellStamp(cell) : 0;
  return true;
}

namespace {

bool SameValue(const ValueCell* a, const ValueCell* b) {
  if (a->type != b->type) return false;
  switch (a->type) {
    case VT_REAL:
      return a->u.real == b->u.real;
    case VT_DATE:
      return a->u.date.day == b->u.date.day && a->u.date.month == b->u.date.month && a->u.date.year == b->u.date.year;
    case VT_BOOLEAN:
      return (a->u.boolean != 0) == (b->u.boolean != 0);
    case VT_LONGINT:
    case VT_TIME:
      return a->u.longint == b->u.longint;
    case VT_LONG8:
      return a->u.long8 == b->u.long8;
    case VT_STRING:
      return std::memcmp(a->u.string, b->u.string, size_t(a->u.string[0]) + 1) == 0;
    case VT_FIXED_STRING:
      return std::memcmp(a->u.fixedString.string, b->u.fixedString.string, size_t(a->u.fixedString.string[0]) + 1) == 0;
    default:
      return false;
  }
}

// Makes the array that a pending cell announces.
sWORD MakePendingArray(ValueCell* cell) {
  uint8_t stored = 0;
  nexa::sWORD parameter = 0;
  if (!GetPendingArray(cell, &stored, &parameter)) return 0;
  sLONG count = parameter > 0 ? parameter - 1 : 0;
  uint8_t kind = stored & 0x7F;
  constexpr sLONG kStringWidth = 255;
  if (stored & 0x80) {
    sWORD err = NewTwoDimArrayCell(cell, kind, kStringWidth);
    return err != 0 || count == 0 ? err : InsertArrayElements(cell, 1, count);
  }
  return NewArrayCell(cell, kind, kStringWidth, count);
}

}  // namespace

sLONG VDBLanguageRoot_compiled::SetVariableValue(ValueCell* cell, ValueCell* value, sLONG options, const bool* flag,
                                                 const uLONG* stamp) const {
  if (!cell) return -1;
  if (!value) {
    StoreVariableValue(cell, nullptr, true, flag, stamp);
    return 0;
  }
  // An array changed where the variable holds it (a data source borrows the cell's own array and
  // commits it): its storage stays, its count and the rest of its payload are the value's, and the
  // stamp says it changed. Copying it over itself would free the storage both name. So with a
  // BLOB a command grew or shrank in the cell's own block.
  if (value->type == cell->type &&
      ((IsArrayValueType(cell->type) && value->u.array.block && value->u.array.block == cell->u.array.block) ||
       (cell->type == VT_BLOB && value->u.blob.block && value->u.blob.block == cell->u.blob.block))) {
    std::memcpy(&cell->u, &value->u, sizeof cell->u);
    StoreVariableValue(cell, nullptr, true, flag, stamp);
    if (options & kAssignTake) value->type = VT_UNDEFINED;
    return 0;
  }
  uint8_t marker = cell->marker;
  if (sWORD err = MakePendingArray(cell); err != 0) return err;
  cell->marker = marker;
  ValueCell copy;
  std::memset(&copy, 0, sizeof copy);
  if (!CopyValueCell(cell, &copy)) return kErrOutOfMemory;
  sWORD err = AssignValueCell(&copy, value, HoldsNoKind(cell), options & (kAssignTake | kAssignConvert | kAssignBooleanNumbers));
  if (err == 0) StoreVariableValue(cell, &copy, (options & kAssignNewStamp) != 0, flag, stamp);
  ClearValueCell(&copy);
  return err;
}

void VDBLanguageRoot_compiled::StoreVariableValue(ValueCell* cell, ValueCell* value, bool alwaysAdvance,
                                                  const bool* flag, const uLONG* stamp) const {
  if (HasStampPrefix(cell)) {
    uWORD flags = GetCellFlags(cell);
    bool flagChanged = flag && *flag != ((flags & kVariableFlagBit) != 0);
    if (flagChanged) SetCellFlags(cell, uWORD(*flag ? (flags | kVariableFlagBit) : (flags & ~kVariableFlagBit)));
    if (stamp)
      SetCellStamp(cell, *stamp);
    else if (flagChanged || alwaysAdvance || (value && !SameValue(cell, value)))
      AdvanceCellStamp(cell);
  }
  if (!value || value->type == VT_UNDEFINED) return;
  if (IsArrayValueType(cell->type) || IsArrayValueType(value->type) || cell->type == value->type || HoldsNoKind(cell)) {
    // The value's storage moves into the cell; the caller's cell keeps nothing.
    uint8_t marker = cell->marker;
    DisposeValueCellContent(cell);
    std::memcpy(cell, value, sizeof *cell);
    cell->marker = marker;
    std::memset(&value->u, 0, sizeof value->u);
    value->type = VT_UNDEFINED;
  }
}
