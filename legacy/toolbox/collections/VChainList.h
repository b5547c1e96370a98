#pragma once
// The doubly chained form of the list, for pointers added and removed anywhere and rarely
// reached by number: one node per element, an index walked from the nearer end.
#include <cstdint>
#include <cstring>

#include "legacy/toolbox/collections/VValueMultiple.h"
#include "legacy/toolbox/core/VMemoryMgr.h"

namespace oldbox {

template <class T>
class VChainIteratorOf;

template <class T>
class VChainListOf : public VListOf<T> {
 public:
  struct VChainNode {
    VChainNode* fPrevious;
    VChainNode* fNext;
    T fElement;
  };

  explicit VChainListOf(sWORD tag = -1) : VListOf<T>(tag) {}
  VChainListOf(const VChainListOf&) = delete;
  VChainListOf& operator=(const VChainListOf&) = delete;
  // Frees the nodes and keeps every element.
  ~VChainListOf() override { FreeNodes(); }
  // Runs the destructor's work on a list held inside a larger object.
  static void Destroy(VChainListOf* list) { list->FreeNodes(); }

  sLONG GetCount() const override { return fCount; }
  VItemRef* NewItemRef() override { return new (std::nothrow) VItemRefOf<T>(this); }
  bool IsEmpty() const override { return fCount == 0; }
  sLONG Add(const T& element) override { return AddTail(element); }
  // The adders answer a non-zero mark of the new node (or the equal element a unique list
  // holds), not an index.
  sLONG AddHead(const T& element) override {
    if (HeldByUnique(element)) return Mark(FindElement(element));
    return LinkBefore(fFirst, element);
  }
  sLONG AddTail(const T& element) override {
    if (HeldByUnique(element)) return Mark(FindElement(element));
    return LinkAfter(fLast, element);
  }
  sLONG InsertAt(const T& element, sLONG index) override {
    if (HeldByUnique(element)) return Mark(FindElement(element));
    if (index <= 1) return LinkBefore(fFirst, element);
    if (index > fCount) return LinkAfter(fLast, element);
    return LinkBefore(NodeAt(index), element);
  }
  T GetFirst() const override { return fFirst ? fFirst->fElement : VListOf<T>::NullElement(); }
  T GetLast() const override { return fLast ? fLast->fElement : VListOf<T>::NullElement(); }
  T GetAt(sLONG index) const override {
    VChainNode* node = NodeAt(index);
    return node ? node->fElement : VListOf<T>::NullElement();
  }
  void SetAt(const T& element, sLONG index) override {
    if (VChainNode* node = NodeAt(index)) node->fElement = element;
  }
  void RemoveAt(sLONG index, bool keep) override {
    VChainNode* node = NodeAt(index);
    if (!node) return;
    if (!keep) this->DisposeElement(&node->fElement);
    Unlink(node);
  }
  void RemoveAll(bool keep) override {
    for (VChainNode* node = fFirst; node;) {
      VChainNode* next = node->fNext;
      if (!keep) this->DisposeElement(&node->fElement);
      delete node;
      node = next;
    }
    fFirst = fLast = nullptr;
    fCount = 0;
  }
  VIteratorOf<T>* NewIterator(sLONG start) override;
  sLONG InsertAfter(const T& element, const T& anchor) override {
    if (HeldByUnique(element)) return Mark(FindElement(element));
    VChainNode* node = NodeOf(anchor);
    return LinkAfter(node ? node : fLast, element);
  }
  sLONG InsertBefore(const T& element, const T& anchor) override {
    if (HeldByUnique(element)) return Mark(FindElement(element));
    VChainNode* node = NodeOf(anchor);
    return node ? LinkBefore(node, element) : LinkAfter(fLast, element);
  }
  sLONG IndexOf(const T& element) const override {
    sLONG index = 1;
    for (VChainNode* node = fFirst; node; node = node->fNext, ++index)
      if (this->ElementsEqual(&node->fElement, &element)) return index;
    return 0;
  }
  T FindElement(const T& element) const override {
    VChainNode* node = NodeOf(element);
    return node ? node->fElement : VListOf<T>::NullElement();
  }
  T GetNext(const T& element) const override {
    VChainNode* node = NodeOf(element);
    return node && node->fNext ? node->fNext->fElement : VListOf<T>::NullElement();
  }
  T GetPrevious(const T& element) const override {
    VChainNode* node = NodeOf(element);
    return node && node->fPrevious ? node->fPrevious->fElement : VListOf<T>::NullElement();
  }
  void Remove(const T& element, bool keep) override {
    VChainNode* node = NodeOf(element);
    if (!node) return;
    T removed = node->fElement;
    Unlink(node);
    if (!keep) this->DisposeElement(&removed);
  }
  bool IsUnique() const override { return fUnique; }
  void SetUnique(bool unique) override { fUnique = unique; }
  bool ElementsEqual(const T* first, const T* second) const override {
    return VMemoryMgr::Get()->EqualBytes(first, second, uLONG(sizeof(T)));
  }
  void DisposeElement(T*) override {}

  VChainNode* FirstNode() const { return fFirst; }
  VChainNode* LastNode() const { return fLast; }
  // The node of a 1-based index, walked from the nearer end; null outside 1 to count.
  VChainNode* NodeAt(sLONG index) const {
    if (index < 1 || index > fCount) return nullptr;
    VChainNode* node;
    if (index > fCount / 2) {
      node = fLast;
      for (sLONG i = fCount; i > index; --i) node = node->fPrevious;
    } else {
      node = fFirst;
      for (sLONG i = 1; i < index; ++i) node = node->fNext;
    }
    return node;
  }

