#include "language/interpreter/VDBLanguageContext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "LanguageTestSupport.h"
#include "design/debugger/AStack.h"
#include "design/VCodeDescriptor.h"
#include "design/debugger/VDebugger.h"
#include "language/interpreter/IInterpreterContext.h"
#include "language/interpreter/VDBLanguageContext_interpreted.h"
#include "language/interpreter/VDBLanguageRoot_interpreted.h"
#include "language/interpreter/VNamedSetList.h"
#include "language/interpreter/calcblock.h"
#include "platform/fundus/VCollator.h"
#include "platform/fundus/VErrorBase.h"
#include "platform/fundus/VErrorContext.h"
#include "platform/fundus/VSystem.h"
#include "platform/fundus/VTask.h"
#include "runtime/QzErrorReporting.h"
#include "runtime/VErrorQz_generic.h"
#include "runtime/VQzLegacyGlobals.h"

using language_test::LanguageFixture;
using language_test::PName;
using nexa::sLONG;
using nexa::sWORD;
using nexa::VString;

namespace {

using ContextTest = LanguageFixture;

VDBLanguageContext_interpreted* Interpreted(VDBLanguageContext* context) {
  return static_cast<VDBLanguageContext_interpreted*>(context->GetInterpretedContext());
}

ValueCell Longint(sLONG value) {
  ValueCell cell;
  cell.type = VT_LONGINT;
  cell.marker = 0;
  cell.u.longint = value;
  return cell;
}

bool ReadLong(VDBLanguageContext* context, uint8_t scope, const char* name, sLONG* out, bool* declared = nullptr) {
  ValueCell cell;
  if (!context->GetVariableInfo(scope, PName(name), 0, &cell, declared, nullptr, nullptr)) return false;
  *out = cell.type == VT_LONGINT ? cell.u.longint : -12345;
  return true;
}

// What the method runner saw of the last call.
struct Seen {
  sWORD tableNumber = -1;
  sLONG parameterCount = -1;
  sLONG level = -1;
  bool blockIsCurrent = false;
  VString methodName;
  VString handlerName;
  VariableReference localReference{};
};
Seen gSeen;

sWORD RecordCall(InterpreterState& state) {
  gSeen.tableNumber = state.tableNumber;
  gSeen.parameterCount = state.parameterCount;
  gSeen.blockIsCurrent = state.context->GetCurrentCalcblock() == state.block;
  auto* interpreted = static_cast<VDBLanguageContext_interpreted*>(state.context);
  gSeen.level = interpreted->GetCurrentCallLevel();
  sLONG line = 0;
  state.context->GetCurrentMethodInfo(gSeen.methodName, 0, &line);
  state.context->GetErrorHandlerName(gSeen.handlerName);
  ValueCell local = Longint(3);
  state.context->SetVariableInfo(kScopeLocal, PName("x"), 0, &local, 0, nullptr, nullptr);
  state.context->MakeVariableReference(kScopeLocal, PName("x"), -1, &gSeen.localReference);
  return 0;
}

class MethodRunnerInstaller {
 public:
  MethodRunnerInstaller() {
    gSeen = Seen();
    SetMethodLinesExecutor(RecordCall);
  }
  ~MethodRunnerInstaller() { SetMethodLinesExecutor(nullptr); }
};

}  // namespace

TEST_F(ContextTest, AContextIdentifierIsItsCounterAndItsRootSerial) {
  VDBLanguageContext* first = NewProcess(1)->GetLanguageContext();
  VDBLanguageContext* firstSub = first->GetInterpretedContext();
  VDBLanguageContext* second = NewProcess(2)->GetLanguageContext();
  const sLONG mask = 0x3FF;
  EXPECT_EQ(first->GetIdentifier() & mask, first->GetRoot()->GetSerial() & mask);
  EXPECT_EQ(firstSub->GetIdentifier() & mask, firstSub->GetRoot()->GetSerial() & mask);
  EXPECT_NE(first->GetRoot()->GetSerial(), firstSub->GetRoot()->GetSerial());
  // The counter is incremented for each context: the wrapper first, then the sub-context it makes.
  EXPECT_EQ(firstSub->GetIdentifier() >> 10, (first->GetIdentifier() >> 10) + 1);
  EXPECT_EQ(second->GetIdentifier() >> 10, (firstSub->GetIdentifier() >> 10) + 1);

  VDBLanguageRoot* root = database->GetLanguageRoot();
  EXPECT_EQ(root->FindContextById(first->GetIdentifier(), false), first);
  EXPECT_EQ(root->FindContextById(second->GetIdentifier(), false), second);
  EXPECT_EQ(root->FindContextById(second->GetIdentifier() + (1 << 20), false), nullptr);
  // Interprocess: the first context of the root the low bits name.
  VDBLanguageContext* ofRoot = root->FindContextById(firstSub->GetRoot()->GetSerial(), true);
  ASSERT_NE(ofRoot, nullptr);
  EXPECT_EQ(ofRoot->GetRoot(), firstSub->GetRoot());
  EXPECT_EQ(ofRoot, firstSub);

  // Processes ending in any order: each ended context is found no more, and the interprocess
  // look gives the oldest that is left.
  VDBLanguageContext* thirdSub = NewProcess(3)->GetLanguageContext()->GetInterpretedContext();
  VDBLanguageContext* secondSub = second->GetInterpretedContext();
  const sLONG firstID = first->GetIdentifier(), secondID = second->GetIdentifier();
  ReleaseContexts(records[1]);
  EXPECT_EQ(root->FindContextById(secondID, false), nullptr);
  EXPECT_EQ(root->FindContextById(firstSub->GetRoot()->GetSerial(), true), firstSub);
  ReleaseContexts(records[0]);
  EXPECT_EQ(root->FindContextById(firstID, false), nullptr);
  EXPECT_EQ(root->FindContextById(thirdSub->GetRoot()->GetSerial(), true), thirdSub);
  EXPECT_NE(secondSub, thirdSub);
}

