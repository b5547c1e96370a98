// Files in the Macintosh resource-fork layout, as the toolbox's own Resource Manager opens
// them: the map read and checked, every resource of every type loaded with its name, then one
// resource added and the map saved, and the saved file opened again, which must load. That file's
// blocks are then rewritten, shrunk and grown (some written at once, the rest by the save) by
// sizes the input's own bytes choose, and one resource is added without a handle; saved and opened
// once more, every resource must read back as it was left. A save that fails leaves a file that
// still opens.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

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

std::string ResourceForkBytes(oldbox::VHandle handle) {
  return std::string(*handle, size_t(oldbox::VMemoryMgr::Get()->GetHandleSize(handle)));
}

// Every resource's handle by type index and resource index, loaded; the handles stay the fork's.
std::vector<std::vector<oldbox::VHandle>> ResourceForkLoadAll(oldbox::VMacRsrcFork& fork) {
  std::vector<std::vector<oldbox::VHandle>> all;
  oldbox::sLONG types = 0;
  fork.CountTypes(&types);
  for (oldbox::sLONG t = 1; t <= types; ++t) {
    std::vector<oldbox::VHandle>& handles = all.emplace_back();
    oldbox::uLONG type = 0;
    if (fork.GetIndType(t, &type) != 0) continue;
    oldbox::sLONG count = 0;
    fork.CountResources(type, &count);
    for (oldbox::sLONG i = 1; i <= count; ++i) {
      oldbox::VHandle handle = nullptr;
      if (fork.GetIndResource(type, i, &handle) != 0) handle = nullptr;
      if (handle) {
        oldbox::uBYTE name[256];
        fork.GetResInfo(handle, nullptr, nullptr, name);
      }
      handles.push_back(handle);
    }
  }
  return all;
}

// Rewrites every block: its new size is the old one give or take what one input byte says,
// filled with a byte of its own; every third is written at once, the others wait for the save.
void ResourceForkRewrite(oldbox::VMacRsrcFork& fork, const std::vector<std::vector<oldbox::VHandle>>& all,
                         const uint8_t* data, size_t size) {
  oldbox::VMemoryMgr* memory = oldbox::VMemoryMgr::Get();
  size_t n = 0;
  for (const std::vector<oldbox::VHandle>& handles : all)
    for (oldbox::VHandle handle : handles) {
      if (!handle) continue;
      const uint8_t choice = size ? data[(n * 7) % size] : 0;
      const oldbox::sLONG old = memory->GetHandleSize(handle);
      oldbox::sLONG grown = old + oldbox::sLONG(choice % 96) - 32;
      if (choice & 0x80) grown += 600;
      if (grown < 0) grown = 0;
      if (!memory->SetHandleSize(handle, grown)) continue;
      if (grown > old) std::memset(*handle + old, int('a' + n % 26), size_t(grown - old));
      if (grown > 0) (*handle)[0] = char(n);
      fork.ChangedResource(handle);
      if (n % 3 == 0) fork.WriteResource(handle);
      ++n;
    }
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
    ResourceForkLoadAll(*fork);
    saved = fork->AddResource("added", 5, 0x46555A5A, fork->UniqueID(0x46555A5A), nullptr) == 0 && fork->Save() == 0;
  }
  fork->Release();
  if (saved) {
    oldbox::VMacRsrcFork* again = ResourceForkOpen(path);
    if (again && !again->IsLoaded()) __builtin_trap();  // what the fork saved, it reads back
    // None for a resource that did not load: it has no bytes to compare.
    std::vector<std::vector<std::optional<std::string>>> expected;
    bool rewritten = false, saveFailed = false;
    if (again) {
      ResourceForkRewrite(*again, ResourceForkLoadAll(*again), data, size);
      again->AddResource(oldbox::VHandle(nullptr), 0x46555A5A, again->UniqueID(0x46555A5A), nullptr);
      // Taken after the addition, so that the empty resource is compared too.
      const std::vector<std::vector<oldbox::VHandle>> all = ResourceForkLoadAll(*again);
      rewritten = again->Save() == 0;
      saveFailed = !rewritten;
      for (const std::vector<oldbox::VHandle>& handles : all) {
        std::vector<std::optional<std::string>>& bytes = expected.emplace_back();
        for (oldbox::VHandle handle : handles)
          bytes.push_back(handle ? std::optional<std::string>(ResourceForkBytes(handle)) : std::nullopt);
      }
      again->Release();
    }
    if (saveFailed) {
      oldbox::VMacRsrcFork* kept = ResourceForkOpen(path);
      if (!kept || !kept->IsLoaded()) __builtin_trap();  // a refused save wrote nothing that breaks the file
      kept->Release();
    }
    if (rewritten) {
      // The rewritten file loads, and every block holds what was left in its handle.
      oldbox::VMacRsrcFork* last = ResourceForkOpen(path);
      if (!last || !last->IsLoaded()) __builtin_trap();
      const std::vector<std::vector<oldbox::VHandle>> all = ResourceForkLoadAll(*last);
      if (all.size() != expected.size()) __builtin_trap();
      for (size_t t = 0; t < all.size(); ++t) {
        if (all[t].size() != expected[t].size()) __builtin_trap();
        for (size_t i = 0; i < all[t].size(); ++i)
          if (expected[t][i] && (!all[t][i] || ResourceForkBytes(all[t][i]) != *expected[t][i])) __builtin_trap();
      }
      last->Release();
    }
  }
  std::filesystem::remove(path, ec);
  return 0;
}
