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

  VHandle GetNamedResource(uLONG type, const char* name, bool* outCopy = nullptr) override;
  VHandle GetNamedResource(uLONG type, const uBYTE* pname, bool* outCopy) override;
  VHandle GetNamedResource(uLONG type, const VString& name, bool* outCopy) override;
  VHandle GetResource(uLONG type, sWORD id, bool* outCopy) override;
  sWORD GetResourceID(VHandle resource) override;
  sWORD GetIndResourceID(uLONG type, sWORD index) override;
  sWORD GetNamedResourceID(uLONG type, const uBYTE* pname) override;
  sWORD GetNamedResourceID(uLONG type, const char* name) override;
  sWORD GetNamedResourceID(uLONG type, const VString& name) override;
  VArrayLong* GetResourceTypes() override;
  sWORD GetUniqueID(uLONG type) override;
  VArrayString* GetResourceNames(uLONG type) override;
  VArrayWord* GetResourceIDs(uLONG type) override;
  void ReleaseResource(uLONG type, sWORD id) override;
  void ReleaseResource(VHandle resource) override;
  VHandle GetIndResource(uLONG type, sWORD index, bool* outCopy) override;
  void GetResourceName(VString& out, uLONG type, sWORD id) override;
  void GetResourceName(VString& out, VHandle resource) override;
  bool IsOpen() override { return fOpen; }
  sWORD CountResources(uLONG type) override;
  char* LockResource(VHandle resource) override;
  void UnlockResource(VHandle resource) override;
  sLONG GetResourceSize(VHandle resource) override;
  bool SetResourceSize(VHandle resource, sLONG size) override;
  VHandle DetachResource(VHandle resource) override;
  sLONG GetResourceSize(uLONG type, sWORD id) override;
  bool ResourceExists(uLONG type, sWORD id) override;
  sLONG GetCharSet() override { return 0; }

  using VResourceFile_rw::AddResource;
  sWORD AddResource(uLONG type, sWORD id, const VString* name, const void* data, sLONG size) override;
  bool RemoveResource(VHandle resource) override;
  bool RemoveResource(uLONG type, sWORD id) override;
  bool RemoveNamedResource(uLONG type, const VString& name) override;
  // 0 done or nothing to do, 100 out of memory (the block unchanged), 400 not open.
  sLONG Flush() override;
  void ChangedResource(VHandle resource) override;
  bool RemoveResources(uLONG type) override;
  void SetResourceName(uLONG type, sWORD id, const VString& name) override;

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
