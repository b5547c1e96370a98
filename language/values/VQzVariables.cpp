#include "language/values/VQzVariables.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "language/values/ArrayCells.h"
#include "language/values/QzLanguageHooks.h"
#include "language/values/ValueCellStream.h"
#include "language/values/ValueConversions.h"
#include "legacy/compat/MacCharset.h"
#include "platform/fundus/VCollator.h"
#include "platform/fundus/VErrorBase.h"
#include "platform/fundus/VIntlMgr.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VString.h"
#include "platform/fundus/VTask.h"
#include "runtime/QzErrorReporting.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::uLONG;
using nexa::VString;

namespace {

constexpr sLONG kNameCapacity = 32;  // length byte and 31 characters
constexpr sLONG kFirstIndexCapacity = 8;
constexpr sLONG kIndexGrowth = 64;
// Spare record blocks a table keeps, and the largest kept.
constexpr size_t kKeptSpareRecords = 16;
constexpr sLONG kLargestSpareRecord = 128;
// Items of string list 91 that say what failed.
constexpr sLONG kCreateFailureItem = 53;
constexpr sLONG kResizeFailureItem = 54;

std::string NameKey(const uint8_t* cutName) { return std::string(reinterpret_cast<const char*>(cutName), cutName[0] + 1u); }

VString NameText(const uint8_t* name) {
  VString text;
  if (!MacStringToVString(name + 1, name[0], text)) text.Clear();
  return text;
}

const nexa::VCollator* CollatorOr(const nexa::VCollator* collator) {
  if (collator) return collator;
  nexa::VIntlMgr* mgr = nexa::VIntlMgr::GetCurrentMgr();
  return mgr ? mgr->GetCollator() : nullptr;
}

nexa::CompareResult CompareNames(const nexa::VCollator* collator, const VString& a, const VString& b) {
  if (collator) return collator->CompareString(a, b, true);
  return a.View() < b.View() ? nexa::CR_SMALLER : a.View() == b.View() ? nexa::CR_EQUAL : nexa::CR_BIGGER;
}

VariableRecord* RecordOf(Handle record) { return reinterpret_cast<VariableRecord*>(*record); }

void ReportMemoryFailure(sLONG item) {
  sWORD err = GetLastMemoryError();
  ReportIndexedLanguageError(GetCurrentCalcblock(), item, err != 0 ? err : sWORD(vuzorere::memFullErr));
}

// Bytes of the value's payload that a record must hold for that kind.
sLONG PayloadSize(const ValueCell* cell) {
  switch (cell->type) {
    case VT_STRING:
      return sizeof(cell->u.string);
    case VT_FIXED_STRING:
      return sLONG(offsetof(FixedStringPayload, string)) + cell->u.fixedString.declaredLength + 1;
    case VT_REAL:
    case VT_LONG8:
      return 8;
    case VT_BLOB:
      return sizeof(BlobPayload);
    case VT_TEXT:
      return sizeof(LegacyTextPayload);
    case VT_DATE:
      return sizeof(DateRecord);
    case VT_PICTURE_OLD:
    case VT_LONGINT:
    case VT_PICTURE:
    case VT_TIME:
    case VT_UNTYPED:
    case VT_POINTER:
    case VT_OBJECT:
      return sizeof(void*);
    case VT_BOOLEAN:
    case VT_INTEGER:
      return 2;
    case VT_UNITEXT:
      return sizeof(TextPayload);
    default:
      return IsArrayValueType(cell->type) ? sLONG(sizeof(ArrayPayload)) : 0;
  }
}

// Names compare under the collator ignoring case but not diacritics, which the collation key
// of that strength orders byte for byte the same. The same few names come back at every call
// and in every process: each thread keeps the keys it made under its last collator.
struct NameKeys {
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const { return std::hash<std::string_view>()(key); }
  };
  ~NameKeys() {
    if (collator) collator->Release();
  }
  const nexa::VCollator* collator = nullptr;  // retained
  std::unordered_map<std::string, std::string, Hash, std::equal_to<>> keys;  // by length byte and characters
  std::vector<uint8_t> buffer;
};
constexpr size_t kKeptNameKeys = 2048;

bool NameKeyOf(const nexa::VCollator* collator, const uint8_t* cutName, std::string& out) {
  thread_local NameKeys tKeys;
  if (tKeys.collator != collator) {
    tKeys.keys.clear();
    collator->Retain();
    if (tKeys.collator) tKeys.collator->Release();
    tKeys.collator = collator;
  }
  std::string_view name(reinterpret_cast<const char*>(cutName), cutName[0] + 1u);
  if (auto it = tKeys.keys.find(name); it != tKeys.keys.end()) {
    out = it->second;
    return true;
  }
  VString text = NameText(cutName);
  if (!collator->GetSortKey(text.GetCPointer(), text.GetLength(), nexa::COLLATOR_DIACRITICS, tKeys.buffer)) return false;
  out.assign(reinterpret_cast<const char*>(tKeys.buffer.data()), tKeys.buffer.size());
  if (tKeys.keys.size() >= kKeptNameKeys) tKeys.keys.clear();
  tKeys.keys.emplace(std::string(name), out);
  return true;
}