TEST_F(ContextTest, AComponentsContextHasTheHostsMainContextAndItsOwnDatabaseState) {
  language_test::TestDatabase* component = AddComponent();
  VDBLanguageContext* main = NewProcess(1)->GetLanguageContext();
  VDBLanguageContext* inComponent = main->GetComponentContext(1);
  ASSERT_NE(inComponent, nullptr);
  EXPECT_EQ(inComponent->GetMainContext(), main);
  EXPECT_EQ(inComponent->GetInterpretedContext()->GetMainContext(), main);
  EXPECT_EQ(inComponent->GetInterpretedContext()->GetDatabaseContext(), inComponent);
  EXPECT_EQ(main->FindContextForDatabase(component), inComponent);
  EXPECT_EQ(main->FindContextForDatabase(database), main);
  EXPECT_EQ(component->GetCurrentLanguageContext(), inComponent);
  EXPECT_EQ(database->GetCurrentLanguageContext(), main);

  inComponent->SetErrorHandlerName(VString("OnComponentError"));
  inComponent->SetDefaultTable(4);
  main->SetDefaultTable(2);
  VString name;
  main->GetErrorHandlerName(name);
  EXPECT_TRUE(name.IsEmpty());
  EXPECT_EQ(inComponent->GetInterpretedContext()->GetDefaultTable(), 4);
  EXPECT_EQ(main->GetInterpretedContext()->GetDefaultTable(), 2);
  // Per-process state is the main context's wherever it is asked.
  inComponent->SetRunningDatabaseMethod(3);
  EXPECT_EQ(main->GetRunningDatabaseMethod(), 3);

  // Component contexts share the process's call chain and debugger state.
  EXPECT_EQ(Interpreted(inComponent)->GetCallChain(), Interpreted(main)->GetCallChain());
  EXPECT_EQ(Interpreted(inComponent)->GetDebugContext(), Interpreted(main)->GetDebugContext());
  // ...but each database keeps its own semaphores; sub-roots share their wrapper's.
  EXPECT_NE(inComponent->GetRoot()->GetSemaphoreList(), main->GetRoot()->GetSemaphoreList());
  EXPECT_EQ(main->GetInterpretedContext()->GetRoot()->GetSemaphoreList(), main->GetRoot()->GetSemaphoreList());
}

TEST_F(ContextTest, ADatabaseWithoutComponentsListsItsMainContextAlone) {
  VDBLanguageContext* main = NewProcess(1)->GetLanguageContext();
  std::vector<VDBLanguageContext*> chain;
  main->GetContextChain(chain);
  EXPECT_EQ(chain, std::vector<VDBLanguageContext*>{main});
  EXPECT_EQ(main->GetComponentContext(1), nullptr);
}

TEST_F(ContextTest, AnAbortForGoodSurvivesClearing) {
  VDBLanguageContext* main = NewProcess(1)->GetLanguageContext();
  main->GetInterpretedContext()->AbortExecution(true);
  EXPECT_TRUE(main->IsAborting());
  SetPendingLanguageErrorCode(kErrProcessAborted);
  main->ClearAbort();
  EXPECT_EQ(GetPendingLanguageErrorCode(), 0);
  EXPECT_TRUE(main->IsAborting());

  VDBLanguageContext* other = NewProcess(2)->GetLanguageContext();
  other->AbortExecution(false);
  other->ClearAbort();
  EXPECT_FALSE(other->IsAborting());
}

TEST_F(ContextTest, VariableNamesCompareAsUSEnglishInFourLocales) {
  struct Case {
    nexa::DialectCode dialect;
    nexa::DialectCode names;
  } cases[] = {{1055, 1033}, {1029, 1033}, {1036, 1036}};
  for (const Case& c : cases) {
    nexa::VIntlMgr* settings = nexa::VIntlMgr::Create(c.dialect);
    ASSERT_NE(settings, nullptr);
    database->fIntl = settings;
    VDBLanguageContext* main = NewProcess(sLONG(records.size()) + 1)->GetLanguageContext();
    EXPECT_EQ(main->GetCollator()->GetDialectCode(), c.names) << c.dialect;
    EXPECT_EQ(main->GetIntlMgr()->GetCurrentDialectCode(), c.dialect);
    EXPECT_NE(main->GetIntlMgr(), settings);  // a clone
    database->fIntl = nullptr;
    settings->Release();
  }
}

