// A data file of the legacy format as the import opens it: the input is the main file (and,
// split at its first 2 KB, a second segment file beside it), opened in check mode, then every
// table's address tables and records walked in slot order with the bodies swapped and checked.
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/FuzzScratch.h"
#include "fuzz/FuzzTarget.h"
#include "legacy/compat/VSwapMgr.h"
#include "maintenance/legacydata/LegacyDataErrors.h"
#include "maintenance/legacydata/LegacyQzData.h"
#include "maintenance/legacydata/LegacyQzDataReader.h"
#include "maintenance/legacydata/VImportLog.h"

namespace {

namespace fs = std::filesystem;

void WriteBytes(const fs::path& path, const uint8_t* data, size_t size) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

}  // namespace

QZ_FUZZ_SETUP(legacy_data) { LoadByteSwapTemplates(QZ_SOURCE_DIR "/app/Resources/ByteSwap.txt"); }

QZ_FUZZ_TARGET(legacy_data) {
  if (size > 1 << 20) return 0;
  const fs::path folder = QzFuzzScratchPath("legacy_data");
  fs::create_directories(folder);
  const size_t split = size > 4096 ? 2048 : size;
  WriteBytes(folder / "Data.dat", data, split);
  WriteBytes(folder / "Data.dat_2.seg", data + split, size - split);
  const nexa::VFilePath main(nexa::VString(std::string_view((folder / "Data.dat").string())));
  LegacyQzData legacy(main);
  legacy.SetSegmentLocator([](const nexa::VFilePath&, nexa::sLONG) { return nexa::VFilePath(); });
  const nexa::VError err = legacy.Open(true);
  if (err == nexa::VE_OK || err == LegacyDataError(kLegacyMissingSegment)) {
    LegacyQzDataReader reader(&legacy);
    VImportLog log;
    if (reader.OpenSegmentReaders() == nexa::VE_OK) {
      long budget = 200000;
      for (nexa::sLONG table = 1; table <= legacy.CountTables() && budget > 0; ++table) {
        if (reader.ReadAddressTable(table) != nexa::VE_OK) continue;
        for (nexa::sLONG slot = 0; slot < legacy.GetSlotCount(table) && --budget > 0; ++slot) {
          LegacyQzRecordBody body;
          reader.ReadRecord(table, slot, &log, body);
        }
      }
    }
  }
  legacy.Release();
  return 0;
}
