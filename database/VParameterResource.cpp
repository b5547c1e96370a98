#include "database/VParameterResource.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::uBYTE;

namespace {

sLONG Read(const VParameterData& d, size_t at, int bytes) {
  if (at + size_t(bytes) > d.size()) return 0;
  nexa::uLONG v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | d[at + size_t(i)];
  return bytes == 2 ? sLONG(sWORD(v)) : sLONG(v);
}

void Write(VParameterData& d, size_t at, int bytes, sLONG value) {
  if (at + size_t(bytes) > d.size()) d.resize(at + size_t(bytes), 0);
  for (int i = 0; i < bytes; ++i) d[at + size_t(i)] = uBYTE(nexa::uLONG(value) >> (8 * i));
}

size_t EntryOffset(sLONG table) { return kParameterHeaderSize + kParameterEntrySize * size_t(table - 1); }

}  // namespace

VParameterData MakeDefaultParameterResource() {
  VParameterData d(kParameterHeaderSize, 0);
  Write(d, 0, 2, kParameterSignature);
  Write(d, 4, 4, kCurrentParameterVersion);
  Write(d, 8, 4, 20);
  Write(d, 60, 2, 80);
  for (size_t at : {64, 65, 78, 79, 80, 81, 87}) d[at] = 1;
  return d;
}

bool HasParameterSignature(const VParameterData& data) { return data.size() >= 2 && Read(data, 0, 2) == kParameterSignature; }
sLONG GetParameterTableCount(const VParameterData& data) { return Read(data, 2, 2); }
void SetParameterTableCount(VParameterData& data, sLONG count) { Write(data, 2, 2, count); }
sLONG GetParameterVersion(const VParameterData& data) { return Read(data, 4, 4); }
size_t GetParameterSizeFor(sLONG tableCount) { return kParameterHeaderSize + kParameterEntrySize * size_t(tableCount); }

void GrowParameterResource(VParameterData& data, sLONG count) {
  if (data.size() < GetParameterSizeFor(count)) data.resize(GetParameterSizeFor(count), 0);
}

sLONG GetParameterEntryLong(const VParameterData& data, sLONG table, size_t offset) {
  if (table < 1 || EntryOffset(table) + kParameterEntrySize > data.size()) return 0;
  return Read(data, EntryOffset(table) + offset, 4);
}

bool SetParameterEntryLong(VParameterData& data, sLONG table, size_t offset, sLONG value) {
  if (table < 1 || EntryOffset(table) + kParameterEntrySize > data.size()) return false;
  Write(data, EntryOffset(table) + offset, 4, value);
  return true;
}

sLONG GetParameterLong(const VParameterData& data, size_t offset) { return Read(data, offset, 4); }
void SetParameterLong(VParameterData& data, size_t offset, sLONG value) { Write(data, offset, 4, value); }
uBYTE GetParameterByte(const VParameterData& data, size_t offset) { return offset < data.size() ? data[offset] : 0; }
void SetParameterByte(VParameterData& data, size_t offset, uBYTE value) {
  if (offset >= data.size()) data.resize(offset + 1, 0);
  data[offset] = value;
}
