// Seeds of the targets that read code: the methods of the example applications as source text
// and as the tokens the program stores of them, formulas, the example pages with tags, and the
// examples' form and menu sources.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "design/MethodText.h"
#include "design/VInMemoryDatabase.h"
#include "fuzz/FuzzLanguage.h"
#include "fuzz/FuzzSeedFolder.h"
#include "language/interpreter/VQzTokens.h"
#include "resources/CPseudoResFile.h"
#include "resources/QzResourceTypes.h"
#include "tools/MenuSources.h"
#include "ui/VMenuList.h"
#include "ui/VTreeMenu.h"

namespace {

namespace fs = std::filesystem;

std::string LanguageSeedFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every kth file of the kind under the examples, so that the seeds stay few but varied.
std::vector<fs::path> LanguageSeedExamples(const std::string& extension, const std::string& folder, size_t every) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (const auto& entry : fs::recursive_directory_iterator(fs::path(QZ_SOURCE_DIR) / "examples", ec))
    if (entry.is_regular_file() && entry.path().extension() == extension &&
        (folder.empty() || entry.path().parent_path().filename() == folder))
      found.push_back(entry.path());
  std::sort(found.begin(), found.end());
  std::vector<fs::path> kept;
  for (size_t i = 0; i < found.size(); i += every) kept.push_back(found[i]);
  return kept;
}

// A structure's bar list, bars and shared menus as the loaded menus target reads them: per
// resource its kind byte, its id and length (16 bits each, little-endian) and its bytes.
std::string LoadedMenusSeed(const CPseudoResContainer& container) {
  using namespace nexa;
  std::string seed;
  const OsType types[] = {kResType_Libraries, kResType_MenuBar, kResType_SharedMenu};
  for (char kind = 0; kind < 3; ++kind) {
    for (sLONG id : container.GetResourceIDs(types[int(kind)])) {
      std::vector<uBYTE> bytes;
      if (container.GetResource(types[int(kind)], id, bytes) != 0 || bytes.size() > 0xFFFF) continue;
      seed += kind;
      for (uint32_t value : {uint32_t(uint16_t(id)), uint32_t(bytes.size())}) {
        seed += char(value & 0xFF);
        seed += char(value >> 8);
      }
      seed.append(bytes.begin(), bytes.end());
    }
  }
  return seed;
}

// The examples' menu bars as qzbuild stores them: the stored bars target's seeds (the name's
// length byte, the name, the bar's bytes).
void WriteStoredMenuSeeds(const fs::path& root) {
  using namespace nexa;
  QzSeedFolder seeds(root, "stored_menus"), loaded(root, "loaded_menus");
  const fs::path work = fs::temp_directory_path() / ("qz-fuzz-menu-seeds-" + std::to_string(::getpid()));
  for (const fs::path& file : LanguageSeedExamples(".json", "menus", 1)) {
    std::error_code ec;
    fs::remove_all(work, ec);
    fs::create_directories(work / "menus");
    fs::copy_file(file, work / "menus" / file.filename());
    // The methods the bar's items name.
    fs::copy(file.parent_path().parent_path() / "methods", work / "methods", fs::copy_options::recursive, ec);
    const std::string resources = (work / "Menus.res").string();
    if (CPseudoResFile::CreateFile(resources, true) != 0) continue;
    auto container = VRefPtr<CPseudoResFile>::Adopt(new CPseudoResFile(resources, false));
    if (container->Open(false, false) != 0) continue;
    std::vector<std::string> problems;
    if (StoreMenuSources(work, *container, problems)) {
      loaded.Add(LoadedMenusSeed(*container));
      const OsType bar = kResType_MenuBar;
      for (sLONG id : container->GetResourceIDs(bar)) {
        std::vector<uBYTE> bytes;
        VString name;
        if (container->GetResource(bar, id, bytes, &name) != 0) continue;
        const std::string text = name.ToUTF8().substr(0, 31);
        std::string seed(1, char(text.size()));
        seed += text;
        seed.append(bytes.begin(), bytes.end());
        seeds.Add(seed);
      }
    }
    container->Close(false);
  }
  // A bar whose titles open shared menus 7 and 8, and 8 opens itself and 7 again below it.
  std::error_code ec;
  fs::remove_all(work, ec);
  fs::create_directories(work);
  const std::string resources = (work / "Shared.res").string();
  if (CPseudoResFile::CreateFile(resources, true) == 0) {
    auto container = VRefPtr<CPseudoResFile>::Adopt(new CPseudoResFile(resources, false));
    if (container->Open(false, false) == 0) {
      auto bar = VRefPtr<VTreeMenu>::Adopt(new VTreeMenu(nullptr));
      bar->SetIdProperty(1);
      bar->SetResourceId(1);
      bar->SetDistantName(VString("Shared"));
      for (sLONG id : {7, 8}) {
        VRefPtr<VTreeMenuItem>::Adopt(bar->NewMenuItemAt(0))->SetDistantChildrenId(id);
        auto menu = VRefPtr<VTreeMenu>::Adopt(new VTreeMenu(nullptr));
        menu->SetDistantId(id);
        menu->SetDistantName(VString(id == 7 ? "Seven" : "Eight"));
        VRefPtr<VTreeMenuItem>::Adopt(menu->NewMenuItemWithText(VString("Item"), 0, false));
        if (id == 8)
          for (sLONG below : {7, 8}) VRefPtr<VTreeMenuItem>::Adopt(menu->NewMenuItemAt(0))->SetDistantChildrenId(below);
        VMenuList::WriteSharedMenu(*container, menu.Get());
      }
      if (VMenuList::WriteMenuBar(*container, bar.Get(), 0) != 0) loaded.Add(LoadedMenusSeed(*container));
      container->Close(false);
    }
  }
  fs::remove_all(work, ec);
}

}  // namespace

