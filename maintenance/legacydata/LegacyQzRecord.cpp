#include "maintenance/legacydata/LegacyQzRecord.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "maintenance/legacydata/LegacyDataBytes.h"
#include "maintenance/legacydata/LegacyDataErrors.h"
#include "maintenance/legacydata/LegacyQzDataMultiLangConverter.h"
#include "maintenance/legacydata/VImportLog.h"
#include "platform/fundus/VExtended80.h"
#include "platform/pictor/VPicture.h"
#include "platform/storex/CDBQzRecord.h"
#include "platform/storex/CDBQzSubtableValue.h"
#include "platform/storex/CDBQzTable.h"

using namespace nexa;

namespace {

constexpr sLONG kMaxAlpha = 80;
// Subtables inside subtables are read past: a few levels are all a real file holds.
constexpr int kMaxSubrecordDepth = 16;

sWORD FixedWord(const LegacyQzMemoryRecord& r, const LegacyQzFieldEntry& f, sLONG index = 0) {
  const sLONG at = f.offset + index * 2;
  return at >= 0 && at + 2 <= r.fixedLength ? sWORD(LegacyLoadU16(r.fixed.data() + at)) : 0;
}
sLONG FixedLong(const LegacyQzMemoryRecord& r, const LegacyQzFieldEntry& f) {
  return f.offset >= 0 && f.offset + 4 <= r.fixedLength ? sLONG(LegacyLoadU32(r.fixed.data() + f.offset)) : 0;
}
bool FixedBytes(const LegacyQzMemoryRecord& r, const LegacyQzFieldEntry& f, sLONG count, const uBYTE** out) {
  if (f.offset < 0 || f.offset + count > r.fixedLength) return false;
  *out = r.fixed.data() + f.offset;
  return true;
}

// The alphanumeric value at the field's offset: its length byte, then the bytes (at most 80).
std::string FixedAlpha(const LegacyQzMemoryRecord& r, const LegacyQzFieldEntry& f) {
  const uBYTE* p = nullptr;
  // A flagged alphanumeric field would keep its value elsewhere, which no body holds.
  if (f.flag || !FixedBytes(r, f, 1, &p)) return std::string();
  sLONG n = p[0];
  n = std::min(n, r.fixedLength - f.offset - 1);
  return std::string(reinterpret_cast<const char*>(p + 1), size_t(std::min(n, kMaxAlpha)));
}

std::string Decimal(sLONG8 v) { return std::to_string(v); }
std::string RealText(Real v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.15g", v);
  return buffer;
}
std::string DateText(sWORD d, sWORD m, sWORD y) {
  if (!d && !m && !y) return "00/00/00";
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d", int(m), int(d), int(y));
  return buffer;
}
std::string TimeText(sLONG seconds) {
  const bool negative = seconds < 0;
  const sLONG8 s = std::llabs(sLONG8(seconds));
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%s%02lld:%02lld:%02lld", negative ? "-" : "", (long long)(s / 3600),
                (long long)(s / 60 % 60), (long long)(s % 60));
  return buffer;
}
sLONG8 FixedLong8(const LegacyQzMemoryRecord& r, const LegacyQzFieldEntry& f) {
  const uBYTE* p = nullptr;
  if (!FixedBytes(r, f, 8, &p)) return 0;
  uLONG8 v = 0;
  for (int b = 7; b >= 0; --b) v = v << 8 | p[b];
  return sLONG8(v);
}
sLONG8 TextNumber(const std::string& t) { return std::strtoll(t.c_str(), nullptr, 10); }
Real TextReal(const std::string& t) { return std::strtod(t.c_str(), nullptr); }
bool TextBoolean(const std::string& t) {
  std::string lower;
  for (char c : t) lower += char(std::tolower(uBYTE(c)));
  return lower == "true" || lower == "yes" || TextNumber(t) != 0;
}
void TextDate(const std::string& t, LegacyQzValue& out) {
  int m = 0, d = 0, y = 0;
  if (std::sscanf(t.c_str(), "%d/%d/%d", &m, &d, &y) == 3) {
    out.month = sWORD(m);
    out.day = sWORD(d);
    out.year = sWORD(y);
  }
}
sLONG TextTime(const std::string& t) {
  int h = 0, m = 0, s = 0;
  const int n = std::sscanf(t.c_str(), "%d:%d:%d", &h, &m, &s);
  return n >= 1 ? sLONG(h * 3600 + m * 60 + s) : 0;
}
sLONG8 RoundReal(Real v) { return std::isfinite(v) ? sLONG8(std::llround(std::clamp(v, -9.2e18, 9.2e18))) : 0; }

}  // namespace

