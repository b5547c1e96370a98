#include "platform/components/sqls/VSQLResult.h"

#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/fundus/VBlob.h"
#include "platform/fundus/VLong.h"
#include "platform/fundus/VLong8.h"
#include "platform/fundus/VReal.h"

namespace nexa {

namespace {
const std::vector<uBYTE> kNoBytes;
}  // namespace

VSQLResult::~VSQLResult() {
  for (const TextData& text : fTexts)
    if (text.buffer) VString::ReleaseBuffer(text.buffer, text.capacity);
}

sLONG8 IntegerOfReal(Real real) {
  if (RealFitsInteger(real)) return sLONG8(real);
  if (real != real) return 0;
  return real > 0 ? std::numeric_limits<sLONG8>::max() : std::numeric_limits<sLONG8>::min();
}

sLONG8 VSQLResult::GetInteger(sLONG8 row, sLONG column) const {
  const CellData& cell = Cell(row, column);
  if (cell.type == kSQLInteger) return cell.integer;
  if (cell.type == kSQLReal) return IntegerOfReal(cell.real);
  if (cell.type == kSQLText) return GetText(row, column).GetLong8();
  return 0;
}

Real VSQLResult::GetReal(sLONG8 row, sLONG column) const {
  const CellData& cell = Cell(row, column);
  if (cell.type == kSQLInteger) return Real(cell.integer);
  if (cell.type == kSQLReal) return cell.real;
  if (cell.type == kSQLText) return GetText(row, column).GetReal();
  return 0;
}

VString VSQLResult::GetText(sLONG8 row, sLONG column) const {
  const CellData& cell = Cell(row, column);
  VString out;
  if (cell.type == kSQLText) {
    const TextData& text = fTexts[cell.index];
    if (text.buffer) out.ShareBuffer(text.buffer, text.length, text.capacity);
  }
  return out;
}

UniChar* VSQLResult::TakeText(sLONG8 row, sLONG column, sLONG& outLength, sLONG& outCapacity) {
  const CellData& cell = Cell(row, column);
  outLength = outCapacity = 0;
  if (cell.type != kSQLText) return nullptr;
  TextData& text = fTexts[cell.index];
  UniChar* buffer = text.buffer;
  outLength = text.length;
  outCapacity = text.capacity;
  text = TextData{nullptr, 0, 0};
  return buffer;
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
    case kSQLText: out = GetText(row, column); break;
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
    case kSQLText: return new VString(GetText(row, column));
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

void VSQLResult::AppendText(const UniChar* text, sLONG length) {
  UniChar* buffer = nullptr;
  if (length > 0) {
    buffer = VString::AllocateBuffer(length);
    if (buffer) std::memcpy(buffer, text, size_t(length) * sizeof(UniChar));
  }
  CellData cell;
  cell.type = kSQLText;
  cell.index = fTexts.size();
  fTexts.push_back(TextData{buffer, buffer ? length : 0, buffer ? length : 0});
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