// The key of the name last sought on this thread: its creation follows, mostly.
struct SoughtKey {
  const nexa::VCollator* collator = nullptr;
  uint8_t name[kNameCapacity] = {0};
  std::string key;
  bool made = false;
  // The table the name was missing from, its names stamp then and the position found.
  const VQzVariables* missedIn = nullptr;
  uint64_t missedStamp = 0;
  sLONG missedAt = 0;
};
thread_local SoughtKey tSought;

// Stamps of the tables' names, from every thread.
std::atomic<uint64_t> gNamesStamps{0};
uint64_t NewNamesStamp() { return gNamesStamps.fetch_add(1, std::memory_order_relaxed) + 1; }

int ComparePStrings(const uint8_t* a, const uint8_t* b) {
  sLONG n = a[0] < b[0] ? a[0] : b[0];
  int c = std::memcmp(a + 1, b + 1, size_t(n));
  return c != 0 ? c : int(a[0]) - int(b[0]);
}

// Handing over moves the contents out of the caller's cell at once into `taken`, so that whatever
// path follows, the caller is left with nothing to release: the cell to go on with.
ValueCell* TakenOver(ValueCell* cell, ValueCell* taken) {
  CopyValueCellRaw(cell, taken);
  taken->marker = 0;
  cell->type = VT_UNDEFINED;
  return taken;
}

}  // namespace

void CutVariableName(const uint8_t* name, uint8_t* out) {
  sLONG length = name ? name[0] : 0;
  if (length > kNameCapacity - 1) length = kNameCapacity - 1;
  out[0] = uint8_t(length);
  if (length > 0) std::memcpy(out + 1, name + 1, size_t(length));
}

uLONG VariableNameHash(const uint8_t* pstring) {
  sLONG n = pstring ? pstring[0] : 0;
  if (n == 0) return 0;
  const uint8_t* chars = pstring + 1;
  uLONG h = uLONG(n);
  auto mix = [&h](uint8_t c) { h = h * 257u + c; };
  if (n <= 16) {
    for (sLONG i = 0; i < n; ++i) mix(chars[i]);
  } else {
    for (sLONG i = 0; i < 8; ++i) mix(chars[i]);
    for (sLONG i = n - 8; i < n; ++i) mix(chars[i]);
  }
  return h + (h << (n % 32));
}

sLONG VariableRecordSize(const ValueCell* cell) {
  return sLONG(offsetof(VariableRecord, value) + offsetof(ValueCell, u)) + PayloadSize(cell);
}

bool ValueCellsDiffer(const ValueCell* a, const ValueCell* b) {
  if (a->type != b->type) return true;
  switch (a->type) {
    case VT_STRING:
      return ComparePStrings(a->u.string, b->u.string) != 0;
    case VT_FIXED_STRING:
      return ComparePStrings(a->u.fixedString.string, b->u.fixedString.string) != 0;
    case VT_REAL:
      return a->u.real != b->u.real;
    case VT_DATE:
      return a->u.date.day != b->u.date.day || a->u.date.month != b->u.date.month || a->u.date.year != b->u.date.year;
    case VT_BOOLEAN:
      return a->u.boolean != b->u.boolean;
    case VT_LONGINT:
    case VT_TIME:
      return a->u.longint != b->u.longint;
    case VT_LONG8:
      return a->u.long8 != b->u.long8;
    default:
      return true;
  }
}

size_t VQzVariables::NameHash::operator()(std::string_view key) const {
  return VariableNameHash(reinterpret_cast<const uint8_t*>(key.data()));
}

VQzVariables::VQzVariables(bool unicodeMode) : fNamesStamp(NewNamesStamp()), fUnicodeMode(unicodeMode) {}

void VQzVariables::NamesChanged() { fNamesStamp = NewNamesStamp(); }

Handle VQzVariables::NewRecordBlock(sLONG size) {
  while (!fSpareRecords.empty()) {
    Handle spare = fSpareRecords.back();
    fSpareRecords.pop_back();
    if (SetHandleSizeChecked(spare, size) == 0) return spare;
    DisposeHandleChecked(spare);
  }
  return NewHandleChecked(size);
}

