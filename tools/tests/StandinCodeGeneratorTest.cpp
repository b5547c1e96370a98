// The stand-in compiler's code generation and back end: generated C compiled by gcc into a block
// that runs where it is placed (called here through a frame of our own), what the block may not
// hold, and what the generator leaves interpreted.
#include <sys/mman.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "language/interpreter/CompiledCodeHeader.h"
#include "language/interpreter/CompiledMiscOperation.h"
#include "language/interpreter/CompiledTextServices.h"
#include "language/interpreter/OperatorTable.h"
#include "language/values/ValueCell.h"
#include "language/values/ValueConversions.h"
#include "platform/fundus/VErrorContext.h"
#include "platform/fundus/VString.h"
#include "runtime/VQzLegacyGlobals.h"
#include "tools/compiler-standin/StandinCodeGenerator.h"
#include "tools/compiler-standin/StandinNativeBuild.h"

using namespace qzstandin;

namespace {

// Token bytes of one line, kept alive with the lines that point into them.
struct GenTestMethod {
  std::vector<std::vector<uint8_t>> tokens;  // per line, all tokens one after another
  std::vector<StandinLine> Lines() {
    std::vector<StandinLine> lines;
    for (const std::vector<uint8_t>& bytes : tokens) {
      StandinLine line;
      for (size_t at = 0; at < bytes.size();) {
        int32_t size = StandinTokenSize(bytes.data() + at, int32_t(bytes.size() - at));
        EXPECT_GT(size, 0);
        if (size <= 0) break;
        line.push_back({bytes[at], bytes.data() + at, size});
        at += size_t(size);
      }
      lines.push_back(line);
    }
    return lines;
  }
};

// Grown, then copied into: GCC 12 optimising takes an insert into a vector just made for a copy
// past its end (-Warray-bounds, -Wstringop-overflow), which cannot happen.
void GenAppend(std::vector<uint8_t>& out, std::initializer_list<uint8_t> bytes) {
  const size_t at = out.size();
  out.resize(at + bytes.size());
  std::copy(bytes.begin(), bytes.end(), out.begin() + std::ptrdiff_t(at));
}
void GenParameter(std::vector<uint8_t>& out, int n) { GenAppend(out, {13, 0, uint8_t(n), uint8_t(n >> 8)}); }
void GenOperator(std::vector<uint8_t>& out, uint8_t op) { GenAppend(out, {0, 0, op, 0}); }
void GenNumber(std::vector<uint8_t>& out, int value) {
  // The 80-bit extended form, big-endian, of a small whole number.
  uint8_t token[14] = {2, 0, 1, 0};
  if (value != 0) {
    unsigned magnitude = unsigned(value < 0 ? -value : value);
    int exponent = 31 - __builtin_clz(magnitude);
    uint64_t mantissa = uint64_t(magnitude) << (63 - exponent);
    uint16_t head = uint16_t((value < 0 ? 0x8000 : 0) | (16383 + exponent));
    token[4] = uint8_t(head >> 8);
    token[5] = uint8_t(head);
    for (int i = 0; i < 8; ++i) token[6 + i] = uint8_t(mantissa >> (56 - 8 * i));
  }
  out.insert(out.end(), token, token + 14);
}
void GenText(std::vector<uint8_t>& out, const char* text) {
  uint8_t length = uint8_t(std::strlen(text));
  GenAppend(out, {2, 0, 0, 0, length});
  out.insert(out.end(), text, text + length);
  if ((length + 1) % 2) out.push_back(0);
}

// The method generated, alone in its run, in the first method slot.
std::vector<GeneratedMethodInfo> GenTestOwnMethod(const std::string& name) {
  std::vector<GeneratedMethodInfo> methods(1);
  methods[0].name = name;
  methods[0].upperName = StandinUpper(name);
  methods[0].slot = 61;
  methods[0].generated = true;
  return methods;
}

// Services the generated code calls: the join of texts (7), method entry (40) and the comparison
// level (54).
nexa::sLONG GenTestEntry(CompiledProcessFrame*) { return 0; }
nexa::sLONG GenTestMisc(CompiledProcessFrame* frame, nexa::sLONG selector, void** operands) {
  if (selector == 2068) *static_cast<double*>(operands[0]) = 1e-6;
  // A command run through the misc service: the frame's command service, which raises nothing here.
  if (selector == kMiscCommandRaising) {
    using CommandService = nexa::sLONG (*)(CompiledProcessFrame*, nexa::sLONG, nexa::sLONG, ValueCell**);
    reinterpret_cast<CommandService>(frame->header->entryTable[0])(
        frame, *static_cast<nexa::sLONG*>(operands[0]), *static_cast<nexa::sLONG*>(operands[1]),
        static_cast<ValueCell**>(operands[2]));
    return 0;
  }
  // The runtime's own operations for this compiler's code: texts grown, arrays, number texts.
  if (selector >= kMiscAppendText && selector <= kMiscJoinTexts) return CompiledMiscOperation(frame, selector, operands);
  // Cells let go of and copied.
  if (selector == kMiscClearCell || selector == kMiscCopyCell) return CompiledMiscOperation(frame, selector, operands);
  if (selector == 2060 || selector == kMiscOperatorNaming) {
    // The operator table on copies, as the runtime applies it; an error answers 1.
    ValueCell left{}, right{};
    CopyValueCell(static_cast<ValueCell*>(operands[1]), &left);
    CopyValueCell(static_cast<ValueCell*>(operands[2]), &right);
    const nexa::sWORD error = ApplyOperator(&left, &right, uint8_t(*static_cast<nexa::sLONG*>(operands[0])), false,
                                            static_cast<ValueCell*>(operands[3]), nullptr);
    ClearValueCell(&left);
    ClearValueCell(&right);
    return error != 0 ? 1 : 0;
  }
  return 0;
}

// A frame whose header's entry table holds the services above and the methods' slots.
struct GenTestFrame {
  // The runtime's services of Unicode texts: shared, measured, released.
  void AddTextServices() {
    slots[4] = reinterpret_cast<void*>(&CompiledUniTextToUniText);
    slots[46] = reinterpret_cast<void*>(&CompiledUniTextLength);
    slots[47] = reinterpret_cast<void*>(&CompiledReleaseUniText);
  }
  GenTestFrame() {
    header.serviceCount = 61;
    header.methodCount = 1;
    header.entryTable = slots;
    slots[7] = reinterpret_cast<void*>(&CompiledConcatUniTexts);
    slots[40] = reinterpret_cast<void*>(&GenTestEntry);
    slots[54] = reinterpret_cast<void*>(&GenTestMisc);
    frame.header = &header;
  }
  CompiledCodeHeader header{};
  void* slots[64] = {};
  CompiledProcessFrame frame{};
  char own[24] = {};  // the generated code's own bytes after the frame (kCompiledStackLimitOffset)
};

// The interprocess area as the loader lays it out: the constants' cells, then the header copy,
// which the frame then reads.
struct GenTestTextArea {
  GenTestTextArea(GenTestFrame& frame, const StandinTextPool& texts) : count(texts.texts.size()) {
    const size_t cells = count * size_t(kStandinTextCellSize);
    area.assign((cells + sizeof(CompiledCodeHeader)) / 8 + 1, 0);
    for (size_t k = 0; k < count; ++k) StringToTextCell(nexa::VString(texts.texts[k]), Cell(k));
    auto* header = reinterpret_cast<CompiledCodeHeader*>(reinterpret_cast<char*>(area.data()) + cells);
    *header = frame.header;
    header->headerOffset = nexa::uLONG(cells);
    frame.frame.header = header;
  }
  ~GenTestTextArea() {
    for (size_t k = 0; k < count; ++k) ClearValueCell(Cell(k));
  }
  ValueCell* Cell(size_t k) { return reinterpret_cast<ValueCell*>(reinterpret_cast<char*>(area.data()) + k * kStandinTextCellSize); }
  size_t count;
  std::vector<uint64_t> area;
};

// Executable pages holding a copy of the block, released with it.
struct GenTestCode {
  explicit GenTestCode(const std::vector<uint8_t>& code) : size(code.size()) {
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    EXPECT_NE(p, MAP_FAILED);
    std::memcpy(p, code.data(), size);
    EXPECT_EQ(::mprotect(p, size, PROT_READ | PROT_EXEC), 0);
    address = p;
  }
  ~GenTestCode() { ::munmap(address, size); }
  CompiledMethodProc Entry() const { return reinterpret_cast<CompiledMethodProc>(address); }
  size_t size;
  void* address;
};


// The method generated alone in its run and built into executable pages; null (after the
// failure) when either cannot be done.
std::unique_ptr<GenTestCode> GenTestBuild(GenTestMethod& m, const std::string& name, bool rangeChecking,
                                          StandinTextPool& texts, GeneratedMethod* out = nullptr,
                                          const StandinGlobals* globals = nullptr,
                                          const StandinFields* fields = nullptr) {
  std::vector<GeneratedMethodInfo> methods = GenTestOwnMethod(name);
  GeneratedMethod generated = GenerateMethodC(m.Lines(), 0, methods, rangeChecking, texts, globals, fields);
  EXPECT_TRUE(generated.ok) << generated.why;
  if (!generated.ok) return nullptr;
  std::vector<NativeResult> built = BuildNativeUnits({{name + ".c", generated.source, kGeneratedEntryName}});
  EXPECT_TRUE(built[0].ok) << built[0].message << "\n" << generated.source;
  if (!built[0].ok) return nullptr;
  if (out) *out = generated;
  return std::make_unique<GenTestCode>(built[0].code);
}

// The text a method of no parameters gives, its cell let go.
std::string GenTestTextResult(GenTestCode& code, GenTestFrame& frame) {
  ValueCell result{};
  result.type = VT_UNITEXT;
  ValueCell* parameters[] = {reinterpret_cast<ValueCell*>(kCompiledCallEndMark)};
  code.Entry()(61, &frame.frame, 0, &result, parameters);
  EXPECT_EQ(result.type, VT_UNITEXT);
  if (result.type != VT_UNITEXT) return "";
  nexa::VString text;
  TextCellToString(&result, text);
  ClearValueCell(&result);
  return text.ToUTF8();
}

}  // namespace

