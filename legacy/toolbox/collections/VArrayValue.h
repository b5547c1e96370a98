#pragma once
// The base of the typed arrays: elements of one kind side by side in one handle, a current
// element, sorting (kept after every change when auto-sorted) and links that keep arrays of
// the same length in step when one of them is inserted into, appended to or sorted.
#include "legacy/toolbox/collections/VValueMultiple.h"

namespace oldbox {

template <class T>
class VChainListPtrOf;
class VString;

class VArrayValue : public VValueMultiple {
 public:
  VArrayValue();
  VArrayValue(const VArrayValue&) = delete;
  VArrayValue& operator=(const VArrayValue&) = delete;
  ~VArrayValue() override;

  bool IsArray() const override { return true; }
  void Clear() override { DeleteElements(1, fCount); }
  const void* ReadFromBuffer(const void* address, sLONG = -1) override { return address; }
  void* WriteToBuffer(void* address, sLONG = -1) const override { return address; }
  sLONG GetCount() const override { return fCount; }

  virtual void SetCount(sLONG count, bool force = false);
  // The index found, or -1.
  virtual sLONG Find(const VValue& value, sLONG start, bool forward, sLONG code) const = 0;
  virtual void CopyFrom(const VArrayValue& other);
  virtual void Sort(bool descending);
  virtual void Reverse();
  virtual sLONG GetElementKind() const = 0;
  // Element i + 1 takes the element permutation[i] + 1 had (0-based entries, count of them).
  virtual void Reorder(const sLONG* permutation);
  virtual void MoveElements(sLONG from, sLONG to, sLONG count);
  virtual void DuplicateElements() {}
  virtual void DisposeElementsAt(sLONG, sLONG) {}
  virtual sLONG CompareElements(const void* first, const void* second) const = 0;

  // -1 becomes the current element; true when the result lies in 1 to count.
  bool ResolveIndex(sLONG& index) const;
  void InsertElements(sLONG index, sLONG count, bool noSort);
  void DeleteElements(sLONG index, sLONG count);
  void CopyHeader(const VArrayValue& other);
  sLONG GetSelectedIndex() const { return fCurrent; }
  void SetSelectedIndex(sLONG index);
  void SetAutoSort(bool autoSort);
  bool IsAutoSort() const { return fAutoSort; }
  void LinkTo(VArrayValue* other);
  bool IsLinked() const { return fLinks != nullptr; }
  // The arrays linked with this one, this one included; 0 when not linked.
  sLONG GetLinkCount() const;

  sLONG AppendBoolean(bool value, bool propagate);
  sLONG AppendWord(sWORD value, bool propagate);
  sLONG AppendLong(sLONG value, bool propagate);
  sLONG AppendTime(sLONG value, bool propagate);
  sLONG AppendReal(double value, bool propagate);
  sLONG AppendBigLong(const VValue& value, bool propagate);
  sLONG AppendDate(const VDateRecord& value, bool propagate);
  sLONG AppendString(const VString& value, bool propagate);

  sLONG GetCapacity() const { return fCapacity; }
  VHandle GetDataHandle() const { return fData; }
  sLONG GetElementSize() const { return fElementSize; }

 protected:
  char* ElementAddress(sLONG index) const {
    return *fData + fHeaderOffset + size_t(index - 1) * size_t(fElementSize);
  }
  // Makes room for one element at the end (and at the same place in the linked arrays when
  // propagating); answers the new index, the current element kept aside in outSaved.
  sLONG BeginAppend(bool propagate, sLONG* outSaved);
  sLONG EndAppend(sLONG saved, sLONG index);
  // The append family: one element at the end, stored by the setter given.
  template <class Store>
  sLONG AppendWith(bool propagate, Store store);
  void SortIfAuto() {
    if (fAutoSort) Sort(false);
  }
  // Sets the data handle to this size, new bytes zero; false when refused.
  bool ResizeData(sLONG bytes);

  sLONG fHeaderOffset = 0;
  sLONG fElementSize = 0;
  sLONG fCapacity = 0;
  sLONG fCount = 0;
  sLONG fCurrent = 0;
  VHandle fData = nullptr;
  VChainListPtrOf<VObject*>* fLinks = nullptr;
  bool fAutoSort = false;

 private:
  void SwapElements(sLONG first, sLONG second, sLONG* permutation);
};

}  // namespace oldbox
