// The method editor's colouring and folding of a 10,000-line method next to the method parser
// parsing the same lines alone, in the same run: the "vs_parser" counter is the editor's CPU time
// over the parser's (colouring parses each statement once, so the rest is its own work).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/BenchTimer.h"
#include "design/CParser.h"
#include "platform/components/CodeEditorDocument.h"
#include "design/methodeditor/VLegacyLanguageSyntax.h"
#include "design/tests/ParserTestSupport.h"

using namespace nexa;

namespace {

constexpr int kMethodEditorBenchLines = 10000;

// Blocks of every kind, a statement going on over two lines and SQL text among plain lines.
const std::vector<std::string>& MethodEditorBenchLines() {
  static const std::vector<std::string> lines = [] {
    const char* const block[] = {
        "// The totals of the customers",
        "$total:=0",
        "For ($i;1;Records in table([Customers]))",
        "If ([Customers]City=\"Paris\")",
        "$total:=$total+Length([Customers]Name)",
        "Else",
        "ALERT(\"Elsewhere: \"+\\",
        "[Customers]City)",
        "End if",
        "End for",
        "While ($total>10)",
        "$total:=$total-3",
        "End while",
        "Case of",
        ": ($total=1)",
        "$a:=\"one\"",
        ": ($total=2)",
        "$a:=\"two\"",
        "Else",
        "$a:=\"many\"",
        "End case",
        "Begin SQL",
        "SELECT Name FROM Customers WHERE City = 'Paris'",
        "End SQL"};
    std::vector<std::string> made;
    while (made.size() < size_t(kMethodEditorBenchLines))
      for (const char* line : block) made.push_back(line);
    made.resize(kMethodEditorBenchLines);
    return made;
  }();
  return lines;
}

void BM_ColourAndFold10000Lines(benchmark::State& state) {
  SetUpParserTests();
  VString text;
  for (const std::string& line : MethodEditorBenchLines()) {
    if (!text.IsEmpty()) text.AppendUniChar(u'\r');
    text.AppendString(VString(line.c_str()));
  }
  MethodEditorPreferences settings;
  VLegacyLanguageSyntax syntax(&settings);
  TimeSum editor, parser;
  for (auto _ : state) {
    {
      StTimed timed(editor);
      CodeEditorDocument document(new VLegacyLanguageSyntaxParams(nullptr, nullptr, 0, 0, &TestDatabase()));
      document.SetText(text);
      syntax.ColorizeAll(document);
      benchmark::DoNotOptimize(document.GetLine(kMethodEditorBenchLines - 1).level);
    }
    {
      StTimed timed(parser);
      CParser parse(true, &TestDatabase());
      for (const std::string& line : MethodEditorBenchLines())
        benchmark::DoNotOptimize(parse.ParseString(0, VString(line.c_str())));
    }
  }
  state.counters["vs_parser"] = parser.cpu > 0 ? editor.cpu / parser.cpu : 0;
  state.counters["editor_ms"] = editor.cpu * 1000 / double(state.iterations());
  state.counters["parser_ms"] = parser.cpu * 1000 / double(state.iterations());
}

}  // namespace

BENCHMARK(BM_ColourAndFold10000Lines)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
