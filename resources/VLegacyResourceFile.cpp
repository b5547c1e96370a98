#include "resources/VLegacyResourceFile.h"

#include "legacy/toolbox/resources/VMacRsrcFork.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <filesystem>
#include <map>

#include "legacy/compat/MacCharset.h"
#include "platform/fundus/VFile.h"
#include "platform/vuzorere/resources/ResourceManager.h"

using namespace nexa;

namespace {

void Put(std::vector<uBYTE>& b, size_t at, uLONG value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i, value >>= 8) b[at + size_t(i)] = uBYTE(value & 0xFF);
}

// The open files of the process and the current one: the compatibility layer's state.
struct OpenFiles {
  std::map<sWORD, VRefPtr<VLegacyResourceFile>> byRef;
  sWORD next = 1;
  sWORD current = -1;
  sWORD lastError = 0;
};

// Never destroyed: chains may close their files during the program's own ending.
OpenFiles& Files() {
  static OpenFiles* files = new OpenFiles;
  return *files;
}

constexpr size_t kHeaderSize = 256;

}  // namespace

sWORD VLegacyResourceFile::Open(const std::string& path, VRefPtr<VLegacyResourceFile>& out) {
  std::vector<uBYTE> bytes;
  if (nexa::VFile(nexa::VString(path.c_str())).GetContent(bytes) != nexa::VE_OK) return -43;
  auto file = VRefPtr<VLegacyResourceFile>::Adopt(new VLegacyResourceFile);
  if (!file->Parse(bytes)) return -39;
  file->fPath = path;
  out = file;
  return 0;
}

bool VLegacyResourceFile::Parse(const std::vector<uBYTE>& bytes) {
  // The map through the toolbox's fork code, which checks every offset and count against the
  // bytes before it takes them.
  oldbox::VForkMap map;
  const auto read = [&bytes](nexa::uLONG8 at, void* into, sLONG size) {
    if (size < 0 || at + nexa::uLONG8(size) > bytes.size()) return false;
    std::memcpy(into, bytes.data() + at, size_t(size));
    return true;
  };
  if (oldbox::ReadForkMap(read, bytes.size(), map) != 0) return false;
  std::vector<Type> types;
  for (const oldbox::VForkType& forkType : map.types) {
    Type type;
    type.code = forkType.type;
    for (const oldbox::VForkReference& reference : forkType.references) {
      Entry e;
      e.id = reference.id;
      e.attributes = uBYTE(reference.attributes & ~oldbox::kMacResChanged);
      // Every block lies in the data, which the map's reader checked.
      const size_t data = size_t(map.dataOffset) + reference.dataOffset, length = reference.length;
      e.data.assign(bytes.begin() + long(data + 4), bytes.begin() + long(data + 4 + length));
      uBYTE name[256];
      if (oldbox::GetForkName(map.names, reference.nameOffset, name))
        MacStringToVString(name + 1, name[0], e.name);
      else if (reference.nameOffset != 0xFFFF)
        return false;
      type.entries.push_back(std::move(e));
    }
    if (!type.entries.empty()) types.push_back(std::move(type));
  }
  fTypes = std::move(types);
  fChanged = false;
  return true;
}

std::vector<uBYTE> VLegacyResourceFile::Flatten() const {
  // Data first, then the map, laid out by the toolbox's fork code.
  oldbox::VForkMap map;
  std::vector<uBYTE> data;
  for (const Type& type : fTypes) {
    oldbox::VForkType forkType;
    forkType.type = type.code;
    for (const Entry& e : type.entries) {
      oldbox::VForkReference reference;
      reference.id = e.id;
      reference.attributes = e.attributes;
      if (!e.name.IsEmpty()) {
        uint8_t pstring[256] = {0};
        VStringToMacString(e.name, pstring, 256);
        reference.nameOffset = nexa::uWORD(map.names.size());
        map.names.insert(map.names.end(), pstring, pstring + 1 + pstring[0]);
      }
      reference.dataOffset = uLONG(data.size());
      const size_t at = data.size();
      data.resize(at + 4 + e.data.size());
      Put(data, at, uLONG(e.data.size()), 4);
      std::copy(e.data.begin(), e.data.end(), data.begin() + long(at + 4));
      forkType.references.push_back(reference);
    }
    map.types.push_back(std::move(forkType));
  }
  map.dataOffset = uLONG(kHeaderSize);
  map.dataLength = uLONG(data.size());
  std::vector<uBYTE> mapBytes;
  // Beyond the layout's limits (24-bit data offsets among them) there is no file to write.
  if (data.size() > 0xFFFFFF + 4 || oldbox::BuildForkMap(map, mapBytes, uBYTE(~oldbox::kMacResChanged)) != 0) return {};
  std::vector<uBYTE> out(kHeaderSize);
  oldbox::PutForkHeader(map, out.data());
  out.insert(out.end(), data.begin(), data.end());
  out.insert(out.end(), mapBytes.begin(), mapBytes.end());
  return out;
}

