#include "forms/records/VFormList.h"

#include <algorithm>
#include <cstring>

#include "database/TableProxyHelpers.h"
#include "database/VDBQzTableProxy.h"
#include "database/VQzDatabase.h"
#include "legacy/compat/MacCharset.h"
#include "legacy/compat/ResourceSwapping.h"
#include "platform/fundus/VByteSwap.h"
#include "resources/CPseudoResManager.h"
#include "resources/QzResourceTypes.h"

using namespace nexa;

namespace {

sLONG ReadBE(const uBYTE* p) { return sLONG(uLONG(p[0]) << 24 | uLONG(p[1]) << 16 | uLONG(p[2]) << 8 | uLONG(p[3])); }
sWORD ReadBE16(const uBYTE* p) { return sWORD(uWORD(p[0] << 8 | p[1])); }

void WriteBE(uBYTE* p, sLONG v) {
  for (int i = 0; i < 4; ++i) p[i] = uBYTE(uLONG(v) >> (24 - 8 * i));
}

void WriteBE16(uBYTE* p, sWORD v) {
  p[0] = uBYTE(uWORD(v) >> 8);
  p[1] = uBYTE(v);
}

VString EntryName(const uBYTE* entry) {
  VString name;
  MacStringToVString(entry + 1, std::min<sLONG>(entry[0], 31), name);
  return name;
}

bool ValidBlock(const std::vector<uBYTE>& block) {
  if (block.size() < kFormListHeaderSize) return false;
  sLONG count = ReadBE(block.data());
  return count >= 0 && size_t(count) <= (block.size() - kFormListHeaderSize) / kFormEntrySize;
}

}  // namespace

// --- form information ------------------------------------------------------------------------------

VFormInfo::VFormInfo(const VFormList* list, VDBQzTableProxy* table, const uBYTE* entry) : fList(list), fTable(table) {
  std::memcpy(fDescriptor, entry, kFormDescriptorBytes);
  fTrailingWord = ReadBE16(entry + kFormDescriptorBytes);
  fDesignGroup = AdjustGroupId(ReadBE(entry + 52));
  fUseGroup = AdjustGroupId(ReadBE(entry + 56));
}

sLONG VFormInfo::AdjustGroupId(sLONG group) {
  if (group == 0 || group > 15000 || group < -15000) return group;
  return group > 0 ? group + 15000 : group - 15000;
}

void VFormInfo::GetName(VString& out) const { out = EntryName(fDescriptor); }
VString VFormInfo::GetName() const { return EntryName(fDescriptor); }

void VFormInfo::GetFullName(VString& out) const {
  out.Clear();
  if (fTable) {
    GetTableReferenceText(fTable, out);
    out.AppendCString(".");
  }
  out.AppendString(EntryName(fDescriptor));
  VQzDatabase* database = GetDatabase();
  VQzDatabase* host = database ? database->GetHostDatabase() : nullptr;
  if (host && host != database) {
    VString name;
    database->GetName(name, true);
    out.AppendCString(" (");
    out.AppendString(name);
    out.AppendCString(")");
  }
}
sLONG VFormInfo::GetFormKey() const { return ReadBE(fDescriptor + kFormEntryKey); }
sLONG VFormInfo::GetFormBoundA() const { return ReadBE(fDescriptor + 228); }
sLONG VFormInfo::GetFormBoundB() const { return ReadBE(fDescriptor + 232); }

void VFormInfo::GetGeometryBlock(sWORD out[23]) const {
  for (size_t i = 0; i < 22; ++i) out[i] = ReadBE16(fDescriptor + 236 + 2 * i);
  out[22] = fTrailingWord;
}
sLONG VFormInfo::GetFormMethodID() const { return ReadBE(fDescriptor + kFormEntryMethod); }
sWORD VFormInfo::GetFormKind() const { return ReadBE16(fDescriptor + 88); }
sLONG VFormInfo::GetHelpReference() const { return ReadBE(fDescriptor + 64); }
VQzDatabase* VFormInfo::GetDatabase() const { return fList ? fList->GetDatabase() : nullptr; }

bool VFormInfo::RepairDescriptor() {
  if (ReadBE(fDescriptor + 228) <= 23) return false;
  WriteBE(fDescriptor + 228, 1);
  WriteBE(fDescriptor + 232, 1);
  WriteBE(fDescriptor + 52, 0);
  WriteBE(fDescriptor + 60, 100);
  WriteBE16(fDescriptor + 236, 240);
  WriteBE16(fDescriptor + 238, 15);
  WriteBE16(fDescriptor + 240, 200);
  WriteBE16(fDescriptor + 242, 220);
  if (fList) const_cast<VFormList*>(fList)->UpdateDescriptor(GetFormKey(), fDescriptor, fTrailingWord);
  return true;
}

