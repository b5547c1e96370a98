#include "legacy/toolbox/resources/VMemResFile.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "legacy/toolbox/collections/VTypedArrays.h"
#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/resources/VByteOrder.h"
#include "legacy/toolbox/resources/VResourceName.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "legacy/toolbox/system/VSystem.h"

namespace oldbox {

namespace {

constexpr uBYTE kChangedBit = 0x80;
constexpr uBYTE kNativeBit = 0x40;
constexpr uBYTE kFillBit = 0x20;
constexpr uLONG kSwappedTag = 0x53455256;
constexpr uLONG kSwappedMarker = 0xA1A18E8E;
constexpr sLONG kStoredEntrySize = 44;

sLONG PaddedLength(sLONG length) { return (length + 3) & ~3; }

// A name as the block keeps it: a length byte and at most 31 Mac-set characters.
void StoreMemResName(uBYTE out[32], const VString* name) {
  std::memset(out, 0, 32);
  if (!name) return;
  uBYTE converted[256];
  name->ToPString(converted, 255, kCharSetMac);
  out[0] = converted[0] > 31 ? 31 : converted[0];
  std::memcpy(out + 1, converted + 1, out[0]);
}

// True when the text is a decimal number (a minus sign allowed) that fits an id.
bool ReadDecimalId(const VString& text, sWORD* outId) {
  const sLONG n = text.GetLength();
  if (n == 0 || n > 6) return false;
  const bool negative = text.GetCharAt(1) == '-';
  sLONG at = negative ? 2 : 1;
  if (at > n) return false;
  sLONG value = 0;
  for (; at <= n; ++at) {
    UniChar c = text.GetCharAt(at);
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (negative) value = -value;
  if (value < -32768 || value > 32767) return false;
  *outId = sWORD(value);
  return true;
}

}  // namespace

struct VMemResFile::Entry {
  // The first five fields are the 44 bytes stored after the marker.
  uLONG type = 0;
  uBYTE name[32] = {};
  uLONG length = 0;
  sWORD id = 0;
  uWORD attributes = 0;
  sLONG dataOffset = -1;
  VHandle handle = nullptr;
  uWORD useCount = 0;
  uBYTE state = 0;
};

struct VMemResFile::IdNode {
  IdNode* left = nullptr;
  IdNode* right = nullptr;
  Entry* entry = nullptr;
};

struct VMemResFile::TypeNode {
  TypeNode* left = nullptr;
  TypeNode* right = nullptr;
  IdNode* ids = nullptr;
  sLONG idCount = 0;
  uLONG type = 0;
};

namespace {

template <class Node>
void UnlinkMemResNode(Node** link) {
  Node* node = *link;
  if (!node->left)
    *link = node->right;
  else if (!node->right)
    *link = node->left;
  else {
    // Replaced by its right child; its lower subtree hangs below the right subtree's lowest.
    Node* lowest = node->right;
    while (lowest->left) lowest = lowest->left;
    lowest->left = node->left;
    *link = node->right;
  }
  delete node;
}

template <class Node, class F>
void InOrderMemRes(Node* node, F&& visit) {
  if (!node) return;
  InOrderMemRes(node->left, visit);
  visit(node);
  InOrderMemRes(node->right, visit);
}

template <class Node, class F>
Node* PreOrderFindMemRes(Node* node, F&& match) {
  if (!node) return nullptr;
  if (match(node)) return node;
  if (Node* found = PreOrderFindMemRes(node->left, match)) return found;
  return PreOrderFindMemRes(node->right, match);
}

}  // namespace

VMemResFile::VMemResFile(VHandle block, bool create) : fBlock(block) {
  if (!block) return;
  if (create) {
    fOpen = true;
    fDirty = true;
    return;
  }
  Open();
}

VMemResFile::VMemResFile(const void* buffer, sLONG size)
    : fFixed(static_cast<const uBYTE*>(buffer)), fFixedSize(size < 0 ? 0 : size), fFixedBuffer(true) {
  if (buffer) Open();
}

VMemResFile::~VMemResFile() {
  if (fOpen && fDirty && !fFixedBuffer) Flush();
  FreeIndex();
}

void VMemResFile::FreeIndex() {
  VMemoryMgr* memory = VMemoryMgr::Get();
  auto freeIds = [memory](IdNode* node, auto& self) -> void {
    if (!node) return;
    self(node->left, self);
    self(node->right, self);
    if (node->entry->handle) memory->DisposeHandle(node->entry->handle);
    delete node->entry;
    delete node;
  };
  auto freeTypes = [&](TypeNode* node, auto& self) -> void {
    if (!node) return;
    self(node->left, self);
    self(node->right, self);
    freeIds(node->ids, freeIds);
    delete node;
  };
  freeTypes(fTypes, freeTypes);
  fTypes = nullptr;
  fInUse.clear();
  fStringListHandle = nullptr;
  fStringListNumber = -1;
}

const uBYTE* VMemResFile::BlockData(sLONG* outSize) {
  if (fFixedBuffer) {
    *outSize = fFixedSize;
    return fFixed;
  }
  VMemoryMgr* memory = VMemoryMgr::Get();
  *outSize = memory->GetHandleSize(fBlock);
  return reinterpret_cast<const uBYTE*>(memory->LockHandle(fBlock));
}

void VMemResFile::EndBlockAccess() {
  if (!fFixedBuffer) VMemoryMgr::Get()->UnlockHandle(fBlock);
}

void VMemResFile::Open() {
  fSwapProc = nullptr;
  fOpen = fDirty = fForeignOrder = false;
  sLONG size = 0;
  const uBYTE* block = BlockData(&size);
  if (!block || size < kHeaderSize) {
    EndBlockAccess();
    return;
  }
  std::memcpy(fHeader, block, kHeaderSize);
  if (fHeader[0] == kSwappedTag) {
    fHeader[0] = kTag;
    fForeignOrder = true;
  }
  if (fHeader[0] != kTag) {
    fForeignOrder = false;
    EndBlockAccess();
    return;
  }
  fOpen = true;
  if (fForeignOrder) {
    SwapBytes32InPlace(&fHeader[1]);
    SwapBytes32InPlace(&fHeader[2]);
  }
  const uLONG marker = fForeignOrder ? kSwappedMarker : kMarker;
  sLONG8 at = kHeaderSize;
  for (uLONG i = 0; i < fHeader[2] && at + 4 <= size; ++i) {
    uLONG word;
    std::memcpy(&word, block + at, 4);
    if (word != marker) {
      at += 4;
      continue;
    }
    if (at + kRecordHeaderSize > size) break;
    auto* entry = new (std::nothrow) Entry;
    if (!entry) break;
    std::memcpy(&entry->type, block + at + 4, 4);
    std::memcpy(entry->name, block + at + 8, 32);
    std::memcpy(&entry->length, block + at + 40, 4);
    std::memcpy(&entry->id, block + at + 44, 2);
    std::memcpy(&entry->attributes, block + at + 46, 2);
    if (fForeignOrder) {
      SwapBytes32InPlace(&entry->type);
      SwapBytes16InPlace(&entry->id);
      SwapBytes32InPlace(&entry->length);
      SwapBytes16InPlace(&entry->attributes);
    }
    if (entry->name[0] > 31) entry->name[0] = 31;
    if (at + kRecordHeaderSize + sLONG8(entry->length) > size) {
      delete entry;
      break;
    }
    entry->dataOffset = sLONG(at + kRecordHeaderSize);
    at += kRecordHeaderSize + PaddedLength(sLONG(entry->length));
    Insert(entry);
  }
  // Reading changes nothing; only a block in the other byte order must be written again.
  fDirty = fForeignOrder;
  EndBlockAccess();
}

VMemResFile::TypeNode* VMemResFile::FindType(uLONG type) const {
  TypeNode* node = fTypes;
  while (node && node->type != type) node = type > node->type ? node->right : node->left;
  return node;
}

VMemResFile::Entry* VMemResFile::FindEntry(uLONG type, sWORD id) const {
  if (!fOpen) return nullptr;
  TypeNode* owner = FindType(type);
  IdNode* node = owner ? owner->ids : nullptr;
  while (node && node->entry->id != id) node = id > node->entry->id ? node->right : node->left;
  return node ? node->entry : nullptr;
}

VMemResFile::Entry* VMemResFile::FindByHandle(VHandle resource) const {
  if (!resource) return nullptr;
  for (Entry* entry : fInUse)
    if (entry->handle == resource) return entry;
  return nullptr;
}

bool VMemResFile::Insert(Entry* entry) {
  TypeNode** link = &fTypes;
  while (*link && (*link)->type != entry->type) link = entry->type > (*link)->type ? &(*link)->right : &(*link)->left;
  if (!*link) {
    auto* node = new (std::nothrow) TypeNode;
    if (!node) {
      delete entry;
      return false;
    }
    node->type = entry->type;
    *link = node;
  }
  TypeNode* owner = *link;
  IdNode** idLink = &owner->ids;
  while (*idLink) {
    if ((*idLink)->entry->id == entry->id) {
      delete entry;
      return false;
    }
    idLink = entry->id > (*idLink)->entry->id ? &(*idLink)->right : &(*idLink)->left;
  }
  auto* node = new (std::nothrow) IdNode;
  if (!node) {
    delete entry;
    return false;
  }
  node->entry = entry;
  *idLink = node;
  ++owner->idCount;
  fDirty = true;
  return true;
}

void VMemResFile::DropListings(Entry* entry) { fInUse.erase(std::remove(fInUse.begin(), fInUse.end(), entry), fInUse.end()); }

void VMemResFile::RemoveEntry(Entry* entry) {
  fDirty = true;
  if (entry->handle) {
    ForgetStringListHandle(entry->handle);
    VMemoryMgr::Get()->DisposeHandle(entry->handle);
  }
  DropListings(entry);
  TypeNode** typeLink = &fTypes;
  while (*typeLink && (*typeLink)->type != entry->type)
    typeLink = entry->type > (*typeLink)->type ? &(*typeLink)->right : &(*typeLink)->left;
  TypeNode* owner = *typeLink;
  IdNode** link = &owner->ids;
  while ((*link)->entry != entry) link = entry->id > (*link)->entry->id ? &(*link)->right : &(*link)->left;
  UnlinkMemResNode(link);
  delete entry;
  if (--owner->idCount == 0) {
    UnlinkMemResNode(typeLink);
  }
}

void VMemResFile::ConvertFromStored(uLONG type, sLONG size, void* data) {
  if (!fSwapProc || !fSwapProc(1, type, size, data)) ConvertStoredResource(type, size, data);
}

VHandle VMemResFile::GetResource(uLONG type, sWORD id, bool* outCopy) {
  if (outCopy) *outCopy = false;
  Entry* entry = FindEntry(type, id);
  if (!entry) return nullptr;
  VMemoryMgr* memory = VMemoryMgr::Get();
  if (!entry->handle) {
    entry->handle = memory->NewEmptyHandle();
    if (!entry->handle) return nullptr;
    entry->state = uBYTE((entry->state & ~(kNativeBit | kChangedBit)) | kFillBit);
  }
  if (entry->state & kFillBit) {
    sLONG size = 0;
    const uBYTE* block = BlockData(&size);
    const bool inside = block && entry->dataOffset >= 0 && sLONG8(entry->dataOffset) + entry->length <= size;
    const bool sized = inside && memory->SetHandleSize(entry->handle, sLONG(entry->length));
    if (sized) std::memcpy(memory->LockHandle(entry->handle), block + entry->dataOffset, entry->length);
    EndBlockAccess();
    if (!sized) {
      memory->DisposeHandle(entry->handle);
      entry->handle = nullptr;
      entry->state = 0;
      return nullptr;
    }
    if (fForeignOrder) {
      ConvertFromStored(type, sLONG(entry->length), *entry->handle);
      entry->state |= kNativeBit;
    }
    memory->UnlockHandle(entry->handle);
    entry->state = uBYTE(entry->state & ~(kFillBit | kChangedBit));
  }
  if (entry->useCount == 0) fInUse.push_back(entry);
  ++entry->useCount;
  return entry->handle;
}

void VMemResFile::Release(Entry* entry) {
  if (!entry || entry->useCount == 0) return;
  if (--entry->useCount > 0) return;
  DropListings(entry);
  if (!(entry->state & kChangedBit) && entry->handle) {
    ForgetStringListHandle(entry->handle);
    VMemoryMgr::Get()->DisposeHandle(entry->handle);
    entry->handle = nullptr;
    entry->state = uBYTE(entry->state & ~kNativeBit);
  }
}

void VMemResFile::ReleaseResource(uLONG type, sWORD id) { Release(FindEntry(type, id)); }
void VMemResFile::ReleaseResource(VHandle resource) { Release(FindByHandle(resource)); }

VHandle VMemResFile::GetNamedResource(uLONG type, const char* name, bool* outCopy) {
  if (outCopy) *outCopy = false;
  if (!fOpen) return nullptr;
  return GetResource(type, GetNamedResourceID(type, name), outCopy);
}

VHandle VMemResFile::GetNamedResource(uLONG type, const uBYTE* pname, bool* outCopy) {
  if (outCopy) *outCopy = false;
  if (!fOpen) return nullptr;
  return GetResource(type, GetNamedResourceID(type, pname), outCopy);
}

VHandle VMemResFile::GetNamedResource(uLONG type, const VString& name, bool* outCopy) {
  if (outCopy) *outCopy = false;
  if (!fOpen) return nullptr;
  sWORD id = -1;
  if (!ReadDecimalId(name, &id)) id = GetNamedResourceID(type, name);
  return GetResource(type, id, outCopy);
}

sWORD VMemResFile::GetResourceID(VHandle resource) {
  if (!fOpen) return 0;
  Entry* entry = FindByHandle(resource);
  return entry ? entry->id : sWORD(-1);
}

sWORD VMemResFile::GetIndResourceID(uLONG type, sWORD index) {
  TypeNode* owner = fOpen ? FindType(type) : nullptr;
  if (!owner || index < 1 || index > owner->idCount) return -1;
  sWORD found = -1;
  sLONG seen = 0;
  InOrderMemRes(owner->ids, [&](IdNode* node) {
    if (++seen == index) found = node->entry->id;
  });
  return found;
}

sWORD VMemResFile::GetNamedResourceID(uLONG type, const uBYTE* pname) {
  if (!fOpen || !pname) return -1;
  return GetNamedResourceID(type, VResourceName(pname, kCharSetAnsi));
}

sWORD VMemResFile::GetNamedResourceID(uLONG type, const char* name) {
  if (!fOpen || !name) return -1;
  return GetNamedResourceID(type, VResourceName(name, kCharSetAnsi));
}

sWORD VMemResFile::GetNamedResourceID(uLONG type, const VString& name) {
  TypeNode* owner = fOpen ? FindType(type) : nullptr;
  if (!owner) return -1;
  IdNode* found = PreOrderFindMemRes(owner->ids, [&name](IdNode* node) {
    VStr<31> stored;
    stored.SetPString(node->entry->name, kCharSetAnsi);
    return stored.Compare(name, false) == 0;
  });
  return found ? found->entry->id : sWORD(-1);
}

VArrayLong* VMemResFile::GetResourceTypes() {
  if (!fOpen || !fTypes) return nullptr;
  std::vector<sLONG> types;
  InOrderMemRes(fTypes, [&types](TypeNode* node) { types.push_back(sLONG(node->type)); });
  auto* array = new (std::nothrow) VArrayLong;
  if (array) array->SetFromBuffer(types.data(), sLONG(types.size()));
  return array;
}

sWORD VMemResFile::GetUniqueID(uLONG type) {
  if (!fOpen) return 0;
  if (!fTypes) return 1;
  TypeNode* owner = FindType(type);
  for (int draw = 0; draw < 100000; ++draw) {
    auto id = sWORD(VSystem::Random(1, 32000));
    if (!owner || !FindEntry(type, id)) return id;
  }
  // A type (nearly) full of ids: draws would not end; the lowest free one.
  for (sLONG id = 1; id < 32000; ++id)
    if (!FindEntry(type, sWORD(id))) return sWORD(id);
  return -1;
}

VArrayString* VMemResFile::GetResourceNames(uLONG type) {
  TypeNode* owner = fOpen ? FindType(type) : nullptr;
  if (!owner) return nullptr;
  auto* array = new (std::nothrow) VArrayString;
  if (!array) return nullptr;
  InOrderMemRes(owner->ids, [array](IdNode* node) {
    if (auto* text = new (std::nothrow) VText) {
      text->SetMacPString(node->entry->name);
      array->AppendStringPtr(text, false);
    }
  });
  return array;
}

VArrayWord* VMemResFile::GetResourceIDs(uLONG type) {
  TypeNode* owner = fOpen ? FindType(type) : nullptr;
  if (!owner) return nullptr;
  std::vector<sWORD> ids;
  InOrderMemRes(owner->ids, [&ids](IdNode* node) { ids.push_back(node->entry->id); });
  auto* array = new (std::nothrow) VArrayWord;
  if (array) array->SetFromBuffer(ids.data(), sLONG(ids.size()));
  return array;
}

VHandle VMemResFile::GetIndResource(uLONG type, sWORD index, bool* outCopy) {
  if (outCopy) *outCopy = false;
  if (!fOpen) return nullptr;
  return GetResource(type, GetIndResourceID(type, index), outCopy);
}

void VMemResFile::GetResourceName(VString& out, uLONG type, sWORD id) {
  out.SetEmpty(false);
  if (Entry* entry = FindEntry(type, id)) out.SetMacPString(entry->name);
}

void VMemResFile::GetResourceName(VString& out, VHandle resource) {
  out.SetEmpty(false);
  if (Entry* entry = FindByHandle(resource)) out.SetMacPString(entry->name);
}

sWORD VMemResFile::CountResources(uLONG type) {
  TypeNode* owner = fOpen ? FindType(type) : nullptr;
  return owner ? sWORD(owner->idCount) : sWORD(0);
}

char* VMemResFile::LockResource(VHandle resource) {
  return FindByHandle(resource) ? VMemoryMgr::Get()->LockHandle(resource) : nullptr;
}

void VMemResFile::UnlockResource(VHandle resource) {
  if (FindByHandle(resource)) VMemoryMgr::Get()->UnlockHandle(resource);
}

sLONG VMemResFile::GetResourceSize(VHandle resource) {
  return FindByHandle(resource) ? VMemoryMgr::Get()->GetHandleSize(resource) : 0;
}

bool VMemResFile::SetResourceSize(VHandle resource, sLONG size) {
  if (fFixedBuffer || !fOpen || size < 0) return false;
  Entry* entry = FindByHandle(resource);
  if (!entry || !VMemoryMgr::Get()->SetHandleSize(resource, size)) return false;
  entry->length = uLONG(size);
  entry->state |= kChangedBit;
  return true;
}

VHandle VMemResFile::DetachResource(VHandle resource) {
  Entry* entry = FindByHandle(resource);
  if (!entry) return nullptr;
  if (entry->useCount > 0 && --entry->useCount == 0) DropListings(entry);
  if (entry->state & kChangedBit) return VMemoryMgr::Get()->DuplicateHandle(resource);
  ForgetStringListHandle(resource);
  entry->handle = nullptr;
  entry->state = uBYTE(entry->state & ~(kFillBit | kNativeBit));
  return resource;
}

sLONG VMemResFile::GetResourceSize(uLONG type, sWORD id) {
  Entry* entry = FindEntry(type, id);
  return entry ? sLONG(entry->length) : 0;
}

bool VMemResFile::ResourceExists(uLONG type, sWORD id) { return FindEntry(type, id) != nullptr; }

sWORD VMemResFile::AddResource(uLONG type, sWORD id, const VString* name, const void* data, sLONG size) {
  if (fFixedBuffer || !fOpen || size < 0) return -1;
  // Adding never replaces a resource.
  if (id == -1 || FindEntry(type, id)) id = GetUniqueID(type);
  if (id == -1) return -1;
  VMemoryMgr* memory = VMemoryMgr::Get();
  VHandle handle = data ? memory->NewHandleFromData(data, size) : memory->NewClearedHandle(size, 0);
  if (!handle) return -1;
  auto* entry = new (std::nothrow) Entry;
  if (!entry) {
    memory->DisposeHandle(handle);
    return -1;
  }
  entry->type = type;
  entry->id = id;
  StoreMemResName(entry->name, name);
  entry->length = uLONG(size);
  entry->handle = handle;
  entry->state = kChangedBit;
  if (!Insert(entry)) {
    memory->DisposeHandle(handle);
    return -1;
  }
  ForgetMissingStringList();
  return id;
}

bool VMemResFile::RemoveResource(VHandle resource) {
  if (fFixedBuffer || !fOpen) return false;
  Entry* entry = FindByHandle(resource);
  if (!entry) return false;
  RemoveEntry(entry);
  return true;
}

bool VMemResFile::RemoveResource(uLONG type, sWORD id) {
  if (fFixedBuffer || !fOpen) return false;
  Entry* entry = FindEntry(type, id);
  if (!entry) return false;
  RemoveEntry(entry);
  return true;
}

bool VMemResFile::RemoveNamedResource(uLONG type, const VString& name) {
  if (fFixedBuffer || !fOpen) return false;
  sWORD id = GetNamedResourceID(type, name);
  return id != -1 && RemoveResource(type, id);
}

void VMemResFile::ChangedResource(VHandle resource) {
  if (fFixedBuffer || !fOpen) return;
  if (Entry* entry = FindByHandle(resource)) {
    entry->state |= kChangedBit;
    fDirty = true;
  }
}

bool VMemResFile::RemoveResources(uLONG type) {
  if (fFixedBuffer || !fOpen) return false;
  VArrayWord* ids = GetResourceIDs(type);
  if (!ids) return true;
  bool result = true;
  for (sLONG i = ids->GetCount(); i >= 1 && result; --i) result = RemoveResource(type, ids->ElementAt(i));
  delete ids;
  return result;
}

void VMemResFile::SetResourceName(uLONG type, sWORD id, const VString& name) {
  if (fFixedBuffer || !fOpen) return;
  if (Entry* entry = FindEntry(type, id)) {
    StoreMemResName(entry->name, &name);
    fDirty = true;
  }
}

sLONG VMemResFile::Flush() {
  if (!fOpen) return 400;
  if (fFixedBuffer || !fDirty) return 0;
  VMemoryMgr* memory = VMemoryMgr::Get();
  std::vector<uBYTE> buffer;
  std::vector<std::pair<Entry*, sLONG>> placed;
  sLONG oldSize = 0;
  const uBYTE* old = BlockData(&oldSize);
  bool ok = true;
  try {
    buffer.resize(kHeaderSize);
    InOrderMemRes(fTypes, [&](TypeNode* type) {
      InOrderMemRes(type->ids, [&](IdNode* node) {
        Entry* entry = node->entry;
        if (!ok) return;
        if (entry->handle) entry->length = uLONG(memory->GetHandleSize(entry->handle));
        const sLONG length = sLONG(entry->length);
        const size_t at = buffer.size();
        buffer.resize(at + kRecordHeaderSize + size_t(PaddedLength(length)), 0);
        const uLONG marker = kMarker;
        std::memcpy(&buffer[at], &marker, 4);
        std::memcpy(&buffer[at + 4], &entry->type, 4);
        std::memcpy(&buffer[at + 8], entry->name, 32);
        std::memcpy(&buffer[at + 40], &entry->length, 4);
        std::memcpy(&buffer[at + 44], &entry->id, 2);
        std::memcpy(&buffer[at + 46], &entry->attributes, 2);
        uBYTE* target = &buffer[at + kRecordHeaderSize];
        if (entry->handle) {
          std::memcpy(target, memory->LockHandle(entry->handle), size_t(length));
          memory->UnlockHandle(entry->handle);
        } else if (old && entry->dataOffset >= 0 && sLONG8(entry->dataOffset) + length <= oldSize) {
          std::memcpy(target, old + entry->dataOffset, size_t(length));
          if (fForeignOrder) ConvertFromStored(entry->type, length, target);
        }
        placed.emplace_back(entry, sLONG(at + kRecordHeaderSize));
      });
    });
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  EndBlockAccess();
  if (!ok) return 100;
  uLONG header[3] = {kTag, fHeader[1], uLONG(placed.size())};
  std::memcpy(buffer.data(), header, kHeaderSize);
  if (!memory->SetHandleSize(fBlock, sLONG(buffer.size()))) return 100;
  std::memcpy(memory->LockHandle(fBlock), buffer.data(), buffer.size());
  memory->UnlockHandle(fBlock);
  fHeader[0] = kTag;
  fHeader[2] = uLONG(placed.size());
  for (auto& [entry, offset] : placed) entry->dataOffset = offset;
  fDirty = false;
  fForeignOrder = false;
  return 0;
}

}  // namespace oldbox
