// The "Compact" compression of backups against zlib at level 6 (what `gzip -6` does), on the same
// bytes in the same run: a data file of 8 MiB made like the engine's (pages of records with
// repeated field texts, zero-filled free space). The "vs_zlib" counter is our time over zlib's
// (the goal is at most 3), "ratio" our compressed size over zlib's.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "bench/BenchTimer.h"
#include "maintenance/archive/ARCompression.h"

namespace {

constexpr size_t kBlock = 32768;  // the compression stream's block

std::vector<unsigned char> MakeDataFile() {
  std::vector<unsigned char> file;
  std::mt19937 random(7);
  const char* words[] = {"invoice", "customer", "Paris", "Lyon", "paid", "open", "note", "item", "stock", "order"};
  while (file.size() < (8u << 20)) {
    std::vector<unsigned char> page(4096, 0);
    size_t at = 16 + random() % 64;
    // Records fill most of a page; the rest stays zero.
    while (at + 120 < page.size() - random() % 1500) {
      std::string record = std::to_string(random() % 100000) + "|" + words[random() % 10] + " " + words[random() % 10] +
                           "|" + std::to_string(random() % 1000) + "." + std::to_string(random() % 100) + "|";
      for (char c : record) {
        page[at++] = static_cast<unsigned char>(c);
        page[at++] = 0;  // UTF-16
      }
    }
    file.insert(file.end(), page.begin(), page.end());
  }
  return file;
}

void BM_CompactBackupCompression(benchmark::State& state) {
  static const std::vector<unsigned char> file = MakeDataFile();
  std::vector<unsigned char> out(kBlock * 2 + 64), zout(compressBound(kBlock));
  TimeSum ours, zlib;
  size_t ourBytes = 0, zlibBytes = 0;
  for (auto _ : state) {
    ourBytes = zlibBytes = 0;
    {
      StTimed timed(ours);
      for (size_t at = 0; at < file.size(); at += kBlock)
        ourBytes += size_t(ARCompressBlock(file.data() + at, nexa::sLONG(std::min(kBlock, file.size() - at)), out.data()));
    }
    {
      StTimed timed(zlib);
      for (size_t at = 0; at < file.size(); at += kBlock) {
        uLongf length = uLongf(zout.size());
        compress2(zout.data(), &length, file.data() + at, uLong(std::min(kBlock, file.size() - at)), 6);
        zlibBytes += length;
      }
    }
  }
  state.counters["vs_zlib"] = ours.cpu / zlib.cpu;
  state.counters["ratio"] = double(ourBytes) / double(zlibBytes);
  state.counters["MB_per_s"] = double(file.size()) * double(state.iterations()) / ours.wall / 1e6;
}
BENCHMARK(BM_CompactBackupCompression)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
