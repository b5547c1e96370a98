#include "language/interpreter/VDBLanguageContext_compiled.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "language/interpreter/CompiledDesignation.h"
#include "language/interpreter/CompiledServices.h"
#include "language/interpreter/VDBLanguageRoot_compiled.h"
#include "language/interpreter/VQzFormulaBuilder.h"
#include "language/interpreter/VQzTokens.h"
#include "language/interpreter/TokenLine.h"
#include "language/interpreter/calcblock.h"
#include "language/interpreter/tests/CompiledTestSupport.h"
#include "language/values/ArrayCells.h"
#include "language/values/ValueConversions.h"
#include "language/values/VariableReference.h"
#include "runtime/LegacyHandles.h"

using nexa::sLONG;
using nexa::uLONG;

namespace {

const uint8_t kCount[] = {5, 'c', 'o', 'u', 'n', 't'};
const uint8_t kList[] = {4, 'L', 'I', 'S', 'T'};
const uint8_t kGlobal[] = {6, 'G', 'L', 'O', 'B', 'A', 'L'};
const uint8_t kShortName[] = {4, 3, 'X', 'Y', 'Z'};  // a real name despite its first character
const uint8_t kUnknown[] = {4, 'N', 'O', 'N', 'E'};

ProgramTables VariablesProgram() {
  ProgramTables tables;
  tables.processVariables = {
      {std::string("\x03XYZ"), CellSlot(0), VT_LONGINT, false},
      {"COUNT", CellSlot(1), VT_LONGINT, true},
      {"LIST", CellSlot(2), VT_ARRAY_LONGINT, true, 4},
  };
  tables.interprocessVariables = {{"GLOBAL", CellSlot(0) - sLONG(tables.headerOffset), VT_REAL, true}};
  return tables;
}

class CompiledContext : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallProgram(fDatabase, VariablesProgram());
    fRoot = NewCompiledLanguageRoot(&fDatabase, nullptr);
    ASSERT_NE(fRoot, nullptr);
    fContext = AsCompiledContext(fRoot->NewContext(nullptr, nullptr));
  }
  void TearDown() override {
    if (fContext) fContext->Release();
    if (fRoot) fRoot->Release();
  }
  ValueCell* ProcessCell(int k) { return reinterpret_cast<ValueCell*>(reinterpret_cast<char*>(fContext->GetFrame()) + CellSlot(k)); }

  TestDatabase fDatabase;
  VDBLanguageRoot_compiled* fRoot = nullptr;
  VDBLanguageContext_compiled* fContext = nullptr;
};

ValueCell CompiledLong(sLONG value) {
  ValueCell cell;
  std::memset(&cell, 0, sizeof cell);
  cell.type = VT_LONGINT;
  cell.u.longint = value;
  return cell;
}

}  // namespace