TEST(StandinNativeBuild, BlockRunsWhereverItIsPlacedAndRefusesWhatItCannotHold) {
  const char* good = R"(static const double table[3] = {1.5, 2.5, 4.0};
static double pick(int i) { return table[i % 3]; }
__attribute__((visibility("default"))) double entry(double x, int i) { return x * pick(i) + 0.25; }
)";
  std::vector<NativeResult> built =
      BuildNativeUnits({{"good.c", good, "entry"},
                        {"outside.c", "int puts(const char*); int entry(void) { return puts(\"x\"); }", "entry"},
                        {"writable.c", "int counter; int entry(void) { return ++counter; }", "entry"},
                        {"broken.c", "int entry(void) { return }", "entry"},
                        {"noentry.c", "int other(void) { return 1; }", "entry"}});
  ASSERT_EQ(built.size(), 5u);
  ASSERT_TRUE(built[0].ok) << built[0].message;
  EXPECT_EQ(built[0].code[0], 0xE9);  // the jump to the entry
  {
    GenTestCode code(built[0].code);
    auto entry = reinterpret_cast<double (*)(double, int)>(code.address);
    EXPECT_DOUBLE_EQ(entry(2.0, 4), 2.0 * 2.5 + 0.25);
    EXPECT_DOUBLE_EQ(entry(-1.0, 2), -4.0 + 0.25);
  }
  EXPECT_FALSE(built[1].ok);
  EXPECT_NE(built[1].message.find("outside"), std::string::npos) << built[1].message;
  EXPECT_FALSE(built[2].ok);
  EXPECT_NE(built[2].message.find("writable"), std::string::npos) << built[2].message;
  EXPECT_FALSE(built[3].ok);
  EXPECT_NE(built[3].message.find("C compiler failed"), std::string::npos) << built[3].message;
  // A compiler that fails fails the compilation; code it made and the link refuses leaves the
  // method interpreted.
  EXPECT_TRUE(built[3].compilerFailed);
  EXPECT_FALSE(built[1].compilerFailed || built[2].compilerFailed || built[4].compilerFailed);
  EXPECT_FALSE(built[4].ok);
  EXPECT_NE(built[4].message.find("no entry"), std::string::npos) << built[4].message;
}

