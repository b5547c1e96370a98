// The interpreter against the same work in plain C++: one million iterations of arithmetic, a
// text concatenation and a project method call.
#include <benchmark/benchmark.h>

#include <string>

#include "language/interpreter/VStandaloneLanguageContext.h"
#include "language/interpreter/tests/MethodFixture.h"

namespace {

constexpr int32_t kIterations = 1000000;

// For($i;1;1000000) / $x:=$i*2+1%7 / $t:="ab"+$s / $y:=Twice($i) / End for (no precedence:
// $x is ((i*2)+1)%7)
void DefineMethods(VStandaloneLanguageContext& context) {
  VQzTokens* twice = MakeMethod({L().Param(0).Assign().Param(1).Op(kOpMultiply).Long(2)});
  context.DefineMethod(nexa::VString("Twice"), twice);
  twice->Release();
  VQzTokens* loop = MakeMethod({L().Local("x").Assign().Long(0),
                                L().Local("s").Assign().Str("cd"),
                                L().For().Open().Local("i").Sep().Long(1).Sep().Long(kIterations).Close(),
                                L().Local("x").Assign().Local("i").Op(kOpMultiply).Long(2).Op(kOpPlus).Long(1).Op(kOpModulo).Long(7),
                                L().Local("t").Assign().Str("ab").Op(kOpPlus).Local("s"),
                                L().Local("y").Assign().Method("Twice").Open().Local("i").Close(),
                                L().EndFor(),
                                L().Inter("x").Assign().Local("x")});
  context.DefineMethod(nexa::VString("Loop"), loop);
  loop->Release();
}

void BM_Interpreted(benchmark::State& state) {
  VStandaloneLanguageContext context;
  DefineMethods(context);
  for (auto _ : state) {
    nexa::sWORD code = context.RunMethod(nexa::VString("Loop"), 0, nullptr);
    benchmark::DoNotOptimize(code);
  }
  state.SetItemsProcessed(state.iterations() * kIterations);
}

__attribute__((noinline)) int32_t Twice(int32_t n) { return n * 2; }

void BM_PlainCpp(benchmark::State& state) {
  for (auto _ : state) {
    int32_t x = 0, y = 0;
    std::u16string s = u"cd", t;
    for (int32_t i = 1; i <= kIterations; ++i) {
      x = (i * 2 + 1) % 7;
      t = u"ab" + s;
      y = Twice(i);
      benchmark::DoNotOptimize(t);
    }
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(y);
  }
  state.SetItemsProcessed(state.iterations() * kIterations);
}

BENCHMARK(BM_Interpreted)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainCpp)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
