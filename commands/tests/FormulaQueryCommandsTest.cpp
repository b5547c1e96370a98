// Queries by formula, the query editor, and where query results go.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstring>
#include <string>
#include <vector>

#include "commands/ExpressionParameter.h"
#include "commands/tests/MethodAnswers.h"
#include "commands/tests/RecordFixtures.h"
#include "database/VDBBaseContext.h"
#include "database/VDBTableContext.h"
#include "database/VQuerySettings.h"
#include "database/VSortLines.h"
#include "language/interpreter/CommandCall.h"
#include "language/interpreter/CommandParameters.h"
#include "language/interpreter/TokenLine.h"
#include "language/interpreter/calcblock.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VQzTokens.h"
#include "runtime/VQzLegacyGlobals.h"

namespace {

const char* kFormulaQueryCommandsShop = R"(<?xml version="1.0" encoding="UTF-8"?>
<base name="Shop" uuid="5A1E0C0DE0000000000000000000B102">
  <table name="Invoice">
    <field name="total" type="6"/>
  </table>
</base>)";

constexpr nexa::sLONG kInvoice = 1, kTotal = 1;

class FormulaQueryCommandsTest : public ::testing::Test {
 protected:
  // Invoices of totals 2, 4 and 9, all selected.
  void SetUp() override {
    ASSERT_TRUE(db.IsOpen()) << db.Problems();
    for (double total : {2.0, 4.0, 9.0}) ASSERT_TRUE(AddNumericRecord(db, kInvoice, {{kTotal, total}}));
    db.Table(kInvoice)->SelectAllRecords(0);
  }
  double Run(const std::string& text) { return RunMethod(db, text); }
  nexa::sLONG Selected() { return db.Table(kInvoice)->GetSelectionCount(); }
  VQuerySettings& Settings() { return db.BaseContext()->GetDefaultQuerySettings(); }
  // [Invoice] as the entry of a table named in the line (field 0), or of one of its fields.
  static std::vector<uint8_t> InvoiceEntry(nexa::sWORD field = 0) {
    std::vector<uint8_t> table(kReferenceBlockSize, 0);
    table[0] = 3;
    const nexa::sWORD tableNumber = kInvoice;
    std::memcpy(&table[2], &field, 2);
    std::memcpy(&table[4], &tableNumber, 2);
    return table;
  }
  // The entry of an operator written alone ("<" is 4, ">" 5).
  static std::vector<uint8_t> OperatorEntry(uint8_t code) {
    std::vector<uint8_t> entry(kReferenceBlockSize, 0);
    entry[2] = code;
    return entry;
  }
  // A line that is the block of a compiled formula (the caller disposes of it).
  static Handle CompiledFormulaLine() {
    Handle line = NewHandleChecked(kMinTokenLineSize);
    if (line) WriteTokenLineHeader(reinterpret_cast<uint8_t*>(*line), kCompiledFormulaLength);
    return line;
  }
  // The command called as compiled code calls it, with OK 1 before.
  void CallAsCompiled(nexa::sLONG command, void** parameters, nexa::sLONG count) {
    ASSERT_EQ(Run("OK:=1"), 0);
    calcblock block(db.LanguageContext(), nullptr);
    ValueCell result{VT_UNDEFINED, 0, {}};
    CommandCall call;
    call.block = &block;
    call.result = &result;
    call.command = command;
    call.parameters = parameters;
    call.parameterCount = count;
    ExecuteCommand(call);
  }

  DatabaseCommandRunner db{kFormulaQueryCommandsShop};
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installer{&responder};
};

