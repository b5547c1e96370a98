#pragma once
// Values that carry data the toolbox does not interpret: a block of bytes in a relocatable
// handle, and a language pointer held as the host's 42-byte variable reference. Neither converts
// to any other kind nor goes to streams.
#include "legacy/toolbox/core/VValue.h"

namespace oldbox {

class VBlob : public VValueSingle {
 public:
  VBlob();
  // A refused handle leaves a blob that keeps the size but has no data.
  VBlob(const void* data, sLONG size);
  VBlob(const VBlob&) = delete;
  ~VBlob() override;
  VValue* Clone() const override;
  bool IsSingle() const override { return false; }
  sLONG GetValueKind() const override { return kValueBlob; }
  sLONG CompareTo(const VValue&, bool, sLONG = -1) const override { return kNotComparable; }
  sLONG GetSize() const { return fSize; }
  // Null without a handle; pair with UnlockData.
  void* LockData() const;
  void UnlockData() const;

 private:
  VHandle fHandle = nullptr;
  sLONG fSize = 0;
};

// Layout of the variable reference: name length and up to 31 name bytes (Mac set), owner at 32,
// element index at 36 (-1 for a whole variable), scope kind at 40 (0 local, 1 process, 2
// interprocess). With an empty name, bytes 2-3 hold a field number and 4-5 a table number.
constexpr sLONG kVariableReferenceSize = 42;

enum EPointerKind : sLONG { kPointerNil = 0, kPointerVariable = 1, kPointerTable = 2, kPointerField = 3 };

class VPointer : public VValueSingle {
 public:
  VPointer();
  explicit VPointer(sWORD table, sWORD field = 0);
  explicit VPointer(const uBYTE (&reference)[kVariableReferenceSize]);
  // The variable of that name (an element index of 0 or more names an element; scope 2 is
  // interprocess) as the host resolves it; a nil pointer when the host knows no such variable.
  VPointer(const VString& name, sLONG elementIndex, sLONG scope);
  VPointer(const VPointer& other);
  VValue* Clone() const override;
  bool IsSingle() const override { return false; }
  sLONG GetValueKind() const override { return kValuePointer; }
  sLONG CompareTo(const VValue&, bool, sLONG = -1) const override { return kNotComparable; }
  // A new 42-byte handle of the compatibility layer; the caller owns it.
  VHandle GetReferenceHandle() const;
  virtual sLONG GetPointerKind() const;
  const uBYTE* GetReference() const { return fReference; }

 private:
  uBYTE fReference[kVariableReferenceSize] = {};
};

}  // namespace oldbox
