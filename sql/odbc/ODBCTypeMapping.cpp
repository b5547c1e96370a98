#include "sql/odbc/ODBCTypeMapping.h"

#include <sql.h>
#include <sqlext.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "language/values/ValueCellToolboxValues.h"
#include "language/values/ValueConversions.h"
#include "platform/fundus/VTextConverters.h"
#include "platform/fundus/VValue.h"
#include "platform/pictor/VPicture.h"
#include "runtime/LegacyHandles.h"
#include "sql/odbc/ODBCErrors.h"
#include "sql/odbc/VODBCConnection.h"
#include "sql/odbc/VODBCDatablock.h"
#include "sql/odbc/VODBCRecordSet.h"

using nexa::sLONG;
using nexa::sWORD;

uint8_t SQLTypeToLanguageType(sWORD sqlType, bool picture) {
  switch (sqlType) {
    case SQL_NUMERIC: case SQL_DECIMAL: case SQL_FLOAT: case SQL_REAL: case SQL_DOUBLE: return VT_REAL;
    case SQL_INTEGER: case SQL_TINYINT: return VT_LONGINT;
    case SQL_SMALLINT: case -15: case -17: return VT_INTEGER;
    case SQL_DATE: case SQL_TIMESTAMP: case SQL_TYPE_DATE: case SQL_TYPE_TIMESTAMP: return VT_DATE;
    case SQL_TYPE_TIME: return VT_TIME;
    case SQL_BIGINT: case -25: case -27: return VT_LONG8;
    case SQL_BIT: return VT_BOOLEAN;
    case SQL_BINARY: case SQL_VARBINARY: case SQL_LONGVARBINARY: return picture ? VT_PICTURE_OLD : VT_BLOB;
    default: return VT_TEXT;
  }
}

sWORD LanguageTypeToSQLType(bool wide, uint8_t type) {
  switch (type) {
    case VT_REAL: case VT_ARRAY_REAL: return SQL_DOUBLE;
    case VT_DATE: case VT_ARRAY_DATE: return SQL_DATE;
    case VT_BOOLEAN: case VT_ARRAY_BOOLEAN: return SQL_BIT;
    case VT_INTEGER: case VT_ARRAY_INTEGER: return SQL_SMALLINT;
    case VT_LONGINT: case VT_ARRAY_LONGINT: return SQL_INTEGER;
    case VT_PICTURE: case VT_ARRAY_PICTURE: case VT_BLOB: case VT_ARRAY_BLOB: return SQL_BINARY;
    case VT_TIME: return SQL_TIME;
    case VT_LONG8: case VT_ARRAY_LONG8: return SQL_BIGINT;
    default: return wide ? SQL_WCHAR : SQL_CHAR;
  }
}

sWORD LanguageTypeToCType(bool wide, uint8_t type) {
  switch (type) {
    case VT_REAL: case VT_ARRAY_REAL: return SQL_C_DOUBLE;
    case VT_DATE: case VT_ARRAY_DATE: return SQL_C_DATE;
    case VT_BOOLEAN: case VT_ARRAY_BOOLEAN: return SQL_C_BIT;
    case VT_INTEGER: case VT_ARRAY_INTEGER: return SQL_C_SSHORT;
    case VT_LONGINT: case VT_ARRAY_LONGINT: return SQL_C_SLONG;
    case VT_PICTURE: case VT_ARRAY_PICTURE: case VT_BLOB: case VT_ARRAY_BLOB: case VT_PICTURE_OLD: return SQL_C_BINARY;
    case VT_TIME: case VT_ARRAY_TIME: return SQL_C_TYPE_TIME;
    case VT_LONG8: case VT_ARRAY_LONG8: return SQL_C_SBIGINT;
    default: return wide ? SQL_C_WCHAR : SQL_C_CHAR;
  }
}

