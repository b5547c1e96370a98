// The administration monitor's rounds over 2,000 processes next to a plain loop reading the same
// figures in the same run: one sample (every figure due, every process row's values) and one
// delta of the monitor data reply, against reading /proc's memory, processor and network files
// once and each task's processor clock. "sample_vs_plain" and "delta_vs_plain" are the CPU times
// of the monitor's sample and of its delta over the loop's, "vs_plain" the two together.
#include <benchmark/benchmark.h>

#include <time.h>

#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchTimer.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VSystem.h"
#include "platform/fundus/VTask.h"
#include "runtime/QzProcessAPI.h"
#include "server/monitor/data/VMonitorLists.h"
#include "server/monitor/data/VQzServerDataController.h"

using namespace nexa;

namespace {

constexpr int kMonitorBenchProcesses = 2000;

// Tasks that stand for the server's processes: made, never run.
std::vector<VRefPtr<VTask>>& MonitorBenchTasks() {
  static std::vector<VRefPtr<VTask>> tasks = [] {
    std::vector<VRefPtr<VTask>> made;
    for (int i = 0; i < kMonitorBenchProcesses; ++i) {
      made.push_back(VRefPtr<VTask>::Adopt(new VTask(nullptr, 0, eTaskStyleFiber, nullptr)));
      made.back()->SetKind(kQzProcessTaskKind);
      made.back()->SetName(VString(("Process " + std::to_string(i)).c_str()));
    }
    return made;
  }();
  return tasks;
}

size_t MonitorBenchReadFile(const char* path) {
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return text.size();
}

void BM_MonitorSampleAndDelta(benchmark::State& state) {
  MonitorBenchTasks();
  auto data = VRefPtr<VQzServerDataController>::Adopt(new VQzServerDataController(false));
  data->Start();
  data->SetProcessDetails(true);
  data->Sample();  // the rows of every task
  TimeSum sample, delta, plain;
  size_t rows = 0, bytes = 0;
  for (auto _ : state) {
    const sLONG8 version = data->GetDataVersion();
    {
      StTimed timed(sample);
      data->InvalidateAll();
      data->Sample();
    }
    {
      StTimed timed(delta);
      VPtrStream reply;
      reply.OpenWriting();
      data->WriteChanges(&reply, version, 0);
      reply.CloseWriting();
      bytes = reply.GetDataSize();
      rows = data->GetProcessesList()->CountObjects();
    }
    {
      StTimed timed(plain);
      size_t read = 0;
      for (const char* path : {"/proc/meminfo", "/proc/self/status", "/proc/stat", "/proc/net/dev"})
        read += MonitorBenchReadFile(path);
      for (VRefPtr<VTask>& task : MonitorBenchTasks()) {
        Real user = 0, kernel = 0;
        task->GetCPUTimes(user, kernel);
        read += size_t(user);
      }
      benchmark::DoNotOptimize(read);
    }
  }
  state.counters["rows"] = double(rows);
  state.counters["reply_bytes"] = double(bytes);
  auto ratio = [&](double cpu) { return plain.cpu > 0 ? cpu / plain.cpu : 0; };
  state.counters["sample_vs_plain"] = ratio(sample.cpu);
  state.counters["delta_vs_plain"] = ratio(delta.cpu);
  state.counters["vs_plain"] = ratio(sample.cpu + delta.cpu);
  state.counters["monitor_ms"] = (sample.cpu + delta.cpu) * 1000 / double(state.iterations());
  state.counters["plain_ms"] = plain.cpu * 1000 / double(state.iterations());
}

BENCHMARK(BM_MonitorSampleAndDelta)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
