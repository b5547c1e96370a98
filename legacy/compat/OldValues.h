#pragma once
// The legacy toolbox's values, as far as the bridges to the toolbox need them: scalar kinds,
// strings that keep their storage character set, blobs, arrays of texts and integers, and
// files and folders named by their full path. They are owned by plain new / delete.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/fundus/Kernel.h"
#include "platform/fundus/VString.h"

namespace oldbox {

using nexa::sLONG;
using nexa::sLONG8;
using nexa::sWORD;

enum OldValueKind : sLONG {
  kOldEmpty = 0, kOldBoolean = 1, kOldWord = 2, kOldLong = 3, kOldReal = 5, kOldHour = 6, kOldDate = 7,
  kOldString = 8, kOldBlob = 9, kOldLong8 = 12, kOldPicture = 110
};

// Storage of a legacy string: its Mac character set, the ANSI code page, or UTF-16.
enum OldCharSet : sLONG { kOldCharSetMac = 0, kOldCharSetAnsi = 1, kOldCharSetUTF16 = 2 };

// Legacy texts hold at most this many characters; longer input is cut.
constexpr sLONG kMaxOldStringLength = 2 * 1024 * 1024;

class VValue {
 public:
  virtual ~VValue() = default;
  virtual sLONG GetValueKind() const = 0;
};

class VEmpty final : public VValue {
 public:
  sLONG GetValueKind() const override { return kOldEmpty; }
};

template <class T, sLONG K>
class VScalar final : public VValue {
 public:
  explicit VScalar(T value = T()) : fValue(value) {}
  sLONG GetValueKind() const override { return K; }
  T Get() const { return fValue; }
  void Set(T value) { fValue = value; }

 private:
  T fValue;
};

using VBoolean = VScalar<bool, kOldBoolean>;
using VWord = VScalar<sWORD, kOldWord>;
using VLong = VScalar<sLONG, kOldLong>;
using VLong8 = VScalar<sLONG8, kOldLong8>;
using VReal = VScalar<double, kOldReal>;
using VHour = VScalar<sLONG, kOldHour>;  // seconds

// Day, month, year, in that order, as the legacy date keeps them.
class VDate final : public VValue {
 public:
  VDate(sWORD day = 0, sWORD month = 0, sWORD year = 0) : fDay(day), fMonth(month), fYear(year) {}
  sLONG GetValueKind() const override { return kOldDate; }
  sWORD fDay, fMonth, fYear;
};

// A text in its storage character set. The length counts characters: UTF-16 units, or bytes.
class VString : public VValue {
 public:
  VString() = default;
  VString(OldCharSet charSet, const void* bytes, sLONG byteCount);
  sLONG GetValueKind() const override { return kOldString; }
  OldCharSet GetCharSet() const { return fCharSet; }
  sLONG GetLength() const;
  const uint8_t* GetBytes() const { return fBytes.data(); }
  sLONG GetByteCount() const { return sLONG(fBytes.size()); }
  // Stores UTF-16 from then on; a negative count or a null pointer with a count clears.
  void SetUniChars(const nexa::UniChar* units, sLONG count);
  void Clear() { fBytes.clear(); }

 protected:
  OldCharSet fCharSet = kOldCharSetMac;
  std::vector<uint8_t> fBytes;
};

// A legacy text held in UTF-16.
class VText final : public VString {
 public:
  VText() { fCharSet = kOldCharSetUTF16; }
  VText(const nexa::UniChar* units, sLONG count) : VText() { SetUniChars(units, count); }
};

class VBlob final : public VValue {
 public:
  VBlob() = default;
  VBlob(const void* data, size_t size);
  sLONG GetValueKind() const override { return kOldBlob; }
  const uint8_t* GetData() const { return fData.data(); }
  size_t GetSize() const { return fData.size(); }

 private:
  std::vector<uint8_t> fData;
};

// A legacy array: elements 1..count.
template <class T>
class VArray {
 public:
  sLONG GetCount() const { return sLONG(fElements.size()); }
  // Null outside 1..count.
  const T* GetElement(sLONG index) const {
    return index >= 1 && index <= GetCount() ? &fElements[size_t(index - 1)] : nullptr;
  }
  void Append(const T& element) { fElements.push_back(element); }
  void Clear() { fElements.clear(); }

 private:
  std::vector<T> fElements;
};

using VArrayString = VArray<VString>;
using VArrayLong = VArray<sLONG>;
using VArrayWord = VArray<sWORD>;

// A file or folder of the legacy toolbox, named by its full path.
class VFile {
 public:
  explicit VFile(VString path) : fPath(std::move(path)) {}
  const VString& GetFullPath() const { return fPath; }

 private:
  VString fPath;
};

class VFolder {
 public:
  explicit VFolder(VString path) : fPath(std::move(path)) {}
  const VString& GetFullPath() const { return fPath; }

 private:
  VString fPath;
};

}  // namespace oldbox