bool VQzVariables::MissedLately(const nexa::VCollator* collator, const uint8_t* cutName, sLONG* outPosition) const {
  if (tSought.missedIn != this || tSought.missedStamp != fNamesStamp || tSought.collator != CollatorOr(collator) ||
      std::memcmp(tSought.name, cutName, cutName[0] + 1u) != 0)
    return false;
  *outPosition = tSought.missedAt;
  return true;
}

VQzVariables::~VQzVariables() {
  for (sLONG i = 0; i < fCount; ++i) {
    Handle record = IndexEntries()[i];
    DisposeValueCellContent(&RecordOf(record)->value);
    DisposeHandleChecked(record);
  }
  DisposeHandleChecked(fIndex);
  for (Handle spare : fSpareRecords) DisposeHandleChecked(spare);
  fCache.clear();
  DropKeys();
}

void VQzVariables::DropKeys() {
  fKeys.clear();
  if (fKeysCollator) fKeysCollator->Release();
  fKeysCollator = nullptr;
}

void VQzVariables::AddKeyAt(sLONG n, const uint8_t* cutName) {
  // The name sought last is this one's when the creation follows its search; it is used once.
  bool sought = tSought.collator && std::memcmp(tSought.name, cutName, cutName[0] + 1u) == 0;
  const nexa::VCollator* soughtCollator = sought ? tSought.collator : nullptr;
  bool soughtKeyMade = sought && tSought.made;
  tSought.collator = nullptr;
  tSought.made = false;
  if (fCount == 1) {
    // A table starts over under the collator of its first search.
    DropKeys();
    fKeysCollator = soughtCollator ? soughtCollator : CollatorOr(nullptr);
    if (!fKeysCollator) return;
    fKeysCollator->Retain();
  } else if (!fKeysCollator || fKeys.size() + 1 != size_t(fCount)) {
    return;
  }
  try {
    std::string key;
    if (soughtKeyMade && soughtCollator == fKeysCollator) {
      key = std::move(tSought.key);
    } else if (!NameKeyOf(fKeysCollator, cutName, key)) {
      DropKeys();
      return;
    }
    fKeys.insert(fKeys.begin() + n, std::move(key));
  } catch (const std::bad_alloc&) {
    DropKeys();
  }
}

Handle* VQzVariables::IndexEntries() const { return fIndex ? reinterpret_cast<Handle*>(*fIndex) : nullptr; }

Handle VQzVariables::GetRecordAt(sLONG n) const { return n >= 0 && n < fCount ? IndexEntries()[n] : nullptr; }

void VQzVariables::RemoveFromIndex(sLONG n) {
  Handle* entries = IndexEntries();
  std::memmove(entries + n, entries + n + 1, size_t(fCount - n - 1) * sizeof(Handle));
  --fCount;
  NamesChanged();
  if (fKeysCollator && fKeys.size() == size_t(fCount) + 1) fKeys.erase(fKeys.begin() + n);
}

bool VQzVariables::IncomingOfTableKind(ValueCell* cell, ValueCell* incoming, sLONG& options) const {
  CopyValueCellRaw(cell, incoming);
  incoming->marker = 0;
  bool converted = false;
  if (!ConvertTextKind(incoming, (options & kSetVariableTake) != 0, &converted)) return false;
  if (converted) options |= kSetVariableTake;
  return true;
}

bool VQzVariables::ConvertTextKind(ValueCell* cell, bool releaseOld, bool* converted) const {
  return ConvertValueCellTextKind(fUnicodeMode, cell, releaseOld, converted) == 0;
}

Handle VQzVariables::FindCachedVariable(const uint8_t* name) const {
  uint8_t cut[kNameCapacity];
  CutVariableName(name, cut);
  const size_t bytes = cut[0] + 1u;
  if (!fCacheFilled) {
    Handle* entries = IndexEntries();
    for (sLONG i = 0; i < fCount; ++i)
      if (std::memcmp(RecordOf(entries[i])->name, cut, bytes) == 0) return entries[i];
    return nullptr;
  }
  auto it = fCache.find(std::string_view(reinterpret_cast<const char*>(cut), bytes));
  return it == fCache.end() ? nullptr : it->second;
}

