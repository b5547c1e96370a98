#pragma once
// The memory a driver reads and writes for one column or parameter: the value area of `count`
// rows of one ODBC C type, with one length/indicator per row (64-bit, as the driver manager
// wants them). VODBCVariant adds the typed access and the conversions between C types.
// Rows are numbered from 1.
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"
#include "runtime/DateRecord.h"

namespace nexa {
class VPicture;
enum CharSet : sLONG;
}  // namespace nexa

// C type codes the layer uses (those of the ODBC call interface).
enum : nexa::sWORD {
  kC_CHAR = 1, kC_WCHAR = -8, kC_BINARY = -2, kC_BIT = -7, kC_SHORT = 5, kC_SSHORT = -15, kC_USHORT = -17,
  kC_LONG = 4, kC_SLONG = -16, kC_ULONG = -18, kC_FLOAT = 7, kC_DOUBLE = 8, kC_SBIGINT = -25, kC_UBIGINT = -27,
  kC_BIGINT_SQL = -5, kC_DATE = 9, kC_TIME = 10, kC_TIMESTAMP = 11, kC_TYPE_DATE = 91, kC_TYPE_TIME = 92,
  kC_TYPE_TIMESTAMP = 93, kC_TINYINT = -6, kC_STINYINT = -26, kC_UTINYINT = -28,
};
constexpr nexa::sLONG8 kODBCNullData = -1;
constexpr nexa::sLONG8 kODBCNoTotal = -4;

// Variable-length bytes passed in and out: an address (not owned) and a length.
class VLongBinary : public nexa::VObject {
 public:
  VLongBinary() = default;
  VLongBinary(const void* address, nexa::sLONG length) : fAddress(address), fLength(length) {}
  VLongBinary(const VLongBinary& other) : nexa::VObject(), fAddress(other.fAddress), fLength(other.fLength) {}
  VLongBinary& operator=(const VLongBinary& other) {
    fAddress = other.fAddress;
    fLength = other.fLength;
    return *this;
  }
  const void* fAddress = nullptr;
  nexa::sLONG fLength = 0;
};

struct ODBCTimeOfDay {
  nexa::sWORD hour = 0, minute = 0, second = 0;
};

struct ODBCTimestamp {
  nexa::sWORD year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  nexa::uLONG fraction = 0;
};

class VODBCBuffer : public nexa::VObject {
 public:
  VODBCBuffer(nexa::sLONG elementSize, nexa::sWORD count) : fElementSize(elementSize), fCount(count) {}

  // Zeroed value area and indicators; 0 when both exist, else 1.
  virtual nexa::sWORD Allocate();
  // The element grows by n bytes (old bytes kept); the address of the added bytes, or null.
  virtual void* Grow(nexa::sLONG added);
  // New element size (new bytes not cleared); 0, or 1 when memory is short.
  nexa::sWORD Resize(nexa::sLONG newSize);
  // The area never moves while bound: a bound block never resizes (the grow flag is off then),
  // so locking only documents the driver's window.
  void Lock() {}
  void Unlock() {}

  void* GetValueArea() { return fValue.empty() ? nullptr : fValue.data(); }
  const void* GetValueArea() const { return fValue.empty() ? nullptr : fValue.data(); }
  nexa::sLONG8* GetIndicators() { return fIndicators.empty() ? nullptr : fIndicators.data(); }
  nexa::sLONG GetElementSize() const { return fElementSize; }
  nexa::sWORD GetCount() const { return fCount; }
  nexa::sLONG8 GetIndicator(nexa::sWORD row) const;
  void SetIndicator(nexa::sWORD row, nexa::sLONG8 value);
  bool IsAllocated() const { return !fValue.empty() || fElementSize == 0; }

 protected:
  uint8_t* RowAddress(nexa::sWORD row) { return fValue.data() + size_t(row - 1) * size_t(fElementSize); }
  const uint8_t* RowAddress(nexa::sWORD row) const { return fValue.data() + size_t(row - 1) * size_t(fElementSize); }
  bool ValidRow(nexa::sWORD row) const { return row >= 1 && row <= fCount && !fValue.empty(); }

  std::vector<uint8_t> fValue;
  std::vector<nexa::sLONG8> fIndicators;
  nexa::sLONG fElementSize;
  nexa::sWORD fCount;
};

class VODBCVariant : public VODBCBuffer {
 public:
  VODBCVariant(nexa::sWORD cType, nexa::sLONG columnSize, nexa::sWORD count);
  static nexa::sLONG ElementSizeFor(nexa::sWORD cType, nexa::sLONG columnSize);
  nexa::sWORD GetCType() const { return fCType; }

  // Setters: 0, or 1 for a C type they do not accept, a row beyond the count or no source.
  nexa::sWORD SetLong8(nexa::sLONG8 value, nexa::sWORD row);
  nexa::sWORD SetLong(nexa::sLONG value, nexa::sWORD row);
  nexa::sWORD SetFloat(float value, nexa::sWORD row);
  nexa::sWORD SetDouble(double value, nexa::sWORD row);
  nexa::sWORD SetShort(nexa::sWORD value, nexa::sWORD row);
  nexa::sWORD SetBit(uint8_t value, nexa::sWORD row);
  nexa::sWORD SetDate(nexa::sWORD year, nexa::sWORD month, nexa::sWORD day, nexa::sWORD row);
  nexa::sWORD SetTime(nexa::sWORD hour, nexa::sWORD minute, nexa::sWORD second, nexa::sWORD row);
  nexa::sWORD SetTimestamp(const ODBCTimestamp& value, nexa::sWORD row);
  nexa::sWORD SetChars(const void* bytes, nexa::sLONG length, nexa::sWORD row, bool grow);
  nexa::sWORD SetBinary(const VLongBinary& value, nexa::sWORD row, bool grow);
  nexa::sWORD SetPicture(const nexa::VPicture* picture, nexa::sWORD row, bool grow);

  // Getters: a bad row or a NULL row gives the zero value.
  nexa::sLONG GetLong(nexa::sWORD row) const;
  nexa::sWORD GetShort(nexa::sWORD row) const;
  nexa::sLONG8 GetLong8(nexa::sWORD row) const;
  double GetDouble(nexa::sWORD row) const;
  bool GetBoolean(nexa::sWORD row) const;
  DateRecord GetDate(nexa::sWORD row) const;  // {day, month, year}
  ODBCTimeOfDay GetTime(nexa::sWORD row) const;
  void GetString(nexa::VString& out, nexa::sWORD row, nexa::CharSet charSet) const;
  VLongBinary GetBinary(nexa::sWORD row) const;

 private:
  bool Usable(nexa::sWORD row) const { return ValidRow(row) && GetIndicator(row) != kODBCNullData; }
  // The row's text narrowed to 8-bit (wide: low byte of each unit), for the numeric readers.
  std::string RowText(nexa::sWORD row) const;

  nexa::sWORD fCType;
};