TEST(StandinNativeBuild, TheTemporaryFolderGoesAfterTheBuild) {
  std::filesystem::path folder = std::filesystem::temp_directory_path() / ("standin-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const char* saved = std::getenv("TMPDIR");
  std::string previous = saved ? saved : "";
  ::setenv("TMPDIR", folder.c_str(), 1);
  std::vector<NativeResult> built = BuildNativeUnits({{"a.c", "int entry(void) { return 3; }", "entry"}});
  if (saved)
    ::setenv("TMPDIR", previous.c_str(), 1);
  else
    ::unsetenv("TMPDIR");
  EXPECT_TRUE(built[0].ok) << built[0].message;
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  std::filesystem::remove_all(folder);
}

TEST(StandinCodeGenerator, AMethodOfNumbersRunsAsTheInterpreterWouldGiveIt) {
  // If ($1<2) / $0:=$1 / Else / $0:=Self($1-1)+Self($1-2) / End if
  GenTestMethod m;
  m.tokens.resize(5);
  GenAppend(m.tokens[0], {16, 0});
  GenAppend(m.tokens[0], {4, 0});
  GenParameter(m.tokens[0], 1);
  GenOperator(m.tokens[0], 4);
  GenNumber(m.tokens[0], 2);
  GenAppend(m.tokens[0], {5, 0});
  GenParameter(m.tokens[1], 0);
  GenAppend(m.tokens[1], {7, 0});
  GenParameter(m.tokens[1], 1);
  GenAppend(m.tokens[2], {17, 0});
  GenParameter(m.tokens[3], 0);
  GenAppend(m.tokens[3], {7, 0});
  const uint8_t fibName[] = {11, 0, 3, 'F', 'i', 'b'};
  for (int k : {1, 2}) {
    if (k == 2) GenOperator(m.tokens[3], 0);
    m.tokens[3].insert(m.tokens[3].end(), fibName, fibName + sizeof fibName);
    GenAppend(m.tokens[3], {4, 0});
    GenParameter(m.tokens[3], 1);
    GenOperator(m.tokens[3], 1);
    GenNumber(m.tokens[3], k);
    GenAppend(m.tokens[3], {5, 0});
  }
  GenAppend(m.tokens[4], {18, 0});
  std::vector<GeneratedMethodInfo> methods = GenTestOwnMethod("Fib");
  methods[0].returnsNumber = true;
  for (bool rangeChecking : {false, true}) {
    StandinTextPool texts;
    GeneratedMethod generated = GenerateMethodC(m.Lines(), 0, methods, rangeChecking, texts);
    ASSERT_TRUE(generated.ok) << generated.why;
    EXPECT_EQ(generated.parameterCount, 1);
    EXPECT_TRUE(generated.returnsNumber);
    std::vector<NativeResult> built = BuildNativeUnits({{"fib.c", generated.source, kGeneratedEntryName}});
    ASSERT_TRUE(built[0].ok) << built[0].message << "\n" << generated.source;
    GenTestCode code(built[0].code);
    GenTestFrame frame;
    frame.frame.rangeChecking = rangeChecking ? 1 : 0;
    ValueCell result{}, parameter{};
    result.type = VT_REAL;
    parameter.type = VT_REAL;
    parameter.u.real = 20;
    ValueCell* parameters[] = {&parameter, reinterpret_cast<ValueCell*>(kCompiledCallEndMark)};
    code.Entry()(61, &frame.frame, 1, &result, parameters);
    EXPECT_EQ(result.type, VT_REAL);
    EXPECT_DOUBLE_EQ(result.u.real, 6765);
    // The caller's method record and line are given back.
    EXPECT_EQ(frame.frame.currentMethod, nullptr);
    EXPECT_EQ(frame.frame.currentLine, 0);
  }
}

TEST(StandinCodeGenerator, WhatCannotBeGeneratedYetStaysInterpreted) {
  std::vector<GeneratedMethodInfo> methods(2);
  methods[0].upperName = "M";
  methods[1].upperName = "T";
  methods[1].slot = 62;
  methods[1].returnsText = true;
  struct {
    const char* what;
    std::vector<std::vector<uint8_t>> lines;
    const char* why;
    bool unicode = true;
  } cases[] = {
      {"a text of other than ASCII characters", {{26, 0, 2, '$', 't', 0, 7, 0}}, "not known"},
      {"a text in code not compiled in Unicode mode", {{26, 0, 2, '$', 't', 0, 7, 0}}, "not known", false},
      // Outside Unicode mode a command's or a method's text is no less a Unicode text.
      {"a command's text outside Unicode mode", {{26, 0, 2, '$', 't', 0, 7, 0, 1, 0, 10, 0, 4, 0}}, "not known", false},
      {"a command's text given to a command outside Unicode mode", {{1, 0, 41, 0, 4, 0, 1, 0, 10, 0, 4, 0}},
       "not compiled in Unicode mode", false},
      {"a method's text outside Unicode mode", {{26, 0, 2, '$', 't', 0, 7, 0, 11, 0, 1, 'T'}}, "not known", false},
      // $0:=$1->-$1
      {"a parameter dereferenced and used as a number", {{13, 0, 0, 0, 7, 0, 13, 0, 1, 0, 28, 0, 0, 0, 1, 0, 13, 0, 1, 0}},
       "parameter $1 dereferenced and used as another kind"},
      {"a command that is not one the code calls", {{1, 0, 1, 0}}, "the command \"Sum\""},
      {"Alert without its text", {{1, 0, 41, 0}}, "the command \"Alert\" with 0 parameters"},
      {"an unclosed If", {{16, 0, 4, 0, 13, 0, 1, 0, 0, 0, 4, 0}}, ""},
      // $nb:=1, then $at:=$at: no value gives $at a kind, told at the line that names it.
      {"a local of no kind", {{26, 0, 2, 'n', 'b', 0, 7, 0}, {26, 0, 2, 'a', 't', 0, 7, 0, 26, 0, 2, 'a', 't', 0}},
       "line 2: the type of the local variable $at is not known"},
  };
  GenText(cases[0].lines[0], "\xe9t\xe9");
  GenText(cases[1].lines[0], "x");
  for (int k : {2, 3}) {
    GenNumber(cases[k].lines[0], 1);
    GenAppend(cases[k].lines[0], {5, 0});
  }
  GenAppend(cases[3].lines[0], {5, 0});
  GenNumber(cases[8].lines[0], 1);
  cases[8].lines[0].insert(cases[8].lines[0].end(), {5, 0});
  GenNumber(cases[9].lines[0], 1);
  for (auto& c : cases) {
    GenTestMethod m;
    m.tokens = c.lines;
    StandinTextPool texts;
    texts.unicode = c.unicode;
    GeneratedMethod generated = GenerateMethodC(m.Lines(), 0, methods, false, texts);
    EXPECT_FALSE(generated.ok) << c.what;
    EXPECT_NE(generated.why.find(c.why), std::string::npos) << c.what << ": " << generated.why;
  }
}

static_assert(kStandinTextCellSize == sizeof(ValueCell), "the image's text cells are value cells");

// Texts: constants, joined, compared as the interpreter compares them, measured, and
// the result a text the caller takes; every text the method made is let go of.
TEST(StandinCodeGenerator, AMethodOfTextsGivesItsTextAsTheInterpreterWould) {
  // $t:="ab" / $t:=$t+"cd" / If (($t="abcd") & (Length($t)=4)) / $0:=$t+"!" / Else / $0:="no" / End if
  const uint8_t t[] = {26, 0, 2, '$', 't', 0};
  GenTestMethod m;
  m.tokens.resize(7);
  GenAppend(m.tokens[0], {26, 0, 2, '$', 't', 0, 7, 0});
  GenText(m.tokens[0], "ab");
  GenAppend(m.tokens[1], {26, 0, 2, '$', 't', 0, 7, 0});
  m.tokens[1].insert(m.tokens[1].end(), t, t + sizeof t);
  GenOperator(m.tokens[1], 0);
  GenText(m.tokens[1], "cd");
  GenAppend(m.tokens[2], {16, 0, 4, 0, 4, 0});
  m.tokens[2].insert(m.tokens[2].end(), t, t + sizeof t);
  GenOperator(m.tokens[2], 6);
  GenText(m.tokens[2], "abcd");
  GenAppend(m.tokens[2], {5, 0});
  GenOperator(m.tokens[2], 8);
  GenAppend(m.tokens[2], {4, 0, 1, 0, 16, 0, 4, 0});
  m.tokens[2].insert(m.tokens[2].end(), t, t + sizeof t);
  GenAppend(m.tokens[2], {5, 0});
  GenOperator(m.tokens[2], 6);
  GenNumber(m.tokens[2], 4);
  GenAppend(m.tokens[2], {5, 0, 5, 0});
  GenParameter(m.tokens[3], 0);
  GenAppend(m.tokens[3], {7, 0});
  m.tokens[3].insert(m.tokens[3].end(), t, t + sizeof t);
  GenOperator(m.tokens[3], 0);
  GenText(m.tokens[3], "!");
  GenAppend(m.tokens[4], {17, 0});
  GenParameter(m.tokens[5], 0);
  GenAppend(m.tokens[5], {7, 0});
  GenText(m.tokens[5], "no");
  GenAppend(m.tokens[6], {18, 0});
  std::vector<GeneratedMethodInfo> methods = GenTestOwnMethod("Texts");
  StandinTextPool texts;
  GeneratedMethod generated = GenerateMethodC(m.Lines(), 0, methods, false, texts);
  ASSERT_TRUE(generated.ok) << generated.why;
  EXPECT_TRUE(generated.returnsText);
  EXPECT_FALSE(generated.returnsNumber);
  ASSERT_EQ(texts.texts.size(), 5u);
  std::vector<NativeResult> built = BuildNativeUnits({{"texts.c", generated.source, kGeneratedEntryName}});
  ASSERT_TRUE(built[0].ok) << built[0].message << "\n" << generated.source;
  GenTestCode code(built[0].code);

  GenTestFrame frame;
  frame.AddTextServices();
  GenTestTextArea area(frame, texts);

  for (int call = 0; call < 2; ++call) EXPECT_EQ(GenTestTextResult(code, frame), "abcd!");
  // The constants' texts are held by their cells alone again.
  for (size_t k = 0; k < texts.texts.size(); ++k) EXPECT_EQ(GetTextPayloadRefCount(&area.Cell(k)->u.unitext), 1) << k;
}

// Parameters whose uses show no kind are value cells: the method takes any value, combines them
// by the interpreter's operators and gives what they give; an operator's error leaves no result.
TEST(StandinCodeGenerator, ParametersOfNoKindShownTakeAnyValueInValueCells) {
  // $v:=$1 / $0:=$v+$2
  GenTestMethod m;
  m.tokens.resize(2);
  GenAppend(m.tokens[0], {26, 0, 2, '$', 'v', 0, 7, 0});
  GenParameter(m.tokens[0], 1);
  GenAppend(m.tokens[1], {13, 0, 0, 0, 7, 0, 26, 0, 2, '$', 'v', 0});
  GenOperator(m.tokens[1], 0);
  GenParameter(m.tokens[1], 2);
  std::vector<GeneratedMethodInfo> methods = GenTestOwnMethod("Add");
  EXPECT_EQ(StandinParameterKinds(m.Lines(), true), "vv");
  StandinTextPool texts;
  GeneratedMethod generated = GenerateMethodC(m.Lines(), 0, methods, false, texts);
  ASSERT_TRUE(generated.ok) << generated.why;
  EXPECT_EQ(generated.parameterKinds, "vv");
  EXPECT_FALSE(generated.returnsNumber);
  EXPECT_FALSE(generated.returnsText);
  std::vector<NativeResult> built = BuildNativeUnits({{"values.c", generated.source, kGeneratedEntryName}});
  ASSERT_TRUE(built[0].ok) << built[0].message << "\n" << generated.source;
  GenTestCode code(built[0].code);
  GenTestFrame frame;
  frame.AddTextServices();
  auto real = [](double x) {
    ValueCell c{};
    c.type = VT_REAL;
    c.u.real = x;
    return c;
  };
  auto text = [](const char* t) {
    ValueCell c{};
    StringToTextCell(nexa::VString(t), &c);
    return c;
  };
  auto boolean = [](bool b) {
    ValueCell c{};
    c.type = VT_BOOLEAN;
    c.u.boolean = b;
    return c;
  };
  struct Case {
    const char* what;
    ValueCell a, b;
    uint8_t type;  // of the result
    std::string shown;
  };
  Case cases[] = {
      {"two numbers", real(1.5), real(2), VT_REAL, "3.5"},
      {"two texts", text("ab"), text("cd"), VT_UNITEXT, "abcd"},
      {"a text and a number: the operator's error", text("ab"), real(1), VT_UNDEFINED, ""},
      {"two booleans: the operator's error", boolean(true), boolean(false), VT_UNDEFINED, ""},
  };
  for (Case& c : cases) {
    for (int call = 0; call < 2; ++call) {
      // The caller's result cell held a text before: it is let go of.
      ValueCell result = text("old");
      ValueCell* parameters[] = {&c.a, &c.b, reinterpret_cast<ValueCell*>(kCompiledCallEndMark)};
      code.Entry()(61, &frame.frame, 2, &result, parameters);
      EXPECT_EQ(result.type, c.type) << c.what;
      if (result.type == VT_REAL) {
        EXPECT_EQ(std::to_string(result.u.real).substr(0, 3), c.shown) << c.what;
      }
      if (result.type == VT_UNITEXT) {
        nexa::VString shown;
        TextCellToString(&result, shown);
        EXPECT_EQ(shown.ToUTF8(), c.shown) << c.what;
      }
      ClearValueCell(&result);
    }
    // The caller's values are its own still.
    if (c.a.type == VT_UNITEXT) {
      EXPECT_EQ(GetTextPayloadRefCount(&c.a.u.unitext), 1) << c.what;
    }
    ClearValueCell(&c.a);
    ClearValueCell(&c.b);
  }
}

namespace {

// The command service of the test: String gives the number's whole part as a text, Alert keeps
// its text.
std::vector<std::string> gGenAlerts;
nexa::sLONG GenTestCommand(CompiledProcessFrame*, nexa::sLONG command, nexa::sLONG count, ValueCell** cells) {
  if (command == 10 && count == 1 && cells[1]->type == VT_REAL)
    StringToTextCell(nexa::VString(std::to_string(int(cells[1]->u.real)).c_str()), cells[0]);
  if (command == 41 && count == 1 && cells[1]->type == VT_UNITEXT) {
    nexa::VString text;
    TextCellToString(cells[1], text);
    gGenAlerts.push_back(text.ToUTF8());
  }
  // Records in table: 7 records in table 2, none in another; Before selection: true of table 2.
  if ((command == 83 || command == 198) && count == 1) {
    const auto* words = reinterpret_cast<const int16_t*>(&cells[1]->u);
    const bool table2 = cells[1]->type == VT_PICTURE_OLD && cells[1]->marker == 1 && words[0] == 0 && words[1] == 2;
    if (command == 83) {
      cells[0]->type = VT_LONGINT;
      cells[0]->u.longint = table2 ? 7 : 0;
    } else {
      cells[0]->type = VT_BOOLEAN;
      cells[0]->u.boolean = table2;
    }
  }
  return 0;
}

}  // namespace

// Commands of values go through the command service, the result cell first, numbers as reals;
// String of a number alone is the runtime's number text.
TEST(StandinCodeGenerator, CommandsOfValuesRunThroughTheCommandService) {
  // Alert(String($1*2)) / $0:=Length(String($1))
  GenTestMethod m;
  m.tokens.resize(2);
  GenAppend(m.tokens[0], {1, 0, 41, 0, 4, 0, 1, 0, 10, 0, 4, 0});
  GenParameter(m.tokens[0], 1);
  GenOperator(m.tokens[0], 3);
  GenNumber(m.tokens[0], 2);
  GenAppend(m.tokens[0], {5, 0, 5, 0});
  GenParameter(m.tokens[1], 0);
  GenAppend(m.tokens[1], {7, 0, 1, 0, 16, 0, 4, 0, 1, 0, 10, 0, 4, 0});
  GenParameter(m.tokens[1], 1);
  GenAppend(m.tokens[1], {5, 0, 5, 0});
  std::vector<GeneratedMethodInfo> methods = GenTestOwnMethod("Commands");
  StandinTextPool texts;
  GeneratedMethod generated = GenerateMethodC(m.Lines(), 0, methods, false, texts);
  ASSERT_TRUE(generated.ok) << generated.why;
  EXPECT_TRUE(generated.returnsNumber);
  std::vector<NativeResult> built = BuildNativeUnits({{"commands.c", generated.source, kGeneratedEntryName}});
  ASSERT_TRUE(built[0].ok) << built[0].message << "\n" << generated.source;
  GenTestCode code(built[0].code);
  GenTestFrame frame;
  frame.slots[0] = reinterpret_cast<void*>(&GenTestCommand);
  frame.slots[46] = reinterpret_cast<void*>(&CompiledUniTextLength);
  frame.slots[47] = reinterpret_cast<void*>(&CompiledReleaseUniText);
  gGenAlerts.clear();
  ValueCell result{}, parameter{};
  result.type = VT_REAL;
  parameter.type = VT_REAL;
  parameter.u.real = 1234;
  ValueCell* parameters[] = {&parameter, reinterpret_cast<ValueCell*>(kCompiledCallEndMark)};
  code.Entry()(61, &frame.frame, 1, &result, parameters);
  EXPECT_EQ(gGenAlerts, std::vector<std::string>{"2468"});
  EXPECT_EQ(result.type, VT_REAL);
  EXPECT_DOUBLE_EQ(result.u.real, 4);
}

// A method of a text result calling itself as a statement: the text of each inner call is let go
// of, and none lands where the caller keeps a number.
TEST(StandinCodeGenerator, AMethodOfATextCallingItselfAsAStatementLetsItsTextGo) {
  // If ($1>0) / Self($1-1) / End if / $0:=String($1)
  GenTestMethod m;
  m.tokens.resize(4);
  GenAppend(m.tokens[0], {16, 0, 4, 0});
  GenParameter(m.tokens[0], 1);
  GenOperator(m.tokens[0], 5);
  GenNumber(m.tokens[0], 0);
  GenAppend(m.tokens[0], {5, 0});
  GenAppend(m.tokens[1], {11, 0, 4, 'S', 'e', 'l', 'f', 0, 4, 0});
  GenParameter(m.tokens[1], 1);
  GenOperator(m.tokens[1], 1);
  GenNumber(m.tokens[1], 1);
  GenAppend(m.tokens[1], {5, 0});
  GenAppend(m.tokens[2], {18, 0});
  GenParameter(m.tokens[3], 0);
  GenAppend(m.tokens[3], {7, 0, 1, 0, 10, 0, 4, 0});
  GenParameter(m.tokens[3], 1);
  GenAppend(m.tokens[3], {5, 0});
  std::vector<GeneratedMethodInfo> methods = GenTestOwnMethod("Self");
  StandinTextPool texts;
  GeneratedMethod generated = GenerateMethodC(m.Lines(), 0, methods, false, texts);
  ASSERT_TRUE(generated.ok) << generated.why;
  EXPECT_TRUE(generated.returnsText);
  std::vector<NativeResult> built = BuildNativeUnits({{"self.c", generated.source, kGeneratedEntryName}});
  ASSERT_TRUE(built[0].ok) << built[0].message << "\n" << generated.source;
  GenTestCode code(built[0].code);
  GenTestFrame frame;
  frame.slots[0] = reinterpret_cast<void*>(&GenTestCommand);
  frame.AddTextServices();
  for (int depth : {1, 6}) {
    ValueCell result{}, parameter{};
    result.type = VT_UNITEXT;
    parameter.type = VT_REAL;
    parameter.u.real = depth;
    ValueCell* parameters[] = {&parameter, reinterpret_cast<ValueCell*>(kCompiledCallEndMark)};
    code.Entry()(61, &frame.frame, 1, &result, parameters);
    ASSERT_EQ(result.type, VT_UNITEXT);
    nexa::VString text;
    TextCellToString(&result, text);
    EXPECT_EQ(text.ToUTF8(), std::to_string(depth));
    ClearValueCell(&result);
  }
}

namespace {

struct GenSeenCall {
  nexa::sLONG line;
  std::string method;
};
std::vector<GenSeenCall> gGenSeen;
nexa::sLONG GenTestWhereCommand(CompiledProcessFrame* frame, nexa::sLONG, nexa::sLONG, ValueCell** cells) {
  // Position gives 2.
  if (cells && cells[0]) {
    cells[0]->type = VT_REAL;
    cells[0]->u.real = 2;
  }
  std::string method;
  if (frame->currentMethod) method.assign(reinterpret_cast<const char*>(frame->currentMethod) + 6, frame->currentMethod[4]);
  gGenSeen.push_back({frame->currentLine, method});
  return 0;
}

// The stand-in command above in the frame's first slot, and the texts' release.
void AddWhereCommand(GenTestFrame& frame) {
  frame.slots[0] = reinterpret_cast<void*>(&GenTestWhereCommand);
  frame.slots[47] = reinterpret_cast<void*>(&CompiledReleaseUniText);
}

}  // namespace

// Without range checking too, a command (or method) called names the method and the line it is
// called from, and the caller's record and line come back when the method ends.
TEST(StandinCodeGenerator, CallsNameTheirMethodAndLineWithoutRangeChecking) {
  // $n:=$1*2 / Alert("a") / If ($n>1) / Alert("b") / End if
  GenTestMethod m;
  m.tokens.resize(5);
  GenAppend(m.tokens[0], {26, 0, 2, '$', 'n', 0, 7, 0});
  GenParameter(m.tokens[0], 1);
  GenOperator(m.tokens[0], 3);
  GenNumber(m.tokens[0], 2);
  for (int k : {1, 3}) {
    GenAppend(m.tokens[size_t(k)], {1, 0, 41, 0, 4, 0});
    GenText(m.tokens[size_t(k)], k == 1 ? "a" : "b");
    GenAppend(m.tokens[size_t(k)], {5, 0});
  }
  GenAppend(m.tokens[2], {16, 0, 4, 0, 26, 0, 2, '$', 'n', 0});
  GenOperator(m.tokens[2], 5);
  GenNumber(m.tokens[2], 1);
  GenAppend(m.tokens[2], {5, 0});
  GenAppend(m.tokens[4], {18, 0});
  for (bool rangeChecking : {false, true}) {
    StandinTextPool texts;
    GeneratedMethod generated;
    std::unique_ptr<GenTestCode> built = GenTestBuild(m, "Where", rangeChecking, texts, &generated);
    ASSERT_TRUE(built);
    GenTestCode& code = *built;
    GenTestFrame frame;
    AddWhereCommand(frame);
    GenTestTextArea area(frame, texts);
    const uint8_t caller[8] = {9, 0, 0, 0, 0, 0};
    frame.frame.currentMethod = caller;
    frame.frame.currentLine = 40;
    gGenSeen.clear();
    ValueCell parameter{};
    parameter.type = VT_REAL;
    parameter.u.real = 3;
    ValueCell* parameters[] = {&parameter, reinterpret_cast<ValueCell*>(kCompiledCallEndMark)};
    code.Entry()(61, &frame.frame, 1, nullptr, parameters);
    ASSERT_EQ(gGenSeen.size(), 2u) << rangeChecking;
    EXPECT_EQ(gGenSeen[0].line, 2);
    EXPECT_EQ(gGenSeen[1].line, 4);
    EXPECT_EQ(gGenSeen[0].method, "Where");
    EXPECT_EQ(frame.frame.currentMethod, caller);
    EXPECT_EQ(frame.frame.currentLine, 40);
  }
}

namespace {

}  // namespace

// A local array: made, written and read in place; an index outside it raises the interpreter's
// error with range checking (the statement stops: the result is not given), and without it reads
// 0 and raises nothing.
TEST(StandinCodeGenerator, ALocalArrayChecksItsIndexesOnlyWithRangeChecking) {
  // Declare longint($1) / Longint array($a;3) / $a{2}:=$1 / $0:=$a{$1}+$a{2}
  GenTestMethod m;
  m.tokens.resize(4);
  GenAppend(m.tokens[0], {1, 0, 0x1A, 0x01, 4, 0});
  GenParameter(m.tokens[0], 1);
  GenAppend(m.tokens[0], {5, 0});
  const std::initializer_list<uint8_t> array = {26, 0, 2, '$', 'a', 0};
  GenAppend(m.tokens[1], {1, 0, 221, 0, 4, 0});
  GenAppend(m.tokens[1], array);
  GenAppend(m.tokens[1], {6, 0});
  GenNumber(m.tokens[1], 3);
  GenAppend(m.tokens[1], {5, 0});
  GenAppend(m.tokens[2], array);
  GenAppend(m.tokens[2], {24, 0});
  GenNumber(m.tokens[2], 2);
  GenAppend(m.tokens[2], {25, 0, 7, 0});
  GenParameter(m.tokens[2], 1);
  GenParameter(m.tokens[3], 0);
  GenAppend(m.tokens[3], {7, 0});
  GenAppend(m.tokens[3], array);
  GenAppend(m.tokens[3], {24, 0});
  GenParameter(m.tokens[3], 1);
  GenAppend(m.tokens[3], {25, 0});
  GenOperator(m.tokens[3], 0);
  GenAppend(m.tokens[3], array);
  GenAppend(m.tokens[3], {24, 0});
  GenNumber(m.tokens[3], 2);
  GenAppend(m.tokens[3], {25, 0});
  for (bool rangeChecking : {false, true}) {
    StandinTextPool texts;
    GeneratedMethod generated;
    std::unique_ptr<GenTestCode> built = GenTestBuild(m, "Elements", rangeChecking, texts, &generated);
    ASSERT_TRUE(built);
    EXPECT_EQ(generated.parameterCount, 1);
    // Without range checking the code neither tests for a raised index error nor keeps the line
    // of the element reads (nothing there can raise); the bounds the fast path needs stay.
    EXPECT_EQ(generated.source.find("if (qz_raised)") != std::string::npos, rangeChecking) << generated.source;
    EXPECT_EQ(generated.source.find("QZ_LINE(f) = 4;") != std::string::npos, rangeChecking) << generated.source;
    GenTestCode& code = *built;
    GenTestFrame frame;
    frame.frame.rangeChecking = rangeChecking ? 1 : 0;
    struct Case {
      double index, result;
      bool raises;
    } cases[] = {{2, 4, false}, {3, 3, false}, {0, 0, false}, {7, 7, true}, {-1, -1, true}};
    for (const Case& c : cases) {
      nexa::StErrorContextInstaller errors(true, true);
      ValueCell result{}, parameter{};
      result.type = VT_REAL;
      parameter.type = VT_REAL;
      parameter.u.real = c.index;
      ValueCell* parameters[] = {&parameter, reinterpret_cast<ValueCell*>(kCompiledCallEndMark)};
      code.Entry()(61, &frame.frame, 1, &result, parameters);
      EXPECT_DOUBLE_EQ(result.u.real, c.raises && rangeChecking ? 0 : c.result) << c.index << " " << rangeChecking;
      EXPECT_EQ(errors.GetContext()->GetErrorCount(), c.raises && rangeChecking ? 1 : 0) << c.index << " " << rangeChecking;
      SetPendingLanguageErrorCode(0);
    }
  }
}

// A While's condition keeps its own line at every round, and a Case branch's condition the Case
// of line (the interpreter reads it within that line, and its errors name it) after the branches
// before it, with range checking or not.
TEST(StandinCodeGenerator, ConditionsNameTheLinesTheInterpreterReadsThemAt) {
  GenTestMethod m;
  m.tokens.resize(10);
  const std::initializer_list<uint8_t> n = {26, 0, 2, '$', 'n', 0};
  auto position = [](std::vector<uint8_t>& out, const char* in) {
    GenAppend(out, {1, 0, 15, 0, 4, 0});
    GenText(out, "a");
    GenAppend(out, {6, 0});
    GenText(out, in);
    GenAppend(out, {5, 0});
  };
  GenAppend(m.tokens[0], n);  // $n:=0
  GenAppend(m.tokens[0], {7, 0});
  GenNumber(m.tokens[0], 0);
  GenAppend(m.tokens[1], {14, 0, 4, 0});  // While (Position("a";"abc")>$n)
  position(m.tokens[1], "abc");
  GenOperator(m.tokens[1], 5);
  GenAppend(m.tokens[1], n);
  GenAppend(m.tokens[1], {5, 0});
  GenAppend(m.tokens[2], n);  // $n:=$n+1
  GenAppend(m.tokens[2], {7, 0});
  GenAppend(m.tokens[2], n);
  GenOperator(m.tokens[2], 0);
  GenNumber(m.tokens[2], 1);
  GenAppend(m.tokens[3], {15, 0});  // End while
  GenAppend(m.tokens[4], {19, 0});  // Case of
  GenAppend(m.tokens[5], {20, 0, 4, 0});  // : ($n>5)
  GenAppend(m.tokens[5], n);
  GenOperator(m.tokens[5], 5);
  GenNumber(m.tokens[5], 5);
  GenAppend(m.tokens[5], {5, 0});
  GenAppend(m.tokens[6], n);  // $n:=0
  GenAppend(m.tokens[6], {7, 0});
  GenNumber(m.tokens[6], 0);
  GenAppend(m.tokens[7], {20, 0, 4, 0});  // : (Position("a";"b")>1)
  position(m.tokens[7], "b");
  GenOperator(m.tokens[7], 5);
  GenNumber(m.tokens[7], 1);
  GenAppend(m.tokens[7], {5, 0});
  GenAppend(m.tokens[8], n);  // $n:=1
  GenAppend(m.tokens[8], {7, 0});
  GenNumber(m.tokens[8], 1);
  GenAppend(m.tokens[9], {21, 0});  // End case
  for (bool rangeChecking : {false, true}) {
    StandinTextPool texts;
    GeneratedMethod generated;
    std::unique_ptr<GenTestCode> built = GenTestBuild(m, "Lines", rangeChecking, texts, &generated);
    ASSERT_TRUE(built);
    GenTestCode& code = *built;
    GenTestFrame frame;
    AddWhereCommand(frame);
    GenTestTextArea area(frame, texts);
    gGenSeen.clear();
    ValueCell* parameters[] = {reinterpret_cast<ValueCell*>(kCompiledCallEndMark)};
    code.Entry()(61, &frame.frame, 0, nullptr, parameters);
    std::vector<nexa::sLONG> lines;
    for (const GenSeenCall& call : gGenSeen) lines.push_back(call.line);
    // A Case branch's condition is read as the interpreter reads it, within the Case of line.
    EXPECT_EQ(lines, (std::vector<nexa::sLONG>{2, 2, 2, 5})) << rangeChecking;
  }
}

namespace {

int gGenAppends = 0;
int gGenFailingAppend = 0;
// The append of the text service raises at one call (its text too long) and adds nothing.
nexa::sLONG GenTestRaisingMisc(CompiledProcessFrame* frame, nexa::sLONG selector, void** operands) {
  if (selector == kMiscAppendText && gGenAppends++ == gGenFailingAppend) return 1;
  return GenTestMisc(frame, selector, operands);
}

}  // namespace

// An error a service raises stops its statement, as the interpreter stops a line: the parts after
// it are not added, those before it are taken back, and the line after it runs.
TEST(StandinCodeGenerator, AnErrorStopsItsStatement) {
  // $t:="a" / $t:=$t+"b"+"c" / $t:=$t+"d" / $0:=$t
  GenTestMethod m;
  m.tokens.resize(4);
  const std::initializer_list<uint8_t> t = {26, 0, 2, '$', 't', 0};
  GenAppend(m.tokens[0], t);
  GenAppend(m.tokens[0], {7, 0});
  GenText(m.tokens[0], "a");
  GenAppend(m.tokens[1], t);
  GenAppend(m.tokens[1], {7, 0});
  GenAppend(m.tokens[1], t);
  for (const char* part : {"b", "c"}) {
    GenOperator(m.tokens[1], 0);
    GenText(m.tokens[1], part);
  }
  GenAppend(m.tokens[2], t);
  GenAppend(m.tokens[2], {7, 0});
  GenAppend(m.tokens[2], t);
  GenOperator(m.tokens[2], 0);
  GenText(m.tokens[2], "d");
  GenParameter(m.tokens[3], 0);
  GenAppend(m.tokens[3], {7, 0});
  GenAppend(m.tokens[3], t);
  StandinTextPool texts;
  std::unique_ptr<GenTestCode> built = GenTestBuild(m, "Stops", true, texts);
  ASSERT_TRUE(built);
  GenTestCode& code = *built;
  GenTestFrame frame;
  frame.slots[4] = reinterpret_cast<void*>(&CompiledUniTextToUniText);
  frame.slots[47] = reinterpret_cast<void*>(&CompiledReleaseUniText);
  frame.slots[54] = reinterpret_cast<void*>(&GenTestRaisingMisc);
  GenTestTextArea area(frame, texts);
  // "b" fails (nothing added, "c" not tried), or "c" fails after "b" was added: either way "d".
  for (int failing : {0, 1}) {
    SCOPED_TRACE(failing);
    gGenAppends = 0;
    gGenFailingAppend = failing;
    EXPECT_EQ(GenTestTextResult(code, frame), "ad");
    EXPECT_EQ(gGenAppends, failing + 2);
  }
  gGenFailingAppend = 0;
}

// Process and interprocess variables live in the runtime's areas, where interpreted methods find
// them too: each read and written in place at its offset, its stamp advanced by a write that
// changes it; a longint given a fraction, or one of no known kind, keeps the method interpreted.
TEST(StandinCodeGenerator, ProcessAndInterprocessVariablesAreReadAndWrittenInTheirAreas) {
  // vCount:=vCount+5/2 / <>vSum:=<>vSum+vCount / $0:=<>vSum / vCount:=vCount
  const std::initializer_list<uint8_t> count = {9, 0, 6, 'v', 'C', 'o', 'u', 'n', 't', 0};
  const std::initializer_list<uint8_t> sum = {35, 0, 4, 'v', 'S', 'u', 'm', 0};
  GenTestMethod m;
  m.tokens.resize(4);
  GenAppend(m.tokens[0], count);
  GenAppend(m.tokens[0], {7, 0});
  GenAppend(m.tokens[0], count);
  GenOperator(m.tokens[0], 0);
  GenNumber(m.tokens[0], 5);
  GenOperator(m.tokens[0], 2);
  GenNumber(m.tokens[0], 2);
  GenAppend(m.tokens[1], sum);
  GenAppend(m.tokens[1], {7, 0});
  GenAppend(m.tokens[1], sum);
  GenOperator(m.tokens[1], 0);
  GenAppend(m.tokens[1], count);
  GenParameter(m.tokens[2], 0);
  GenAppend(m.tokens[2], {7, 0});
  GenAppend(m.tokens[2], sum);
  GenAppend(m.tokens[3], count);
  GenAppend(m.tokens[3], {7, 0});
  GenAppend(m.tokens[3], count);

  // The process area: the frame, its own 24 bytes, then vCount's stamp and cell. The
  // interprocess area: vSum's stamp and cell, then the header copy.
  constexpr int32_t kCountAt = 72 + 8, kSumAt = 8, kHeaderAt = 8 + int32_t(sizeof(ValueCell));
  StandinGlobals globals;
  globals[StandinGlobalKey(false, "vCount")] = {false, StandinGlobalKind::kReal, kCountAt};
  globals[StandinGlobalKey(true, "vSum")] = {true, StandinGlobalKind::kReal, kSumAt};
  StandinTextPool texts;
  GeneratedMethod generated;
  std::unique_ptr<GenTestCode> built = GenTestBuild(m, "Globals", false, texts, &generated, &globals);
  ASSERT_TRUE(built);
  EXPECT_EQ(generated.globalsUsed, (std::set<std::string>{"VCOUNT", "<>VSUM"}));

  GenTestFrame frame;
  alignas(16) char processArea[kCountAt + sizeof(ValueCell)] = {};
  alignas(16) char interprocessArea[kHeaderAt + sizeof(CompiledCodeHeader)] = {};
  auto* header = reinterpret_cast<CompiledCodeHeader*>(interprocessArea + kHeaderAt);
  *header = frame.header;
  header->headerOffset = kHeaderAt;
  auto* process = reinterpret_cast<CompiledProcessFrame*>(processArea);
  *process = frame.frame;
  process->header = header;
  auto* countCell = reinterpret_cast<ValueCell*>(processArea + kCountAt);
  auto* sumCell = reinterpret_cast<ValueCell*>(interprocessArea + kSumAt);
  countCell->type = VT_REAL;
  sumCell->type = VT_REAL;
  auto stamp = [](const ValueCell* cell) {
    unsigned value;
    std::memcpy(&value, reinterpret_cast<const char*>(cell) - 4, 4);
    return value;
  };
  for (double expected : {2.5, 6.25}) {
    ValueCell result{};
    result.type = VT_UNDEFINED;
    ValueCell* parameters[] = {reinterpret_cast<ValueCell*>(kCompiledCallEndMark)};
    built->Entry()(61, process, 0, &result, parameters);
    ASSERT_EQ(result.type, VT_REAL);
    EXPECT_EQ(result.u.real, expected);
  }
  EXPECT_EQ(countCell->type, VT_REAL);
  EXPECT_EQ(countCell->u.real, 3.75);  // (0+5)/2, then (2.5+5)/2: no rounding
  EXPECT_EQ(sumCell->u.real, 6.25);
  EXPECT_EQ(stamp(countCell), 2u);  // vCount:=vCount changed nothing
  EXPECT_EQ(stamp(sumCell), 2u);

  // A variable an interpreted method made an array reads as 0, and its array is left alone.
  countCell->type = VT_ARRAY_REAL;
  countCell->u.longint = 12345;
  ValueCell result{};
  result.type = VT_UNDEFINED;
  ValueCell* none[] = {reinterpret_cast<ValueCell*>(kCompiledCallEndMark)};
  built->Entry()(61, process, 0, &result, none);
  EXPECT_EQ(result.u.real, 6.25);
  EXPECT_EQ(countCell->u.longint, 12345);
  EXPECT_EQ(stamp(countCell), 2u);

  // A longint given 5/2 would be rounded where interpreted methods keep the fraction: the method
  // is not generated (the compiler makes such a variable a real).
  globals[StandinGlobalKey(false, "vCount")].kind = StandinGlobalKind::kLongint;
  GeneratedMethod rounding = GenerateMethodC(m.Lines(), 0, GenTestOwnMethod("Globals"), false, texts, &globals);
  EXPECT_FALSE(rounding.ok);
  EXPECT_NE(rounding.why.find("no longint given to the longint vCount"), std::string::npos) << rounding.why;
  globals[StandinGlobalKey(false, "vCount")].kind = StandinGlobalKind::kReal;

  // Without vSum's kind the method reaches it by its name, through the runtime's reads and writes
  // of such variables; it holds no cell of it.
  globals.erase(StandinGlobalKey(true, "vSum"));
  GeneratedMethod byName = GenerateMethodC(m.Lines(), 0, GenTestOwnMethod("Globals"), false, texts, &globals);
  ASSERT_TRUE(byName.ok) << byName.why;
  EXPECT_EQ(byName.globalsUsed.count(StandinGlobalKey(true, "vSum")), 0u);
  EXPECT_NE(byName.source.find("\"\\x04\\x76\\x53\\x75\\x6d\"; i32 qs = 2;"), std::string::npos) << byName.source;
  EXPECT_NE(byName.source.find("qz_misc(f, 2086, ops)"), std::string::npos);
  EXPECT_NE(byName.source.find("qz_misc(f, 2087, ops)"), std::string::npos);
}

// What a method gives a process variable, which decides the kind the compiler keeps for it: a
// longint only while every value is one, a number widened to a real by a fraction, nothing known
// for a comparison, an untyped parameter, a command that may write it or its address taken.
TEST(StandinCodeGenerator, TheValuesGivenToAProcessVariableDecideItsKind) {
  const std::initializer_list<uint8_t> n = {9, 0, 2, 'v', 'N', 0};
  auto longint = [](std::vector<uint8_t>& out, int32_t value) {
    GenAppend(out, {2, 0, 9, 0});
    for (int b = 0; b < 4; ++b) out.push_back(uint8_t(uint32_t(value) >> (8 * b)));
  };
  auto command = [](std::vector<uint8_t>& out, int number) { GenAppend(out, {1, 0, uint8_t(number), uint8_t(number >> 8)}); };
  StandinGlobals globals;
  globals[StandinGlobalKey(false, "vN")] = {false, StandinGlobalKind::kLongint, 72};
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> line;
    std::optional<StandinWriteKind> kind;  // none: the line writes nothing
  };
  auto assigned = [&](std::function<void(std::vector<uint8_t>&)> value) {
    return [=](std::vector<uint8_t>& out) {
      GenAppend(out, n);
      GenAppend(out, {7, 0});
      value(out);
    };
  };
  const Case cases[] = {
      {"vN:=0x2", assigned([&](auto& o) { longint(o, 2); }), StandinWriteKind::kLongint},
      {"vN:=vN+0x2", assigned([&](auto& o) { GenAppend(o, n); GenOperator(o, 0); longint(o, 2); }), StandinWriteKind::kLongint},
      {"vN:=vN+5/2", assigned([&](auto& o) { GenAppend(o, n); GenOperator(o, 0); GenNumber(o, 5); GenOperator(o, 2); GenNumber(o, 2); }),
       StandinWriteKind::kReal},
      {"vN:=\"a\"", assigned([&](auto& o) { GenText(o, "a"); }), StandinWriteKind::kText},
      {"vN:=1<2", assigned([&](auto& o) { GenNumber(o, 1); GenOperator(o, 4); GenNumber(o, 2); }), StandinWriteKind::kOther},
      {"vN:=$1", assigned([&](auto& o) { GenParameter(o, 1); }), StandinWriteKind::kOther},
      {"For (vN;1;3)", [&](auto& o) { GenAppend(o, {29, 0, 4, 0}); GenAppend(o, n); GenAppend(o, {6, 0}); GenNumber(o, 1);
                                      GenAppend(o, {6, 0}); GenNumber(o, 3); GenAppend(o, {5, 0}); }, StandinWriteKind::kReal},
      {"$p:=->vN", [&](auto& o) { GenAppend(o, {26, 0, 2, '$', 'p', 0, 7, 0, 28, 0}); GenAppend(o, n); }, StandinWriteKind::kOther},
      {"a command given vN", [&](auto& o) { command(o, 500); GenAppend(o, {4, 0}); GenAppend(o, n); GenAppend(o, {5, 0}); },
       StandinWriteKind::kOther},
      {"ALERT(String(vN))", [&](auto& o) { command(o, 41); GenAppend(o, {4, 0}); command(o, 10); GenAppend(o, {4, 0}); GenAppend(o, n);
                                           GenAppend(o, {5, 0, 5, 0}); }, std::nullopt},
      {"ALERT(vN)", [&](auto& o) { command(o, 41); GenAppend(o, {4, 0}); GenAppend(o, n); GenAppend(o, {5, 0}); }, std::nullopt},
  };
  StandinTextPool texts;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GenTestMethod m;
    m.tokens.resize(1);
    c.line(m.tokens[0]);
    const auto writes = StandinGlobalWrites(m.Lines(), 1, GenTestOwnMethod("Other"), texts, globals);
    if (!c.kind) {
      EXPECT_TRUE(writes.empty());
      continue;
    }
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes.begin()->first, "VN");
    EXPECT_EQ(int(writes.begin()->second), int(*c.kind));
  }
  EXPECT_EQ(StandinWidest(StandinWriteKind::kLongint, StandinWriteKind::kReal), StandinWriteKind::kReal);
  EXPECT_EQ(StandinWidest(StandinWriteKind::kReal, StandinWriteKind::kText), StandinWriteKind::kOther);
}