bool IsLegacyValueType(sLONG type) {
  return (type >= 0 && type <= 4) || (type >= 6 && type <= 9) || type == 11 || type == 25 || type == 30;
}

LegacyQzRecord::LegacyQzRecord(sWORD number, sLONG8 recordNumber, const std::vector<VRefPtr<CDBQzField>>* fieldList,
                               bool subrecord, sLONG8 parentRecordNumber)
    : fNumber(number),
      fRecordNumber(recordNumber),
      fSubrecord(subrecord),
      fParentRecordNumber(parentRecordNumber),
      fFieldList(fieldList) {}

LegacyQzRecord::~LegacyQzRecord() { ReleaseData(); }

void LegacyQzRecord::ReleaseData() { fRecord.reset(); }

void LegacyQzRecord::LogRecordError(VImportLog* log, sLONG code) const {
  ReportImportError(log, code, kLegacyDataComponent, fRecordNumber, 0, 0);
}

void LegacyQzRecord::LogFieldError(VImportLog* log, sLONG code, sLONG field) const {
  ReportImportError(log, code, kLegacyDataComponent, fRecordNumber, fParentRecordNumber, field);
}

void LegacyQzRecord::LogSubrecordFieldError(VImportLog* log, sLONG code, sLONG field) const {
  // A subrecord's fields are those of its parent's subtable field, which is the record's number here.
  ReportImportError(log, code, kLegacyDataComponent, fRecordNumber, fParentRecordNumber, field, fNumber);
}

