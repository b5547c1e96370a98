#include "commands/VariableTransfer.h"

#include <algorithm>
#include <vector>

#include "language/values/ExtendedReal.h"
#include "language/values/VDataSource.h"
#include "language/values/ValueConversions.h"
#include "platform/fundus/VTextConverters.h"
#include "platform/pictor/VPicture.h"
#include "runtime/LegacyHandles.h"

using nexa::sLONG;
using nexa::uLONG;

namespace {

enum : uint8_t {
  kChannelReal = 2,
  kChannelDate = 3,
  kChannelText = 4,
  kChannelBoolean = 5,
  kChannelPicture = 6,
  kChannelLong = 7,
  kChannelTime = 8,
  kChannelString = 9,
  kChannelBlob = 16,
  kChannelUnicode = 17,
};

void PutWord(std::string* out, uint16_t value) {
  out->push_back(char(value >> 8));
  out->push_back(char(value & 0xFF));
}

void PutLong(std::string* out, uLONG value) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(char((value >> shift) & 0xFF));
}

uint16_t GetWord(const std::string& bytes, size_t at) {
  return uint16_t((uint8_t(bytes[at]) << 8) | uint8_t(bytes[at + 1]));
}

uLONG GetLong(const std::string& bytes, size_t at) {
  return (uLONG(uint8_t(bytes[at])) << 24) | (uLONG(uint8_t(bytes[at + 1])) << 16) | (uLONG(uint8_t(bytes[at + 2])) << 8) |
         uLONG(uint8_t(bytes[at + 3]));
}

std::string Extended(double value) {
  uint8_t extended[kExtendedSize];
  DoubleToExtended(value, extended);
  return std::string(reinterpret_cast<const char*>(extended), kExtendedSize);
}

double FromExtended(const std::string& bytes, size_t at) {
  double value = 0;
  ExtendedToDouble(reinterpret_cast<const uint8_t*>(bytes.data() + at), &value);
  return value;
}

// The bytes of a legacy text as the cell holds them (the Mac character set).
std::string LegacyTextBytes(const ValueCell* cell) {
  Handle block = cell->u.text.block;
  if (!block || !*block) return std::string();
  sLONG length = cell->u.text.length >= 0 ? cell->u.text.length : sLONG(GetHandleSizeOrZero(block));
  return std::string(*block, size_t(length));
}

std::string UTF8Bytes(const ValueCell* cell) {
  nexa::VString text;
  TextCellToString(cell, text);
  std::vector<char> bytes;
  nexa::VTextConverters::Get()->ConvertFromVString(text, nexa::VTC_UTF_8, bytes);
  return std::string(bytes.begin(), bytes.end());
}

std::string PictureBlob(const ValueCell* cell) {
  std::vector<uint8_t> blob;
  if (!cell->u.picture || cell->u.picture->IsEmpty() || cell->u.picture->SaveToBlob(blob)) return std::string();
  return std::string(blob.begin(), blob.end());
}

std::string BlobBytes(const ValueCell* cell) {
  if (!cell->u.blob.block || !*cell->u.blob.block) return std::string();
  return std::string(*cell->u.blob.block, cell->u.blob.size);
}

nexa::VString FromMacBytes(const std::string& bytes) {
  nexa::VString text;
  nexa::VTextConverters::Get()->ConvertToVString(bytes.data(), bytes.size(), nexa::VTC_MAC_ROMAN, text);
  return text;
}

DateRecord DateAt(const std::string& bytes, size_t at) {
  return DateRecord {nexa::sWORD(GetWord(bytes, at)), nexa::sWORD(GetWord(bytes, at + 2)),
                     nexa::sWORD(GetWord(bytes, at + 4))};
}

void PutDate(std::string* out, const DateRecord& date) {
  PutWord(out, uint16_t(date.day));
  PutWord(out, uint16_t(date.month));
  PutWord(out, uint16_t(date.year));
}

}  // namespace

bool ChannelTypeHasLongLength(uint8_t typeByte) {
  return typeByte == kChannelPicture || typeByte == kChannelBlob || typeByte == kChannelUnicode;
}

bool IsChannelRecordType(uint8_t typeByte) {
  return (typeByte >= kChannelReal && typeByte <= kChannelString) || typeByte == kChannelBlob ||
         typeByte == kChannelUnicode;
}