TEST_F(ContextTest, ProcessReferencesOfTheWrapperAndItsSubContextAreOne) {
  VDBLanguageContext* main = NewProcess(1)->GetLanguageContext();
  VDBLanguageContext* sub = main->GetInterpretedContext();
  VDBLanguageContext* other = NewProcess(2)->GetLanguageContext();
  auto reference = [](uint8_t scope, sLONG owner, const char* name = "v") {
    VariableReference r;
    ClearVariableReference(&r);
    r.isVariable = 1;
    r.scope = scope;
    CutVariableName(PName(name), r.u.variable.name);
    r.u.variable.elementIndex = -1;
    r.u.variable.owner = owner;
    return r;
  };
  EXPECT_TRUE(sub->CompareVariableReferences(reference(1, main->GetIdentifier()), reference(1, sub->GetIdentifier())));
  EXPECT_FALSE(sub->CompareVariableReferences(reference(1, sub->GetIdentifier()), reference(1, other->GetIdentifier())));
  EXPECT_TRUE(sub->CompareVariableReferences(reference(1, 0), reference(1, other->GetIdentifier())));
  EXPECT_TRUE(sub->CompareVariableReferences(reference(2, 7), reference(2, 9)));
  EXPECT_FALSE(sub->CompareVariableReferences(reference(1, 0), reference(2, 0)));
  EXPECT_FALSE(sub->CompareVariableReferences(reference(1, 0, "v"), reference(1, 0, "w")));
  EXPECT_TRUE(sub->CompareVariableReferences(reference(1, 0, "Total"), reference(1, 0, "total")));
  // Through the wrapper.
  EXPECT_TRUE(main->CompareVariableDesignations(reference(1, main->GetIdentifier()), reference(1, sub->GetIdentifier())));
}

TEST_F(ContextTest, FieldDesignationsCompareByNumbers) {
  VDBLanguageContext* main = NewProcess(1)->GetLanguageContext();
  auto field = [](sWORD table, sWORD number, std::vector<sWORD> path) {
    VariableReference r;
    ClearVariableReference(&r);
    r.u.field.table = table;
    r.u.field.field = number;
    r.u.field.pathLength = sWORD(path.size());
    for (size_t i = 0; i < path.size(); ++i) r.u.field.path[i] = path[i];
    return r;
  };
  VariableReference nil;
  ClearVariableReference(&nil);
  VariableReference emptyVariable = nil;
  emptyVariable.isVariable = 1;
  EXPECT_TRUE(main->CompareVariableDesignations(field(2, 3, {1}), field(2, 3, {1})));
  EXPECT_FALSE(main->CompareVariableDesignations(field(2, 3, {1}), field(2, 3, {2})));
  EXPECT_FALSE(main->CompareVariableDesignations(field(2, 3, {}), field(3, 2, {})));
  EXPECT_TRUE(main->CompareVariableDesignations(emptyVariable, nil));
  EXPECT_FALSE(main->CompareVariableDesignations(emptyVariable, field(1, 1, {})));
  Handle handle = NewHandleChecked(sizeof(VariableReference));
  VariableReference two = field(2, 3, {});
  std::memcpy(*handle, &two, sizeof two);
  EXPECT_TRUE(main->CompareVariableDesignationHandles(nullptr, nullptr));
  EXPECT_FALSE(main->CompareVariableDesignationHandles(nullptr, handle));
  std::memcpy(*handle, &nil, sizeof nil);
  EXPECT_TRUE(main->CompareVariableDesignationHandles(handle, nullptr));
  DisposeHandleChecked(handle);
}