VError LegacyQzRecord::Decode(const uBYTE* body, sLONG length, sLONG& position, VImportLog* log, int depth) {
  ReleaseData();
  const sLONG left = length - position;
  if (left < 8 || sWORD(LegacyLoadU16(body + position)) <= 0) {
    position += 2;
    if (left >= 2) return VE_OK;
    LogRecordError(log, kLegacyPastEnd);
    return LegacyDataError(kLegacyPastEnd);
  }
  const uBYTE* head = body + position;
  const sLONG fixedLength = sWORD(LegacyLoadU16(head + 2));
  const sLONG fields = LegacyLoadU16(head + 4);
  if (fields >= 512) {
    if (fSubrecord) {
      LogFieldError(log, kLegacySubrecordFieldCount, fNumber);
      return LegacyDataError(kLegacySubrecordFieldCount);
    }
    LogRecordError(log, kLegacyRecordFieldCount);
    return LegacyDataError(kLegacyRecordFieldCount);
  }
  if (fixedLength < 0 || sLONG8(position) + 8 + fields * 4 + fixedLength > length) {
    LogRecordError(log, kLegacyPastEnd);
    return LegacyDataError(kLegacyPastEnd);
  }
  auto record = std::make_unique<LegacyQzMemoryRecord>();
  try {
    record->fields.resize(size_t(fields));
    record->fixed.assign(head + 8 + fields * 4, head + 8 + fields * 4 + fixedLength);
  } catch (const std::bad_alloc&) {
    return VE_MEMORY_FULL;
  }
  record->fieldCount = fields;
  record->fixedLength = fixedLength;
  record->hasVariable = head[6] != 0;
  record->hasSubrecords = head[7] != 0;
  for (sLONG i = 0; i < fields; ++i) {
    const uBYTE* entry = head + 8 + i * 4;
    record->fields[size_t(i)].type = entry[0];
    record->fields[size_t(i)].flag = entry[1];
    record->fields[size_t(i)].offset = sWORD(LegacyLoadU16(entry + 2));
  }
  position += 8 + fields * 4 + fixedLength;
  if (record->hasSubrecords) {
    for (sLONG i = 0; i < fields; ++i) {
      LegacyQzFieldEntry& field = record->fields[size_t(i)];
      if (field.type != kLegacySubtable) continue;
      if (fSubrecord) LogSubrecordFieldError(log, kLegacySubtableInSubrecord, i + 1);
      const uBYTE* fixed = nullptr;
      if (FixedBytes(*record, field, 8, &fixed)) std::memset(record->fixed.data() + field.offset, 0, 8);
      field.subrecords.clear();
      if (depth >= kMaxSubrecordDepth) {
        LogRecordError(log, kLegacyPastEnd);
        return LegacyDataError(kLegacyPastEnd);
      }
      for (sLONG8 number = 1;; ++number) {
        auto sub = std::make_unique<LegacyQzRecord>(sWORD(i + 1), number, nullptr, true, fRecordNumber);
        const sLONG before = position;
        const VError err = sub->Decode(body, length, position, log, depth + 1);
        if (err != VE_OK || !sub->IsDecoded() || position <= before) break;
        if (!fSubrecord) field.subrecords.push_back(std::move(sub));
      }
    }
  }
  if (record->hasVariable) {
    for (sLONG i = 0; i < fields; ++i) {
      LegacyQzFieldEntry& field = record->fields[size_t(i)];
      if ((field.type != kLegacyText && field.type != kLegacyPicture && field.type != kLegacyBlob) || !field.flag) continue;
      if (position < 0 || position + 4 > length) continue;  // nothing left to read: the field stays empty
      const sLONG n = sLONG(LegacyLoadU32(body + position));
      position += 4;
      if (n < 0 || (field.type == kLegacyText && n > length)) {
        if (fSubrecord)
          LogSubrecordFieldError(log, kLegacyBadSubrecordValueLength, i + 1);
        else
          LogRecordError(log, kLegacyBadValueLength);
        // A text longer than the body leaves nothing after it to trust.
        if (n >= 0) position = length;
        continue;
      }
      if (n > length - position) {
        // The bytes run past the body: what follows cannot be trusted either.
        LogRecordError(log, kLegacyPastEnd);
        position = length;
        if (field.type == kLegacyText) continue;
        for (LegacyQzFieldEntry& done : record->fields) done.variable.clear(), done.hasValue = false;
        return LegacyDataError(kLegacyPastEnd);
      }
      try {
        field.variable.assign(body + position, body + position + n);
      } catch (const std::bad_alloc&) {
        for (LegacyQzFieldEntry& done : record->fields) done.variable.clear(), done.hasValue = false;
        ReportImportError(log, ErrorCode(VE_MEMORY_FULL), kCOMPONENT_NEXA, 0, 0, 0);
        return VE_MEMORY_FULL;
      }
      field.hasValue = true;
      position += n;
    }
  }
  fRecord = std::move(record);
  return VE_OK;
}

