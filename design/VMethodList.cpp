#include "design/VMethodList.h"

#include <algorithm>
#include <filesystem>

#include "database/VDatabaseServices.h"
#include "database/VQzDatabase.h"
#include "legacy/compat/MacCharset.h"
#include "design/MethodText.h"
#include "language/interpreter/VQzTokens.h"
#include "platform/fundus/VIntlMgr.h"
#include "resources/CPseudoResContainer.h"
#include "resources/CPseudoResManager.h"
#include "resources/VLegacyResourceFile.h"
#include "resources/VResourceChain.h"
#include "resources/QzResourceTypes.h"
#include "resources/VQzUserLockManager.h"
#include "security/VSecurityManager.h"

using namespace nexa;

namespace {

MethodListChangeListener gListChangeListener = nullptr;

sLONG Read32(const uBYTE* p) { return sLONG(uLONG(p[0]) | uLONG(p[1]) << 8 | uLONG(p[2]) << 16 | uLONG(p[3]) << 24); }

void Write32(uBYTE* p, sLONG v) {
  for (int i = 0; i < 4; ++i) p[i] = uBYTE(uLONG(v) >> (8 * i));
}

// A name the legacy set cannot hold is kept in UTF-8: its length byte has the high bit set and
// its bytes run on from the name field into the record's reserved tail. A legacy length never
// exceeds 31, so stored lists read as before.
constexpr uBYTE kUTF8NameFlag = 0x80;
constexpr size_t kNameFieldBytes = 31;
constexpr size_t kNameTailOffset = 56;
constexpr size_t kNameTailBytes = kMethodRecordSize - kNameTailOffset;
constexpr size_t kMaxUTF8NameBytes = kNameFieldBytes + kNameTailBytes;

uBYTE* NameByteAt(uBYTE* record, size_t i) {
  return i < kNameFieldBytes ? record + 1 + i : record + kNameTailOffset + (i - kNameFieldBytes);
}

// At most 31 characters, a surrogate pair kept whole.
VString CutName(const VString& name) {
  std::u16string_view units = name.View();
  size_t end = 0;
  for (int characters = 0; end < units.size() && characters < 31; ++characters)
    end += (units[end] >= 0xD800 && units[end] < 0xDC00 && end + 1 < units.size()) ? 2 : 1;
  return VString(units.substr(0, end));
}

// Whether bytes are a name that only UTF-8 can hold: well formed, with a letter beyond ASCII.
// A damaged length byte before plain letters is not taken for the UTF-8 mark.
bool IsUTF8OnlyName(const uBYTE* bytes, size_t count) {
  bool beyondASCII = false;
  for (size_t i = 0; i < count;) {
    const uBYTE c = bytes[i];
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > count) return false;
    for (size_t k = 1; k < n; ++k)
      if ((bytes[i + k] & 0xC0) != 0x80) return false;
    beyondASCII |= n > 1;
    i += n;
  }
  return beyondASCII;
}

}  // namespace

VString GetMethodRecordName(const uBYTE* record) {
  VString name;
  if (record[0] & kUTF8NameFlag) {
    const size_t count = std::min<size_t>(record[0] & ~kUTF8NameFlag, kMaxUTF8NameBytes);
    std::vector<uBYTE> bytes;
    for (size_t i = 0; i < count; ++i) bytes.push_back(*NameByteAt(const_cast<uBYTE*>(record), i));
    if (IsUTF8OnlyName(bytes.data(), bytes.size())) {
      name.FromUTF8(std::string(bytes.begin(), bytes.end()));
      return CutName(name);
    }
  }
  MacStringToVString(record + 1, std::min<sLONG>(record[0], 31), name);
  return name;
}

void SetMethodRecordName(uBYTE* record, const VString& name) {
  const VString cut = CutName(name);
  std::fill(record, record + 32, 0);
  std::fill(record + kNameTailOffset, record + kMethodRecordSize, 0);
  std::string legacy;
  VString back;
  if (VStringToMacBytes(cut, legacy) && legacy.size() <= kNameFieldBytes &&
      MacStringToVString(legacy.data(), sLONG(legacy.size()), back) && back == cut) {
    record[0] = uBYTE(legacy.size());
    std::copy(legacy.begin(), legacy.end(), record + 1);
    return;
  }
  // Cut on a whole character.
  std::string utf8 = cut.ToUTF8();
  size_t count = std::min(utf8.size(), kMaxUTF8NameBytes);
  while (count > 0 && count < utf8.size() && (uBYTE(utf8[count]) & 0xC0) == 0x80) --count;
  record[0] = uBYTE(kUTF8NameFlag | count);
  for (size_t i = 0; i < count; ++i) *NameByteAt(record, i) = uBYTE(utf8[i]);
}

