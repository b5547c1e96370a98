#pragma once
// A sparse array of object pointers at 1-based indexes of up to 31 bits, in a tree of 256-way
// nodes that exist only while they hold something: a few elements at huge indexes cost little.
#include "legacy/toolbox/collections/VValueMultiple.h"

namespace oldbox {

class VIndexedIterator;

class VIndexedList : public VValueMultiple {
 public:
  explicit VIndexedList(sLONG maximumIndex);
  // Shares the elements; a copy that cannot be made holds nothing.
  VIndexedList(const VIndexedList& other);
  VIndexedList& operator=(const VIndexedList&) = delete;
  // Keeps the elements.
  ~VIndexedList() override;

  sLONG GetCount() const override { return fCount; }
  bool IsEmpty() const { return fCount == 0; }
  VObject* GetAt(sLONG index) const;
  // A null element clears the slot; the element replaced is neither answered nor deleted.
  void SetAt(VObject* element, sLONG index);
  void RemoveAt(sLONG index, bool keep);
  sLONG IndexOf(const VObject* element) const;
  VObject* FindElement(const VObject* element) const { return IndexOf(element) ? const_cast<VObject*>(element) : nullptr; }
  void Remove(const VObject* element, bool keep);
  void SetAfter(VObject* element, const VObject* anchor);
  void SetBefore(VObject* element, const VObject* anchor);
  VObject* GetFirst() const;
  VObject* GetLast() const;
  VObject* GetNext(const VObject* element) const;
  VObject* GetPrevious(const VObject* element) const;
  // The first element above / last below the index, whose index replaces it.
  VObject* FindNext(sLONG* ioIndex) const;
  VObject* FindPrevious(sLONG* ioIndex) const;
  void RemoveAll(bool keep);
  // Moves every element at or above the index up by the amount.
  void InsertGap(sLONG index, sLONG amount);
  // The range leaves (deleted unless kept); the elements above move down.
  void RemoveRange(sLONG index, sLONG amount, bool keep);
  void SetMaxIndex(sLONG maximumIndex);
  sLONG GetCapacity() const;
  VIndexedIterator* NewIterator();

  // The highest index holding an element, 0 when empty.
  sLONG LastIndex() const;
  sLONG GetTopShift() const { return fTopShift; }
  bool HasNodes() const { return fRoot != nullptr; }

  struct Node;

 private:
  static sLONG TopShiftFor(sLONG maximumIndex);
  // Every element with its index, in ascending order.
  template <class Visit>
  void Walk(Visit visit) const;
  void Rebuild(sLONG newTopShift, sLONG from, sLONG delta, sLONG removeFrom, sLONG removeCount, bool keep);

  sLONG fTopShift;
  sLONG fCount = 0;
  Node* fRoot = nullptr;
};

class VIndexedIterator : public VObject {
 public:
  explicit VIndexedIterator(VIndexedList* list) { SetList(list); }
  void SetList(VIndexedList* list) {
    fList = list;
    fPosition = list ? -1 : 0;
  }
  VObject* Next();
  VObject* Previous();
  VObject* First() {
    fPosition = -1;
    return Next();
  }
  VObject* Last() {
    fPosition = -1;
    return Previous();
  }
  VObject* GetCurrent() const { return fList && fPosition >= 1 ? fList->GetAt(fPosition) : nullptr; }
  sLONG GetPosition() const { return fPosition == -1 ? 0 : fPosition; }

 private:
  VIndexedList* fList = nullptr;
  sLONG fPosition = -1;
};

}  // namespace oldbox
