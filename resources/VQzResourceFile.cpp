#include "resources/VQzResourceFile.h"

#include <cstring>

#include "legacy/compat/MacCharset.h"
#include "legacy/toolbox/collections/VTypedArrays.h"
#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/resources/VByteOrder.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "platform/vuzorere/MacMemory.h"
#include "resources/VResourceChain.h"


namespace {

constexpr int8_t kKeepLoadedState = 0x02;

nexa::VString HostNameOfPString(const oldbox::uBYTE* pname) {
  nexa::VString name;
  if (pname) MacStringToVString(pname + 1, pname[0], name);
  return name;
}

}  // namespace

VQzResourceFile::VQzResourceFile(VResourceChain* chain) : fChain(chain) {}

VQzResourceFile::~VQzResourceFile() { ReleaseAll(); }

void VQzResourceFile::ReleaseAll() {
  oldbox::VMemoryMgr* memory = oldbox::VMemoryMgr::Get();
  for (auto& [handle, held] : fHeld) {
    ForgetStringListHandle(handle);
    if (memory) memory->DisposeHandle(handle);
  }
  fHeld.clear();
  fByKey.clear();
}

void VQzResourceFile::ConvertStoredResource(uLONG type, std::vector<uBYTE>& data) {
  oldbox::ConvertStoredResource(type, sLONG(data.size()), data.data());
}

VQzResourceFile::VHandle VQzResourceFile::GetResource(uLONG type, sWORD id, bool* outCopy) {
  if (!fChain) return nullptr;
  if (outCopy) *outCopy = false;
  auto known = fByKey.find({type, id});
  if (known != fByKey.end()) {
    ++fHeld[known->second].uses;
    return known->second;
  }
  std::vector<uBYTE> data;
  if (!fChain->GetResource(type, id, data)) return nullptr;
  ConvertStoredResource(type, data);
  VHandle handle = oldbox::VMemoryMgr::Get()->NewHandleFromData(data.data(), sLONG(data.size()));
  if (!handle) return nullptr;
  fByKey[{type, id}] = handle;
  fHeld[handle] = Held{type, id, 1};
  return handle;
}

VQzResourceFile::VHandle VQzResourceFile::GetNamedResource(uLONG type, const char* name, bool* outCopy) {
  return GetResource(type, GetNamedResourceID(type, name), outCopy);
}

VQzResourceFile::VHandle VQzResourceFile::GetNamedResource(uLONG type, const uBYTE* pname, bool* outCopy) {
  return GetResource(type, GetNamedResourceID(type, pname), outCopy);
}

VQzResourceFile::VHandle VQzResourceFile::GetNamedResource(uLONG type, const oldbox::VString& name, bool* outCopy) {
  // A plain number that prints back the same is an id; anything else ("0128", "Arrow") a name.
  const sLONG number = name.GetLong();
  oldbox::VStr<15> printed;
  printed.FromLong(sWORD(number));
  if (printed.Compare(name, true) == 0) return GetResource(type, sWORD(number), outCopy);
  return GetResource(type, GetNamedResourceID(type, name), outCopy);
}

VQzResourceFile::sWORD VQzResourceFile::GetResourceID(VHandle resource) {
  auto held = fHeld.find(resource);
  return held == fHeld.end() ? sWORD(0) : held->second.id;
}

VQzResourceFile::sWORD VQzResourceFile::GetIndResourceID(uLONG type, sWORD index) {
  if (!fChain) return 0;
  std::vector<uBYTE> data;
  sWORD id = 0;
  return fChain->GetIndexedResource(type, index, data, &id) ? id : sWORD(-1);
}

VQzResourceFile::sWORD VQzResourceFile::GetNamedResourceID(uLONG type, const uBYTE* pname) {
  if (!fChain) return 0;
  std::vector<uBYTE> data;
  sWORD id = 0;
  return fChain->GetNamedResource(type, HostNameOfPString(pname), data, &id) ? id : sWORD(-1);
}

VQzResourceFile::sWORD VQzResourceFile::GetNamedResourceID(uLONG type, const char* name) {
  oldbox::VStr<255> text;
  text.SetCString(name ? name : "", oldbox::kCharSetAnsi);
  return GetNamedResourceID(type, text);
}

VQzResourceFile::sWORD VQzResourceFile::GetNamedResourceID(uLONG type, const oldbox::VString& name) {
  uBYTE pname[256];
  name.ToPString(pname, 255, oldbox::kCharSetMac);
  return GetNamedResourceID(type, pname);
}

oldbox::VArrayWord* VQzResourceFile::GetResourceIDs(uLONG type) {
  if (!fChain) return nullptr;
  const sWORD count = fChain->CountResources(type);
  auto* ids = new (std::nothrow) oldbox::VArrayWord(count);
  if (!ids) return nullptr;
  std::vector<uBYTE> data;
  for (sWORD i = 1; i <= count; ++i) {
    sWORD id = 0;
    if (fChain->GetIndexedResource(type, i, data, &id)) ids->SetElement(i, id);
  }
  return ids;
}

void VQzResourceFile::ReleaseResource(VHandle resource) {
  // A handle this file does not hold may already be freed: never read its state.
  auto held = fHeld.find(resource);
  if (held == fHeld.end()) return;
  // A handle whose state has the layer's bit 0x02 stays loaded, whoever releases it.
  if ((vuzorere::HGetState(resource) & kKeepLoadedState) != 0) return;
  if (--held->second.uses > 0) return;
  fByKey.erase({held->second.type, held->second.id});
  ForgetStringListHandle(resource);
  oldbox::VMemoryMgr::Get()->DisposeHandle(resource);
  fHeld.erase(held);
}

VQzResourceFile::VHandle VQzResourceFile::GetIndResource(uLONG, sWORD, bool* outCopy) {
  if (outCopy) *outCopy = false;
  return nullptr;
}

void VQzResourceFile::GetResourceName(oldbox::VString& out, uLONG type, sWORD id) {
  out.SetEmpty(false);
  if (!fChain) return;
  std::vector<uBYTE> data;
  nexa::VString name;
  if (!fChain->GetResource(type, id, data, &name)) return;
  uint8_t pname[256];
  VStringToMacString(name, pname, 256);
  out.SetMacPString(pname);
}

char* VQzResourceFile::LockResource(VHandle resource) {
  return resource ? oldbox::VMemoryMgr::Get()->LockHandle(resource) : nullptr;
}

void VQzResourceFile::UnlockResource(VHandle resource) {
  if (resource) oldbox::VMemoryMgr::Get()->UnlockHandle(resource);
}

VQzResourceFile::sLONG VQzResourceFile::GetResourceSize(VHandle resource) {
  return resource ? oldbox::VMemoryMgr::Get()->GetHandleSize(resource) : 0;
}

VQzResourceFile::VHandle VQzResourceFile::DetachResource(VHandle resource) {
  if (!fChain || !resource) return nullptr;
  VHandle copy = oldbox::VMemoryMgr::Get()->DuplicateHandle(resource);
  ReleaseResource(resource);
  return copy;
}
