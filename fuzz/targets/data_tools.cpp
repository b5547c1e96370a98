// A damaged data file as the data tools read it: verified whole (the file, every record against
// its field, every index), then repaired into a new file, as the repair tool copies what it can
// keep. The structure is fixed (FuzzDataFiles.h).
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/FuzzDataFiles.h"
#include "fuzz/FuzzScratch.h"
#include "fuzz/FuzzTarget.h"
#include "maintenance/CompactDataTools.h"
#include "maintenance/VerifyDataTools.h"
#include "platform/fundus/VTask.h"

namespace {

namespace fs = std::filesystem;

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
  {
    VerifyDataTools verify(structure, dataPath);
    verify.SetVerifyAll(true);
    verify.Execute(nullptr);
  }
  {
    CompactDataTools repair(structure, dataPath, repaired, nullptr);
    repair.SetRepair(true);
    repair.Execute(nullptr);
  }
  std::error_code ec;
  for (const std::string& file : {dataPath, repaired})
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(file + suffix, ec);
  fs::remove_all(folder / "Logs", ec);
  VTask::GetCurrent()->FlushErrors();
  return 0;
}
