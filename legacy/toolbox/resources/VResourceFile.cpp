#include "legacy/toolbox/resources/VResourceFile.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "legacy/toolbox/collections/VTypedArrays.h"
#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/engine/VEngine.h"
#include "legacy/toolbox/strings/VByteString.h"
#include "legacy/toolbox/strings/VUniString.h"

namespace oldbox {

namespace {

VResourceFile* gHostResourceFile = nullptr;

constexpr uLONG kStringListType = MakeFourCharCode('S', 'T', 'R', '#');
constexpr uLONG kSingleStringType = MakeFourCharCode('S', 'T', 'R', ' ');

// The index-th string (from 1) of a list's bytes into out; false when the list has none.
bool ReadListItem(const uBYTE* data, sLONG size, sLONG index, VString& out) {
  if (!data || size < 2 || index < 1) return false;
  sWORD count = 0;
  std::memcpy(&count, data, 2);
  if (index > count) return false;
  sLONG at = 2;
  for (sLONG i = 1; at < size && at + 1 + data[at] <= size; ++i) {
    if (i == index) {
      out.SetMacPString(data + at);
      return true;
    }
    at += 1 + data[at];
  }
  return false;
}

// A decimal number of the reference's characters from..to (exclusive); stops at anything else.
sLONG ReadRefNumber(const uBYTE* text, sLONG from, sLONG to) {
  sLONG value = 0;
  for (sLONG i = from; i < to && text[i] >= '0' && text[i] <= '9' && value < 100000; ++i)
    value = value * 10 + (text[i] - '0');
  return value;
}

}  // namespace

VResourceFile* GetHostResourceFile() { return gHostResourceFile; }

bool ResourceIdFromName(const VString& name, sWORD* outId) {
  char digits[300];
  VMacStr<255>(name).ToCString(digits, sizeof digits, kCharSetMac);
  char* end = nullptr;
  const long number = std::strtol(digits, &end, 10);
  if (!digits[0] || !end || *end != 0 || number < -32768 || number > 32767) return false;
  *outId = sWORD(number);
  return true;
}
void SetHostResourceFile(VResourceFile* file) { gHostResourceFile = file; }

void ReadStringListData(const uBYTE* data, sLONG size, VArrayString& into) {
  if (!data || size < 2) return;
  sWORD count = 0;
  std::memcpy(&count, data, 2);
  sLONG at = 2;
  // A list cut short ends with its last whole string.
  for (sLONG i = 0; i < count && at < size && at + 1 + data[at] <= size; ++i) {
    auto* text = new (std::nothrow) VText;
    if (!text) break;
    text->SetMacPString(data + at);
    into.AppendStringPtr(text, false);
    at += 1 + data[at];
  }
}

ResourceFlipProc VResourceFile::SetSwapProc(ResourceFlipProc proc) {
  ResourceFlipProc previous = fSwapProc;
  fSwapProc = proc;
  return previous;
}

void VResourceFile::ForgetStringListHandle(VHandle resource) {
  if (resource && resource == fStringListHandle) {
    fStringListHandle = nullptr;
    fStringListNumber = -1;
  }
}

void VResourceFile::GetIndString(VString& out, sWORD listId, sWORD index) {
  out.SetEmpty(false);
  out.SetNull(false);
  if (index <= 0) {
    VHandle single = GetResource(kSingleStringType, listId, nullptr);
    if (!single) return;
    const auto* data = reinterpret_cast<const uBYTE*>(LockResource(single));
    sLONG size = GetResourceSize(single);
    if (data && size > 0 && 1 + data[0] <= size) out.SetMacPString(data);
    UnlockResource(single);
    ReleaseResource(single);
    return;
  }
  if (listId != fStringListNumber) {
    if (fStringListHandle) ReleaseResource(fStringListHandle);
    fStringListHandle = GetResource(kStringListType, listId, nullptr);
    fStringListNumber = listId;
  }
  if (!fStringListHandle) return;
  const auto* data = reinterpret_cast<const uBYTE*>(LockResource(fStringListHandle));
  ReadListItem(data, GetResourceSize(fStringListHandle), index, out);
  UnlockResource(fStringListHandle);
}

void VResourceFile::GetNamedIndString(VString& out, const VString& listName, sWORD index) {
  sWORD id = GetNamedResourceID(index > 0 ? kStringListType : kSingleStringType, listName);
  if (id == -1) {
    out.SetEmpty(false);
    return;
  }
  GetIndString(out, id, index);
}

VArrayString* VResourceFile::GetStringList(sWORD listId) {
  auto* array = new (std::nothrow) VArrayString;
  if (!array) return nullptr;
  GetStringList(listId, *array);
  if (array->GetCount() == 0) {
    delete array;
    return nullptr;
  }
  return array;
}

VArrayString* VResourceFile::GetStringList(const VString& listName) {
  sWORD id = GetNamedResourceID(kStringListType, listName);
  return id == -1 ? nullptr : GetStringList(id);
}

void VResourceFile::GetStringList(sWORD listId, VArrayString& array) {
  array.SetCount(0, false);
  AppendStringList(listId, array);
}

void VResourceFile::GetStringList(const VString& listName, VArrayString& array) {
  array.SetCount(0, false);
  sWORD id = GetNamedResourceID(kStringListType, listName);
  if (id != -1) AppendStringList(id, array);
}

void VResourceFile::AppendStringList(sWORD listId, VArrayString& array) {
  // The cached list may be this one: reading it again here and releasing it would leave the
  // cache pointing at a given-back handle.
  if (fStringListHandle) {
    ReleaseResource(fStringListHandle);
    fStringListHandle = nullptr;
  }
  fStringListNumber = -1;
  VHandle list = GetResource(kStringListType, listId, nullptr);
  if (!list) return;
  const auto* data = reinterpret_cast<const uBYTE*>(LockResource(list));
  ReadStringListData(data, GetResourceSize(list), array);
  UnlockResource(list);
  ReleaseResource(list);
}

void VResourceFile::ResolveStringRef(VString& out, const uBYTE* pstring) {
  const sLONG n = pstring ? pstring[0] : 0;
  const uBYTE* text = pstring + 1;
  if (n == 0 || text[0] != ':') {
    if (pstring)
      out.SetPString(pstring, GetCharSet() == 1 ? kCharSetAnsi : kCharSetMac);
    else
      out.SetEmpty(false);
    return;
  }
  if (n > 7 && std::memcmp(text, ":xliff:", 7) == 0) {
    VStr<255> key;
    key.FromBlockInCharSet(text, 7, n - 7, kCharSetMac, nullptr);
    VEngine* engine = VEngine::Get();
    if (!engine || !engine->LocalizeKey(key, out)) out.SetMacPString(pstring);
    return;
  }
  sLONG comma = 1;
  while (comma < n && text[comma] != ',') ++comma;
  const auto id = sWORD(ReadRefNumber(text, 1, comma));
  const auto index = sWORD(comma < n ? ReadRefNumber(text, comma + 1, n) : 0);
  out.SetEmpty(false);
  if (VEngine* engine = VEngine::Get()) engine->GetIndexedString(id, index, out);
  if (out.GetLength() == 0) GetIndString(out, id, index);
}

sWORD VResourceFile_rw::AddResource(VHandle& data, uLONG type, sWORD id, const VString* name) {
  if (!data) return -1;
  VMemoryMgr* memory = VMemoryMgr::Get();
  const char* bytes = memory->LockHandle(data);
  sWORD result = AddResource(type, id, name, bytes, memory->GetHandleSize(data));
  memory->UnlockHandle(data);
  memory->DisposeHandle(data);
  data = nullptr;
  return result;
}

std::vector<uBYTE> MakeStringListData(const VArrayString& strings) {
  std::vector<uBYTE> list(2, 0);
  sWORD written = 0;
  for (sLONG i = 1; i <= strings.GetCount() && written < 32767; ++i) {
    uBYTE pstring[256] = {0};
    if (VString* text = strings.GetStringPtr(i)) text->ToPString(pstring, 255, kCharSetMac);
    list.insert(list.end(), pstring, pstring + 1 + pstring[0]);
    ++written;
  }
  std::memcpy(list.data(), &written, 2);
  return list;
}

sWORD VResourceFile_rw::PutStringList(const VArrayString& strings, sWORD id, const VString* name, uLONG type) {
  const std::vector<uBYTE> list = MakeStringListData(strings);
  if (id != -1 && ResourceExists(type, id)) RemoveResource(type, id);
  return AddResource(type, id, name, list.data(), sLONG(list.size()));
}

}  // namespace oldbox