bool EncodeChannelRecord(const ValueCell* cell, uint8_t* typeByte, bool* longLength, std::string* payload) {
  payload->clear();
  switch (cell->type) {
    case VT_REAL:
      *typeByte = kChannelReal;
      *payload = Extended(cell->u.real);
      break;
    case VT_TEXT: {
      std::string bytes = LegacyTextBytes(cell);
      if (bytes.size() <= kChannelShortTextLimit) {
        *typeByte = kChannelText;
        *payload = bytes;
      } else {
        *typeByte = kChannelUnicode;
        *payload = UTF8Bytes(cell);
      }
      break;
    }
    case VT_DATE:
      *typeByte = kChannelDate;
      PutDate(payload, cell->u.date);
      break;
    case VT_BOOLEAN:
      *typeByte = kChannelBoolean;
      payload->push_back(char(cell->u.boolean));
      break;
    case VT_LONGINT:
      *typeByte = kChannelLong;
      PutLong(payload, uLONG(cell->u.longint));
      break;
    case VT_PICTURE:
      *typeByte = kChannelPicture;
      *payload = PictureBlob(cell);
      break;
    case VT_TIME:
      *typeByte = kChannelTime;
      PutLong(payload, uLONG(cell->u.time));
      break;
    case VT_FIXED_STRING: {
      *typeByte = kChannelString;
      uint8_t length = cell->u.fixedString.string[0];
      PutWord(payload, uint16_t(cell->u.fixedString.declaredLength));
      payload->append(reinterpret_cast<const char*>(cell->u.fixedString.string), size_t(length) + 1);
      break;
    }
    case VT_BLOB:
      *typeByte = kChannelBlob;
      *payload = BlobBytes(cell);
      break;
    case VT_UNITEXT:
      *typeByte = kChannelUnicode;
      *payload = UTF8Bytes(cell);
      break;
    default:
      return false;
  }
  *longLength = ChannelTypeHasLongLength(*typeByte);
  return true;
}

bool DecodeChannelPayload(uint8_t typeByte, const std::string& payload, TransferValue* out) {
  *out = TransferValue();
  switch (typeByte) {
    case kChannelReal:
      if (payload.size() < size_t(kExtendedSize)) return false;
      out->type = VT_REAL;
      out->real = FromExtended(payload, 0);
      return true;
    case kChannelDate:
      if (payload.size() < 6) return false;
      out->type = VT_DATE;
      out->date = DateAt(payload, 0);
      return true;
    case kChannelText:
      out->type = VT_TEXT;
      out->text = FromMacBytes(payload);
      return true;
    case kChannelBoolean:
      if (payload.empty()) return false;
      out->type = VT_BOOLEAN;
      out->boolean = payload[0] != 0;
      return true;
    case kChannelPicture:
      out->type = VT_PICTURE;
      out->bytes = payload;
      return true;
    case kChannelLong:
    case kChannelTime:
      if (payload.size() < 4) return false;
      out->type = typeByte == kChannelLong ? VT_LONGINT : VT_TIME;
      out->longint = sLONG(GetLong(payload, 0));
      return true;
    case kChannelString: {
      if (payload.size() < 3) return false;
      out->type = VT_FIXED_STRING;
      out->declaredLength = nexa::sWORD(GetWord(payload, 0));
      size_t length = std::min<size_t>(uint8_t(payload[2]), payload.size() - 3);
      out->text = FromMacBytes(payload.substr(3, length));
      return true;
    }
    case kChannelBlob:
      out->type = VT_BLOB;
      out->bytes = payload;
      return true;
    case kChannelUnicode:
      out->type = VT_UNITEXT;
      nexa::VTextConverters::Get()->ConvertToVString(payload.data(), payload.size(), nexa::VTC_UTF_8, out->text);
      return true;
    default:
      return false;
  }
}

void EncodeDocumentValue(const ValueCell* cell, std::string* out) {
  out->push_back(char(cell->type));
  out->push_back(0);
  switch (cell->type) {
    case VT_REAL:
      *out += Extended(cell->u.real);
      break;
    case VT_TEXT: {
      // The form holds at most 32,767 bytes.
      std::string bytes = LegacyTextBytes(cell).substr(0, 32767);
      PutWord(out, uint16_t(bytes.size()));
      *out += bytes;
      break;
    }
    case VT_DATE:
      PutDate(out, cell->u.date);
      break;
    case VT_BOOLEAN:
      out->push_back(char(cell->u.boolean));
      out->push_back(0);
      break;
    case VT_LONGINT:
      PutLong(out, uLONG(cell->u.longint));
      break;
    case VT_TIME:
      PutLong(out, uLONG(cell->u.time));
      break;
    case VT_PICTURE: {
      std::string blob = PictureBlob(cell);
      PutLong(out, uLONG(blob.size()));
      *out += blob;
      break;
    }
    case VT_FIXED_STRING: {
      nexa::sWORD declared = cell->u.fixedString.declaredLength;
      if (declared < 0) declared = 0;
      if (declared > 255) declared = 255;
      PutWord(out, uint16_t(declared));
      std::string area(size_t(declared) + 1, '\0');
      uint8_t length = std::min<uint8_t>(cell->u.fixedString.string[0], uint8_t(declared));
      area[0] = char(length);
      for (size_t i = 1; i <= length; ++i) area[i] = char(cell->u.fixedString.string[i]);
      *out += area;
      break;
    }
    case VT_BLOB: {
      std::string bytes = BlobBytes(cell);
      PutLong(out, uLONG(bytes.size()));
      *out += bytes;
      break;
    }
    case VT_UNITEXT: {
      nexa::VString text;
      TextCellToString(cell, text);
      PutLong(out, uLONG(text.GetLength()));
      for (char16_t unit : text.View()) PutWord(out, uint16_t(unit));
      break;
    }
    default:
      break;
  }
}