TEST_F(ContextTest, EveryContextStartsWithItsSystemVariables) {
  VDBLanguageContext* main = NewProcess(1)->GetLanguageContext();
  struct Case {
    const char* name;
    sLONG value;
  } cases[] = {{"OK", 0}, {"FldDelimit", 9}, {"RecDelimit", 13}, {"Error", 0}, {"Error line", 0}};
  for (const Case& c : cases) {
    sLONG value = -1;
    bool declared = false;
    ASSERT_TRUE(ReadLong(main, kScopeProcess, c.name, &value, &declared)) << c.name;
    EXPECT_EQ(value, c.value) << c.name;
    EXPECT_TRUE(declared) << c.name;
  }
  ValueCell method;
  bool declared = false;
  ASSERT_TRUE(main->GetVariableInfo(kScopeProcess, PName("Error method"), 0, &method, &declared, nullptr, nullptr));
  EXPECT_EQ(method.type, VT_UNITEXT);
  EXPECT_EQ(method.u.unitext.length, 0);
  EXPECT_TRUE(declared);
  declared = false;
  ASSERT_TRUE(main->GetVariableInfo(kScopeProcess, PName("Document"), 0, &method, &declared, nullptr, nullptr));
  EXPECT_EQ(method.type, VT_UNITEXT);
  EXPECT_TRUE(declared);
  // None counts as changed since its creation (a changed one is sent with the process's state).
  for (const char* name : {"OK", "Document", "FldDelimit", "RecDelimit", "Error", "Error line", "Error method"}) {
    nexa::uLONG stamp = 0;
    ASSERT_TRUE(main->GetVariableInfo(kScopeProcess, PName(name), 0, &method, nullptr, nullptr, &stamp)) << name;
    EXPECT_EQ(stamp, 1u) << name;
  }

  EXPECT_FALSE(main->IsOK());
  ValueCell negative = Longint(-2);
  ASSERT_EQ(main->SetVariableInfo(kScopeProcess, PName("OK"), 0, &negative, 0, nullptr, nullptr), 0);
  EXPECT_FALSE(main->IsOK());
  main->SetOK(true);
  EXPECT_TRUE(main->IsOK());
  sLONG ok = 0;
  ASSERT_TRUE(ReadLong(main, kScopeProcess, "OK", &ok));
  EXPECT_EQ(ok, 1);
  main->SetDocumentVariable(VString("report.txt"));
  ASSERT_TRUE(main->GetVariableInfo(kScopeProcess, PName("Document"), 0, &method, nullptr, nullptr, nullptr));
  ASSERT_EQ(method.type, VT_UNITEXT);
  EXPECT_EQ(method.u.unitext.length, 10);

  sWORD field = 0, record = 0;
  GetDelimiterVariables(main, &field, &record);
  EXPECT_EQ(field, 9);
  EXPECT_EQ(record, 13);
  ValueCell wide = Longint(300);
  ASSERT_EQ(main->SetVariableInfo(kScopeProcess, PName("FldDelimit"), 0, &wide, 0, nullptr, nullptr), 0);
  GetDelimiterVariables(main, &field, &record);
  EXPECT_EQ(field, 300 & 0xFF);
}

TEST_F(ContextTest, DynamicVariablesOfAFormAreNamedAndClearedTogether) {
  VDBLanguageContext* main = NewProcess(1)->GetLanguageContext();
  VString first, second, other;
  main->NewDynamicVariableName(0x1A, first);
  main->NewDynamicVariableName(0x1A, second);
  main->NewDynamicVariableName(0x2B, other);
  EXPECT_EQ(first.ToUTF8(), "$form.1A.1");
  EXPECT_EQ(second.ToUTF8(), "$form.1A.2");
  EXPECT_EQ(other.ToUTF8(), "$form.2B.3");
  for (const VString* name : {&first, &second, &other}) {
    ValueCell one = Longint(1);
    ASSERT_EQ(main->SetVariableInfo(kScopeProcess, PName(name->ToUTF8()), 0, &one, 0, nullptr, nullptr), 0);
  }
  main->ClearFormVariables(0x1A);
  sLONG value = 0;
  EXPECT_FALSE(ReadLong(main, kScopeProcess, first.ToUTF8().c_str(), &value));
  EXPECT_FALSE(ReadLong(main, kScopeProcess, second.ToUTF8().c_str(), &value));
  EXPECT_TRUE(ReadLong(main, kScopeProcess, other.ToUTF8().c_str(), &value));
}

TEST_F(ContextTest, PackedNamesUnpack) {
  VDBLanguageContext* main = NewProcess(1)->GetLanguageContext();
  uint8_t buffer[40];
  sLONG size = 0;
  EXPECT_FALSE(main->PackVariableName(2, PName("abcd"), buffer, 5, &size));
  ASSERT_TRUE(main->PackVariableName(2, PName("abcd"), buffer, 6, &size));
  EXPECT_EQ(size, 6);
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 6), (std::vector<uint8_t>{2, 4, 'a', 'b', 'c', 'd'}));

  struct Case {
    std::vector<uint8_t> bytes;
    bool ok;
    uint8_t scope;
    std::string name;
  } cases[] = {
      {{2, 4, 'a', 'b', 'c', 'd'}, true, 2, "abcd"},
      {{0, 1, 'x'}, true, 0, "x"},
      {{4, 1, 'x'}, false, 1, ""},       // no such scope
      {{1, 4, 'a', 'b'}, false, 1, ""},  // cut short
      {{1, 0}, false, 1, ""},
  };
  for (const Case& c : cases) {
    uint8_t scope = 9;
    VString name("junk");
    sLONG consumed = 0;
    EXPECT_EQ(main->UnpackVariableName(c.bytes.data(), sLONG(c.bytes.size()), &consumed, &scope, &name, 31), c.ok);
    EXPECT_EQ(scope, c.scope);
    EXPECT_EQ(name.ToUTF8(), c.name);
    if (c.ok) {
      EXPECT_EQ(consumed, sLONG(c.bytes.size()));
    }
  }
}

