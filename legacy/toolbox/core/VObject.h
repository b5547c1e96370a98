#pragma once
// The root of every legacy class, and the library's reference-counting mix-in.
#include <cstddef>
#include <new>
#include <string>
#include <vector>

#include "legacy/toolbox/core/OldTypes.h"

namespace oldbox {

class VStream;

class VObject {
 public:
  VObject();
  // Copying is discouraged: each of these shows a warning on the debugger display.
  VObject(const VObject&);
  VObject& operator=(const VObject&);
  bool operator==(const VObject&) const;
  virtual ~VObject() = default;

  virtual sLONG ReadFromStream(VStream* stream, uLONG tag);
  virtual sLONG WriteToStream(VStream* stream, uLONG tag);
  virtual sLONG LoadFromHandle(VHandle handle, uLONG tag);
  virtual sLONG SaveToHandle(VHandle handle, uLONG tag);
  virtual sLONG LoadFromBlock(const void* data, sLONG size, uLONG tag);
  virtual bool QueryInfo(sLONG selector, sLONG* outValue);

  static void* operator new(size_t size);
  static void operator delete(void* block);
  static void* operator new(size_t size, const std::nothrow_t&) noexcept;
  static void operator delete(void* block, const std::nothrow_t&) noexcept;

 private:
  void NoteMade();
};

// The objects made with new and alive now, by class: what the memory report counts.
struct VObjectClassCount {
  std::string className;  // demangled
  sLONG8 objects = 0;
  sLONG8 bytes = 0;
};
// By class name.
std::vector<VObjectClassCount> GetLiveObjectsByClass();

class IRefCountable {
 public:
  IRefCountable() = default;
  IRefCountable(const IRefCountable&) : fRefCount(1) {}
  IRefCountable& operator=(const IRefCountable&) { return *this; }
  virtual ~IRefCountable() = default;

  void Retain() { ++fRefCount; }
  // The last release destroys the object.
  void Release();
  sLONG GetRefCount() const { return fRefCount; }

 private:
  sLONG fRefCount = 1;
};

// Holds one reference to a reference-counted object and releases it at the end.
template <class T>
class VRefPtr {
 public:
  VRefPtr() = default;
  // Takes over the reference the caller holds.
  explicit VRefPtr(T* adopted) : fObject(adopted) {}
  VRefPtr(const VRefPtr& other) : fObject(other.fObject) {
    if (fObject) fObject->Retain();
  }
  VRefPtr& operator=(const VRefPtr& other) {
    if (other.fObject) other.fObject->Retain();
    Reset(other.fObject);
    return *this;
  }
  ~VRefPtr() { Reset(); }
  void Reset(T* adopted = nullptr) {
    T* old = fObject;
    fObject = adopted;
    if (old) old->Release();
  }
  T* Get() const { return fObject; }
  T* operator->() const { return fObject; }
  explicit operator bool() const { return fObject != nullptr; }

 private:
  T* fObject = nullptr;
};

}  // namespace oldbox