bool VLegacyResourceFile::CreateEmpty(const std::string& path) {
  const std::vector<uBYTE> bytes = VLegacyResourceFile().Flatten();
  return ReplaceFileContent(VFilePath(VString(path.c_str())), bytes.data(), bytes.size()) == VE_OK;
}

VLegacyResourceFile::Type* VLegacyResourceFile::FindType(OsType type) {
  for (Type& t : fTypes)
    if (t.code == type) return &t;
  return nullptr;
}

const VLegacyResourceFile::Type* VLegacyResourceFile::FindType(OsType type) const {
  return const_cast<VLegacyResourceFile*>(this)->FindType(type);
}

bool VLegacyResourceFile::GetResource(OsType type, sLONG id, std::vector<uBYTE>& out, VString* outName) const {
  if (const Type* t = FindType(type))
    for (const Entry& e : t->entries)
      if (e.id == id) {
        CopyOut(type, e.data, out);
        if (outName) *outName = e.name;
        return true;
      }
  return false;
}

bool VLegacyResourceFile::GetNamedResource(OsType type, const VString& name, std::vector<uBYTE>& out,
                                           sWORD* outID) const {
  if (const Type* t = FindType(type))
    for (const Entry& e : t->entries)
      if (!e.name.IsEmpty() && e.name.EqualToString(name, false)) {
        CopyOut(type, e.data, out);
        if (outID) *outID = e.id;
        return true;
      }
  return false;
}

std::vector<sLONG> VLegacyResourceFile::GetResourceIDs(OsType type) const {
  std::vector<sLONG> ids;
  if (const Type* t = FindType(type))
    for (const Entry& e : t->entries) ids.push_back(e.id);
  return ids;
}

bool VLegacyResourceFile::GetIndType(sLONG index, OsType& out) const {
  if (index < 1 || size_t(index) > fTypes.size()) return false;
  out = fTypes[size_t(index - 1)].code;
  return true;
}

sWORD VLegacyResourceFile::CountResources(OsType type) const {
  const Type* t = FindType(type);
  return t ? sWORD(t->entries.size()) : 0;
}

bool VLegacyResourceFile::GetIndexedResource(OsType type, sLONG index, std::vector<uBYTE>& out, sWORD* outID,
                                             VString* outName) const {
  if (!GetIndexedResourceInfo(type, index, outID, outName)) return false;
  CopyOut(type, FindType(type)->entries[size_t(index - 1)].data, out);
  return true;
}

bool VLegacyResourceFile::GetIndexedResourceInfo(OsType type, sLONG index, sWORD* outID, VString* outName) const {
  const Type* t = FindType(type);
  if (!t || index < 1 || size_t(index) > t->entries.size()) return false;
  const Entry& e = t->entries[size_t(index - 1)];
  if (outID) *outID = e.id;
  if (outName) *outName = e.name;
  return true;
}

sWORD VLegacyResourceFile::AddResource(OsType type, sWORD id, const VString& name, const void* data, size_t size) {
  if (fReadOnly) return kErrWritePermission;
  // Offsets of the data are 24-bit: the file cannot hold more.
  if (size > 0xFFFFFF || (size > 0 && !data)) return kErrAddFailed;
  Type* t = FindType(type);
  if (!t) {
    if (fTypes.size() >= 0x7FFF) return kErrAddFailed;
    fTypes.push_back(Type{type, {}});
    t = &fTypes.back();
  }
  auto it = std::find_if(t->entries.begin(), t->entries.end(), [id](const Entry& e) { return e.id == id; });
  if (it == t->entries.end()) {
    if (t->entries.size() >= 0x7FFF) return kErrAddFailed;
    it = t->entries.insert(t->entries.end(), Entry{id, {}, {}, 0});
  }
  it->name = name;
  const uBYTE* bytes = static_cast<const uBYTE*>(data);
  it->data.assign(bytes, bytes + size);
  if (fSwapProc && !it->data.empty()) fSwapProc(0, type, int32_t(it->data.size()), it->data.data());
  fChanged = true;
  return 0;
}

sWORD VLegacyResourceFile::RemoveResource(OsType type, sWORD id) {
  if (fReadOnly) return kErrWritePermission;
  Type* t = FindType(type);
  if (!t) return kErrRemoveFailed;
  auto it = std::find_if(t->entries.begin(), t->entries.end(), [id](const Entry& e) { return e.id == id; });
  if (it == t->entries.end()) return kErrRemoveFailed;
  t->entries.erase(it);
  if (t->entries.empty()) fTypes.erase(fTypes.begin() + (t - fTypes.data()));
  fChanged = true;
  return 0;
}