namespace {

// A record of the previous generation has 31 bytes for its name: a name the legacy set lacks
// goes there in UTF-8 as in a current record, cut on a whole character.
void SetLegacyRecordName(uBYTE* legacy, const VString& name) {
  uBYTE record[kMethodRecordSize] = {};
  SetMethodRecordName(record, name);
  if (!(record[0] & kUTF8NameFlag)) {
    std::copy(record, record + 32, legacy);
    return;
  }
  const std::string utf8 = GetMethodRecordName(record).ToUTF8();
  size_t count = std::min(utf8.size(), kNameFieldBytes);
  while (count > 0 && count < utf8.size() && (uBYTE(utf8[count]) & 0xC0) == 0x80) --count;
  legacy[0] = uBYTE(kUTF8NameFlag | count);
  std::copy(utf8.begin(), utf8.begin() + long(count), legacy + 1);
}

// A length byte with the UTF-8 mark over at most 31 bytes that are UTF-8 indeed: a length byte
// of the previous generation never has it, and one damaged so is read as it always was.
bool IsLegacyUTF8Name(const uBYTE* legacy) {
  if (!(legacy[0] & kUTF8NameFlag) || (legacy[0] & ~kUTF8NameFlag) > kNameFieldBytes) return false;
  return IsUTF8OnlyName(legacy + 1, legacy[0] & ~kUTF8NameFlag);
}

// Every field but the name and the code id from another record.
void CopyFieldsButName(const uBYTE* from, uBYTE* to) {
  std::copy(from + kMethodRecordCodeID + 4, from + kNameTailOffset, to + kMethodRecordCodeID + 4);
  if (!(to[0] & kUTF8NameFlag)) std::copy(from + kNameTailOffset, from + kMethodRecordSize, to + kNameTailOffset);
}

// A user or group reference of a method record against a user (0: the process's). Only the host
// database has users; a list that belongs to no database grants nothing but reference 0.
bool PassesMethodReference(VQzDatabase* database, sLONG reference, sLONG user) {
  if (reference == 0) return true;
  if (!database) return false;
  if (database->IsDialogDatabase() || database->GetHostDatabase() != database) return true;
  VSecurityManager* security = database->GetSecurityManager();
  if (!security) return false;
  const sLONG who = user != 0 ? user : security->GetCurrentUserID();
  // The designer and the administrator may do everything, as with every other guarded object.
  return who == 1 || who == 2 || (who != 0 && (who == reference || security->IsUserInGroup(reference, who)));
}

// A project method of a method list: a copy of its record.
class VMethodListInfo : public VMethodInfo {
 public:
  VMethodListInfo(IQzLanguageDatabase* database, VQzDatabase* owner, const uBYTE* record)
      : VMethodInfo(database, Read32(record + kMethodRecordCodeID)),
        fOwner(owner),
        fRecord(record, record + kMethodRecordSize) {}
  void GetName(VString& out) const override { out = GetMethodRecordName(fRecord.data()); }
  void GetNameWithOwner(VString& out) const override {
    GetName(out);
    // The host's own methods, and the program's dialogs', need no owner.
    if (!fOwner || fOwner->IsDialogDatabase() || fOwner->GetHostDatabase() == fOwner) return;
    VString owner;
    fOwner->GetName(owner, true);
    out += VString(" (");
    out += owner;
    out += u')';
  }
  sLONG GetIconId() const override { return GetMethodIconId(fRecord.data(), IsUsable(false)); }
  bool CanRun(sLONG user) const override { return PassesMethodReference(fOwner, Read32(fRecord.data() + kMethodRecordAccess), user); }
  bool CanModify(sLONG user) const override {
    return PassesMethodReference(fOwner, Read32(fRecord.data() + kMethodRecordOwner), user);
  }
  bool IsUsable(bool allowInvisible) const override {
    return GetCodeResource(0) && fRecord[kMethodRecordTrashed] == 0 && (allowInvisible || fRecord[kMethodRecordInvisible] == 0);
  }
  bool IsAvailableThroughActionURL() const override { return fRecord[kMethodRecordPublishedWeb] != 0; }
  bool IsAvailableThroughSQL() const override { return fRecord[kMethodRecordPublishedSQL] != 0; }
  bool IsOfferedAsWebService() const override { return fRecord[kMethodRecordPublishedSOAP] != 0; }
  bool IsPublishedInWSDL() const override { return fRecord[kMethodRecordPublishedWSDL] != 0; }

 private:
  VQzDatabase* fOwner;  // not retained: the list's database, which outlives its infos
  std::vector<uBYTE> fRecord;
};

}  // namespace

VMethodList::VMethodList(VQzDatabase* database, std::vector<uBYTE> block) : fDatabase(database), fBlock(std::move(block)) {}

