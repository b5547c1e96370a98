#include "language/interpreter/CompiledVariableCache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "language/interpreter/CompiledMiscOperation.h"
#include "language/interpreter/CompiledVariableTable.h"
#include "language/interpreter/VDBLanguageContext_compiled.h"
#include "language/interpreter/VDBLanguageContext_interpreted.h"
#include "language/interpreter/VDBLanguageRoot_compiled.h"
#include "language/interpreter/VDBLanguageRoot_interpreted.h"
#include "language/interpreter/VDBLanguageRoot_modecomp.h"
#include "language/interpreter/tests/CompiledTestSupport.h"
#include "language/values/ArrayCells.h"
#include "language/values/ValueConversions.h"
#include "language/values/VQzVariables.h"
#include "platform/fundus/VString.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;

// Named: the tests of a folder are compiled in batches, where unnamed namespaces meet.
namespace compiled_variable_cache_test {

// A length-prefixed name in a buffer of its own, as a name of compiled code is.
struct Name {
  explicit Name(const std::string& text) {
    bytes[0] = uint8_t(text.size());
    std::memcpy(bytes + 1, text.data(), text.size());
  }
  const uint8_t* get() const { return bytes; }
  uint8_t bytes[64] = {};
};

ValueCell Real(double value) {
  ValueCell cell;
  std::memset(&cell, 0, sizeof cell);
  cell.type = VT_REAL;
  cell.u.real = value;
  return cell;
}

ValueCell Long8(nexa::sLONG8 value) {
  ValueCell cell;
  std::memset(&cell, 0, sizeof cell);
  cell.type = VT_LONG8;
  cell.u.long8 = value;
  return cell;
}

ValueCell Text(const char* text) {
  ValueCell cell;
  std::memset(&cell, 0, sizeof cell);
  StringToTextCell(nexa::VString(text), &cell);
  return cell;
}

// A value as a test compares it: "kind:value".
std::string Shown(const ValueCell& cell) {
  switch (cell.type) {
    case VT_REAL: return "real:" + std::to_string(cell.u.real);
    case VT_LONGINT: return "longint:" + std::to_string(cell.u.longint);
    case VT_UNDEFINED: return "undefined";
    default: break;
  }
  if (IsTextValueType(cell.type)) {
    nexa::VString text;
    TextCellToString(&cell, text);
    return "text:" + text.ToUTF8();
  }
  if (IsArrayValueType(cell.type)) return "array selecting " + std::to_string(GetArraySelectedElement(&cell));
  return "kind " + std::to_string(cell.type);
}

// Processes of a program run compiled beside the interpreter: the program's own process variable
// COUNT, every other variable kept by the interpreted side's tables.
class NamedVariables : public ::testing::Test {
 protected:
  void SetUp() override {
    ProgramTables tables;
    tables.processVariables = {{"COUNT", CellSlot(0), VT_LONGINT, false}};
    InstallProgram(fDatabase, tables);
    VDBLanguageRoot_compiled* compiled = NewCompiledLanguageRoot(&fDatabase, nullptr);
    ASSERT_NE(compiled, nullptr);
    fRoot = new VDBLanguageRoot_modecomp(NewInterpretedRoot(nullptr, nullptr), compiled);
  }
  void TearDown() override {
    for (VDBLanguageContext* process : fProcesses) process->Release();
    if (fRoot) fRoot->Release();
    SetPendingLanguageErrorCode(0);
  }
  VDBLanguageContext* NewProcess() {
    VDBLanguageContext* process = fRoot->NewContext(nullptr, nullptr);
    EXPECT_NE(process, nullptr);
    fProcesses.push_back(process);
    return process;
  }
  static CompiledProcessFrame* Frame(VDBLanguageContext* process) { return AsCompiledContext(process)->GetFrame(); }
  static VDBLanguageContext_interpreted* Interpreted(VDBLanguageContext* process) {
    return static_cast<VDBLanguageContext_interpreted*>(process->GetInterpretedContext());
  }
  static VQzVariables* Table(VDBLanguageContext* process, uint8_t scope) {
    return Interpreted(process)->GetVariableTable(scope, 0);
  }

