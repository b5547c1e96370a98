#pragma once
// Files in the Macintosh resource-fork layout, read and changed without the system's help, and
// the Resource Manager over the open ones. Every number of the file is big-endian:
//   header    data offset, map offset, data length, map length (32-bit each)
//   data      per resource: its length (32-bit), then its bytes
//   map       a copy of the header, 6 reserved bytes, attributes, type list offset (28 when
//             written) and name list offset (16-bit each, from the map's start)
//   types     count - 1 (16-bit); per type: its code, its resources - 1, the offset of its
//             reference list from the type list's start (16-bit each)
//   refs      id, name offset (0xFFFF: none), attributes (8-bit), data offset (24-bit, from the
//             data area's start), 4 reserved bytes
//   names     length-prefixed Mac texts, to the map's end
// The map is read once, every offset and count checked against the map and the file before
// anything is allocated for it, and every block's length against the data area and the other
// blocks; data are read when asked for.
#include <functional>
#include <string>
#include <vector>

#include "legacy/toolbox/core/VObject.h"

namespace oldbox {

class VArrayLong;
class VArrayWord;
class VArrayString;
class VFile;
class VString;

// The codes of the forks and the manager.
enum EMacResError : sLONG {
  kMacResOK = 0,
  kMacResNoMemory = 100,  // also: a limit of the layout that an addition would pass
  kMacResNotLoaded = 400,
  kMacResNoFile = 401,
  kMacResNoType = 402,
  kMacResNoId = 403,
  kMacResNoName = 404,
  kMacResBadIndex = 405,
  kMacResNoHandle = 406,
  kMacResIdTaken = 407,
  kMacResNotFlipped = 408,  // kept for the error table: every type loads, known to a flipper or not
};

// The resource attribute bits and the map's.
constexpr uBYTE kMacResChanged = 0x02;
constexpr uBYTE kMacResReload = 0x01;
constexpr uWORD kMacMapChanged = 0x20;
constexpr uWORD kMacMapCompact = 0x40;

struct VForkReference {
  sWORD id = 0;
  uWORD nameOffset = 0xFFFF;
  uBYTE attributes = 0;
  uLONG dataOffset = 0;  // 24-bit, from the data area's start
  uLONG length = 0;      // of the block's bytes, as read or last written
  VHandle data = nullptr;
};

struct VForkType {
  uLONG type = 0;
  sWORD listOffset = -1;  // -1 for a type added since the map was read
  std::vector<VForkReference> references;
};

// A map as read from or written to a file.
struct VForkMap {
  uLONG dataOffset = 256;
  uLONG mapOffset = 256;
  uLONG dataLength = 0;
  uLONG mapLength = 30;
  uBYTE reserved[6] = {};
  uWORD attributes = 0;
  uWORD typeListOffset = 28;
  uWORD nameListOffset = 30;
  std::vector<VForkType> types;
  std::vector<uBYTE> names;
};

// Reads `size` bytes at `offset`; false for a short or failed read.
using VForkReader = std::function<bool(uLONG8 offset, void* into, sLONG size)>;

// 0, or 400 when the bytes are no resource fork: a short read, an offset or count beyond the
// map or the file, data starting inside the header, or a block passing the data area or sharing
// bytes with another.
sLONG ReadForkMap(const VForkReader& read, uLONG8 fileSize, VForkMap& out);
// Lays the map out as a save writes it (the type list at 28, the reference lists after the
// type entries, the names last, the map after the data area) and answers its bytes, the header
// copy first; the header fields and offsets of `map` are updated. 100 when the layout's limits
// (32 KiB of type and reference lists, 16-bit name offsets, 24-bit data offsets) are passed.
// `keepAttributes` masks the resources' attribute bits as written.
sLONG BuildForkMap(VForkMap& map, std::vector<uBYTE>& outBytes, uBYTE keepAttributes = 0xFF);
// The 16 header bytes of the map.
void PutForkHeader(const VForkMap& map, uBYTE* out16);
// A new resource file: 288 bytes holding an empty map.
std::vector<uBYTE> NewEmptyForkFile();
// The name at an offset of the name list, as a length-prefixed string; false when there is
// none there.
bool GetForkName(const std::vector<uBYTE>& names, uWORD offset, uBYTE* outPString);

class VMacRsrcFork : public VObject, public IRefCountable {
 public:
  // (direction 1 file to host, 0 host to file; type; size; data) -> true when it handled it.
  using FlipProc = bool (*)(sLONG direction, uLONG type, sLONG size, void* data);
  using MemberFlipProc = bool (*)(VMacRsrcFork* fork, sLONG direction, uLONG type, sLONG size, void* data);

