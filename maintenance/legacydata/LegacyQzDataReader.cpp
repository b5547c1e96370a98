#include "maintenance/legacydata/LegacyQzDataReader.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "maintenance/legacydata/LegacyDataBytes.h"
#include "maintenance/legacydata/LegacyDataErrors.h"
#include "maintenance/legacydata/VImportLog.h"

using namespace nexa;

namespace {

constexpr sLONG kSegmentReaderSize = 32768;
// Subrecords inside subrecords are read past, never kept: a few levels are all a real file has.
constexpr int kMaxBodyDepth = 16;

void Swap2(uBYTE* p) { std::swap(p[0], p[1]); }
void Swap4(uBYTE* p) {
  std::swap(p[0], p[3]);
  std::swap(p[1], p[2]);
}

sLONG SwapBody(uBYTE* body, sLONG n, int depth) {
  if (depth > kMaxBodyDepth) return -1;
  sLONG pos = 0;
  if (n < 2) return n;
  Swap2(body);
  if (sWORD(LegacyLoadU16(body)) <= 0) return n - 2;
  if (n < 4) return n - 2;
  Swap2(body + 2);
  const sLONG fixedLength = sWORD(LegacyLoadU16(body + 2));
  if (fixedLength < 0 || n < 6) return n - 4;
  Swap2(body + 4);
  const sLONG fields = LegacyLoadU16(body + 4);
  if (fields >= 512 || n < 8) return n - 6;
  const bool hasVariable = body[6] != 0, hasSubrecords = body[7] != 0;
  pos = 8;
  const sLONG directory = pos;
  if (pos + fields * 4 > n) return n - pos;
  for (sLONG i = 0; i < fields; ++i) Swap2(body + directory + i * 4 + 2);
  pos += fields * 4;
  const sLONG fixedStart = pos;
  for (sLONG i = 0; i < fields; ++i) {
    const uBYTE type = body[directory + i * 4];
    const sLONG offset = sWORD(LegacyLoadU16(body + directory + i * 4 + 2));
    sLONG words = 0, longs = 0;
    if (type == 4) words = 3;
    else if (type == 6 || type == 8) words = 1;
    else if (type == 9 || type == 11) longs = 1;
    const sLONG width = words * 2 + longs * 4;
    // A value outside the fixed area, or past the body, is left alone.
    if (width == 0 || offset < 0 || offset + width > fixedLength || fixedStart + offset + width > n) continue;
    uBYTE* value = body + fixedStart + offset;
    for (sLONG w = 0; w < words; ++w) Swap2(value + w * 2);
    if (longs) Swap4(value);
  }
  pos += fixedLength;
  if (pos > n) return n - pos;
  if (hasSubrecords) {
    for (sLONG i = 0; i < fields; ++i) {
      if (body[directory + i * 4] != 7) continue;
      while (pos + 2 <= n && LegacyLoadU16(body + pos) != 0) {
        const sLONG left = SwapBody(body + pos, n - pos, depth + 1);
        if (left < 0) return left;
        pos = n - left;
      }
      pos += 2;
      if (pos > n) return n - pos;
    }
  }
  if (hasVariable) {
    for (sLONG i = 0; i < fields; ++i) {
      const uBYTE type = body[directory + i * 4], flag = body[directory + i * 4 + 1];
      if ((type != 2 && type != 3 && type != 30) || !flag) continue;
      if (pos + 4 > n) return n - pos;
      Swap4(body + pos);
      const sLONG length = sLONG(LegacyLoadU32(body + pos));
      if (type == 3 && pos + 14 <= n)
        for (sLONG w = 0; w < 5; ++w) Swap2(body + pos + 4 + w * 2);
      if (length < 0 || length > n - pos - 4) return -1;
      pos += 4 + length;
    }
  }
  return n - pos;
}

}  // namespace

uWORD LegacyBodyChecksum(const uBYTE* body, sLONG length, bool littleEndian) {
  uWORD sum = 0;
  for (sLONG i = 0; i + 2 <= length; i += 2) sum ^= LegacyLoadU16(body + i);
  return littleEndian ? sum : uWORD(sum << 8 | sum >> 8);
}

sLONG SwapLegacyRecordBody(uBYTE* body, sLONG length) { return body && length > 0 ? SwapBody(body, length, 0) : length; }