void QzFuzzWriteLanguageSeeds(const fs::path& root) {
  using namespace nexa;
  WriteStoredMenuSeeds(root);
  VInMemoryDatabase& structure = QzFuzzLanguageStructure();
  QzSeedFolder sources(root, "method_source"), code(root, "method_code"), pages(root, "web_tags"),
      json(root, "source_json");
  for (const fs::path& file : LanguageSeedExamples(".txt", "methods", 4)) {
    const std::string text = LanguageSeedFile(file);
    sources.Add(std::string(1, '\0') + text);
    VRefPtr<VQzTokens> tokens = VRefPtr<VQzTokens>::Adopt(NewTokensFromText(0, VString().FromUTF8(text), &structure));
    for (bool swap : {false, true}) {
      std::vector<uint8_t> blob;
      if (tokens && tokens->Serialize(blob, swap)) code.Add(blob);
    }
  }
  for (const char* formula : {"\x01[Customers]Name+\" \"+String(Current date;\"yyyy\")", "\x01(1+2)*3/4^2%5",
                              "\x03Web Entry(\"a\";1)", "\x01Records in table([Invoices])>2 & ([Invoices]Total#0)",
                              "\x01$1->{2}+Length(\"\\\"x\\\"\")"})
    sources.Add(std::string(formula));
  // The examples' forms and menu bars, with the kind byte of their folder.
  for (const fs::path& file : LanguageSeedExamples(".json", "", 3)) {
    const std::string folder = file.parent_path().filename().string();
    const bool tableForm = file.parent_path().parent_path().parent_path().filename() == "tables";
    if (folder == "forms") json.Add(std::string(1, char(tableForm ? 1 : 0)) + LanguageSeedFile(file));
    if (folder == "menus") json.Add(std::string(1, '\2') + LanguageSeedFile(file));
  }
  // The form editor's sample form: an object of every class, a turned text among them.
  json.Add(std::string(1, '\1') +
           LanguageSeedFile(fs::path(QZ_SOURCE_DIR) / "examples/formdesign/tables/Customers/forms/Input.json"));
  for (const fs::path& file : LanguageSeedExamples(".shtml", "", 1))
    pages.Add(std::string(1, '\0') + LanguageSeedFile(file));
  pages.Add(std::string(1, '\0') + std::string("<!--#QZIF 1=1-->a<!--#QZELSEIF 2>1-->b<!--#QZELSE-->c<!--#QZENDIF-->"
                        "<!--#QZLOOP [Customers]-->d<!--#QZENDLOOP--><!--#QZINCLUDE parts/inc.html-->"
                        "<!--#QZBASE parts--><!--#QZINCLUDE inc.html--><!--#QZSCRIPT/Web Entry/p-->"
                        "<!--QZVAR old form--><!--#QZACTION/Compute Total-->"));
}