namespace {

// The fields of the test's record, by field number, as the field service of the runtime reads
// and writes them; a write to field 9 is refused as a value of the wrong kind.
std::map<int, ValueCell> gGenFields;
nexa::sLONG GenTestFieldMisc(CompiledProcessFrame* frame, nexa::sLONG selector, void** operands) {
  if (selector != 2064 && selector != 2065) return GenTestMisc(frame, selector, operands);
  const int field = *static_cast<nexa::sLONG*>(operands[1]);
  auto* cell = static_cast<ValueCell*>(operands[2]);
  if (selector == 2065 && field == 9) return 1;
  ValueCell& stored = gGenFields[field];
  ValueCell* target = selector == 2064 ? cell : &stored;
  ClearValueCell(target);
  CopyValueCell(selector == 2064 ? &stored : cell, target);
  return 0;
}

// [Table]field tokens of table 1.
void GenField(std::vector<uint8_t>& out, uint8_t field) { GenAppend(out, {3, 0, field, 0, 1, 0, 0, 0}); }

}  // namespace

// Fields of the current record: read each time they are named, written from a cell of the
// value; a write the service refuses stops its statement only.
TEST(StandinCodeGenerator, FieldsAreReadAndWrittenThroughTheFieldService) {
  const StandinFields fields = {{{1, 1, 0}, 3}, {{1, 2, 0}, 11}, {{1, 3, 0}, 10}, {{1, 4, 0}, 4}, {{1, 9, 0}, 3}};
  // $0:=[T]f1*2 / [T]f2:=[T]f2+"!" / [T]f9:=1 / [T]f3:=[T]f1>1 / [T]f1:=[T]f4+$0
  GenTestMethod m;
  m.tokens.resize(5);
  GenParameter(m.tokens[0], 0);
  GenAppend(m.tokens[0], {7, 0});
  GenField(m.tokens[0], 1);
  GenOperator(m.tokens[0], 3);
  GenNumber(m.tokens[0], 2);
  GenField(m.tokens[1], 2);
  GenAppend(m.tokens[1], {7, 0});
  GenField(m.tokens[1], 2);
  GenOperator(m.tokens[1], 0);
  GenText(m.tokens[1], "!");
  GenField(m.tokens[2], 9);
  GenAppend(m.tokens[2], {7, 0});
  GenNumber(m.tokens[2], 1);
  GenField(m.tokens[3], 3);
  GenAppend(m.tokens[3], {7, 0});
  GenField(m.tokens[3], 1);
  GenOperator(m.tokens[3], 5);
  GenNumber(m.tokens[3], 1);
  GenField(m.tokens[4], 1);
  GenAppend(m.tokens[4], {7, 0});
  GenField(m.tokens[4], 4);
  GenOperator(m.tokens[4], 0);
  GenParameter(m.tokens[4], 0);
  StandinTextPool texts;
  GeneratedMethod generated;
  std::unique_ptr<GenTestCode> code = GenTestBuild(m, "Fields", true, texts, &generated, nullptr, &fields);
  ASSERT_TRUE(code);
  EXPECT_TRUE(generated.returnsNumber);
  GenTestFrame frame;
  frame.AddTextServices();
  frame.slots[54] = reinterpret_cast<void*>(&GenTestFieldMisc);
  GenTestTextArea area(frame, texts);
  gGenFields[1].type = VT_REAL;
  gGenFields[1].u.real = 1.25;
  StringToTextCell(nexa::VString("pen"), &gGenFields[2]);
  gGenFields[4].type = VT_LONGINT;
  gGenFields[4].u.longint = 40;
  ValueCell result{};
  result.type = VT_REAL;
  ValueCell* parameters[] = {reinterpret_cast<ValueCell*>(kCompiledCallEndMark)};
  code->Entry()(61, &frame.frame, 0, &result, parameters);
  EXPECT_EQ(result.u.real, 2.5);
  nexa::VString text;
  TextCellToString(&gGenFields[2], text);
  EXPECT_EQ(text.ToUTF8(), "pen!");
  EXPECT_EQ(gGenFields.count(9), 0u);  // refused, and the lines after it still ran
  EXPECT_EQ(gGenFields[3].type, VT_BOOLEAN);
  EXPECT_EQ(gGenFields[3].u.boolean, 1);
  EXPECT_EQ(gGenFields[1].type, VT_REAL);
  EXPECT_EQ(gGenFields[1].u.real, 42.5);
  for (auto& [number, cell] : gGenFields) ClearValueCell(&cell);
  gGenFields.clear();
}

