#pragma once
// Walks the records of an open legacy data file table by table: the two-level address tables
// (one address per block of 4,096 slots, then one entry per slot), the 14-byte record headers
// and the checked record bodies, each in its own byte order.
#include <memory>
#include <string>
#include <vector>

#include "maintenance/legacydata/AFastRead.h"
#include "maintenance/legacydata/LegacyQzData.h"

class VImportLog;

constexpr nexa::sLONG kLegacySlotsPerBlock = 4096;
constexpr nexa::sLONG kLegacyRecordHeaderSize = 14;
// Slot numbers have 24 bits: 4,096 blocks of 4,096 slots.
constexpr nexa::sLONG kLegacyMaxSlots = kLegacySlotsPerBlock * kLegacySlotsPerBlock;

enum : nexa::uWORD { kLegacyTagLittle = 0x5555, kLegacyTagBig = 0x4444, kLegacyTagBigAlt = 0x4447 };

struct LegacyQzRecordBody {
  bool present = false;       // false: an empty slot
  bool littleEndian = true;   // the record's own order, as stored
  std::vector<nexa::uBYTE> bytes;  // in the machine's order once read
};

class LegacyQzDataReader {
 public:
  explicit LegacyQzDataReader(LegacyQzData* data) : fData(data) {}

  nexa::VError OpenSegmentReaders();
  nexa::VError ReadAddressTable(nexa::sLONG table);
  // Slots in increasing order from 0: a block's second-level table is read at its first slot.
  nexa::VError ReadRecord(nexa::sLONG table, nexa::sLONG slot, VImportLog* log, LegacyQzRecordBody& out);

  LegacyQzData* GetData() const { return fData; }
  // The segment the last read went to (0 the main file), -1 before any: where a failure lies.
  nexa::sLONG GetLastSegment() const { return fLastSegment; }
  // Once every record was read: each segment file after the first that holds bytes past the
  // last of its data read (beyond the 64-byte step records are placed on), as a sentence naming
  // the file and their count. No record refers to them and nothing converts them.
  std::vector<std::string> DescribeUnreadEnds() const;

 private:
  nexa::VError ReadSecondLevel(nexa::sLONG table, nexa::sLONG slot, VImportLog* log);
  nexa::VError CheckRecordHeader(nexa::sLONG table, nexa::sLONG slot, nexa::uWORD tag, nexa::uLONG tableAndSlot, VImportLog* log) const;

  LegacyQzData* fData;
  std::vector<std::unique_ptr<AFastRead>> fReaders;
  std::vector<nexa::uLONG> fFirstLevel;
  nexa::sLONG fFirstLevelCount = 0;
  std::vector<nexa::uBYTE> fSecondLevel;
  nexa::sLONG fSecondLevelCount = 0;
  nexa::sLONG fSecondLevelBlock = -1;
  nexa::sLONG fLastSegment = -1;
};

// The XOR of the body's 16-bit words in the record's order; an odd last byte stays out.
nexa::uWORD LegacyBodyChecksum(const nexa::uBYTE* body, nexa::sLONG length, bool littleEndian);
// Converts a record body stored in the other order in place; answers the bytes left after it
// (negative when the body claims more than there is).
nexa::sLONG SwapLegacyRecordBody(nexa::uBYTE* body, nexa::sLONG length);