TEST_F(FormulaQueryCommandsTest, TheFormulaSeesTheValuesOfTheCallersVariablesAndParameters) {
  ASSERT_TRUE(db.Define("AboveParameter", "Query by formula([Invoice];[Invoice]total>$1)")) << db.ParseErrors();
  ASSERT_TRUE(db.Define("AboveLocal", "$limit:=$1\rQuery by formula([Invoice];[Invoice]total>$limit)"))
      << db.ParseErrors();
  // Formulas that call a method run once per record, in a block of their own.
  ASSERT_TRUE(db.Define("Twice", "$0:=$1*2")) << db.ParseErrors();
  ASSERT_TRUE(db.Define("TwiceAboveLocal", "$limit:=$1\rQuery by formula([Invoice];Twice([Invoice]total)>$limit)"))
      << db.ParseErrors();
  // Moves the limit at each record: the query still compares with the limit it was called with.
  ASSERT_TRUE(db.Define("Bump", "vLimit:=vLimit+100\r$0:=$1")) << db.ParseErrors();
  struct Case {
    const char* script;
    nexa::sLONG selected;
  } cases[] = {
      {"vLimit:=3\rQuery by formula([Invoice];[Invoice]total>vLimit)", 2},
      {"<>gLimit:=8\rQuery by formula([Invoice];[Invoice]total>=<>gLimit)", 1},
      {"AboveParameter(3)", 2},
      {"Query by formula([Invoice];[Invoice]total<4.5)", 2},
      {"AboveLocal(1)", 3},
      {"TwiceAboveLocal(8)", 1},
      {"Query by formula([Invoice];([Invoice]total>2) & ([Invoice]total<(3*3)))", 1},
      {"vLow:=2\rvHigh:=9\rQuery by formula([Invoice];([Invoice]total>=vLow) & ([Invoice]total<vHigh))", 2},
  };
  for (const Case& c : cases) {
    db.Table(kInvoice)->SelectAllRecords(0);
    db.LanguageContext()->SetOK(false);
    ASSERT_EQ(Run(std::string(c.script) + "\rvOK:=OK"), 0) << c.script;
    EXPECT_EQ(Selected(), c.selected) << c.script;
    EXPECT_EQ(db.Number("vOK"), 1) << c.script;
  }
  db.Table(kInvoice)->SelectAllRecords(0);
  ASSERT_EQ(Run("vLimit:=3\rQuery by formula([Invoice];Bump([Invoice]total)>vLimit)"), 0);
  EXPECT_EQ(Selected(), 2);
  EXPECT_EQ(db.Number("vLimit"), 303);  // the formula ran for each of the three records
}

TEST_F(FormulaQueryCommandsTest, AMissingMethodParameterIsAnError) {
  ASSERT_TRUE(db.Define("AboveSecond", "Query by formula([Invoice];[Invoice]total>$2)")) << db.ParseErrors();
  db.LanguageContext()->SetOK(true);
  EXPECT_EQ(Run("AboveSecond(1)"), 48);
  EXPECT_EQ(Selected(), 3);
  EXPECT_EQ(Run("vOK:=OK"), 0);
  EXPECT_EQ(db.Number("vOK"), 0);
}

TEST_F(FormulaQueryCommandsTest, QueryingTheSelectionLastsOnlyForTheCommand) {
  const nexa::sLONG before = Settings().GetChangeCount();
  ASSERT_EQ(Run("Query by formula([Invoice];[Invoice]total<5)\rQuery selection by formula([Invoice];[Invoice]total>3)"),
            0);
  EXPECT_EQ(Selected(), 1);  // 4: below 5 and above 3
  EXPECT_EQ(Settings().GetSearchIn(), kSearchIn_Table);
  EXPECT_EQ(Settings().GetChangeCount(), before + 4);
  // The next query searches the whole table again.
  ASSERT_EQ(Run("Query by formula([Invoice];[Invoice]total>3)"), 0);
  EXPECT_EQ(Selected(), 2);
  // Without a formula the editor is asked; it cannot be shown, so nothing is searched, and the
  // search mode is back as well.
  db.LanguageContext()->SetOK(true);
  ASSERT_EQ(Run("Query selection by formula([Invoice])\rvOK:=OK"), 0);
  ASSERT_EQ(responder.GetRequests().size(), 1u);
  EXPECT_EQ(responder.GetRequests()[0].form, "query_by_formula_editor");
  EXPECT_EQ(responder.GetRequests()[0].Text("table").ToUTF8(), "Invoice");
  EXPECT_EQ(db.Number("vOK"), 0);
  EXPECT_EQ(Selected(), 2);
  EXPECT_EQ(Settings().GetSearchIn(), kSearchIn_Table);
}

TEST_F(FormulaQueryCommandsTest, TheQueryEditorCancelledSearchesNothing) {
  db.LanguageContext()->SetOK(true);
  ASSERT_EQ(Run("Query editor([Invoice];*)\rvOK:=OK"), 0);
  ASSERT_EQ(responder.GetRequests().size(), 1u);
  EXPECT_EQ(responder.GetRequests()[0].form, "query_editor");
  EXPECT_EQ(db.Number("vOK"), 0);
  EXPECT_EQ(Selected(), 3);
}