  // What the code's operations do, the name at the address it is given.
  static sLONG Write(VDBLanguageContext* process, sLONG scope, const uint8_t* name, ValueCell value) {
    void* operands[] = {&scope, const_cast<uint8_t*>(name), &value};
    const sLONG raised = CompiledMiscOperation(Frame(process), kMiscWriteVariable, operands);
    ClearValueCell(&value);
    return raised;
  }
  static std::string Read(VDBLanguageContext* process, sLONG scope, const uint8_t* name) {
    ValueCell out;
    std::memset(&out, 0, sizeof out);
    out.type = VT_UNDEFINED;
    void* operands[] = {&scope, const_cast<uint8_t*>(name), &out};
    CompiledMiscOperation(Frame(process), kMiscReadVariable, operands);
    std::string shown = Shown(out);
    ClearValueCell(&out);
    return shown;
  }
  // As the interpreter (or another process's command) reads and writes it.
  static std::string ReadInterpreted(VDBLanguageContext* process, uint8_t scope, const uint8_t* name) {
    ValueCell out;
    if (!Interpreted(process)->GetVariableInfo(scope, name, 0, &out, nullptr, nullptr, nullptr)) return "missing";
    return Shown(out);
  }
  static void WriteInterpreted(VDBLanguageContext* process, uint8_t scope, const uint8_t* name, ValueCell value) {
    Interpreted(process)->SetVariableInfo(scope, name, 0, &value, kSetVariableTake, nullptr, nullptr);
    ClearValueCell(&value);
  }