TEST_F(ContextTest, MethodsRunInTheContextOfTheirDatabase) {
  language_test::TestDatabase* component = AddComponent();
  component->AddMethod("InComponent", 20);
  database->AddMethod("Local", 10);
  VDBLanguageContext* main = NewProcess(1)->GetLanguageContext();
  main->GetComponentContext(1)->SetErrorHandlerName(VString("ComponentHandler"));
  MethodRunnerInstaller runner;

  ValueCell parameters[3] = {Longint(0), Longint(1), Longint(2)};
  EXPECT_EQ(VDBLanguageContext::CallProjectMethodByName(main, VString("Local"), 2, parameters, nullptr, nullptr, -5, 0), 0);
  EXPECT_EQ(gSeen.tableNumber, 5);
  EXPECT_EQ(gSeen.parameterCount, 2);
  EXPECT_EQ(gSeen.level, 1);
  EXPECT_TRUE(gSeen.blockIsCurrent);
  EXPECT_EQ(gSeen.methodName.ToUTF8(), "Local");
  EXPECT_EQ(main->GetCurrentCalcblock(), nullptr);  // put back
  EXPECT_EQ(Interpreted(main)->GetCallChain()->GetCount(), 0);

  VMethodInfo* inComponent = component->FindMethodInfo(VString("InComponent"));
  EXPECT_EQ(VDBLanguageContext::CallProjectMethod(main, inComponent, 0, nullptr, nullptr, nullptr, 0, 0), 0);
  inComponent->Release();
  EXPECT_EQ(gSeen.handlerName.ToUTF8(), "ComponentHandler");

  // A local of a method that has returned is gone for its pointers.
  ValueCell after;
  EXPECT_FALSE(VDBLanguageContext::RouteGetVariableInfo(main, kScopeLocal, gSeen.localReference.u.variable.name,
                                                        gSeen.localReference.u.variable.owner, &after, nullptr, nullptr,
                                                        nullptr));
  EXPECT_EQ(after.type, VT_UNDEFINED);
}

TEST_F(ContextTest, ACompiledCallsFrameHoldsTheLocalsItsFormulasMakeAndLeavingClosesOnlySuchAFrame) {
  VDBLanguageContext* main = NewProcess(1)->GetLanguageContext();
  VDBLanguageContext_interpreted* interpreted = Interpreted(main);
  AStack* chain = interpreted->GetCallChain();
  ValueCell three = Longint(3), five = Longint(5);
  sLONG x = 0;

  interpreted->EnterCompiledCall();
  ASSERT_EQ(chain->GetCount(), 1);
  EXPECT_FALSE(ReadLong(main, kScopeLocal, "x", &x));  // its table is new
  ASSERT_EQ(main->SetVariableInfo(kScopeLocal, PName("x"), 0, &three, 0, nullptr, nullptr), 0);
  // A compiled call below it: a table of its own, the caller's local out of its sight.
  interpreted->EnterCompiledCall();
  EXPECT_FALSE(ReadLong(main, kScopeLocal, "x", &x));
  ASSERT_EQ(main->SetVariableInfo(kScopeLocal, PName("x"), 0, &five, 0, nullptr, nullptr), 0);
  interpreted->LeaveCompiledCall();
  ASSERT_TRUE(ReadLong(main, kScopeLocal, "x", &x));
  EXPECT_EQ(x, 3);

  // An interpreted method's frame above it is no compiled call's: leaving leaves it.
  InterpreterState state;
  chain->Push(&state, nullptr, nullptr);
  interpreted->LeaveCompiledCall();
  EXPECT_EQ(chain->GetCount(), 2);
  chain->Pop();

  interpreted->LeaveCompiledCall();
  EXPECT_EQ(chain->GetCount(), 0);
  interpreted->LeaveCompiledCall();  // nothing left to close
  EXPECT_EQ(chain->GetCount(), 0);
}

TEST_F(ContextTest, MethodsThatCannotRunAreReported) {
  database->AddMethod("NoCode", 11, false);
  VDBLanguageContext* main = NewProcess(1)->GetLanguageContext();
  MethodRunnerInstaller runner;
  struct Case {
    const char* name;
    sWORD code;
  } cases[] = {{"Missing", kErrMethodMissing}, {"NoCode", kErrMethodWithoutCode}};
  for (const Case& c : cases) {
    nexa::StErrorContextInstaller errors(false);
    EXPECT_EQ(VDBLanguageContext::CallProjectMethodByName(main, VString(c.name), 0, nullptr, nullptr, nullptr, 0, 0),
              c.code);
    EXPECT_EQ(errors.GetLastError(), MakeQzError(c.code));
  }
  SetPendingLanguageErrorCode(0);
  EXPECT_EQ(gSeen.parameterCount, -1);  // nothing ran

  // A descriptor whose code cannot be read returns the database's error; the chain is untouched.
  auto* descriptor = new VProjectMethodDesc(database, 99);
  calcblock block(main, nullptr);
  EXPECT_EQ(main->GetInterpretedContext()->ExecuteMethodCall(&block, descriptor), -5);
  EXPECT_EQ(Interpreted(main)->GetCallChain()->GetCount(), 0);
  descriptor->Release();
}