TEST_F(FormulaQueryCommandsTest, DestinationsSetAndRead) {
  struct Case {
    const char* set;
    double kind;
    const char* name;
    const char* pointed;  // the variable of the pointer, empty for nil
  } cases[] = {
      {"Set query destination(1;\"big\")", 1, "big", ""},
      {"Set query destination(2;\"picked\")", 2, "picked", ""},
      {"Set query destination(3;vCount)", 3, "", "vCount"},
      {"Set query destination(3;\"\";->vOther)", 3, "", "vOther"},
      {"Set query destination(1;\"again\")", 1, "again", ""},
      {"Set query destination(0)", 0, "", ""},
  };
  for (const Case& c : cases) {
    const nexa::sLONG before = Settings().GetChangeCount();
    ASSERT_EQ(Run(std::string(c.set) +
                  "\rGet query destination(vKind;vName;vPointer)\rvNil:=Is nil pointer(vPointer)\rvPointed:=\"\"\r"
                  "If (Not(vNil))\rResolve pointer(vPointer;vPointed;vElement;vField)\rEnd if"),
              0)
        << c.set;
    EXPECT_EQ(db.Number("vKind"), c.kind) << c.set;
    EXPECT_EQ(db.Text("vName"), c.name) << c.set;
    EXPECT_EQ(db.Text("vPointed"), c.pointed) << c.set;
    EXPECT_EQ(Settings().GetChangeCount(), before + 1) << c.set;
  }
}

TEST_F(FormulaQueryCommandsTest, AVariableDestinationReceivesTheCountAndLeavesTheSelection) {
  ASSERT_EQ(Run("Set query destination(3;vCount)\rQuery by formula([Invoice];[Invoice]total>3)\r"
                "Set query destination(3;\"\";->vOther)\rQuery by formula([Invoice];[Invoice]total>8)\r"
                "Set query destination(0)"),
            0);
  EXPECT_EQ(db.Number("vCount"), 2);
  EXPECT_EQ(db.Number("vOther"), 1);
  EXPECT_EQ(Selected(), 3);
}

TEST_F(FormulaQueryCommandsTest, DestinationErrorsChangeNothing) {
  ASSERT_EQ(Run("Set query destination(1;\"kept\")"), 0);
  struct Case {
    const char* script;
    double error;
  } cases[] = {
      {"Set query destination(3;\"v\"+\"Count\")", 30},  // an expression, not a variable
      {"Set query destination(4;\"x\")", 48},
      {"Set query destination(-1;\"x\")", 48},
  };
  for (const Case& c : cases) {
    const nexa::sLONG before = Settings().GetChangeCount();
    EXPECT_EQ(Run(c.script), c.error) << c.script;
    EXPECT_EQ(Settings().GetDestinationKind(), kQueryTo_NamedSet) << c.script;
    EXPECT_EQ(Settings().GetDestinationName().ToUTF8(), "kept") << c.script;
    EXPECT_EQ(Settings().GetChangeCount(), before) << c.script;
  }
}

// A rest-of-line entry whose line is the compiled code of a formula is taken whole and said so.
TEST(ExpressionParameter, CompiledFormulaLineIsTakenAsItIs) {
  Handle line = NewHandleChecked(kMinTokenLineSize);
  ASSERT_NE(line, nullptr);
  WriteTokenLineHeader(reinterpret_cast<uint8_t*>(*line), kCompiledFormulaLength);
  void* entries[3] = {line, reinterpret_cast<void*>(intptr_t(kTokenLineHeaderSize)), nullptr};
  CommandCall call;
  call.parameters = entries;
  call.parameterCount = 3;
  EXPECT_TRUE(IsExpressionParameter(call, 1));
  EXPECT_FALSE(IsExpressionParameter(call, 2));
  bool compiled = false;
  VQzTokens* tokens = ReadExpressionParameter(call, 1, &compiled);
  ASSERT_NE(tokens, nullptr);
  EXPECT_TRUE(compiled);
  ASSERT_EQ(tokens->CountLines(), 1);
  EXPECT_EQ(GetHandleSizeOrZero(tokens->GetLine(1)), kMinTokenLineSize);
  EXPECT_EQ(std::memcmp(*tokens->GetLine(1), *line, kMinTokenLineSize), 0);
  tokens->Release();
  DisposeHandleIfAny(line);
}

}  // namespace

