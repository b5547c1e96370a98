// A damaged data file as the repair page analyses it: the engine lists the data tables the file
// holds, the columns each carries and the records that can be read, and matches them to the
// tables of the structure (FuzzDataFiles.h); the analysis is then let go of, once.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/FuzzDataFiles.h"
#include "fuzz/FuzzScratch.h"
#include "fuzz/FuzzTarget.h"
#include "platform/fundus/VTask.h"
#include "platform/fundus/VValueBag.h"
#include "platform/storex/CDBQzBase.h"
#include "platform/storex/CDBQzManager.h"
#include "platform/storex/DBQzDataTableAnalysis.h"

namespace {

namespace fs = std::filesystem;

const fs::path& DataTableFuzzFolder() {
  static const fs::path folder = QzFuzzScratchPath("datatables");
  return folder;
}

// The structure stays open for the whole run, as the maintenance center keeps it.
nexa::VRefPtr<nexa::CDBQzBase>& DataTableFuzzBase() {
  static auto* base = new nexa::VRefPtr<nexa::CDBQzBase>;
  return *base;
}

}  // namespace

QZ_FUZZ_SETUP(data_table_analysis) {
  fs::create_directories(DataTableFuzzFolder());
  QzFuzzMakeDataToolsFiles(DataTableFuzzFolder(), 0);
  nexa::VError err = nexa::VE_OK;
  DataTableFuzzBase() = nexa::CDBQzManager::RetainManager()->OpenBase((DataTableFuzzFolder() / "Shop.QZB").string(), false, err);
  if (!DataTableFuzzBase()) std::abort();
}

QZ_FUZZ_TARGET(data_table_analysis) {
  using namespace nexa;
  if (size > 1 << 20) return 0;
  const CDBQzBase& base = *DataTableFuzzBase();
  const fs::path dataPath = DataTableFuzzFolder() / "Damaged.QZD";
  std::ofstream(dataPath, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
  VValueBag tables;
  sLONG handle = 0;
  if (base.AnalyseDataTables(dataPath.string(), tables, handle) == VE_OK) {
    std::vector<DBQzDataTable> kept;
    if (handle <= 0 || !DBQzGetDataTableAnalysis(handle, base.GetUUID().ToText(), kept) ||
        VIndex(kept.size()) != tables.GetElementsCount(VString("datatable")))
      std::abort();
    if (base.ReleaseDataTableMatching(handle) != VE_OK || base.ReleaseDataTableMatching(handle) == VE_OK) std::abort();
  } else if (handle != 0) {
    std::abort();
  }
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(dataPath.string() + suffix, ec);
  VTask::GetCurrent()->FlushErrors();
  return 0;
}