TEST_F(ContextTest, FreeCellsAreRecycledUpToTwenty) {
  VDBLanguageContext_interpreted* context = Interpreted(NewProcess(1)->GetLanguageContext());
  std::vector<ValueCell*> cells;
  for (int i = 0; i < 21; ++i) cells.push_back(context->TakeValueCell());
  for (ValueCell* cell : cells) context->GiveBackValueCell(cell);  // the 21st is freed
  context->GiveBackValueCell(nullptr);
  ValueCell* again = context->TakeValueCell();
  EXPECT_EQ(again, cells[19]);
  context->GiveBackValueCell(again);
}

TEST_F(ContextTest, TracingStartsUnlessSuppressedForTheFirstReason) {
  VDBLanguageContext* main = NewProcess(1)->GetLanguageContext();
  VDebugContext* debug = Interpreted(main)->GetDebugContext();
  debug->SetTracingSuppressed(true);
  VString because("because");
  main->StartTracing(1, &because);
  EXPECT_FALSE(debug->IsTraceRequested());
  main->StartTracing(2, &because);
  EXPECT_TRUE(debug->IsTraceRequested());
  EXPECT_FALSE(debug->IsTracingSuppressed());
  EXPECT_EQ(debug->GetReasonText().ToUTF8(), "because");
  main->StopTracing();
  EXPECT_FALSE(debug->IsTraceRequested());
}

TEST_F(ContextTest, NamedListsAreMadeOnlyWhenAsked) {
  VDBLanguageContext* main = NewProcess(1)->GetLanguageContext();
  EXPECT_EQ(main->GetNamedSetListOfProcess(false), nullptr);
  EXPECT_EQ(main->GetNamedSelectionListOfProcess(false), nullptr);
  VNamedSetList* sets = main->GetNamedSetListOfProcess(true);
  ASSERT_NE(sets, nullptr);
  EXPECT_EQ(main->GetInterpretedContext()->GetNamedSetListOfProcess(false), sets);
  EXPECT_EQ(main->GetRoot()->GetNamedSetList(false), nullptr);
  VNamedSetList* shared = main->GetRoot()->GetNamedSetList(true);
  EXPECT_EQ(main->GetInterpretedContext()->GetRoot()->GetNamedSetList(false), shared);
  main->ReleaseProcessResources();
  EXPECT_EQ(main->GetNamedSetListOfProcess(false), nullptr);
  EXPECT_EQ(main->GetRoot()->GetNamedSetList(false), shared);
}

TEST_F(ContextTest, InterprocessVariablesAreSharedByAllProcesses) {
  VDBLanguageContext* first = NewProcess(1)->GetLanguageContext();
  VDBLanguageContext* second = NewProcess(2)->GetLanguageContext();
  ValueCell value = Longint(12);
  ASSERT_EQ(first->SetVariableInfo(kScopeInterprocess, PName("shared"), 0, &value, 0, nullptr, nullptr), 0);
  sLONG read = 0;
  ASSERT_TRUE(ReadLong(second, kScopeInterprocess, "shared", &read));
  EXPECT_EQ(read, 12);
  EXPECT_FALSE(ReadLong(second, kScopeProcess, "shared", &read));
  EXPECT_EQ(first->SetVariableInfo(7, PName("x"), 0, &value, 0, nullptr, nullptr), kErrNoTarget);
}

TEST_F(ContextTest, PendingErrorsGoToTheErrorHandlingMethod) {
  database->AddMethod("OnError", 30);
  VDBLanguageContext* main = NewProcess(1)->GetLanguageContext();
  main->SetErrorHandlerName(VString("OnError"));
  main->SetErrorHandlerFlag(true);
  MethodRunnerInstaller runner;
  calcblock block(main, nullptr);
  calcblock* previous = main->SwapCurrentCalcblock(&block);
  nexa::StErrorContextInstaller errors(false);
  ReportError(&block, new VErrorQz_generic(-57), false);
  EXPECT_EQ(ExaminePendingErrors(&block), 0);
  main->SwapCurrentCalcblock(previous);
  EXPECT_EQ(gSeen.methodName.ToUTF8(), "OnError");
  sLONG code = 0;
  ASSERT_TRUE(ReadLong(main, kScopeProcess, "Error", &code));
  EXPECT_EQ(code, -57);
  EXPECT_TRUE(main->GetErrorHandlerFlag());  // set again after the handler ran
  EXPECT_FALSE(main->IsAborting());
}

namespace {

class RecordedDebugWindow : public VDebugWindowRecord {
 public:
  int hidden = 0;
  int closed = 0;
  void Hide() override { ++hidden; }
  void DetachAndClose() override { ++closed; }
};

}  // namespace