VError LegacyQzRecord::GetFieldValue(sLONG t, sLONG fieldNumber, LegacyQzValue& out) {
  out = LegacyQzValue();
  if (!fRecord || fieldNumber < 1 || fieldNumber > fRecord->fieldCount) return VE_OK;
  LegacyQzMemoryRecord& r = *fRecord;
  LegacyQzFieldEntry& f = r.fields[size_t(fieldNumber - 1)];
  const sLONG s = f.type;
  auto setBytes = [&](const std::vector<uBYTE>& bytes) {
    out.bytes = bytes;
    out.length = bytes.size() >= 32768 ? -1 : sLONG(bytes.size());
  };
  if (s == t) {
    switch (s) {
      case kLegacyAlpha: out.text = FixedAlpha(r, f); break;
      case kLegacyReal: {
        const uBYTE* p = nullptr;
        if (FixedBytes(r, f, kExtended80Size, &p)) out.real = Extended80ToDouble(p);
        break;
      }
      case kLegacyText:
        out.text.assign(f.variable.begin(), f.variable.end());
        out.length = out.text.size() >= 32768 ? -1 : sLONG(out.text.size());
        break;
      case kLegacyPicture:
        if (f.offset < -30000) return LegacyDataError(kLegacyBadPicture);
        setBytes(f.variable);
        break;
      case kLegacyBlob: setBytes(f.variable); break;
      case kLegacyBoolean: out.number = FixedWord(r, f) != 0; break;
      case kLegacySubtable: out.subrecords = &f.subrecords; break;
      case kLegacyDate:
        out.day = FixedWord(r, f, 0);
        out.month = FixedWord(r, f, 1);
        out.year = FixedWord(r, f, 2);
        break;
      case kLegacyInteger: out.number = FixedWord(r, f); break;
      case kLegacyLong: case kLegacyTime: out.number = FixedLong(r, f); break;
      case kLegacyLong8: out.number = FixedLong8(r, f); break;
      default: break;
    }
    return VE_OK;
  }
  // The stored value in its own form, then converted.
  std::string text;
  Real real = 0;
  sLONG8 number = 0;
  sWORD day = 0, month = 0, year = 0;
  bool isText = false;
  switch (s) {
    case kLegacyAlpha: text = FixedAlpha(r, f); isText = true; break;
    case kLegacyText:
      text.assign(f.variable.begin(), f.variable.begin() + long(std::min<size_t>(f.variable.size(), kMaxAlpha)));
      isText = true;
      break;
    case kLegacyReal: {
      const uBYTE* p = nullptr;
      if (FixedBytes(r, f, kExtended80Size, &p)) real = Extended80ToDouble(p);
      break;
    }
    case kLegacyDate: day = FixedWord(r, f, 0); month = FixedWord(r, f, 1); year = FixedWord(r, f, 2); break;
    case kLegacyBoolean: case kLegacyInteger: number = FixedWord(r, f); break;
    case kLegacyLong: case kLegacyTime: number = FixedLong(r, f); break;
    case kLegacyLong8: number = FixedLong8(r, f); break;
    default: return VE_OK;
  }
  switch (t) {
    case kLegacyAlpha:
    case kLegacyText: {
      std::string result;
      if (isText) result = text;
      else if (s == kLegacyReal) result = RealText(real);
      else if (s == kLegacyDate) result = DateText(day, month, year);
      else if (s == kLegacyBoolean) result = number ? "True" : "False";
      else if (s == kLegacyTime) result = TimeText(sLONG(number));
      else if (s == kLegacyLong8) result = Decimal(sLONG(number));  // the low 32 bits, as the legacy conversion gives
      else result = Decimal(number);
      if (t == kLegacyAlpha) {
        out.text = result.substr(0, kMaxAlpha);
      } else {
        if (s == kLegacyText) result.assign(f.variable.begin(), f.variable.end());
        out.text = result;
        out.length = sLONG(result.size());
        if (!result.empty()) {
          // The record keeps the text, as a text field, from now on.
          f.type = kLegacyText;
          f.flag = 1;
          f.variable.assign(result.begin(), result.end());
          f.hasValue = true;
          r.modified = true;
        }
      }
      break;
    }
    case kLegacyReal:
      out.real = isText ? TextReal(text) : s == kLegacyDate ? 0 : Real(number);
      break;
    case kLegacyDate:
      if (isText) TextDate(text, out);
      break;
    case kLegacyBoolean:
      out.number = isText ? TextBoolean(text) : s == kLegacyReal ? real != 0 : s == kLegacyDate ? 0 : number != 0;
      break;
    case kLegacyInteger:
      if (isText) out.number = sWORD(TextNumber(text));
      else if (s == kLegacyReal) out.number = sWORD(RoundReal(real));
      else if (s == kLegacyDate) out.number = 0;
      else if (s == kLegacyLong || s == kLegacyTime) out.number = number >= -32767 && number <= 32767 ? number : 0;
      else out.number = sWORD(number);
      break;
    case kLegacyLong:
      if (isText) out.number = sLONG(TextNumber(text));
      else if (s == kLegacyReal) out.number = sLONG(RoundReal(real));
      else if (s == kLegacyDate) out.number = 0;
      else out.number = sLONG(number);
      break;
    case kLegacyTime:
      if (isText) out.number = TextTime(text);
      else if (s == kLegacyReal) out.number = sLONG(RoundReal(real));
      else if (s == kLegacyDate || s == kLegacyBoolean) out.number = 0;
      else out.number = sLONG(number);
      break;
    case kLegacyLong8:
      if (isText) out.number = sLONG(TextNumber(text));
      else if (s == kLegacyReal) out.number = std::isfinite(real) ? sLONG8(std::trunc(std::clamp(real, -9.2e18, 9.2e18))) : 0;
      else if (s == kLegacyDate) out.number = 0;
      else out.number = number;
      break;
    default: break;  // pictures, subtables and BLOBs come only from their own type
  }
  return VE_OK;
}

