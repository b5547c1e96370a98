#pragma once
#include <atomic>

#include "platform/fundus/Kernel.h"

namespace nexa {

// Root of the toolbox's classes. Slot 0 of the virtual table is the deleting destructor.
class VObject {
 public:
  VObject() = default;
  VObject(const VObject&) = default;
  VObject& operator=(const VObject&) = default;
  virtual ~VObject();
};

class IRefCountable {
 public:
  virtual sLONG Retain(const char* debugInfo = nullptr) const = 0;
  virtual sLONG Release(const char* debugInfo = nullptr) const = 0;

 protected:
  virtual ~IRefCountable() = default;
};

// Thread-safe reference count; the object deletes itself when the count reaches 0.
class VRefCountable : public VObject, public IRefCountable {
 public:
  VRefCountable() = default;
  VRefCountable(const VRefCountable&) : VObject(), IRefCountable() {}
  VRefCountable& operator=(const VRefCountable&) { return *this; }

  sLONG Retain(const char* debugInfo = nullptr) const override;
  sLONG Release(const char* debugInfo = nullptr) const override;
  sLONG GetRefCount() const { return fRefCount.load(std::memory_order_relaxed); }

 protected:
  ~VRefCountable() override = default;
  // Called when the last reference goes; the default deletes the object.
  virtual void DoOnRefCountZero() const;

 private:
  mutable std::atomic<sLONG> fRefCount{1};
};

// Small retaining pointer. Adopt() takes over a reference the caller already holds.
template <class T>
class VRefPtr {
 public:
  VRefPtr() = default;
  VRefPtr(std::nullptr_t) {}
  explicit VRefPtr(T* p) : fPtr(p) {
    if (fPtr) fPtr->Retain();
  }
  VRefPtr(const VRefPtr& o) : fPtr(o.fPtr) {
    if (fPtr) fPtr->Retain();
  }
  VRefPtr(VRefPtr&& o) noexcept : fPtr(o.fPtr) { o.fPtr = nullptr; }
  template <class U>
  VRefPtr(const VRefPtr<U>& o) : fPtr(o.Get()) {
    if (fPtr) fPtr->Retain();
  }
  ~VRefPtr() {
    if (fPtr) fPtr->Release();
  }
  VRefPtr& operator=(const VRefPtr& o) {
    Set(o.fPtr);
    return *this;
  }
  VRefPtr& operator=(VRefPtr&& o) noexcept {
    if (this != &o) {
      T* old = fPtr;
      fPtr = o.fPtr;
      o.fPtr = nullptr;
      if (old) old->Release();
    }
    return *this;
  }
  static VRefPtr Adopt(T* p) {
    VRefPtr r;
    r.fPtr = p;
    return r;
  }
  // Retain the new object first, release the old one after.
  void Set(T* p) {
    if (p == fPtr) return;
    if (p) p->Retain();
    T* old = fPtr;
    fPtr = p;
    if (old) old->Release();
  }
  T* Forget() {
    T* p = fPtr;
    fPtr = nullptr;
    return p;
  }
  T* Get() const { return fPtr; }
  T* operator->() const { return fPtr; }
  T& operator*() const { return *fPtr; }
  explicit operator bool() const { return fPtr != nullptr; }
  bool operator==(const VRefPtr& o) const { return fPtr == o.fPtr; }

 private:
  T* fPtr = nullptr;
};

}  // namespace nexa