namespace {

// The statement runs on each selected record and each record is saved; records outside the
// selection are left alone.
TEST_F(FormulaQueryCommandsTest, ApplyToSelectionChangesAndSavesEverySelectedRecord) {
  ASSERT_EQ(Run("Query by formula([Invoice];[Invoice]total>3)\r"
                "Apply to selection([Invoice];[Invoice]total:=[Invoice]total*10)\rvOK:=OK"),
            0);
  EXPECT_EQ(db.Number("vOK"), 1);
  ASSERT_EQ(Run("All records([Invoice])\rvSum:=Sum([Invoice]total)"), 0);
  EXPECT_EQ(db.Number("vSum"), 2 + 40 + 90);
  // An empty selection runs nothing and still succeeds.
  ASSERT_EQ(Run("Query by formula([Invoice];[Invoice]total>1000)\r"
                "Apply to selection([Invoice];vRuns:=vRuns+1)\rvOK:=OK"),
            0);
  EXPECT_EQ(db.Number("vRuns"), 0);
  EXPECT_EQ(db.Number("vOK"), 1);
}

// A formula that starts with a field is the formula, not the optional table.
TEST_F(FormulaQueryCommandsTest, AFormulaMayStartWithAFieldWhenTheTableIsLeftOut) {
  db.LanguageContext()->SetDefaultTable(kInvoice);
  ASSERT_EQ(Run("Query by formula([Invoice]total<4.5)"), 0);
  EXPECT_EQ(Selected(), 2);
}

// A compiled call naming a compiled formula the structure does not hold (here no compiled code at
// all) raises an error, for both queries by formula, and the selection stays.
TEST_F(FormulaQueryCommandsTest, ACompiledFormulaNumberNotHeldIsAnError) {
  std::vector<uint8_t> table = InvoiceEntry();
  Handle line = CompiledFormulaLine();
  ASSERT_NE(line, nullptr);
  ValueCell number{VT_LONGINT, kCommandValueMarker, {}};
  number.u.longint = 999;
  void* parameters[] = {table.data(), line, reinterpret_cast<void*>(intptr_t(kTokenLineHeaderSize)), nullptr, &number};
  struct Case {
    const char* name;
    nexa::sLONG command;
  } cases[] = {{"Query by formula", 48}, {"Query selection by formula", 207}, {"Query table by formula", 108}};
  for (const Case& c : cases) {
    CallAsCompiled(c.command, parameters, 5);
    EXPECT_EQ(GetPendingLanguageErrorCode(), kCmdErrOutOfRange) << c.name;
    SetPendingLanguageErrorCode(0);
    EXPECT_EQ(Selected(), 3) << c.name;
    ASSERT_EQ(Run("vOK:=OK"), 0);
    EXPECT_EQ(db.Number("vOK"), 0) << c.name;
  }
  DisposeHandleIfAny(line);
}

// Compiled code's sort criteria come as a compiled formula each, a direction after any of them:
// an entry that is neither refuses the whole order (48, OK 0), and no criterion is kept.
TEST_F(FormulaQueryCommandsTest, ACompiledOrderWithAnEntryThatIsNoCriterionIsRefused) {
  std::vector<uint8_t> table = InvoiceEntry();
  Handle line = CompiledFormulaLine();
  ASSERT_NE(line, nullptr);
  ValueCell number{VT_LONGINT, kCommandValueMarker, {}};
  number.u.longint = 2;
  void* parameters[] = {table.data(), line, nullptr, nullptr, &number};
  CallAsCompiled(300, parameters, 5);
  EXPECT_EQ(GetPendingLanguageErrorCode(), kCmdErrBadParameter);
  SetPendingLanguageErrorCode(0);
  EXPECT_EQ(db.Table(kInvoice)->GetSortLines().CountLines(), 0);
  EXPECT_EQ(Selected(), 3);
  ASSERT_EQ(Run("vOK:=OK"), 0);
  EXPECT_EQ(db.Number("vOK"), 0);
  DisposeHandleIfAny(line);
}


// A compiled criterion's block is told by its shape, whatever the bytes its handle points to: a
// block whose data address reads as the operator ">" is still a criterion, not a direction.
TEST_F(FormulaQueryCommandsTest, ACompiledBlockWhoseHandleReadsAsAnOperatorIsStillACriterion) {
  // The handle's first bytes are its data address: low byte 0, then no value marker, then 5. The
  // data is put at such an address of its own: where the allocator puts a block varies between
  // runs, and searching its blocks for one found none in some.
  Handle block = NewHandleChecked(64);
  ASSERT_NE(block, nullptr);
  char* const own = *block;
  void* placed = MAP_FAILED;
  for (uintptr_t top = 0x2000; top < 0x7000 && placed == MAP_FAILED; top += 0x100) {
    void* want = reinterpret_cast<void*>((top << 32) | (uintptr_t(5) << 16));
    placed = mmap(want, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (placed != MAP_FAILED && placed != want) {
      munmap(placed, 4096);
      placed = MAP_FAILED;
    }
  }
  ASSERT_NE(placed, MAP_FAILED) << "no page at such an address";
  *block = static_cast<char*>(placed);
  WriteTokenLineHeader(reinterpret_cast<uint8_t*>(*block), kCompiledFormulaLength);
  std::vector<uint8_t> table = InvoiceEntry();
  void* parameters[] = {table.data(), block, nullptr, nullptr};
  ASSERT_TRUE(IsOperatorParameter(CommandCall{.parameters = parameters, .parameterCount = 4}, 2, 5));
  CallAsCompiled(300, parameters, 4);
  EXPECT_NE(GetPendingLanguageErrorCode(), kCmdErrBadParameter);
  SetPendingLanguageErrorCode(0);
  EXPECT_EQ(db.Table(kInvoice)->GetSortLines().CountLines(), 1);
  *block = own;
  munmap(placed, 4096);
  DisposeHandleIfAny(block);
}

// A field written alone among compiled criteria is a field line, as interpreted, and takes the
// direction after it; a formula line keeps its own.
TEST_F(FormulaQueryCommandsTest, AFieldAloneInACompiledOrderIsAFieldLine) {
  std::vector<uint8_t> table = InvoiceEntry(), total = InvoiceEntry(kTotal), less = OperatorEntry(4),
                       greater = OperatorEntry(5);
  Handle line = CompiledFormulaLine();
  ASSERT_NE(line, nullptr);
  struct Case {
    const char* name;
    std::vector<void*> criteria;
    nexa::sLONG fieldLine;
    nexa::uBYTE direction;
  } cases[] = {
      {"a field alone", {total.data()}, 1, 1},
      {"a field and its direction", {total.data(), less.data()}, 1, 0},
      {"after a formula", {line, nullptr, nullptr, greater.data(), total.data(), less.data()}, 2, 0},
      {"before a formula", {total.data(), line, nullptr, nullptr}, 1, 1},
  };
  for (const Case& c : cases) {
    std::vector<void*> parameters{table.data()};
    parameters.insert(parameters.end(), c.criteria.begin(), c.criteria.end());
    CallAsCompiled(300, parameters.data(), nexa::sLONG(parameters.size()));
    SetPendingLanguageErrorCode(0);
    const VSortLines& lines = db.Table(kInvoice)->GetSortLines();
    VDBQzTableProxy* proxy = nullptr;
    nexa::sWORD field = 0;
    const VTokenBlock* formula = nullptr;
    nexa::uBYTE direction = 9;
    nexa::VString database;
    ASSERT_TRUE(lines.GetLine(c.fieldLine, &proxy, &field, &formula, &direction, &database)) << c.name;
    EXPECT_EQ(proxy, db.Table(kInvoice)->GetTableProxy()) << c.name;
    EXPECT_EQ(field, kTotal) << c.name;
    EXPECT_EQ(formula, nullptr) << c.name;
    EXPECT_EQ(direction, c.direction) << c.name;
    EXPECT_FALSE(lines.IsSpentLine(c.fieldLine)) << c.name;
  }
  // Sorted by the field alone, descending.
  std::vector<void*> parameters{table.data(), total.data(), less.data()};
  CallAsCompiled(300, parameters.data(), 3);
  EXPECT_EQ(GetPendingLanguageErrorCode(), 0);
  ASSERT_EQ(Run("FIRST RECORD([Invoice])\rvFirst:=[Invoice]total\rvOK:=OK"), 0);
  EXPECT_EQ(db.Number("vFirst"), 9);
  EXPECT_EQ(db.Number("vOK"), 1);
  DisposeHandleIfAny(line);
}

}  // namespace
