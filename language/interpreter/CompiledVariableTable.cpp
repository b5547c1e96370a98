#include "language/interpreter/CompiledVariableTable.h"

#include <algorithm>
#include <cstring>

#include "language/interpreter/CompiledCodeHeader.h"
#include "language/interpreter/CompiledNames.h"
#include "language/values/ValueCell.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::uLONG;
using nexa::uWORD;

namespace {

uint8_t* PayloadBytes(ValueCell* cell) { return reinterpret_cast<uint8_t*>(&cell->u); }
const uint8_t* PayloadBytes(const ValueCell* cell) { return reinterpret_cast<const uint8_t*>(&cell->u); }

}  // namespace

bool CellKindOwnsMemory(uint8_t type) {
  switch (type) {
    case VT_TEXT:
    case VT_PICTURE:
    case VT_POINTER:
    case VT_BLOB:
    case VT_UNITEXT:
    case VT_OBJECT:
      return true;
    default:
      return IsArrayValueType(type);
  }
}

sLONG VariableEntryOffset(const uint8_t* entry) { return ReadBE32(entry + 32); }
sWORD VariableEntryParameter(const uint8_t* entry) { return ReadBE16(entry + 38); }

bool IsPendingArrayKind(uint8_t storedType) {
  uint8_t kind = storedType & 0x7F;
  return (kind >= VT_ARRAY_2D && kind <= VT_ARRAY_BOOLEAN) || kind == VT_ARRAY_BLOB || kind == VT_ARRAY_TIME ||
         kind == VT_ARRAY_UNITEXT || kind == VT_ARRAY_OBJECT;
}

bool RangesDisjoint(std::vector<AreaRange> ranges) {
  std::sort(ranges.begin(), ranges.end(), [](const AreaRange& a, const AreaRange& b) { return a.first < b.first; });
  for (size_t i = 1; i < ranges.size(); ++i) {
    if (ranges[i].first < ranges[i - 1].end) return false;
  }
  return true;
}

bool CheckVariableTable(const uint8_t* entries, size_t tableSize, uLONG count, int64_t baseOffset, int64_t areaSize,
                        std::vector<AreaRange>& ranges) {
  if (count == 0) return true;
  if (!entries || count > tableSize / kCompiledVariableEntrySize) return false;
  for (uLONG i = 0; i < count; ++i) {
    const uint8_t* entry = entries + size_t(i) * kCompiledVariableEntrySize;
    if (entry[0] > 31) return false;
    int64_t cell = baseOffset + VariableEntryOffset(entry);
    int64_t first = VariableEntryHasStamp(entry) ? cell - int64_t(kStampPrefixSize) : cell;
    int64_t end = cell + int64_t(sizeof(ValueCell));
    if (first < 0 || end > areaSize || cell % int64_t(alignof(ValueCell)) != 0) return false;
    if ((VariableEntryType(entry) & 0x7F) == VT_FIXED_STRING) {
      sWORD declared = VariableEntryParameter(entry);
      if (declared < 0 || declared > 255) return false;
    }
    ranges.push_back({first, end});
  }
  return true;
}

ValueCell* VariableCell(const uint8_t* entry, char* base) {
  return reinterpret_cast<ValueCell*>(base + VariableEntryOffset(entry));
}

void InitCompiledVariableCells(const CompiledVariableTable& table, char* base) {
  for (sLONG i = 0; i < table.count; ++i) {
    const uint8_t* entry = table.Entry(i);
    ValueCell* cell = VariableCell(entry, base);
    uint8_t stored = VariableEntryType(entry);
    cell->type = stored;
    if (IsPendingArrayKind(stored)) {
      SetPendingArray(cell, stored, VariableEntryParameter(entry));
    } else if ((stored & 0x7F) == VT_FIXED_STRING) {
      cell->u.fixedString.declaredLength = VariableEntryParameter(entry);
      if (cell->u.fixedString.string[0] > cell->u.fixedString.declaredLength)
        cell->u.fixedString.string[0] = uint8_t(cell->u.fixedString.declaredLength);
    } else if (CellKindOwnsMemory(stored)) {
      std::memset(&cell->u, 0, sizeof cell->u);
      if (stored == VT_UNITEXT) cell->u.unitext.tag = TakeTextTag();
    }
    if (VariableEntryHasStamp(entry)) {
      cell->marker = kStampedCellMarker;
      AdvanceCellStamp(cell);
    } else {
      cell->marker = kPlainCellMarker;
    }
  }
}

void ReleaseCompiledVariableCells(const CompiledVariableTable& table, char* base) {
  for (sLONG i = 0; i < table.count; ++i) DisposeValueCellContent(VariableCell(table.Entry(i), base));
}

const uint8_t* FindCompiledVariable(const CompiledVariableTable& table, const uint8_t* name) {
  uint8_t upper[256];
  UppercasePString(name, upper, 32);
  sLONG low = 0, high = table.count - 1;
  while (low <= high) {
    sLONG mid = low + (high - low) / 2;
    int order = CompareUppercasedName(upper, VariableEntryName(table.Entry(mid)));
    if (order == 0) return table.Entry(mid);
    if (order < 0)
      high = mid - 1;
    else
      low = mid + 1;
  }
  return nullptr;
}

const uint8_t* FindCompiledVariableByCell(const CompiledVariableTable& table, const char* base, const ValueCell* cell) {
  for (sLONG i = 0; i < table.count; ++i) {
    const uint8_t* entry = table.Entry(i);
    if (base + VariableEntryOffset(entry) == reinterpret_cast<const char*>(cell)) return entry;
  }
  return nullptr;
}

uLONG GetCellStamp(const ValueCell* cell) {
  uLONG stamp;
  std::memcpy(&stamp, reinterpret_cast<const char*>(cell) - 4, sizeof stamp);
  return stamp;
}

void SetCellStamp(ValueCell* cell, uLONG stamp) { std::memcpy(reinterpret_cast<char*>(cell) - 4, &stamp, sizeof stamp); }

void AdvanceCellStamp(ValueCell* cell) { SetCellStamp(cell, GetCellStamp(cell) + 1); }

uWORD GetCellFlags(const ValueCell* cell) {
  uWORD flags;
  std::memcpy(&flags, reinterpret_cast<const char*>(cell) - 6, sizeof flags);
  return flags;
}

void SetCellFlags(ValueCell* cell, uWORD flags) { std::memcpy(reinterpret_cast<char*>(cell) - 6, &flags, sizeof flags); }

bool GetPendingArray(const ValueCell* cell, uint8_t* storedType, sWORD* parameter) {
  if (cell->type != VT_UNDEFINED || !IsPendingArrayKind(PayloadBytes(cell)[0])) return false;
  if (storedType) *storedType = PayloadBytes(cell)[0];
  if (parameter) std::memcpy(parameter, PayloadBytes(cell) + 2, sizeof *parameter);
  return true;
}

void SetPendingArray(ValueCell* cell, uint8_t storedType, sWORD parameter) {
  cell->type = VT_UNDEFINED;
  PayloadBytes(cell)[0] = storedType;
  std::memcpy(PayloadBytes(cell) + 2, &parameter, sizeof parameter);
}
