#include "resources/VTipsManager.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "app/base/VQzLocalizationManager.h"
#include "design/specs/VTipRef.h"
#include "legacy/compat/MacCharset.h"
#include "resources/CPseudoResManager.h"
#include "resources/VQzUserLockManager.h"
#include "resources/VResourceChain.h"
#include "runtime/QzStringLists.h"

using namespace nexa;

namespace {

sWORD EntryNumber(const std::vector<uBYTE>& table, sLONG offset) {
  sWORD number = 0;
  std::memcpy(&number, table.data() + offset + 16, 2);
  return number;
}

VString EntryName(const std::vector<uBYTE>& table, sLONG offset) {
  const sLONG length = std::min<sLONG>(table[size_t(offset)], kTipNameMax);
  VString name;
  MacStringToVString(table.data() + offset + 1, length, name);
  return name;
}

sLONG EntryCount(const std::vector<uBYTE>& table) { return sLONG(table.size()) / kTipEntrySize; }

VQzUserLockManager* GetUserLockManagerOf(VQzDatabase* database) {
  return database ? GetUserLockManager(database) : nullptr;
}

void FillFromTable(const std::vector<uBYTE>& table, std::vector<VString>& names, std::vector<sLONG>& numbers) {
  const sLONG count = EntryCount(table);
  names.assign(size_t(count), VString());
  numbers.assign(size_t(count), 0);
  for (sLONG i = 0; i < count; ++i) {
    names[size_t(i)] = EntryName(table, i * kTipEntrySize);
    numbers[size_t(i)] = EntryNumber(table, i * kTipEntrySize);
  }
}

bool NameOfNumber(const std::vector<uBYTE>& table, sLONG tipNumber, VString& out) {
  for (sLONG i = 0; i < EntryCount(table); ++i)
    if (EntryNumber(table, i * kTipEntrySize) == tipNumber) {
      out = EntryName(table, i * kTipEntrySize);
      return true;
    }
  return false;
}

// Releases the lock taken for one write.
struct StTipsLock {
  VQzUserLock* lock = nullptr;
  ~StTipsLock() {
    if (lock) lock->Release();
  }
};

}  // namespace

// --- base ---------------------------------------------------------------------------------------

void VTipsManager::DebugDump(VString& out) const {
  out = VString("tips manager, stamp ");
  out.AppendLong(fStamp);
}

bool VTipsManager::CheckIntegrity(bool, std::vector<VTipIntegrityRecord>& outDuplicates) {
  outDuplicates.clear();
  return true;
}

sLONG VTipsManager::CountTips(bool) { return 0; }

bool VTipsManager::GetTipText(sLONG, VString& outText, bool) {
  outText.Clear();
  return false;
}

bool VTipsManager::GetTipName(sLONG, VString& outName) {
  outName.Clear();
  return false;
}

void VTipsManager::FillTipLists(std::vector<VString>&, std::vector<sLONG>&) {}

bool VTipsManager::GetTipReference(const VTipRef& tip, VString& outText) {
  outText.Clear();
  if (tip.IsEmpty()) return false;
  if (tip.id == -1) {
    outText = tip.text;
  } else if (tip.firstReference != 0 || tip.secondReference != 0) {
    outText = VString(":");
    outText.AppendLong(tip.firstReference);
    outText.AppendString(VString(","));
    outText.AppendLong(tip.secondReference);
  } else if (tip.text.IsEmpty() && tip.id != 0) {
    GetTipName(tip.id, outText);
  } else {
    outText = tip.text;
  }
  return !outText.IsEmpty();
}

bool VTipsManager::ResolveTipText(const VTipRef& tip, VString& outText, void* languageContext) {
  VRefPtr<VQzLocalizationManager> localization =
      VRefPtr<VQzLocalizationManager>::Adopt(VQzLocalizationManager::GetApplicationManager());
  auto localize = [&](const VString& text, void* context) {
    VString resolved;
    if (localization && localization->ResolveLocalizedText(text, nullptr, context, resolved)) return resolved;
    return text;
  };
  outText.Clear();
  if (tip.id == -1) {
    outText = localize(tip.text, nullptr);
    return !outText.IsEmpty();
  }
  GetTipReference(tip, outText);
  if (outText.IsEmpty() || outText[0] != u':') GetTipText(tip.id, outText, true);
  if (!outText.IsEmpty() && outText[0] != 0) outText = localize(outText, languageContext);
  return !outText.IsEmpty();
}