sLONG LegacyValueTypeOfEngineField(const CDBQzField& field, sLONG* outMaxLength) {
  if (outMaxLength) *outMaxLength = 0;
  switch (field.GetKind()) {
    case DB_BOOLEAN: return kLegacyBoolean;
    case DB_BYTE: case DB_LONG: case DB_SUBTABLE_KEY: return kLegacyLong;
    case DB_WORD: return kLegacyInteger;
    case DB_LONG8: return kLegacyLong8;
    case DB_REAL: return kLegacyReal;
    case DB_FLOAT: return kLegacyNotWritten;
    case DB_TIME: return kLegacyDate;
    case DB_DURATION: return kLegacyTime;
    case DB_STRING:
    case DB_TEXT: {
      const sLONG limit = field.GetKind() == DB_STRING && field.GetLimitingLength() == 0 ? 255 : field.GetLimitingLength();
      if (field.GetSecondaryKind() == DB_UUID) return kLegacyAlpha;  // a UUID keeps no legacy value
      if (limit >= 1 && limit <= 255) {
        if (outMaxLength) *outMaxLength = limit;
        return kLegacyAlpha;
      }
      return kLegacyText;
    }
    case DB_PICTURE: return kLegacyPicture;
    case DB_SUBTABLE: return kLegacySubtable;
    case DB_BLOB: return kLegacyBlob;
    default: return kLegacyOther;
  }
}