  // Takes the open file and reads its map; a file whose map does not load is closed and
  // deleted, and the fork answers 400.
  VMacRsrcFork(VFile* file, sWORD refNum);
  ~VMacRsrcFork() override;
  VMacRsrcFork(const VMacRsrcFork&) = delete;
  VMacRsrcFork& operator=(const VMacRsrcFork&) = delete;

  sLONG Save();
  sWORD GetRefNum() const { return fRefNum; }
  const VFile* GetFile() const { return fFile; }
  bool IsLoaded() const { return fLoaded; }
  uWORD GetMapAttributes() const { return fMap.attributes; }
  void SetMapAttributes(uWORD attributes) { fMap.attributes = attributes; }
  const VForkMap& GetMap() const { return fMap; }

  sLONG CountTypes(sLONG* outCount) const;
  // Null when there is no type.
  VArrayLong* GetTypes() const;
  sLONG GetIndType(sLONG index, uLONG* outType) const;
  sLONG CountResources(uLONG type, sLONG* outCount) const;
  bool HasResource(uLONG type, sWORD id) const;
  bool HasHandle(VHandle handle) const;
  sWORD UniqueID(uLONG type) const;
  // Without `load`, a resource not read yet comes as an empty handle, read when loaded.
  sLONG GetResource(uLONG type, sWORD id, VHandle* outHandle, bool load = true);
  sLONG GetIndResource(uLONG type, sLONG index, VHandle* outHandle, bool load = true);
  sLONG GetNamedResource(uLONG type, const VString& name, VHandle* outHandle, bool load = true);
  sLONG GetNamedResourceID(uLONG type, const VString& name, sWORD* outId) const;
  VArrayWord* GetResourceIDs(uLONG type) const;
  VArrayString* GetResourceNames(uLONG type) const;
  sLONG GetResourceName(VString& out, uLONG type, sWORD id) const;
  sLONG GetResourceName(VString& out, VHandle handle) const;
  sLONG GetResourceSize(uLONG type, sWORD id, sLONG* outSize);
  sLONG GetResourceSizeOnDisk(VHandle handle, sLONG* outSize);
  sLONG GetResInfo(VHandle handle, uLONG* outType, sWORD* outId, uBYTE* outName) const;
  sLONG SetResInfo(VHandle handle, sWORD id, const uBYTE* name);
  sLONG SetResourceName(const uBYTE* name, uLONG type, sWORD id);
  sLONG GetResAttrs(VHandle handle, uBYTE* outAttributes) const;
  sLONG SetResAttrs(VHandle handle, uWORD value);
  sLONG ChangedResource(VHandle handle);
  sLONG LoadResource(VHandle handle);
  sLONG WriteResource(VHandle handle);
  sLONG ReleaseResource(VHandle handle);
  sLONG ReleaseResource(uLONG type, sWORD id);
  // The handle becomes the caller's.
  sLONG DetachResource(VHandle handle);
  // The fork takes the handle.
  sLONG AddResource(VHandle data, uLONG type, sWORD id, const uBYTE* name);
  sLONG AddResource(const void* data, sLONG size, uLONG type, sWORD id, const uBYTE* name);
  sLONG RemoveResource(VHandle handle);
  sLONG RemoveResource(uLONG type, sWORD id);
  FlipProc SetSwapProc(FlipProc proc);
  MemberFlipProc SetMemberSwapProc(MemberFlipProc proc);

 private:
  struct Found {
    VForkType* type = nullptr;
    VForkReference* reference = nullptr;
  };
  Found Find(uLONG type, sWORD id) const;
  Found FindHandle(VHandle handle) const;
  sLONG Load(const VForkType& type, VForkReference& reference);
  // Where a changed block of that size goes.
  sLONG PlaceBlock(VForkReference& reference, uLONG size);
  sLONG WriteData(const VForkType& type, VForkReference& reference);
  // Changed, with bytes of the caller's to write.
  static bool HoldsNewBytes(const VForkReference& reference);
  // The block's length and bytes at its place in `into`; the changed marks go.
  sLONG PutBlock(VFile& into, const VForkType& type, VForkReference& reference);
  // Writes the whole fork with `map` beside the file and renames it over the file.
  sLONG WriteReplacement(const std::vector<uBYTE>& map);
  sLONG Flip(sLONG direction, uLONG type, VHandle data);
  sLONG Remove(VForkType& type, size_t index);
  uWORD AddName(const uBYTE* name, bool* outTooLong);
  void RemoveName(uWORD offset);
  bool ReadAt(uLONG8 offset, void* into, sLONG size);

