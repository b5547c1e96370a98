// The form editor's property catalogue read from the application's legacy resources: the input
// is a memory resource block made the host's resource file, from which the themes ('XTH#',
// 'XTHM'), the theme locks ('XTV#'), the synonym groups ('Xsyn'), the kinds' properties
// ('XPRO'), the numbered names ('XDLN') and the property commands ('XCOM') are read as the
// property list reads them. What was read must hold together.
#include <cstdlib>
#include <vector>

#include "design/toolbox/PropertyCatalogue.h"
#include "fuzz/FuzzTarget.h"
#include "legacy/toolbox/commands/VCommand.h"
#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/resources/VMemResFile.h"
#include "legacy/toolbox/resources/VResourceFile.h"

namespace {

oldbox::VMemoryMgr_Mac gCatalogueMemory;

}  // namespace

QZ_FUZZ_SETUP(property_catalogue) { oldbox::VMemoryMgr::Install(&gCatalogueMemory); }

QZ_FUZZ_TARGET(property_catalogue) {
  using namespace oldbox;
  if (size > 1 << 18) return 0;
  VMemoryMgr::Install(&gCatalogueMemory);
  VHandle block = gCatalogueMemory.NewHandleFromData(data, sLONG(size));
  if (!block) return 0;
  VResourceFile* before = GetHostResourceFile();
  {
    VMemResFile file(block, false);
    if (file.IsOpen()) {
      SetHostResourceFile(&file);
      std::vector<nexa::sWORD> themes;
      if (ReadThemeList(themes))
        for (nexa::sWORD id : themes) {
          PropertyCatalogueTheme theme;
          if (ReadThemeDescription(id, theme) && theme.themeId != id) std::abort();
          GetThemeLockId(id);
        }
      ForgetThemeLockTable();
      CSynonymProperties synonyms;
      synonyms.Reset();
      for (nexa::sLONG i = 0; i < synonyms.CountPairs() && i < 64; ++i) synonyms.MarkApplicable(i);
      synonyms.Resolve();
      LoadObjectKindCatalogue();
      const nexa::sLONG tableSize = GetObjectKindTableSize();
      if (tableSize < 596) std::abort();
      for (nexa::sLONG kind : {0, 1, 50, 100, 2201, 2203})
        for (nexa::sLONG id : {-1, 0, 222, 595, tableSize - 1, tableSize, tableSize + 1}) KindHasProperty(kind, id);
      for (nexa::sLONG kind = 0; kind <= 160; kind += 7) GetKindName(kind);
      if (GetNumberedNames().size() != GetNumberedNameNumbers().size() || GetNumberedNames().empty()) std::abort();
      VCommandMgr commands(0);
      LoadPropertyCommands(commands);
      ReleaseObjectKindCatalogue();
      SetHostResourceFile(before);
    }
  }
  gCatalogueMemory.DisposeHandle(block);
  return 0;
}
