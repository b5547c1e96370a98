// Folder archives, as the legacy toolbox unpacks them: the segment files with their headers, the
// compressed header section, then the data section through the layers the header names,
// extracted into a scratch folder. The first byte chooses into how many segment files (one to
// three) the rest is cut.
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/FuzzScratch.h"
#include "fuzz/FuzzTarget.h"
#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/engine/VEngine.h"
#include "legacy/toolbox/files/VPath.h"
#include "legacy/toolbox/streams/VFileFolderStream.h"
#include "maintenance/archive/HostBlockCompression.h"

namespace {

int32_t FolderArchiveHost(int16_t selector, QzHostCallBlock* block) {
  if (selector != -441 && selector != 441) return block->error = -1;
  block->longValue = HostBlockCompression(block->flag != 0, block->param1, block->handle, block->long1,
                                          block->textHandle, block->long2);
  return 0;
}

}  // namespace

QZ_FUZZ_SETUP(folder_archive) {
  static oldbox::VMemoryMgr_Mac manager;
  oldbox::VMemoryMgr::Install(&manager);
  oldbox::VEngine::SetCallbackEntry(FolderArchiveHost);
}

QZ_FUZZ_TARGET(folder_archive) {
  if (size < 1) return 0;
  namespace fs = std::filesystem;
  const fs::path root = QzFuzzScratchPath("folder-archive");
  std::error_code ec;
  fs::remove_all(root, ec);
  fs::create_directories(root / "into", ec);
  const int segments = 1 + data[0] % 3;
  ++data;
  --size;
  const size_t part = (size + size_t(segments) - 1) / size_t(segments);
  for (int i = 0; i < segments; ++i) {
    const size_t from = std::min(size, part * size_t(i)), to = std::min(size, from + part);
    char name[32];
    std::snprintf(name, sizeof name, "F.part%03d.arc", i + 1);
    std::ofstream(root / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(data + from), std::streamsize(to - from));
  }
  {
    oldbox::VFileFolderUnStream reader(true);
    reader.SetArchivePath(oldbox::Utf8ToPathText((root / "F.part001.arc").string()), true);
    reader.SetDestinationFolder(oldbox::Utf8ToPathText((root / "into").string()));
    reader.Extract(false);
  }
  // Nothing may land outside the destination.
  for (const auto& entry : fs::directory_iterator(root, ec)) {
    const std::string name = entry.path().filename().string();
    if (name != "into" && name.rfind("F.part", 0) != 0) __builtin_trap();
  }
  fs::remove_all(root, ec);
  return 0;
}