// --- the list --------------------------------------------------------------------------------------

VFormList::VFormList(VQzDatabase* database, VDBQzTableProxy* table, sLONG id, std::vector<uBYTE> block)
    : fDatabase(database), fTable(table), fID(id), fBlock(std::move(block)) {}

VFormList* VFormList::New(VQzDatabase& database, VDBQzTableProxy* table, sLONG* outID) {
  CPseudoResManager* resources = database.GetPseudoResourceManager();
  CPseudoResContainer* container = resources ? resources->GetMainContainer() : nullptr;
  if (!container) return nullptr;
  // A structure that cannot be written gets its lists in memory: they have no id.
  if (container->IsReadOnly()) {
    if (outID) *outID = 0;
    return new VFormList(&database, table, 0, std::vector<uBYTE>(kFormListHeaderSize + kFormEntrySize, 0));
  }
  sLONG id = container->UniqueID(kResType_FormList);
  auto* list = new VFormList(&database, table, id, std::vector<uBYTE>(kFormListHeaderSize + kFormEntrySize, 0));
  if (!list->Save()) {
    delete list;
    return nullptr;
  }
  if (outID) *outID = id;
  return list;
}

VFormList* VFormList::Load(VQzDatabase& database, VDBQzTableProxy* table, sLONG id) {
  CPseudoResManager* resources = database.GetPseudoResourceManager();
  std::vector<uBYTE> block;
  if (!resources || !resources->GetResource(kResType_FormList, id, block) || !ValidBlock(block)) return nullptr;
  return new VFormList(&database, table, id, std::move(block));
}

VFormList* VFormList::FromBlock(std::vector<uBYTE> block) {
  if (!ValidBlock(block)) return nullptr;
  return new VFormList(nullptr, nullptr, 0, std::move(block));
}

sLONG VFormList::Header(size_t offset) const { return ReadBE(fBlock.data() + offset); }
void VFormList::SetHeader(size_t offset, sLONG value) { WriteBE(fBlock.data() + offset, value); }
sLONG VFormList::CountForms() const { return Header(0); }

const uBYTE* VFormList::Entry(sLONG index) const {
  return index >= 1 && index <= CountForms() ? fBlock.data() + kFormListHeaderSize + kFormEntrySize * size_t(index - 1)
                                             : nullptr;
}

uBYTE* VFormList::Entry(sLONG index) { return const_cast<uBYTE*>(static_cast<const VFormList*>(this)->Entry(index)); }

bool VFormList::GetFormAt(sLONG index, sLONG* outKey, VString* outName) const {
  const uBYTE* entry = Entry(index);
  if (!entry) return false;
  if (outKey) *outKey = ReadBE(entry + kFormEntryKey);
  if (outName) *outName = EntryName(entry);
  return true;
}

sLONG VFormList::FindFormByName(const VString& name) const {
  for (sLONG i = 1; i <= CountForms(); ++i)
    if (EntryName(Entry(i)).EqualToString_Like(name, false)) return i;
  return 0;
}

sLONG VFormList::FindFormByKey(sLONG key) const {
  for (sLONG i = 1; i <= CountForms(); ++i)
    if (ReadBE(Entry(i) + kFormEntryKey) == key) return i;
  return 0;
}

sLONG VFormList::IndexOfKey(sLONG key) const {
  sLONG index = FindFormByKey(key);
  return index ? index : -1;
}

sLONG VFormList::GetEntryValueByName(const VString& name) const {
  sLONG index = FindFormByName(name);
  return index ? ReadBE(Entry(index) + kFormEntryKey) : 0;
}

sLONG VFormList::GetKeyAtIndex(sLONG index) const {
  const uBYTE* entry = Entry(index);
  return entry ? ReadBE(entry + kFormEntryKey) : 0;
}

sLONG VFormList::GetFirstSelectedValue() const { return GetKeyAtIndex(Header(4)); }
sLONG VFormList::GetSecondSelectedValue() const { return GetKeyAtIndex(Header(8)); }

VFormInfo* VFormList::NewFormInfoByIndex(sLONG index) const {
  const uBYTE* entry = Entry(index);
  return entry ? new VFormInfo(this, fTable, entry) : nullptr;
}

VFormInfo* VFormList::NewFormInfoByKey(sLONG key) const { return NewFormInfoByIndex(FindFormByKey(key)); }
VFormInfo* VFormList::NewFormInfoByName(const VString& name) const { return NewFormInfoByIndex(FindFormByName(name)); }

// --- changes ---------------------------------------------------------------------------------------