 private:
  // A unique list finds its equal element; a null element is never found, so always added.
  bool HeldByUnique(const T& element) const {
    if (!fUnique) return false;
    T found = FindElement(element);
    T null = VListOf<T>::NullElement();
    return std::memcmp(static_cast<const void*>(&found), static_cast<const void*>(&null), sizeof(T)) != 0;
  }
  static sLONG Mark(const T& element) {
    sLONG mark = 0;
    std::memcpy(&mark, static_cast<const void*>(&element), sizeof(T) < sizeof mark ? sizeof(T) : sizeof mark);
    return mark ? mark : 1;
  }
  static sLONG NodeMark(const VChainNode* node) {
    auto bits = reinterpret_cast<uintptr_t>(node);
    sLONG mark = sLONG(bits ^ (bits >> 32));
    return mark ? mark : 1;
  }
  VChainNode* NodeOf(const T& element) const {
    for (VChainNode* node = fFirst; node; node = node->fNext)
      if (this->ElementsEqual(&node->fElement, &element)) return node;
    return nullptr;
  }
  // Before a node (null: into an empty list).
  sLONG LinkBefore(VChainNode* next, const T& element) {
    auto* node = new VChainNode{nullptr, next, element};
    if (next) {
      node->fPrevious = next->fPrevious;
      if (next->fPrevious)
        next->fPrevious->fNext = node;
      else
        fFirst = node;
      next->fPrevious = node;
    } else {
      fFirst = fLast = node;
    }
    ++fCount;
    return NodeMark(node);
  }
  sLONG LinkAfter(VChainNode* previous, const T& element) {
    if (!previous) return LinkBefore(fFirst, element);
    auto* node = new VChainNode{previous, previous->fNext, element};
    if (previous->fNext)
      previous->fNext->fPrevious = node;
    else
      fLast = node;
    previous->fNext = node;
    ++fCount;
    return NodeMark(node);
  }
  void Unlink(VChainNode* node) {
    if (node->fPrevious)
      node->fPrevious->fNext = node->fNext;
    else
      fFirst = node->fNext;
    if (node->fNext)
      node->fNext->fPrevious = node->fPrevious;
    else
      fLast = node->fPrevious;
    --fCount;
    delete node;
  }
  void FreeNodes() {
    for (VChainNode* node = fFirst; node;) {
      VChainNode* next = node->fNext;
      delete node;
      node = next;
    }
    fFirst = fLast = nullptr;
    fCount = 0;
  }

  VChainNode* fFirst = nullptr;
  VChainNode* fLast = nullptr;
  sLONG fCount = 0;
  bool fUnique = false;
};

// The owning form: an element leaving the list unkept deletes its object; SetAt and the
// list's destruction keep them.
template <class T>
class VChainListPtrOf : public VChainListOf<T> {
 public:
  VChainListPtrOf() : VChainListOf<T>(-1) {}
  bool ElementsEqual(const T* first, const T* second) const override { return *first == *second; }
  void DisposeElement(T* element) override {
    if (*element) delete *element;
  }
};

template <class T>
class VChainIteratorOf : public VIteratorOf<T> {
  using Node = typename VChainListOf<T>::VChainNode;

 public:
  explicit VChainIteratorOf(VChainListOf<T>* list = nullptr) { SetList(list); }
  void SetList(VListOf<T>* list) override {
    fList = static_cast<VChainListOf<T>*>(list);
    fState = fList ? kBeforeFirst : kNone;
    fNode = nullptr;
    fPosition = -1;
  }
  T Next() override {
    if (!fList || fState == kNone) return Null();
    if (fState == kBeforeFirst) return Land(fList->FirstNode(), 1);
    return Land(fNode->fNext, fPosition + 1);
  }
  T GetCurrent() override {
    if (!fList || fState == kNone) return Null();
    if (fState == kBeforeFirst) return First();
    return fNode->fElement;
  }
  T Previous() override {
    if (!fList || fState == kNone) return Null();
    if (fState == kBeforeFirst) return Land(fList->LastNode(), fList->GetCount());
    return Land(fNode->fPrevious, fPosition - 1);
  }
  T First() override {
    if (!fList) return Null();
    return Land(fList->FirstNode(), 1);
  }
  T Last() override {
    if (!fList) return Null();
    return Land(fList->LastNode(), fList->GetCount());
  }
  void SeekElement(const T& element) override {
    if (!fList) return;
    sLONG index = 1;
    for (Node* node = fList->FirstNode(); node; node = node->fNext, ++index)
      if (fList->ElementsEqual(&element, &node->fElement)) {
        Land(node, index);
        return;
      }
    Land(nullptr, 0);
  }
  void SetPosition(sLONG position) override {
    if (!fList) return;
    if (position == -1) {
      fState = kBeforeFirst;
      fNode = nullptr;
      fPosition = -1;
      return;
    }
    Land(fList->NodeAt(position), position);
  }
  sLONG GetPosition() const override { return fPosition; }

 private:
  enum EState { kBeforeFirst, kNone, kOnNode };
  static T Null() {
    T element;
    std::memset(static_cast<void*>(&element), 0, sizeof(T));
    return element;
  }
  T Land(Node* node, sLONG position) {
    fNode = node;
    if (!node) {
      fState = kNone;
      fPosition = 0;
      return Null();
    }
    fState = kOnNode;
    fPosition = position;
    return node->fElement;
  }

  VChainListOf<T>* fList = nullptr;
  Node* fNode = nullptr;
  EState fState = kNone;
  sLONG fPosition = -1;
};

template <class T>
VIteratorOf<T>* VChainListOf<T>::NewIterator(sLONG start) {
  auto* iterator = new VChainIteratorOf<T>(this);
  iterator->SetPosition(start);
  return iterator;
}

}  // namespace oldbox
