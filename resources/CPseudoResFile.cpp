#include "resources/CPseudoResFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "legacy/compat/MacCharset.h"
#include "legacy/compat/MacStringCompare.h"
#include "resources/CPseudoResManager.h"
#include "resources/QzResourceTypes.h"
#include "resources/VResListeners.h"

using namespace nexa;
using vuzorere::Handle;

namespace {

constexpr sLONG kHeaderSize = 36;
constexpr sLONG kBlock = 64;
constexpr sLONG kPageBytes = 512;
constexpr sLONG kBlocksPerPage = kPageBytes * 8;
constexpr sLONG kBytesPerPage = kBlocksPerPage * kBlock;  // 256 KB
constexpr uWORD kDataMarker = 0x4446;                     // 'DF'
constexpr sLONG kNamesID = 128;
constexpr sLONG kNameRecord = 34;                          // id + 32-byte length-prefixed name
constexpr uLONG kSecondKeyFactor = 0x9E3779B1;
// Our own key table for protected data; readers and writers share it.
constexpr uLONG kScrambleTable[16] = {0x6A09E667, 0xBB67AE85, 0x3C6EF372, 0xA54FF53A, 0x510E527F, 0x9B05688C,
                                      0x1F83D9AB, 0x5BE0CD19, 0x428A2F98, 0x71374491, 0xB5C0FBCF, 0xE9B5DBA5,
                                      0x3956C25B, 0x59F111F1, 0x923F82A4, 0xAB1C5ED5};

sLONG RoundUp(sLONG v, sLONG unit) { return (v + unit - 1) / unit * unit; }
bool IsVersion(uLONG v) {
  return v == CPseudoResFile::kVersionU || v == CPseudoResFile::kVersionV || v == CPseudoResFile::kVersionW ||
         v == CPseudoResFile::kVersionX || v == CPseudoResFile::kVersionY;
}

Handle NewHandleWith(const void* data, size_t size) {
  Handle h = vuzorere::NewHandle(vuzorere::Size(size));
  if (h && size) std::memcpy(*h, data, size);
  return h;
}

}  // namespace

namespace {
// Walks the names resource within its size; calls f(group type, record pointer) until it answers true.
template <class F>
bool ForEachName(const uBYTE* p, size_t size, F f) {
  uLONG groups;
  std::memcpy(&groups, p, 4);
  size_t at = 4;
  for (uLONG g = 0; g < groups && at + 8 <= size; ++g) {
    uLONG type, count;
    std::memcpy(&type, p + at, 4);
    std::memcpy(&count, p + at + 4, 4);
    at += 8;
    for (uLONG n = 0; n < count && at + kNameRecord <= size; ++n, at += kNameRecord)
      if (f(OsType(type), p + at)) return true;
  }
  return false;
}
constexpr size_t kNowhere = size_t(-1);
struct NamePlace {
  size_t group = kNowhere;   // offset of the type's group
  size_t record = kNowhere;  // offset of the id's record in it
};

// Where a type's group and an id's record lie, walking within the bytes present only.
NamePlace FindNamePlace(const uBYTE* p, size_t size, OsType type, sWORD id) {
  NamePlace place;
  uLONG groups;
  std::memcpy(&groups, p, 4);
  size_t at = 4;
  for (uLONG g = 0; g < groups && at + 8 <= size; ++g) {
    uLONG groupType, count;
    std::memcpy(&groupType, p + at, 4);
    std::memcpy(&count, p + at + 4, 4);
    if (groupType == type) {
      place.group = at;
      for (uLONG n = 0; n < count && at + 8 + (n + 1) * kNameRecord <= size; ++n) {
        sWORD recordID;
        std::memcpy(&recordID, p + at + 8 + n * kNameRecord, 2);
        if (recordID == id) {
          place.record = at + 8 + n * kNameRecord;
          break;
        }
      }
      return place;
    }
    at += 8 + size_t(count) * kNameRecord;
  }
  return place;
}

}  // namespace

CPseudoResFile::CPseudoResFile(const std::string& path, bool readOnly, CPseudoResManager* manager)
    : CPseudoResContainer(readOnly, manager), fPath(path) {
  SetKind(MakeOsType('N', 'o', 'n', 'e'));
}

CPseudoResFile::~CPseudoResFile() {
  for (TypeBlock& t : fTypes)
    for (Entry& e : t.entries) vuzorere::DisposeHandle(e.handle);
  CloseFile();
}

OsType CPseudoResFile::GetContainerKind() const { return MakeOsType('L', 'O', 'C', 'Q'); }

// --- byte order ---
uWORD CPseudoResFile::Get16(const uBYTE* p) const {
  uWORD v;
  std::memcpy(&v, p, 2);
  return fNative ? v : uWORD(v << 8 | v >> 8);
}
uLONG CPseudoResFile::Get32(const uBYTE* p) const {
  uLONG v;
  std::memcpy(&v, p, 4);
  return fNative ? v : __builtin_bswap32(v);
}
void CPseudoResFile::Put16(uBYTE* p, uWORD v) const {
  if (!fNative) v = uWORD(v << 8 | v >> 8);
  std::memcpy(p, &v, 2);
}
void CPseudoResFile::Put32(uBYTE* p, uLONG v) const {
  if (!fNative) v = __builtin_bswap32(v);
  std::memcpy(p, &v, 4);
}

uLONG CPseudoResFile::NowSeconds() const { return StampOfInfo(nullptr); }

// --- file access ---
void CPseudoResFile::CloseFile() {
  if (fFile >= 0) ::close(fFile);
  fFile = -1;
}

bool CPseudoResFile::ReadAt(sLONG position, void* data, size_t size) const {
  if (fFile < 0 || position < 0) return false;
  return ::pread(fFile, data, size, off_t(position)) == ssize_t(size);
}