TEST_F(CompiledContext, VariablesByNameAndByAddress) {
  ProcessCell(1)->u.longint = 17;
  ValueCell value;
  bool declared = false, flag = true;
  uLONG stamp = 0;
  ASSERT_TRUE(fContext->GetVariableInfo(kScopeProcess, kCount, 0, &value, &declared, &flag, &stamp));
  EXPECT_EQ(value.type, VT_LONGINT);
  EXPECT_EQ(value.u.longint, 17);
  EXPECT_TRUE(declared);
  EXPECT_FALSE(flag);
  EXPECT_EQ(stamp, 1u);  // advanced once when the cell was set up

  // A length-4 name is a real name whatever its first character; at 5 it is an address.
  EXPECT_TRUE(fContext->GetVariableInfo(kScopeProcess, kShortName, 0, &value, nullptr, nullptr, &stamp));
  EXPECT_EQ(stamp, 0u);  // no prefix
  const uint8_t fiveLong[] = {5, 3, 'X', 'Y', 'Z', 'W'};
  EXPECT_FALSE(fContext->GetVariableInfo(kScopeProcess, fiveLong, 0, &value, nullptr, nullptr, nullptr));
  EXPECT_EQ(value.type, VT_UNDEFINED);

  VariableReference reference;
  ASSERT_TRUE(fContext->MakeVariableReference(kScopeProcess, kCount, 3, &reference));
  EXPECT_EQ(reference.isVariable, 1);
  EXPECT_EQ(reference.u.variable.name[1], kAddressProcess);
  EXPECT_EQ(sLONG(reference.u.variable.elementIndex), 3);
  EXPECT_EQ(sLONG(reference.u.variable.owner), fContext->GetIdentifier());
  EXPECT_EQ(fContext->ResolveDesignation(&reference), ProcessCell(1));
  EXPECT_TRUE(fContext->GetVariableInfo(kScopeProcess, reference.u.variable.name, 0, &value, nullptr, nullptr, nullptr));
  EXPECT_EQ(value.u.longint, 17);

  uint8_t scope = 0;
  sLONG element = 0;
  nexa::VString name;
  ASSERT_TRUE(fContext->ReadVariableReference(reference, &scope, &name, 31, &element));
  EXPECT_EQ(scope, kScopeProcess);
  EXPECT_EQ(name.ToUTF8(), "COUNT");
  EXPECT_EQ(element, 3);

  ASSERT_TRUE(fContext->MakeVariableReference(kScopeInterprocess, kGlobal, -1, &reference));
  EXPECT_EQ(reference.u.variable.name[1], kAddressInterprocess);
  EXPECT_EQ(fContext->ResolveDesignation(&reference),
            reinterpret_cast<ValueCell*>(fRoot->GetInterprocessArea() + CellSlot(0)));
}

TEST_F(CompiledContext, UnknownNameMakesAnEmptyReference) {
  VariableReference reference;
  std::memset(&reference, 0x77, sizeof reference);
  EXPECT_FALSE(fContext->MakeVariableReference(kScopeInterprocess, kUnknown, 5, &reference));
  EXPECT_EQ(reference.isVariable, 1);
  EXPECT_EQ(reference.scope, kScopeProcess);
  EXPECT_EQ(reference.u.variable.name[0], 0);
  EXPECT_EQ(sLONG(reference.u.variable.elementIndex), -1);
  EXPECT_EQ(sLONG(reference.u.variable.owner), 0);
}

// Designations from outside cannot name memory the runtime did not hand out.
TEST_F(CompiledContext, ForgedAddressesAreNotResolved) {
  VariableReference reference;
  std::memset(&reference, 0, sizeof reference);
  reference.isVariable = 1;
  reference.scope = kScopeProcess;
  struct Case {
    const char* what;
    std::function<void(uint8_t*)> name;
    bool resolves;
  } cases[] = {
      {"absolute form made by the runtime", [this](uint8_t* n) { MakeAbsoluteAddressForm(n, ProcessCell(1)); }, true},
      {"absolute form with a forged check",
       [this](uint8_t* n) {
         MakeAbsoluteAddressForm(n, ProcessCell(1));
         n[11] ^= 0x5A;
       },
       false},
      {"absolute form of the 32-bit length",
       [this](uint8_t* n) {
         MakeAbsoluteAddressForm(n, ProcessCell(1));
         n[0] = 5;
       },
       false},
      {"process offset past the area", [](uint8_t* n) { MakeOffsetAddressForm(n, kAddressProcess, 1 << 20); }, false},
      {"process offset before the area", [](uint8_t* n) { MakeOffsetAddressForm(n, kAddressProcess, -64); }, false},
      {"interprocess offset past the area",
       [](uint8_t* n) { MakeOffsetAddressForm(n, kAddressInterprocess, 1 << 20); }, false},
      {"interprocess offset before the area",
       [](uint8_t* n) { MakeOffsetAddressForm(n, kAddressInterprocess, -(1 << 20)); }, false},
  };
  for (const Case& c : cases) {
    std::memset(reference.u.variable.name, 0, sizeof reference.u.variable.name);
    c.name(reference.u.variable.name);
    EXPECT_EQ(fContext->ResolveDesignation(&reference) != nullptr, c.resolves) << c.what;
  }
}

