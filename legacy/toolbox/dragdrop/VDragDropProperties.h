#pragma once
// What a frame takes part in for drag and drop: the drag kinds, a margin around it that still
// counts as over it, and named data types it offers as a source and accepts as a target. The
// block is the stored form (little-endian, no gaps):
//   0 version (2, 1 in a new block), 2 marginLeft, 6 marginTop, 10 widthExtra, 14 heightExtra,
//   18 kinds (4 each), 22 capacity, 24 count (2 each), 26 entries of 70 bytes: offers (1),
//   accepts (1), the name in 32 UTF-16 units, 4 bytes unused.
#include <cstddef>
#include <vector>

#include "legacy/toolbox/core/VObject.h"

namespace oldbox {

class VArrayString;
class VDragger;
class VString;

class VDragDropProperties : public VObject {
 public:
  static constexpr size_t kHeaderSize = 26;
  static constexpr size_t kEntrySize = 70;
  static constexpr sLONG kNameUnits = 32;

  // Version 1, room for one entry (96 bytes).
  VDragDropProperties();
  // Sized to the other's count.
  VDragDropProperties(const VDragDropProperties& other);
  VDragDropProperties& operator=(const VDragDropProperties&) = delete;

  // A block from outside: refused (false, nothing changed) unless it holds its header and as
  // many entries as its capacity says, with count no larger than capacity.
  static bool IsValidBlock(const void* block, size_t size);
  bool Assign(const void* block, size_t size);
  const uBYTE* GetBlock() const { return fBlock.data(); }
  size_t GetBlockSize() const { return fBlock.size(); }

  void GetMargins(sLONG& left, sLONG& top, sLONG& widthExtra, sLONG& heightExtra) const;
  void SetMargins(sLONG left, sLONG top, sLONG widthExtra, sLONG heightExtra);
  sLONG GetKinds() const { return Long(18); }
  void SetKinds(sLONG bits) { SetLong(18, bits); }
  void AddKinds(sLONG bits) { SetLong(18, GetKinds() | bits); }
  bool HasKinds(sLONG bits) const { return (GetKinds() & bits) != 0; }
  void ClearKinds() { SetLong(18, 0); }

  bool AddType(bool offers, bool accepts, const VString& name);
  bool AddTypes(bool offers, bool accepts, const VArrayString& names);
  void RemoveType(bool offers, bool accepts, const VString& name);
  bool Offers(const VString& name) const;
  bool Accepts(const VString& name) const;
  sLONG CountTypes(bool offers, bool accepts) const;
  void GetTypeNames(bool offers, bool accepts, VArrayString& names) const;
  void RemoveAllOffered();
  void RemoveAllAccepted();
  bool AcceptsDragOf(VDragger& dragger) const;

  sLONG GetCapacity() const { return Word(22); }
  sLONG GetCount() const { return Word(24); }

 private:
  sLONG Long(size_t at) const;
  void SetLong(size_t at, sLONG value);
  sLONG Word(size_t at) const;
  void SetWord(size_t at, sLONG value);
  uBYTE* Entry(sLONG index) { return fBlock.data() + kHeaderSize + kEntrySize * size_t(index); }
  const uBYTE* Entry(sLONG index) const { return fBlock.data() + kHeaderSize + kEntrySize * size_t(index); }
  sLONG Find(const VString& name) const;
  void NameOf(sLONG index, VString& out) const;
  void DeleteEntry(sLONG index);
  void ClearFlagEverywhere(size_t flagOffset);

  std::vector<uBYTE> fBlock;
};

}  // namespace oldbox