bool VTipsManager::GetTipTextAsMacString(sLONG tipNumber, uBYTE* buffer, sLONG capacity, bool flag) {
  VString text;
  const bool found = GetTipText(tipNumber, text, flag);
  if (buffer && capacity > 0) VStringToMacString(text, buffer, capacity);
  return found;
}

// --- pseudo-resources ---------------------------------------------------------------------------

bool VTipsManager_resource::HasStore() const { return fResources && fResources->GetCurrentContainer(); }

bool VTipsManager_resource::FetchTable() {
  fTable.clear();
  fHasTable = fResources && fResources->GetResource(kTipNamesType, 0, fTable);
  if (!fHasTable) fTable.clear();
  return fHasTable;
}

bool VTipsManager_resource::WriteTable() {
  if (!fResources) return false;
  // An empty table stays a resource of size 0: its absence would read as no table at all.
  return fResources->WriteResource(kTipNamesType, 0, fTable.data(), fTable.size()) == 0;
}

bool VTipsManager_resource::WriteTable(std::vector<uBYTE>& changed) {
  // The cached table takes the change only once it is stored: a failed write must not look done.
  std::swap(fTable, changed);
  if (WriteTable()) return true;
  std::swap(fTable, changed);
  return false;
}

sLONG VTipsManager_resource::FindEntry(sLONG tipNumber) const {
  for (sLONG i = 0; i < EntryCount(fTable); ++i)
    if (EntryNumber(fTable, i * kTipEntrySize) == tipNumber) return i * kTipEntrySize;
  return -1;
}

sLONG VTipsManager_resource::NewTipNumber() const {
  // The tip number is a 16-bit field of the table: ids stay in 1..32767, unused by a text or an
  // entry (a damaged table may name numbers that have no text).
  std::set<sLONG> used;
  for (sLONG id : fResources->GetResourceIDs(kTipTextType)) used.insert(id);
  for (sLONG i = 0; i < EntryCount(fTable); ++i) used.insert(EntryNumber(fTable, i * kTipEntrySize));
  for (sLONG id = 1; id <= 0x7FFF; ++id)
    if (!used.count(id)) return id;
  return -1;
}

VQzUserLock* VTipsManager_resource::LockTips(VQzUserLock* held) {
  VQzUserLockManager* manager = fLockManager ? fLockManager : GetUserLockManagerOf(GetDatabase());
  VQzUserLock* lock = nullptr;
  if (held && held->Covers("tips", 0)) {
    held->Retain();
    lock = held;
  } else if (manager) {
    // No waiting: a write refused now fails now rather than holding the caller until the holder is done.
    lock = manager->LockTips(0, nullptr, held);
  }
  if (lock) FetchTable();
  return lock;
}

bool VTipsManager_resource::LockForWrite(VQzUserLock* held, VQzUserLock*& outLock) {
  outLock = nullptr;
  const bool lockable = fLockManager || GetUserLockManagerOf(GetDatabase()) || held;
  if (!lockable) {
    // A store of no database (a library being built): nobody else can edit it.
    FetchTable();
    return true;
  }
  outLock = LockTips(held);
  return outLock != nullptr;
}

sLONG VTipsManager_resource::CountTips(bool reload) {
  if (reload) FetchTable();
  return fHasTable ? EntryCount(fTable) : 0;
}

bool VTipsManager_resource::GetTipText(sLONG tipNumber, VString& outText, bool) {
  outText.Clear();
  std::vector<uBYTE> data;
  if (!fResources || !fResources->GetResource(kTipTextType, tipNumber, data)) return false;
  if (!data.empty()) MacStringToVString(data.data() + 1, std::min<sLONG>(data[0], sLONG(data.size()) - 1), outText);
  return true;
}

bool VTipsManager_resource::GetTipName(sLONG tipNumber, VString& outName) {
  outName.Clear();
  if (tipNumber == 0 || !fResources) return false;
  if (!fHasTable) FetchTable();
  return fHasTable && NameOfNumber(fTable, tipNumber, outName);
}

void VTipsManager_resource::FillTipLists(std::vector<VString>& outNames, std::vector<sLONG>& outNumbers) {
  FetchTable();
  FillFromTable(fTable, outNames, outNumbers);
}