sLONG ColumnSizeFor(sWORD sqlType, uint8_t type) {
  const bool numeric = (sqlType >= SQL_NUMERIC && sqlType <= SQL_DOUBLE) || sqlType == SQL_BIT || sqlType == SQL_TINYINT ||
                       sqlType == SQL_BIGINT || (sqlType <= -15 && sqlType >= -18) || sqlType == -25 || sqlType == -27;
  if (numeric) {
    switch (type) {
      case VT_REAL: case VT_ARRAY_REAL: return 7;
      case VT_BOOLEAN: case VT_ARRAY_BOOLEAN: return 1;
      case VT_INTEGER: case VT_ARRAY_INTEGER: return 6;
      case VT_LONGINT: case VT_ARRAY_LONGINT: return 11;
      case VT_LONG8: case VT_ARRAY_LONG8: return 20;
      default: return 12;
    }
  }
  switch (sqlType) {
    case SQL_DATE: case SQL_TYPE_DATE: return 10;
    case SQL_TIME: case SQL_TYPE_TIME: return 11;
    case SQL_TIMESTAMP: case SQL_TYPE_TIMESTAMP: return 22;
    case SQL_CHAR: case SQL_VARCHAR: case SQL_WCHAR: return 255;
    case SQL_LONGVARCHAR: return type == VT_TEXT ? 32760 : 255;
    case SQL_BINARY: case SQL_VARBINARY:
      return (type == VT_ARRAY_PICTURE || type == VT_BLOB || type == VT_ARRAY_BLOB) ? 32700 : 255;
    case SQL_LONGVARBINARY: return 0;
    default: return 1;
  }
}

namespace {

// The cell's value as text, by the language's own conversion.
nexa::VString CellText(const ValueCell* cell) {
  nexa::VString text;
  if (IsTextValueType(cell->type)) {
    TextCellToString(cell, text);
    return text;
  }
  nexa::VValue* value = nullptr;
  if (ValueCellToVValue(cell, &value) == 0 && value) {
    if (auto* single = dynamic_cast<nexa::VValueSingle*>(value)) single->GetString(text);
    delete value;
  }
  return text;
}

}  // namespace

bool IsEmptyDateCell(const ValueCell& cell) {
  return cell.type == VT_DATE && cell.u.date.day == 0 && cell.u.date.month == 0 && cell.u.date.year == 0;
}

sLONG SetBlockFromValueCell(VODBCDatablock* block, const ValueCell* cell, sWORD row) {
  VODBCVariant* buffer = block ? block->GetBuffer() : nullptr;
  if (!buffer || !cell) return 1;
  const bool grow = block->MayGrow();
  const bool isReal = cell->type == VT_REAL;
  switch (buffer->GetCType()) {
    case SQL_C_LONG: case SQL_C_SLONG: case SQL_C_ULONG: {
      sLONG value = 0;
      if (isReal) value = sLONG(std::trunc(cell->u.real));
      else ValueCellToLong(cell, &value, true);
      return buffer->SetLong(value, row);
    }
    case SQL_C_SHORT: case SQL_C_SSHORT: case SQL_C_USHORT: {
      sWORD value = 0;
      if (isReal) value = sWORD(sLONG(std::trunc(cell->u.real)) & 0xFFFF);
      else ValueCellToInteger(cell, &value, true);
      return buffer->SetShort(value, row);
    }
    case SQL_C_FLOAT: {
      double value = 0;
      ValueCellToReal(cell, &value, true);
      return buffer->SetFloat(float(value), row);
    }
    case SQL_C_DOUBLE: {
      double value = 0;
      ValueCellToReal(cell, &value, true);
      return buffer->SetDouble(value, row);
    }
    case SQL_C_DATE: case SQL_C_TYPE_DATE: {
      const DateRecord date = cell->type == VT_DATE ? cell->u.date : DateRecord{0, 0, 0};
      return buffer->SetDate(date.year, date.month, date.day, row);
    }
    case SQL_C_TIME: case SQL_C_TYPE_TIME: {
      const sLONG s = cell->type == VT_TIME ? cell->u.time : 0;
      return buffer->SetTime(sWORD(s / 3600), sWORD((s % 3600) / 60), sWORD(s % 60), row);
    }
    case SQL_C_TYPE_TIMESTAMP: {
      ODBCTimestamp stamp;
      if (cell->type == VT_DATE) {
        stamp.year = cell->u.date.year;
        stamp.month = cell->u.date.month;
        stamp.day = cell->u.date.day;
      } else if (cell->type == VT_TIME) {
        stamp.year = stamp.month = stamp.day = 1;
        stamp.hour = sWORD(cell->u.time / 3600);
        stamp.minute = sWORD((cell->u.time % 3600) / 60);
        stamp.second = sWORD(cell->u.time % 60);
      }
      return buffer->SetTimestamp(stamp, row);
    }
    case SQL_C_SBIGINT: case SQL_C_UBIGINT: case -5: {
      nexa::sLONG8 value = 0;
      if (isReal) value = nexa::sLONG8(std::trunc(cell->u.real));
      else ValueCellToLong8(cell, &value, true);
      return buffer->SetLong8(value, row);
    }
    case SQL_C_BIT: {
      bool value = false;
      ValueCellToBoolean(cell, &value, true);
      return buffer->SetBit(value ? 1 : 0, row);
    }
    case SQL_C_BINARY: {
      if (cell->type == VT_PICTURE || cell->type == VT_PICTURE_OLD) {
        if (!cell->u.picture) return kODBCErrNoPicture;
        return buffer->SetPicture(cell->u.picture, 1, grow);
      }
      if (cell->type == VT_BLOB) {
        if (!cell->u.blob.block || cell->u.blob.size == 0) return buffer->SetBinary(VLongBinary(nullptr, 0), row, grow);
        LockHandle(cell->u.blob.block);
        const sLONG result = buffer->SetBinary(VLongBinary(*cell->u.blob.block, sLONG(cell->u.blob.size)), row, grow);
        UnlockHandle(cell->u.blob.block);
        return result;
      }
      return 0;
    }
    default: {
      const nexa::VString text = CellText(cell);
      std::vector<char> bytes;
      if (buffer->GetCType() == SQL_C_WCHAR) {
        bytes.resize(size_t(text.GetLength()) * 2);
        if (!bytes.empty()) std::memcpy(bytes.data(), text.GetCPointer(), bytes.size());
        bytes.push_back(0);
        bytes.push_back(0);
      } else {
        nexa::VTextConverters::Get()->ConvertFromVString(text, nexa::VTC_UTF_8, bytes);
        bytes.push_back(0);
      }
      // The buffer keeps a zero after the text: room for one more unit.
      return buffer->SetChars(bytes.data(), sLONG(bytes.size()), row, grow);
    }
  }
}