void EncodeDocumentEnd(std::string* out) {
  out->push_back(char(VT_UNDEFINED));
  out->push_back(0);
}

bool DecodeDocumentValue(const std::string& bytes, size_t* offset, TransferValue* out) {
  *out = TransferValue();
  size_t at = *offset;
  auto have = [&](size_t count) { return count <= bytes.size() && at <= bytes.size() - count; };
  if (!have(2)) return false;
  uint8_t type = uint8_t(bytes[at]);
  at += 2;
  out->type = type;
  switch (type) {
    case VT_REAL:
      if (!have(size_t(kExtendedSize))) return false;
      out->real = FromExtended(bytes, at);
      at += kExtendedSize;
      break;
    case VT_TEXT: {
      if (!have(2)) return false;
      uint16_t length = GetWord(bytes, at);
      at += 2;
      // A length with its top bit set is no text.
      if (length & 0x8000) length = 0;
      if (!have(length)) return false;
      out->text = FromMacBytes(bytes.substr(at, length));
      at += length;
      break;
    }
    case VT_DATE:
      if (!have(6)) return false;
      out->date = DateAt(bytes, at);
      at += 6;
      break;
    case VT_BOOLEAN:
      if (!have(2)) return false;
      out->boolean = bytes[at] != 0;
      at += 2;
      break;
    case VT_LONGINT:
    case VT_TIME:
      if (!have(4)) return false;
      out->longint = sLONG(GetLong(bytes, at));
      at += 4;
      break;
    case VT_PICTURE:
    case VT_BLOB: {
      if (!have(4)) return false;
      uLONG length = GetLong(bytes, at);
      at += 4;
      if (!have(length)) return false;
      out->bytes = bytes.substr(at, length);
      at += length;
      break;
    }
    case VT_FIXED_STRING: {
      if (!have(2)) return false;
      uint16_t declared = GetWord(bytes, at);
      at += 2;
      if (!have(size_t(declared) + 1)) return false;
      // The value holds at most 255 characters, whatever the header declares.
      size_t length = std::min<size_t>({uint8_t(bytes[at]), declared, 255});
      out->declaredLength = nexa::sWORD(std::min<uint16_t>(declared, 255));
      out->text = FromMacBytes(bytes.substr(at + 1, length));
      at += size_t(declared) + 1;
      break;
    }
    case VT_UNITEXT: {
      if (!have(4)) return false;
      uLONG count = GetLong(bytes, at);
      at += 4;
      if (count > (bytes.size() - at) / 2) return false;
      std::u16string units(count, u'\0');
      for (uLONG i = 0; i < count; ++i) units[i] = char16_t(GetWord(bytes, at + 2 * i));
      out->text.FromBlock(reinterpret_cast<const nexa::UniChar*>(units.data()), sLONG(count));
      at += 2 * size_t(count);
      break;
    }
    default:
      break;
  }
  *offset = at;
  return true;
}

nexa::sWORD StoreTransferValue(VDataSource* target, const TransferValue& value) {
  switch (value.type) {
    case VT_REAL:
      return target->SetReal(value.real);
    case VT_DATE:
      return target->SetDate(value.date);
    case VT_BOOLEAN:
      return target->SetBoolean(value.boolean);
    case VT_LONGINT:
      return target->SetLong(value.longint);
    case VT_TIME:
      return target->SetTime(value.longint);
    case VT_TEXT:
    case VT_UNITEXT:
    case VT_FIXED_STRING:
      return target->SetString(value.text);
    case VT_BLOB:
      return target->SetBlobData(value.bytes.data(), sLONG(value.bytes.size()));
    case VT_PICTURE: {
      nexa::VPicture picture;
      if (!value.bytes.empty()) {
        if (nexa::VPicture::IsVPictureData(value.bytes.data(), value.bytes.size()))
          picture.FromMacHandle(value.bytes.data(), value.bytes.size());
        else
          picture.FromData(value.bytes.data(), value.bytes.size());
      }
      return target->SetPicture(picture);
    }
    default:
      return 0;
  }
}