TEST_F(CompiledContext, AnotherProcessReachesThisOnesVariables) {
  VDBLanguageContext_compiled* other = AsCompiledContext(fRoot->NewContext(nullptr, nullptr));
  VariableReference reference;
  ASSERT_TRUE(fContext->MakeVariableReference(kScopeProcess, kCount, -1, &reference));
  EXPECT_EQ(other->ResolveDesignation(&reference), ProcessCell(1));
  EXPECT_TRUE(other->CompareVariableReferences(reference, reference));
  VariableReference own;
  ASSERT_TRUE(other->MakeVariableReference(kScopeProcess, kCount, -1, &own));
  EXPECT_FALSE(other->CompareVariableReferences(reference, own));
  other->Release();
  // The owner is gone: its frame cannot be reached.
  reference.u.variable.owner += 1 << 10;
  EXPECT_EQ(fContext->ResolveDesignation(&reference), nullptr);
}

TEST_F(CompiledContext, StampsFollowTheValue) {
  ValueCell same = CompiledLong(0), other = CompiledLong(9);
  struct Step {
    ValueCell* value;
    sLONG options;
    uLONG stamp;
  } steps[] = {{&same, 0, 1}, {&other, 0, 2}, {&other, 0, 2}, {&other, kAssignNewStamp, 3}};
  for (const Step& step : steps) {
    EXPECT_EQ(fContext->SetVariableInfo(kScopeProcess, kCount, 0, step.value, step.options, nullptr, nullptr), 0);
    EXPECT_EQ(GetCellStamp(ProcessCell(1)), step.stamp);
  }
  EXPECT_EQ(ProcessCell(1)->u.longint, 9);
  EXPECT_EQ(ProcessCell(1)->marker, 0);

  // The flag alone, then a given stamp.
  bool flag = true;
  uLONG stamp = 40;
  EXPECT_EQ(fContext->SetVariableInfo(kScopeProcess, kCount, 0, nullptr, 0, &flag, nullptr), 0);
  EXPECT_EQ(GetCellStamp(ProcessCell(1)), 4u);
  EXPECT_EQ(fContext->SetVariableInfo(kScopeProcess, kCount, 0, nullptr, 0, nullptr, &stamp), 0);
  bool read = false;
  uLONG readStamp = 0;
  ValueCell value;
  fContext->GetVariableInfo(kScopeProcess, kCount, 0, &value, nullptr, &read, &readStamp);
  EXPECT_TRUE(read);
  EXPECT_EQ(readStamp, 40u);
  EXPECT_EQ(fContext->SetVariableInfo(kScopeProcess, kUnknown, 0, &same, 0, nullptr, nullptr), -1);
  EXPECT_EQ(fContext->DeclareVariable(kScopeProcess, kUnknown, VT_LONGINT, 0), -4);
}

TEST_F(CompiledContext, PendingArrayIsMadeAtItsFirstWrite) {
  uint8_t pending = 0;
  ASSERT_TRUE(GetPendingArray(ProcessCell(2), &pending, nullptr));
  ValueCell array;
  std::memset(&array, 0, sizeof array);
  ASSERT_EQ(NewLongArrayCell(&array, 2), 0);
  EXPECT_EQ(fContext->SetVariableInfo(kScopeProcess, kList, 0, &array, 0, nullptr, nullptr), 0);
  EXPECT_EQ(ProcessCell(2)->type, VT_ARRAY_LONGINT);
  EXPECT_EQ(ProcessCell(2)->marker, 0);
  ClearValueCell(&array);

  // A fresh process: a write of the wrong kind still finds the array made, 4 - 1 elements.
  VDBLanguageContext_compiled* other = AsCompiledContext(fRoot->NewContext(nullptr, nullptr));
  ValueCell text;
  std::memset(&text, 0, sizeof text);
  StringToTextCell(nexa::VString("x"), &text);
  other->SetVariableInfo(kScopeProcess, kList, 0, &text, 0, nullptr, nullptr);
  auto* cell = reinterpret_cast<ValueCell*>(reinterpret_cast<char*>(other->GetFrame()) + CellSlot(2));
  EXPECT_EQ(cell->type, VT_ARRAY_LONGINT);
  EXPECT_EQ(cell->u.array.count, 3);
  ClearValueCell(&text);
  other->Release();
}

