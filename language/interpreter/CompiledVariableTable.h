#pragma once
// The variable tables of compiled code ('IX86' -1 interprocess, -2 process): 40-byte entries
// sorted by upper-cased name, each naming a value cell at a big-endian offset from a base (the
// header copy for interprocess variables, the process frame for process variables):
//   0  32  name, length-prefixed, at most 31 characters
//   32  4  offset of the cell from the base (big-endian, signed)
//   36  1  value type; the low 7 bits select the kind
//   37  1  not 0 when the variable carries a change stamp
//   38  2  declared length of a type 24 string or element parameter of an array (big-endian)
// A variable with a stamp has 6 bytes before its cell: a 16-bit flags word whose top bit is the
// variable's flag, then the 32-bit change stamp; its cell's marker byte is 0. Other cells carry
// the marker 3.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "language/values/VQzVariables.h"
#include "platform/fundus/Kernel.h"

struct ValueCell;

constexpr size_t kCompiledVariableEntrySize = 40;
constexpr uint8_t kStampedCellMarker = 0;
constexpr uint8_t kPlainCellMarker = 3;
constexpr size_t kStampPrefixSize = 6;

struct CompiledVariableTable {
  const uint8_t* entries = nullptr;
  nexa::sLONG count = 0;

  const uint8_t* Entry(nexa::sLONG i) const { return entries + size_t(i) * kCompiledVariableEntrySize; }
};

inline const uint8_t* VariableEntryName(const uint8_t* entry) { return entry; }
nexa::sLONG VariableEntryOffset(const uint8_t* entry);
inline uint8_t VariableEntryType(const uint8_t* entry) { return entry[36]; }
inline bool VariableEntryHasStamp(const uint8_t* entry) { return entry[37] != 0; }
nexa::sWORD VariableEntryParameter(const uint8_t* entry);

// Kinds whose cells own memory: legacy texts, pictures, pointers, BLOBs, Unicode texts, objects
// and arrays.
bool CellKindOwnsMemory(uint8_t type);
// Whether the low 7 bits of a stored type name an array kind that a cell holds pending.
bool IsPendingArrayKind(uint8_t storedType);

// Byte ranges [first, end) of an area, to check that the cells and records placed in it do not
// overlap.
struct AreaRange {
  int64_t first;
  int64_t end;
};
// False when two ranges overlap.
bool RangesDisjoint(std::vector<AreaRange> ranges);

// Checks a table before any cell is touched: `count` entries within `tableSize` bytes, a name of
// at most 31 characters, each cell (with its stamp prefix) whole and aligned inside an area of
// `areaSize` bytes whose base lies at `baseOffset`, and a declared string length within 0..255.
// Adds the range of each cell to `ranges`.
bool CheckVariableTable(const uint8_t* entries, size_t tableSize, nexa::uLONG count, int64_t baseOffset,
                        int64_t areaSize, std::vector<AreaRange>& ranges);

// The cells named by a validated table.
ValueCell* VariableCell(const uint8_t* entry, char* base);
// Sets up every cell: its type, pending arrays and declared lengths, the marker, and the stamp
// of stamped variables advanced. A cell of a kind that owns memory starts empty: what an image
// holds there is no storage of ours.
void InitCompiledVariableCells(const CompiledVariableTable& table, char* base);
void ReleaseCompiledVariableCells(const CompiledVariableTable& table, char* base);

// Binary search by name (upper-cased); null when absent.
const uint8_t* FindCompiledVariable(const CompiledVariableTable& table, const uint8_t* name);
// The entry whose cell lies at that address; null when none.
const uint8_t* FindCompiledVariableByCell(const CompiledVariableTable& table, const char* base, const ValueCell* cell);

// The prefix of a stamped cell (marker 0).
inline bool HasStampPrefix(const ValueCell* cell) { return reinterpret_cast<const uint8_t*>(cell)[1] == kStampedCellMarker; }
nexa::uLONG GetCellStamp(const ValueCell* cell);
void SetCellStamp(ValueCell* cell, nexa::uLONG stamp);
void AdvanceCellStamp(ValueCell* cell);
nexa::uWORD GetCellFlags(const ValueCell* cell);
void SetCellFlags(ValueCell* cell, nexa::uWORD flags);

// A pending array: an undefined cell whose payload keeps the stored type (first byte) and the
// element parameter (16 bits at byte 2) until the variable is first written.
bool GetPendingArray(const ValueCell* cell, uint8_t* storedType, nexa::sWORD* parameter);
void SetPendingArray(ValueCell* cell, uint8_t storedType, nexa::sWORD parameter);
