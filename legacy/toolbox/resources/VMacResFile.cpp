#include "legacy/toolbox/resources/VMacResFile.h"

#include <cstring>

#include "legacy/toolbox/collections/VTypedArrays.h"
#include "legacy/toolbox/files/VPath.h"
#include "legacy/toolbox/resources/VByteOrder.h"
#include "legacy/toolbox/strings/VByteString.h"
#include "legacy/toolbox/system/VLayerUtilities.h"
#include "legacy/toolbox/resources/VLayerResourceFiles.h"
#include "platform/vuzorere/resources/ResourceManager.h"

namespace oldbox {

namespace {

constexpr uLONG kPictureType = MakeFourCharCode('P', 'I', 'C', 'T');

void ToMacName(const VString& name, uBYTE* out256) { name.ToPString(out256, 255, kCharSetMac); }

}  // namespace

template <class Call>
auto VMacResFile_mac::Scoped(Call call) {
  const sWORD before = vuzorere::CurResFile();
  vuzorere::UseResFile(fRefNum);
  auto result = call();
  vuzorere::UseResFile(before);
  return result;
}

template <class Call>
auto VMacResFile_mac::Peeking(Call call) {
  return Scoped([&] {
    vuzorere::SetResLoad(false);
    auto result = call();
    vuzorere::SetResLoad(true);
    return result;
  });
}

VMacResFile_mac::VMacResFile_mac(const VString& path, bool create) { OpenByPath(path, create); }

VMacResFile_mac::VMacResFile_mac(const VPath& path, bool create) {
  VText full;
  path.GetFullPath(full);
  OpenByPath(full, create);
}

void VMacResFile_mac::OpenByPath(const VString& path, bool create) {
  InstallLayerResourceFiles();
  fOwner = true;
  const sWORD before = vuzorere::CurResFile();
  // The layer takes 255 Mac Roman characters: a path cut or changed to fit would be another file.
  uBYTE name[256];
  ToMacName(path, name);
  VText back;
  back.FromPString(name, kCharSetMac);
  const bool whole = path.GetLength() <= 255 && PathTextToUtf8(back) == PathTextToUtf8(path);
  ReplaceExtension(name, reinterpret_cast<const uBYTE*>("RSR"));
  if (!whole || name[0] < 4 || std::memcmp(name + name[0] - 3, ".RSR", 4) != 0) {
    fRefNum = -1;
    return;
  }
  fRefNum = vuzorere::OpenResFile(name);
  if (fRefNum == -1 && create) {
    vuzorere::CreateResFile(name);
    fRefNum = vuzorere::OpenResFile(name);
  }
  if (fRefNum != -1) vuzorere::SetResourceSwapProc(fRefNum, FlipResource);
  vuzorere::UseResFile(before);
}

VMacResFile_mac::~VMacResFile_mac() {
  if (fRefNum == -1) return;
  Flush();
  if (fOwner) vuzorere::CloseResFile(fRefNum);
}

// A name no resource has gives no resource, not the one whose id is -1.
VHandle VMacResFile_mac::GetNamedResource(uLONG type, const char* name, bool* outCopy) {
  const sWORD id = GetNamedResourceID(type, name);
  if (outCopy) *outCopy = false;
  return id == -1 ? nullptr : GetResource(type, id, outCopy);
}

VHandle VMacResFile_mac::GetNamedResource(uLONG type, const uBYTE* pname, bool* outCopy) {
  const sWORD id = GetNamedResourceID(type, pname);
  if (outCopy) *outCopy = false;
  return id == -1 ? nullptr : GetResource(type, id, outCopy);
}

VHandle VMacResFile_mac::GetNamedResource(uLONG type, const VString& name, bool* outCopy) {
  sWORD id = -1;
  if (ResourceIdFromName(name, &id)) return GetResource(type, id, outCopy);
  id = GetNamedResourceID(type, name);
  if (outCopy) *outCopy = false;
  return id == -1 ? nullptr : GetResource(type, id, outCopy);
}

VHandle VMacResFile_mac::GetResource(uLONG type, sWORD id, bool* outCopy) {
  if (outCopy) *outCopy = false;
  if (fRefNum == -1) return nullptr;
  return Scoped([&] { return type == kPictureType ? vuzorere::GetPicture(id) : vuzorere::GetResource(type, id); });
}

sWORD VMacResFile_mac::GetResourceID(VHandle resource) {
  if (fRefNum == -1) return 0;
  return Scoped([&] {
    int16_t id = 0;
    vuzorere::GetResInfo(resource, &id, nullptr, nullptr);
    return sWORD(id);
  });
}

sWORD VMacResFile_mac::GetIndResourceID(uLONG type, sWORD index) {
  if (fRefNum == -1) return -1;
  return Peeking([&] {
    int16_t id = -1;
    if (VHandle found = vuzorere::GetIndResource(type, index)) vuzorere::GetResInfo(found, &id, nullptr, nullptr);
    return sWORD(id);
  });
}

sWORD VMacResFile_mac::GetNamedResourceID(uLONG type, const uBYTE* pname) {
  if (fRefNum == -1 || !pname) return -1;
  return Peeking([&] {
    int16_t id = -1;
    if (VHandle found = vuzorere::GetNamedResource(type, pname)) vuzorere::GetResInfo(found, &id, nullptr, nullptr);
    return sWORD(id);
  });
}

sWORD VMacResFile_mac::GetNamedResourceID(uLONG type, const char* name) {
  if (!name) return -1;
  VMacStr<255> text;
  text.SetCString(name, kCharSetAnsi);
  return GetNamedResourceID(type, text);
}

sWORD VMacResFile_mac::GetNamedResourceID(uLONG type, const VString& name) {
  uBYTE pname[256];
  ToMacName(name, pname);
  return GetNamedResourceID(type, pname);
}

VArrayLong* VMacResFile_mac::GetResourceTypes() {
  if (fRefNum == -1) return nullptr;
  return Scoped([&] {
    const sLONG count = vuzorere::Count1Types();
    auto* types = new VArrayLong(count);
    for (sLONG i = count; i >= 1; --i) {
      vuzorere::ResType type = 0;
      vuzorere::Get1IndType(&type, int16_t(i));
      types->SetElement(i, sLONG(type));
    }
    return types;
  });
}

sWORD VMacResFile_mac::GetUniqueID(uLONG type) {
  if (fRefNum == -1) return 0;
  return Scoped([&] { return sWORD(vuzorere::Unique1ID(type)); });
}

VArrayString* VMacResFile_mac::GetResourceNames(uLONG type) {
  if (fRefNum == -1) return nullptr;
  return Peeking([&] {
    const sLONG count = vuzorere::CountResources(type);
    auto* names = new VArrayString(count);
    for (sLONG i = 1; i <= count; ++i) {
      uBYTE name[256] = {};
      if (VHandle found = vuzorere::GetIndResource(type, int16_t(i))) vuzorere::GetResInfo(found, nullptr, nullptr, name);
      auto* text = new VMacStr<255>;
      text->FromPString(name, kCharSetMac);
      names->SetStringPtr(text, i);
    }
    return names;
  });
}

VArrayWord* VMacResFile_mac::GetResourceIDs(uLONG type) {
  if (fRefNum == -1) return nullptr;
  return Peeking([&] {
    const sLONG count = vuzorere::CountResources(type);
    auto* ids = new VArrayWord(count);
    for (sLONG i = 1; i <= count; ++i) {
      int16_t id = 0;
      if (VHandle found = vuzorere::GetIndResource(type, int16_t(i))) vuzorere::GetResInfo(found, &id, nullptr, nullptr);
      ids->SetElement(i, id);
    }
    return ids;
  });
}

void VMacResFile_mac::ReleaseResource(uLONG type, sWORD id) {
  if (fRefNum == -1) return;
  Peeking([&] {
    VHandle found = vuzorere::GetResource(type, id);
    if (found) {
      ForgetStringListHandle(found);
      vuzorere::ReleaseResource(found);
    }
    return 0;
  });
}

void VMacResFile_mac::ReleaseResource(VHandle resource) {
  if (fRefNum == -1 || !resource) return;
  // A changed resource stays, to be written.
  if (vuzorere::GetResAttrs(resource) & vuzorere::resChanged) return;
  ForgetStringListHandle(resource);
  vuzorere::ReleaseResource(resource);
}

VHandle VMacResFile_mac::GetIndResource(uLONG type, sWORD index, bool* outCopy) {
  if (outCopy) *outCopy = false;
  if (fRefNum == -1) return nullptr;
  return Scoped([&] { return vuzorere::GetIndResource(type, index); });
}

void VMacResFile_mac::GetResourceName(VString& out, uLONG type, sWORD id) {
  out.SetEmpty(false);
  if (fRefNum == -1) return;
  Peeking([&] {
    uBYTE name[256] = {};
    if (VHandle found = vuzorere::GetResource(type, id)) {
      vuzorere::GetResInfo(found, nullptr, nullptr, name);
      out.FromPString(name, kCharSetAnsi);
    }
    return 0;
  });
}

void VMacResFile_mac::GetResourceName(VString& out, VHandle resource) {
  out.SetEmpty(false);
  if (fRefNum == -1) return;
  Scoped([&] {
    uBYTE name[256] = {};
    vuzorere::GetResInfo(resource, nullptr, nullptr, name);
    if (vuzorere::ResError() == vuzorere::noErr) out.FromPString(name, kCharSetAnsi);
    return 0;
  });
}

sWORD VMacResFile_mac::CountResources(uLONG type) {
  if (fRefNum == -1) return 0;
  return Scoped([&] { return sWORD(vuzorere::CountResources(type)); });
}

char* VMacResFile_mac::LockResource(VHandle resource) {
  if (!resource) return nullptr;
  if (vuzorere::GetHandleSize(resource) == 0) vuzorere::LoadResource(resource);
  vuzorere::HLock(resource);
  return *resource;
}

void VMacResFile_mac::UnlockResource(VHandle resource) {
  if (resource) vuzorere::HUnlock(resource);
}

sLONG VMacResFile_mac::GetResourceSize(VHandle resource) {
  return resource ? sLONG(vuzorere::GetHandleSize(resource)) : 0;
}

bool VMacResFile_mac::SetResourceSize(VHandle resource, sLONG size) {
  if (fRefNum == -1 || !resource) return false;
  return Scoped([&] {
    vuzorere::SetHandleSize(resource, size);
    vuzorere::ChangedResource(resource);
    return vuzorere::GetHandleSize(resource) >= size;
  });
}

VHandle VMacResFile_mac::DetachResource(VHandle resource) {
  if (fRefNum == -1) return nullptr;
  return Scoped([&] {
    vuzorere::DetachResource(resource);
    if (vuzorere::ResError() != vuzorere::noErr) return VHandle(nullptr);
    ForgetStringListHandle(resource);
    return resource;
  });
}

sLONG VMacResFile_mac::GetResourceSize(uLONG type, sWORD id) {
  if (fRefNum == -1) return 0;
  return Peeking([&] {
    VHandle found = vuzorere::GetResource(type, id);
    return found ? sLONG(vuzorere::GetResourceSizeOnDisk(found)) : 0;
  });
}

bool VMacResFile_mac::ResourceExists(uLONG type, sWORD id) {
  if (fRefNum == -1) return false;
  return Peeking([&] { return vuzorere::GetResource(type, id) != nullptr; });
}

void VMacResFile_mac::BeginUse() {
  fSavedFiles.push_back(vuzorere::CurResFile());
  vuzorere::UseResFile(fRefNum);
}

void VMacResFile_mac::EndUse() {
  if (fSavedFiles.empty()) return;
  const sWORD saved = fSavedFiles.back();
  fSavedFiles.pop_back();
  if (saved != -1) vuzorere::UseResFile(saved);
}

sWORD VMacResFile_mac::AddResource(uLONG type, sWORD id, const VString* name, const void* data, sLONG size) {
  if (fRefNum == -1) return 0;
  ForgetMissingStringList();
  return Scoped([&]() -> sWORD {
    if (id == -1) {
      id = vuzorere::UniqueID(type);
    } else {
      // Only this file's resource is replaced: one of that id in another file stays.
      vuzorere::SetResLoad(false);
      VHandle existing = vuzorere::Get1Resource(type, id);
      vuzorere::SetResLoad(true);
      if (existing) {
        ForgetStringListHandle(existing);
        vuzorere::RemoveResource(existing);
        if (vuzorere::ResError() != vuzorere::noErr) return -1;
      }
    }
    VHandle handle = vuzorere::NewHandle(size);
    if (!handle) return -1;
    if (data) vuzorere::BlockMove(data, *handle, size);
    uBYTE pname[256] = {};
    if (name) ToMacName(*name, pname);
    vuzorere::AddResource(handle, type, id, pname);
    if (vuzorere::ResError() != vuzorere::noErr) {
      // Not taken by the file: still the caller's to free.
      vuzorere::DisposeHandle(handle);
      return -1;
    }
    return id;
  });
}

bool VMacResFile_mac::RemoveResource(VHandle resource) {
  if (fRefNum == -1 || !resource) return false;
  ForgetStringListHandle(resource);
  vuzorere::RemoveResource(resource);
  return vuzorere::ResError() == vuzorere::noErr;
}

bool VMacResFile_mac::RemoveResource(uLONG type, sWORD id) {
  if (fRefNum == -1) return false;
  return Peeking([&] {
    VHandle found = vuzorere::GetResource(type, id);
    if (!found) return false;
    ForgetStringListHandle(found);
    vuzorere::RemoveResource(found);
    return vuzorere::ResError() == vuzorere::noErr;
  });
}

bool VMacResFile_mac::RemoveNamedResource(uLONG type, const VString& name) {
  const sWORD id = GetNamedResourceID(type, name);
  return id != -1 && RemoveResource(type, id);
}

sLONG VMacResFile_mac::Flush() {
  if (fRefNum == -1) return 401;
  vuzorere::UpdateResFile(fRefNum);
  return vuzorere::ResError();
}

void VMacResFile_mac::ChangedResource(VHandle resource) {
  if (fRefNum == -1) return;
  Scoped([&] {
    vuzorere::ChangedResource(resource);
    if (vuzorere::ResError() == vuzorere::noErr) vuzorere::WriteResource(resource);
    return 0;
  });
}

bool VMacResFile_mac::RemoveResources(uLONG type) {
  if (fRefNum == -1) return false;
  return Peeking([&] {
    bool failed = false;
    while (VHandle found = vuzorere::GetIndResource(type, 1)) {
      ForgetStringListHandle(found);
      vuzorere::RemoveResource(found);
      if (vuzorere::ResError() != vuzorere::noErr) {
        failed = true;
        break;
      }
    }
    return !failed;
  });
}

void VMacResFile_mac::SetResourceName(uLONG type, sWORD id, const VString& name) {
  if (fRefNum == -1) return;
  Peeking([&] {
    if (VHandle found = vuzorere::Get1Resource(type, id)) {
      uBYTE pname[256];
      ToMacName(name, pname);
      vuzorere::SetResInfo(found, id, pname);
    }
    return 0;
  });
}

}  // namespace oldbox