// A writable file shorter than the position grows by zero-filled 512-byte blocks first, never
// more than 512 bytes past the logical end.
bool CPseudoResFile::WriteAt(sLONG position, const void* data, size_t size) {
  struct stat st;
  if (fFile < 0 || position < 0 || ::fstat(fFile, &st) != 0) return (fLastError = kResErr_IO), false;
  if (st.st_size < position) {
    if (position >= fLogicalEnd + 512) return (fLastError = kResErr_IO), false;
    const off_t blocks = (position - st.st_size + 511) / 512;
    std::vector<uBYTE> zeros(size_t(blocks) * 512, 0);
    if (::pwrite(fFile, zeros.data(), zeros.size(), st.st_size) != ssize_t(zeros.size()))
      return (fLastError = kResErr_IO), false;
  }
  if (::pwrite(fFile, data, size, off_t(position)) != ssize_t(size)) return (fLastError = kResErr_IO), false;
  return true;
}

// --- creation and opening ---
sWORD CPseudoResFile::CreateFile(const std::string& path, bool nativeOrder) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return kResErr_IO;
  auto file = VRefPtr<CPseudoResFile>::Adopt(new CPseudoResFile(path, false));
  file->fFile = fd;
  file->fNative = nativeOrder;
  // Block 0 holds the header; the first bitmap page is placed like any page made later.
  file->fLogicalEnd = kBlock;
  file->fPages[0].bits.assign(kPageBytes, 0);
  file->fPages[0].changed = true;
  file->fDirectory.assign(1, 0);
  file->SetBlock(0, true, nullptr);
  file->fDirectoryPosition = file->AllocateBlocks(4096);
  const sLONG d = (file->fLogicalEnd / kBlock + 7) & ~7;
  for (sLONG b = d; b < d + 8; ++b) file->SetBlock(b, true, nullptr);
  file->fDirectory[0] = uLONG(kBlock * d);
  file->fLogicalEnd = kBlock * d + kPageBytes;
  file->fMapLength = 2;
  file->fMapPosition = file->AllocateBlocks(1024);
  file->fMapChanged = file->fDirectoryChanged = true;
  const bool ok = file->Flush();
  file->CloseFile();
  return ok ? sWORD(0) : kResErr_IO;
}

sWORD CPseudoResFile::Open(bool addToChain, bool) {
  fLastError = -1;
  fOpenTime = NowSeconds();
  fFile = ::open(fPath.c_str(), IsReadOnly() ? O_RDONLY : O_RDWR);
  if (fFile < 0) {
    fLastError = kResErr_IO;
    return -1;
  }
  auto fail = [this](sWORD err) {
    for (TypeBlock& t : fTypes)
      for (Entry& e : t.entries) vuzorere::DisposeHandle(e.handle);
    fTypes.clear();
    fDirectory.clear();
    fPages.clear();
    CloseFile();
    fLastError = err;
    return err;
  };
  uBYTE header[kHeaderSize];
  if (!ReadAt(0, header, sizeof header)) return fail(kResErr_IO);
  uLONG version;
  std::memcpy(&version, header, 4);
  fNative = IsVersion(version);
  version = Get32(header);
  if (version == kVersionW) {
    version = kVersionX;
    if (!IsReadOnly()) {
      uBYTE code[4];
      Put32(code, kVersionX);
      if (::pwrite(fFile, code, 4, 0) != 4) return fail(kResErr_IO);
    }
  }
  if (version == kVersionU) return fail(4);
  if (version != kVersionV && version != kVersionX && version != kVersionY) return fail(-1);
  fVersion = version;
  fLogicalEnd = sLONG(Get32(header + 4));
  fMapPosition = sLONG(Get32(header + 8));
  fDirectoryPosition = sLONG(Get32(header + 12));
  fMapLength = sLONG(Get32(header + 16));

  struct stat st;
  if (::fstat(fFile, &st) != 0) return fail(kResErr_IO);
  const sLONG8 fileSize = st.st_size;
  auto inFile = [fileSize](sLONG8 position, sLONG8 length) {
    return position >= 0 && length >= 0 && position + length <= fileSize;
  };
  if (fLogicalEnd < 0 || fLogicalEnd % kBlock != 0) return fail(-2);
  const sLONG pages = sLONG((sLONG8(fLogicalEnd) + kBytesPerPage - 1) / kBytesPerPage);
  if (!inFile(fDirectoryPosition, sLONG8(pages) * 4)) return fail(-2);
  std::vector<uBYTE> directory(size_t(pages) * 4);
  if (pages && !ReadAt(fDirectoryPosition, directory.data(), directory.size())) return fail(-2);
  fDirectory.resize(size_t(pages));
  for (sLONG p = 0; p < pages; ++p) fDirectory[size_t(p)] = Get32(&directory[size_t(p) * 4]);

  // The map: every count is checked against the map's stored length and the file.
  if (fMapLength < 2 || !inFile(fMapPosition, fMapLength)) return fail(-2);
  std::vector<uBYTE> map(static_cast<size_t>(fMapLength));
  if (!ReadAt(fMapPosition, map.data(), map.size())) return fail(-2);
  const sWORD typeCount = sWORD(Get16(map.data()));
  if (typeCount < 0) return fail(-2);
  size_t at = 2;
  for (sWORD t = 0; t < typeCount; ++t) {
    if (at + 6 > map.size()) return fail(-2);
    const sWORD count = sWORD(Get16(&map[at]));
    if (count < 0 || at + 6 + size_t(count) * 20 > map.size()) return fail(-2);
    TypeBlock block{Get32(&map[at + 2]), {}};
    at += 6;
    for (sWORD i = 0; i < count; ++i, at += 20) {
      Entry e;
      e.position = sLONG(Get32(&map[at + 4]));
      e.length = sLONG(Get32(&map[at + 8]));
      e.attributes = Get16(&map[at + 12]) & (kAttrChanged | kAttrProtected | kAttrSecondKey);
      e.id = sWORD(Get16(&map[at + 14]));
      e.stamp = Get32(&map[at + 16]);
      if (e.stamp == 0xFFFFFFFF) e.stamp = fOpenTime;
      block.entries.push_back(e);
    }
    fTypes.push_back(std::move(block));
  }
  fLastError = 0;
  if (addToChain && GetManager()) GetManager()->PushContainer(this);
  return 0;
}

// --- the map in memory ---
CPseudoResFile::Entry* CPseudoResFile::FindEntry(OsType type, sLONG id, size_t* outType, size_t* outIndex) {
  for (size_t t = 0; t < fTypes.size(); ++t) {
    if (fTypes[t].type != type) continue;
    for (size_t i = 0; i < fTypes[t].entries.size(); ++i)
      if (fTypes[t].entries[i].id == id) {
        if (outType) *outType = t;
        if (outIndex) *outIndex = i;
        return &fTypes[t].entries[i];
      }
    return nullptr;
  }
  return nullptr;
}