std::vector<uBYTE> VMethodList::NewEmptyBlock() {
  std::vector<uBYTE> block(kMethodListHeaderSize + kMethodRecordSize, 0);
  block[0] = block[1] = 0xFF;
  return block;
}

bool VMethodList::IsValidBlock(const std::vector<uBYTE>& block) {
  if (block.size() < kMethodListHeaderSize || block[0] != 0xFF || block[1] != 0xFF) return false;
  sLONG count = Read32(block.data() + 4);
  return count >= 0 && block.size() >= kMethodListHeaderSize + kMethodRecordSize * size_t(count);
}

VMethodList* VMethodList::Open(VQzDatabase& database, sLONG listID) {
  CPseudoResManager* resources = database.GetPseudoResourceManager();
  std::vector<uBYTE> block;
  if (!resources || !resources->GetResource(kResType_MethodList, listID, block)) return nullptr;
  if (block.empty()) block = NewEmptyBlock();
  if (!IsValidBlock(block)) return nullptr;
  auto* list = new VMethodList(&database, std::move(block));
  list->fListID = listID;
  // A list without a stamp keeps 0: it is read again at its first change.
  sLONG8 stamp = 0;
  if (resources->GetResourceStamp(kResType_MethodList, listID, stamp) == 0) list->fStamp = stamp;
  return list;
}

VMethodList* VMethodList::FromLegacyBlock(std::vector<uBYTE> legacy) {
  if (!ConvertLegacyMethodList(legacy, 15)) return nullptr;
  VMethodList* list = FromBlock(std::move(legacy));
  if (list) list->fEditable = false;
  return list;
}

VMethodList* VMethodList::CreateInStructure(VQzDatabase& database) {
  CPseudoResManager* resources = database.GetPseudoResourceManager();
  CPseudoResContainer* structure = resources ? resources->GetMainContainer() : nullptr;
  if (!structure) return nullptr;
  const sLONG id = structure->UniqueID(kResType_MethodList);
  std::vector<uBYTE> block = NewEmptyBlock();
  if (id == 0 || structure->WriteResource(kResType_MethodList, id, block.data(), block.size()) != 0) return nullptr;
  auto* list = new VMethodList(&database, std::move(block));
  list->fListID = id;
  list->fStamp = structure->GetResourceStamp(kResType_MethodList, id);
  return list;
}

VMethodList* VMethodList::OpenFromResourceChain(VQzDatabase& database, sLONG listID) {
  std::vector<uBYTE> legacy;
  VResourceChain* chain = database.GetResourceChain();
  if (!chain || !chain->GetResource(kResType_MethodList, listID, legacy)) legacy.clear();
  VMethodList* list = FromLegacyBlock(std::move(legacy));
  if (list) {
    list->fDatabase = &database;
    list->fListID = listID;
  }
  return list;
}

VMethodList* VMethodList::FromBlock(std::vector<uBYTE> block) {
  return IsValidBlock(block) ? new VMethodList(nullptr, std::move(block)) : nullptr;
}

sLONG VMethodList::CountMethods() const { return Read32(fBlock.data() + 4); }

const uBYTE* VMethodList::GetRecordAt(sLONG position) const {
  if (position < 1 || position > CountMethods()) return nullptr;
  return fBlock.data() + kMethodListHeaderSize + kMethodRecordSize * size_t(position - 1);
}

sLONG VMethodList::GetIdAt(sLONG position) const {
  const uBYTE* record = GetRecordAt(position);
  return record ? Read32(record + kMethodRecordCodeID) : 0;
}

sLONG VMethodList::FindPositionById(sLONG id) const {
  for (sLONG i = 1; i <= CountMethods(); ++i)
    if (Read32(GetRecordAt(i) + kMethodRecordCodeID) == id) return i;
  return 0;
}

sLONG VMethodList::FindIdByName(const VString& name) const {
  auto known = fIdByName.find(std::u16string(name.View()));
  if (known != fIdByName.end()) return known->second;
  sLONG id = 0;
  for (sLONG i = 1; i <= CountMethods() && id == 0; ++i)
    if (GetMethodRecordName(GetRecordAt(i)).EqualToString(name, false)) id = Read32(GetRecordAt(i) + kMethodRecordCodeID);
  fIdByName.emplace(std::u16string(name.View()), id);
  return id;
}

bool VMethodList::GetMethodNameById(sLONG id, VString& out) const {
  sLONG position = FindPositionById(id);
  out = position ? GetMethodRecordName(GetRecordAt(position)) : VString();
  return position != 0;
}

bool VMethodList::IsShared(sLONG id) const {
  sLONG position = FindPositionById(id);
  return position && GetRecordAt(position)[kMethodRecordShared] != 0 && GetRecordAt(position)[kMethodRecordTrashed] == 0;
}

