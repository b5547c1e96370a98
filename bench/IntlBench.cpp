// The legacy toolbox's character-set conversions and string comparisons next to ICU on the same
// data in the same run: 20 MB of text converted from and to the Mac and ANSI sets and UTF-8
// (against ucnv), and a million comparisons of words (against ucol_strcoll). Each "vs_icu"
// counter is our time over ICU's.
#include <benchmark/benchmark.h>
#include <unicode/ucnv.h>
#include <unicode/ucol.h>

#include <random>
#include <string>
#include <vector>

#include "bench/BenchTimer.h"
#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/intl/VIntlManagerRoot.h"
#include "legacy/toolbox/strings/VUniString.h"

using namespace oldbox;

namespace {

constexpr size_t kTextUnits = 10u << 20;  // 20 MB of UTF-16

struct IntlBenchToolbox {
  VMemoryMgr_Mac memory;
  IntlBenchToolbox() {
    VMemoryMgr::Install(&memory);
    InitIntlManager(1033, nullptr);
  }
};

IntlBenchToolbox& Toolbox() {
  static IntlBenchToolbox toolbox;
  return toolbox;
}

const std::vector<UniChar>& WesternText() {
  static const std::vector<UniChar> text = [] {
    std::vector<UniChar> units;
    std::mt19937 random(3);
    const char16_t* words[] = {u"caf\u00e9", u"na\u00efve", u"stra\u00dfe", u"invoice", u"\u00c9t\u00e9", u"order",
                               u"r\u00e9sum\u00e9", u"\u20ac12", u"d\u00e9j\u00e0", u"Lyon"};
    while (units.size() < kTextUnits) {
      for (const char16_t* c = words[random() % 10]; *c; ++c) units.push_back(*c);
      units.push_back(u' ');
    }
    return units;
  }();
  return text;
}

void ReportRatio(benchmark::State& state, const TimeSum& ours, const TimeSum& icu) {
  state.counters["vs_icu"] = icu.cpu > 0 ? ours.cpu / icu.cpu : 0;
  state.counters["ours_ms"] = ours.cpu * 1000 / double(state.iterations());
  state.counters["icu_ms"] = icu.cpu * 1000 / double(state.iterations());
}

// From UTF-16 to the bytes of a set and back, ours and ICU's converter of the same code page.
void ConvertBoth(benchmark::State& state, bool mac, bool utf8) {
  Toolbox();
  VIntlMgr* intl = GetDefaultIntlMgr();
  const std::vector<UniChar>& text = WesternText();
  std::vector<uBYTE> bytes(text.size() * 3 + 16);
  std::vector<UniChar> back(text.size() + 16);
  UErrorCode status = U_ZERO_ERROR;
  UConverter* converter = ucnv_open(utf8 ? "UTF-8" : mac ? "macos-0_2-10.2" : "windows-1252", &status);
  TimeSum ours, icu;
  for (auto _ : state) {
    sLONG produced = 0, consumed = 0, units = 0;
    {
      StTimed timed(ours);
      if (utf8) {
        intl->UniToUtf8(text.data(), sLONG(text.size()), &consumed, bytes.data(), sLONG(bytes.size()), &produced);
        intl->Utf8ToUni(bytes.data(), produced, &consumed, back.data(), sLONG(back.size()), &units);
      } else {
        const UniChar* source = text.data();
        uBYTE* out = bytes.data();
        mac ? intl->UniToMac(&source, &out, bytes.data() + bytes.size(), sLONG(text.size()))
            : intl->UniToAnsi(&source, &out, bytes.data() + bytes.size(), sLONG(text.size()));
        produced = sLONG(out - bytes.data());
        const uBYTE* in = bytes.data();
        UniChar* unitOut = back.data();
        mac ? intl->MacToUni(&in, &unitOut, back.data() + back.size(), produced)
            : intl->AnsiToUni(&in, &unitOut, back.data() + back.size(), produced);
      }
    }
    {
      StTimed timed(icu);
      status = U_ZERO_ERROR;
      int32_t n = ucnv_fromUChars(converter, reinterpret_cast<char*>(bytes.data()), int32_t(bytes.size()),
                                  reinterpret_cast<const UChar*>(text.data()), int32_t(text.size()), &status);
      status = U_ZERO_ERROR;
      ucnv_toUChars(converter, reinterpret_cast<UChar*>(back.data()), int32_t(back.size()),
                    reinterpret_cast<const char*>(bytes.data()), n, &status);
    }
    benchmark::DoNotOptimize(back.data());
  }
  ucnv_close(converter);
  ReportRatio(state, ours, icu);
}

void BM_MacConversion(benchmark::State& state) { ConvertBoth(state, true, false); }
void BM_AnsiConversion(benchmark::State& state) { ConvertBoth(state, false, false); }
void BM_Utf8Conversion(benchmark::State& state) { ConvertBoth(state, false, true); }

void BM_Comparisons(benchmark::State& state) {
  Toolbox();
  std::mt19937 random(5);
  const char16_t* words[] = {u"Dupont", u"dupond", u"\u00c9milie", u"emile", u"Zo\u00eb", u"zoe", u"caf\u00e9",
                             u"Cafe", u"stra\u00dfe", u"strasse", u"Lyon", u"lyons"};
  std::vector<std::unique_ptr<VStr<31>>> texts;
  for (const char16_t* w : words) {
    texts.push_back(std::make_unique<VStr<31>>());
    texts.back()->SetUniCString(reinterpret_cast<const UniChar*>(w));
  }
  std::vector<std::pair<size_t, size_t>> pairs(1000000);
  for (auto& p : pairs) p = {random() % texts.size(), random() % texts.size()};
  UErrorCode status = U_ZERO_ERROR;
  UCollator* collator = ucol_open("en_US", &status);
  ucol_setStrength(collator, UCOL_SECONDARY);
  TimeSum ours, icu;
  for (auto _ : state) {
    sLONG sum = 0;
    {
      StTimed timed(ours);
      for (const auto& [a, b] : pairs) sum += texts[a]->Compare(*texts[b], false);
    }
    {
      StTimed timed(icu);
      for (const auto& [a, b] : pairs) {
        const auto* x = static_cast<const UChar*>(texts[a]->LockData());
        const auto* y = static_cast<const UChar*>(texts[b]->LockData());
        sum += ucol_strcoll(collator, x, texts[a]->GetLength(), y, texts[b]->GetLength());
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  ucol_close(collator);
  ReportRatio(state, ours, icu);
}

}  // namespace

BENCHMARK(BM_MacConversion)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AnsiConversion)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Utf8Conversion)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Comparisons)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