  TestDatabase fDatabase;
  VDBLanguageRoot_modecomp* fRoot = nullptr;
  std::vector<VDBLanguageContext*> fProcesses;
};

const Name kSum("vSum");
const Name kOther("vOther");

TEST_F(NamedVariables, EveryWriteIsTheInterpretersVariableAtOnceBothWays) {
  VDBLanguageContext* process = NewProcess();
  for (int round = 1; round <= 3; ++round) {
    ASSERT_EQ(Write(process, kScopeProcess, kSum.get(), Real(round)), 0);
    EXPECT_EQ(ReadInterpreted(process, kScopeProcess, kSum.get()), "real:" + std::to_string(double(round)));
    WriteInterpreted(process, kScopeProcess, kSum.get(), Real(round * 10));
    EXPECT_EQ(Read(process, kScopeProcess, kSum.get()), "real:" + std::to_string(double(round * 10)));
  }
  // The same name at another address, and the program's own variable, which the interpreter
  // does not keep.
  EXPECT_EQ(Read(process, kScopeProcess, Name("vSum").get()), "real:30.000000");
  ASSERT_EQ(Write(process, kScopeProcess, Name("COUNT").get(), Real(4)), 0);
  EXPECT_EQ(Read(process, kScopeProcess, Name("COUNT").get()), "longint:4");
  EXPECT_EQ(ReadInterpreted(process, kScopeProcess, Name("COUNT").get()), "missing");
}

// A name's address read again holding another name (a buffer the runtime reuses) reaches that
// other variable.
TEST_F(NamedVariables, AnAddressHoldingAnotherNameReachesThatName) {
  VDBLanguageContext* process = NewProcess();
  WriteInterpreted(process, kScopeProcess, kSum.get(), Real(1));
  WriteInterpreted(process, kScopeProcess, kOther.get(), Real(2));
  Name buffer("vSum");
  EXPECT_EQ(Read(process, kScopeProcess, buffer.get()), "real:1.000000");
  buffer = Name("vOther");
  EXPECT_EQ(Read(process, kScopeProcess, buffer.get()), "real:2.000000");
  ASSERT_EQ(Write(process, kScopeProcess, buffer.get(), Real(3)), 0);
  EXPECT_EQ(ReadInterpreted(process, kScopeProcess, kOther.get()), "real:3.000000");
  EXPECT_EQ(ReadInterpreted(process, kScopeProcess, kSum.get()), "real:1.000000");
}

// The assignment rules, through a record found before as through the name.
TEST_F(NamedVariables, AWriteThroughAFoundRecordAssignsAsTheInterpreter) {
  struct Case {
    const char* what;
    std::function<void(VDBLanguageContext*)> before;  // the variable found and changed by the interpreter
    std::function<ValueCell()> value;
    std::string expected;
    sLONG raised = 0;
  };
  auto interpretedValue = [](ValueCell (*make)()) {
    return [make](VDBLanguageContext* process) { WriteInterpreted(process, kScopeProcess, kSum.get(), make()); };
  };
  auto declaredLongint = [](VDBLanguageContext* process) {
    ASSERT_EQ(Interpreted(process)->DeclareVariable(kScopeProcess, kSum.get(), VT_LONGINT, 0), 0);
  };
  auto array = [](VDBLanguageContext* process) {
    ValueCell cell;
    std::memset(&cell, 0, sizeof cell);
    ASSERT_EQ(NewLongArrayCell(&cell, 5), 0);
    WriteInterpreted(process, kScopeProcess, kSum.get(), cell);
  };
  const std::vector<Case> cases = {
      {"an undeclared number takes a text", interpretedValue([] { return Real(1); }), [] { return Text("abc"); }, "text:abc"},
      {"an undeclared text takes a number", interpretedValue([] { return Text("abc"); }), [] { return Real(2.5); }, "real:2.500000"},
      {"a 64-bit integer is kept as a real", interpretedValue([] { return Real(1); }), [] { return Long8(7); }, "real:7.000000"},
      {"a declared longint converts a real", declaredLongint, [] { return Real(3); }, "longint:3"},
      {"a declared longint refuses a text", declaredLongint, [] { return Text("x"); }, "longint:0", 1},
      {"an array selects the element a number gives", array, [] { return Real(4); }, "array selecting 4"},
      {"an array ignores a text", array, [] { return Text("x"); }, "array selecting 0"},
  };
  for (const Case& c : cases) {
    VDBLanguageContext* process = NewProcess();
    ASSERT_EQ(Write(process, kScopeProcess, kSum.get(), Real(0)), 0) << c.what;  // found here first
    VQzVariables* table = Table(process, kScopeProcess);
    table->RemoveAllVariables();
    c.before(process);
    EXPECT_EQ(Read(process, kScopeProcess, kSum.get()), Read(process, kScopeProcess, Name("vSum").get())) << c.what;
    {
      ErrorCapture errors;
      EXPECT_EQ(Write(process, kScopeProcess, kSum.get(), c.value()), c.raised) << c.what;
    }
    SetPendingLanguageErrorCode(0);
    EXPECT_EQ(ReadInterpreted(process, kScopeProcess, kSum.get()), c.expected) << c.what;
    EXPECT_EQ(Read(process, kScopeProcess, kSum.get()), c.expected) << c.what;
  }
}

// A variable removed meanwhile (the table emptied, a form's variables cleared, a process's
// variables reset) is never reached through the record found before: its block may be another
// variable's since.
TEST_F(NamedVariables, AVariableRemovedAndMadeAgainIsFoundAgain) {
  const Name form("vForm");
  struct Case {
    const char* what;
    const Name* name;
    std::function<void(VQzVariables*)> remove;
  };
  const std::vector<Case> cases = {
      {"emptied", &kSum, [](VQzVariables* table) { table->RemoveAllVariables(); }},
      {"cleared by its prefix", &form,
       [](VQzVariables* table) { table->ClearVariablesByPrefix(nullptr, nexa::VString("vForm")); }},
      {"reset to a copy", &kSum,
       [](VQzVariables* table) {
         nexa::VRefPtr<VQzVariables> kept = nexa::VRefPtr<VQzVariables>::Adopt(new VQzVariables(true));
         ValueCell value = Real(-1);
         kept->SetVariable(nullptr, kSum.get(), &value, 0, nullptr, nullptr);
         ASSERT_TRUE(table->ResetToCopyOf(*kept));
       }},
  };
  for (const Case& c : cases) {
    VDBLanguageContext* process = NewProcess();
    const uint8_t* name = c.name->get();
    ASSERT_EQ(Write(process, kScopeProcess, name, Real(1)), 0) << c.what;
    EXPECT_EQ(Read(process, kScopeProcess, name), "real:1.000000") << c.what;
    c.remove(Table(process, kScopeProcess));
    // Others made first take the blocks let go of; then the variable is made again.
    for (const char* other : {"vA", "vB", "vC"}) WriteInterpreted(process, kScopeProcess, Name(other).get(), Real(99));
    WriteInterpreted(process, kScopeProcess, name, Real(5));
    EXPECT_EQ(Read(process, kScopeProcess, name), "real:5.000000") << c.what;
    ASSERT_EQ(Write(process, kScopeProcess, name, Real(6)), 0) << c.what;
    EXPECT_EQ(ReadInterpreted(process, kScopeProcess, name), "real:6.000000") << c.what;
    for (const char* other : {"vA", "vB", "vC"})
      EXPECT_EQ(ReadInterpreted(process, kScopeProcess, Name(other).get()), "real:99.000000") << c.what << other;
    // Removed and not made again: none.
    c.remove(Table(process, kScopeProcess));
    Table(process, kScopeProcess)->RemoveAllVariables();
    EXPECT_EQ(Read(process, kScopeProcess, name), "undefined") << c.what;
  }
}

TEST_F(NamedVariables, EachProcessReachesItsOwnProcessVariables) {
  VDBLanguageContext* first = NewProcess();
  VDBLanguageContext* second = NewProcess();
  ASSERT_EQ(Write(first, kScopeProcess, kSum.get(), Real(1)), 0);
  ASSERT_EQ(Write(second, kScopeProcess, kSum.get(), Real(2)), 0);
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(Read(first, kScopeProcess, kSum.get()), "real:1.000000");
    EXPECT_EQ(Read(second, kScopeProcess, kSum.get()), "real:2.000000");
  }
  EXPECT_EQ(ReadInterpreted(first, kScopeProcess, kSum.get()), "real:1.000000");
  EXPECT_EQ(ReadInterpreted(second, kScopeProcess, kSum.get()), "real:2.000000");
  // The second process emptied: the first's variable stays.
  Table(second, kScopeProcess)->RemoveAllVariables();
  EXPECT_EQ(Read(second, kScopeProcess, kSum.get()), "undefined");
  EXPECT_EQ(Read(first, kScopeProcess, kSum.get()), "real:1.000000");
}