const CPseudoResFile::Entry* CPseudoResFile::FindEntry(OsType type, sLONG id) const {
  return const_cast<CPseudoResFile*>(this)->FindEntry(type, id);
}

CPseudoResFile::Entry* CPseudoResFile::FindEntryOfHandle(Handle h, OsType* outType) {
  if (!h) return nullptr;
  for (TypeBlock& t : fTypes)
    for (Entry& e : t.entries)
      if (e.handle == h) {
        if (outType) *outType = t.type;
        return &e;
      }
  return nullptr;
}

CPseudoResFile::Entry& CPseudoResFile::NewEntry(OsType type) {
  auto it = std::find_if(fTypes.begin(), fTypes.end(), [type](const TypeBlock& t) { return t.type == type; });
  if (it == fTypes.end()) it = fTypes.insert(fTypes.end(), TypeBlock{type, {}});
  return it->entries.emplace_back();
}

sLONG CPseudoResFile::IndexOfType(OsType type) const {
  for (size_t t = 0; t < fTypes.size(); ++t)
    if (fTypes[t].type == type) return sLONG(t + 1);
  return 0;
}

sLONG CPseudoResFile::MapLength() const {
  sLONG length = 2;
  for (const TypeBlock& t : fTypes) length += 6 + 20 * sLONG(t.entries.size());
  return length;
}

sLONG CPseudoResFile::GetDataPosition(OsType type, sLONG id) const {
  const Entry* e = FindEntry(type, id);
  return e ? e->position : -1;
}

// --- blocks ---
CPseudoResFile::Page* CPseudoResFile::GetBitmapPage(sLONG page) {
  auto it = fPages.find(page);
  if (it != fPages.end()) return &it->second;
  if (page < 0 || size_t(page) >= fDirectory.size()) return nullptr;
  Page loaded;
  loaded.bits.assign(kPageBytes, 0);
  if (!ReadAt(sLONG(fDirectory[size_t(page)]), loaded.bits.data(), kPageBytes)) return nullptr;
  return &(fPages[page] = std::move(loaded));
}

void CPseudoResFile::SetBlock(sLONG block, bool used, std::vector<sLONG>* createdPages) {
  const sLONG page = block / kBlocksPerPage;
  Page* p = GetBitmapPage(page);
  if (!p) {
    if (!used) return;
    // A block beyond the pages makes its page; its storage is placed by the caller.
    if (size_t(page) >= fDirectory.size()) fDirectory.resize(size_t(page) + 1, 0);
    p = &fPages[page];
    p->bits.assign(kPageBytes, 0);
    fDirectoryChanged = true;
    if (createdPages) createdPages->push_back(page);
  }
  const sLONG k = block % kBlocksPerPage;
  if (used)
    p->bits[size_t(k >> 3)] |= uBYTE(1 << (k & 7));
  else
    p->bits[size_t(k >> 3)] &= uBYTE(~(1 << (k & 7)));
  p->changed = true;
}

sLONG CPseudoResFile::AllocateBlocks(sLONG size) {
  const sLONG n = (size + kBlock - 1) / kBlock;
  const sLONG pageCount = ((fLogicalEnd + kBlock - 1) / kBlock + kBlocksPerPage - 1) / kBlocksPerPage;
  sLONG position = fLogicalEnd;
  // First fit over the pages; a free run that reaches the last page's end is taken even when
  // short: it goes on past the logical end.
  sLONG runStart = -1, run = 0;
  bool found = false;
  for (sLONG page = 0; page < pageCount && !found; ++page) {
    Page* p = GetBitmapPage(page);
    for (sLONG k = 0; k < kBlocksPerPage; ++k) {
      // Whole bytes in use are passed at once: a file full of small resources stays quick.
      if (p && (k & 7) == 0 && p->bits[size_t(k >> 3)] == 0xFF) {
        run = 0;
        k += 7;
        continue;
      }
      const bool used = !p || (p->bits[size_t(k >> 3)] >> (k & 7)) & 1;
      if (used) {
        run = 0;
        continue;
      }
      if (run++ == 0) runStart = page * kBlocksPerPage + k;
      if (run == n) {
        found = true;
        break;
      }
    }
  }
  if (found || run > 0) position = runStart * kBlock;
  if (position + size > fLogicalEnd) fLogicalEnd = RoundUp(position + size, kBlock);
  std::vector<sLONG> created;
  for (sLONG b = position / kBlock; b <= (position + size - 1) / kBlock; ++b) SetBlock(b, true, &created);
  // Each new page gets its own 512 bytes at the next boundary past the logical end.
  for (size_t i = 0; i < created.size(); ++i) {
    const sLONG d = (fLogicalEnd / kBlock + 7) & ~7;
    for (sLONG b = d; b < d + 8; ++b) SetBlock(b, true, &created);
    fDirectory[size_t(created[i])] = uLONG(kBlock * d);
    fLogicalEnd = kBlock * d + kPageBytes;
    fDirectoryChanged = true;
  }
  return position;
}

void CPseudoResFile::FreeBlocks(sLONG position, sLONG size) {
  // An entry a damaged map places outside the file owns none of its blocks.
  if (size <= 0 || position < 0 || sLONG8(position) + size > fLogicalEnd) return;
  for (sLONG b = position / kBlock; b <= (position + size - 1) / kBlock; ++b) SetBlock(b, false, nullptr);
}

// --- loading ---
void CPseudoResFile::ScrambleData(uLONG stamp, bool secondKey, uBYTE* data, size_t size) {
  const uLONG key = __builtin_bswap32(secondKey ? stamp * kSecondKeyFactor : stamp);
  for (size_t i = 0; i + 4 <= size; i += 4) {
    uLONG word;
    std::memcpy(&word, data + i, 4);
    word ^= key ^ kScrambleTable[(i / 4) % 16];
    std::memcpy(data + i, &word, 4);
  }
}