bool VFormList::AddForm(sLONG key, const VString& name, sLONG methodID) {
  uBYTE entry[kFormEntrySize] = {};
  VStringToMacString(name, entry, 32);
  WriteBE(entry + kFormEntryMethod, methodID);
  entry[221] = !name.IsEmpty() && name[0] == u'(' ? 0xFF : 0;
  return AddForm(key, entry, 0);
}

bool VFormList::AddForm(sLONG key, const uBYTE* descriptor, sWORD trailingWord) {
  sLONG count = CountForms();
  fBlock.resize(kFormListHeaderSize + kFormEntrySize * size_t(count + 1), 0);
  uBYTE* entry = fBlock.data() + kFormListHeaderSize + kFormEntrySize * size_t(count);
  std::memcpy(entry, descriptor, kFormDescriptorBytes);
  WriteBE16(entry + kFormDescriptorBytes, trailingWord);
  WriteBE(entry + kFormEntryKey, key);
  SetHeader(0, count + 1);
  return Save();
}

bool VFormList::RemoveForm(sLONG key) {
  sLONG index = FindFormByKey(key);
  if (!index) return false;
  sLONG inputKey = GetFirstSelectedValue(), outputKey = GetSecondSelectedValue();
  auto first = fBlock.begin() + long(kFormListHeaderSize + kFormEntrySize * size_t(index - 1));
  fBlock.erase(first, first + long(kFormEntrySize));
  sLONG count = CountForms() - 1;
  SetHeader(0, count);
  fBlock.resize(kFormListHeaderSize + kFormEntrySize * size_t(count + 1), 0);
  SetHeader(8, IndexOfKey(outputKey));
  SetHeader(4, IndexOfKey(inputKey));
  return Save();
}

bool VFormList::MoveFormTo(VFormList& target, sLONG key, const VString* name) {
  const uBYTE* entry = Entry(FindFormByKey(key));
  if (!entry || &target == this) return false;
  uBYTE descriptor[kFormEntrySize];
  std::memcpy(descriptor, entry, kFormEntrySize);
  if (name) VStringToMacString(*name, descriptor, 32);
  return target.AddForm(key, descriptor, ReadBE16(entry + kFormDescriptorBytes)) && RemoveForm(key);
}

bool VFormList::SetSelectedForms(const sLONG* outputKey, const sLONG* inputKey) {
  if (outputKey) SetHeader(8, IndexOfKey(*outputKey));
  if (inputKey) SetHeader(4, IndexOfKey(*inputKey));
  return Save();
}

bool VFormList::SetFormMethodAtIndex(sLONG index, sLONG methodID) {
  uBYTE* entry = Entry(index);
  if (!entry) return false;
  WriteBE(entry + kFormEntryMethod, methodID);
  return Save();
}

bool VFormList::SetKeyAtIndex(sLONG index, sLONG key) {
  uBYTE* entry = Entry(index);
  if (!entry) return false;
  WriteBE(entry + kFormEntryKey, key);
  return Save();
}

bool VFormList::RenameAtIndex(sLONG index, const VString& name) {
  uBYTE* entry = Entry(index);
  if (!entry) return false;
  VStringToMacString(name, entry, 32);
  return Save();
}

bool VFormList::RenameByKey(sLONG key, const VString& name) { return RenameAtIndex(FindFormByKey(key), name); }

bool VFormList::UpdateDescriptor(sLONG key, uBYTE* descriptor, sWORD trailingWord) {
  uBYTE* entry = Entry(FindFormByKey(key));
  if (!entry) return false;
  uBYTE name[32];
  std::memcpy(name, entry, 32);
  if (name[0] > 31) name[0] = 31;
  sLONG method = ReadBE(entry + kFormEntryMethod);
  std::memcpy(descriptor, name, 32);
  std::memcpy(entry, descriptor, kFormDescriptorBytes);
  WriteBE(entry + kFormEntryMethod, method);
  WriteBE16(entry + kFormDescriptorBytes, trailingWord);
  return Save();
}

bool VFormList::UpdateHiddenFlags() {
  for (sLONG i = 1; i <= CountForms(); ++i) {
    uBYTE* entry = Entry(i);
    entry[221] = entry[0] > 0 && entry[1] == '(' ? 1 : 0;
  }
  Save();
  return false;
}

VString VFormList::MakeUniqueName(const VString& base) const {
  if (base.IsEmpty()) return VString();
  for (sLONG i = 1; i <= 998; ++i) {
    VString candidate = base;
    candidate.AppendLong(i);
    sLONG index = FindFormByName(candidate);
    if (index == 0 || GetKeyAtIndex(index) == 0) return candidate;
  }
  return VString();
}

