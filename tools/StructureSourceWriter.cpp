#include "tools/StructureSourceWriter.h"

#include <iostream>

#include "platform/storex/CDBQzManager.h"
#include "platform/storex/DBQzErrors.h"
#include "resources/CPseudoResDBQz.h"

using namespace nexa;

int WriteSourcesOfStructure(const std::string& structureFile, const StructureSourceWriter& write) {
  VError err = VE_OK;
  VRefPtr<CDBQzBase> base = CDBQzManager::RetainManager()->OpenBase(structureFile, false, err);
  if (!base) {
    std::cerr << "qzbuild: " << structureFile << ": " << GetDBErrorText(ErrorCode(err)) << "\n";
    return 1;
  }
  auto container = VRefPtr<CPseudoResContainer>::Adopt(new CPseudoResDBQz(base.Get(), true));
  std::vector<std::string> problems;
  const bool ok = write(*container, problems);
  for (const std::string& p : problems) std::cerr << "qzbuild: " << p << "\n";
  container->Close(true);
  base->Close();
  return ok ? 0 : 1;
}
