#include "language/interpreter/VDBLanguageRoot_modecomp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "language/interpreter/CompiledDesignation.h"
#include "language/interpreter/IInterpreterContext.h"
#include "language/interpreter/VDBLanguageContext_interpreted.h"
#include "language/interpreter/VDBLanguageRoot_interpreted.h"
#include "language/interpreter/VDBLanguageRoot_modeinterp.h"
#include "language/interpreter/VDBLanguageContext_compiled.h"
#include "language/interpreter/VDBLanguageRoot_compiled.h"
#include "language/interpreter/VQzTokens.h"
#include "language/interpreter/tests/CompiledTestSupport.h"
#include "language/values/VariableReference.h"
#include "runtime/LegacyHandles.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::uLONG;

namespace {

int gInterpretedFormulas = 0;
int gInterpretedAborts = 0;

std::string NameOf(const uint8_t* name) { return std::string(reinterpret_cast<const char*>(name + 1), name[0]); }

// The interpreted side, reduced to a table of process variables (longints by name).
class InterpretedContext : public VDBLanguageContext {
 public:
  InterpretedContext(VDBLanguageRoot* root, VDBBaseContext* base, VDBLanguageContext* parent)
      : VDBLanguageContext(root, base, parent), fRoot(root) {}
  std::map<std::string, sLONG> fVariables;

  VDBLanguageRoot* GetRoot() const override { return fRoot; }
  sWORD DeclareVariable(uint8_t, const uint8_t* name, uint8_t, sLONG) override {
    fVariables[NameOf(name)] = 0;
    return 0;
  }
  bool GetVariableInfo(uint8_t, const uint8_t* name, sLONG, ValueCell* value, bool*, bool*, uLONG*) override {
    auto found = fVariables.find(NameOf(name));
    if (found == fVariables.end()) return false;
    value->type = VT_LONGINT;
    value->u.longint = found->second;
    return true;
  }
  sWORD SetVariableInfo(uint8_t, const uint8_t* name, sLONG, ValueCell* value, sLONG, const bool*, const uLONG*) override {
    auto found = fVariables.find(NameOf(name));
    if (found == fVariables.end()) return -1;
    found->second = value->u.longint;
    return 0;
  }
  sWORD StoreVariable(uint8_t scope, const uint8_t* name, sLONG owner, ValueCell* value) override {
    return SetVariableInfo(scope, name, owner, value, 0, nullptr, nullptr);
  }
  bool MakeVariableReference(uint8_t, const uint8_t*, sLONG, VariableReference*) override { return false; }
  bool ReadVariableReference(const VariableReference& reference, uint8_t* scope, nexa::VString* name, sLONG,
                             sLONG*) override {
    if (name) *name = nexa::VString(NameOf(reference.u.variable.name).c_str());
    if (scope) *scope = reference.scope;
    return true;
  }
  bool MarkVariableDeclared(uint8_t, const uint8_t* name) override { return fVariables.count(NameOf(name)) > 0; }
  bool CompareVariableReferences(const VariableReference&, const VariableReference&) override { return false; }
  void OnAbort() override { ++gInterpretedAborts; }
  sWORD ExecuteMethodCall(calcblock*, VCodeDescriptor*) override { return 0; }
  sWORD ExecuteFormula(calcblock*, VQzTokens*, ValueCell*) override {
    ++gInterpretedFormulas;
    return 0;
  }
  VDBLanguageContext* GetInterpretedContext() override { return this; }

 private:
  VDBLanguageRoot* fRoot;
};

class InterpretedRoot : public VDBLanguageRoot {
 public:
  InterpretedRoot() : VDBLanguageRoot(nullptr, nullptr, true) {}
  VDBLanguageRoot* GetInterpretedRoot() override { return this; }
  void SetRealComparisonLevel(double level) override { fLevel = level; }
  double GetRealComparisonLevel() const override { return fLevel; }
  VDBLanguageContext* NewContext(VDBBaseContext* base, VDBLanguageContext* parent) override {
    return new InterpretedContext(this, base, parent);
  }
  double fLevel = 1e-6;

 protected:
  ~InterpretedRoot() override = default;
};

class ModeComp : public ::testing::Test {
 protected:
  void SetUp() override {
    ProgramTables tables;
    tables.processVariables = {{"COUNT", CellSlot(0), VT_LONGINT, true}};
    InstallProgram(fDatabase, tables);
  }
  // A wrapper over the reduced interpreted side and the database's compiled root.
  VDBLanguageRoot_modecomp* NewRoot() {
    VDBLanguageRoot_compiled* compiled = NewCompiledLanguageRoot(&fDatabase, nullptr);
    return compiled ? new VDBLanguageRoot_modecomp(new InterpretedRoot(), compiled) : nullptr;
  }

