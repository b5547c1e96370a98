#pragma once
// The legacy toolbox's dynamic array of fixed-size elements, kept packed in one block. A
// subclass says how two elements compare, which orders sorting, searching and the ordered
// insertion of a sorted array.
#include <vector>

#include "platform/fundus/Kernel.h"

class VArray {
 public:
  // Elements of elementSize bytes; the block grows by growStep elements (at least 1). The flags
  // are the caller's and kept as given.
  VArray(nexa::sLONG elementSize, nexa::sLONG growStep, nexa::uLONG flags);
  virtual ~VArray();
  VArray(const VArray&) = delete;
  VArray& operator=(const VArray&) = delete;

  // The other array's elements in place of these; false (nothing changed) for another element size.
  bool CopyFrom(const VArray& other);
  // Appends the element, or inserts it in order while the array is sorted; its index.
  nexa::sLONG Add(const void* element);
  // The elements may lie in this array (e.g. Add(Lock()) duplicates the first one).
  void AppendElements(const void* elements, nexa::sLONG count);
  // Before the element at index (0 to the count); false outside that range.
  bool InsertAt(nexa::sLONG index, const void* element);
  // Copies element index into out; false (out untouched) outside the array.
  bool GetAt(nexa::sLONG index, void* out) const;
  void DeleteAt(nexa::sLONG index);
  void DeleteRange(nexa::sLONG index, nexa::sLONG count);
  void DeleteLast();
  void Clear();
  // The first element comparing equal to the given one; -1 when none does.
  nexa::sLONG Find(const void* element) const;
  void Reserve(nexa::sLONG count);
  nexa::sLONG GetCount() const { return nexa::sLONG(fData.size() / size_t(fElementSize)); }
  // The packed elements (element i at + i × the element size) until the next change of the count.
  nexa::uBYTE* Lock() { return fData.data(); }
  const nexa::uBYTE* Lock() const { return fData.data(); }
  void Unlock() const {}
  void Sort(bool ascending);
  nexa::sLONG GetByteSize() const { return nexa::sLONG(fData.size()); }
  nexa::sLONG GetElementSize() const { return fElementSize; }
  nexa::uLONG GetFlags() const { return fFlags; }
  // Below 0 when a comes before b, above 0 after it, 0 when equal; the base compares the bytes.
  virtual nexa::sLONG Compare(const void* a, const void* b) const;
  // The other array's elements after these; false for another element size.
  bool Append(const VArray& other);

 protected:
  // After a change made through Lock(): the elements may be out of order.
  void MarkUnsorted() { fSorted = false; }

 private:
  nexa::sLONG fElementSize;
  nexa::sLONG fGrowStep;
  nexa::uLONG fFlags;
  bool fSorted = false;  // ascending since the last Sort, as long as every change kept it so
  std::vector<nexa::uBYTE> fData;
};