bool VTipsManager_resource::GetTipAt(sLONG position, sLONG& outTipNumber, VString& outName, sLONG capacity) {
  outName.Clear();
  if (position < 1 || position > EntryCount(fTable)) return false;
  const sLONG offset = (position - 1) * kTipEntrySize;
  outTipNumber = EntryNumber(fTable, offset);
  outName = EntryName(fTable, offset);
  if (capacity > 0 && outName.GetLength() > capacity - 1) outName.Truncate(capacity - 1);
  return true;
}

bool VTipsManager_resource::CreateTip(sLONG& outTipNumber, const uBYTE* name, const uBYTE* text, VQzUserLock* held) {
  outTipNumber = -1;
  StTipsLock lock;
  if (!LockForWrite(held, lock.lock)) return false;
  if (!HasStore() || !fHasTable) return false;
  const sLONG count = EntryCount(fTable);
  uBYTE storedName[16] = {};
  if (name) {
    std::memcpy(storedName, name, size_t(std::min<sLONG>(name[0], kTipNameMax)) + 1);
    storedName[0] = uBYTE(std::min<sLONG>(name[0], kTipNameMax));
  } else {
    VString defaultName;
    LookupIndexedString(defaultName, 176, 5);
    defaultName.AppendLong(count + 1);
    VStringToMacString(defaultName, storedName, 16);
  }
  const sLONG number = NewTipNumber();
  if (number <= 0) return false;
  const uBYTE empty = 0;
  const uBYTE* textBytes = text ? text : &empty;
  if (fResources->WriteResource(kTipTextType, number, textBytes, text ? size_t(text[0]) + 1 : 0) != 0) return false;
  // A one-byte table holds no entry: the first one replaces that byte.
  fTable.resize(size_t(count) * kTipEntrySize + kTipEntrySize, 0);
  uBYTE* entry = fTable.data() + count * kTipEntrySize;
  std::memcpy(entry, storedName, size_t(storedName[0]) + 1);
  const sWORD number16 = sWORD(number);
  std::memcpy(entry + 16, &number16, 2);
  if (!WriteTable()) {
    // The table stays as it was: the text just written would be a tip no entry names.
    fResources->RemoveResource(kTipTextType, number);
    FetchTable();
    return false;
  }
  Touch();
  outTipNumber = number;
  return true;
}

bool VTipsManager_resource::RenameTip(sLONG tipNumber, const uBYTE* name, VQzUserLock* held) {
  StTipsLock lock;
  if (!name || !LockForWrite(held, lock.lock)) return false;
  const sLONG offset = FindEntry(tipNumber);
  if (offset < 0) return false;
  const sLONG length = std::min<sLONG>(name[0], kTipNameMax);
  std::vector<uBYTE> table = fTable;
  table[size_t(offset)] = uBYTE(length);
  std::memcpy(table.data() + offset + 1, name + 1, size_t(length));
  if (!WriteTable(table)) return false;
  Touch();
  return true;
}

bool VTipsManager_resource::RenameTip(sLONG tipNumber, const VString& name, VQzUserLock* held) {
  uBYTE pname[16] = {};
  VStringToMacString(name, pname, 16);
  return RenameTip(tipNumber, pname, held);
}

bool VTipsManager_resource::SetTipText(sLONG tipNumber, const uBYTE* text, VQzUserLock* held) {
  StTipsLock lock;
  if (!LockForWrite(held, lock.lock) || !fResources) return false;
  std::vector<uBYTE> current;
  if (!fResources->GetResource(kTipTextType, tipNumber, current)) return false;
  const uBYTE empty = 0;
  const uBYTE* bytes = text ? text : &empty;
  if (fResources->WriteResource(kTipTextType, tipNumber, bytes, size_t(bytes[0]) + 1) != 0) return false;
  Touch();
  return true;
}

bool VTipsManager_resource::SetTipText(sLONG tipNumber, const VString& text, VQzUserLock* held) {
  uBYTE ptext[256] = {};
  VStringToMacString(text, ptext, 256);
  return SetTipText(tipNumber, ptext, held);
}