VLegacyResourceFile::Entry* VLegacyResourceFile::FindEntry(OsType type, sWORD id) {
  if (Type* t = FindType(type))
    for (Entry& e : t->entries)
      if (e.id == id) return &e;
  return nullptr;
}

bool VLegacyResourceFile::GetResourceInfo(OsType type, sWORD id, VString* outName, uBYTE* outAttributes) const {
  const Entry* e = const_cast<VLegacyResourceFile*>(this)->FindEntry(type, id);
  if (!e) return false;
  if (outName) *outName = e->name;
  if (outAttributes) *outAttributes = e->attributes;
  return true;
}

sWORD VLegacyResourceFile::SetResourceName(OsType type, sWORD id, const VString& name) {
  if (fReadOnly) return kErrWritePermission;
  Entry* e = FindEntry(type, id);
  if (!e) return kErrNotFound;
  e->name = name;
  fChanged = true;
  return 0;
}

sWORD VLegacyResourceFile::SetResourceAttributes(OsType type, sWORD id, uBYTE attributes) {
  if (fReadOnly) return kErrWritePermission;
  Entry* e = FindEntry(type, id);
  if (!e) return kErrNotFound;
  e->attributes = uBYTE(attributes & ~oldbox::kMacResChanged);
  fChanged = true;
  return 0;
}

VLegacyResourceFile::Saved VLegacyResourceFile::Save() const {
  Saved saved;
  saved.types = fTypes;
  saved.changed = fChanged;
  return saved;
}

void VLegacyResourceFile::Restore(Saved saved) {
  fTypes = std::move(saved.types);
  fChanged = saved.changed;
}

sWORD VLegacyResourceFile::Update() {
  if (!fChanged) return 0;
  if (fReadOnly || fPath.empty()) return kErrWritePermission;
  const std::vector<uBYTE> bytes = Flatten();
  if (bytes.empty()) return kErrAddFailed;  // beyond what the layout holds
  if (ReplaceFileContent(VFilePath(VString(fPath.c_str())), bytes.data(), bytes.size()) != VE_OK) return -36;
  fChanged = false;
  return 0;
}

sWORD VLegacyResourceFile::OpenRef(VLegacyResourceFile* file) {
  if (!file) return -1;
  if (file->fRefNum != -1) return file->fRefNum;
  OpenFiles& files = Files();
  // Numbers go round past the largest; 0 and -1 are never given.
  for (int tries = 0; tries < 0x7FFF; ++tries) {
    sWORD ref = files.next;
    files.next = files.next == 0x7FFF ? 1 : sWORD(files.next + 1);
    if (files.byRef.count(ref)) continue;
    files.byRef[ref].Set(file);
    file->fRefNum = ref;
    return ref;
  }
  return -1;
}

void VLegacyResourceFile::CopyOut(OsType type, const std::vector<uBYTE>& data, std::vector<uBYTE>& out) const {
  out = data;
  if (fSwapProc && !out.empty()) fSwapProc(1, type, int32_t(out.size()), out.data());
}

bool VLegacyResourceFile::SetSwapProc(sWORD ref, SwapProc proc) {
  VLegacyResourceFile* file = FromRefNum(ref);
  if (!file) return false;
  file->fSwapProc = proc;
  return true;
}

void VLegacyResourceFile::ForgetSwapProc(SwapProc proc) {
  if (!proc) return;
  for (auto& [ref, file] : Files().byRef)
    if (file->fSwapProc == proc) file->fSwapProc = nullptr;
}

VLegacyResourceFile* VLegacyResourceFile::FromRefNum(sWORD ref) {
  auto it = Files().byRef.find(ref);
  return it == Files().byRef.end() ? nullptr : it->second.Get();
}

sWORD VLegacyResourceFile::FindOpenPath(const std::string& path) {
  std::error_code ec;
  for (const auto& [ref, file] : Files().byRef)
    if (!file->fPath.empty() && (file->fPath == path || std::filesystem::equivalent(file->fPath, path, ec)))
      return ref;
  return -1;
}

void VLegacyResourceFile::CloseRef(sWORD ref) {
  OpenFiles& files = Files();
  auto it = files.byRef.find(ref);
  if (it == files.byRef.end()) return;
  it->second->fRefNum = -1;
  files.byRef.erase(it);
  if (files.current == ref) files.current = -1;
}

sWORD VLegacyResourceFile::CurResFile() { return Files().current; }

void VLegacyResourceFile::UseResFile(sWORD ref) { Files().current = ref; }

sWORD VLegacyResourceFile::ResError() { return Files().lastError; }

void VLegacyResourceFile::SetResError(sWORD error) {
  Files().lastError = error;
  // Legacy code and plug-ins read it through the compatibility layer.
  vuzorere::SetResError(error);
}