bool ReadBlockIntoValueCell(VODBCDatablock* block, ValueCell* cell) {
  VODBCVariant* buffer = block ? block->GetBuffer() : nullptr;
  if (!buffer || !cell) return false;
  switch (cell->type) {
    case VT_REAL: cell->u.real = buffer->GetDouble(1); break;
    case VT_BOOLEAN: cell->u.boolean = buffer->GetBoolean(1) ? 1 : 0; break;
    case VT_INTEGER: cell->u.integer = buffer->GetShort(1); break;
    case VT_LONGINT: cell->u.longint = buffer->GetLong(1); break;
    case VT_LONG8: cell->u.long8 = buffer->GetLong8(1); break;
    case VT_DATE: {
      const DateRecord d = buffer->GetDate(1);
      cell->u.date = d;
      break;
    }
    case VT_TIME: {
      const ODBCTimeOfDay t = buffer->GetTime(1);
      cell->u.time = sLONG(t.hour) * 3600 + t.minute * 60 + t.second;
      break;
    }
    case VT_BLOB: {
      DisposeHandleIfAny(cell->u.blob.block);
      cell->u.blob.size = 0;
      const VLongBinary bytes = buffer->GetBinary(1);
      if (bytes.fLength > 0) {
        Handle h = NewHandleChecked(bytes.fLength);
        if (h) {
          std::memcpy(*h, bytes.fAddress, size_t(bytes.fLength));
          cell->u.blob.block = h;
          cell->u.blob.size = nexa::uLONG(bytes.fLength);
        }
      }
      break;
    }
    case VT_STRING: case VT_TEXT: case VT_UNITEXT: case VT_FIXED_STRING: case VT_UNDEFINED: {
      nexa::VString text;
      block->GetString(text, 1);
      ClearValueCell(cell);
      StringToTextCell(text, cell);
      break;
    }
    default: break;
  }
  return false;
}

bool EqualCTextToPascalString(const char* text, const uint8_t* pstring) {
  if (!text || !pstring) return false;
  const size_t length = std::strlen(text);
  return length == pstring[0] && std::memcmp(text, pstring + 1, length) == 0;
}
