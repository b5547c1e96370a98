#include "sql/odbc/VODBCBuffer.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/fundus/VTextConverters.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPictureCodec.h"
#include "platform/pictor/VPictureCodecFactory.h"

using nexa::sLONG;
using nexa::sLONG8;
using nexa::sWORD;

nexa::sWORD VODBCBuffer::Allocate() {
  try {
    fValue.assign(size_t(fCount) * size_t(fElementSize), 0);
    fIndicators.assign(size_t(fCount), 0);
  } catch (const std::bad_alloc&) {
    return 1;
  }
  return (fValue.empty() && fElementSize * fCount > 0) || fIndicators.size() != size_t(fCount) ? 1 : 0;
}

void* VODBCBuffer::Grow(sLONG added) {
  if (added < 0 || fCount != 1) return nullptr;
  try {
    fValue.resize(size_t(fElementSize) + size_t(added));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  void* at = fValue.data() + fElementSize;
  fElementSize += added;
  return at;
}

sWORD VODBCBuffer::Resize(sLONG newSize) {
  if (newSize < 0) return 1;
  try {
    fValue.resize(size_t(fCount) * size_t(newSize));
    if (fIndicators.size() != size_t(fCount)) fIndicators.assign(size_t(fCount), 0);
  } catch (const std::bad_alloc&) {
    return 1;
  }
  fElementSize = newSize;
  return 0;
}

sLONG8 VODBCBuffer::GetIndicator(sWORD row) const {
  return row >= 1 && size_t(row) <= fIndicators.size() ? fIndicators[size_t(row - 1)] : kODBCNullData;
}

void VODBCBuffer::SetIndicator(sWORD row, sLONG8 value) {
  if (row >= 1 && size_t(row) <= fIndicators.size()) fIndicators[size_t(row - 1)] = value;
}

sLONG VODBCVariant::ElementSizeFor(sWORD cType, sLONG columnSize) {
  switch (cType) {
    case kC_CHAR: return columnSize + 1;
    case kC_WCHAR: return 2 * columnSize + 2;
    case kC_BINARY: return columnSize;
    case kC_BIT: return 1;
    case kC_SHORT: case kC_SSHORT: case kC_USHORT: return 2;
    case kC_LONG: case kC_SLONG: case kC_ULONG: case kC_FLOAT: return 4;
    case kC_DOUBLE: case kC_SBIGINT: case kC_UBIGINT: case kC_BIGINT_SQL: return 8;
    case kC_DATE: case kC_TIME: case kC_TYPE_DATE: case kC_TYPE_TIME: return 6;
    case kC_TIMESTAMP: case kC_TYPE_TIMESTAMP: return 16;
    default: return 0;
  }
}

VODBCVariant::VODBCVariant(sWORD cType, sLONG columnSize, sWORD count)
    : VODBCBuffer(ElementSizeFor(cType, columnSize), count), fCType(cType) {}

namespace {

bool OneOf(sWORD type, std::initializer_list<sWORD> types) {
  for (sWORD t : types)
    if (t == type) return true;
  return false;
}

template <typename T>
T ReadAs(const uint8_t* at) {
  T value;
  std::memcpy(&value, at, sizeof(T));
  return value;
}

template <typename T>
void WriteAs(uint8_t* at, T value) {
  std::memcpy(at, &value, sizeof(T));
}

bool IsBigIntType(sWORD type) { return OneOf(type, {kC_SBIGINT, kC_UBIGINT, kC_BIGINT_SQL}); }
bool IsLongType(sWORD type) { return OneOf(type, {kC_LONG, kC_SLONG, kC_ULONG}); }
bool IsShortType(sWORD type) { return OneOf(type, {kC_SHORT, kC_SSHORT, kC_USHORT}); }
// The numeric, date, time and binary types whose leading bytes a getter may read.
bool IsOtherReadableType(sWORD type) {
  return IsLongType(type) || IsShortType(type) || IsBigIntType(type) ||
         OneOf(type, {kC_FLOAT, kC_DOUBLE, kC_DATE, kC_TYPE_DATE, kC_TYPE_TIME, kC_TIMESTAMP, kC_BINARY});
}

}  // namespace

sWORD VODBCVariant::SetLong8(sLONG8 value, sWORD row) {
  if (!IsBigIntType(fCType) || !ValidRow(row)) return 1;
  WriteAs(RowAddress(row), value);
  return 0;
}

sWORD VODBCVariant::SetLong(sLONG value, sWORD row) {
  if (!IsLongType(fCType) || !ValidRow(row)) return 1;
  WriteAs(RowAddress(row), value);
  return 0;
}

sWORD VODBCVariant::SetFloat(float value, sWORD row) {
  if (fCType != kC_FLOAT || !ValidRow(row)) return 1;
  WriteAs(RowAddress(row), value);
  return 0;
}

sWORD VODBCVariant::SetDouble(double value, sWORD row) {
  if (fCType != kC_DOUBLE || !ValidRow(row)) return 1;
  WriteAs(RowAddress(row), value);
  return 0;
}

sWORD VODBCVariant::SetShort(sWORD value, sWORD row) {
  if (!IsShortType(fCType) || !ValidRow(row)) return 1;
  WriteAs(RowAddress(row), value);
  return 0;
}

sWORD VODBCVariant::SetBit(uint8_t value, sWORD row) {
  if (fCType != kC_BIT || !ValidRow(row)) return 1;
  *RowAddress(row) = value;
  return 0;
}

sWORD VODBCVariant::SetDate(sWORD year, sWORD month, sWORD day, sWORD row) {
  if (!OneOf(fCType, {kC_DATE, kC_TYPE_DATE}) || !ValidRow(row)) return 1;
  // A partial date is not a date a driver accepts: it becomes the earliest one it surely does.
  if ((day != 0 && month == 0) || (day == 0 && (month != 0 || year != 0))) {
    year = 1753;
    month = 1;
    day = 1;
  }
  uint8_t* at = RowAddress(row);
  WriteAs(at, year);
  WriteAs(at + 2, month);
  WriteAs(at + 4, day);
  return 0;
}

sWORD VODBCVariant::SetTime(sWORD hour, sWORD minute, sWORD second, sWORD row) {
  if (fCType != kC_TYPE_TIME || !ValidRow(row)) return 1;
  uint8_t* at = RowAddress(row);
  WriteAs(at, hour);
  WriteAs(at + 2, minute);
  WriteAs(at + 4, second);
  return 0;
}

sWORD VODBCVariant::SetTimestamp(const ODBCTimestamp& value, sWORD row) {
  if (!OneOf(fCType, {kC_TIMESTAMP, kC_TYPE_TIMESTAMP}) || !ValidRow(row)) return 1;
  uint8_t* at = RowAddress(row);
  WriteAs(at, value.year);
  WriteAs(at + 2, value.month);
  WriteAs(at + 4, value.day);
  WriteAs(at + 6, value.hour);
  WriteAs(at + 8, value.minute);
  WriteAs(at + 10, value.second);
  WriteAs(at + 12, value.fraction);
  return 0;
}

sWORD VODBCVariant::SetChars(const void* bytes, sLONG length, sWORD row, bool grow) {
  if (!OneOf(fCType, {kC_CHAR, kC_WCHAR}) || !ValidRow(row) || (!bytes && length > 0)) return 1;
  if (length <= 0) {
    if (fElementSize > 0) *RowAddress(row) = 0;
    SetIndicator(row, 0);
    return 0;
  }
  const sLONG unit = fCType == kC_WCHAR ? 2 : 1;
  // A growing element takes the whole text and its terminating zero; a fixed one keeps what
  // fits before the zero.
  if (grow && Resize(length + unit) != 0) return 1;
  sLONG kept = length < fElementSize - unit + 1 ? length : fElementSize - unit;
  if (unit == 2) kept &= ~1;
  if (kept < 0) return 1;
  std::memcpy(RowAddress(row), bytes, size_t(kept));
  std::memset(RowAddress(row) + kept, 0, size_t(fElementSize - kept < unit ? fElementSize - kept : unit));
  SetIndicator(row, kept);
  return 0;
}

sWORD VODBCVariant::SetBinary(const VLongBinary& value, sWORD row, bool grow) {
  if (fCType != kC_BINARY || !ValidRow(row) || (!value.fAddress && value.fLength > 0)) return 1;
  sLONG length = value.fLength;
  if (grow && length != fElementSize && Resize(length) != 0) return 1;
  if (!grow && length > fElementSize) length = fElementSize;
  if (length > 0) std::memcpy(RowAddress(row), value.fAddress, size_t(length));
  SetIndicator(row, length);
  return 0;
}

sWORD VODBCVariant::SetPicture(const nexa::VPicture* picture, sWORD row, bool grow) {
  if (!picture || fCType != kC_BINARY || row < 1 || row > fCount) return 1;
  // A picture that already holds encoded bytes and shows them untransformed goes as it is;
  // anything else is encoded as PNG.
  std::vector<nexa::uBYTE> encoded;
  const std::vector<uint8_t>* bytes = &picture->GetData();
  if (bytes->empty() || !picture->GetSettings().GetPictureMatrix().IsIdentity()) {
    nexa::VRefPtr<nexa::VPictureCodecFactory> factory =
        nexa::VRefPtr<nexa::VPictureCodecFactory>::Adopt(nexa::VPictureCodecFactory::RetainFactory());
    if (!picture->IsEmpty() && factory) factory->Encode(*picture, nexa::VString(nexa::sCodec_png), encoded);
    bytes = &encoded;
  }
  sLONG size = sLONG(bytes->size());
  if (grow) {
    if (Resize(size) != 0) return 1;
  } else if (size > fElementSize) {
    size = fElementSize;
  }
  if (size > 0) std::memcpy(RowAddress(row), bytes->data(), size_t(size));
  SetIndicator(row, size);
  return 0;
}

std::string VODBCVariant::RowText(sWORD row) const {
  const sLONG8 indicator = GetIndicator(row);
  const uint8_t* at = RowAddress(row);
  std::string text;
  if (fCType == kC_CHAR) {
    sLONG8 n = indicator < 0 || indicator > fElementSize ? fElementSize : indicator;
    for (sLONG8 i = 0; i < n && at[i] != 0; ++i) text.push_back(char(at[i]));
  } else {
    for (sLONG i = 0; i < fElementSize / 2 && i < 255; ++i) {
      const uint16_t unit = ReadAs<uint16_t>(at + 2 * i);
      if (unit == 0) break;
      text.push_back(char(unit & 0xFF));
    }
  }
  return text;
}

sLONG VODBCVariant::GetLong(sWORD row) const {
  if (!Usable(row)) return 0;
  if (IsLongType(fCType)) return ReadAs<sLONG>(RowAddress(row));
  if (fCType == kC_CHAR || fCType == kC_WCHAR) return sLONG(std::strtol(RowText(row).c_str(), nullptr, 10));
  if (fCType == kC_BIT) return *RowAddress(row) ? 1 : 0;
  if (IsOtherReadableType(fCType) && fElementSize >= 4) return ReadAs<sLONG>(RowAddress(row));
  return 0;
}

sWORD VODBCVariant::GetShort(sWORD row) const {
  if (!Usable(row)) return 0;
  if (IsShortType(fCType)) return ReadAs<sWORD>(RowAddress(row));
  if (fCType == kC_CHAR || fCType == kC_WCHAR) return sWORD(std::strtol(RowText(row).c_str(), nullptr, 10));
  if (fCType == kC_BIT) return *RowAddress(row) ? 1 : 0;
  if (IsOtherReadableType(fCType) && fElementSize >= 2) return ReadAs<sWORD>(RowAddress(row));
  return 0;
}

sLONG8 VODBCVariant::GetLong8(sWORD row) const {
  if (!Usable(row)) return 0;
  if (IsBigIntType(fCType)) return ReadAs<sLONG8>(RowAddress(row));
  if (fCType == kC_CHAR || fCType == kC_WCHAR) return sLONG8(std::strtoll(RowText(row).c_str(), nullptr, 10));
  if (fCType == kC_BIT) return *RowAddress(row) ? 1 : 0;
  if (IsOtherReadableType(fCType) && fElementSize >= 8) return ReadAs<sLONG8>(RowAddress(row));
  return 0;
}

double VODBCVariant::GetDouble(sWORD row) const {
  if (!Usable(row)) return 0;
  if (fCType == kC_DOUBLE) return ReadAs<double>(RowAddress(row));
  if (fCType == kC_CHAR || fCType == kC_WCHAR) return std::strtod(RowText(row).c_str(), nullptr);
  if (fCType == kC_BIT) return *RowAddress(row) ? 1.0 : 0.0;
  if (IsOtherReadableType(fCType) && fElementSize >= 8) return ReadAs<double>(RowAddress(row));
  return 0;
}

bool VODBCVariant::GetBoolean(sWORD row) const {
  if (!Usable(row)) return false;
  if (fCType == kC_BIT) return *RowAddress(row) != 0;
  if (fCType == kC_CHAR || fCType == kC_WCHAR) {
    const std::string text = RowText(row);
    return !text.empty() && (text[0] == 'T' || text[0] == '1');
  }
  if (IsOtherReadableType(fCType) && fElementSize >= 1) return *RowAddress(row) != 0;
  return false;
}

DateRecord VODBCVariant::GetDate(sWORD row) const {
  DateRecord date{0, 0, 0};
  if (!Usable(row) || !OneOf(fCType, {kC_DATE, kC_TYPE_DATE, kC_TIMESTAMP, kC_TYPE_TIMESTAMP})) return date;
  const uint8_t* at = RowAddress(row);
  date.year = ReadAs<sWORD>(at);
  date.month = ReadAs<sWORD>(at + 2);
  date.day = ReadAs<sWORD>(at + 4);
  return date;
}

ODBCTimeOfDay VODBCVariant::GetTime(sWORD row) const {
  ODBCTimeOfDay time;
  if (!Usable(row)) return time;
  const uint8_t* at = RowAddress(row);
  if (fCType == kC_TYPE_TIME) {
    time.hour = ReadAs<sWORD>(at);
    time.minute = ReadAs<sWORD>(at + 2);
    time.second = ReadAs<sWORD>(at + 4);
  } else if (fCType == kC_TIMESTAMP) {
    time.hour = ReadAs<sWORD>(at + 6);
    time.minute = ReadAs<sWORD>(at + 8);
    time.second = ReadAs<sWORD>(at + 10);
  }
  return time;
}

void VODBCVariant::GetString(nexa::VString& out, sWORD row, nexa::CharSet charSet) const {
  out.Clear();
  if (!Usable(row)) return;
  const uint8_t* at = RowAddress(row);
  sLONG8 length = GetIndicator(row);
  if (length < 0 || length > fElementSize) length = fElementSize;
  if (fCType == kC_CHAR) {
    while (length > 0 && at[length - 1] == 0) --length;
    nexa::VTextConverters::Get()->ConvertToVString(at, nexa::VSize(length), charSet, out);
  } else if (fCType == kC_WCHAR) {
    sLONG units = sLONG(length / 2);
    while (units > 0 && ReadAs<uint16_t>(at + 2 * (units - 1)) == 0) --units;
    std::u16string text(size_t(units), u'\0');
    if (units > 0) std::memcpy(text.data(), at, size_t(units) * 2);
    out = nexa::VString(text.data(), units);
  } else if (fCType == kC_BIT) {
    out = nexa::VString(*at ? "1" : "0");
  }
}

VLongBinary VODBCVariant::GetBinary(sWORD row) const {
  if (row != 1 || fCount != 1 || !OneOf(fCType, {kC_CHAR, kC_WCHAR, kC_BINARY}) || !Usable(row)) return VLongBinary();
  sLONG8 length = GetIndicator(row);
  if (length > fElementSize) length = fElementSize;
  return VLongBinary(GetValueArea(), sLONG(length));
}