// What the generated code cannot yet do with fields leaves the method interpreted: a field of a
// subtable within a subtable, one the declarations do not name (of a table or of a subtable) or of a kind not read here, an integer field divided
// (\) or negated (its width is not told), and a process variable given a field's value (its kind
// would be the field's).
TEST(StandinCodeGenerator, FieldsItCannotHandleKeepTheMethodInterpreted) {
  const StandinFields fields = {{{1, 1, 0}, 4}, {{1, 2, 0}, 16}};
  struct {
    const char* what;
    std::vector<uint8_t> line;
    const char* why;
  } cases[] = {
      {"a subtable's subtable's field", {13, 0, 0, 0, 7, 0, 3, 0, 1, 0, 1, 0, 2, 0, 1, 0, 1, 0}, "within a subtable"},
      {"an undeclared field of a subtable", {13, 0, 0, 0, 7, 0, 3, 0, 1, 0, 1, 0, 1, 0, 1, 0}, "do not name"},
      {"an undeclared field", {13, 0, 0, 0, 7, 0, 3, 0, 7, 0, 1, 0, 0, 0}, "do not name"},
      {"a picture field", {13, 0, 0, 0, 7, 0, 3, 0, 2, 0, 1, 0, 0, 0}, "a field of kind 16"},
      {"an integer field divided", {13, 0, 0, 0, 7, 0, 3, 0, 1, 0, 1, 0, 0, 0, 0, 0, 16, 0}, "integer division"},
      {"an integer field negated", {13, 0, 0, 0, 7, 0, 0, 0, 1, 0, 3, 0, 1, 0, 1, 0, 0, 0}, "negated"},
      {"a field as a statement", {3, 0, 1, 0, 1, 0, 0, 0}, "no assignment"},
  };
  GenNumber(cases[4].line, 2);
  for (auto& c : cases) {
    GenTestMethod m;
    m.tokens = {c.line};
    StandinTextPool texts;
    GeneratedMethod generated = GenerateMethodC(m.Lines(), 0, GenTestOwnMethod("F"), false, texts, nullptr, &fields);
    EXPECT_FALSE(generated.ok) << c.what;
    EXPECT_NE(generated.why.find(c.why), std::string::npos) << c.what << ": " << generated.why;
  }
  // vN:=[T]f1 gives vN no kind the compiler may hold it in.
  GenTestMethod m;
  m.tokens = {{9, 0, 2, 'v', 'N', 0, 7, 0, 3, 0, 1, 0, 1, 0, 0, 0}};
  StandinTextPool texts;
  const auto writes = StandinGlobalWrites(m.Lines(), 0, GenTestOwnMethod("F"), texts, StandinGlobals());
  ASSERT_EQ(writes.count("VN"), 1u);
  EXPECT_EQ(writes.at("VN"), StandinWriteKind::kOther);
}