bool VMethodList::HasSharedMethods() const {
  for (sLONG i = 1; i <= CountMethods(); ++i)
    if (GetRecordAt(i)[kMethodRecordShared] != 0 && GetRecordAt(i)[kMethodRecordTrashed] == 0) return true;
  return false;
}

VMethodInfo* VMethodList::RetainMethodInfoById(sLONG id, IQzLanguageDatabase* database) const {
  // The stored list's methods are asked for by their own database: made once.
  const bool keep = fDatabase && database == fDatabase;
  if (keep) {
    auto known = fInfoById.find(id);
    if (known != fInfoById.end()) {
      known->second->Retain();
      return known->second.Get();
    }
  }
  sLONG position = FindPositionById(id);
  if (!position) return nullptr;
  auto* info = new VMethodListInfo(database, fDatabase, GetRecordAt(position));
  info->SetExecutedOnServer(GetRecordAt(position)[kMethodRecordExecutedOnServer] != 0);
  if (keep) fInfoById.emplace(id, nexa::VRefPtr<VMethodInfo>(info));
  return info;
}

VMethodInfo* VMethodList::RetainMethodInfoAt(sLONG position, IQzLanguageDatabase* database) const {
  return GetRecordAt(position) ? RetainMethodInfoById(GetIdAt(position), database) : nullptr;
}

sLONG VMethodList::FindIndexByName(const VString& name) const {
  const sLONG id = FindIdByName(name);
  return id != 0 ? FindPositionById(id) : 0;
}

VMethodInfo* VMethodList::RetainNextSharedMethodInfo(sLONG& ioPosition, IQzLanguageDatabase* database) const {
  for (sLONG position = std::max<sLONG>(ioPosition, 1); position <= CountMethods(); ++position)
    if (GetRecordAt(position)[kMethodRecordShared] != 0) {
      ioPosition = position;
      return RetainMethodInfoAt(position, database);
    }
  return nullptr;
}

void VMethodList::CollectCompilerMethods(std::vector<sLONG>& outIds) const {
  outIds.clear();
  VIntlMgr* intl = VIntlMgr::GetCurrentMgr();
  const VString pattern("Compiler_@");
  for (sLONG position = 1; position <= CountMethods(); ++position)
    if (intl && intl->EqualString_Like(GetMethodRecordName(GetRecordAt(position)), pattern, false))
      outIds.push_back(GetIdAt(position));
}

void VMethodList::CollectExecutedOnServerMethods(std::vector<sLONG>& outIds) const {
  outIds.clear();
  for (sLONG position = 1; position <= CountMethods(); ++position)
    if (GetRecordAt(position)[kMethodRecordExecutedOnServer] != 0) outIds.push_back(GetIdAt(position));
}

bool VMethodList::AddMethod(sLONG id, const VString& name, bool shared) {
  std::vector<uBYTE> before;
  bool saved = false;
  ChangeUnderLock(nullptr, [&] {
    before = fBlock;
    sLONG count = CountMethods();
    fBlock.resize(kMethodListHeaderSize + kMethodRecordSize * size_t(count + 1), 0);
    uBYTE* record = fBlock.data() + kMethodListHeaderSize + kMethodRecordSize * size_t(count);
    std::fill(record, record + kMethodRecordSize, 0);
    SetMethodRecordName(record, name);
    Write32(record + kMethodRecordCodeID, id);
    record[kMethodRecordShared] = shared ? 1 : 0;
    Write32(fBlock.data() + 4, count + 1);
    return true;
  }, &saved);
  // A list that could not be stored keeps what it held: the entry is not half there.
  if (!saved && !before.empty()) fBlock = std::move(before);
  return saved;
}

template <class Change>
bool VMethodList::ChangeAttributesOf(sLONG id, Change&& change) {
  bool saved = false;
  ChangeUnderLock(nullptr, [&] {
    const sLONG position = FindPositionById(id);
    if (!position) return false;
    change(MutableRecordAt(position));
    // Who follows the method's attributes reads them again once they are stored.
    fTouched.push_back(id);
    return true;
  }, &saved);
  return saved;
}

bool VMethodList::SetRecordFlag(sLONG id, size_t offset, bool on) {
  return ChangeAttributesOf(id, [&](uBYTE* record) { record[offset] = on ? 1 : 0; });
}

bool VMethodList::SetAvailableThroughActionURL(sLONG id, bool available) {
  return SetRecordFlag(id, kMethodRecordPublishedWeb, available);
}

bool VMethodList::SetAvailableThroughSQL(sLONG id, bool available) {
  return SetRecordFlag(id, kMethodRecordPublishedSQL, available);
}

