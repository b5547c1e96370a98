#pragma once
// Values that hold many elements (arrays and lists), the child values that hang below their
// elements, the item references that walk such a tree as one flat sequence, and the abstract
// list and iterator every list implements.
#include <cstring>

#include "legacy/toolbox/core/VValue.h"

namespace oldbox {

template <class T>
class VArrayListOf;
class VItemRef;
template <class T>
class VIteratorOf;

class VValueMultiple : public VValue {
 public:
  // One child value, hanging on the element of the given 1-based index; not owned.
  struct VChildListElement {
    sLONG fAnchor;
    VValueMultiple* fChild;
  };

  explicit VValueMultiple(sWORD listTag = -1) : fListTag(listTag) {}
  VValueMultiple(const VValueMultiple&) = delete;
  // Deletes the auxiliary object and the child list (never the children).
  ~VValueMultiple() override;

  VValue* Clone() const override { return nullptr; }
  bool IsSingle() const override { return false; }
  sLONG GetValueKind() const override { return kValueEmpty; }
  sLONG CompareTo(const VValue&, bool, sLONG = -1) const override { return kNotComparable; }

  // A new reference moved to the position (the caller owns it); null for values without.
  virtual VItemRef* NewItemRefAt(sLONG position, sLONG mode);
  // The elements of the whole tree.
  virtual sLONG GetTotalCount() const;
  virtual sLONG GetCount() const = 0;
  virtual VItemRef* NewItemRef() { return nullptr; }

  sWORD GetListTag() const { return fListTag; }
  const VArrayListOf<VChildListElement>* GetChildList() const { return fChildList; }
  // The child on the element, through the first record naming it; null when none.
  VValueMultiple* FindChildAt(sLONG anchor) const;
  // Adds the record; the child list's new count, 0 when memory runs out.
  sLONG AttachChildAt(sLONG anchor, VValueMultiple* child);

 protected:
  VObject* fAuxiliary = nullptr;
  VArrayListOf<VChildListElement>* fChildList = nullptr;
  sLONG fReserved = 0;
  sWORD fListTag;
};

// A cursor over a multiple value and, level by level, the child values below its elements.
class VItemRef : public VObject {
 public:
  VItemRef() = default;
  VItemRef(const VItemRef&) = delete;
  ~VItemRef() override;

  virtual sWORD GetDepth() const;
  virtual bool HasChildValue() const;
  virtual VValueMultiple* GetList() const = 0;
  virtual sWORD GetListTag() const;
  // An independent copy of the whole chain (the caller owns it).
  virtual VItemRef* Clone() const;
  virtual bool IsLast() const;
  virtual bool IsFirst() const;

  VItemRef* MoveTo(sLONG value, sLONG mode);
  VItemRef* Move(sLONG mode) { return MoveTo(0, mode); }
  bool IsOutOfRange() const { return Deepest()->fOutOfRange; }
  VValueMultiple* FindChildValue() const;
  sLONG AttachChildValue(VValueMultiple* child);

  // This level's state, for the owners that set it up and for tests.
  sLONG GetIndex() const { return fIndex; }
  sWORD GetLevelDepth() const { return fDepth; }
  const VItemRef* GetSubRef() const { return fSubRef; }
  void Reset();

 private:
  friend class VValueMultiple;
  const VItemRef* Deepest() const;
  VItemRef* Deepest();
  void DropSubRef();
  void Clamp();
  void MoveToFlat(sLONG position);
  void StepNextFlat();
  void StepPreviousFlat();
  void EnterChild(bool atEnd);

  sWORD fDepth = 1;
  VItemRef* fSubRef = nullptr;
  sLONG fIndex = 0;
  bool fOutOfRange = true;
};

// The abstract list: 1-based indexes; readers answer a zero-filled element when there is
// nothing to answer; an element leaving the list unkept goes through DisposeElement.
template <class T>
class VListOf : public VValueMultiple {
 public:
  VListOf() : VValueMultiple(-1) {}
  explicit VListOf(sWORD tag) : VValueMultiple(tag) {}

  virtual bool IsEmpty() const = 0;
  virtual sLONG Add(const T& element) = 0;
  virtual sLONG AddHead(const T& element) = 0;
  virtual sLONG AddTail(const T& element) = 0;
  virtual sLONG InsertAt(const T& element, sLONG index) = 0;
  virtual T GetFirst() const = 0;
  virtual T GetLast() const = 0;
  virtual T GetAt(sLONG index) const = 0;
  virtual void SetAt(const T& element, sLONG index) = 0;
  virtual void RemoveAt(sLONG index, bool keep) = 0;
  virtual void RemoveAll(bool keep) = 0;
  virtual VIteratorOf<T>* NewIterator(sLONG start) = 0;
  virtual sLONG InsertAfter(const T& element, const T& existing) = 0;
  virtual sLONG InsertBefore(const T& element, const T& existing) = 0;
  virtual sLONG IndexOf(const T& element) const = 0;
  virtual T FindElement(const T& element) const = 0;
  virtual T GetNext(const T& element) const = 0;
  virtual T GetPrevious(const T& element) const = 0;
  virtual void Remove(const T& element, bool keep) = 0;
  virtual bool IsUnique() const = 0;
  virtual void SetUnique(bool unique) = 0;
  virtual bool ElementsEqual(const T* first, const T* second) const = 0;
  virtual void DisposeElement(T* element) = 0;

 protected:
  static T NullElement() {
    T element;
    std::memset(static_cast<void*>(&element), 0, sizeof(T));
    return element;
  }
};

// The abstract iterator: positions 1-based, -1 before the first element, 0 none.
template <class T>
class VIteratorOf : public VObject {
 public:
  virtual void SetList(VListOf<T>* list) = 0;
  virtual T Next() = 0;
  virtual T GetCurrent() = 0;
  virtual T Previous() = 0;
  virtual T First() = 0;
  virtual T Last() = 0;
  virtual void SeekElement(const T& element) = 0;
  virtual void SetPosition(sLONG position) = 0;
  virtual sLONG GetPosition() const = 0;
};

template <class T>
class VItemRefOf : public VItemRef {
 public:
  explicit VItemRefOf(VListOf<T>* list) : fList(list) {}
  VValueMultiple* GetList() const override { return fList; }

 private:
  VListOf<T>* fList;
};

}  // namespace oldbox
