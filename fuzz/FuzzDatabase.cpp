#include "fuzz/FuzzDatabase.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "database/OpenHostDatabase.h"
#include "database/VDatabaseStartupParameters.h"
#include "database/VQzDatabase.h"
#include "fuzz/FuzzScratch.h"
#include "tools/QzStructureBuilder.h"

VQzDatabase_application_impl* QzFuzzOpenDatabase(const std::string& name, const std::string& structureXML) {
  namespace fs = std::filesystem;
  using namespace nexa;
  const fs::path scratch = QzFuzzScratchPath(name);
  std::error_code ec;
  fs::remove_all(scratch, ec);
  fs::create_directories(scratch / "sources", ec);
  std::ofstream(scratch / "sources" / "structure.xml") << structureXML;
  const std::string structure = (scratch / (name + ".QZB")).string();
  std::vector<std::string> problems;
  if (!BuildStructure((scratch / "sources").string(), structure, problems)) std::abort();
  auto parameters = VRefPtr<VDatabaseStartupParameters>::Adopt(new VDatabaseStartupParameters);
  parameters->fStructureFile = VString(structure.c_str());
  parameters->fDataFile = VString((scratch / (name + ".QZD")).string().c_str());
  parameters->fCreateDataFile = true;
  VRefPtr<VQzDatabase_application_impl> opened = OpenHostDatabase(parameters.Get(), false);
  if (!opened) std::abort();
  SetDatabaseOpen(false);
  VQzDatabase::SetCurrentDatabase(nullptr);
  return opened.Forget();
}