namespace {
FormListChangeListener gFormListChangeListener = nullptr;
}  // namespace

void SetFormListChangeListener(FormListChangeListener listener) { gFormListChangeListener = listener; }

bool VFormList::Save() {
  if (!fDatabase || fID == 0) return true;
  CPseudoResManager* resources = fDatabase->GetPseudoResourceManager();
  const bool saved = resources && resources->WriteResource(kResType_FormList, fID, fBlock.data(), fBlock.size()) == 0;
  if (saved && gFormListChangeListener) gFormListChangeListener(fDatabase, fTable);
  return saved;
}

// --- iteration -------------------------------------------------------------------------------------

VFormListIterator::VFormListIterator(const VFormList* list) : fList(list) {
  if (fList && fList->CountForms() > 0) fCurrent = fList->NewFormInfoByIndex(1);
}

VFormListIterator::~VFormListIterator() {
  if (fCurrent) fCurrent->Release();
}

void VFormListIterator::Next() {
  if (fCurrent) fCurrent->Release();
  fCurrent = nullptr;
  if (fList && fIndex < fList->CountForms()) fCurrent = fList->NewFormInfoByIndex(++fIndex);
}

// --- byte order and the previous format ------------------------------------------------------------

void SwapFormListResource(std::vector<uBYTE>& block, bool toNative) {
  if (block.size() < kFormListHeaderSize) return;
  sLONG count = ReadBE(block.data());
  ByteSwapLongs(block.data(), 3);
  if (toNative) count = ReadBE(block.data());
  count = std::max<sLONG>(0, std::min<sLONG>(count, sLONG((block.size() - kFormListHeaderSize) / kFormEntrySize)));
  for (sLONG i = 0; i < count; ++i) {
    uBYTE* entry = block.data() + kFormListHeaderSize + kFormEntrySize * size_t(i);
    for (size_t at : {32, 36, 40, 44, 48, 52, 56, 60, 64, 228, 232}) ByteSwapLongs(entry + at, 1);
    SwapFormListRecord(toNative ? 1 : 0, entry + 92);
    ByteSwapWords(entry + 236, 23);
  }
}

bool ConvertLegacyFormList(std::vector<uBYTE>& block, sLONG firstVersion, sLONG secondVersion) {
  constexpr size_t kOldHeader = 6, kOldEntry = 270;
  if (block.size() < kOldHeader) return false;
  sWORD count = ReadBE16(block.data());
  if (count < 0 || size_t(count) > (block.size() - kOldHeader) / kOldEntry) return false;
  std::vector<uBYTE> out(kFormListHeaderSize + kFormEntrySize * size_t(count), 0);
  WriteBE(out.data(), count);
  WriteBE(out.data() + 4, ReadBE16(block.data() + 2));
  WriteBE(out.data() + 8, ReadBE16(block.data() + 4));
  for (sWORD i = 0; i < count; ++i) {
    const uBYTE* o = block.data() + kOldHeader + kOldEntry * size_t(i);
    uBYTE* n = out.data() + kFormListHeaderSize + kFormEntrySize * size_t(i);
    std::memcpy(n, o, 32);
    if (n[0] > 31) n[0] = 31;
    WriteBE(n + 32, ReadBE16(o + 32));
    WriteBE(n + 40, ReadBE16(o + 34));
    WriteBE(n + 44, ReadBE16(o + 36));
    WriteBE(n + 48, ReadBE16(o + 38));
    WriteBE(n + 36, ReadBE16(o + 40));
    WriteBE(n + 52, ReadBE16(o + 44));
    WriteBE(n + 56, ReadBE16(o + 46));
    WriteBE(n + 60, ReadBE16(o + 48));
    std::memcpy(n + 92, o + 50, 120);
    n[91] = o[170];
    sWORD tag = ReadBE16(o + 192);
    bool tagged = tag == 13877 || tag == 2004;
    sWORD type = ReadBE16(o + 196);
    WriteBE16(n + 88, sWORD(tagged && type >= 0 && type <= 6 ? type : 0));
    WriteBE(n + 64, tagged ? ReadBE(o + 198) : 0);
    n[221] = firstVersion >= 15 && (o[207] & 1) ? 0xFF : 0;
    n[90] = tag == 2004 || secondVersion >= 15 ? o[208] : 0;
    for (int bit = 0; bit < 8; ++bit) n[212 + bit] = (o[209] >> bit) & 1 ? 0xFF : 0;
    WriteBE(n + 228, ReadBE16(o + 218));
    WriteBE(n + 232, ReadBE16(o + 220));
    std::memcpy(n + 236, o + 222, 46);
    n[220] = o[268];
    n[222] = 0;
  }
  block = std::move(out);
  return true;
}
