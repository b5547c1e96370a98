// The legacy toolbox's collections next to the standard library on the same data in the same
// run: sorting 1,000,000 random longs in a long array against std::sort, and 1,000,000 sparse
// stores and reads in an indexed list against std::map. Each "vs_std" counter is our CPU time
// over the standard library's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include "bench/BenchTimer.h"
#include "legacy/toolbox/collections/VIndexedList.h"
#include "legacy/toolbox/collections/VTypedArrays.h"
#include "legacy/toolbox/core/VMemoryMgr.h"

using namespace oldbox;

namespace {

constexpr size_t kCollectionsBenchCount = 1000000;

VMemoryMgr_Mac& CollectionsBenchMemory() {
  static VMemoryMgr_Mac memory;
  static bool installed = (VMemoryMgr::Install(&memory), true);
  (void)installed;
  return memory;
}

void CollectionsBenchRatio(benchmark::State& state, const TimeSum& ours, const TimeSum& reference) {
  state.counters["vs_std"] = reference.cpu > 0 ? ours.cpu / reference.cpu : 0;
  state.counters["ours_ms"] = ours.cpu * 1000 / double(state.iterations());
  state.counters["std_ms"] = reference.cpu * 1000 / double(state.iterations());
}

void BM_SortLongs(benchmark::State& state) {
  CollectionsBenchMemory();
  std::mt19937 random(11);
  std::vector<sLONG> values(kCollectionsBenchCount);
  for (sLONG& v : values) v = sLONG(random());
  TimeSum ours, reference;
  for (auto _ : state) {
    VArrayLong array;
    array.SetFromBuffer(values.data(), sLONG(values.size()));
    std::vector<sLONG> copy = values;
    {
      StTimed timed(ours);
      array.Sort(false);
    }
    {
      StTimed timed(reference);
      std::sort(copy.begin(), copy.end());
    }
    if (array.GetLong(1) != copy.front() || array.GetLong(sLONG(copy.size())) != copy.back())
      state.SkipWithError("the two sorts differ");
    benchmark::DoNotOptimize(copy.data());
  }
  CollectionsBenchRatio(state, ours, reference);
}

void BM_SparseIndexedList(benchmark::State& state) {
  CollectionsBenchMemory();
  std::mt19937 random(13);
  std::vector<sLONG> indexes(kCollectionsBenchCount);
  for (sLONG& i : indexes) i = sLONG(random() % 2000000000u) + 1;
  static VObject element;
  TimeSum ours, reference;
  for (auto _ : state) {
    size_t foundOurs = 0, foundStd = 0;
    {
      StTimed timed(ours);
      VIndexedList list(2147483647);
      for (sLONG i : indexes) list.SetAt(&element, i);
      for (sLONG i : indexes) foundOurs += list.GetAt(i) != nullptr;
      list.RemoveAll(true);
    }
    {
      StTimed timed(reference);
      std::map<sLONG, VObject*> map;
      for (sLONG i : indexes) map[i] = &element;
      for (sLONG i : indexes) foundStd += map.find(i) != map.end();
    }
    if (foundOurs != foundStd) state.SkipWithError("the two stores differ");
  }
  CollectionsBenchRatio(state, ours, reference);
}

}  // namespace

BENCHMARK(BM_SortLongs)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SparseIndexedList)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