  FlipProc fFlip = nullptr;
  MemberFlipProc fMemberFlip = nullptr;
  VFile* fFile;
  sWORD fRefNum;
  bool fLoaded = false;
  mutable VForkMap fMap;
};

class VMacResMgr : public VObject {
 public:
  static constexpr sWORD kFirstRefNum = 2;
  static constexpr sWORD kLastRefNum = 128;

  // The toolbox's own, made on first use. The compatibility layer keeps another instance, with
  // its own files, chain and current file.
  static VMacResMgr& Get();
  static void Shutdown();
  VMacResMgr();
  ~VMacResMgr() override;
  VMacResMgr(const VMacResMgr&) = delete;
  VMacResMgr& operator=(const VMacResMgr&) = delete;

  // -1 when it fails (401), or when the new file is not kept open (error 0).
  sWORD CreateResFile(const VString& path, bool open);
  // Permission as the files take it (1 read, 3 read and write...); -1 and 401 when it fails.
  sWORD OpenResFile(const VString& path, sLONG permission);
  sLONG CloseResFile(sWORD refNum);
  // With one more reference, or null.
  VMacRsrcFork* GetFork(sWORD refNum) const;
  void ReleaseFork(VMacRsrcFork*& fork) const;
  sLONG UseResFile(sWORD refNum);
  sWORD CurResFile() const { return fCurrent; }
  sWORD HomeResFile(VHandle handle);
  sLONG CountTypes();
  uLONG GetIndType(sLONG index);
  sLONG Count1Types();
  // Of the current file alone.
  uLONG Get1IndType(sLONG index);
  // Over every file, or (fromCurrent) from the current file towards the oldest.
  sLONG CountResources(uLONG type, bool fromCurrent = false);
  // The index-th through the files from the newest.
  VHandle GetIndResource(uLONG type, sLONG index, bool fromCurrent = false);
  // From the current file towards the oldest; null and the error when none has it.
  VHandle GetResource(uLONG type, sWORD id);
  VHandle Get1Resource(uLONG type, sWORD id);
  VHandle GetNamedResource(uLONG type, const VString& name);
  // Unused in every open file; Unique1ID: in the current one.
  sWORD UniqueID(uLONG type);
  sWORD Unique1ID(uLONG type);
  // Off: lookups answer handles whose data are read when loaded (LoadResource, or a later
  // lookup with loading on).
  void SetResLoad(bool load) { fLoad = load; }
  bool GetResLoad() const { return fLoad; }
  sLONG LoadResource(VHandle handle);
  sLONG SetResInfo(VHandle handle, sWORD id, const uBYTE* name);
  // The attribute bits, 0 (and the error) for a handle no file holds.
  uBYTE GetResAttrs(VHandle handle);
  sLONG SetSwapProc(sWORD refNum, VMacRsrcFork::FlipProc proc);
  sLONG AddResource(VHandle data, uLONG type, sWORD id, const uBYTE* name);
  sLONG ChangedResource(VHandle handle);
  sLONG WriteResource(VHandle handle);
  sLONG ReleaseResource(VHandle handle);
  sLONG RemoveResource(VHandle handle);
  sLONG DetachResource(VHandle handle);
  sLONG GetResInfo(VHandle handle, uLONG* outType, sWORD* outId, uBYTE* outName);
  sLONG GetResourceSizeOnDisk(VHandle handle, sLONG* outSize);
  sLONG UpdateResFile(sWORD refNum);
  sLONG ResError() const { return fLastError; }
  // The last error as a Mac OS error number.
  sLONG MapError() const;

 private:
  sWORD List(VFile* file);
  template <class Ask>
  sLONG AskEveryFork(VHandle handle, Ask ask);
  template <class Ask>
  VHandle FromCurrentOn(Ask ask);
  std::vector<VMacRsrcFork*>::const_iterator ChainStart(bool fromCurrent) const;

  sLONG fLastError = 0;
  std::vector<VMacRsrcFork*> fChain;  // the newest first
  VMacRsrcFork* fTable[kLastRefNum + 1] = {};
  sWORD fCurrent = -1;
  bool fLoad = true;
};

}  // namespace oldbox