  TestDatabase fDatabase;
};

ValueCell CompModeLong(sLONG value) {
  ValueCell cell;
  std::memset(&cell, 0, sizeof cell);
  cell.type = VT_LONGINT;
  cell.u.longint = value;
  return cell;
}

const uint8_t kCompModeCount[] = {5, 'C', 'O', 'U', 'N', 'T'};
const uint8_t kOnlyInterpreted[] = {3, 'T', 'M', 'P'};

}  // namespace

TEST_F(ModeComp, NeedsBothRoots) {
  VDBLanguageRoot* root = NewRoot();
  ASSERT_NE(root, nullptr);
  EXPECT_NE(root->GetInterpretedRoot(), nullptr);
  EXPECT_EQ(root->GetInterpretedRoot()->GetHostRoot(), root);
  EXPECT_EQ(AsCompiledRoot(root)->GetHostRoot(), root);
  root->Release();
  fDatabase.Remove(kCompiledTablesType, kCompiledHeaderId);
  ErrorCapture errors;
  EXPECT_EQ(NewModeCompRoot(&fDatabase, nullptr), nullptr);  // the interpreted root made first is released
  EXPECT_EQ(NewModeCompRoot(nullptr, nullptr), nullptr);
}

TEST_F(ModeComp, RoutesVariablesCompiledFirst) {
  VDBLanguageRoot* root = NewRoot();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetCompiledRoot()->GetHostRoot(), root);
  EXPECT_EQ(root->GetInterpretedRoot()->GetHostRoot(), root);
  VDBLanguageContext* context = root->NewContext(nullptr, nullptr);
  ASSERT_NE(context, nullptr);
  VDBLanguageContext_compiled* compiled = AsCompiledContext(context);
  auto* interpreted = static_cast<InterpretedContext*>(context->GetInterpretedContext());
  EXPECT_EQ(compiled->GetHostContext(), context);
  EXPECT_EQ(interpreted->GetHostContext(), context);
  EXPECT_EQ(compiled->GetMainContext(), context);

  // A variable only the interpreted side knows is found through the fallback.
  interpreted->fVariables["TMP"] = 8;
  ValueCell value = CompModeLong(0);
  EXPECT_TRUE(context->GetVariableInfo(kScopeProcess, kOnlyInterpreted, 0, &value, nullptr, nullptr, nullptr));
  EXPECT_EQ(value.u.longint, 8);
  ValueCell nine = CompModeLong(9);
  EXPECT_EQ(context->SetVariableInfo(kScopeProcess, kOnlyInterpreted, 0, &nine, 0, nullptr, nullptr), 0);
  EXPECT_EQ(interpreted->fVariables["TMP"], 9);
  EXPECT_EQ(context->SetVariableInfo(kScopeProcess, kCompModeCount, 0, &nine, 0, nullptr, nullptr), 0);
  EXPECT_EQ(interpreted->fVariables.count("COUNT"), 0u);
  EXPECT_TRUE(context->GetVariableInfo(kScopeProcess, kCompModeCount, 0, &value, nullptr, nullptr, nullptr));
  EXPECT_EQ(value.u.longint, 9);
  EXPECT_EQ(context->DeclareVariable(kScopeProcess, reinterpret_cast<const uint8_t*>("\x03NEW"), VT_LONGINT, 0), 0);
  EXPECT_EQ(interpreted->fVariables.count("NEW"), 1u);

  // A reference the compiled side cannot read falls back, unless it is in compiled form.
  VariableReference reference;
  std::memset(&reference, 0, sizeof reference);
  reference.isVariable = 1;
  reference.scope = kScopeProcess;
  std::memcpy(reference.u.variable.name, kOnlyInterpreted, sizeof kOnlyInterpreted);
  nexa::VString name;
  EXPECT_TRUE(context->ReadVariableReference(reference, nullptr, &name, 31, nullptr));
  EXPECT_EQ(name.ToUTF8(), "TMP");
  MakeOffsetAddressForm(reference.u.variable.name, kAddressProcess, 1 << 20);
  EXPECT_FALSE(context->ReadVariableReference(reference, nullptr, &name, 31, nullptr));
  reference.isVariable = 0;
  EXPECT_FALSE(context->ReadVariableReference(reference, nullptr, &name, 31, nullptr));
  context->Release();
  root->Release();
}