bool VMethodList::SetExecutedOnServer(sLONG id, bool onServer) {
  return SetRecordFlag(id, kMethodRecordExecutedOnServer, onServer);
}

bool VMethodList::SetRestExposure(sLONG id, uBYTE scope, sWORD table) {
  bool saved = false;
  ChangeUnderLock(nullptr, [&] {
    const sLONG position = FindPositionById(id);
    if (!position) return false;
    uBYTE* record = MutableRecordAt(position);
    record[kMethodRecordRestScope] = scope;
    record[kMethodRecordRestTable] = uBYTE(uWORD(table));
    record[kMethodRecordRestTable + 1] = uBYTE(uWORD(table) >> 8);
    return true;
  }, &saved);
  return saved;
}

void VMethodList::CollectRestMethods(sLONG table, std::vector<sLONG>& outIds) const {
  outIds.clear();
  for (sLONG position = 1; position <= CountMethods(); ++position) {
    const uBYTE* record = GetRecordAt(position);
    const sLONG owner = sWORD(uWORD(record[kMethodRecordRestTable] | record[kMethodRecordRestTable + 1] << 8));
    if (record[kMethodRecordTrashed] == 0 && record[kMethodRecordRestScope] != 0 && (table == 0 || owner == table))
      outIds.push_back(GetIdAt(position));
  }
}

bool VMethodList::SetPublishedAsWebService(sLONG id, bool soap, bool wsdl) {
  return ChangeAttributesOf(id, [&](uBYTE* record) {
    record[kMethodRecordPublishedSOAP] = soap ? 1 : 0;
    record[kMethodRecordPublishedWSDL] = wsdl ? 1 : 0;
  });
}

bool VMethodList::DeleteMethod(sLONG id, VQzUserLock* held) {
  bool saved = false;
  ChangeUnderLock(held, [&] {
    const sLONG position = FindPositionById(id);
    if (!position) return false;
    auto first = fBlock.begin() + long(kMethodListHeaderSize + kMethodRecordSize * size_t(position - 1));
    fBlock.erase(first, first + long(kMethodRecordSize));
    Write32(fBlock.data() + 4, CountMethods() - 1);
    return true;
  }, &saved);
  return saved;
}

const uBYTE* VMethodList::GetRecordById(sLONG id) const {
  const sLONG position = FindPositionById(id);
  return position ? GetRecordAt(position) : nullptr;
}

bool VMethodList::SetMethodRecord(sLONG id, const uBYTE (&record)[kMethodRecordSize]) {
  return ChangeAttributesOf(id, [&](uBYTE* stored) { CopyFieldsButName(record, stored); });
}

uBYTE* VMethodList::MutableRecordAt(sLONG position) { return const_cast<uBYTE*>(GetRecordAt(position)); }

void VMethodList::RefreshIfChanged() {
  // A list that is not the structure's (a resource chain's) has no stored form to follow.
  CPseudoResManager* resources = fDatabase && fEditable ? fDatabase->GetPseudoResourceManager() : nullptr;
  sLONG8 stamp = 0;
  if (!resources || resources->GetResourceStamp(kResType_MethodList, fListID, stamp) != 0 || stamp == fStamp) return;
  std::vector<uBYTE> block;
  if (!resources->GetResource(kResType_MethodList, fListID, block)) return;
  if (block.empty()) block = NewEmptyBlock();
  // A stored list that does not read leaves the one in memory.
  if (!IsValidBlock(block)) return;
  fStamp = stamp;
  fBlock = std::move(block);
  fIdByName.clear();
  fInfoById.clear();
  if (gListChangeListener) gListChangeListener(fDatabase, 0);
}

void SetMethodListChangeListener(MethodListChangeListener listener) { gListChangeListener = listener; }

VQzUserLock* VMethodList::LockList(VQzUserLock* held) {
  if (!fEditable || !fDatabase) return nullptr;
  VQzUserLock* lock = GetUserLockManager(fDatabase)->LockProjectMethodList(0, kQzLockFlag_Wait, nullptr, held);
  if (lock) RefreshIfChanged();
  return lock;
}

template <class Change>
bool VMethodList::ChangeUnderLock(VQzUserLock* held, Change&& change, bool* outSaved) {
  if (outSaved) *outSaved = false;
  if (!fEditable) return false;
  // A stored list is changed under its lock, once brought up to date with the stored one, so
  // that no other user's change is written over. A list that is not stored is nobody else's.
  VQzUserLock* lock = nullptr;
  if (fDatabase && !(lock = LockList(held))) return false;
  const bool changed = change();
  fIdByName.clear();
  fInfoById.clear();
  const bool saved = changed && Save();
  if (outSaved) *outSaved = saved;
  if (lock) lock->Release();
  // Told once the list is stored: who follows a method reads it again from there.
  std::vector<sLONG> touched;
  touched.swap(fTouched);
  if (saved && fDatabase) {
    for (sLONG id : touched) fDatabase->NotifyMethodStored(id);
    if (gListChangeListener) gListChangeListener(fDatabase, touched.size() == 1 ? touched[0] : 0);
  }
  return changed;
}