// A command of records gets its table as a field reference cell of field 0; a table the
// declarations do not name, or a field where the table goes, keeps the method interpreted.
TEST(StandinCodeGenerator, CommandsOfRecordsGetTheirTable) {
  const StandinFields fields = {{{2, 1, 0}, 4}};
  const std::vector<uint8_t> table2 = {3, 0, 0, 0, 2, 0, 0, 0};
  // $0:=Records in table([T2]) / If (Before selection([T2])) / $0:=$0+1 / End if
  GenTestMethod m;
  m.tokens.resize(4);
  GenParameter(m.tokens[0], 0);
  GenAppend(m.tokens[0], {7, 0, 1, 0, 83, 0, 4, 0});
  m.tokens[0].insert(m.tokens[0].end(), table2.begin(), table2.end());
  GenAppend(m.tokens[0], {5, 0});
  GenAppend(m.tokens[1], {16, 0, 4, 0, 1, 0, 198, 0, 4, 0});
  m.tokens[1].insert(m.tokens[1].end(), table2.begin(), table2.end());
  GenAppend(m.tokens[1], {5, 0, 5, 0});
  GenParameter(m.tokens[2], 0);
  GenAppend(m.tokens[2], {7, 0});
  GenParameter(m.tokens[2], 0);
  GenOperator(m.tokens[2], 0);
  GenNumber(m.tokens[2], 1);
  GenAppend(m.tokens[3], {18, 0});
  StandinTextPool texts;
  std::unique_ptr<GenTestCode> code = GenTestBuild(m, "Records", false, texts, nullptr, nullptr, &fields);
  ASSERT_TRUE(code);
  GenTestFrame frame;
  frame.slots[0] = reinterpret_cast<void*>(&GenTestCommand);
  ValueCell result{};
  result.type = VT_REAL;
  ValueCell* parameters[] = {reinterpret_cast<ValueCell*>(kCompiledCallEndMark)};
  code->Entry()(61, &frame.frame, 0, &result, parameters);
  EXPECT_EQ(result.u.real, 8);

  struct {
    const char* what;
    std::vector<uint8_t> table;
    const char* why;
  } refused[] = {
      {"an undeclared table", {3, 0, 0, 0, 5, 0, 0, 0}, "a table the declarations do not name"},
      {"the default table named as table 0", {3, 0, 0, 0, 0, 0, 0, 0}, "a table the declarations do not name"},
      {"a field where the table goes", {3, 0, 1, 0, 2, 0, 0, 0}, "of another kind"},
  };
  for (const auto& c : refused) {
    GenTestMethod r;
    r.tokens.resize(1);
    GenAppend(r.tokens[0], {1, 0, 68, 0, 4, 0});
    r.tokens[0].insert(r.tokens[0].end(), c.table.begin(), c.table.end());
    GenAppend(r.tokens[0], {5, 0});
    GeneratedMethod generated = GenerateMethodC(r.Lines(), 0, GenTestOwnMethod("R"), false, texts, nullptr, &fields);
    EXPECT_FALSE(generated.ok) << c.what;
    EXPECT_NE(generated.why.find(c.why), std::string::npos) << c.what << ": " << generated.why;
  }
}