Handle CPseudoResFile::ReadEntryData(OsType type, Entry& e, bool reloadEmpty) {
  if (e.handle && reloadEmpty && vuzorere::GetHandleSize(e.handle) == 0) {
    vuzorere::DisposeHandle(e.handle);
    e.handle = nullptr;
  }
  bool justRead = false;
  if (!e.handle) {
    // Nothing is reserved for an entry the file does not hold: a damaged map may give any
    // position and length.
    struct stat st {};
    if (e.length < 8 || e.position < 0 || fFile < 0 || ::fstat(fFile, &st) != 0 ||
        sLONG8(e.position) + e.length > sLONG8(st.st_size)) {
      fLastError = kResErr_NotFound;
      return nullptr;
    }
    Handle h = vuzorere::NewHandle(e.length - 8);
    if (!h) {
      fLastError = kResErr_MemFull;
      return nullptr;
    }
    if (!ReadAt(e.position + 8, *h, size_t(e.length - 8))) {
      vuzorere::DisposeHandle(h);
      e.attributes = uWORD((e.attributes & 0x1C00) | 0x00FE);
      fLastError = kResErr_NotFound;
      return nullptr;
    }
    if (e.attributes & kAttrProtected)
      ScrambleData(e.stamp, e.attributes & kAttrSecondKey, reinterpret_cast<uBYTE*>(*h), size_t(e.length - 8));
    e.handle = h;
    e.attributes = uWORD((e.attributes & 0x1C00) | 0x40FE);
    justRead = true;
  }
  uWORD count = uWORD(((e.attributes & 0x00FF) + 1) & 0xFF);
  uWORD word = uWORD((e.attributes & 0xFC00 & ~kAttrWasPurgeable & ~kAttrPurgeable) | count);
  if (e.attributes & kAttrPurgeable) word |= kAttrWasPurgeable;
  e.attributes = word;
  if (justRead && !fNative) SwapToNative(true, type, sLONG(e.length - 8), *e.handle);
  return e.handle;
}

Handle CPseudoResFile::GetResource(OsType type, sLONG id, sWORD* outError) {
  Entry* e = FindEntry(type, id);
  Handle h = e ? ReadEntryData(type, *e, false) : nullptr;
  if (!e) fLastError = kResErr_NotFound;
  else if (h) fLastError = 0;
  if (outError) *outError = h ? sWORD(0) : fLastError;
  return h;
}

Handle CPseudoResFile::GetResourceAt(OsType type, sLONG index) {
  const sLONG t = IndexOfType(type);
  if (!t || index < 1 || size_t(index) > fTypes[size_t(t - 1)].entries.size()) {
    fLastError = kResErr_NotFound;
    return nullptr;
  }
  return ReadEntryData(type, fTypes[size_t(t - 1)].entries[size_t(index - 1)], true);
}

Handle CPseudoResFile::GetLoadedResource(OsType type, sLONG id) {
  Entry* e = FindEntry(type, id);
  fLastError = e ? sWORD(0) : kResErr_NotFound;
  return e ? e->handle : nullptr;
}

sWORD CPseudoResFile::ApplyToResource(OsType type, sLONG id, IPseudoResFunctor& functor) {
  Entry* e = FindEntry(type, id);
  if (!e) return fLastError = kResErr_NotFound;
  const uWORD purgeable = e->attributes & kAttrPurgeable;
  Handle h = ReadEntryData(type, *e, false);
  if (!h) return fLastError;
  sWORD err = functor.Apply(this, type, id, reinterpret_cast<const uBYTE*>(*h), size_t(vuzorere::GetHandleSize(h)));
  if ((e = FindEntry(type, id))) e->attributes = uWORD((e->attributes & ~kAttrPurgeable) | purgeable);
  return err;
}

// --- writing ---
// The name a write brings: a write without one (no info, or an empty name) leaves the
// resource's name as it is. The names resource itself is never named.
static const VString* NameOfInfo(const VResourceInfo* info, OsType type) {
  return info && !info->GetName().IsEmpty() && type != kResType_Names ? &info->GetName() : nullptr;
}

sWORD CPseudoResFile::AddResource(Handle h, OsType type, sLONG id, const VResourceInfo* info, bool) {
  if (IsReadOnly()) return fLastError = kResErr_ReadOnly;
  if (id < -32768 || id > 32767) return fLastError = -1;
  if (h && vuzorere::GetHandleSize(h) > 0x7FFFFFF0) return fLastError = kResErr_MemFull;
  NotifyResourceChange(type, id, kResChange_Added);
  const uLONG stamp = StampOfInfo(info);
  fMapChanged = true;
  if (Entry* e = FindEntry(type, id)) {
    if (h) {
      if (e->handle != h) vuzorere::DisposeHandle(e->handle);
      e->attributes |= kAttrChanged;
      FreeBlocks(e->position, e->length);
      e->handle = h;
      e->length = sLONG(vuzorere::GetHandleSize(h)) + 8;
      e->position = AllocateBlocks(e->length);
    } else {
      e->attributes |= kAttrChanged;
    }
    e->stamp = stamp;
  } else {
    Entry& added = NewEntry(type);
    added.handle = h;
    added.id = sWORD(id);
    added.stamp = stamp;
    if (h) {
      added.length = sLONG(vuzorere::GetHandleSize(h)) + 8;
      added.position = AllocateBlocks(added.length);
      added.attributes = kAttrChanged;
    }
  }
  return fLastError = 0;
}

