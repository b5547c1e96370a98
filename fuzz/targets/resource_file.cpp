// A resource file of the program's own format, in either byte order, as the program opens one:
// the header, the page directory and bitmaps, the map, every resource's data and the names; then,
// opened for writing, a resource added, one removed and the file closed with its map saved and
// opened again.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/FuzzScratch.h"
#include "fuzz/FuzzTarget.h"
#include "runtime/LegacyHandles.h"
#include "platform/fundus/VTask.h"
#include "resources/CPseudoResFile.h"

namespace {

namespace fs = std::filesystem;

const fs::path& ResourceFuzzFile() {
  static const fs::path file = QzFuzzScratchPath("resources.res");
  return file;
}

// Everything a reader of the file asks of it.
void ReadEveryResource(CPseudoResFile& file) {
  using namespace nexa;
  for (OsType type : file.GetResourceTypes()) {
    file.CountResourcesOfType(type);
    if (Handle names = file.GetResourceNames(type)) DisposeHandleChecked(names);
    for (sLONG id : file.GetResourceIDs(type)) {
      file.GetResourceSize(type, id);
      VString name;
      file.GetResourceName(type, id, name);
      sWORD err = 0;
      file.GetResource(type, id, &err);  // the file keeps the handle it loads
    }
  }
}

}  // namespace

QZ_FUZZ_TARGET(resource_file) {
  using namespace nexa;
  if (size > 1 << 20) return 0;
  const fs::path& path = ResourceFuzzFile();
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
  {
    auto file = VRefPtr<CPseudoResFile>::Adopt(new CPseudoResFile(path.string(), true));
    if (file->Open(false, false) == 0) {
      ReadEveryResource(*file);
      file->Close(false);
    }
  }
  {
    auto file = VRefPtr<CPseudoResFile>::Adopt(new CPseudoResFile(path.string(), false));
    if (file->Open(false, false) == 0) {
      const char bytes[] = "a new resource";
      file->WriteResourceData(bytes, sizeof bytes, MakeOsType('T', 'E', 'X', 'T'), 900, nullptr, nullptr, false);
      const std::vector<OsType> types = file->GetResourceTypes();
      if (!types.empty()) {
        const std::vector<sLONG> ids = file->GetResourceIDs(types.front());
        if (!ids.empty()) file->RemoveResource(types.front(), ids.front());
      }
      file->Close(true);
    }
  }
  {
    auto file = VRefPtr<CPseudoResFile>::Adopt(new CPseudoResFile(path.string(), true));
    if (file->Open(false, false) == 0) {
      ReadEveryResource(*file);
      file->Close(false);
    }
  }
  VTask::GetCurrent()->FlushErrors();
  return 0;
}