// An array with rows is made by its declarations and read and written by element only: a row as a
// value, a row changed by an array command, or the variable declared without rows elsewhere keeps
// the method interpreted.
TEST(StandinCodeGenerator, AnArrayWithRowsIsUsedByElementOnly) {
  const std::vector<uint8_t> m = {26, 0, 2, '$', 'm', 0};
  auto declare = [&](std::vector<uint8_t>& line, bool rows) {
    GenAppend(line, {1, 0, 219, 0, 4, 0});
    line.insert(line.end(), m.begin(), m.end());
    GenAppend(line, {6, 0});
    GenNumber(line, 2);
    if (rows) {
      GenAppend(line, {6, 0});
      GenNumber(line, 3);
    }
    GenAppend(line, {5, 0});
  };
  struct {
    const char* what;
    std::vector<std::vector<uint8_t>> lines;
    const char* why;
  } cases[] = {
      {"a row as a value", {{}, {13, 0, 0, 0, 7, 0, 1, 0, 11, 0, 4, 0, 26, 0, 2, '$', 'm', 0, 24, 0}}, "a row of"},
      {"a row changed", {{}, {1, 0, 227, 0, 4, 0, 26, 0, 2, '$', 'm', 0, 6, 0}}, "rows of an array changed"},
      {"declared without rows too", {{}, {}}, "declared with rows and without"},
  };
  for (auto& c : cases) declare(c.lines[0], true);
  GenNumber(cases[0].lines[1], 1);
  GenAppend(cases[0].lines[1], {25, 0, 5, 0});
  GenNumber(cases[1].lines[1], 1);
  GenAppend(cases[1].lines[1], {5, 0});
  declare(cases[2].lines[1], false);
  for (auto& c : cases) {
    GenTestMethod method;
    method.tokens = c.lines;
    StandinTextPool texts;
    GeneratedMethod generated = GenerateMethodC(method.Lines(), 0, GenTestOwnMethod("Rows"), true, texts);
    EXPECT_FALSE(generated.ok) << c.what;
    EXPECT_NE(generated.why.find(c.why), std::string::npos) << c.what << ": " << generated.why;
  }
}