sWORD CPseudoResFile::WriteResourceData(const void* data, sLONG length, OsType type, sLONG id,
                                        const VResourceInfo* info, sLONG8* outStamp, bool) {
  if (outStamp) *outStamp = 0;
  if (IsReadOnly()) return fLastError = kResErr_ReadOnly;
  if (id < -32768 || id > 32767 || length < 0 || length > 0x7FFFFFF0) return fLastError = -1;
  // The name is made ready first: once the data is stored, nothing is left that can fail.
  NameChange name;
  const VString* newName = NameOfInfo(info, type);
  if (newName)
    if (sWORD err = PrepareName(type, id, *newName, name)) return err;
  fMapChanged = true;
  size_t typeIndex = 0, entryIndex = 0;
  Entry* e = FindEntry(type, id, &typeIndex, &entryIndex);
  const bool isNew = !e;
  uWORD attributes = kAttrChanged;
  if (e) {
    FreeBlocks(e->position, e->length);
    vuzorere::DisposeHandle(e->handle);
    e->handle = nullptr;
    attributes = uWORD((e->attributes & (kAttrChanged | kAttrWasPurgeable)) | kAttrChanged);
  } else {
    e = &NewEntry(type);
    e->id = sWORD(id);
    FindEntry(type, id, &typeIndex, &entryIndex);
  }
  e->stamp = StampOfInfo(info);
  e->attributes = attributes;
  e->length = length + 8;
  e->position = AllocateBlocks(e->length);
  std::vector<uBYTE> block(size_t(e->length));
  Put16(block.data(), kDataMarker);
  Put32(block.data() + 2, type);
  Put16(block.data() + 6, uWORD(sWORD(id)));
  if (length) std::memcpy(block.data() + 8, data, size_t(length));
  if (!fNative) SwapToStored(true, type, length, block.data() + 8);
  if (!WriteAt(e->position, block.data(), block.size())) {
    if (isNew) {
      // Not counted: the entry leaves its own type, which need not be the last one.
      FreeBlocks(e->position, e->length);
      auto& entries = fTypes[typeIndex].entries;
      entries.erase(entries.begin() + sLONG(entryIndex));
      if (entries.empty()) fTypes.erase(fTypes.begin() + sLONG(typeIndex));
    }
    const sWORD err = fLastError;
    CancelName(name);
    return fLastError = err;
  }
  e->attributes &= uWORD(~kAttrChanged);
  if (outStamp) *outStamp = e->stamp;
  (void)CommitName(name);  // PrepareName left nothing in it that can fail
  NotifyResourceChange(type, id, kResChange_Added);
  return fLastError = 0;
}

sWORD CPseudoResFile::ChangedResource(Handle h) {
  OsType type = 0;
  Entry* e = FindEntryOfHandle(h, &type);
  if (!e) return fLastError = kResErr_NoSuchHandle;
  e->stamp = NowSeconds();
  NotifyResourceChange(type, e->id, kResChange_Data);
  const sLONG length = sLONG(vuzorere::GetHandleSize(h)) + 8;
  if ((length + kBlock - 1) / kBlock == (e->length + kBlock - 1) / kBlock) {
    if (length != e->length) fMapChanged = true;
  } else {
    FreeBlocks(e->position, e->length);
    e->position = AllocateBlocks(length);
    fMapChanged = true;
  }
  fMapChanged = true;  // the stamp moved
  e->attributes |= kAttrChanged;
  e->length = length;
  return fLastError = 0;
}

sWORD CPseudoResFile::RemoveResource(OsType type, sLONG id) {
  size_t t = 0, i = 0;
  Entry* e = FindEntry(type, id, &t, &i);
  if (!e) return fLastError = kResErr_NoSuchHandle;
  if (IsReadOnly()) return fLastError = kResErr_ReadOnly;
  NotifyResourceChange(type, id, kResChange_Removed);
  FreeBlocks(e->position, e->length);
  vuzorere::DisposeHandle(e->handle);
  fTypes[t].entries.erase(fTypes[t].entries.begin() + sLONG(i));
  if (fTypes[t].entries.empty()) fTypes.erase(fTypes.begin() + sLONG(t));
  fMapChanged = true;
  fLastError = 0;
  // Its name goes with it.
  if (Handle names = GetNames()) {
    const size_t size = size_t(vuzorere::GetHandleSize(names));
    const NamePlace place = FindNamePlace(reinterpret_cast<const uBYTE*>(*names), size, type, sWORD(id));
    if (place.record != kNowhere) {
      auto* p = reinterpret_cast<uBYTE*>(*names);
      std::memmove(p + place.record, p + place.record + kNameRecord, size - place.record - kNameRecord);
      uLONG count;
      std::memcpy(&count, p + place.group + 4, 4);
      --count;
      std::memcpy(p + place.group + 4, &count, 4);
      vuzorere::SetHandleSize(names, vuzorere::Size(size - kNameRecord));
      ChangedResource(names);
    }
  }
  return 0;
}

sWORD CPseudoResFile::RemoveType(OsType type) {
  const sLONG t = IndexOfType(type);
  if (!t) return fLastError = -1;
  while (IndexOfType(type)) {
    const TypeBlock& block = fTypes[size_t(IndexOfType(type) - 1)];
    if (sWORD err = RemoveResource(type, block.entries.back().id)) return err;
  }
  return 0;
}

// --- names ---
Handle CPseudoResFile::GetNames() {
  Entry* e = FindEntry(kResType_Names, kNamesID);
  Handle h = e ? ReadEntryData(kResType_Names, *e, false) : nullptr;
  // The layout is checked before anyone walks it: a group count of 4 bytes at least.
  return h && vuzorere::GetHandleSize(h) >= 4 ? h : nullptr;
}

sWORD CPseudoResFile::GetResourceName(OsType type, sLONG id, VString& outName) {
  outName.Clear();
  if (!FindEntry(type, id)) return fLastError = kResErr_NotFound;
  outName.SetNull(true);
  if (Handle names = GetNames()) {
    ForEachName(reinterpret_cast<const uBYTE*>(*names), size_t(vuzorere::GetHandleSize(names)),
                [&](OsType t, const uBYTE* record) {
                  sWORD recordID;
                  std::memcpy(&recordID, record, 2);
                  if (t != type || recordID != id) return false;
                  const uBYTE length = std::min<uBYTE>(record[2], 31);
                  MacStringToVString(record + 3, length, outName);
                  outName.SetNull(false);
                  return true;
                });
  }
  return fLastError = 0;
}

sLONG CPseudoResFile::GetResourceIDByName(OsType type, const VString& name) {
  std::string wanted;
  VStringToMacBytes(name, wanted, 255);
  sLONG found = 0;
  if (Handle names = GetNames()) {
    ForEachName(reinterpret_cast<const uBYTE*>(*names), size_t(vuzorere::GetHandleSize(names)),
                [&](OsType t, const uBYTE* record) {
                  if (t != type) return false;
                  const uBYTE length = std::min<uBYTE>(record[2], 31);
                  if (CompareMacStrings(record + 3, wanted.data(), length, sLONG(wanted.size()), true) != 0) return false;
                  sWORD recordID;
                  std::memcpy(&recordID, record, 2);
                  found = recordID;
                  return true;
                });
  }
  fLastError = found ? sWORD(0) : kResErr_NotFound;
  return found;
}

