#pragma once
// The array form of the list: elements of a plain type side by side in one handle of the
// memory manager, copied in and out byte for byte; ten spare elements at each growth.
#include <cstdlib>
#include <cstring>

#include "legacy/toolbox/collections/VValueMultiple.h"
#include "legacy/toolbox/core/VMemoryMgr.h"

namespace oldbox {

template <class T>
class VArrayIteratorOf;

template <class T>
class VArrayListOf : public VListOf<T> {
 public:
  explicit VArrayListOf(sWORD = -1) : VListOf<T>(-1) { fData = VMemoryMgr::Get()->NewHandle(0, 0); }
  VArrayListOf(const VArrayListOf& other) : VListOf<T>(-1) { CopyFrom(other); }
  VArrayListOf& operator=(const VArrayListOf& other) {
    if (this != &other) {
      if (fData) VMemoryMgr::Get()->DisposeHandle(fData);
      CopyFrom(other);
    }
    return *this;
  }
  ~VArrayListOf() override {
    RemoveAll(true);
    if (fData) VMemoryMgr::Get()->DisposeHandle(fData);
  }

  sLONG GetCount() const override { return fCount; }
  VItemRef* NewItemRef() override { return new (std::nothrow) VItemRefOf<T>(this); }
  bool IsEmpty() const override { return fCount == 0; }
  sLONG Add(const T& element) override { return InsertAt(element, fCount + 1); }
  sLONG AddHead(const T& element) override { return InsertAt(element, 1); }
  sLONG AddTail(const T& element) override { return InsertAt(element, fCount + 1); }
  // The new count; the index of the equal element of a unique list; 0 when the handle
  // cannot grow.
  sLONG InsertAt(const T& element, sLONG index) override {
    if (fUnique) {
      sLONG found = IndexOf(element);
      if (found > 0) return found;
    }
    if (index < 1) index = 1;
    if (index > fCount + 1) index = fCount + 1;
    if (!MakeRoom()) return 0;
    char* base = Base();
    if (index <= fCount)
      std::memmove(base + size_t(index) * sizeof(T), base + size_t(index - 1) * sizeof(T),
                   size_t(fCount - index + 1) * sizeof(T));
    std::memcpy(base + size_t(index - 1) * sizeof(T), static_cast<const void*>(&element), sizeof(T));
    return ++fCount;
  }
  T GetFirst() const override { return GetAt(1); }
  T GetLast() const override { return GetAt(fCount); }
  T GetAt(sLONG index) const override {
    if (index < 1 || index > fCount) return VListOf<T>::NullElement();
    T element;
    std::memcpy(static_cast<void*>(&element), Base() + size_t(index - 1) * sizeof(T), sizeof(T));
    return element;
  }
  // Outside 1 to count nothing happens.
  void SetAt(const T& element, sLONG index) override {
    if (index < 1 || index > fCount) return;
    std::memcpy(Base() + size_t(index - 1) * sizeof(T), static_cast<const void*>(&element), sizeof(T));
  }
  void RemoveAt(sLONG index, bool keep) override { RemoveRange(index, 1, keep); }
  void RemoveAll(bool keep) override {
    if (!keep)
      for (sLONG i = fCount; i >= 1; --i) this->DisposeElement(ElementAt(i));
    if (fData) VMemoryMgr::Get()->SetHandleSize(fData, 0);
    fCount = 0;
    fCapacity = 0;
    fUnread = 0;
  }
  VIteratorOf<T>* NewIterator(sLONG start) override;
  sLONG InsertAfter(const T& element, const T& existing) override {
    return InsertAt(element, IndexOf(existing) + 1);
  }
  sLONG InsertBefore(const T& element, const T& existing) override {
    return InsertAt(element, IndexOf(existing));
  }
  sLONG IndexOf(const T& element) const override {
    for (sLONG i = 1; i <= fCount; ++i)
      if (this->ElementsEqual(ElementAt(i), &element)) return i;
    return 0;
  }
  T FindElement(const T& element) const override {
    sLONG index = IndexOf(element);
    return index < 1 ? VListOf<T>::NullElement() : GetAt(index);
  }
  T GetNext(const T& element) const override { return GetAt(IndexOf(element) + 1); }
  T GetPrevious(const T& element) const override { return GetAt(IndexOf(element) - 1); }
  void Remove(const T& element, bool keep) override { RemoveAt(IndexOf(element), keep); }
  bool IsUnique() const override { return fUnique; }
  void SetUnique(bool unique) override { fUnique = unique; }
  bool ElementsEqual(const T* first, const T* second) const override {
    return VMemoryMgr::Get()->EqualBytes(first, second, uLONG(sizeof(T)));
  }
  void DisposeElement(T*) override {}

