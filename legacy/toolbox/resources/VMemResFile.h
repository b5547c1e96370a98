#pragma once
// A resource file whose whole contents live in one memory block: a 12-byte header ('VRES', a
// version, a record count), then each resource as a marker, its type, a 32-byte name, its
// length, id and attributes and its data, 4-byte aligned, in the writer's byte order. The
// block is indexed once when opened; data are copied into handles when asked for, and a flush
// rebuilds the block in native order.
#include <vector>

#include "legacy/toolbox/resources/VResourceFile.h"

namespace oldbox {

class VMemResFile : public VResourceFile_rw {
 public:
  static constexpr uLONG kTag = 0x56524553;
  static constexpr uLONG kVersion = 0x30313030;
  static constexpr uLONG kMarker = 0x8E8EA1A1;
  static constexpr sLONG kHeaderSize = 12;
  static constexpr sLONG kRecordHeaderSize = 48;

  // Over a handle of the memory manager: with create, an empty file (written by the first
  // flush); else the handle's block is read. A null handle leaves the file closed. The handle
  // stays its creator's.
  VMemResFile(VHandle block, bool create);
  // Over a fixed buffer, read-only.
  VMemResFile(const void* buffer, sLONG size);
  ~VMemResFile() override;
  VMemResFile(const VMemResFile&) = delete;
  VMemResFile& operator=(const VMemResFile&) = delete;

  QZ_RESOURCE_FILE_LOOKUP_OVERRIDES;
  QZ_RESOURCE_FILE_ACCESS_OVERRIDES;
  bool IsOpen() override { return fOpen; }
  sLONG GetCharSet() override { return 0; }

  // Flush: 0 done or nothing to do, 100 out of memory (the block unchanged), 400 not open.
  QZ_RESOURCE_FILE_WRITE_OVERRIDES;

  bool IsDirty() const { return fDirty; }
  bool IsForeignOrder() const { return fForeignOrder; }

 private:
  struct Entry;
  struct IdNode;
  struct TypeNode;

  void Open();
  const uBYTE* BlockData(sLONG* outSize);
  void EndBlockAccess();
  TypeNode* FindType(uLONG type) const;
  Entry* FindEntry(uLONG type, sWORD id) const;
  Entry* FindByHandle(VHandle resource) const;
  // False (the entry freed) when the type already has the id.
  bool Insert(Entry* entry);
  void RemoveEntry(Entry* entry);
  void Release(Entry* entry);
  void DropListings(Entry* entry);
  void ConvertFromStored(uLONG type, sLONG size, void* data);
  void FreeIndex();

  VHandle fBlock = nullptr;
  const uBYTE* fFixed = nullptr;
  sLONG fFixedSize = 0;
  std::vector<Entry*> fInUse;
  bool fFixedBuffer = false;
  bool fOpen = false;
  bool fDirty = false;
  bool fForeignOrder = false;
  uLONG fHeader[3] = {kTag, kVersion, 0};
  TypeNode* fTypes = nullptr;
};

}  // namespace oldbox