sWORD CPseudoResFile::SetResourceName(OsType type, sLONG id, const VString& name) {
  if (!FindEntry(type, id)) return fLastError = kResErr_NotFound;
  if (IsReadOnly()) return fLastError = kResErr_ReadOnly;
  NameChange change;
  if (sWORD err = PrepareName(type, id, name, change)) return err;
  return fLastError = CommitName(change);
}

sWORD CPseudoResFile::PrepareName(OsType type, sLONG id, const VString& name, NameChange& change) {
  static_assert(sizeof change.bytes == kNameRecord);
  change = NameChange();
  change.type = type;
  const sWORD shortID = sWORD(id);
  std::memcpy(change.bytes, &shortID, 2);
  VStringToMacString(name, change.bytes + 2, 32);
  if (change.bytes[2] > 31) change.bytes[2] = 31;
  change.names = GetNames();
  if (!change.names) {
    // A names resource that is there but cannot be read stays: one made in its place would drop
    // every other name.
    if (const Entry* names = FindEntry(kResType_Names, kNamesID); names && !names->handle) return fLastError;
    Handle h = vuzorere::NewHandleClear(46);
    if (!h) return fLastError = kResErr_MemFull;
    const uLONG one = 1, typeValue = type;
    std::memcpy(*h, &one, 4);
    std::memcpy(*h + 4, &typeValue, 4);
    std::memcpy(*h + 8, &one, 4);
    std::memcpy(*h + 12, change.bytes, kNameRecord);
    change.fresh = h;
    change.needed = true;
    return 0;
  }
  change.oldSize = size_t(vuzorere::GetHandleSize(change.names));
  const NamePlace place =
      FindNamePlace(reinterpret_cast<const uBYTE*>(*change.names), change.oldSize, type, shortID);
  change.group = place.group;
  change.record = place.record;
  if (place.record != kNowhere) {
    // Compared as stored, after the conversion: a name cut to 31 characters is the same name.
    const uBYTE* stored = reinterpret_cast<const uBYTE*>(*change.names) + place.record + 2;
    change.needed = std::memcmp(stored, change.bytes + 2, size_t(change.bytes[2]) + 1) != 0;
    return 0;
  }
  // A new record goes first in its group; a new group at the end.
  const size_t grow = place.group != kNowhere ? kNameRecord : 8 + kNameRecord;
  vuzorere::SetHandleSize(change.names, vuzorere::Size(change.oldSize + grow));
  if (size_t(vuzorere::GetHandleSize(change.names)) != change.oldSize + grow) {
    vuzorere::SetHandleSize(change.names, vuzorere::Size(change.oldSize));
    change = NameChange();
    return fLastError = kResErr_MemFull;
  }
  change.needed = true;
  return 0;
}

sWORD CPseudoResFile::CommitName(NameChange& change) {
  if (!change.needed) return 0;
  change.needed = false;
  if (change.fresh) {
    Handle h = change.fresh;
    change.fresh = nullptr;
    return AddResource(h, kResType_Names, kNamesID, nullptr, true);
  }
  auto* p = reinterpret_cast<uBYTE*>(*change.names);
  const size_t size = change.oldSize;
  if (change.record != kNowhere) {
    std::memcpy(p + change.record, change.bytes, kNameRecord);
  } else if (change.group != kNowhere) {
    const size_t at = change.group + 8;
    std::memmove(p + at + kNameRecord, p + at, size - at);
    std::memcpy(p + at, change.bytes, kNameRecord);
    uLONG count;
    std::memcpy(&count, p + change.group + 4, 4);
    ++count;
    std::memcpy(p + change.group + 4, &count, 4);
  } else {
    const uLONG typeValue = change.type, one = 1;
    std::memcpy(p + size, &typeValue, 4);
    std::memcpy(p + size + 4, &one, 4);
    std::memcpy(p + size + 8, change.bytes, kNameRecord);
    uLONG groups;
    std::memcpy(&groups, p, 4);
    ++groups;
    std::memcpy(p, &groups, 4);
  }
  return ChangedResource(change.names);
}

void CPseudoResFile::CancelName(NameChange& change) {
  if (change.fresh) vuzorere::DisposeHandle(change.fresh);
  else if (change.needed && change.record == kNowhere && change.names)
    vuzorere::SetHandleSize(change.names, vuzorere::Size(change.oldSize));
  change = NameChange();
}

Handle CPseudoResFile::GetResourceNames(OsType type) {
  std::vector<sLONG> ids = GetResourceIDs(type);
  Handle h = vuzorere::NewHandleClear(vuzorere::Size(ids.size() * 32));
  if (!h) {
    fLastError = kResErr_MemFull;
    return nullptr;
  }
  for (size_t i = 0; i < ids.size(); ++i) {
    VString name;
    GetResourceName(type, ids[i], name);
    VStringToMacString(name, reinterpret_cast<uint8_t*>(*h + i * 32), 32);
  }
  return h;
}

// --- queries ---
std::vector<sLONG> CPseudoResFile::GetResourceIDs(OsType type) const {
  std::vector<sLONG> ids;
  for (const TypeBlock& t : fTypes)
    if (t.type == type)
      for (const Entry& e : t.entries) ids.push_back(e.id);
  return ids;
}

std::vector<OsType> CPseudoResFile::GetResourceTypes() const {
  std::vector<OsType> types;
  for (const TypeBlock& t : fTypes) types.push_back(t.type);
  return types;
}

sLONG CPseudoResFile::GetResourceSize(OsType type, sLONG id) {
  const Entry* e = FindEntry(type, id);
  if (!e) {
    fLastError = kResErr_NotFound;
    return -1;
  }
  return e->length - 8;
}

OsType CPseudoResFile::GetTypeAt(sLONG index) {
  if (index < 1 || size_t(index) > fTypes.size()) return kResType_NoType;
  return fTypes[size_t(index - 1)].type;
}

sLONG CPseudoResFile::CountTypes() { return sLONG(fTypes.size()); }

bool CPseudoResFile::HasResource(OsType type, sLONG id) const { return FindEntry(type, id) != nullptr; }