VError LegacyQzRecord::WriteToEngineRecord(CDBQzBaseContext* context, CDBQzTable* table, CDBQzRecord* record,
                                           VImportLog* log, LegacyQzDataMultiLangConverter* charsets,
                                           std::vector<std::unique_ptr<CDBQzSubtableValue>>* pendingSubtables) {
  if (!table || !record) return VE_INVALID_PARAMETER;
  VError result = VE_OK;
  const sLONG count = table->CountFields();
  const sLONG legacyFields = fRecord ? fRecord->fieldCount : 0;
  if (legacyFields > (fSubrecord ? count - 1 : count)) {
    if (fSubrecord) {
      LogFieldError(log, kLegacySubrecordTooManyFields, fNumber);
      result = LegacyDataError(kLegacySubrecordTooManyFields);
    } else {
      LogRecordError(log, kLegacyTooManyFields);
      result = LegacyDataError(kLegacyTooManyFields);
    }
  }
  bool pastLink = false;
  for (sLONG i = 1; i <= count; ++i) {
    VRefPtr<CDBQzField> field;
    if (fFieldList) {
      if (size_t(i) > fFieldList->size()) continue;
      field = (*fFieldList)[size_t(i - 1)];
    } else {
      field = table->RetainField(i);
    }
    if (!field) continue;
    if (fSubrecord && field->GetKind() == DB_SUBTABLE_KEY) {
      pastLink = true;
      continue;
    }
    if (pastLink) {
      record->SetFieldNull(i);
      continue;
    }
    sLONG maxLength = 0;
    const sLONG type = LegacyValueTypeOfEngineField(*field, &maxLength);
    LegacyQzValue value;
    if (type == kLegacyNotWritten || type == kLegacyOther) continue;
    if (type == kLegacySubtable && fSubrecord) continue;
    GetFieldValue(type, i, value);
    const CharSet charSet = charsets ? charsets->GetConverter(i) : VTC_UNKNOWN;
    switch (type) {
      case kLegacyAlpha: {
        std::string text = value.text;
        if (sLONG(text.size()) > maxLength) text.resize(size_t(maxLength));
        record->SetFieldValue(i, DBQzValue::String(LegacyBytesToString(text.data(), sLONG(text.size()), charSet)));
        break;
      }
      case kLegacyReal: record->SetFieldValue(i, DBQzValue::FromReal(value.real)); break;
      case kLegacyBoolean: record->SetFieldValue(i, DBQzValue::Boolean(value.number != 0)); break;
      case kLegacyInteger: record->SetFieldValue(i, DBQzValue::Integer(sWORD(value.number))); break;
      case kLegacyLong: record->SetFieldValue(i, DBQzValue::Integer(sLONG(value.number))); break;
      case kLegacyLong8: record->SetFieldValue(i, DBQzValue::Integer(value.number)); break;
      case kLegacyText:
        record->SetFieldValue(i, DBQzValue::String(LegacyBytesToString(value.text.data(), sLONG(value.text.size()), charSet)));
        break;
      case kLegacyPicture:
        if (value.bytes.empty()) {
          record->SetFieldNull(i);
        } else {
          VPicture picture;
          picture.FromMacPicHandle(value.bytes.data(), value.bytes.size(), !(charsets && charsets->HasFieldEntry(i)));
          std::vector<uBYTE> stored;
          if (!picture.IsEmpty()) picture.SaveToBlob(stored);
          record->SetFieldValue(i, DBQzValue::Bytes(std::move(stored)));
        }
        break;
      case kLegacyDate: {
        DBQzDate date;
        date.year = value.year;
        date.month = value.month;
        date.day = value.day;
        record->SetFieldValue(i, DBQzValue::Date(date));
        break;
      }
      case kLegacyTime: record->SetFieldValue(i, DBQzValue::Duration(value.number * 1000)); break;
      case kLegacyBlob:
        if (value.bytes.empty())
          record->SetFieldNull(i);
        else
          record->SetFieldValue(i, DBQzValue::Bytes(value.bytes));
        break;
      case kLegacySubtable: {
        if (!value.subrecords || value.subrecords->empty()) break;
        VError err = VE_OK;
        std::unique_ptr<CDBQzSubtableValue> subtable(CDBQzSubtableValue::New(record, i, err));
        if (!subtable || !subtable->GetTable()) break;
        const sLONG previous = charsets ? charsets->EnterSubtableField(i) : 0;
        sLONG8 number = 0;
        for (const std::unique_ptr<LegacyQzRecord>& sub : *value.subrecords) {
          ++number;
          VRefPtr<CDBQzRecord> engine = subtable->AddNew(err);
          if (!engine) {
            result = err;
            break;
          }
          LegacyQzRecord writer(sWORD(i), number, nullptr, true, fRecordNumber);
          writer.fRecord = std::move(sub->fRecord);
          result = writer.WriteToEngineRecord(context, subtable->GetTable(), engine.Get(), log, charsets, nullptr);
          sub->fRecord = std::move(writer.fRecord);
        }
        if (charsets) charsets->SelectTable(previous);
        if (pendingSubtables) pendingSubtables->push_back(std::move(subtable));
        break;
      }
      default: break;
    }
  }
  return result;
}
