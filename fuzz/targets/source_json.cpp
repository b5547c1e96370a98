// The JSON sources of an application's folder as qzbuild reads them: a project form
// (forms/NAME.json), a table's form (tables/TABLE/forms/NAME.json) or a menu bar
// (menus/NAME.json), checked and stored as the structure stores them, into a resource file. The
// first byte chooses the kind (0 project form, 1 table form, 2 menu bar).
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "design/VInMemoryDatabase.h"
#include "fuzz/FuzzLanguage.h"
#include "fuzz/FuzzScratch.h"
#include "fuzz/FuzzTarget.h"
#include "platform/fundus/VTask.h"
#include "resources/CPseudoResFile.h"
#include "tools/FormSources.h"
#include "tools/MenuSources.h"

QZ_FUZZ_SETUP(source_json) { QzFuzzLanguageStructure(); }

QZ_FUZZ_TARGET(source_json) {
  using namespace nexa;
  namespace fs = std::filesystem;
  if (size < 1 || size > 256 * 1024) return 0;
  VInMemoryDatabase& structure = QzFuzzLanguageStructure();
  static const fs::path folder = QzFuzzScratchPath("sources");
  std::error_code ec;
  fs::remove_all(folder, ec);
  const int kind = data[0] % 3;
  const fs::path file = kind == 0   ? folder / "forms" / "Home.json"
                        : kind == 1 ? folder / "tables" / "Customers" / "forms" / "Entry.json"
                                    : folder / "menus" / "Main.json";
  fs::create_directories(file.parent_path());
  fs::create_directories(folder / "methods");
  std::ofstream(folder / "methods" / "Hello.txt") << "ALERT(\"hello\")\n";
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
  const std::string resources = (folder / "Sources.res").string();
  if (CPseudoResFile::CreateFile(resources, true) == 0) {
    auto container = VRefPtr<CPseudoResFile>::Adopt(new CPseudoResFile(resources, false));
    if (container->Open(false, false) == 0) {
      std::vector<std::string> problems;
      if (kind == 2)
        StoreMenuSources(folder, *container, problems);
      else
        StoreFormSources(folder, *container, structure, problems);
      container->Close(false);
    }
  }
  VTask::GetCurrent()->FlushErrors();
  return 0;
}