TEST_F(CompiledContext, NamesPackedAndUnpacked) {
  uint8_t address[32];
  std::memcpy(address, kCount, sizeof kCount);
  sLONG owner = 0;
  ASSERT_TRUE(fContext->ResolveVariableName(kScopeProcess, address, &owner));
  EXPECT_EQ(address[1], kAddressProcess);
  EXPECT_EQ(owner, fContext->GetIdentifier());

  uint8_t buffer[64];
  sLONG size = 0;
  ASSERT_TRUE(fContext->PackVariableName(kScopeProcess, address, buffer, sizeof buffer, &size));
  EXPECT_EQ(size, 7);
  EXPECT_EQ(buffer[0], kScopeProcess);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer + 2), buffer[1]), "COUNT");
  EXPECT_FALSE(fContext->PackVariableName(kScopeProcess, address, buffer, 6, &size));

  uint8_t name[32];
  sLONG consumed = 0;
  uint8_t scope = 0;
  ASSERT_TRUE(fContext->UnpackVariableNameForm(buffer, 7, &consumed, &scope, name, sizeof name, true));
  EXPECT_EQ(consumed, 7);
  EXPECT_EQ(std::memcmp(name, address, 6), 0);  // resolved again
  buffer[0] = 9;
  EXPECT_FALSE(fContext->UnpackVariableNameForm(buffer, 7, &consumed, &scope, name, sizeof name, false));
  EXPECT_EQ(scope, kScopeProcess);
  EXPECT_EQ(name[0], 0);
}

TEST_F(CompiledContext, AbortStateInTheFrame) {
  fContext->AbortExecution(false);
  EXPECT_EQ(fContext->GetFrame()->abort, 1);
  fContext->ClearAbort();
  EXPECT_EQ(fContext->GetFrame()->abort, 0);
}

namespace {

ValueCell gFormulaResult;
ValueCell* RunFormula(CompiledCodeHeader* header, CompiledProcessFrame* frame, void* data) {
  gFormulaResult = CompiledLong(*static_cast<sLONG*>(data) + sLONG(header->serviceCount));
  frame->abort = 1;
  return &gFormulaResult;
}

}  // namespace

TEST_F(CompiledContext, CompiledFormula) {
  sLONG data = 5;
  CompiledFormula formula{0, kCompiledFormulaMarker, 0, &RunFormula, &data};
  Handle block = NewHandleChecked(sizeof formula);
  std::memcpy(*block, &formula, sizeof formula);
  VQzTokens* tokens = TokensOfLine(block);
  ValueCell result;
  EXPECT_EQ(fContext->ExecuteFormula(nullptr, tokens, &result), 0);
  EXPECT_EQ(result.type, VT_LONGINT);
  EXPECT_EQ(result.u.longint, 60);
  EXPECT_EQ(fContext->GetFrame()->abort, 0);
  formula.marker = 12;
  std::memcpy(*block, &formula, sizeof formula);
  EXPECT_EQ(fContext->ExecuteFormula(nullptr, tokens, &result), -1);
  tokens->Release();
}

namespace {

std::string gTextWhileRunning;
ValueCell* ReadCodeText(CompiledCodeHeader*, CompiledProcessFrame* frame, void*) {
  nexa::VString text;
  frame->context->GetCurrentCodeText(text);
  gTextWhileRunning = text.ToUTF8();
  return nullptr;
}

}  // namespace

