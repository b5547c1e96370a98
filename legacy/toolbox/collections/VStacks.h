#pragma once
// Last-in first-out items in one handle that stays locked from the first push on, and the
// first-in first-out queue of owned objects.
#include "legacy/toolbox/core/VObject.h"

namespace oldbox {

class VStack : public VObject {
 public:
  explicit VStack(sLONG itemSize) : fItemSize(itemSize) {}
  VStack(const VStack&) = delete;
  VStack& operator=(const VStack&) = delete;
  ~VStack() override;

  void Clear() { fCount = 0; }
  sLONG GetCount() const { return fCount; }
  sLONG GetCapacity() const { return fCapacity; }
  VHandle GetHandle() const { return fHandle; }

 protected:
  // Room for one more item at the top; false when the handle cannot grow.
  bool PushRoom();
  char* Top() const { return fData + size_t(fCount - 1) * size_t(fItemSize); }
  char* ItemAt(sLONG index) const { return fData + size_t(index - 1) * size_t(fItemSize); }

  VHandle fHandle = nullptr;
  char* fData = nullptr;
  sLONG fItemSize;
  sLONG fCount = 0;
  sLONG fCapacity = 0;
};

// One class per item type; a pop on an empty stack answers zero.
template <class T>
class VTypedStack : public VStack {
 public:
  VTypedStack() : VStack(sLONG(sizeof(T))) {}
  void Push(T item) {
    if (PushRoom()) *reinterpret_cast<T*>(Top()) = item;
  }
  T Pop() {
    if (fCount == 0) return T{};
    T item = *reinterpret_cast<T*>(Top());
    --fCount;
    return item;
  }
};

class VByteStack : public VTypedStack<uBYTE> {};
class VWordStack : public VTypedStack<sWORD> {};
class VLongStack : public VTypedStack<sLONG> {};
class VPtrStack : public VTypedStack<void*> {};
class VRealStack : public VTypedStack<double> {};

// Owns its objects: those still on it when it ends are deleted, bottom first.
class VObjectStack : public VTypedStack<VObject*> {
 public:
  ~VObjectStack() override;
};

class VObjectLink : public VObject {
 public:
  explicit VObjectLink(VObject* object) : fObject(object) {}
  VObject* fObject;
  VObjectLink* fNext = nullptr;
};

class VQueue : public VObject {
 public:
  VQueue() = default;
  VQueue(const VQueue&) = delete;
  VQueue& operator=(const VQueue&) = delete;
  ~VQueue() override { Clear(); }

  void Put(VObject* object);
  // The oldest object, which the caller now owns; null when empty.
  VObject* Get();
  // Deletes every object still queued.
  void Clear();
  sLONG GetCount() const { return fCount; }

 private:
  VObjectLink* fFirst = nullptr;
  VObjectLink* fLast = nullptr;
  sLONG fCount = 0;
};

}  // namespace oldbox
