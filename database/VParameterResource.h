#pragma once
// The parameter resource of a structure ('PRQZ'; id 0 is the live copy, id 1 the previous
// version), little-endian:
//   0  signature 4444 (16-bit)           64  non-zero: the editors' offset is 50 (8-bit)
//   2  number of tables described (16)   87  2 once the form lists have the current format
//   4  parameter version, 20 (32-bit)    16  id of the project form list (32-bit)
//   94 + 24 x (n - 1): entry of table n: bytes 12-15 its creator, 16-19 its trigger method id,
//      20-23 the id of its form list.
#include <vector>

#include "platform/fundus/Kernel.h"

using VParameterData = std::vector<nexa::uBYTE>;

constexpr nexa::sWORD kParameterSignature = 4444;
constexpr nexa::sLONG kCurrentParameterVersion = 20;
constexpr size_t kParameterHeaderSize = 94;
constexpr size_t kParameterEntrySize = 24;
constexpr size_t kParameterProjectFormListOffset = 16;
constexpr size_t kParameterEditorOffsetByte = 64;
constexpr size_t kParameterFormListFormatByte = 87;
// Offsets within a table's entry.
constexpr size_t kEntryCreator = 12;
constexpr size_t kEntryTriggerMethod = 16;
constexpr size_t kEntryFormList = 20;

// The parameter resource of a new structure: 94 bytes, no table entry.
VParameterData MakeDefaultParameterResource();

bool HasParameterSignature(const VParameterData& data);
nexa::sLONG GetParameterTableCount(const VParameterData& data);
void SetParameterTableCount(VParameterData& data, nexa::sLONG count);
nexa::sLONG GetParameterVersion(const VParameterData& data);
size_t GetParameterSizeFor(nexa::sLONG tableCount);
// Grows the resource to hold the entries of count tables (new bytes zero); never shrinks it.
void GrowParameterResource(VParameterData& data, nexa::sLONG count);

// A 32-bit value of table n's entry (n from 1); 0 when the resource does not hold the entry.
nexa::sLONG GetParameterEntryLong(const VParameterData& data, nexa::sLONG table, size_t offset);
// False when the resource does not hold the entry.
bool SetParameterEntryLong(VParameterData& data, nexa::sLONG table, size_t offset, nexa::sLONG value);

nexa::sLONG GetParameterLong(const VParameterData& data, size_t offset);  // 0 past the end
void SetParameterLong(VParameterData& data, size_t offset, nexa::sLONG value);
nexa::uBYTE GetParameterByte(const VParameterData& data, size_t offset);
void SetParameterByte(VParameterData& data, size_t offset, nexa::uBYTE value);