sLONG CPseudoResFile::CountResources() const {
  sLONG n = 0;
  for (const TypeBlock& t : fTypes) n += sLONG(t.entries.size());
  return n;
}

sLONG CPseudoResFile::CountResourcesOfType(OsType type) const {
  for (const TypeBlock& t : fTypes)
    if (t.type == type) return sLONG(t.entries.size());
  const_cast<CPseudoResFile*>(this)->fLastError = kResErr_NotFound;
  return 0;
}

sWORD CPseudoResFile::GetResourceStamp(OsType type, sLONG id, sLONG8& outStamp) {
  const Entry* e = FindEntry(type, id);
  outStamp = e ? sLONG8(e->stamp) : 0;
  return fLastError = e ? sWORD(0) : kResErr_NotFound;
}

bool CPseudoResFile::GetResourceTime(OsType type, sLONG id, VTime& outTime) {
  const Entry* e = FindEntry(type, id);
  fLastError = e ? sWORD(0) : kResErr_NotFound;
  if (e) outTime = SecondsToTime(e->stamp, true);
  return e != nullptr;
}

uWORD CPseudoResFile::GetResourceAttributesAt(OsType type, sLONG index, sLONG& outID) {
  const sLONG t = IndexOfType(type);
  if (!t || index < 1 || size_t(index) > fTypes[size_t(t - 1)].entries.size()) {
    fLastError = -1;
    return 0;
  }
  const Entry& e = fTypes[size_t(t - 1)].entries[size_t(index - 1)];
  outID = e.id;
  return e.attributes;
}

sLONG CPseudoResFile::UniqueID(OsType type, sWORD* outError) {
  if (outError) *outError = 0;
  std::vector<bool> used(32768, false);
  sLONG free = 32767;
  for (sLONG id : GetResourceIDs(type))
    if (id > 0 && !used[size_t(id)]) {
      used[size_t(id)] = true;
      --free;
    }
  if (free == 0) {
    // Drawing again could never end.
    if (outError) *outError = kResErr_NoFreeID;
    return 0;
  }
  static std::minstd_rand random(std::random_device{}());
  for (;;) {
    sLONG r;
    do r = sLONG(random() & 0x7FFF);
    while (r == 32767);
    for (sLONG candidate = r + 1; candidate <= 32767; ++candidate)
      if (!used[size_t(candidate)]) return candidate;
  }
}

sLONG CPseudoResFile::ReserveUniqueID(OsType type, sWORD* outError) { return UniqueID(type, outError); }

// --- handles ---
bool CPseudoResFile::OwnsHandle(Handle h) { return FindEntryOfHandle(h) != nullptr; }

bool CPseudoResFile::GetResourceInfo(Handle h, sLONG& outID, OsType& outType) {
  if (Entry* e = FindEntryOfHandle(h, &outType)) {
    outID = e->id;
    return true;
  }
  fLastError = kResErr_NotFound;
  return CPseudoResContainer::GetResourceInfo(h, outID, outType);
}

bool CPseudoResFile::LoadResource(Handle) { return true; }

bool CPseudoResFile::WasResourcePurgeable(Handle h) {
  Entry* e = FindEntryOfHandle(h);
  if (!e) fLastError = kResErr_NoSuchHandle;
  return e && (e->attributes & kAttrWasPurgeable);
}

bool CPseudoResFile::IsResourceProtected(Handle h) {
  Entry* e = FindEntryOfHandle(h);
  if (!e) fLastError = kResErr_NoSuchHandle;
  return e && (e->attributes & kAttrProtected);
}

bool CPseudoResFile::SetResourceState(Handle h, sLONG operation) {
  Entry* e = FindEntryOfHandle(h);
  if (!e) {
    fLastError = kResErr_NoSuchHandle;
    return false;
  }
  switch (operation) {
    case 1: e->attributes |= kAttrLocked; vuzorere::HLock(h); break;
    case 2: e->attributes &= uWORD(~kAttrLocked); vuzorere::HUnlock(h); break;
    case 3: e->attributes |= kAttrPurgeable; break;
    case 4: e->attributes &= uWORD(~kAttrPurgeable); break;
    case 5: e->handle = nullptr; e->attributes &= 0x1FFF; break;
    case 6: e->attributes |= kAttrChanged | kAttrProtected | kAttrSecondKey; fMapChanged = true; break;
    default: return false;
  }
  return true;
}

Handle CPseudoResFile::GetResourceList() {
  const sLONG count = CountResources();
  Handle h = vuzorere::NewHandleClear(vuzorere::Size(count) * 20);
  if (!h) return nullptr;
  size_t at = 0;
  for (const TypeBlock& t : fTypes)
    for (const Entry& e : t.entries) {
      const uLONG values[5] = {t.type, uLONG(sLONG(e.id)), uLONG(e.length - 8), uLONG(e.position), e.stamp};
      std::memcpy(*h + at, values, 20);
      at += 20;
    }
  return h;
}

sLONG CPseudoResFile::PurgeResources(sLONG bytesWanted, sLONG level) {
  sLONG freed = 0;
  for (TypeBlock& t : fTypes)
    for (Entry& e : t.entries) {
      if (freed > bytesWanted) return freed;
      if (!e.handle || (e.attributes & 0x03FF) > level || !(e.attributes & kAttrPurgeable) ||
          (e.attributes & kAttrChanged))
        continue;
      freed += sLONG(vuzorere::GetHandleSize(e.handle));
      vuzorere::DisposeHandle(e.handle);
      e.handle = nullptr;
    }
  return freed;
}

Handle CPseudoResFile::GetDuplicateResources(PseudoResProgress progress, void* userData) {
  const sLONG total = CountResources();
  std::vector<uLONG> records;
  sLONG done = 0;
  if (progress && progress(0, total, userData)) return (fLastError = -128), nullptr;
  for (const TypeBlock& t : fTypes)
    for (size_t i = 0; i < t.entries.size(); ++i) {
      if (progress && progress(++done, total, userData)) return (fLastError = -128), nullptr;
      for (size_t j = i + 1; j < t.entries.size(); ++j)
        if (t.entries[j].id == t.entries[i].id) {
          records.insert(records.end(), {t.type, uLONG(sLONG(t.entries[i].id)), uLONG(t.entries[j].length - 8),
                                         uLONG(t.entries[i].position), t.entries[i].stamp});
          break;
        }
    }
  if (progress) progress(total, total, userData);
  return NewHandleWith(records.data(), records.size() * 4);
}

