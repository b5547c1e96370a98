#include "legacy/toolbox/dragdrop/VScrap.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/dragdrop/VDragDropDragger.h"
#include "legacy/toolbox/engine/VEngine.h"
#include "legacy/toolbox/graphics/VImageData.h"
#include "legacy/toolbox/strings/VByteString.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "platform/vuzorere/Scrap.h"

namespace oldbox {

namespace {

constexpr uLONG kUnicodeText = 0x75747874;  // 'utxt'
constexpr uLONG kMacText = 0x54455854;      // 'TEXT'
constexpr uLONG kPicture = 0x50494354;      // 'PICT'

// A four-character name's code; 0 for any other name.
uLONG CodeOfName(const VString& name) {
  if (name.GetLength() != 4) return 0;
  uLONG code = 0;
  for (sLONG i = 1; i <= 4; ++i) {
    const UniChar c = name.GetCharAt(i);
    if (c > 0xFF) return 0;
    code = (code << 8) | c;
  }
  return code;
}

// The host's request on its scrap object (the second object slot) with a type name (the
// block's Unicode name); false when there is no host.
bool AskHost(sWORD selector, void* scrap, const VString* name, QzHostCallBlockUni& block, QzHandle handle = nullptr,
             sLONG value = 0) {
  EngineEntryPointProc entry = VEngine::GetEntryPoint();
  if (!entry) return false;
  block = QzHostCallBlockUni{};
  block.objects[1] = scrap;
  block.legacy.handle = handle;
  block.legacy.long2 = value;
  if (name) name->ToUniCString(reinterpret_cast<UniChar*>(block.name), 256);
  entry(selector, &block);
  return true;
}

VHandle HandleWithData(const void* data, sLONG size) {
  VMemoryMgr* memory = VMemoryMgr::Get();
  return memory ? memory->NewHandleFromData(data, size) : nullptr;
}

}  // namespace

void VScrap::CodeToName(uLONG code, VString& name) {
  char text[5] = {char(code >> 24), char(code >> 16), char(code >> 8), char(code), 0};
  name.Clear();
  for (int i = 0; i < 4; ++i) name.AppendChar(uBYTE(text[i]), kCharSetMac);
}

bool VScrap::HasType(uLONG code) {
  VStr<40> name;
  CodeToName(code, name);
  return HasTypeNamed(name);
}

VHandle VScrap::GetData(uLONG code) {
  VStr<40> name;
  CodeToName(code, name);
  return GetDataNamed(name);
}

sLONG VScrap::QueryType(uLONG code) {
  VStr<40> name;
  CodeToName(code, name);
  return QueryTypeNamed(name);
}

bool VScrap::PutData(uLONG code, const void* data, sLONG size) {
  VStr<40> name;
  CodeToName(code, name);
  return PutDataNamed(name, data, size);
}

bool VScrap::PutPicture(const VImageData& picture) {
  VMemoryMgr* memory = VMemoryMgr::Get();
  if (!memory || picture.GetPictureKind() == 109) return false;
  const VPictData* pict = picture.GetPictureKind() == 1 ? static_cast<const VPictData*>(&picture) : nullptr;
  std::unique_ptr<VPictData> converted;
  if (!pict) {
    converted = std::make_unique<VPictData>(picture);
    pict = converted.get();
  }
  auto handle = static_cast<VHandle>(pict->GetHandle());
  if (!handle) return false;
  const sLONG size = memory->GetHandleSize(handle);
  const bool put = PutData(kPicture, memory->LockHandle(handle), size);
  memory->UnlockHandle(handle);
  return put;
}

VImageData* VScrap::GetPicture() {
  VHandle data = GetData(kPicture);
  return data ? new VPictData(data, true) : nullptr;
}

bool VScrap::PutText(const VString& text) {
  const sLONG length = text.GetLength();
  std::vector<UniChar> units(size_t(length) + 1, 0);
  if (length > 0) text.ToUniCString(units.data(), length + 1);
  const bool unicode = PutData(kUnicodeText, units.data(), length * 2);
  std::vector<char> mac(size_t(length) * 2 + 1, 0);
  const sLONG bytes = text.ToBlock(mac.data(), 0, sLONG(mac.size()), kCharSetMac);
  const bool macText = PutData(kMacText, mac.data(), bytes);
  return unicode && macText;
}

bool VScrap::GetTextInto(VString& text) {
  VMemoryMgr* memory = VMemoryMgr::Get();
  if (!memory) return false;
  if (VHandle data = GetData(kUnicodeText)) {
    const sLONG size = memory->GetHandleSize(data);
    text.FromUniBlock(reinterpret_cast<const UniChar*>(memory->LockHandle(data)), 0, size / 2);
    memory->UnlockHandle(data);
    memory->DisposeHandle(data);
    return true;
  }
  if (VHandle data = GetData(kMacText)) {
    const sLONG size = memory->GetHandleSize(data);
    text.FromBlockInCharSet(memory->LockHandle(data), 0, size, kCharSetMac, nullptr);
    memory->UnlockHandle(data);
    memory->DisposeHandle(data);
    return true;
  }
  return false;
}

VString* VScrap::GetText() {
  if (HasType(kUnicodeText)) {
    auto* text = new VText;
    if (GetTextInto(*text)) return text;
    delete text;
    return nullptr;
  }
  if (!HasType(kMacText)) return nullptr;
  auto* text = new VMacText;
  if (GetTextInto(*text)) return text;
  delete text;
  return nullptr;
}

// ---- Host requests, or the layer's clipboard

bool VHostScrap::HasTypeNamed(const VString& name) {
  QzHostCallBlockUni block;
  if (AskHost(-621, fReference, &name, block)) return block.legacy.error == 0 && block.legacy.long2 != 0;
  if (!fClipboardWithoutHost) return false;
  const uLONG code = CodeOfName(name);
  return code && vuzorere::HasScrap(code);
}

VHandle VHostScrap::GetDataNamed(const VString& name) {
  QzHostCallBlockUni block;
  if (AskHost(-622, fReference, &name, block)) {
    vuzorere::Handle host = reinterpret_cast<vuzorere::Handle>(block.legacy.handle);
    if (block.legacy.error != 0 || !host) return nullptr;
    VHandle copy = HandleWithData(*host, sLONG(vuzorere::GetHandleSize(host)));
    vuzorere::DisposeHandle(host);
    return copy;
  }
  if (!fClipboardWithoutHost) return nullptr;
  const uLONG code = CodeOfName(name);
  if (!code) return nullptr;
  vuzorere::Handle data = vuzorere::NewHandle(0);
  if (!data) return nullptr;
  VHandle copy = nullptr;
  const int32_t size = vuzorere::GetScrap(data, code);
  if (size >= 0) copy = HandleWithData(size ? *data : nullptr, size);
  vuzorere::DisposeHandle(data);
  return copy;
}

sLONG VHostScrap::QueryTypeNamed(const VString& name) {
  QzHostCallBlockUni block;
  if (AskHost(-623, fReference, &name, block)) return block.legacy.error == 0 ? block.legacy.long2 : 0;
  if (!fClipboardWithoutHost) return 0;
  const uLONG code = CodeOfName(name);
  return code ? std::max<sLONG>(vuzorere::GetScrap(nullptr, code), 0) : 0;
}

bool VHostScrap::PutDataNamed(const VString& name, const void* data, sLONG size) {
  QzHostCallBlockUni block;
  if (VEngine::GetEntryPoint()) {
    // The bytes go in a handle of the layer, the host's to read for the call; long2 the size.
    if (size < 0 || (size > 0 && !data)) return false;
    vuzorere::Handle bytes = vuzorere::NewHandle(vuzorere::Size(size));
    if (!bytes) return false;
    if (size > 0) std::memcpy(*bytes, data, size_t(size));
    AskHost(-624, fReference, &name, block, reinterpret_cast<QzHandle>(bytes), size);
    vuzorere::DisposeHandle(bytes);
    return block.legacy.error == 0;
  }
  if (!fClipboardWithoutHost) return false;
  const uLONG code = CodeOfName(name);
  return code && vuzorere::PutScrap(size, code, data) == vuzorere::noErr;
}

// ---- The clipboard

namespace {
VClipScrap*& TheProcessScrap() {
  static VClipScrap* scrap = nullptr;
  return scrap;
}
}  // namespace

VClipScrap* VClipScrap::GetProcessScrap() { return TheProcessScrap(); }
void VClipScrap::SetProcessScrap(VClipScrap* scrap) { TheProcessScrap() = scrap; }

VClipScrap::VClipScrap() {
  RegisterType(kMacText);
  RegisterType(kPicture);
  QzHostCallBlockUni block;
  if (AskHost(-664, nullptr, nullptr, block) && block.legacy.error == 0) fReference = block.objects[1];
}

void VClipScrap::RegisterType(uLONG code) {
  for (Entry& e : fTypes)
    if (e.code == code) {
      ++e.uses;
      return;
    }
  fTypes.push_back(Entry{code, 1, false});
}

void VClipScrap::UnregisterType(uLONG code) {
  for (auto it = fTypes.begin(); it != fTypes.end(); ++it)
    if (it->code == code) {
      if (--it->uses < 1) fTypes.erase(it);
      return;
    }
}

sLONG VClipScrap::CountAvailableTypes() {
  sLONG n = 0;
  for (Entry& e : fTypes) {
    e.available = HasType(e.code);
    n += e.available;
  }
  return n;
}

uLONG VClipScrap::GetAvailableType(sLONG n) const {
  for (const Entry& e : fTypes)
    if (e.available && --n == 0) return e.code;
  return 0;
}

bool VClipScrap::Clear() {
  QzHostCallBlockUni block;
  if (AskHost(-665, fReference, nullptr, block)) return block.legacy.error == 0;
  return vuzorere::ZeroScrap() == vuzorere::noErr;
}

// ---- Drags

VDragScrap::VDragScrap(VDragDropDragger* dragger) : fDragger(dragger) {
  fClipboardWithoutHost = false;
  QzHostCallBlockUni block;
  // The host answers for the drag context it handles, with its scrap in the third slot.
  void* context = dragger ? reinterpret_cast<void*>(intptr_t(dragger->GetDragReference())) : nullptr;
  if (context && AskHost(-631, context, nullptr, block) && block.legacy.error == 0) fReference = block.objects[2];
}

namespace {
std::vector<UniChar> UnitsOf(const VString& name) {
  std::vector<UniChar> units;
  for (sLONG i = 1; i <= name.GetLength(); ++i) units.push_back(name.GetCharAt(i));
  return units;
}
}  // namespace

const std::vector<uBYTE>* VDragScrap::Find(const VString& name) const {
  const std::vector<UniChar> units = UnitsOf(name);
  for (const auto& [type, data] : fLocal)
    if (type == units) return &data;
  return nullptr;
}

bool VDragScrap::HasTypeNamed(const VString& name) {
  return Local() ? Find(name) != nullptr : VHostScrap::HasTypeNamed(name);
}

VHandle VDragScrap::GetDataNamed(const VString& name) {
  if (!Local()) return VHostScrap::GetDataNamed(name);
  const std::vector<uBYTE>* data = Find(name);
  return data ? HandleWithData(data->data(), sLONG(data->size())) : nullptr;
}

sLONG VDragScrap::QueryTypeNamed(const VString& name) {
  if (!Local()) return VHostScrap::QueryTypeNamed(name);
  const std::vector<uBYTE>* data = Find(name);
  return data ? sLONG(data->size()) : 0;
}

bool VDragScrap::PutDataNamed(const VString& name, const void* data, sLONG size) {
  if (!Local()) return VHostScrap::PutDataNamed(name, data, size);
  if (size < 0 || (size > 0 && !data)) return false;
  const auto* bytes = static_cast<const uBYTE*>(data);
  std::vector<UniChar> units = UnitsOf(name);
  for (auto& [type, held] : fLocal)
    if (type == units) {
      held.assign(bytes, bytes + size);
      return true;
    }
  fLocal.emplace_back(std::move(units), std::vector<uBYTE>(bytes, bytes + size));
  return true;
}

}  // namespace oldbox
