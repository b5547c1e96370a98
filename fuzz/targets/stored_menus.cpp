// A structure's stored menu bars as qzbuild writes them back to an application's sources: the
// bar list and two bars whose bytes (the menu's bag) come from the input, the first named by
// it. The first byte is the name's length, the name follows, the rest is the bar. What is
// written must stay inside the sources' menus folder and build again.
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/FuzzScratch.h"
#include "fuzz/FuzzTarget.h"
#include "platform/fundus/VTask.h"
#include "resources/CPseudoResFile.h"
#include "resources/QzResourceTypes.h"
#include "tools/MenuSources.h"
#include "ui/VIdMenuManger.h"
#include "ui/VMenuList.h"

namespace {

namespace fs = std::filesystem;

// A new resource file of the scratch folder, opened for writing; null when it cannot be.
nexa::VRefPtr<CPseudoResFile> StoredMenusContainer(const fs::path& path) {
  if (CPseudoResFile::CreateFile(path.string(), true) != 0) return nullptr;
  auto container = nexa::VRefPtr<CPseudoResFile>::Adopt(new CPseudoResFile(path.string(), false));
  if (container->Open(false, false) != 0) return nullptr;
  return container;
}

}  // namespace

QZ_FUZZ_TARGET(stored_menus) {
  using namespace nexa;
  if (size < 1 || size > 256 * 1024) return 0;
  const size_t nameLength = std::min<size_t>(data[0] % 32, size - 1);
  const std::string name(reinterpret_cast<const char*>(data + 1), nameLength);
  const uBYTE* bar = data + 1 + nameLength;
  const sLONG barSize = sLONG(size - 1 - nameLength);
  static const fs::path scratch = QzFuzzScratchPath("menus");
  // Deep enough that a name climbing out of the menus folder still lands in the scratch folder.
  const fs::path sources = scratch / "a" / "b" / "c" / "d" / "e" / "f" / "g" / "h" / "i" / "j" / "app";
  std::error_code ec;
  fs::remove_all(scratch, ec);
  fs::create_directories(sources, ec);
  {
    auto container = StoredMenusContainer(scratch / "Stored.res");
    if (!container) return 0;
    const std::vector<uint8_t> list = MenuBarListData::Write({1, 2});
    container->WriteResourceData(list.data(), sLONG(list.size()), kResType_Libraries, 1, nullptr, nullptr, false);
    for (sLONG id : {1, 2}) {
      container->WriteResourceData(bar, barSize, kResType_MenuBar, id, nullptr, nullptr, false);
      if (id == 1) container->SetResourceName(kResType_MenuBar, id, VString().FromUTF8(name));
    }
    std::vector<std::string> problems;
    WriteMenuSources(*container, sources, problems);
    container->Close(false);
  }
  for (auto it = fs::recursive_directory_iterator(scratch, ec); it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const fs::path& written = it->path();
    if (written.filename() == "Stored.res" || fs::is_directory(written, ec)) continue;
    if (written.parent_path() != sources / "menus") __builtin_trap();
  }
  // What was written builds again.
  if (auto rebuilt = StoredMenusContainer(scratch / "Rebuilt.res")) {
    std::vector<std::string> problems;
    StoreMenuSources(sources, *rebuilt, problems);
    rebuilt->Close(false);
  }
  VTask::GetCurrent()->FlushErrors();
  return 0;
}
