#pragma once
// A data file of the legacy format, opened for reading only: the 64-byte header of the main
// file, its segment table (at most 64 files, the main file first), the segment files and the
// table directory. Positions across files are segment addresses: the low 6 bits name the
// segment, the rest is the offset inside it.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/fundus/VFileDesc.h"
#include "platform/fundus/VFilePath.h"

constexpr nexa::sLONG kLegacyHeaderSize = 64;
constexpr nexa::sLONG kLegacySegmentEntrySize = 326;
constexpr nexa::sLONG kLegacyDirectoryHeadSize = 42;
constexpr nexa::sLONG kLegacyDirectoryEntrySize = 32;
constexpr nexa::sLONG kLegacyMaxSegments = 64;

// The swap templates of the file's structures.
enum : nexa::sLONG {
  kLegacySwapHeader = 44,
  kLegacySwapSegmentEntry = 45,
  kLegacySwapDirectoryHead = 46,
  kLegacySwapDirectory = 48,
  kLegacySwapRecordHeader = 50
};

inline nexa::sLONG LegacySegmentIndex(nexa::uLONG address) { return nexa::sLONG(address & 0x3F); }
inline nexa::sLONG8 LegacySegmentOffset(nexa::uLONG address) { return nexa::sLONG8(address & ~nexa::uLONG(0x3F)); }

struct LegacyQzSegmentRecord {
  nexa::sLONG lengthLimit = 0;
  nexa::sLONG blockValue = 0;
  nexa::sWORD kind = 0;
  nexa::sLONG last = 0;
  std::string path;  // legacy (Mac) bytes, at most 255
};

struct LegacyQzTableEntry {
  nexa::sLONG slots = 0;
  nexa::uLONG firstLevelAddress = 0;
  nexa::sLONG firstLevelLength = 0;
  nexa::sLONG lastSequence = 0;
};

// Asked for a segment file that cannot be found where the segment table says: the expected
// file; answers the file chosen instead, or an empty path.
using LegacySegmentLocator = std::function<nexa::VFilePath(const nexa::VFilePath& expected, nexa::sLONG segment)>;

class LegacyQzData {
 public:
  // The folder in which "multilang.txt" is looked for: the given one, else the file's folder.
  explicit LegacyQzData(const nexa::VFilePath& dataFile, const nexa::VFilePath& folder = nexa::VFilePath());
  // The segment files given (the main file first): the segment table's paths are not used.
  LegacyQzData(const std::vector<nexa::VFilePath>& segmentFiles, const nexa::VFilePath& folder);
  ~LegacyQzData();
  LegacyQzData(const LegacyQzData&) = delete;
  LegacyQzData& operator=(const LegacyQzData&) = delete;

  nexa::VError OpenHeader();
  nexa::VError OpenContents(bool checkMode);
  nexa::VError Open(bool checkMode);
  void Release();

  nexa::VError SeekAddress(nexa::uLONG address, nexa::sLONG extra = 0);
  // Reads from the current segment's position; a short read gives kLegacyReadPastEnd.
  nexa::VError ReadCurrent(void* buffer, nexa::sLONG size);
  nexa::sLONG GetSegmentLength(nexa::uLONG address) const;
  void ListSegmentPaths(std::vector<nexa::VString>& out) const;
  const std::vector<nexa::VFilePath>& GetSegmentFiles() const { return fSegmentFiles; }
  nexa::sLONG8 GetMainFileSize() const;
  // The end of the furthest bytes the header, the segment table and the directory took in the
  // segment (0 the main file): the file's own structures, which the records' reader does not read.
  nexa::sLONG8 GetFurthestRead(nexa::sLONG segment) const;

  bool IsLittleEndian() const { return fLittleEndian; }
  nexa::sLONG GetSegmentCount() const { return fSegmentCount; }
  nexa::sWORD GetVersion() const;
  nexa::uLONG GetDirectoryAddress() const;
  const nexa::VFilePath& GetFolder() const { return fFolder; }
  // The segment's descriptor; null outside the count or for a segment not found.
  nexa::VFileDesc* GetSegmentDesc(nexa::sLONG index) const;
  const LegacyQzSegmentRecord* GetSegmentRecord(nexa::sLONG index) const;

  nexa::sLONG CountTables() const { return nexa::sLONG(fTables.size()); }
  // Table numbers from 1; zeros outside 1..T.
  nexa::sLONG GetSlotCount(nexa::sLONG table) const;
  nexa::uLONG GetFirstLevelAddress(nexa::sLONG table) const;
  nexa::sLONG GetFirstLevelLength(nexa::sLONG table) const;
  nexa::sLONG GetLastSequenceNumber(nexa::sLONG table) const;

  // Shown a missing segment; none set: the toolbox's open-file dialog asks.
  void SetSegmentLocator(LegacySegmentLocator locator) { fLocator = std::move(locator); }

 private:
  nexa::VError OpenMainFile();
  nexa::VError ReadHeader();
  nexa::VError OpenSegments(bool checkMode);
  nexa::VError ReadDirectory();
  void CloseAll();
  void NoteRead(nexa::sLONG segment, nexa::sLONG8 end);
  // Where the entry's stored path leads inside the main file's folder; empty when it leads out.
  nexa::VFilePath ResolveSegmentPath(const std::string& storedPath) const;
  nexa::VFilePath LocateSegment(const nexa::VFilePath& expected, nexa::sLONG segment) const;

  bool fLittleEndian = true;
  bool fSegmentListGiven = false;
  bool fReleased = false;
  nexa::VFilePath fFolder;
  nexa::VFilePath fMainFile;
  nexa::sLONG fSegmentCount = 0;
  nexa::sLONG fCurrentSegment = -1;
  std::vector<nexa::VFilePath> fSegmentFiles;
  std::vector<std::unique_ptr<nexa::VFileDesc>> fDescs;
  nexa::uBYTE fHeader[kLegacyHeaderSize] = {};
  std::vector<LegacyQzTableEntry> fTables;
  std::vector<LegacyQzSegmentRecord> fSegments;
  std::vector<nexa::sLONG8> fFurthest;  // by segment
  LegacySegmentLocator fLocator;
};

// Swaps one of the file's structures by its template; false when the template is not loaded.
bool SwapLegacyDataStructure(nexa::sLONG templateId, void* data, nexa::sLONG size);
// Reverses every 32-bit word of the bytes (whole words only).
void SwapLegacyLongs(void* data, nexa::sLONG count);