// While the process runs, a debug window used less than 3 s ago stays; an older one is parked
// (hidden and kept for the next stop), never closed.
TEST_F(ContextTest, AnIdleDebugWindowIsParkedAfterThreeSeconds) {
  VDBLanguageContext* main = NewProcess(1)->GetLanguageContext();
  VDebugContext* debug = Interpreted(main)->GetDebugContext();
  auto window = nexa::VRefPtr<RecordedDebugWindow>::Adopt(new RecordedDebugWindow());
  window->SetTimeStamp(nexa::uLONG(nexa::VSystem::GetCurrentTicks()));
  debug->SetShownWindow(window.Get());
  main->HideIdleDebugWindow();
  EXPECT_EQ(debug->GetShownWindow(), window.Get());
  EXPECT_EQ(window->hidden, 0);
  window->SetTimeStamp(nexa::uLONG(nexa::VSystem::GetCurrentTicks()) - 200);
  main->HideIdleDebugWindow();
  EXPECT_EQ(debug->GetShownWindow(), nullptr);
  EXPECT_EQ(debug->GetWindowAside(), window.Get());
  EXPECT_EQ(window->hidden, 1);
  EXPECT_EQ(window->closed, 0);
  EXPECT_FALSE(window->IsMarkedForClosing());
  debug->TakeWindowAside();
  debug->SetShownWindow(nullptr);
}

namespace {

// What a process can see of its main context, as text, one line a piece of state.
std::string StateOf(VDBLanguageContext* main) {
  std::string out;
  auto line = [&out](const char* what, const std::string& value) { out += std::string(what) + "=" + value + "\n"; };
  VString text;
  main->GetErrorHandlerName(text);
  line("handler", text.ToUTF8());
  line("handler installed", std::to_string(main->GetErrorHandlerFlag()));
  line("default table", std::to_string(main->GetDefaultTable()));
  line("database method", std::to_string(main->GetRunningDatabaseMethod()));
  line("code mode", std::to_string(main->GetMethodCodeMode()));
  line("aborting", std::to_string(main->IsAborting()));
  line("block", std::to_string(main->GetCurrentCalcblock() != nullptr));
  line("event", std::to_string(main->GetEventCode()) + " " + std::to_string(main->GetEventFormContext() != nullptr));
  uint8_t flag = 0;
  line("menu", std::to_string(main->GetMenuSelection(&flag)) + " " + std::to_string(flag));
  line("sets", std::to_string(main->GetNamedSetListOfProcess(false) != nullptr));
  line("selections", std::to_string(main->GetNamedSelectionListOfProcess(false) != nullptr));
  main->GetWebSessionText(text);
  line("session", text.ToUTF8());
  line("states", std::to_string(main->GetSQLState() != nullptr) + std::to_string(main->GetXSLTState() != nullptr) +
                     std::to_string(main->GetHTTPState() != nullptr) + std::to_string(main->GetGraphState() != nullptr) +
                     std::to_string(main->GetPrintingFormState() != nullptr) +
                     std::to_string(main->GetEnvironmentVariables() != nullptr));
  line("last errors", std::to_string(main->GetLastErrors() != nullptr));
  line("execute depth", std::to_string(main->GetExecuteCodeDepth()));
  line("option", std::to_string(main->GetProcessOption()));
  line("traced", std::to_string(Interpreted(main)->GetDebugContext()->IsTraceRequested()));
  line("call level", std::to_string(Interpreted(main)->GetCurrentCallLevel()));
  line("precision", std::to_string(main->GetInterpretedContext()->GetInterpreterView()->GetRealPrecision()));
  // Every process variable with its kind, value, declared flag and stamp, in the table's order.
  VQzVariables* table = main->GetProcessVariableTable(nullptr);
  for (sLONG i = 0; table && i < table->GetCount(); ++i) {
    const auto* record = reinterpret_cast<const VariableRecord*>(*table->GetRecordAt(i));
    std::string value = record->value.type == VT_LONGINT   ? std::to_string(record->value.u.longint)
                        : record->value.type == VT_UNITEXT ? std::to_string(record->value.u.unitext.length)
                                                           : "?";
    line(std::string(reinterpret_cast<const char*>(record->name) + 1, record->name[0]).c_str(),
         std::to_string(record->value.type) + " " + value + " " + std::to_string(record->flags) + " " +
             std::to_string(record->stamp));
  }
  VString dynamic;
  main->NewDynamicVariableName(0x1A, dynamic);
  line("dynamic", dynamic.ToUTF8());
  return out;
}

// Everything a process may change in its main context, changed; `ownVariable`: it declares one of
// its own beside the system variables.
void Dirty(VDBLanguageContext* main, bool ownVariable) {
  main->SetErrorHandlerName(VString("Handler"));
  main->SetErrorHandlerFlag(true);
  main->SetDefaultTable(3);
  main->SetRunningDatabaseMethod(2);
  main->SetMethodCodeMode(1);
  main->AbortExecution(true);
  static int formContext = 0;
  main->PushFormEvent(&formContext, nullptr, 4);
  main->PushMenuSelection(65537, 1);
  main->GetNamedSetListOfProcess(true);
  main->GetNamedSelectionListOfProcess(true);
  main->SetWebSessionText(VString("session"));
  auto state = nexa::VRefPtr<nexa::VRefCountable>::Adopt(new nexa::VRefCountable);
  main->SetSQLState(state.Get());
  main->SetXSLTState(state.Get());
  main->SetHTTPState(state.Get());
  main->SetGraphState(state.Get());
  main->SetPrintingFormState(state.Get());
  main->SetEnvironmentVariables(state.Get());
  {
    nexa::StErrorContextInstaller errors(false);
    errors.GetContext()->PushRetainedError(new VErrorQz_generic(-57));
    main->CollectLastErrors();
  }
  main->AdjustExecuteCodeDepth(true);
  main->SetProcessOption(false);
  VString because("because");
  main->StartTracing(2, &because);
  VString dynamic;
  main->NewDynamicVariableName(0x1A, dynamic);
  for (const char* name : {"OK", "Error", "FldDelimit", "user"}) {
    if (!ownVariable && std::strcmp(name, "user") == 0) continue;
    ValueCell value = Longint(44);
    ASSERT_EQ(main->SetVariableInfo(kScopeProcess, PName(name), 0, &value, 0, nullptr, nullptr), 0) << name;
  }
  main->SetDocumentVariable(VString("report.txt"));
  ValueCell method;
  StringToTextCell(VString("Method"), &method);
  ASSERT_EQ(main->SetVariableInfo(kScopeProcess, PName("Error method"), 0, &method, kSetVariableTake, nullptr, nullptr),
            0);
}

}  // namespace