bool CPseudoResFile::CheckIntegrity(PseudoResProgress progress, void* userData) {
  const sLONG total = CountResources();
  // A copy of the bitmap: each block an entry claims is cleared once counted.
  std::map<sLONG, std::vector<uBYTE>> copy;
  auto isSetThenClear = [&](sLONG block) {
    const sLONG page = block / kBlocksPerPage;
    auto it = copy.find(page);
    if (it == copy.end()) {
      Page* p = GetBitmapPage(page);
      if (!p) return false;
      it = copy.emplace(page, p->bits).first;
    }
    const sLONG k = block % kBlocksPerPage;
    uBYTE& byte = it->second[size_t(k >> 3)];
    if (!((byte >> (k & 7)) & 1)) return false;
    byte = uBYTE(byte & ~(1 << (k & 7)));
    return true;
  };
  if (progress) progress(0, total, userData);
  for (size_t t = 0; t < fTypes.size(); ++t) {
    if (progress && progress(sLONG(t + 1), total, userData)) {
      fLastError = -128;
      return false;
    }
    for (const Entry& e : fTypes[t].entries) {
      if (e.position < 0 || e.position > fLogicalEnd || e.length < 8 || sLONG8(e.position) + e.length > fLogicalEnd) {
        fLastError = -7;
        return false;
      }
      for (sLONG b = e.position / kBlock; b <= (e.position + e.length - 1) / kBlock; ++b)
        if (!isSetThenClear(b)) {
          fLastError = -7;
          return false;
        }
    }
  }
  if (progress) progress(total, total, userData);
  fLastError = 0;
  return true;
}

// --- flush and close ---
bool CPseudoResFile::WriteChangedResources() {
  for (TypeBlock& t : fTypes)
    for (Entry& e : t.entries) {
      if (!(e.attributes & kAttrChanged)) continue;
      if (e.handle) {
        const size_t size = size_t(vuzorere::GetHandleSize(e.handle));
        std::vector<uBYTE> block(8 + size);
        Put16(block.data(), kDataMarker);
        Put32(block.data() + 2, t.type);
        Put16(block.data() + 6, uWORD(e.id));
        if (size) std::memcpy(block.data() + 8, *e.handle, size);
        if (!fNative) SwapToStored(true, t.type, sLONG(size), block.data() + 8);
        if (e.attributes & kAttrProtected) ScrambleData(e.stamp, e.attributes & kAttrSecondKey, block.data() + 8, size);
        if (!WriteAt(e.position, block.data(), block.size())) return false;
      }
      e.attributes &= uWORD(~kAttrChanged);
    }
  return true;
}

bool CPseudoResFile::WriteMap() {
  std::vector<uBYTE> map(static_cast<size_t>(MapLength()), 0);
  Put16(map.data(), uWORD(fTypes.size()));
  size_t at = 2;
  for (const TypeBlock& t : fTypes) {
    Put16(&map[at], uWORD(t.entries.size()));
    Put32(&map[at + 2], t.type);
    at += 6;
    for (const Entry& e : t.entries) {
      Put32(&map[at + 4], uLONG(e.position));
      Put32(&map[at + 8], uLONG(e.length));
      Put16(&map[at + 12], uWORD(e.attributes & (kAttrProtected | kAttrSecondKey)));
      Put16(&map[at + 14], uWORD(e.id));
      Put32(&map[at + 16], e.stamp);
      at += 20;
    }
  }
  if (!WriteAt(fMapPosition, map.data(), map.size())) return false;
  fMapChanged = false;
  return true;
}

bool CPseudoResFile::Flush() {
  if (fFile < 0 || IsReadOnly()) return fLastError == 0;
  fLastError = 0;
  if (!WriteChangedResources()) return false;
  if (fMapChanged) {
    const sLONG length = MapLength();
    if (RoundUp(length, 1024) == RoundUp(fMapLength, 1024)) {
      fMapLength = length;
      if (!WriteMap()) return false;
    } else {
      const sLONG oldPosition = fMapPosition, oldLength = fMapLength;
      fMapPosition = AllocateBlocks(RoundUp(length, 1024));
      fMapLength = length;
      if (!WriteMap()) {
        fMapPosition = oldPosition;
        fMapLength = oldLength;
        return false;
      }
      FreeBlocks(oldPosition, RoundUp(oldLength, 1024));
    }
  }
  if (fDirectoryChanged && fDirectoryPosition == kBlock && fDirectory.size() >= 1023) {
    const sLONG moved = AllocateBlocks(32768);
    FreeBlocks(kBlock, 4096);
    fDirectoryPosition = moved;
  }
  uBYTE header[kHeaderSize] = {};
  Put32(header, fVersion);
  Put32(header + 4, uLONG(fLogicalEnd));
  Put32(header + 8, uLONG(fMapPosition));
  Put32(header + 12, uLONG(fDirectoryPosition));
  Put32(header + 16, uLONG(fMapLength));
  if (!WriteAt(0, header, sizeof header)) return false;
  for (sLONG p = 0; p <= (fLogicalEnd - 1) / kBytesPerPage; ++p) {
    auto it = fPages.find(p);
    if (it == fPages.end() || !it->second.changed) continue;
    if (!WriteAt(sLONG(fDirectory[size_t(p)]), it->second.bits.data(), kPageBytes)) return false;
    it->second.changed = false;
  }
  if (fDirectoryChanged) {
    std::vector<uBYTE> directory(fDirectory.size() * 4);
    for (size_t p = 0; p < fDirectory.size(); ++p) Put32(&directory[p * 4], fDirectory[p]);
    if (!WriteAt(fDirectoryPosition, directory.data(), directory.size())) return false;
    fDirectoryChanged = false;
  }
  return fLastError == 0;
}

void CPseudoResFile::Close(bool save) {
  if (save) Flush();
  CloseFile();
  fPages.clear();
  fDirectory.clear();
  for (TypeBlock& t : fTypes)
    for (Entry& e : t.entries) vuzorere::DisposeHandle(e.handle);
  fTypes.clear();
  CPseudoResContainer::Close(save);
}
