// The server's folder cache of a 2,000-file, 100 MB tree (one archive per top-level item, the
// host's block compression) next to `tar -czf` of the same tree in the same run: prints both
// times and their ratio, then the time of a rebuild with nothing changed (no archive written).
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchShell.h"
#include "design/deploy/FolderCache.h"
#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/engine/VEngine.h"
#include "maintenance/archive/HostBlockCompression.h"

namespace fs = std::filesystem;

namespace {

int32_t FolderCacheBenchBlocks(int16_t selector, QzHostCallBlock* block) {
  if (selector != -441 && selector != 441) return block->error = -1;
  block->longValue = HostBlockCompression(block->flag != 0, block->param1, block->handle, block->long1,
                                          block->textHandle, block->long2);
  return 0;
}

// 20 top-level folders of 100 files of 50 KB: text-like bytes that compress about as documents do.
void MakeTree(const fs::path& root) {
  std::mt19937 random(7);
  const char words[][8] = {"invoice", "total", "client", "order", "paid", "stock", "item", "price"};
  for (int folder = 0; folder < 20; ++folder) {
    const fs::path dir = root / ("Folder" + std::to_string(folder));
    fs::create_directories(dir);
    for (int file = 0; file < 100; ++file) {
      std::string text;
      text.reserve(51200);
      while (text.size() < 51200) {
        text += words[random() % 8];
        text += ' ';
        text += std::to_string(random() % 100000);
        text += (random() % 9 == 0) ? '\n' : ' ';
      }
      text.resize(51200);
      std::ofstream(dir / ("file" + std::to_string(file) + ".txt"), std::ios::binary) << text;
    }
  }
}

double Seconds(const std::chrono::steady_clock::time_point& start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
  static oldbox::VMemoryMgr_Mac memory;
  oldbox::VMemoryMgr::Install(&memory);
  oldbox::VEngine::SetCallbackEntry(FolderCacheBenchBlocks);
  const fs::path work = fs::temp_directory_path() / ("qz_foldercache_bench_" + std::to_string(::getpid()));
  const fs::path tree = work / "Resources";
  MakeTree(tree);
  auto start = std::chrono::steady_clock::now();
  FolderCacheBuild build;
  BuildFolderCache(tree.string(), (work / "Cache").string(), true, &build);
  const double cache = Seconds(start);
  std::uintmax_t cacheBytes = 0;
  for (const auto& entry : fs::directory_iterator(work / "Cache")) cacheBytes += entry.file_size();
  start = std::chrono::steady_clock::now();
  std::string out;
  const bool tarred = Capture("tar -czf " + Quote((work / "tree.tgz").string()) + " -C " + Quote(work.string()) +
                                  " Resources",
                              out);
  const double tar = Seconds(start);
  start = std::chrono::steady_clock::now();
  FolderCacheBuild again;
  BuildFolderCache(tree.string(), (work / "Cache").string(), true, &again);
  const double rebuild = Seconds(start);
  std::printf("folder cache: %d archives, %.2f MB, %.3f s\n", int(build.compressed), double(cacheBytes) / 1e6, cache);
  if (tarred)
    std::printf("tar -czf: %.2f MB, %.3f s\nratio (cache / tar): %.2f\n", double(fs::file_size(work / "tree.tgz")) / 1e6,
                tar, tar > 0 ? cache / tar : 0.0);
  std::printf("unchanged rebuild: %d archives written, %.3f s\n", int(again.compressed), rebuild);
  std::error_code ec;
  fs::remove_all(work, ec);
  return 0;
}