bool VTipsManager_resource::DeleteTip(sLONG tipNumber, VQzUserLock* held) {
  StTipsLock lock;
  if (!LockForWrite(held, lock.lock)) return false;
  const sLONG offset = FindEntry(tipNumber);
  if (offset < 0) return false;
  std::vector<uBYTE> table = fTable;
  table.erase(table.begin() + offset, table.begin() + offset + kTipEntrySize);
  table.resize(size_t(EntryCount(table)) * kTipEntrySize);
  if (!WriteTable(table)) return false;
  Touch();
  fResources->RemoveResource(kTipTextType, tipNumber);
  return true;
}

sLONG VTipsManager_resource::SaveTip(const uBYTE* name, const uBYTE* text, bool replaceByName, VQzUserLock* held) {
  if (replaceByName && name) {
    StTipsLock lock;
    if (!LockForWrite(held, lock.lock)) return 0;
    for (sLONG i = 0; i < EntryCount(fTable); ++i) {
      const uBYTE* entry = fTable.data() + i * kTipEntrySize;
      const sWORD number = EntryNumber(fTable, i * kTipEntrySize);
      // The table holds names cut to their stored length: a longer name matches its stored form.
      const uBYTE storedLength = uBYTE(std::min<sLONG>(name[0], kTipNameMax));
      if (number != 0 && entry[0] == storedLength && std::memcmp(entry + 1, name + 1, storedLength) == 0)
        return SetTipText(number, text, lock.lock ? lock.lock : held) ? number : 0;
    }
  }
  sLONG number = 0;
  return CreateTip(number, name, text, held) ? number : 0;
}

sLONG VTipsManager_resource::SaveTip(const VString& name, const VString& text, bool replaceByName, VQzUserLock* held) {
  uBYTE pname[256] = {}, ptext[256] = {};
  VStringToMacString(name, pname, 256);
  VStringToMacString(text, ptext, 256);
  return SaveTip(pname, ptext, replaceByName, held);
}

bool VTipsManager_resource::CheckIntegrity(bool repair, std::vector<VTipIntegrityRecord>& outDuplicates) {
  outDuplicates.clear();
  StTipsLock lock;
  // A repair writes the table, so it goes under the lock like any other write; refused, it only reports.
  if (repair && !LockForWrite(nullptr, lock.lock)) repair = false;
  FetchTable();
  std::vector<uBYTE> table = fTable;
  bool changed = false;
  if (repair && !fHasTable && HasStore()) {
    table.assign(1, 0);
    changed = true;
  }
  std::set<sLONG> met;
  bool removed = false;
  for (sLONG i = 0; i < EntryCount(table);) {
    const sLONG number = EntryNumber(table, i * kTipEntrySize);
    if (met.insert(number).second) {
      ++i;
      continue;
    }
    outDuplicates.push_back({EntryName(table, i * kTipEntrySize), number});
    if (!repair) {
      ++i;
      continue;
    }
    table.erase(table.begin() + i * kTipEntrySize, table.begin() + (i + 1) * kTipEntrySize);
    removed = true;
  }
  if (removed) table.resize(size_t(EntryCount(table)) * kTipEntrySize);
  if (changed || removed) {
    // Not written: the store keeps its damage, and so does the cached table.
    if (!WriteTable(table)) return false;
    fHasTable = true;
    Touch();
  }
  return outDuplicates.empty();
}

// --- legacy resource files ------------------------------------------------------------------------

VLegacyTipsManager::VLegacyTipsManager(VQzDatabase* database, VResourceChain* chain)
    : VTipsManager(database), fChain(chain) {
  if (fChain && fChain->GetResource(kTipNamesType, 0, fTable)) fCount = EntryCount(fTable);
}

sLONG VLegacyTipsManager::CountTips(bool) { return fCount; }

bool VLegacyTipsManager::GetTipText(sLONG tipNumber, VString& outText, bool) {
  outText.Clear();
  std::vector<uBYTE> data;
  if (tipNumber == 0 || !fChain || !fChain->GetResource(kTipTextType, tipNumber, data)) return false;
  if (!data.empty()) MacStringToVString(data.data() + 1, std::min<sLONG>(data[0], sLONG(data.size()) - 1), outText);
  return true;
}

bool VLegacyTipsManager::GetTipName(sLONG tipNumber, VString& outName) {
  outName.Clear();
  return tipNumber != 0 && NameOfNumber(fTable, tipNumber, outName);
}

void VLegacyTipsManager::FillTipLists(std::vector<VString>& outNames, std::vector<sLONG>& outNumbers) {
  FillFromTable(fTable, outNames, outNumbers);
}