TEST_F(ContextTest, AnEndedProcesssContextIsReusedAndStartsAsANewOne) {
  const std::string fresh = StateOf(NewProcess(1)->GetLanguageContext());

  MethodRunnerInstaller installer;
  database->AddMethod("Called", 10);
  // The system variables' records are reset in place; a table holding others is made again.
  for (bool ownVariable : {false, true}) {
    SCOPED_TRACE(ownVariable ? "with a variable of its own" : "system variables changed");
    taskuser* first = NewProcess(2);
    VDBLanguageContext* used = first->GetLanguageContext();
    const sLONG oldIdentifier = used->GetIdentifier();
    Dirty(used, ownVariable);
    ASSERT_NE(StateOf(used), fresh);
    ReleaseContexts(first);
    // A level set while the context waits reaches it when it is taken (its view is kept).
    VDBLanguageRoot* interpretedRoot = used->GetInterpretedContext()->GetRoot();
    const double level = interpretedRoot->GetRealComparisonLevel();
    interpretedRoot->ApplyRealComparisonLevel(0.0005);

    const nexa::sLONG8 reusedBefore = database->GetLanguageRoot()->GetReusedContextCount();
    VDBLanguageContext* reused = NewProcess(3)->GetLanguageContext();
    ASSERT_EQ(reused, used) << "the ended process's context is the next process's";
    EXPECT_EQ(database->GetLanguageRoot()->GetReusedContextCount(), reusedBefore + 1);
    EXPECT_EQ(reused->GetInterpretedContext()->GetInterpreterView()->GetRealPrecision(), 0.0005);
    interpretedRoot->ApplyRealComparisonLevel(level);
    EXPECT_EQ(StateOf(reused), fresh);
    // A new identifier, found as the new process's; the old one finds nothing.
    EXPECT_NE(reused->GetIdentifier(), oldIdentifier);
    EXPECT_EQ(database->GetLanguageRoot()->FindContextById(reused->GetIdentifier(), false), reused);
    EXPECT_EQ(database->GetLanguageRoot()->FindContextById(oldIdentifier, false), nullptr);
    VDBLanguageContext* inner = reused->GetInterpretedContext();
    EXPECT_EQ(database->GetLanguageRoot()->FindContextById(inner->GetIdentifier(), false), inner);
    EXPECT_EQ(reused->GetBaseContext(), records.back()->GetBaseContext());
    EXPECT_EQ(inner->GetBaseContext(), records.back()->GetBaseContext());
    // It runs as a new one does.
    gSeen = Seen();
    ASSERT_EQ(
        VDBLanguageContext::CallProjectMethodByName(reused, VString("Called"), 0, nullptr, nullptr, nullptr, 0, 0), 0);
    EXPECT_EQ(gSeen.methodName.ToUTF8(), "Called");
    ReleaseContexts(records.back());
  }
}

TEST_F(ContextTest, AContextHeldElsewhereOrInACallIsNotKept) {
  taskuser* held = NewProcess(1);
  auto keep = nexa::VRefPtr<VDBLanguageContext>(held->GetLanguageContext());
  ReleaseContexts(held);
  EXPECT_EQ(database->GetLanguageRoot()->TakeKeptContext(), nullptr);
  EXPECT_NE(NewProcess(2)->GetLanguageContext(), keep.Get());

  // A process in the middle of a call (its chain holds a frame) is not kept either.
  taskuser* calling = NewProcess(3);
  Interpreted(calling->GetLanguageContext())->EnterCompiledCall();
  ReleaseContexts(calling);
  EXPECT_EQ(database->GetLanguageRoot()->TakeKeptContext(), nullptr);
}

TEST_F(ContextTest, AComponentDatabasesProcessesAreNotKept) {
  AddComponent();
  taskuser* record = NewProcess(1);
  ReleaseContexts(record);
  EXPECT_EQ(database->GetLanguageRoot()->TakeKeptContext(), nullptr);
}