void VMethodList::TouchCode(sLONG id) {
  fTouched.push_back(id);
  // A null name makes the store tell the others that the method's code changed.
  if (CPseudoResManager* resources = fDatabase ? fDatabase->GetPseudoResourceManager() : nullptr)
    resources->SetResourceName(kResType_MethodCode, id, VString());
}

bool VMethodList::RenameMethod(sLONG id, const VString& name) {
  return ChangeUnderLock(nullptr, [&] {
    const sLONG position = FindPositionById(id);
    if (!position) return false;
    uBYTE* record = MutableRecordAt(position);
    SetMethodRecordName(record, name);
    TouchCode(id);
    return true;
  });
}

bool VMethodList::ModifyMethod(sLONG id, const uBYTE (&record)[kMethodRecordSize], VQzUserLock* held) {
  return ChangeUnderLock(held, [&] {
    const sLONG position = FindPositionById(id);
    if (!position) return false;
    CopyFieldsButName(record, MutableRecordAt(position));
    TouchCode(id);
    return true;
  });
}

bool VMethodList::SetAttributeOfMatchingMethods(sLONG kind, bool value, const VString& pattern,
                                                std::vector<sLONG>* outIds) {
  static constexpr size_t kOffsets[9] = {0,
                                         kMethodRecordInvisible,
                                         kMethodRecordPublishedWeb,
                                         kMethodRecordPublishedSOAP,
                                         kMethodRecordPublishedWSDL,
                                         kMethodRecordShared,
                                         kMethodRecordTrashed,
                                         kMethodRecordPublishedSQL,
                                         kMethodRecordExecutedOnServer};
  if (kind < 1 || kind > 8) return true;
  VIntlMgr* intl = VIntlMgr::GetCurrentMgr();
  ChangeUnderLock(nullptr, [&] {
    bool changed = false;
    for (sLONG position = 1; position <= CountMethods(); ++position) {
      uBYTE* record = MutableRecordAt(position);
      if (!intl || !intl->EqualString_Like(GetMethodRecordName(record), pattern, false)) continue;
      if ((record[kOffsets[kind]] != 0) == value) continue;
      record[kOffsets[kind]] = value ? 1 : 0;
      const sLONG id = Read32(record + kMethodRecordCodeID);
      if (outIds) outIds->push_back(id);
      TouchCode(id);
      changed = true;
    }
    return changed;
  });
  return true;
}

bool VMethodList::UpdateTrashFlags() {
  ChangeUnderLock(nullptr, [&] {
    for (sLONG position = 1; position <= CountMethods(); ++position) {
      uBYTE* record = MutableRecordAt(position);
      record[kMethodRecordTrashed] = record[0] > 0 && record[1] == '(' ? 1 : 0;
    }
    return true;
  });
  return false;
}

bool VMethodList::ClearRestTable(sLONG table) {
  ChangeUnderLock(nullptr, [&] {
    bool changed = false;
    for (sLONG position = 1; position <= CountMethods(); ++position) {
      uBYTE* record = MutableRecordAt(position);
      const sLONG owner = sWORD(uWORD(record[kMethodRecordRestTable] | record[kMethodRecordRestTable + 1] << 8));
      if (owner != table) continue;
      record[kMethodRecordRestTable] = record[kMethodRecordRestTable + 1] = 0;
      record[kMethodRecordRestScope] = 0;
      changed = true;
    }
    return changed;
  });
  return false;
}

namespace {

// The code a method gets when its own is lost: one comment line.
bool RepairedCode(std::vector<uBYTE>& out) {
  auto tokens = VRefPtr<VQzTokens>::Adopt(NewTokensFromText(0, VString("//automatically repaired method")));
  return tokens && tokens->Serialize(out);
}

}  // namespace

bool VMethodList::RepairEmptyMethodCode(sLONG position) {
  CPseudoResManager* resources = fDatabase ? fDatabase->GetPseudoResourceManager() : nullptr;
  CPseudoResContainer* structure = resources ? resources->GetMainContainer() : nullptr;
  const sLONG id = GetIdAt(position);
  std::vector<uBYTE> code;
  if (!structure || !GetRecordAt(position) || structure->GetResource(kResType_MethodCode, id, code) != 0 || !code.empty())
    return false;
  return RepairedCode(code) && structure->WriteResource(kResType_MethodCode, id, code.data(), code.size()) == 0;
}