VError LegacyQzDataReader::OpenSegmentReaders() {
  fReaders.clear();
  try {
    for (sLONG i = 0; i < fData->GetSegmentCount(); ++i)
      fReaders.push_back(std::make_unique<AFastRead>(fData->GetSegmentDesc(i), kSegmentReaderSize));
    fFirstLevel.assign(size_t(kLegacySlotsPerBlock), 0);
    fSecondLevel.assign(size_t(kLegacySlotsPerBlock) * 8, 0);
  } catch (const std::bad_alloc&) {
    return VE_MEMORY_FULL;
  }
  return VE_OK;
}

std::vector<std::string> LegacyQzDataReader::DescribeUnreadEnds() const {
  std::vector<std::string> said;
  const std::vector<VFilePath>& files = fData->GetSegmentFiles();
  for (size_t k = 0; k < fReaders.size() && k < files.size(); ++k) {
    const AFastRead& reader = *fReaders[k];
    if (!reader.IsValid()) continue;
    // A segment's number is its first two bytes, read when it was opened; the main file's header,
    // segment table and directory are read by the data file itself.
    const sLONG8 furthest = std::max({reader.GetFurthestRead(), k == 0 ? 0 : sLONG8(2), fData->GetFurthestRead(sLONG(k))});
    if (reader.GetFileSize() <= (furthest + 63) / 64 * 64) continue;
    said.push_back((k == 0 ? "The data file " : "The segment file ") + files[k].GetPosixPathUTF8() + " holds " +
                   std::to_string(reader.GetFileSize() - furthest) +
                   " bytes after the last of its data: no record refers to them, and they were not converted.");
  }
  return said;
}

VError LegacyQzDataReader::ReadAddressTable(sLONG table) {
  if (table < 1 || table > fData->CountTables()) return LegacyDataError(kLegacyBadTableNumber);
  fFirstLevelCount = 0;
  fSecondLevelBlock = -1;
  const sLONG length = fData->GetFirstLevelLength(table), slots = fData->GetSlotCount(table);
  // The buffers hold 4,096 addresses and a slot number has 24 bits: a larger table is damage.
  if (length < 0 || length > kLegacySlotsPerBlock || slots < 0 || slots > kLegacyMaxSlots)
    return LegacyDataError(kLegacyBadAddressTable);
  if (length == 0) return VE_OK;
  const uLONG address = fData->GetFirstLevelAddress(table);
  const sLONG segment = fLastSegment = LegacySegmentIndex(address);
  if (size_t(segment) >= fReaders.size() || !fReaders[size_t(segment)]->IsValid())
    return LegacyDataError(kLegacyBadAddressTable);
  AFastRead& reader = *fReaders[size_t(segment)];
  reader.SetPos(LegacySegmentOffset(address));
  if (reader.Read(fFirstLevel.data(), length * 4) != length * 4) return reader.GetLastError();
  if (!fData->IsLittleEndian()) SwapLegacyLongs(fFirstLevel.data(), length * 4);
  fFirstLevelCount = length;
  return VE_OK;
}

VError LegacyQzDataReader::ReadSecondLevel(sLONG table, sLONG slot, VImportLog* log) {
  const sLONG block = slot / kLegacySlotsPerBlock, slots = fData->GetSlotCount(table);
  const sLONG count = block == (slots - 1) / kLegacySlotsPerBlock && slots % kLegacySlotsPerBlock != 0
                          ? slots % kLegacySlotsPerBlock
                          : kLegacySlotsPerBlock;
  fSecondLevelBlock = block;
  fSecondLevelCount = 0;
  AFastRead* reader = nullptr;
  if (block < fFirstLevelCount) {
    const uLONG address = fFirstLevel[size_t(block)];
    const sLONG segment = fLastSegment = LegacySegmentIndex(address);
    if (size_t(segment) < fReaders.size() && fReaders[size_t(segment)]->IsValid()) {
      reader = fReaders[size_t(segment)].get();
      reader->SetPos(LegacySegmentOffset(address));
    }
  }
  if (!reader || reader->Read(fSecondLevel.data(), count * 8) != count * 8) {
    ReportImportError(log, kLegacyBadAddressTable, kLegacyDataComponent, 0, 0, 0);
    return LegacyDataError(kLegacyBadAddressTable);
  }
  if (!fData->IsLittleEndian()) SwapLegacyLongs(fSecondLevel.data(), count * 8);
  fSecondLevelCount = count;
  return VE_OK;
}