  // Removes n elements from start; nothing unless all lie in 1 to count.
  void RemoveRange(sLONG start, sLONG n, bool keep) {
    if (start < 1 || n < 1 || start + n - 1 > fCount) return;
    if (!keep)
      for (sLONG i = start + n - 1; i >= start; --i) this->DisposeElement(ElementAt(i));
    char* base = Base();
    sLONG tail = fCount - (start + n - 1);
    if (tail > 0)
      std::memmove(base + size_t(start - 1) * sizeof(T), base + size_t(start + n - 1) * sizeof(T),
                   size_t(tail) * sizeof(T));
    fCount -= n;
  }
  // Resizes to exactly n elements (new ones zero); false, unchanged, when the handle cannot grow.
  bool SetCount(sLONG n, bool keep) {
    fUnread = 0;
    VMemoryMgr* memory = VMemoryMgr::Get();
    if (n < 0) n = 0;
    if (n == fCount) {
      if (fCapacity != fCount) {
        fCapacity = fCount;
        memory->SetHandleSize(fData, sLONG(size_t(fCount) * sizeof(T)));
      }
      return true;
    }
    if (n < fCount) {
      if (!keep)
        for (sLONG i = fCount; i > n; --i) this->DisposeElement(ElementAt(i));
      fCapacity = n;
      fCount = n;
      memory->SetHandleSize(fData, sLONG(size_t(n) * sizeof(T)));
      return true;
    }
    if (!memory->SetHandleSizeClear(fData, sLONG(size_t(n) * sizeof(T)))) return false;
    fCapacity = n;
    fCount = n;
    return true;
  }
  void SortWith(int (*compare)(const void*, const void*)) {
    if (fCount >= 2) std::qsort(Base(), size_t(fCount), sizeof(T), compare);
  }
  // Locks the data; the caller unlocks with UnlockData. Null outside 1 to count.
  T* GetElementPtr(sLONG index) {
    if (index < 1 || index > fCount) return nullptr;
    return reinterpret_cast<T*>(VMemoryMgr::Get()->LockHandle(fData)) + (index - 1);
  }
  T* LockData() { return reinterpret_cast<T*>(VMemoryMgr::Get()->LockHandle(fData)); }
  void UnlockData() { VMemoryMgr::Get()->UnlockHandle(fData); }
  sLONG GetCapacity() const { return fCapacity; }

 private:
  char* Base() const { return fData ? *fData : nullptr; }
  T* ElementAt(sLONG index) const { return reinterpret_cast<T*>(Base()) + (index - 1); }
  bool MakeRoom() {
    if (fCapacity >= fCount + 1) return true;
    if (!fData || !VMemoryMgr::Get()->SetHandleSizeClear(fData, sLONG(size_t(fCount + 1 + 10) * sizeof(T))))
      return false;
    fCapacity = fCount + 1 + 10;
    return true;
  }
  void CopyFrom(const VArrayListOf& other) {
    fData = other.fData ? VMemoryMgr::Get()->DuplicateHandle(other.fData) : nullptr;
    fCount = fData ? other.fCount : 0;
    fUnread = other.fUnread;
    fCapacity = fData ? other.fCapacity : 0;
    fUnique = other.fUnique;
  }

  VHandle fData = nullptr;
  sLONG fCount = 0;
  sLONG fUnread = 0;
  sLONG fCapacity = 0;
  bool fUnique = false;
};

// The owning form for pointer elements: equality is the pointer's, and an element leaving
// the list unkept deletes its object. Destroying the list keeps the objects.
template <class T>
class VArrayListPtrOf : public VArrayListOf<T> {
 public:
  VArrayListPtrOf() = default;
  bool ElementsEqual(const T* first, const T* second) const override { return *first == *second; }
  void DisposeElement(T* element) override {
    if (*element) delete *element;
  }
};

template <class T>
class VArrayIteratorOf : public VIteratorOf<T> {
 public:
  explicit VArrayIteratorOf(VArrayListOf<T>* list = nullptr) { SetList(list); }
  void SetList(VListOf<T>* list) override {
    fList = static_cast<VArrayListOf<T>*>(list);
    fPosition = -1;
  }
  T Next() override {
    if (!fList) return Null();
    if (fPosition == -1) return First();
    if (fPosition < fList->GetCount()) return fList->GetAt(++fPosition);
    fPosition = 0;
    return Null();
  }
  T GetCurrent() override {
    if (!fList || fPosition == 0) return Null();
    if (fPosition == -1) return First();
    return fList->GetAt(fPosition);
  }
  T Previous() override {
    if (!fList) return Null();
    if (fPosition == -1) return Last();
    if (fPosition > 1) return fList->GetAt(--fPosition);
    fPosition = 0;
    return Null();
  }
  T First() override {
    if (!fList) return Null();
    if (fList->GetCount() > 0) {
      fPosition = 1;
      return fList->GetAt(1);
    }
    fPosition = 0;
    return Null();
  }
  T Last() override {
    if (!fList) return Null();
    fPosition = fList->GetCount();
    return fList->GetAt(fPosition);
  }
  void SeekElement(const T& element) override {
    if (fList) fPosition = fList->IndexOf(element);
  }
  void SetPosition(sLONG position) override {
    if (position != -1 && (position < 0 || !fList || position > fList->GetCount())) position = 0;
    fPosition = position;
  }
  sLONG GetPosition() const override { return fPosition; }

 private:
  static T Null() {
    T element;
    std::memset(static_cast<void*>(&element), 0, sizeof(T));
    return element;
  }
  VArrayListOf<T>* fList = nullptr;
  sLONG fPosition = -1;
};

template <class T>
VIteratorOf<T>* VArrayListOf<T>::NewIterator(sLONG start) {
  auto* iterator = new (std::nothrow) VArrayIteratorOf<T>(this);
  if (iterator) iterator->SetPosition(start);
  return iterator;
}

}  // namespace oldbox
