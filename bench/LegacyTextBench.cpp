// Typing into a legacy styled text frame's engine: 2,000 keys, half at the end and half in the
// middle of a text of 5,000 paragraphs, replayed as the toolbox replays keys (through the
// rich-edit host into the text services), next to the toolkit's own styled text view typing the
// same keys into the same text in the same run. "vs_view" is the engine's CPU time over the
// view's; "key_us" the engine's time a key.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/BenchTimer.h"
#include "bench/BenchToolbox.h"
#include "legacy/toolbox/text/NativeTextEdit.h"
#include "platform/fenestra/VEvent.h"
#include "platform/fenestra/VStyledTextEditView.h"

using namespace oldbox;

namespace {

constexpr int kParagraphs = 5000, kKeys = 2000;

std::u16string Text() {
  std::u16string text;
  for (int i = 0; i < kParagraphs; ++i) {
    if (i) text += u'\r';
    text += u"Paragraph " + std::u16string(1, char16_t(u'A' + i % 26)) + u" of a long styled text, typed into.";
  }
  return text;
}

char16_t KeyAt(int i) { return char16_t(u'a' + i % 26); }

void TypeIntoEngine(NativeTextEdit& engine, sLONG at) {
  engine.SetSelection(at, at);
  VKeyEventRecord key{};
  key.fWhat = 3;
  for (int i = 0; i < kKeys / 2; ++i) {
    key.fMessage = sLONG(KeyAt(i));
    engine.HandleKey(key);
  }
}

void TypeIntoView(nexa::VStyledTextEditView& view, sLONG at) {
  view.Select(at, at);
  for (int i = 0; i < kKeys / 2; ++i) {
    nexa::VKeyEvent* key = nexa::VKeyEvent::Create(nexa::kEventKeyDown, 0, nexa::VString(std::u16string(1, KeyAt(i))), 0);
    view.DoKeyDown(key);
    key->Release();
  }
}

void BM_LegacyTextTyping(benchmark::State& state) {
  LegacyToolboxBenchSetUp();
  const std::u16string text = Text();
  const nexa::VString shared(text);
  TimeSum engineTime, viewTime;
  sLONG typed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    NativeTextEdit engine(win32::RECT{0, 0, 600, 400}, nullptr, nullptr, 0x2 | 0x4 | 0x8 | 0x40000 | 0x80000 | 0x200000, 0, 0);
    engine.SetMaxLength(0x7FFFFFFF);
    engine.SetText(reinterpret_cast<const UniChar*>(text.c_str()), false);
    auto held = nexa::VRefPtr<nexa::VStyledTextEditView>::Adopt(new nexa::VStyledTextEditView(
        nullptr,
        nexa::kTextMultiLine | nexa::kTextVerticalScrollBar | nexa::kTextVerticalScrolling | nexa::kTextEntryAllowed |
            nexa::kTextVisible | nexa::kTextWordWrap | nexa::kTextStyled,
        nexa::VRect(0, 0, 600, 400)));
    nexa::VStyledTextEditView& view = *held;
    view.SetText(shared);
    view.FinalizeInit();
    const sLONG length = sLONG(text.size());
    state.ResumeTiming();
    {
      StTimed timed(engineTime);
      TypeIntoEngine(engine, length);
      TypeIntoEngine(engine, length / 2);
    }
    {
      StTimed timed(viewTime);
      TypeIntoView(view, length);
      TypeIntoView(view, length / 2);
    }
    typed = engine.GetLength(3) - length;
    if (sLONG(view.GetText().GetLength()) - length != typed) state.SkipWithError("the two did not type the same");
  }
  if (typed != kKeys) state.SkipWithError("the engine did not take every key");
  state.counters["vs_view"] = viewTime.cpu > 0 ? engineTime.cpu / viewTime.cpu : 0;
  state.counters["key_us"] = engineTime.cpu * 1e6 / double(kKeys * state.iterations());
}
BENCHMARK(BM_LegacyTextTyping)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