bool VQzVariables::CacheNewRecord(Handle record) {
  if (!fCacheFilled) {
    if (fCount < kCachedFromCount) return true;
    // The table has grown past a few names: every record goes into the cache at once.
    try {
      fCache.reserve(size_t(fCount) * 2);
      for (sLONG i = 0; i < fCount; ++i) fCache.emplace(NameKey(RecordOf(IndexEntries()[i])->name), IndexEntries()[i]);
      fCacheFilled = true;
    } catch (const std::bad_alloc&) {
      fCache.clear();  // the index is searched name by name instead
    }
    return true;
  }
  try {
    return fCache.emplace(NameKey(RecordOf(record)->name), record).second;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

void VQzVariables::ForgetCachedRecords() {
  if (!fCache.empty()) fCache.clear();
  fCacheFilled = false;
}

bool VQzVariables::SearchVariableIndex(const nexa::VCollator* collator, const uint8_t* name, sLONG* outPosition) const {
  uint8_t cut[kNameCapacity];
  CutVariableName(name, cut);
  collator = CollatorOr(collator);
  tSought.collator = collator;
  std::memcpy(tSought.name, cut, cut[0] + 1u);
  tSought.made = false;
  tSought.missedIn = nullptr;
  if (fCount == 0) {
    if (outPosition) *outPosition = 0;
    return false;
  }
  sLONG lo = 0;
  sLONG hi = fCount;
  bool found = false;
  bool byKey = collator && collator == fKeysCollator && fKeys.size() == size_t(fCount);
  if (byKey) {
    try {
      tSought.made = NameKeyOf(collator, cut, tSought.key);
    } catch (const std::bad_alloc&) {
      tSought.made = false;
    }
    byKey = tSought.made;
  }
  // compare(n) orders the record at n against the sought name: below, equal or above zero.
  auto dichotomy = [&](auto compare) {
    while (lo < hi) {
      sLONG mid = (lo + hi) / 2;
      int r = compare(mid);
      if (r > 0) {
        hi = mid;
      } else if (r < 0) {
        lo = mid + 1;
      } else {
        lo = mid;
        found = true;
        break;
      }
    }
  };
  if (byKey) {
    dichotomy([&](sLONG n) { return fKeys[size_t(n)].compare(tSought.key); });
  } else {
    VString sought = NameText(cut);
    dichotomy([&](sLONG n) {
      nexa::CompareResult r = CompareNames(collator, NameText(RecordOf(IndexEntries()[n])->name), sought);
      return r == nexa::CR_BIGGER ? 1 : r == nexa::CR_SMALLER ? -1 : 0;
    });
  }
  if (outPosition) *outPosition = lo + 1;
  return found;
}

bool VQzVariables::FindVariable(const nexa::VCollator* collator, const uint8_t* name, Handle* outRecord,
                                sLONG* outPosition) const {
  *outRecord = nullptr;
  // A creation mostly follows a search that missed, often more than one for the same name.
  uint8_t cut[kNameCapacity];
  CutVariableName(name, cut);
  sLONG missedAt = 0;
  if (MissedLately(collator, cut, &missedAt)) {
    if (outPosition) *outPosition = missedAt;
    return false;
  }
  if (Handle cached = FindCachedVariable(name)) {
    *outRecord = cached;
    return true;
  }
  sLONG position = 0;
  if (SearchVariableIndex(collator, name, &position)) {
    *outRecord = IndexEntries()[position - 1];
    return true;
  }
  // Neither the exact name nor one equal under the collator: the same search answers the same
  // until a name comes or goes.
  tSought.missedIn = this;
  tSought.missedStamp = fNamesStamp;
  tSought.missedAt = position;
  if (outPosition) *outPosition = position;
  return false;
}

Handle VQzVariables::FindVariableHandle(const nexa::VCollator* collator, const uint8_t* name) const {
  Handle record = nullptr;
  FindVariable(collator, name, &record, nullptr);
  return record;
}

bool VQzVariables::LookupVariable(const nexa::VCollator* collator, const uint8_t* name, ValueCell* outCell,
                                  bool* outDeclared, bool* outVariableFlag, uLONG* outStamp) const {
  Handle record = name && name[0] ? FindVariableHandle(collator, name) : nullptr;
  if (!record) {
    if (outCell) outCell->type = VT_UNDEFINED;
    if (outDeclared) *outDeclared = false;
    if (outVariableFlag) *outVariableFlag = false;
    if (outStamp) *outStamp = 0;
    return false;
  }
  ReadVariableRecord(record, outCell, outDeclared, outVariableFlag, outStamp);
  return true;
}

void VQzVariables::ReadVariableRecord(Handle record, ValueCell* outCell, bool* outDeclared, bool* outVariableFlag,
                                      uLONG* outStamp) {
  const VariableRecord* rec = RecordOf(record);
  if (outCell) {
    CopyValueCellRaw(&rec->value, outCell);
    outCell->marker = 0;
  }
  if (outDeclared) *outDeclared = (rec->flags & kVariableDeclaredBit) != 0;
  if (outVariableFlag) *outVariableFlag = (rec->flags & kVariableFlagBit) != 0;
  if (outStamp) *outStamp = rec->stamp;
}

VariableRecord* VQzVariables::PeekVariable(const nexa::VCollator* collator, const uint8_t* name) const {
  Handle record = name && name[0] ? FindVariableHandle(collator, name) : nullptr;
  return record ? RecordOf(record) : nullptr;
}

bool VQzVariables::CreateVariable(const uint8_t* name, sLONG position, ValueCell* cell, const bool* variableFlag,
                                  const uLONG* stamp, bool declared, Handle* outRecord) {
  ValueCell undefined;
  undefined.type = VT_UNDEFINED;
  undefined.marker = 0;
  if (!cell) cell = &undefined;
  Handle record = NewRecordBlock(VariableRecordSize(cell));
  if (!record) {
    ReportMemoryFailure(kCreateFailureItem);
    return false;
  }
  if (fCount == 0) {
    sLONG size = kFirstIndexCapacity * sLONG(sizeof(Handle));
    if (!fIndex) fIndex = NewHandleChecked(size);
    bool ok = fIndex && ResizeHandleIfNeeded(fIndex, size) == 0;
    if (!ok) {
      DisposeHandleChecked(record);
      ReportMemoryFailure(kCreateFailureItem);
      return false;
    }
    position = 1;
  } else {
    sLONG capacity = sLONG(GetHandleSizeOrZero(fIndex) / sLONG(sizeof(Handle)));
    if (capacity <= fCount) {
      sLONG grown = (fCount + kIndexGrowth) / kIndexGrowth * kIndexGrowth;
      if (SetHandleSizeChecked(fIndex, sLONG(grown * sizeof(Handle))) != 0) {
        DisposeHandleChecked(record);
        ReportMemoryFailure(kCreateFailureItem);
        return false;
      }
    }
    if (position < 1) position = 1;
    if (position > fCount + 1) position = fCount + 1;
    Handle* entries = IndexEntries();
    std::memmove(entries + position, entries + position - 1, size_t(fCount - position + 1) * sizeof(Handle));
  }
  IndexEntries()[position - 1] = record;
  ++fCount;
  NamesChanged();

  VariableRecord* rec = RecordOf(record);
  CutVariableName(name, rec->name);
  if (!CacheNewRecord(record)) {
    // Never leave a record the cache does not know in the index.
    RemoveFromIndex(position - 1);
    DisposeHandleChecked(record);
    ReportMemoryFailure(kCreateFailureItem);
    return false;
  }
  AddKeyAt(position - 1, rec->name);
  rec->flags = uint16_t((variableFlag && *variableFlag ? kVariableFlagBit : 0) | (declared ? kVariableDeclaredBit : 0));
  rec->stamp = stamp ? *stamp : 1;
  CopyValueCellRaw(cell, &rec->value);
  rec->value.marker = 0;
  if (outRecord) *outRecord = record;
  return true;
}

bool VQzVariables::UpdateVariableRecord(Handle record, ValueCell* cell, bool forceStamp, const bool* variableFlag,
                                        const uLONG* stamp) {
  VariableRecord* rec = RecordOf(record);
  bool flagChanges = variableFlag && *variableFlag != ((rec->flags & kVariableFlagBit) != 0);
  bool advance = flagChanges || forceStamp;
  if (cell) {
    if (!advance && !stamp) advance = ValueCellsDiffer(&rec->value, cell);
    uint8_t type = cell->type;
    if (type != rec->value.type || type == VT_STRING || type == VT_FIXED_STRING) {
      if (ResizeHandleIfNeeded(record, VariableRecordSize(cell)) != 0) {
        ReportMemoryFailure(kResizeFailureItem);
        return false;
      }
      rec = RecordOf(record);
    }
  }
  if (stamp) {
    rec->stamp = *stamp;
  } else if (advance) {
    ++rec->stamp;
  }
  if (flagChanges) rec->flags = uint16_t((rec->flags & ~kVariableFlagBit) | (*variableFlag ? kVariableFlagBit : 0));
  if (cell) {
    CopyValueCellRaw(cell, &rec->value);
    rec->value.marker = 0;
  }
  return true;
}

sWORD VQzVariables::SetVariable(const nexa::VCollator* collator, const uint8_t* name, ValueCell* cell, sLONG options,
                                const bool* variableFlag, const uLONG* stamp, Handle* outRecord) {
  Handle record = nullptr;
  sLONG position = 0;
  if (outRecord) *outRecord = nullptr;
  bool found = FindVariable(collator, name, &record, &position);
  if (found) {
    if (outRecord) *outRecord = record;
    return SetRecordValue(record, cell, options, variableFlag, stamp);
  }
  if (!cell) return kErrNoTarget;
  ValueCell taken;
  if (options & kSetVariableTake) cell = TakenOver(cell, &taken);
  ValueCell incoming;
  if (!IncomingOfTableKind(cell, &incoming, options)) return kErrOutOfMemory;
  ValueCell stored;
  stored.marker = 0;
  if (options & kSetVariableTake) {
    CopyValueCellRaw(&incoming, &stored);
  } else {
    stored.type = VT_UNDEFINED;
    if (!CopyValueCell(cell, &stored)) return kErrOutOfMemory;
  }
  if (!CreateVariable(name, position, &stored, variableFlag, stamp, false, outRecord)) {
    ClearValueCell(&stored);
    return kErrOutOfMemory;
  }
  return 0;
}

sWORD VQzVariables::SetRecordValue(Handle record, ValueCell* cell, sLONG options, const bool* variableFlag,
                                   const uLONG* stamp) {
  bool newStamp = (options & kSetVariableNewStamp) != 0;
  if (!cell) return UpdateVariableRecord(record, nullptr, newStamp, variableFlag, stamp) ? sWORD(0) : sWORD(kErrOutOfMemory);
  // A number replacing a number of the same kind, the most frequent assignment of running code,
  // goes straight into the record: no conversion can apply and nothing is held.
  if (!variableFlag && !stamp && cell->type == RecordOf(record)->value.type &&
      (cell->type == VT_REAL || cell->type == VT_LONGINT || cell->type == VT_LONG8 || cell->type == VT_BOOLEAN ||
       cell->type == VT_TIME)) {
    VariableRecord* rec = RecordOf(record);
    if (newStamp || ValueCellsDiffer(&rec->value, cell)) ++rec->stamp;
    CopyValueCellRaw(cell, &rec->value);
    rec->value.marker = 0;
    if (options & kSetVariableTake) cell->type = VT_UNDEFINED;
    return 0;
  }
  // A Unicode text handed over to an undeclared variable holding one replaces it as it is: the
  // table's kind of text is that one, and the old text only has to be let go.
  if (!variableFlag && !stamp && (options & kSetVariableTake) && fUnicodeMode && cell->type == VT_UNITEXT &&
      RecordOf(record)->value.type == VT_UNITEXT && !(RecordOf(record)->flags & kVariableDeclaredBit)) {
    VariableRecord* rec = RecordOf(record);
    if (newStamp || ValueCellsDiffer(&rec->value, cell)) ++rec->stamp;
    ReleaseTextPayload(&rec->value.u.unitext);
    rec->value.u.unitext = cell->u.unitext;
    cell->type = VT_UNDEFINED;
    return 0;
  }
  ValueCell taken;
  if (options & kSetVariableTake) cell = TakenOver(cell, &taken);
  VariableRecord* rec = RecordOf(record);
  ValueCell stored;
  CopyValueCellRaw(&rec->value, &stored);
  stored.marker = 0;
  sWORD result;
  if (rec->flags & kVariableDeclaredBit) {
    // The declared kind stays: the value is converted into it when the options allow.
    result = AssignValueCell(&stored, cell, false, options);
  } else {
    ValueCell incoming;
    if (!IncomingOfTableKind(cell, &incoming, options)) return kErrOutOfMemory;
    result = AssignValueCell(&stored, &incoming, true, options);
  }
  if (!UpdateVariableRecord(record, &stored, newStamp, variableFlag, stamp) && result == 0) {
    // A change of kind has released the old contents: the record must not keep them. The new
    // contents go too.
    rec = RecordOf(record);
    if (rec->value.type != stored.type) rec->value.type = VT_UNDEFINED;
    ClearValueCell(&stored);
    return kErrOutOfMemory;
  }
  return result;
}

sWORD VQzVariables::StoreVariable(const nexa::VCollator* collator, const uint8_t* name, ValueCell* cell,
                                  const bool* variableFlag, const uLONG* stamp) {
  ValueCell stored;
  if (cell) {
    CopyValueCellRaw(cell, &stored);
  } else {
    stored.type = VT_UNDEFINED;
  }
  stored.marker = 0;
  bool converted = false;
  if (!ConvertTextKind(&stored, true, &converted)) return kErrOutOfMemory;
  Handle record = nullptr;
  sLONG position = 0;
  bool ok = FindVariable(collator, name, &record, &position)
                ? UpdateVariableRecord(record, &stored, true, variableFlag, stamp)
                : CreateVariable(name, position, &stored, variableFlag, stamp, false);
  if (!ok) {
    ClearValueCell(&stored);
    return kErrOutOfMemory;
  }
  return 0;
}

sWORD VQzVariables::StoreRecordValue(Handle record, ValueCell* cell) {
  ValueCell stored;
  CopyValueCellRaw(cell, &stored);
  stored.marker = 0;
  bool converted = false;
  if (!ConvertTextKind(&stored, true, &converted)) return kErrOutOfMemory;
  if (!UpdateVariableRecord(record, &stored, true, nullptr, nullptr)) {
    ClearValueCell(&stored);
    return kErrOutOfMemory;
  }
  return 0;
}

sWORD VQzVariables::DeclareVariable(const nexa::VCollator* collator, const uint8_t* name, uint8_t type,
                                    sLONG declaredLength) {
  if (IsArrayValueType(type)) return kErrBadCount;
  if (fUnicodeMode ? (type == VT_STRING || type == VT_TEXT || type == VT_FIXED_STRING) : type == VT_UNITEXT) {
    return kErrBadCount;
  }
  Handle record = nullptr;
  sLONG position = 0;
  if (!FindVariable(collator, name, &record, &position)) {
    ValueCell cell;
    cell.marker = 0;
    InitValueCell(type, declaredLength, &cell);
    if (!CreateVariable(name, position, &cell, nullptr, nullptr, true)) {
      ClearValueCell(&cell);
      return kErrOutOfMemory;
    }
    return 0;
  }
  VariableRecord* rec = RecordOf(record);
  rec->flags |= kVariableDeclaredBit;
  if (rec->value.type == type &&
      (type != VT_FIXED_STRING || rec->value.u.fixedString.declaredLength == sWORD(declaredLength))) {
    return 0;
  }
  ValueCell old;
  CopyValueCellRaw(&rec->value, &old);
  ValueCell cell;
  cell.marker = 0;
  if (!ConvertValueCellToType(&old, &cell, type, declaredLength, kAssignConvert)) InitValueCell(type, declaredLength, &cell);
  if (!UpdateVariableRecord(record, &cell, true, nullptr, nullptr)) {
    // The record keeps its old value; nothing it holds was freed.
    ClearValueCell(&cell);
    return kErrOutOfMemory;
  }
  DisposeValueCellContent(&old);
  return 0;
}

bool VQzVariables::MarkVariableDeclared(const nexa::VCollator* collator, const uint8_t* name) {
  VariableRecord* rec = PeekVariable(collator, name);
  if (!rec) return false;
  rec->flags |= kVariableDeclaredBit;
  return true;
}

void VQzVariables::RemoveAllVariables() {
  for (sLONG i = 0; i < fCount; ++i) {
    Handle record = IndexEntries()[i];
    DisposeValueCellContent(&RecordOf(record)->value);
    if (fSpareRecords.size() < kKeptSpareRecords && GetHandleSizeOrZero(record) <= kLargestSpareRecord) {
      try {
        fSpareRecords.push_back(record);
        continue;
      } catch (const std::bad_alloc&) {
      }
    }
    DisposeHandleChecked(record);
  }
  fCount = 0;
  NamesChanged();
  fKeys.clear();
  // Clearing an empty map still wipes its buckets: a call without locals skips it.
  ForgetCachedRecords();
  ++fGeneration;
}

bool VQzVariables::HoldsNumbersAndTextsOnly() const {
  for (sLONG i = 0; i < fCount; ++i) {
    uint8_t type = RecordOf(IndexEntries()[i])->value.type;
    if (type != VT_LONGINT && type != VT_REAL && type != VT_TEXT && type != VT_UNITEXT) return false;
  }
  return true;
}

bool VQzVariables::CopyVariablesFrom(const VQzVariables& other) {
  if (fCount != 0 || other.fUnicodeMode != fUnicodeMode || other.fCount == 0) return false;
  if (!other.HoldsNumbersAndTextsOnly()) return false;
  sLONG size = std::max<sLONG>(kFirstIndexCapacity, other.fCount) * sLONG(sizeof(Handle));
  if (!fIndex) fIndex = NewHandleChecked(size);
  if (!fIndex || ResizeHandleIfNeeded(fIndex, size) != 0) return false;
  bool failed = false;
  try {
    for (sLONG i = 0; i < other.fCount; ++i) {
      const VariableRecord* from = RecordOf(other.IndexEntries()[i]);
      Handle record = NewHandleChecked(VariableRecordSize(&from->value));
      if (!record) break;
      VariableRecord* rec = RecordOf(record);
      std::memcpy(rec->name, from->name, sizeof(rec->name));
      rec->flags = from->flags;
      rec->stamp = from->stamp;
      ValueCell value;
      value.type = VT_UNDEFINED;  // a deep copy: the record owns what it holds
      value.marker = 0;
      if (!CopyValueCell(&from->value, &value)) {
        DisposeHandleChecked(record);
        break;
      }
      CopyValueCellRaw(&value, &rec->value);  // the record holds the value's payload only
      rec->value.marker = 0;
      IndexEntries()[fCount++] = record;
      NamesChanged();
      if (!CacheNewRecord(record)) break;
    }
    if (fCount == other.fCount && other.fKeysCollator && other.fKeys.size() == size_t(other.fCount)) {
      fKeys = other.fKeys;
      fKeysCollator = other.fKeysCollator;
      fKeysCollator->Retain();
    }
  } catch (const std::bad_alloc&) {
    failed = true;
  }
  if (!failed && fCount == other.fCount) return true;
  RemoveAllVariables();
  DropKeys();
  return false;
}

bool VQzVariables::HasTheShapeOf(const VQzVariables& other) const {
  if (fCount != other.fCount || fUnicodeMode != other.fUnicodeMode) return false;
  for (sLONG i = 0; i < fCount; ++i) {
    const VariableRecord* mine = RecordOf(IndexEntries()[i]);
    const VariableRecord* theirs = RecordOf(other.IndexEntries()[i]);
    if (mine->value.type != theirs->value.type || std::memcmp(mine->name, theirs->name, mine->name[0] + 1u) != 0)
      return false;
  }
  return true;
}

namespace {

bool IsEmptyText(const ValueCell& cell) {
  if (cell.type == VT_UNITEXT) return cell.u.unitext.length == 0 && !cell.u.unitext.buffer;
  if (cell.type == VT_TEXT) return !cell.u.text.block;
  return false;
}

}  // namespace

bool VQzVariables::ResetToCopyOf(const VQzVariables& other) {
  if (!HasTheShapeOf(other) || !other.HoldsNumbersAndTextsOnly()) {
    RemoveAllVariables();
    DropKeys();
    return CopyVariablesFrom(other);
  }
  for (sLONG i = 0; i < fCount; ++i) {
    VariableRecord* rec = RecordOf(IndexEntries()[i]);
    const VariableRecord* from = RecordOf(other.IndexEntries()[i]);
    rec->flags = from->flags;
    rec->stamp = from->stamp;
    // An empty text stays as it is (an empty text holds nothing): the common case makes nothing.
    if (IsEmptyText(rec->value) && IsEmptyText(from->value)) continue;
    ValueCell value;
    value.type = VT_UNDEFINED;
    value.marker = 0;
    if (!CopyValueCell(&from->value, &value)) {
      RemoveAllVariables();
      DropKeys();
      return false;
    }
    DisposeValueCellContent(&rec->value);
    CopyValueCellRaw(&value, &rec->value);
    rec->value.marker = 0;
  }
  ++fGeneration;
  return true;
}

void VQzVariables::ClearVariablesByPrefix(const nexa::VCollator* collator, const VString& prefix) {
  collator = CollatorOr(collator);
  sLONG prefixLength = prefix.GetLength();
  sLONG i = 0;
  while (i < fCount) {
    Handle record = IndexEntries()[i];
    VariableRecord* rec = RecordOf(record);
    VString name = NameText(rec->name);
    bool matches = name.GetLength() >= prefixLength &&
                   CompareNames(collator, name.GetSubString(1, prefixLength), prefix) == nexa::CR_EQUAL;
    if (!matches) {
      ++i;
      continue;
    }
    if (fCacheFilled) fCache.erase(NameKey(rec->name));
    ClearValueCell(&rec->value);
    DisposeHandleChecked(record);
    RemoveFromIndex(i);
    ++fGeneration;
  }
}

nexa::VError VQzVariables::WriteChangedVariables(nexa::VStream* stream, const VDBLanguageContext* context) const {
  if (!fIndex) {
    stream->PutLong(0);
    return stream->PutLong(0);
  }
  nexa::VPtrStream block;
  block.SetNeedSwap(stream->NeedSwap());
  block.OpenWriting();
  sLONG count = 0;
  nexa::VError err = nexa::VE_OK;
  for (sLONG i = 0; i < fCount && err == nexa::VE_OK; ++i) {
    const VariableRecord* rec = RecordOf(IndexEntries()[i]);
    if (rec->stamp <= 1) continue;
    ++count;
    err = block.PutData(rec->name, nexa::VSize(rec->name[0]) + 1);
    if (err == nexa::VE_OK) err = WriteValueCellToStream(&block, &rec->value, context);
  }
  if (block.CloseWriting() != nexa::VE_OK) {
    constexpr nexa::VError kCloseFailure = nexa::MakeVError(nexa::kCOMPONENT_NEXA, 100);
    nexa::VTask::GetCurrent()->PushRetainedError(new nexa::VErrorBase(kCloseFailure));
    return kCloseFailure;
  }
  stream->PutLong(count);
  stream->PutLong(sLONG(block.GetDataSize()));
  nexa::VError written = stream->PutData(block.GetDataPtr(), block.GetDataSize());
  return err != nexa::VE_OK ? err : written;
}
