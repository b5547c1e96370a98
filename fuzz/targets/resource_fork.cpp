// Files in the Macintosh resource-fork layout, as the toolbox's own Resource Manager opens
// them: the map read and checked, every resource of every type loaded with its name, then one
// resource added and the map saved, and the saved file opened again, which must load.
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/FuzzScratch.h"
#include "fuzz/FuzzTarget.h"
#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/files/VFile.h"
#include "legacy/toolbox/resources/VMacRsrcFork.h"

namespace {

oldbox::VMacRsrcFork* ResourceForkOpen(const std::string& path) {
  oldbox::VText text;
  oldbox::Utf8ToPathText(path, text);
  auto* file = new oldbox::VFile(text, 0, 0, 0);
  if (file->Open(3) != 0) {
    delete file;
    return nullptr;
  }
  return new oldbox::VMacRsrcFork(file, 2);
}

}  // namespace

QZ_FUZZ_SETUP(resource_fork) {
  static oldbox::VMemoryMgr_Mac manager;
  oldbox::VMemoryMgr::Install(&manager);
}

QZ_FUZZ_TARGET(resource_fork) {
  const std::filesystem::path root = QzFuzzScratchPath("resource-fork");
  std::error_code ec;
  std::filesystem::create_directories(root, ec);
  const std::string path = (root / "fork.rsrc").string();
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
  oldbox::VMacRsrcFork* fork = ResourceForkOpen(path);
  if (!fork) return 0;
  bool saved = false;
  if (fork->IsLoaded()) {
    oldbox::sLONG types = 0;
    fork->CountTypes(&types);
    for (oldbox::sLONG t = 1; t <= types; ++t) {
      oldbox::uLONG type = 0;
      if (fork->GetIndType(t, &type) != 0) continue;
      oldbox::sLONG count = 0;
      fork->CountResources(type, &count);
      for (oldbox::sLONG i = 1; i <= count; ++i) {
        oldbox::VHandle handle = nullptr;
        if (fork->GetIndResource(type, i, &handle) != 0 || !handle) continue;
        oldbox::uBYTE name[256];
        fork->GetResInfo(handle, nullptr, nullptr, name);
      }
    }
    saved = fork->AddResource("added", 5, 0x46555A5A, fork->UniqueID(0x46555A5A), nullptr) == 0 && fork->Save() == 0;
  }
  fork->Release();
  if (saved) {
    oldbox::VMacRsrcFork* again = ResourceForkOpen(path);
    if (again && !again->IsLoaded()) __builtin_trap();  // what the fork saved, it reads back
    if (again) again->Release();
  }
  std::filesystem::remove(path, ec);
  return 0;
}
