// A damaged data file as the data tools read it, through the engine's maintenance object they
// run on: checked whole (SQLite's integrity check, the structure's tables, columns and indexes,
// every record against its field, every index against its table), then repaired into a new file
// with what can be read. The structure is fixed (FuzzDataFiles.h).
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/FuzzDataFiles.h"
#include "fuzz/FuzzScratch.h"
#include "fuzz/FuzzTarget.h"
#include "maintenance/IDBQz_DataToolsIntf.h"
#include "maintenance/VDataFileMaintenance.h"
#include "platform/fundus/VTask.h"
#include "platform/fundus/VValueBag.h"

namespace {

namespace fs = std::filesystem;

// What a tool does with the problems: reads them, and never stops the operation.
class DataToolsFuzzFeedback : public IDBQz_DataToolsIntf {
 public:
  nexa::sLONG8 AddProblem(const nexa::VValueBag& problem) override {
    nexa::VString text;
    problem.GetString(nexa::VString("ErrorText"), text);
    return 0;
  }
  nexa::sLONG8 OpenProgression(const nexa::VString&) override { return 0; }
  nexa::sLONG8 CloseProgression() override { return 0; }
  nexa::sLONG8 Progress(nexa::sLONG8, nexa::sLONG8) override { return 0; }
  nexa::sLONG8 SetProgressionTitle(const nexa::VString&) override { return 0; }
};

const fs::path& DataToolsFuzzFolder() {
  static const fs::path folder = QzFuzzScratchPath("datatools");
  return folder;
}

}  // namespace

QZ_FUZZ_SETUP(data_tools) {
  fs::create_directories(DataToolsFuzzFolder());
  QzFuzzMakeDataToolsFiles(DataToolsFuzzFolder(), 0);
}

QZ_FUZZ_TARGET(data_tools) {
  using namespace nexa;
  if (size > 1 << 20) return 0;
  const fs::path& folder = DataToolsFuzzFolder();
  const std::string structure = (folder / "Shop.QZB").string(), dataPath = (folder / "Shop.QZD").string();
  const std::string repaired = (folder / "Repaired.QZD").string();
  std::ofstream(dataPath, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
  DataToolsFuzzFeedback feedback;
  for (bool repair : {false, true}) {
    VError err = VE_OK;
    std::unique_ptr<VDataFileMaintenance> maintenance = VDataFileMaintenance::Open(structure, dataPath, repair, &feedback, err);
    if (!maintenance) break;
    if (repair)
      maintenance->RepairInto(repaired);
    else
      maintenance->CheckAll();
    maintenance->Close();
  }
  std::error_code ec;
  for (const std::string& file : {dataPath, repaired})
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(file + suffix, ec);
  VTask::GetCurrent()->FlushErrors();
  return 0;
}
