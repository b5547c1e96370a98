#include "legacy/toolbox/resources/VMacRsrcFork.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "legacy/toolbox/collections/VTypedArrays.h"
#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/files/VFile.h"
#include "legacy/toolbox/strings/VByteString.h"
#include "legacy/toolbox/system/VSystem.h"

namespace oldbox {

namespace {

constexpr uLONG kForkMostDataOffset = 0xFFFFFF;
constexpr sLONG kForkMostListBytes = 0x7FFF;

uLONG ForkGet32(const uBYTE* p) { return uLONG(p[0]) << 24 | uLONG(p[1]) << 16 | uLONG(p[2]) << 8 | p[3]; }
uWORD ForkGet16(const uBYTE* p) { return uWORD(p[0] << 8 | p[1]); }
void ForkPut32(std::vector<uBYTE>& out, uLONG v) {
  out.push_back(uBYTE(v >> 24));
  out.push_back(uBYTE(v >> 16));
  out.push_back(uBYTE(v >> 8));
  out.push_back(uBYTE(v));
}
void ForkPut16(std::vector<uBYTE>& out, uWORD v) {
  out.push_back(uBYTE(v >> 8));
  out.push_back(uBYTE(v));
}

sLONG ForkListBytes(size_t types, size_t references) { return sLONG(2 + 8 * types + 12 * references); }

size_t ForkCountReferences(const VForkMap& map) {
  size_t count = 0;
  for (const VForkType& type : map.types) count += type.references.size();
  return count;
}

}  // namespace

sLONG ReadForkMap(const VForkReader& read, uLONG8 fileSize, VForkMap& out) {
  out = VForkMap();
  uBYTE header[16];
  if (fileSize < 16 || !read(0, header, 16)) return kMacResNotLoaded;
  out.dataOffset = ForkGet32(header);
  out.mapOffset = ForkGet32(header + 4);
  out.dataLength = ForkGet32(header + 8);
  out.mapLength = ForkGet32(header + 12);
  // Every place the map names must lie in the file, and every list in the map. Data sharing the
  // header's bytes would be overwritten by the next save's header.
  if (uLONG8(out.dataOffset) + out.dataLength > fileSize || uLONG8(out.mapOffset) + out.mapLength > fileSize ||
      out.mapLength < 30 || out.dataOffset < 16)
    return kMacResNotLoaded;
  uBYTE fields[12];
  if (!read(out.mapOffset + 16, fields, 12)) return kMacResNotLoaded;
  std::memcpy(out.reserved, fields, 6);
  out.attributes = ForkGet16(fields + 6);
  out.typeListOffset = ForkGet16(fields + 8);
  out.nameListOffset = ForkGet16(fields + 10);
  if (uLONG(out.typeListOffset) + 2 > out.mapLength || out.nameListOffset > out.mapLength) return kMacResNotLoaded;
  uBYTE count[2];
  if (!read(uLONG8(out.mapOffset) + out.typeListOffset, count, 2)) return kMacResNotLoaded;
  const sLONG types = sLONG(sWORD(ForkGet16(count))) + 1;
  const uLONG listStart = out.mapOffset + out.typeListOffset;
  if (types < 0 || uLONG(out.typeListOffset) + 2 + uLONG(types) * 8 > out.mapLength) return kMacResNotLoaded;
  std::vector<uBYTE> entries(size_t(types) * 8);
  if (types > 0 && !read(listStart + 2, entries.data(), sLONG(entries.size()))) return kMacResNotLoaded;
  // Every reference list lies after the type entries; together they fit in what the map
  // holds after them, so that lists pointing at the same bytes cannot multiply an allocation.
  uLONG8 allReferences = 0;
  for (sLONG t = 0; t < types; ++t) allReferences += uLONG8(sLONG(sWORD(ForkGet16(entries.data() + t * 8 + 4))) + 1);
  if (uLONG8(out.typeListOffset) + 2 + uLONG8(types) * 8 + allReferences * 12 > out.mapLength) return kMacResNotLoaded;
  out.types.resize(size_t(types));
  for (sLONG t = 0; t < types; ++t) {
    const uBYTE* entry = entries.data() + t * 8;
    VForkType& type = out.types[size_t(t)];
    type.type = ForkGet32(entry);
    const sLONG references = sLONG(sWORD(ForkGet16(entry + 4))) + 1;
    type.listOffset = sWORD(ForkGet16(entry + 6));
    if (references < 0 || type.listOffset < 0 ||
        uLONG(out.typeListOffset) + uLONG(type.listOffset) + uLONG(references) * 12 > out.mapLength)
      return kMacResNotLoaded;
    std::vector<uBYTE> list(size_t(references) * 12);
    if (references > 0 && !read(uLONG8(listStart) + uLONG(type.listOffset), list.data(), sLONG(list.size())))
      return kMacResNotLoaded;
    type.references.resize(size_t(references));
    for (sLONG r = 0; r < references; ++r) {
      const uBYTE* reference = list.data() + r * 12;
      VForkReference& into = type.references[size_t(r)];
      into.id = sWORD(ForkGet16(reference));
      into.nameOffset = ForkGet16(reference + 2);
      const uLONG word = ForkGet32(reference + 4);
      into.attributes = uBYTE(word >> 24);
      into.dataOffset = word & 0xFFFFFF;
      // A block whose length lies outside the data would have new space handed out over it.
      if (uLONG8(into.dataOffset) + 4 > out.dataLength) return kMacResNotLoaded;
    }
  }
  // Each block lies whole in the data and apart from every other: two references sharing bytes
  // would have a block rewritten in place over its neighbour's.
  std::vector<std::pair<uLONG, uLONG8>> blocks;
  blocks.reserve(ForkCountReferences(out));
  for (VForkType& type : out.types)
    for (VForkReference& reference : type.references) {
      uBYTE length[4];
      if (!read(uLONG8(out.dataOffset) + reference.dataOffset, length, 4)) return kMacResNotLoaded;
      reference.length = ForkGet32(length);
      const uLONG8 end = uLONG8(reference.dataOffset) + 4 + reference.length;
      if (end > out.dataLength) return kMacResNotLoaded;
      blocks.emplace_back(reference.dataOffset, end);
    }
  std::sort(blocks.begin(), blocks.end());
  for (size_t b = 1; b < blocks.size(); ++b)
    if (blocks[b].first < blocks[b - 1].second) return kMacResNotLoaded;
  out.names.resize(out.mapLength - out.nameListOffset);
  if (!out.names.empty() && !read(uLONG8(out.mapOffset) + out.nameListOffset, out.names.data(), sLONG(out.names.size())))
    return kMacResNotLoaded;
  return kMacResOK;
}

void PutForkHeader(const VForkMap& map, uBYTE* out16) {
  std::vector<uBYTE> header;
  ForkPut32(header, map.dataOffset);
  ForkPut32(header, map.mapOffset);
  ForkPut32(header, map.dataLength);
  ForkPut32(header, map.mapLength);
  std::memcpy(out16, header.data(), 16);
}

sLONG BuildForkMap(VForkMap& map, std::vector<uBYTE>& out, uBYTE keepAttributes) {
  const size_t references = ForkCountReferences(map);
  const sLONG listBytes = ForkListBytes(map.types.size(), references);
  if (listBytes > kForkMostListBytes || map.names.size() > 0xFFFF) return kMacResNoMemory;
  // A reference holds 24 bits of offset: a block placed past them would be written as another's.
  for (const VForkType& type : map.types)
    for (const VForkReference& reference : type.references)
      if (reference.dataOffset > kForkMostDataOffset) return kMacResNoMemory;
  sLONG offset = ForkListBytes(map.types.size(), 0);
  for (VForkType& type : map.types) {
    type.listOffset = sWORD(offset);
    offset += sLONG(type.references.size()) * 12;
  }
  map.typeListOffset = 28;
  map.nameListOffset = uWORD(28 + listBytes);
  map.mapLength = map.nameListOffset + uLONG(map.names.size());
  map.mapOffset = map.dataOffset + map.dataLength;
  out.clear();
  out.resize(16);
  PutForkHeader(map, out.data());
  out.insert(out.end(), map.reserved, map.reserved + 6);
  ForkPut16(out, map.attributes);
  ForkPut16(out, map.typeListOffset);
  ForkPut16(out, map.nameListOffset);
  ForkPut16(out, uWORD(sWORD(map.types.size()) - 1));
  for (const VForkType& type : map.types) {
    ForkPut32(out, type.type);
    ForkPut16(out, uWORD(sWORD(type.references.size()) - 1));
    ForkPut16(out, uWORD(type.listOffset));
  }
  for (const VForkType& type : map.types) {
    for (const VForkReference& reference : type.references) {
      ForkPut16(out, uWORD(reference.id));
      ForkPut16(out, reference.nameOffset);
      ForkPut32(out, uLONG(reference.attributes & keepAttributes) << 24 | (reference.dataOffset & 0xFFFFFF));
      ForkPut32(out, 0);
    }
  }
  out.insert(out.end(), map.names.begin(), map.names.end());
  return kMacResOK;
}

std::vector<uBYTE> NewEmptyForkFile() {
  VForkMap map;
  std::vector<uBYTE> mapBytes;
  BuildForkMap(map, mapBytes);
  std::vector<uBYTE> file(256, 0);
  PutForkHeader(map, file.data());
  file.insert(file.end(), mapBytes.begin(), mapBytes.end());
  file.resize(288, 0);  // two bytes beyond the map's length, as files always had
  return file;
}

bool GetForkName(const std::vector<uBYTE>& names, uWORD offset, uBYTE* outPString) {
  if (offset == 0xFFFF || size_t(offset) >= names.size()) return false;
  const uBYTE length = names[offset];
  if (size_t(offset) + 1 + length > names.size()) return false;
  std::memcpy(outPString, names.data() + offset, size_t(length) + 1);
  return true;
}

VMacRsrcFork::VMacRsrcFork(VFile* file, sWORD refNum) : fFile(file), fRefNum(refNum) {
  if (fFile && fFile->IsOpen()) {
    const sLONG8 size = fFile->GetSize(0);
    fLoaded = size >= 0 && ReadForkMap([this](uLONG8 at, void* into, sLONG n) { return ReadAt(at, into, n); },
                                       uLONG8(size), fMap) == kMacResOK;
    // Files saved before kept the marks: nothing is changed or half read on opening.
    for (VForkType& type : fMap.types)
      for (VForkReference& reference : type.references) reference.attributes &= uBYTE(~(kMacResChanged | kMacResReload));
  }
  if (!fLoaded) {
    fMap = VForkMap();
    if (fFile) fFile->Close(false);
    delete fFile;
    fFile = nullptr;
  }
}

VMacRsrcFork::~VMacRsrcFork() {
  if (VMemoryMgr* memory = VMemoryMgr::Get())
    for (VForkType& type : fMap.types)
      for (VForkReference& reference : type.references)
        if (reference.data) memory->DisposeHandle(reference.data);
  if (fFile) fFile->Close(false);
  delete fFile;
}

bool VMacRsrcFork::ReadAt(uLONG8 offset, void* into, sLONG size) {
  sLONG count = size;
  return fFile && fFile->ReadAt(into, &count, sLONG8(offset)) == kFileOK && count == size;
}

VMacRsrcFork::Found VMacRsrcFork::Find(uLONG type, sWORD id) const {
  Found found;
  for (VForkType& t : fMap.types) {
    if (t.type != type) continue;
    found.type = &t;
    for (VForkReference& r : t.references)
      if (r.id == id) found.reference = &r;
    break;
  }
  return found;
}

VMacRsrcFork::Found VMacRsrcFork::FindHandle(VHandle handle) const {
  if (handle)
    for (VForkType& t : fMap.types)
      for (VForkReference& r : t.references)
        if (r.data == handle) return {&t, &r};
  return {};
}

sLONG VMacRsrcFork::Flip(sLONG direction, uLONG type, VHandle data) {
  if (!fFlip && !fMemberFlip) return kMacResOK;  // nothing to turn around
  VMemoryMgr* memory = VMemoryMgr::Get();
  const sLONG size = memory->GetHandleSize(data);
  char* bytes = memory->LockHandle(data);
  const bool done = fFlip && fFlip(direction, type, size, bytes);
  if (!done && fMemberFlip) fMemberFlip(this, direction, type, size, bytes);
  memory->UnlockHandle(data);
  // A type no flipper knows has no fields to turn around: its bytes are used as stored, and
  // the resource is found like any other.
  return kMacResOK;
}

sLONG VMacRsrcFork::Load(const VForkType& type, VForkReference& reference) {
  if (!fLoaded) return kMacResNotLoaded;
  // A changed handle holds the caller's bytes: reading would lose them. One never read and still
  // empty holds none of them (the save keeps the stored bytes for it too), so it is read.
  const bool unread = reference.data && reference.attributes & kMacResReload &&
                      VMemoryMgr::Get()->GetHandleSize(reference.data) == 0;
  if (reference.data && !unread &&
      (!(reference.attributes & kMacResReload) || reference.attributes & kMacResChanged))
    return kMacResOK;
  uBYTE length[4];
  const uLONG8 at = uLONG8(fMap.dataOffset) + reference.dataOffset;
  if (!ReadAt(at, length, 4)) return kMacResNotLoaded;
  const uLONG size = ForkGet32(length);
  // A length beyond the file is damage, not an amount to allocate.
  const sLONG8 fileSize = fFile->GetSize(0);
  if (sLONG8(at) + 4 + sLONG8(size) > fileSize || size > 0x7FFFFFFF) return kMacResNotLoaded;
  VMemoryMgr* memory = VMemoryMgr::Get();
  if (reference.data) {
    if (!memory->SetHandleSize(reference.data, sLONG(size))) return kMacResNoMemory;
  } else if (!(reference.data = memory->NewHandle(sLONG(size), 0))) {
    return kMacResNoMemory;
  }
  char* bytes = memory->LockHandle(reference.data);
  const bool read = size == 0 || ReadAt(at + 4, bytes, sLONG(size));
  memory->UnlockHandle(reference.data);
  if (!read) return kMacResNotLoaded;
  const sLONG flipped = Flip(1, type.type, reference.data);
  reference.attributes &= uBYTE(~kMacResReload);
  return flipped;
}

sLONG VMacRsrcFork::PlaceBlock(VForkReference& reference, uLONG size) {
  // The block keeps its place while it fits before the next one; the last block grows in place
  // (the map, after it, is written again); any other moves to the end of the data.
  uLONG next = ~0u;
  for (const VForkType& t : fMap.types)
    for (const VForkReference& r : t.references)
      if (&r != &reference && r.dataOffset > reference.dataOffset) next = std::min(next, r.dataOffset);
  const uLONG8 end = uLONG8(reference.dataOffset) + 4 + size;
  if (next == ~0u) {
    if (end > fMap.dataLength) fMap.dataLength = uLONG(end);
    return kMacResOK;
  }
  if (end <= next) return kMacResOK;
  if (fMap.dataLength > kForkMostDataOffset) return kMacResNoMemory;
  reference.dataOffset = fMap.dataLength;
  fMap.dataLength += 4 + size;
  fMap.attributes |= kMacMapCompact;
  return kMacResOK;
}

sLONG VMacRsrcFork::WriteData(const VForkType& type, VForkReference& reference) {
  if (!HoldsNewBytes(reference)) return kMacResOK;
  const uLONG size = uLONG(VMemoryMgr::Get()->GetHandleSize(reference.data));
  const uLONG placedAt = reference.dataOffset;
  const uLONG dataLength = fMap.dataLength;
  const uWORD attributes = fMap.attributes;
  sLONG status = PlaceBlock(reference, size);
  if (status != kMacResOK) return status;
  // A block that would reach the map is left to the save, which checks everything before it
  // writes a byte: written here, it would wipe the map the file names while that save may fail.
  if (uLONG8(fMap.dataOffset) + reference.dataOffset + 4 + size > fMap.mapOffset) {
    reference.dataOffset = placedAt;
    fMap.dataLength = dataLength;
    fMap.attributes = attributes;
    return Save();
  }
  return fFile ? PutBlock(*fFile, type, reference) : sLONG(kFileOtherError);
}

bool VMacRsrcFork::HoldsNewBytes(const VForkReference& reference) {
  if (!reference.data || !(reference.attributes & kMacResChanged)) return false;
  // A handle never read and still empty has nothing of the caller's: the stored bytes stay.
  return !(reference.attributes & kMacResReload) || VMemoryMgr::Get()->GetHandleSize(reference.data) != 0;
}

sLONG VMacRsrcFork::PutBlock(VFile& into, const VForkType& type, VForkReference& reference) {
  VMemoryMgr* memory = VMemoryMgr::Get();
  const uLONG size = uLONG(memory->GetHandleSize(reference.data));
  std::vector<uBYTE> length;
  ForkPut32(length, size);
  const sLONG8 at = sLONG8(fMap.dataOffset) + reference.dataOffset;
  if (into.WriteAt(length.data(), 4, at) != kFileOK) return kFileOtherError;
  sLONG status = Flip(0, type.type, reference.data);
  char* bytes = memory->LockHandle(reference.data);
  const bool written = size == 0 || into.WriteAt(bytes, sLONG(size), at + 4) == kFileOK;
  memory->UnlockHandle(reference.data);
  const sLONG back = Flip(1, type.type, reference.data);
  if (!written) return kFileOtherError;
  reference.length = size;
  reference.attributes &= uBYTE(~(kMacResChanged | kMacResReload));
  if (status == kMacResOK) status = back;
  return status;
}

sLONG VMacRsrcFork::Save() {
  if (!fLoaded) return kMacResNotLoaded;
  // Changed data are saved as much as a changed map.
  bool changed = fMap.attributes & kMacMapChanged;
  for (const VForkType& type : fMap.types)
    for (const VForkReference& reference : type.references)
      changed = changed || (reference.data && reference.attributes & kMacResChanged);
  if (!changed) return kMacResOK;
  // Blocks move before the map is placed, so that the map follows every one of them. Nothing is
  // written, and the map stays to be saved, when one would move past where offsets reach.
  const VForkMap before = fMap;
  sLONG status = kMacResOK;
  for (VForkType& type : fMap.types)
    for (VForkReference& reference : type.references) {
      if (!reference.data || !(reference.attributes & kMacResChanged) || status != kMacResOK) continue;
      status = PlaceBlock(reference, uLONG(VMemoryMgr::Get()->GetHandleSize(reference.data)));
    }
  fMap.attributes &= uWORD(~kMacMapChanged);
  std::vector<uBYTE> map;
  // Changed and still-to-read are this session's marks, not the file's.
  if (status == kMacResOK) status = BuildForkMap(fMap, map, uBYTE(~(kMacResChanged | kMacResReload)));
  if (status != kMacResOK) {
    fMap = before;
    return status;
  }
  const sLONG permission = fFile ? fFile->GetState() - kPathExists : 0;
  if ((status = WriteReplacement(map)) != kMacResOK) {
    fMap = before;  // the file is still the one read: so is the map
    return status;
  }
  // The fork reads and writes the new file from now on, not the one the rename unlinked.
  fFile->Close(false);
  return fFile->Open(permission);
}

sLONG VMacRsrcFork::WriteReplacement(const std::vector<uBYTE>& map) {
  // Moved and grown blocks lie over the old map: written in place, a save cut short would leave
  // references into map bytes. The new fork is written aside and takes the file's place whole.
  if (!fFile || fFile->GetState() < kPathOpenWrite) return kFileOtherError;
  const sLONG8 oldSize = fFile->GetSize(0);
  const sLONG8 newSize = sLONG8(fMap.mapOffset) + sLONG8(map.size());
  if (oldSize < 0) return kFileOtherError;
  VFile aside(*fFile);
  uLONG fileType = 0;
  uLONG creator = 0;
  if (VFile::ReadTypeAndCreator(fFile->GetNativePath(), &fileType, &creator)) {
    aside.SetType(fileType);
    aside.SetCreator(creator);
  }
  sLONG status = aside.Create(true);
  if (status != kFileOK) return status;
  // Bytes no reference names (the header's tail, gaps between blocks) stay as they were.
  const sLONG8 kept = std::min(oldSize, newSize);
  std::vector<uBYTE> chunk(size_t(std::clamp<sLONG8>(kept, 1, 1 << 16)));
  for (sLONG8 at = 0; at < kept && status == kFileOK; at += sLONG8(chunk.size())) {
    const sLONG count = sLONG(std::min<sLONG8>(sLONG8(chunk.size()), kept - at));
    status = ReadAt(uLONG8(at), chunk.data(), count) ? aside.WriteAt(chunk.data(), count, at) : sLONG(kFileOtherError);
  }
  for (VForkType& type : fMap.types)
    for (VForkReference& reference : type.references) {
      if (status == kMacResOK && HoldsNewBytes(reference)) status = PutBlock(aside, type, reference);
    }
  uBYTE header[16];
  PutForkHeader(fMap, header);
  if (status == kMacResOK) status = aside.WriteAt(map.data(), sLONG(map.size()), fMap.mapOffset);
  if (status == kMacResOK) status = aside.WriteAt(header, 16, 0);
  if (status == kMacResOK) status = aside.SetSize(newSize);
  if (status != kMacResOK) {
    aside.AbandonCreate();
    return status;
  }
  return aside.Close(false);  // synced, then renamed over the file
}

sLONG VMacRsrcFork::CountTypes(sLONG* outCount) const {
  *outCount = sLONG(fMap.types.size());
  return fLoaded ? kMacResOK : kMacResNotLoaded;
}

VArrayLong* VMacRsrcFork::GetTypes() const {
  if (fMap.types.empty()) return nullptr;
  auto* types = new VArrayLong(sLONG(fMap.types.size()));
  for (size_t i = 0; i < fMap.types.size(); ++i) types->SetElement(sLONG(i) + 1, sLONG(fMap.types[i].type));
  return types;
}

sLONG VMacRsrcFork::GetIndType(sLONG index, uLONG* outType) const {
  if (!fLoaded) return kMacResNotLoaded;
  if (index < 1 || index > sLONG(fMap.types.size())) return kMacResBadIndex;
  *outType = fMap.types[size_t(index) - 1].type;
  return kMacResOK;
}

sLONG VMacRsrcFork::CountResources(uLONG type, sLONG* outCount) const {
  *outCount = 0;
  if (!fLoaded) return kMacResNotLoaded;
  const Found found = Find(type, 0);
  if (!found.type) return kMacResNoType;
  *outCount = sLONG(found.type->references.size());
  return kMacResOK;
}

bool VMacRsrcFork::HasResource(uLONG type, sWORD id) const { return Find(type, id).reference != nullptr; }
bool VMacRsrcFork::HasHandle(VHandle handle) const { return FindHandle(handle).reference != nullptr; }

sWORD VMacRsrcFork::UniqueID(uLONG type) const {
  for (;;) {
    const sWORD id = sWORD(VSystem::Random(0, 32000));
    if (!HasResource(type, id)) return id;
  }
}

sLONG VMacRsrcFork::GetResource(uLONG type, sWORD id, VHandle* outHandle, bool load) {
  *outHandle = nullptr;
  if (!fLoaded) return kMacResNotLoaded;
  const Found found = Find(type, id);
  if (!found.type) return kMacResNoType;
  if (!found.reference) return kMacResNoId;
  if (!load && !found.reference->data) {
    // An empty handle that stands for the resource until its data are asked for.
    if (!(found.reference->data = VMemoryMgr::Get()->NewHandle(0, 0))) return kMacResNoMemory;
    found.reference->attributes |= kMacResReload;
  }
  const sLONG status = load ? Load(*found.type, *found.reference) : sLONG(kMacResOK);
  if (status == kMacResOK) *outHandle = found.reference->data;
  return status;
}

sLONG VMacRsrcFork::GetIndResource(uLONG type, sLONG index, VHandle* outHandle, bool load) {
  *outHandle = nullptr;
  if (!fLoaded) return kMacResNotLoaded;
  const Found found = Find(type, 0);
  if (!found.type) return kMacResNoType;
  if (index < 1 || index > sLONG(found.type->references.size())) return kMacResBadIndex;
  return GetResource(type, found.type->references[size_t(index) - 1].id, outHandle, load);
}

sLONG VMacRsrcFork::GetNamedResourceID(uLONG type, const VString& name, sWORD* outId) const {
  *outId = -1;
  if (!fLoaded) return kMacResNotLoaded;
  const Found found = Find(type, 0);
  if (!found.type) return kMacResNoType;
  if (name.GetLength() == 0) return kMacResNoName;
  for (const VForkReference& r : found.type->references) {
    uBYTE stored[256];
    if (GetForkName(fMap.names, r.nameOffset, stored) && name.CompareWithPString(stored, kCharSetMac, false) == 0) {
      *outId = r.id;
      return kMacResOK;
    }
  }
  return kMacResNoName;
}

sLONG VMacRsrcFork::GetNamedResource(uLONG type, const VString& name, VHandle* outHandle, bool load) {
  *outHandle = nullptr;
  sWORD id = -1;
  const sLONG status = GetNamedResourceID(type, name, &id);
  return status != kMacResOK ? status : GetResource(type, id, outHandle, load);
}

VArrayWord* VMacRsrcFork::GetResourceIDs(uLONG type) const {
  const Found found = Find(type, 0);
  if (!found.type) return nullptr;
  auto* ids = new VArrayWord(sLONG(found.type->references.size()));
  for (size_t i = 0; i < found.type->references.size(); ++i) ids->SetElement(sLONG(i) + 1, found.type->references[i].id);
  return ids;
}

VArrayString* VMacRsrcFork::GetResourceNames(uLONG type) const {
  const Found found = Find(type, 0);
  auto* names = new VArrayString(found.type ? sLONG(found.type->references.size()) : 0);
  if (!found.type) return names;
  sLONG next = 1;
  for (const VForkReference& r : found.type->references) {
    uBYTE stored[256];
    if (!GetForkName(fMap.names, r.nameOffset, stored)) continue;
    auto* text = new VMacStr<255>;
    text->FromPString(stored, kCharSetMac);
    names->SetStringPtr(text, next++);
  }
  return names;
}

sLONG VMacRsrcFork::GetResourceName(VString& out, uLONG type, sWORD id) const {
  out.SetEmpty(false);
  if (!fLoaded) return kMacResNotLoaded;
  const Found found = Find(type, id);
  if (!found.type) return kMacResNoType;
  if (!found.reference) return kMacResNoId;
  uBYTE stored[256];
  if (GetForkName(fMap.names, found.reference->nameOffset, stored)) out.FromPString(stored, kCharSetMac);
  return kMacResOK;
}

sLONG VMacRsrcFork::GetResourceName(VString& out, VHandle handle) const {
  out.SetEmpty(false);
  const Found found = FindHandle(handle);
  if (!found.reference) return kMacResNoHandle;
  uBYTE stored[256];
  if (GetForkName(fMap.names, found.reference->nameOffset, stored)) out.FromPString(stored, kCharSetMac);
  return kMacResOK;
}

sLONG VMacRsrcFork::GetResourceSize(uLONG type, sWORD id, sLONG* outSize) {
  *outSize = 0;
  if (!fLoaded) return kMacResNotLoaded;
  const Found found = Find(type, id);
  if (!found.type) return kMacResNoType;
  if (!found.reference) return kMacResNoId;
  // A changed handle is what the file will hold.
  if (found.reference->data && !(found.reference->attributes & kMacResReload)) {
    *outSize = VMemoryMgr::Get()->GetHandleSize(found.reference->data);
    return kMacResOK;
  }
  *outSize = sLONG(found.reference->length);
  return kMacResOK;
}

sLONG VMacRsrcFork::GetResourceSizeOnDisk(VHandle handle, sLONG* outSize) {
  const Found found = FindHandle(handle);
  if (!found.reference) return kMacResNoHandle;
  return GetResourceSize(found.type->type, found.reference->id, outSize);
}

sLONG VMacRsrcFork::GetResInfo(VHandle handle, uLONG* outType, sWORD* outId, uBYTE* outName) const {
  const Found found = FindHandle(handle);
  if (!found.reference) return kMacResNoHandle;
  if (outType) *outType = found.type->type;
  if (outId) *outId = found.reference->id;
  if (outName && !GetForkName(fMap.names, found.reference->nameOffset, outName)) outName[0] = 0;
  return kMacResOK;
}

uWORD VMacRsrcFork::AddName(const uBYTE* name, bool* outTooLong) {
  *outTooLong = false;
  if (!name || name[0] == 0) return 0xFFFF;
  if (fMap.names.size() + 1 + name[0] > 0xFFFF) {
    *outTooLong = true;
    return 0xFFFF;
  }
  const uWORD offset = uWORD(fMap.names.size());
  fMap.names.insert(fMap.names.end(), name, name + 1 + name[0]);
  return offset;
}

void VMacRsrcFork::RemoveName(uWORD offset) {
  if (offset == 0xFFFF || size_t(offset) >= fMap.names.size()) return;
  const size_t length = std::min<size_t>(size_t(fMap.names[offset]) + 1, fMap.names.size() - offset);
  fMap.names.erase(fMap.names.begin() + offset, fMap.names.begin() + offset + long(length));
  for (VForkType& t : fMap.types)
    for (VForkReference& r : t.references)
      if (r.nameOffset != 0xFFFF && r.nameOffset > offset) r.nameOffset = uWORD(r.nameOffset - length);
}

sLONG VMacRsrcFork::SetResInfo(VHandle handle, sWORD id, const uBYTE* name) {
  if (id == -1) return kMacResIdTaken;
  const Found found = FindHandle(handle);
  if (!found.reference) return kMacResNoHandle;
  // Only a resource of the same type can hold the id already.
  for (const VForkReference& r : found.type->references)
    if (&r != found.reference && r.id == id) return kMacResIdTaken;
  RemoveName(found.reference->nameOffset);
  bool tooLong = false;
  found.reference->nameOffset = AddName(name, &tooLong);
  found.reference->id = id;
  fMap.attributes |= kMacMapChanged;
  return tooLong ? kMacResNoMemory : kMacResOK;
}

sLONG VMacRsrcFork::SetResourceName(const uBYTE* name, uLONG type, sWORD id) {
  if (id == -1) return kMacResIdTaken;
  const Found found = Find(type, id);
  if (!found.type) return kMacResNoType;
  if (!found.reference) return kMacResNoId;
  RemoveName(found.reference->nameOffset);
  bool tooLong = false;
  found.reference->nameOffset = AddName(name, &tooLong);
  fMap.attributes |= kMacMapChanged;
  return tooLong ? kMacResNoMemory : kMacResOK;
}

sLONG VMacRsrcFork::GetResAttrs(VHandle handle, uBYTE* outAttributes) const {
  const Found found = FindHandle(handle);
  if (!found.reference) return kMacResNoHandle;
  *outAttributes = found.reference->attributes;
  return kMacResOK;
}

sLONG VMacRsrcFork::SetResAttrs(VHandle handle, uWORD value) {
  const Found found = FindHandle(handle);
  if (!found.reference) return kMacResNoHandle;
  found.reference->attributes |= uBYTE(value >> 8);
  return kMacResOK;
}

sLONG VMacRsrcFork::ChangedResource(VHandle handle) {
  const Found found = FindHandle(handle);
  if (!found.reference) return kMacResNoHandle;
  found.reference->attributes |= kMacResChanged;
  return kMacResOK;
}

sLONG VMacRsrcFork::LoadResource(VHandle handle) {
  const Found found = FindHandle(handle);
  if (!found.reference) return kMacResNoHandle;
  return Load(*found.type, *found.reference);
}

sLONG VMacRsrcFork::WriteResource(VHandle handle) {
  const Found found = FindHandle(handle);
  if (!found.reference) return kMacResNoHandle;
  fMap.attributes |= kMacMapChanged;
  return WriteData(*found.type, *found.reference);
}

sLONG VMacRsrcFork::ReleaseResource(VHandle handle) {
  const Found found = FindHandle(handle);
  if (!found.reference) return kMacResNoHandle;
  const sLONG status = WriteData(*found.type, *found.reference);
  VMemoryMgr::Get()->DisposeHandle(found.reference->data);
  found.reference->data = nullptr;
  return status;
}

sLONG VMacRsrcFork::ReleaseResource(uLONG type, sWORD id) {
  const Found found = Find(type, id);
  if (!found.type) return kMacResNoType;
  if (!found.reference) return kMacResNoId;
  return found.reference->data ? ReleaseResource(found.reference->data) : sLONG(kMacResOK);
}

sLONG VMacRsrcFork::DetachResource(VHandle handle) {
  const Found found = FindHandle(handle);
  if (!found.reference) return kMacResNoHandle;
  sLONG status = Load(*found.type, *found.reference);
  if (status == kMacResOK) status = WriteData(*found.type, *found.reference);
  // Kept by the file while it could not be read or written: nothing changed is lost.
  if (status == kMacResOK) found.reference->data = nullptr;
  return status;
}

sLONG VMacRsrcFork::AddResource(VHandle data, uLONG type, sWORD id, const uBYTE* name) {
  if (!fLoaded) return kMacResNotLoaded;
  if (HasResource(type, id)) return kMacResIdTaken;
  const sLONG size = data ? VMemoryMgr::Get()->GetHandleSize(data) : 0;
  // Without a handle the resource is empty: it gets one of its own, so that the save writes its
  // block's length instead of leaving whatever bytes lay there.
  const bool own = !data;
  if (own && !(data = VMemoryMgr::Get()->NewHandle(0, 0))) return kMacResNoMemory;
  const Found found = Find(type, 0);
  // The layout's limits: 24-bit data offsets, 16-bit name offsets, signed 16-bit list offsets.
  if (fMap.dataLength > kForkMostDataOffset ||
      ForkListBytes(fMap.types.size() + (found.type ? 0 : 1), ForkCountReferences(fMap) + 1) > kForkMostListBytes ||
      (name && name[0] && fMap.names.size() + 1 + name[0] > 0xFFFF)) {
    if (own) VMemoryMgr::Get()->DisposeHandle(data);
    return kMacResNoMemory;
  }
  VForkType* into = found.type;
  if (!into) {
    fMap.types.push_back(VForkType{type, -1, {}});
    into = &fMap.types.back();
  }
  bool tooLong = false;
  VForkReference reference;
  reference.id = id;
  reference.nameOffset = AddName(name, &tooLong);
  reference.attributes = kMacResChanged;
  reference.dataOffset = fMap.dataLength;
  reference.length = uLONG(size);
  reference.data = data;
  into->references.push_back(reference);
  fMap.dataLength += uLONG(size) + 4;
  fMap.attributes |= kMacMapChanged;
  return kMacResOK;
}

sLONG VMacRsrcFork::AddResource(const void* data, sLONG size, uLONG type, sWORD id, const uBYTE* name) {
  if (!fLoaded) return kMacResNotLoaded;
  if (HasResource(type, id)) return kMacResIdTaken;
  VHandle handle = VMemoryMgr::Get()->NewHandleFromData(data, size);
  if (!handle) return kMacResNoMemory;
  const sLONG status = AddResource(handle, type, id, name);
  if (status != kMacResOK) VMemoryMgr::Get()->DisposeHandle(handle);
  return status;
}

sLONG VMacRsrcFork::Remove(VForkType& type, size_t index) {
  VForkReference& reference = type.references[index];
  fMap.attributes |= kMacMapChanged | kMacMapCompact;
  RemoveName(reference.nameOffset);
  if (reference.data) VMemoryMgr::Get()->DisposeHandle(reference.data);
  type.references.erase(type.references.begin() + long(index));
  if (type.references.empty())
    fMap.types.erase(std::find_if(fMap.types.begin(), fMap.types.end(), [&](const VForkType& t) { return &t == &type; }));
  return kMacResOK;
}

sLONG VMacRsrcFork::RemoveResource(VHandle handle) {
  const Found found = FindHandle(handle);
  if (!found.reference) return kMacResNoHandle;
  return Remove(*found.type, size_t(found.reference - found.type->references.data()));
}

sLONG VMacRsrcFork::RemoveResource(uLONG type, sWORD id) {
  if (!fLoaded) return kMacResNotLoaded;
  const Found found = Find(type, id);
  if (!found.type) return kMacResNoType;
  if (!found.reference) return kMacResNoId;
  return Remove(*found.type, size_t(found.reference - found.type->references.data()));
}

VMacRsrcFork::FlipProc VMacRsrcFork::SetSwapProc(FlipProc proc) {
  FlipProc before = fFlip;
  fFlip = proc;
  return before;
}

VMacRsrcFork::MemberFlipProc VMacRsrcFork::SetMemberSwapProc(MemberFlipProc proc) {
  MemberFlipProc before = fMemberFlip;
  fMemberFlip = proc;
  return before;
}

namespace {
VMacResMgr* gMacResMgr = nullptr;
}

VMacResMgr& VMacResMgr::Get() {
  if (!gMacResMgr) gMacResMgr = new VMacResMgr;
  return *gMacResMgr;
}

void VMacResMgr::Shutdown() {
  delete gMacResMgr;
  gMacResMgr = nullptr;
}

VMacResMgr::VMacResMgr() = default;

VMacResMgr::~VMacResMgr() {
  for (VMacRsrcFork*& fork : fTable)
    if (fork) fork->Release();
  fChain.clear();
}

sWORD VMacResMgr::List(VFile* file) {
  sWORD number = kFirstRefNum;
  while (number <= kLastRefNum && fTable[number]) ++number;
  if (number > kLastRefNum) {
    file->Close(false);
    delete file;
    fLastError = kMacResNoFile;
    return -1;
  }
  auto* fork = new VMacRsrcFork(file, number);
  fTable[number] = fork;
  fChain.insert(fChain.begin(), fork);
  fCurrent = number;
  fLastError = fork->IsLoaded() ? kMacResOK : kMacResNotLoaded;
  return number;
}

sWORD VMacResMgr::CreateResFile(const VString& path, bool open) {
  auto* file = new VFile(path, 0, 0, 0);
  if (file->Create(false) != kFileOK) {
    delete file;
    fLastError = kMacResNoFile;
    return -1;
  }
  const std::vector<uBYTE> empty = NewEmptyForkFile();
  // The close names the new file; a failed one leaves nothing (and never removes another's).
  bool written = file->Write(empty.data(), sLONG(empty.size())) == kFileOK;
  if (!written) file->AbandonCreate();
  written = written && file->Close(false) == kFileOK;
  if (!written) {
    delete file;
    fLastError = kMacResNoFile;
    return -1;
  }
  if (!open) {
    delete file;
    fLastError = kMacResOK;
    return -1;
  }
  if (file->Open(3) != kFileOK) {
    delete file;
    fLastError = kMacResNoFile;
    return -1;
  }
  return List(file);
}

sWORD VMacResMgr::OpenResFile(const VString& path, sLONG permission) {
  auto* file = new VFile(path, 0, 0, 0);
  if (file->Open(permission) != kFileOK) {
    delete file;
    fLastError = kMacResNoFile;
    return -1;
  }
  return List(file);
}

sLONG VMacResMgr::CloseResFile(sWORD refNum) {
  if (refNum < kFirstRefNum || refNum > kLastRefNum || !fTable[refNum]) return fLastError = kMacResNoFile;
  VMacRsrcFork* fork = fTable[refNum];
  if (fork->GetRefCount() == 1) {
    auto at = std::find(fChain.begin(), fChain.end(), fork);
    if (fCurrent == refNum) {
      if (at != fChain.begin())
        fCurrent = (*(at - 1))->GetRefNum();
      else if (at + 1 != fChain.end())
        fCurrent = (*(at + 1))->GetRefNum();
      else
        fCurrent = -1;
    }
    fChain.erase(at);
    fTable[refNum] = nullptr;
    fork->Release();
  }
  return fLastError = kMacResOK;
}

VMacRsrcFork* VMacResMgr::GetFork(sWORD refNum) const {
  if (refNum < kFirstRefNum || refNum > kLastRefNum || !fTable[refNum]) return nullptr;
  fTable[refNum]->Retain();
  return fTable[refNum];
}

void VMacResMgr::ReleaseFork(VMacRsrcFork*& fork) const {
  if (fork && fork->GetRefNum() >= kFirstRefNum && fork->GetRefNum() <= kLastRefNum &&
      fTable[fork->GetRefNum()] == fork)
    fork->Release();
  fork = nullptr;
}

sLONG VMacResMgr::UseResFile(sWORD refNum) {
  if (refNum < kFirstRefNum || refNum > kLastRefNum || !fTable[refNum]) return fLastError = kMacResNoFile;
  fCurrent = refNum;
  return fLastError = kMacResOK;
}

sWORD VMacResMgr::HomeResFile(VHandle handle) {
  for (VMacRsrcFork* fork : fChain)
    if (fork->HasHandle(handle)) {
      fLastError = kMacResOK;
      return fork->GetRefNum();
    }
  fLastError = kMacResNoFile;
  return -1;
}

sLONG VMacResMgr::CountTypes() {
  if (fChain.empty()) {
    fLastError = kMacResNoFile;
    return 0;
  }
  std::vector<uLONG> types;
  for (VMacRsrcFork* fork : fChain)
    for (const VForkType& t : fork->GetMap().types)
      if (std::find(types.begin(), types.end(), t.type) == types.end()) types.push_back(t.type);
  fLastError = kMacResOK;
  return sLONG(types.size());
}

uLONG VMacResMgr::GetIndType(sLONG index) {
  std::vector<uLONG> types;
  for (VMacRsrcFork* fork : fChain)
    for (const VForkType& t : fork->GetMap().types)
      if (std::find(types.begin(), types.end(), t.type) == types.end()) types.push_back(t.type);
  std::sort(types.begin(), types.end());
  if (fChain.empty()) {
    fLastError = kMacResNoFile;
    return 0;
  }
  if (index < 1 || index > sLONG(types.size())) {
    fLastError = kMacResBadIndex;
    return 0;
  }
  fLastError = kMacResOK;
  return types[size_t(index) - 1];
}

sLONG VMacResMgr::Count1Types() {
  if (fCurrent < 0) {
    fLastError = kMacResNoFile;
    return 0;
  }
  sLONG count = 0;
  fLastError = fTable[fCurrent]->CountTypes(&count);
  return count;
}

std::vector<VMacRsrcFork*>::const_iterator VMacResMgr::ChainStart(bool fromCurrent) const {
  if (!fromCurrent) return fChain.begin();
  if (fCurrent < 0) return fChain.end();
  return std::find(fChain.begin(), fChain.end(), fTable[fCurrent]);
}

sLONG VMacResMgr::CountResources(uLONG type, bool fromCurrent) {
  sLONG total = 0;
  if (fromCurrent && fCurrent < 0) fLastError = kMacResNoFile;
  for (auto at = ChainStart(fromCurrent); at != fChain.end(); ++at) {
    VMacRsrcFork* fork = *at;
    sLONG count = 0;
    fLastError = fork->CountResources(type, &count);
    total += count;
  }
  return total;
}

template <class Ask>
VHandle VMacResMgr::FromCurrentOn(Ask ask) {
  if (fCurrent < 0) {
    fLastError = kMacResNoFile;
    return nullptr;
  }
  // From the current file towards the oldest: files opened after it are not searched.
  for (auto at = std::find(fChain.begin(), fChain.end(), fTable[fCurrent]); at != fChain.end(); ++at) {
    VHandle handle = nullptr;
    fLastError = ask(**at, &handle);
    if (fLastError == kMacResOK) return handle;
  }
  return nullptr;
}

VHandle VMacResMgr::GetResource(uLONG type, sWORD id) {
  return FromCurrentOn([&](VMacRsrcFork& fork, VHandle* out) { return fork.GetResource(type, id, out, fLoad); });
}

VHandle VMacResMgr::Get1Resource(uLONG type, sWORD id) {
  if (fCurrent < 0) {
    fLastError = kMacResNoFile;
    return nullptr;
  }
  VHandle handle = nullptr;
  fLastError = fTable[fCurrent]->GetResource(type, id, &handle, fLoad);
  return fLastError == kMacResOK ? handle : nullptr;
}

VHandle VMacResMgr::GetNamedResource(uLONG type, const VString& name) {
  return FromCurrentOn([&](VMacRsrcFork& fork, VHandle* out) { return fork.GetNamedResource(type, name, out, fLoad); });
}

sWORD VMacResMgr::UniqueID(uLONG type) {
  for (;;) {
    const sWORD id = sWORD(VSystem::Random(1, 32000));
    if (std::none_of(fChain.begin(), fChain.end(), [&](VMacRsrcFork* f) { return f->HasResource(type, id); })) return id;
  }
}

sWORD VMacResMgr::Unique1ID(uLONG type) {
  if (fCurrent < 0) {
    fLastError = kMacResNoFile;
    return 0;
  }
  fLastError = kMacResOK;
  return fTable[fCurrent]->UniqueID(type);
}

uLONG VMacResMgr::Get1IndType(sLONG index) {
  if (fCurrent < 0) {
    fLastError = kMacResNoFile;
    return 0;
  }
  uLONG type = 0;
  fLastError = fTable[fCurrent]->GetIndType(index, &type);
  return type;
}

sLONG VMacResMgr::LoadResource(VHandle handle) {
  return AskEveryFork(handle, [&](VMacRsrcFork& f) { return f.LoadResource(handle); });
}

sLONG VMacResMgr::SetResInfo(VHandle handle, sWORD id, const uBYTE* name) {
  return AskEveryFork(handle, [&](VMacRsrcFork& f) { return f.SetResInfo(handle, id, name); });
}

uBYTE VMacResMgr::GetResAttrs(VHandle handle) {
  uBYTE attributes = 0;
  AskEveryFork(handle, [&](VMacRsrcFork& f) { return f.GetResAttrs(handle, &attributes); });
  return attributes;
}

sLONG VMacResMgr::SetSwapProc(sWORD refNum, VMacRsrcFork::FlipProc proc) {
  if (refNum < kFirstRefNum || refNum > kLastRefNum || !fTable[refNum]) return fLastError = kMacResNoFile;
  fTable[refNum]->SetSwapProc(proc);
  return fLastError = kMacResOK;
}

sLONG VMacResMgr::AddResource(VHandle data, uLONG type, sWORD id, const uBYTE* name) {
  if (fCurrent < 0) return fLastError = kMacResNoFile;
  return fLastError = fTable[fCurrent]->AddResource(data, type, id, name);
}

template <class Ask>
sLONG VMacResMgr::AskEveryFork(VHandle handle, Ask ask) {
  // The file that holds the handle answers, its error too.
  for (VMacRsrcFork* fork : fChain)
    if (fork->HasHandle(handle)) return fLastError = ask(*fork);
  return fLastError = kMacResNoHandle;
}

sLONG VMacResMgr::ChangedResource(VHandle handle) {
  return AskEveryFork(handle, [&](VMacRsrcFork& f) { return f.ChangedResource(handle); });
}
sLONG VMacResMgr::WriteResource(VHandle handle) {
  return AskEveryFork(handle, [&](VMacRsrcFork& f) { return f.WriteResource(handle); });
}
sLONG VMacResMgr::ReleaseResource(VHandle handle) {
  return AskEveryFork(handle, [&](VMacRsrcFork& f) { return f.ReleaseResource(handle); });
}
sLONG VMacResMgr::RemoveResource(VHandle handle) {
  return AskEveryFork(handle, [&](VMacRsrcFork& f) { return f.RemoveResource(handle); });
}

sLONG VMacResMgr::DetachResource(VHandle handle) {
  return AskEveryFork(handle, [&](VMacRsrcFork& f) { return f.DetachResource(handle); });
}
sLONG VMacResMgr::GetResInfo(VHandle handle, uLONG* outType, sWORD* outId, uBYTE* outName) {
  return AskEveryFork(handle, [&](VMacRsrcFork& f) { return f.GetResInfo(handle, outType, outId, outName); });
}
sLONG VMacResMgr::GetResourceSizeOnDisk(VHandle handle, sLONG* outSize) {
  return AskEveryFork(handle, [&](VMacRsrcFork& f) { return f.GetResourceSizeOnDisk(handle, outSize); });
}

VHandle VMacResMgr::GetIndResource(uLONG type, sLONG index, bool fromCurrent) {
  fLastError = fChain.empty() ? kMacResNoFile : kMacResBadIndex;
  for (auto at = ChainStart(fromCurrent); at != fChain.end(); ++at) {
    VMacRsrcFork* fork = *at;
    sLONG count = 0;
    if (fork->CountResources(type, &count) != kMacResOK) continue;
    if (index > count) {
      index -= count;
      continue;
    }
    VHandle handle = nullptr;
    fLastError = fork->GetIndResource(type, index, &handle, fLoad);
    return fLastError == kMacResOK ? handle : nullptr;
  }
  return nullptr;
}

sLONG VMacResMgr::UpdateResFile(sWORD refNum) {
  if (refNum < kFirstRefNum || refNum > kLastRefNum || !fTable[refNum]) return fLastError = kMacResNoFile;
  return fLastError = fTable[refNum]->Save();
}

sLONG VMacResMgr::MapError() const {
  switch (fLastError) {
    case kMacResOK: return 0;
    case kMacResNotLoaded: return -199;
    case kMacResNoFile: return -193;
    case kMacResNoType:
    case kMacResNoId:
    case kMacResNoName:
    case kMacResBadIndex:
    case kMacResNoHandle: return -192;
    case kMacResIdTaken:
    case kMacResNotFlipped: return -194;
    default: return -108;
  }
}

}  // namespace oldbox