bool VMethodList::RecreateMethodCode(sLONG position, sLONG& outID) {
  outID = 0;
  CPseudoResManager* resources = fDatabase ? fDatabase->GetPseudoResourceManager() : nullptr;
  CPseudoResContainer* structure = resources ? resources->GetMainContainer() : nullptr;
  std::vector<uBYTE> code;
  if (!structure || !fEditable || !GetRecordAt(position) || !RepairedCode(code)) return false;
  const sLONG id = structure->UniqueID(kResType_MethodCode);
  if (id == 0 || structure->WriteResource(kResType_MethodCode, id, code.data(), code.size()) != 0) return false;
  const sLONG oldID = GetIdAt(position);
  const bool changed = ChangeUnderLock(nullptr, [&] {
    // The list read again under the lock: the method is found by its id, not where it was; when
    // two methods share the code id, the one at the position is the one meant.
    const sLONG now = GetIdAt(position) == oldID ? position : FindPositionById(oldID);
    if (!now) return false;
    Write32(MutableRecordAt(now) + kMethodRecordCodeID, id);
    return true;
  });
  // Code that no record names would stay for ever.
  if (!changed) {
    structure->RemoveResource(kResType_MethodCode, id);
    return false;
  }
  outID = id;
  return true;
}

bool VMethodList::ExportToResourceFile(const std::string& folder, const std::string& fileName, sLONG& ioNextID) const {
  CPseudoResManager* resources = fDatabase ? fDatabase->GetPseudoResourceManager() : nullptr;
  if (!resources) return false;
  struct Exported {
    VString name;
    std::vector<uBYTE> code;
  };
  std::vector<Exported> methods;
  VIntlMgr* intl = VIntlMgr::GetCurrentMgr();
  const VString unused("unused@");
  for (sLONG position = 1; position <= CountMethods(); ++position) {
    const uBYTE* record = GetRecordAt(position);
    VString name = GetMethodRecordName(record);
    if (record[kMethodRecordInvisible] || (intl && intl->EqualString_Like(name, unused, false))) continue;
    std::vector<uBYTE> code;
    if (!resources->GetResource(kResType_MethodCode, GetIdAt(position), code)) continue;
    methods.push_back({std::move(name), std::move(code)});
  }
  // Resource numbers are 16-bit: past the last one a number would wrap onto another's. Refused
  // before the file is made, so that no half-written one is left.
  if (ioNextID < 1 || ioNextID + sLONG(methods.size()) - 1 > 32767) return false;
  const std::string path = (std::filesystem::path(folder) / fileName).string();
  VRefPtr<VLegacyResourceFile> file;
  if (!VLegacyResourceFile::CreateEmpty(path) || VLegacyResourceFile::Open(path, file) != 0 || !file) return false;
  file->SetReadOnly(false);
  constexpr size_t kLegacyRecordSize = 44;
  std::vector<uBYTE> legacy;
  sLONG next = ioNextID;
  for (const Exported& method : methods) {
    const sWORD id = sWORD(next++);
    if (file->AddResource(kResType_MethodCode, id, method.name, method.code.data(), method.code.size()) != 0) return false;
    uBYTE entry[kLegacyRecordSize] = {};
    SetLegacyRecordName(entry, method.name);
    entry[32] = uBYTE(uWORD(id));
    entry[33] = uBYTE(uWORD(id) >> 8);
    entry[36] = entry[37] = 0xFF;
    legacy.insert(legacy.end(), entry, entry + kLegacyRecordSize);
  }
  if (file->AddResource(kResType_MethodList, 0, VString(), legacy.data(), legacy.size()) != 0 || file->Update() != 0)
    return false;
  ioNextID = next;
  return true;
}

bool ConvertLegacyMethodList(std::vector<uBYTE>& block, sLONG version) {
  constexpr size_t kLegacyRecordSize = 44;
  const size_t count = block.size() / kLegacyRecordSize;
  std::vector<uBYTE> out(kMethodListHeaderSize + kMethodRecordSize * std::max<size_t>(count, 1), 0);
  for (size_t i = 0; i < count; ++i) {
    const uBYTE* legacy = block.data() + kLegacyRecordSize * i;
    uBYTE* record = out.data() + kMethodListHeaderSize + kMethodRecordSize * i;
    // A length of 32 or more is cut to 31, unless it marks a name in UTF-8 that this program
    // wrote (ExportToResourceFile), which is kept.
    const bool utf8 = IsLegacyUTF8Name(legacy);
    record[0] = utf8 ? legacy[0] : std::min<uBYTE>(legacy[0], 31);
    std::copy(legacy + 1, legacy + 1 + (record[0] & ~kUTF8NameFlag), record + 1);
    auto read16 = [&](size_t at) { return sLONG(sWORD(uWORD(legacy[at] | legacy[at + 1] << 8))); };
    Write32(record + kMethodRecordCodeID, read16(32));
    Write32(record + kMethodRecordOwner, read16(38));
    Write32(record + kMethodRecordAccess, read16(40));
    const uBYTE flags = legacy[34];
    record[kMethodRecordInvisible] = flags & 1;
    record[kMethodRecordPublishedSOAP] = (flags >> 1) & 1;
    record[kMethodRecordPublishedWSDL] = (flags >> 2) & 1;
    record[kMethodRecordPublishedWeb] = ((flags >> 3) & 1) ^ 1;
    if (version >= 15) record[kMethodRecordTrashed] = (flags >> 4) & 1;
    if (version > 15) {
      record[49] = (flags >> 5) & 1;
      record[kMethodRecordShared] = (flags >> 6) & 1;
    }
  }
  out[0] = out[1] = 0xFF;
  Write32(out.data() + 4, sLONG(count));
  block = std::move(out);
  return true;
}