// A parameter joined by + with a text constant is a text by its use ('T': the runtime gives it
// texts only); one also used as a number keeps its method interpreted.
TEST(StandinCodeGenerator, AParameterJoinedWithATextConstantIsAText) {
  struct Case {
    const char* line;
    std::vector<std::vector<uint8_t>> tokens;
    const char* kinds;
  };
  auto line = [](std::initializer_list<std::function<void(std::vector<uint8_t>&)>> parts) {
    std::vector<uint8_t> out;
    GenParameter(out, 0);
    GenAppend(out, {7, 0});
    for (const auto& part : parts) part(out);
    return out;
  };
  auto text = [](std::vector<uint8_t>& out) { GenText(out, "a"); };
  auto one = [](std::vector<uint8_t>& out) { GenParameter(out, 1); };
  auto two = [](std::vector<uint8_t>& out) { GenNumber(out, 2); };
  auto plus = [](std::vector<uint8_t>& out) { GenOperator(out, 0); };
  auto times = [](std::vector<uint8_t>& out) { GenOperator(out, 3); };
  const Case cases[] = {
      {"$0:=\"a\"+$1", {line({text, plus, one})}, "T"},
      {"$0:=$1+\"a\"", {line({one, plus, text})}, "T"},
      {"$0:=$1+2", {line({one, plus, two})}, "n"},
      {"$0:=\"a\"+$1*2 (a text repeated: $1 both)", {line({text, plus, one, times, two})}, ""},
      {"$0:=$1+\"a\" / $0:=$1*2", {line({one, plus, text}), line({one, times, two})}, ""},
  };
  for (const Case& c : cases) {
    GenTestMethod m;
    m.tokens = c.tokens;
    EXPECT_EQ(StandinParameterKinds(m.Lines(), true), c.kinds) << c.line;
  }
}

// A parameter given whole to a parameter of another generated method takes that one's kind; given
// within an expression, to a method left interpreted, to one that takes any value, or to the method
// itself, it is not known from the call.
TEST(StandinCodeGenerator, AParameterPassedOnTakesTheKindOfTheParameterItIsGivenTo) {
  struct Case {
    const char* line;
    std::vector<uint8_t> arguments;  // the tokens within Down( )
    const char* downKinds;
    bool downGenerated;
    const char* kinds;
    const char* selfKinds;  // called as itself
  };
  auto tokens = [](std::initializer_list<std::function<void(std::vector<uint8_t>&)>> parts) {
    std::vector<uint8_t> out;
    for (const auto& part : parts) part(out);
    return out;
  };
  auto one = [](std::vector<uint8_t>& out) { GenParameter(out, 1); };
  auto two = [](std::vector<uint8_t>& out) { GenParameter(out, 2); };
  auto three = [](std::vector<uint8_t>& out) { GenNumber(out, 3); };
  auto next = [](std::vector<uint8_t>& out) { GenAppend(out, {6, 0}); };
  auto plus = [](std::vector<uint8_t>& out) { GenOperator(out, 0); };
  auto open = [](std::vector<uint8_t>& out) { GenAppend(out, {4, 0}); };
  auto close = [](std::vector<uint8_t>& out) { GenAppend(out, {5, 0}); };
  const Case cases[] = {
      // What shows no kind ('v') is a value cell: any value is taken.
      {"Down($1), Down takes a number", tokens({one}), "n", true, "n", "v"},
      {"Down($1), Down takes texts only", tokens({one}), "T", true, "T", "v"},
      {"Down($1), Down takes any value as a text", tokens({one}), "t", true, "v", "v"},
      {"Down($1), Down takes a boolean", tokens({one}), "b", true, "b", "v"},
      {"Down($1), Down takes any value", tokens({one}), "v", true, "v", "v"},
      {"Down($1), Down interpreted", tokens({one}), "n", false, "v", "v"},
      {"Down(3;$1), Down takes a number then a text", tokens({three, next, one}), "nT", true, "T", "v"},
      {"Down($1;3), Down takes one parameter", tokens({one, next, three}), "T", true, "T", "v"},
      {"Down(3;$1), Down takes one parameter", tokens({three, next, one}), "n", true, "v", "v"},
      {"Down($1;$2), both numbers", tokens({one, next, two}), "nn", true, "nn", "vv"},
      {"Down($1;$2), a number and any value", tokens({one, next, two}), "nv", true, "nv", "vv"},
      {"Down($1+$2), an expression", tokens({one, plus, two}), "n", true, "vv", "vv"},
      {"Down(($1)), within parentheses", tokens({open, one, close}), "n", true, "v", "v"},
  };
  for (const Case& c : cases) {
    GenTestMethod m;
    m.tokens.resize(1);
    // $0:=Down(...)
    GenParameter(m.tokens[0], 0);
    GenAppend(m.tokens[0], {7, 0, 11, 0, 4, 'D', 'o', 'w', 'n', 0, 4, 0});
    m.tokens[0].insert(m.tokens[0].end(), c.arguments.begin(), c.arguments.end());
    GenAppend(m.tokens[0], {5, 0});
    std::vector<GeneratedMethodInfo> methods = GenTestOwnMethod("Caller");
    methods.resize(2);
    methods[1].name = "Down";
    methods[1].upperName = "DOWN";
    methods[1].slot = 62;
    methods[1].generated = c.downGenerated;
    methods[1].parameterKinds = c.downKinds;
    EXPECT_EQ(StandinParameterKinds(m.Lines(), true, 0, methods), c.kinds) << c.line;
    // The method itself: its parameters are what is being found.
    methods[0].parameterKinds = c.downKinds;
    EXPECT_EQ(StandinParameterKinds(m.Lines(), true, 1, methods), c.selfKinds) << c.line << ", called as itself";
  }
}