TEST_F(NamedVariables, AnInterprocessVariableIsOneForEveryProcess) {
  const Name shared("vShared");
  VDBLanguageContext* first = NewProcess();
  VDBLanguageContext* second = NewProcess();
  ASSERT_EQ(Table(first, kScopeInterprocess), Table(second, kScopeInterprocess));
  ASSERT_EQ(Write(first, kScopeInterprocess, shared.get(), Real(1)), 0);
  EXPECT_EQ(Read(second, kScopeInterprocess, shared.get()), "real:1.000000");
  ASSERT_EQ(Write(second, kScopeInterprocess, shared.get(), Real(2)), 0);
  EXPECT_EQ(Read(first, kScopeInterprocess, shared.get()), "real:2.000000");
  EXPECT_EQ(Read(first, kScopeProcess, shared.get()), "undefined");  // no process variable of the name
  // Removed by one process and made again by the other.
  Table(first, kScopeInterprocess)->RemoveAllVariables();
  WriteInterpreted(second, kScopeInterprocess, Name("vA").get(), Real(99));
  ASSERT_EQ(Write(second, kScopeInterprocess, shared.get(), Real(3)), 0);
  EXPECT_EQ(Read(first, kScopeInterprocess, shared.get()), "real:3.000000");
  EXPECT_EQ(ReadInterpreted(first, kScopeInterprocess, Name("vA").get()), "real:99.000000");
}

}  // namespace compiled_variable_cache_test