bool SwapMethodListHandle(std::vector<uBYTE>& block, bool fromForeignOrder) {
  if (block.size() < kMethodListHeaderSize) return false;
  auto swap = [&](size_t at, size_t width) { std::reverse(block.begin() + long(at), block.begin() + long(at + width)); };
  // The count is read in the order it is in before its bytes move.
  uLONG count = uLONG(Read32(block.data() + 4));
  if (fromForeignOrder) count = __builtin_bswap32(count);
  if (count > (block.size() - kMethodListHeaderSize) / kMethodRecordSize) return false;
  swap(0, 2);
  swap(2, 2);
  swap(4, 4);
  for (uLONG i = 0; i < count; ++i) {
    const size_t record = kMethodListHeaderSize + kMethodRecordSize * i;
    for (size_t field : {kMethodRecordCodeID, kMethodRecordOwner, kMethodRecordAccess}) swap(record + field, 4);
    swap(record + kMethodRecordRestTable, 2);
  }
  return true;
}

sLONG GetMethodIconId(const uBYTE* record, bool usable) {
  if (record[kMethodRecordPublishedSOAP]) return record[kMethodRecordPublishedWSDL] ? 613 : 611;
  if (record[kMethodRecordPublishedWeb]) return 612;
  return usable ? 602 : 618;
}

bool VMethodList::Save() {
  fIdByName.clear();
  fInfoById.clear();
  if (!fDatabase) return true;
  CPseudoResManager* resources = fDatabase->GetPseudoResourceManager();
  const bool saved = resources && resources->WriteResource(kResType_MethodList, fListID, fBlock.data(), fBlock.size()) == 0;
  // What was written is what is held: no reload for this list's own change.
  sLONG8 stamp = 0;
  if (saved && resources->GetResourceStamp(kResType_MethodList, fListID, stamp) == 0) fStamp = stamp;
  return saved;
}

void InstallMethodListServices() {
  VDatabaseServices& s = GetDatabaseServices();
  s.openMethodList = [](VQzDatabase& database) { return VMethodList::Open(database); };
  s.deleteMethodList = [](VMethodList* list) { delete list; };
  s.countMethods = [](const VMethodList& list) { return list.CountMethods(); };
  s.findMethodID = [](const VMethodList& list, const VString& name) { return list.FindIdByName(name); };
  s.getMethodName = [](const VMethodList& list, sLONG id, VString& out) { return list.GetMethodNameById(id, out); };
  s.isSharedMethod = [](const VMethodList& list, sLONG id) { return list.IsShared(id); };
  s.hasSharedMethods = [](const VMethodList& list) { return list.HasSharedMethods(); };
  s.addMethod = [](VMethodList& list, sLONG id, const VString& name) { return list.AddMethod(id, name); };
  s.deleteMethod = [](VMethodList& list, sLONG id, VQzUserLock* held) { return list.DeleteMethod(id, held); };
  s.retainMethodInfo = [](VMethodList& list, VQzDatabase& database, sLONG id) { return list.RetainMethodInfoById(id, &database); };
  s.collectRestMethods = [](VMethodList& list, VQzDatabase& database, std::vector<VRestMethod>& out) {
    out.clear();
    std::vector<sLONG> ids;
    list.CollectRestMethods(0, ids);
    for (sLONG id : ids) {
      auto info = nexa::VRefPtr<VMethodInfo>::Adopt(list.RetainMethodInfoById(id, &database));
      if (!info || !info->IsUsable(false)) continue;
      const uBYTE* record = list.GetRecordById(id);
      VRestMethod method;
      info->GetName(method.name);
      method.scope = record[kMethodRecordRestScope];
      method.table = sWORD(uWORD(record[kMethodRecordRestTable] | record[kMethodRecordRestTable + 1] << 8));
      out.push_back(std::move(method));
    }
  };
}