TEST_F(ModeComp, RootAndProcessSettingsReachBothSides) {
  VDBLanguageRoot* root = NewRoot();
  ASSERT_NE(root, nullptr);
  root->SetRealComparisonLevel(0.5);
  EXPECT_EQ(root->GetCompiledRoot()->GetRealComparisonLevel(), 0.5);
  EXPECT_EQ(root->GetInterpretedRoot()->GetRealComparisonLevel(), 0.5);

  VDBLanguageContext* context = root->NewContext(nullptr, nullptr);
  CompiledProcessFrame* frame = AsCompiledContext(context)->GetFrame();
  context->SetProcessOption(false);
  EXPECT_EQ(frame->processOption, 0);
  EXPECT_FALSE(context->GetProcessOption());

  gInterpretedAborts = 0;
  context->GetCompiledContext()->AbortExecution(false);  // from any context of the process
  EXPECT_EQ(frame->abort, 1);
  EXPECT_EQ(gInterpretedAborts, 1);
  EXPECT_TRUE(context->IsAborting());
  context->ClearAbort();
  EXPECT_EQ(frame->abort, 0);

  // Formulas: compiled blocks to the compiled side, tokens to the interpreted side.
  gInterpretedFormulas = 0;
  Handle line = NewHandleFilled(32, 0);
  VQzTokens* tokens = TokensOfLine(line);
  ValueCell result;
  context->ExecuteFormula(nullptr, tokens, &result);
  EXPECT_EQ(gInterpretedFormulas, 1);
  context->ExecuteFormula(nullptr, nullptr, &result);
  EXPECT_EQ(gInterpretedFormulas, 2);
  sWORD marker = -1;
  std::memcpy(*line + 2, &marker, sizeof marker);
  EXPECT_EQ(context->ExecuteFormula(nullptr, tokens, &result), -1);  // a compiled block without code
  EXPECT_EQ(gInterpretedFormulas, 2);
  tokens->Release();
  context->Release();
  root->Release();
}

TEST_F(ModeComp, ParsedNameCache) {
  VDBLanguageRoot* root = NewRoot();
  ASSERT_NE(root, nullptr);
  auto* modecomp = static_cast<VDBLanguageRoot_modecomp*>(root);
  ParsedNameDesignation designation{};
  designation.token[0] = 9;
  designation.value = 4;
  EXPECT_EQ(modecomp->StoreParsedName(nexa::VString("vTotal"), designation), 9);
  designation.token[0] = 27;
  EXPECT_EQ(modecomp->StoreParsedName(nexa::VString("vSkip"), designation), 27);
  ParsedNameDesignation found{};
  EXPECT_TRUE(modecomp->FindParsedName(nexa::VString("vTotal"), &found));
  EXPECT_EQ(found.token[0], 9);
  EXPECT_EQ(found.value, 4);
  EXPECT_FALSE(modecomp->FindParsedName(nexa::VString("vSkip"), &found));
  root->Release();
}

// An interpreted method of a compiled database finds its variables straight in the interpreted
// side's tables, as it does in an interpreted database (by name through the wrapper, each access
// costs a search in both sides); only a variable of the code's own tables goes by name.
TEST_F(ModeComp, InterpretedMethodsReachTheInterpretedTables) {
  VDBLanguageRoot_compiled* compiled = NewCompiledLanguageRoot(&fDatabase, nullptr);
  ASSERT_NE(compiled, nullptr);
  VDBLanguageRoot* root = new VDBLanguageRoot_modecomp(NewInterpretedRoot(nullptr, nullptr), compiled);
  VDBLanguageContext* context = root->NewContext(nullptr, nullptr);
  ASSERT_NE(context, nullptr);
  auto* interpreted = dynamic_cast<VDBLanguageContext_interpreted*>(context->GetInterpretedContext());
  ASSERT_NE(interpreted, nullptr);
  IInterpreterContext* view = context->GetInterpreterView();
  for (uint8_t scope : {uint8_t(kScopeProcess), uint8_t(kScopeInterprocess)}) {
    VQzVariables* table = interpreted->GetVariableTable(scope, 0);
    EXPECT_NE(table, nullptr) << int(scope);
    EXPECT_EQ(view->GetVariableTable(scope, kOnlyInterpreted), table) << int(scope);
  }
  EXPECT_EQ(view->GetVariableTable(kScopeProcess, kCompModeCount), nullptr);
  // The same view of an interpreted database.
  VDBLanguageRoot* plain = NewModeInterpRoot(nullptr, nullptr);
  ASSERT_NE(plain, nullptr);
  VDBLanguageContext* plainContext = plain->NewContext(nullptr, nullptr);
  auto* plainInterpreted = dynamic_cast<VDBLanguageContext_interpreted*>(plainContext->GetInterpretedContext());
  ASSERT_NE(plainInterpreted, nullptr);
  EXPECT_EQ(plainContext->GetInterpreterView()->GetVariableTable(kScopeProcess, kCompModeCount),
            plainInterpreted->GetVariableTable(kScopeProcess, 0));
  plainContext->Release();
  plain->Release();
  context->Release();
  root->Release();
}
