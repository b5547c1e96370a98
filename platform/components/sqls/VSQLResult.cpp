#include "platform/components/sqls/VSQLResult.h"

#include <cstdio>

#include "platform/fundus/VBlob.h"
#include "platform/fundus/VLong.h"
#include "platform/fundus/VLong8.h"
#include "platform/fundus/VReal.h"

namespace nexa {

namespace {
const VString kEmptyText;
const std::vector<uBYTE> kNoBytes;
}  // namespace

sLONG8 VSQLResult::GetInteger(sLONG8 row, sLONG column) const {
  const CellData& cell = Cell(row, column);
  if (cell.type == kSQLInteger) return cell.integer;
  if (cell.type == kSQLReal) return sLONG8(cell.real);
  if (cell.type == kSQLText) return fTexts[cell.index].GetLong8();
  return 0;
}

Real VSQLResult::GetReal(sLONG8 row, sLONG column) const {
  const CellData& cell = Cell(row, column);
  if (cell.type == kSQLInteger) return Real(cell.integer);
  if (cell.type == kSQLReal) return cell.real;
  if (cell.type == kSQLText) return fTexts[cell.index].GetReal();
  return 0;
}

const VString& VSQLResult::GetText(sLONG8 row, sLONG column) const {
  const CellData& cell = Cell(row, column);
  return cell.type == kSQLText ? fTexts[cell.index] : kEmptyText;
}

const std::vector<uBYTE>& VSQLResult::GetBytes(sLONG8 row, sLONG column) const {
  const CellData& cell = Cell(row, column);
  return cell.type == kSQLBytes ? fBytes[cell.index] : kNoBytes;
}

VString VSQLResult::GetCellText(sLONG8 row, sLONG column) const {
  const CellData& cell = Cell(row, column);
  VString out;
  switch (cell.type) {
    case kSQLInteger: out.AppendLong8(cell.integer); break;
    case kSQLReal: {
      char buffer[32];
      std::snprintf(buffer, sizeof buffer, "%.15g", cell.real);
      out = buffer;
      break;
    }
    case kSQLText: out = fTexts[cell.index]; break;
    case kSQLBytes: {
      static const char kHex[] = "0123456789ABCDEF";
      for (uBYTE b : fBytes[cell.index]) {
        out.AppendUniChar(UniChar(kHex[b >> 4]));
        out.AppendUniChar(UniChar(kHex[b & 15]));
      }
      break;
    }
    default: break;
  }
  return out;
}

VValue* VSQLResult::NewValue(sLONG8 row, sLONG column) const {
  const CellData& cell = Cell(row, column);
  switch (cell.type) {
    case kSQLInteger:
      if (cell.integer >= INT32_MIN && cell.integer <= INT32_MAX) return new VLong(sLONG(cell.integer));
      return new VLong8(cell.integer);
    case kSQLReal: return new VReal(cell.real);
    case kSQLText: return new VString(fTexts[cell.index]);
    case kSQLBytes: {
      const std::vector<uBYTE>& bytes = fBytes[cell.index];
      return new VBlobWithPtr(bytes.data(), VSize(bytes.size()));
    }
    default: return new VEmpty;
  }
}

void VSQLResult::AppendNull() {
  CellData cell;
  cell.type = kSQLNull;
  cell.integer = 0;
  fCells.push_back(cell);
}

void VSQLResult::AppendInteger(sLONG8 value) {
  CellData cell;
  cell.type = kSQLInteger;
  cell.integer = value;
  fCells.push_back(cell);
}

void VSQLResult::AppendReal(Real value) {
  CellData cell;
  cell.type = kSQLReal;
  cell.real = value;
  fCells.push_back(cell);
}

void VSQLResult::AppendText(VString&& text) {
  CellData cell;
  cell.type = kSQLText;
  cell.index = fTexts.size();
  fTexts.push_back(std::move(text));
  fCells.push_back(cell);
}

void VSQLResult::AppendBytes(const void* bytes, size_t count) {
  CellData cell;
  cell.type = kSQLBytes;
  cell.index = fBytes.size();
  const uBYTE* b = static_cast<const uBYTE*>(bytes);
  fBytes.emplace_back(b, b + count);
  fCells.push_back(cell);
}

}  // namespace nexa