// A formula block holding its own line shows that line while its code runs (an error raised
// there names the formula, as the interpreter's does); the shorter block, and the context once
// the formula is over, show no such line.
TEST_F(CompiledContext, ACompiledFormulaShowsItsOwnLineWhileItRuns) {
  // The line shown as its token bytes in hexadecimal (an operator token, 7).
  SetTokenLineRenderer([](Handle shown, nexa::VString& out) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(*shown);
    std::string hex;
    for (sLONG k = 0; k < GetTokenDataLength(bytes, size_t(GetHandleSizeOrZero(shown))); ++k) {
      const uint8_t byte = bytes[kTokenLineHeaderSize + k];
      hex += "0123456789abcdef"[byte >> 4];
      hex += "0123456789abcdef"[byte & 15];
    }
    out = nexa::VString(hex.c_str());
  });
  VQzFormulaBuilder builder;
  ASSERT_TRUE(builder.AppendOperator(7));
  Handle line = builder.NewTokenHandle();
  ASSERT_NE(line, nullptr);
  CompiledFormula formula{0, kCompiledFormulaMarker, sLONG(GetHandleSizeOrZero(line)), &ReadCodeText, nullptr, *line};
  struct Case {
    const char* name;
    size_t size;
    const char* shown;
  };
  const Case cases[] = {{"the block with its line", sizeof formula, "00000700"},
                        {"the shorter block", kShortCompiledFormulaSize, ""}};
  for (const Case& c : cases) {
    Handle block = NewHandleChecked(nexa::sLONG8(c.size));
    std::memcpy(*block, &formula, c.size);
    VQzTokens* tokens = TokensOfLine(block);
    gTextWhileRunning = "not run";
    ValueCell result;
    EXPECT_EQ(fContext->ExecuteFormula(nullptr, tokens, &result), 0) << c.name;
    EXPECT_EQ(gTextWhileRunning, c.shown) << c.name;
    nexa::VString after;
    EXPECT_FALSE(fContext->GetCurrentCodeText(after)) << c.name;
    tokens->Release();
  }
  SetTokenLineRenderer(nullptr);
  DisposeHandleChecked(line);
}

TEST_F(CompiledContext, CurrentMethodOfRangeCheckedCode) {
  nexa::VString name;
  sLONG line = 9;
  EXPECT_FALSE(fContext->GetCurrentMethodInfo(name, true, &line));
  EXPECT_EQ(line, 0);
  uint8_t record[16] = {1, 0, 0, 0, 5, 0, 'S', 't', 'a', 'r', 't', 0};
  CompiledProcessFrame* frame = fContext->GetFrame();
  frame->currentMethod = record;
  frame->currentLine = 12;
  frame->rangeChecking = 1;
  ASSERT_TRUE(fContext->GetCurrentMethodInfo(name, true, &line));
  EXPECT_EQ(name, nexa::VString("Start"));
  EXPECT_EQ(line, 12);
  sLONG identifier = 0;
  EXPECT_TRUE(fContext->GetCurrentMethodId(&identifier));
  EXPECT_EQ(identifier, 101);
  fDatabase.fComponentNumber = 2;
  ASSERT_TRUE(fContext->GetCurrentMethodInfo(name, true, &line));
  EXPECT_EQ(name, nexa::VString("Start (Base)"));
  frame->rangeChecking = 0;
  EXPECT_FALSE(fContext->GetCurrentMethodId(&identifier));
  // Code that says it keeps its record without range checking is read all the same.
  CompiledCodeHeader* header = frame->header;
  header->flags |= kHeaderRecordsMethodFlag;
  EXPECT_TRUE(fContext->GetCurrentMethodId(&identifier));
  ASSERT_TRUE(fContext->GetCurrentMethodInfo(name, false, &line));
  EXPECT_EQ(name, nexa::VString("Start"));
  EXPECT_EQ(line, 12);
  header->flags &= ~kHeaderRecordsMethodFlag;
  frame->currentMethod = nullptr;
}