VError LegacyQzDataReader::CheckRecordHeader(sLONG table, sLONG slot, uWORD tag, uLONG tableAndSlot,
                                             VImportLog* log) const {
  if ((tag != kLegacyTagBig && tag != kLegacyTagBigAlt && tag != kLegacyTagLittle) ||
      sLONG(tableAndSlot & 0xFF) != table || sLONG(tableAndSlot >> 8) != slot) {
    ReportImportError(log, kLegacyBadRecordHeader, kLegacyDataComponent, slot + 1, 0, 0);
    return LegacyDataError(kLegacyBadRecordHeader);
  }
  return VE_OK;
}

VError LegacyQzDataReader::ReadRecord(sLONG table, sLONG slot, VImportLog* log, LegacyQzRecordBody& out) {
  out.present = false;
  out.bytes.clear();
  if (slot < 0 || slot >= fData->GetSlotCount(table)) return LegacyDataError(kLegacyBadTableNumber);
  if (slot % kLegacySlotsPerBlock == 0 || fSecondLevelBlock != slot / kLegacySlotsPerBlock) {
    const VError err = ReadSecondLevel(table, slot, log);
    if (err != VE_OK) return err;
  }
  const sLONG index = slot % kLegacySlotsPerBlock;
  if (index >= fSecondLevelCount) return LegacyDataError(kLegacyBadAddressTable);
  const uLONG address = LegacyLoadU32(fSecondLevel.data() + index * 8);
  if (address == 0) return VE_OK;
  if (sLONG(address) < 0) {
    // A deleted record's mark keeps a segment of the file in its low bits. Bytes overwritten with
    // ones, or a mark naming no segment, are a damaged table: taken for an empty slot, the record
    // would be lost without a word.
    if (address != 0xFFFFFFFFu && LegacySegmentIndex(address) < fData->GetSegmentCount()) return VE_OK;
    // The damage is in the file holding the address table, not in the last record's.
    fLastSegment = LegacySegmentIndex(fFirstLevel[size_t(fSecondLevelBlock)]);
    ReportImportError(log, kLegacyBadAddressTable, kLegacyDataComponent, slot + 1, 0, 0);
    return LegacyDataError(kLegacyBadAddressTable);
  }
  const sLONG segment = fLastSegment = LegacySegmentIndex(address);
  // A record in a segment that was not opened: the slot is skipped like an unreadable one.
  if (size_t(segment) >= fReaders.size() || !fReaders[size_t(segment)]->IsValid()) return kLegacySegmentOutOfRange;
  AFastRead& reader = *fReaders[size_t(segment)];
  uBYTE header[kLegacyRecordHeaderSize];
  reader.SetPos(LegacySegmentOffset(address));
  if (reader.Read(header, kLegacyRecordHeaderSize) != kLegacyRecordHeaderSize) return reader.GetLastError();
  const bool little = LegacyLoadU16(header) == kLegacyTagLittle;
  if (!little && !SwapLegacyDataStructure(kLegacySwapRecordHeader, header, kLegacyRecordHeaderSize))
    return LegacyDataError(kLegacyBadRecordHeader);
  VError err = CheckRecordHeader(table, slot, LegacyLoadU16(header), LegacyLoadU32(header + 6), log);
  if (err != VE_OK) return err;
  const sLONG length = sLONG(LegacyLoadU32(header + 10));
  if (length < 0 || sLONG8(address) + length > sLONG8(fData->GetSegmentLength(address))) {
    ReportImportError(log, kLegacyPastEnd, kLegacyDataComponent, slot + 1, 0, 0);
    return LegacyDataError(kLegacyPastEnd);
  }
  // The length limit comes from the file too: a body longer than what the file holds is a read
  // past its end, found before any memory is taken for it.
  if (reader.GetPos() + length > reader.GetFileSize()) return kLegacyReadPastEnd;
  try {
    out.bytes.resize(size_t(length));
  } catch (const std::bad_alloc&) {
    out.bytes.clear();
    return VE_OK;
  }
  const sLONG got = length ? reader.Read(out.bytes.data(), length) : 0;
  if (got != length) {
    out.bytes.clear();
    return reader.GetLastError();
  }
  if (LegacyBodyChecksum(out.bytes.data(), length, little) != LegacyLoadU16(header + 2)) {
    out.bytes.clear();
    ReportImportError(log, kLegacyBadChecksum, kLegacyDataComponent, slot + 1, 0, 0);
    return LegacyDataError(kLegacyBadChecksum);
  }
  if (!little) SwapLegacyRecordBody(out.bytes.data(), length);
  out.present = true;
  out.littleEndian = little;
  return VE_OK;
}
