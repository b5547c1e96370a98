#include "language/interpreter/VDBLanguageContext.h"

#include <array>
#include <cstring>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "database/VDBBaseContext.h"
#include "language/interpreter/IQzLanguageDatabase.h"
#include "design/VCodeDescriptor.h"
#include "design/VMethodInfo.h"
#include "language/interpreter/IInterpreterContext.h"
#include "language/interpreter/QzLanguageErrorPath.h"
#include "language/interpreter/QzServerMethodCall.h"
#include "language/interpreter/VDBInterpreterContext.h"
#include "language/interpreter/VDBLanguageRoot.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/interpreter/VNamedSetList.h"
#include "language/interpreter/calcblock.h"
#include "language/values/ValueConversions.h"
#include "language/values/VQzVariables.h"
#include "legacy/compat/MacCharset.h"
#include "platform/fundus/VCollator.h"
#include "platform/fundus/VErrorContext.h"
#include "platform/fundus/VIntlMgr.h"
#include "platform/fundus/VTask.h"
#include "platform/scriptor/VJSGlobalContext.h"
#include "runtime/QzAlerts.h"
#include "runtime/QzErrorCodeTexts.h"
#include "runtime/QzErrorReporting.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::uLONG;
using nexa::VString;

namespace {

// Program-wide, incremented before use.
sLONG gContextCounter = 0;

constexpr sLONG kSerialMask = 0x3FF;
// Item of string list 91 that reports a method that cannot run.
constexpr sLONG kMethodErrorItem = 63;
// Dialects whose collators order names differently from US English; their processes compare
// variable names as US English does.
constexpr nexa::DialectCode kNameCollationDialects[] = {1029, 1055, 1061, 1063};

using PName = std::array<uint8_t, 32>;

// The international settings of a dialect and the collator its processes compare names with,
// made once per thread and shared by the language contexts made there: opening their ICU
// formatters and collators takes longer than a short web request takes to run, and nothing
// changes them once made. The contexts of one thread never use them at the same time (its
// language processes share it as fibers).
struct SharedIntl {
  nexa::DialectCode dialect;
  nexa::VRefPtr<nexa::VIntlMgr> settings;
  nexa::VRefPtr<nexa::VCollator> names;
};
thread_local std::vector<SharedIntl> tSharedIntl;

const SharedIntl* SharedIntlFor(nexa::DialectCode dialect) {
  if (dialect == 0 || dialect == -1) dialect = nexa::VIntlMgr::GetSystemDefaultDialectCode();
  for (const SharedIntl& shared : tSharedIntl) {
    if (shared.dialect == dialect) return &shared;
  }
  SharedIntl made{dialect, nexa::VRefPtr<nexa::VIntlMgr>::Adopt(nexa::VIntlMgr::Create(dialect)), nullptr};
  if (!made.settings) return nullptr;
  nexa::VCollator* collator = made.settings->GetCollator();
  bool usEnglishNames = false;
  for (nexa::DialectCode names : kNameCollationDialects) {
    usEnglishNames = usEnglishNames || (collator && collator->GetDialectCode() == names);
  }
  if (usEnglishNames) {
    made.names = nexa::VRefPtr<nexa::VCollator>::Adopt(nexa::VCollator::Create(nexa::DC_ENGLISH_US));
  } else {
    made.names.Set(collator);
  }
  if (!made.names) return nullptr;
  tSharedIntl.push_back(std::move(made));
  return &tSharedIntl.back();
}

PName MakePName(const char* text) {
  PName name{};
  size_t length = std::strlen(text);
  if (length > 31) length = 31;
  name[0] = uint8_t(length);
  std::memcpy(name.data() + 1, text, length);
  return name;
}

sWORD SetSystemVariable(VDBLanguageContext* context, const char* text, ValueCell* cell) {
  PName name = MakePName(text);
  sWORD err = context->SetVariableInfo(kScopeProcess, name.data(), 0, cell, kAssignTake | kAssignConvert, nullptr, nullptr);
  context->MarkVariableDeclared(kScopeProcess, name.data());
  return err;
}

sWORD LowByteOfVariable(VDBLanguageContext* context, const char* text) {
  PName name = MakePName(text);
  ValueCell cell;
  sLONG value = 0;
  if (!context->GetVariableInfo(kScopeProcess, name.data(), 0, &cell, nullptr, nullptr, nullptr)) return 0;
  if (!ValueCellToLong(&cell, &value, false)) return 0;
  return sWORD(value & 0xFF);
}

bool IsEmptyDesignation(const VariableReference& d) { return IsNilVariableReference(&d); }

bool SameFieldDesignation(const VariableReference& a, const VariableReference& b) {
  if (a.u.field.table != b.u.field.table || a.u.field.field != b.u.field.field ||
      a.u.field.pathLength != b.u.field.pathLength) {
    return false;
  }
  sLONG count = a.u.field.pathLength;
  if (count < 0) count = 0;
  if (count > 17) count = 17;
  for (sLONG i = 0; i < count; ++i) {
    if (a.u.field.path[i] != b.u.field.path[i]) return false;
  }
  return true;
}

bool DesignationOfHandle(Handle handle, VariableReference* out) {
  ClearVariableReference(out);
  if (!handle) return true;
  if (GetHandleSizeOrZero(handle) < sLONG(sizeof(VariableReference))) return false;
  std::memcpy(out, *handle, sizeof(VariableReference));
  return true;
}

}  // namespace

VDBLanguageContext::VDBLanguageContext(VDBLanguageRoot* root, VDBBaseContext* baseContext,
                                       VDBLanguageContext* parentContext)
    : fIdentifier(sLONG((uLONG(++gContextCounter) << 10) | uLONG(root->GetSerial() & kSerialMask))),
      fRoot(root),
      fParentContext(parentContext),
      fProcessOption(root->GetProcessOptionDefault()) {
  fBaseContext.Set(baseContext);
  fRoot->RegisterContext(this);
}

VDBLanguageContext::~VDBLanguageContext() {
  fRoot->UnregisterContext(this);
  ReleaseProcessResources();
  fOKVariable = nullptr;
  fDocumentVariable = nullptr;
  fDatabaseContexts.clear();
}

// --- base behaviour of the kinds ----------------------------------------------------------------

bool VDBLanguageContext::LinkComponentContexts(IQzLanguageDatabase*, std::vector<VDBLanguageContext*>&) { return true; }

VDBBaseContext* VDBLanguageContext::GetBaseContext() const { return fBaseContext.Get(); }

bool VDBLanguageContext::ResolveVariableName(uint8_t, uint8_t*, sLONG*) { return false; }

bool VDBLanguageContext::PackVariableName(uint8_t scope, const uint8_t* name, uint8_t* buffer, sLONG capacity,
                                          sLONG* outSize) {
  sLONG length = name[0];
  if (capacity < length + 2) return false;
  buffer[0] = scope;
  std::memcpy(buffer + 1, name, size_t(length) + 1);
  if (outSize) *outSize = length + 2;
  return true;
}

bool VDBLanguageContext::UnpackVariableName(const uint8_t* buffer, sLONG size, sLONG* outConsumed, uint8_t* outScope,
                                            VString* outName, sLONG nameCapacity) {
  bool ok = buffer && size > 2 && buffer[0] <= 3 && size >= buffer[1] + 2;
  VString name;
  if (ok) ok = MacStringToVString(buffer + 2, buffer[1], name);
  if (!ok) {
    if (outScope) *outScope = kScopeProcess;
    if (outName) outName->Clear();
    return false;
  }
  if (name.GetLength() > nameCapacity) name.Truncate(nameCapacity < 0 ? 0 : nameCapacity);
  if (outScope) *outScope = buffer[0];
  if (outName) *outName = name;
  if (outConsumed) *outConsumed = buffer[1] + 2;
  return true;
}

void VDBLanguageContext::ClearFormVariables(sLONG formNumber) {
  VDBLanguageContext* interpreted = GetMainContext()->GetInterpretedContext();
  if (interpreted && interpreted != this) interpreted->ClearFormVariables(formNumber);
}

void VDBLanguageContext::StartTracing(sLONG, const VString*) {}
void VDBLanguageContext::StopTracing() {}
bool VDBLanguageContext::IsCurrentMethodTraceable() { return false; }
bool VDBLanguageContext::CurrentMethodHasCode() { return false; }

void VDBLanguageContext::AbortExecution(bool forGood) {
  VDBLanguageContext* main = GetMainContext();
  main->fAborting = true;
  main->fAbortForGood = main->fAbortForGood || forGood;
  CallLanguageAttention();
  std::vector<VDBLanguageContext*> chain;
  main->GetContextChain(chain);
  if (chain.empty()) chain.push_back(main);
  for (VDBLanguageContext* context : chain) {
    if (context) context->OnAbort();
  }
}

void VDBLanguageContext::ClearAbort() {
  if (GetPendingLanguageErrorCode() == kErrProcessAborted) SetPendingLanguageErrorCode(0);
  VDBLanguageContext* main = GetMainContext();
  if (main->fAbortForGood) return;
  main->fAborting = false;
  std::vector<VDBLanguageContext*> chain;
  main->GetContextChain(chain);
  if (chain.empty()) chain.push_back(main);
  for (VDBLanguageContext* context : chain) {
    if (context) context->OnClearAbort();
  }
}

void VDBLanguageContext::HideDebugWindow() {}
void VDBLanguageContext::HideIdleDebugWindow() {}

bool VDBLanguageContext::GetCurrentMethodInfo(VString& outName, sLONG, sLONG* outLine) {
  outName.Clear();
  if (outLine) *outLine = 0;
  return false;
}

bool VDBLanguageContext::GetCurrentMethodId(sLONG* outIdentifier) {
  if (outIdentifier) *outIdentifier = 0;
  return false;
}

bool VDBLanguageContext::GetCurrentCodeText(VString& outText) {
  outText.Clear();
  return false;
}

VCodeDescriptor* VDBLanguageContext::RetainCurrentCodeDescriptor(sLONG* outLine) {
  if (outLine) *outLine = 0;
  return nullptr;
}

VDBLanguageContext* VDBLanguageContext::GetInterpretedContext() { return nullptr; }
VDBLanguageContext* VDBLanguageContext::GetCompiledContext() { return nullptr; }
VDBLanguageContext* VDBLanguageContext::GetJavaScriptContext() { return nullptr; }

void VDBLanguageContext::SetProcessOption(bool flag) { GetDatabaseContext()->fProcessOption = flag; }

VariableRecord* VDBLanguageContext::PeekVariable(uint8_t, const uint8_t*, sLONG) { return nullptr; }
void VDBLanguageContext::OnAbort() {}
void VDBLanguageContext::OnClearAbort() {}

// --- links ---------------------------------------------------------------------------------------

VDBLanguageContext* VDBLanguageContext::GetDatabaseContext() {
  VDBLanguageContext* context = this;
  while (context->fHostContext) context = context->fHostContext;
  return context;
}

VDBLanguageContext* VDBLanguageContext::FindContextForDatabase(IQzLanguageDatabase* database) {
  if (GetRoot()->GetDatabase() == database) return this;
  for (auto& entry : GetMainContext()->fDatabaseContexts) {
    if (entry && entry->GetRoot()->GetDatabase() == database) return entry.Get();
  }
  return nullptr;
}

VDBLanguageContext* VDBLanguageContext::GetComponentContext(sLONG index) {
  VDBLanguageContext* main = GetMainContext();
  if (index < 0 || index >= sLONG(main->fDatabaseContexts.size())) return nullptr;
  return main->fDatabaseContexts[size_t(index)].Get();
}

void VDBLanguageContext::GetContextChain(std::vector<VDBLanguageContext*>& out) {
  out.clear();
  for (auto& entry : GetMainContext()->fDatabaseContexts) out.push_back(entry.Get());
}

void VDBLanguageContext::ClearContextChain() { GetMainContext()->fDatabaseContexts.clear(); }

// --- per database --------------------------------------------------------------------------------

bool VDBLanguageContext::GetErrorHandlerFlag() { return GetDatabaseContext()->fErrorHandlerInstalled; }
void VDBLanguageContext::SetErrorHandlerFlag(bool installed) { GetDatabaseContext()->fErrorHandlerInstalled = installed; }
void VDBLanguageContext::GetErrorHandlerName(VString& out) { out = GetDatabaseContext()->fErrorHandlerName; }
void VDBLanguageContext::SetErrorHandlerName(const VString& name) { GetDatabaseContext()->fErrorHandlerName = name; }
sLONG VDBLanguageContext::GetHandledErrorCount() { return GetDatabaseContext()->fHandledErrors; }
void VDBLanguageContext::CountHandledError() { ++GetDatabaseContext()->fHandledErrors; }
sWORD VDBLanguageContext::GetDefaultTable() { return GetDatabaseContext()->fDefaultTable; }
void VDBLanguageContext::SetDefaultTable(sWORD table) { GetDatabaseContext()->fDefaultTable = table; }
bool VDBLanguageContext::GetProcessOption() { return GetDatabaseContext()->fProcessOption; }

// --- per process ---------------------------------------------------------------------------------

sWORD VDBLanguageContext::GetRunningDatabaseMethod() { return GetMainContext()->fRunningDatabaseMethod; }
void VDBLanguageContext::SetRunningDatabaseMethod(sWORD number) { GetMainContext()->fRunningDatabaseMethod = number; }
sLONG VDBLanguageContext::GetMethodCodeMode() { return GetMainContext()->fMethodCodeMode; }
void VDBLanguageContext::SetMethodCodeMode(sLONG mode) { GetMainContext()->fMethodCodeMode = mode; }
bool VDBLanguageContext::IsAborting() { return GetMainContext()->fAborting; }
calcblock* VDBLanguageContext::GetCurrentCalcblock() { return GetMainContext()->fCurrentBlock; }

sWORD VDBLanguageContext::CollectLastErrors() {
  VDBLanguageContext* main = GetMainContext();
  nexa::VErrorContext* errors = nexa::VTask::GetCurrent()->GetErrorContext(false);
  if (!errors || errors->IsEmpty()) {
    main->fLastErrors = nullptr;
    return 0;
  }
  auto* kept = new nexa::VErrorContext;
  kept->PushErrorsFrom(*errors);
  main->fLastErrors = nexa::VRefPtr<nexa::VErrorContext>::Adopt(kept);
  return GetLanguageErrorCode(kept);
}

nexa::VErrorContext* VDBLanguageContext::GetLastErrors() { return GetMainContext()->fLastErrors.Get(); }

void VDBLanguageContext::PushFormEvent(void* formContext, void* formObject, sLONG event) {
  GetMainContext()->fFormEvents.emplace_back(formContext, formObject);
  GetMainContext()->fFormEventCodes.push_back(event);
}

void VDBLanguageContext::PopFormEvent() {
  auto& events = GetMainContext()->fFormEvents;
  if (!events.empty()) events.pop_back();
  auto& codes = GetMainContext()->fFormEventCodes;
  if (!codes.empty()) codes.pop_back();
}

sLONG VDBLanguageContext::GetEventCode() {
  auto& codes = GetMainContext()->fFormEventCodes;
  return codes.empty() ? 0 : codes.back();
}

void* VDBLanguageContext::GetEventFormContext() {
  auto& events = GetMainContext()->fFormEvents;
  return events.empty() ? nullptr : events.back().first;
}

void* VDBLanguageContext::GetEventFormObject() {
  auto& events = GetMainContext()->fFormEvents;
  return events.empty() ? nullptr : events.back().second;
}

bool VDBLanguageContext::IsEventFormObject(const void* formObject) {
  if (!formObject) return false;
  for (const auto& event : GetMainContext()->fFormEvents)
    if (event.second == formObject) return true;
  return false;
}

void VDBLanguageContext::PushMenuSelection(sLONG value, uint8_t flag) {
  GetMainContext()->fMenuSelections.emplace_back(value, flag);
}

void VDBLanguageContext::PopMenuSelection() {
  auto& selections = GetMainContext()->fMenuSelections;
  if (!selections.empty()) selections.pop_back();
}

sLONG VDBLanguageContext::GetMenuSelection(uint8_t* outFlag) {
  auto& selections = GetMainContext()->fMenuSelections;
  if (selections.empty()) {
    if (outFlag) *outFlag = 0;
    return 0;
  }
  if (outFlag) *outFlag = selections.back().second;
  return selections.back().first;
}

VNamedSetList* VDBLanguageContext::GetNamedSetListOfProcess(bool create) {
  VDBLanguageContext* main = GetMainContext();
  if (!main->fNamedSets && create) main->fNamedSets = nexa::VRefPtr<VNamedSetList>::Adopt(new VNamedSetList);
  return main->fNamedSets.Get();
}

VNamedSelectionList* VDBLanguageContext::GetNamedSelectionListOfProcess(bool create) {
  VDBLanguageContext* main = GetMainContext();
  if (!main->fNamedSelections && create) {
    main->fNamedSelections = nexa::VRefPtr<VNamedSelectionList>::Adopt(new VNamedSelectionList);
  }
  return main->fNamedSelections.Get();
}

nexa::VIntlMgr* VDBLanguageContext::GetIntlMgr() { return GetMainContext()->fIntlMgr.Get(); }
nexa::VCollator* VDBLanguageContext::GetCollator() { return GetMainContext()->fCollator.Get(); }

IInterpreterContext* VDBLanguageContext::MakeInterpreterView() {
  fInterpreterView = NewDBInterpreterContext(this);
  return fInterpreterView.get();
}

bool VDBLanguageContext::GetWebSessionText(VString& out) {
  out = GetMainContext()->fWebSessionText;
  return !out.IsEmpty();
}

void VDBLanguageContext::SetWebSessionText(const VString& text) { GetMainContext()->fWebSessionText = text; }

nexa::VRefCountable* VDBLanguageContext::GetSQLState() { return GetMainContext()->fSQLState.Get(); }

void VDBLanguageContext::SetSQLState(nexa::VRefCountable* state) { GetMainContext()->fSQLState.Set(state); }

nexa::VRefCountable* VDBLanguageContext::GetXSLTState() { return GetMainContext()->fXSLTState.Get(); }

void VDBLanguageContext::SetXSLTState(nexa::VRefCountable* state) { GetMainContext()->fXSLTState.Set(state); }

nexa::VRefCountable* VDBLanguageContext::GetGraphState() { return GetMainContext()->fGraphState.Get(); }

void VDBLanguageContext::SetGraphState(nexa::VRefCountable* state) { GetMainContext()->fGraphState.Set(state); }

nexa::VRefCountable* VDBLanguageContext::GetPrintingFormState() { return GetMainContext()->fPrintingFormState.Get(); }

void VDBLanguageContext::SetPrintingFormState(nexa::VRefCountable* state) {
  GetMainContext()->fPrintingFormState.Set(state);
}

nexa::VRefCountable* VDBLanguageContext::GetHTTPState() { return GetMainContext()->fHTTPState.Get(); }

void VDBLanguageContext::SetHTTPState(nexa::VRefCountable* state) { GetMainContext()->fHTTPState.Set(state); }

nexa::VRefCountable* VDBLanguageContext::GetEnvironmentVariables() {
  return GetMainContext()->fEnvironmentVariables.Get();
}

void VDBLanguageContext::SetEnvironmentVariables(nexa::VRefCountable* variables) {
  GetMainContext()->fEnvironmentVariables.Set(variables);
}

nexa::VJSGlobalContext* VDBLanguageContext::GetJSGlobalContext() {
  VDBLanguageContext* main = GetMainContext();
  if (!main->fJSGlobalContext)
    main->fJSGlobalContext = nexa::VRefPtr<nexa::VRefCountable>::Adopt(nexa::VJSGlobalContext::Create());
  return static_cast<nexa::VJSGlobalContext*>(main->fJSGlobalContext.Get());
}

sLONG VDBLanguageContext::GetExecuteCodeDepth() { return GetMainContext()->fExecuteCodeDepth; }

void VDBLanguageContext::AdjustExecuteCodeDepth(bool raise) { GetMainContext()->fExecuteCodeDepth += raise ? 1 : -1; }

void VDBLanguageContext::MakeFormVariablePrefix(sLONG formNumber, VString& out) {
  VString hex;
  hex.FromHexLong(uLONG(formNumber), false);
  out = "$form.";
  out.AppendString(hex).AppendUniChar(u'.');
}

void VDBLanguageContext::NewDynamicVariableName(sLONG formNumber, VString& out) {
  VDBLanguageContext* main = GetMainContext();
  MakeFormVariablePrefix(formNumber, out);
  VString hex;
  hex.FromHexLong(uLONG(++main->fDynamicVariableCounter), false);
  out.AppendString(hex);
}

VQzFileManager* VDBLanguageContext::GetFileManager() { return GetRoot()->GetFileManager(); }

VQzLanguageErrorContext* VDBLanguageContext::GetErrorContext() {
  if (!fErrorContext) fErrorContext = std::make_unique<VQzLanguageErrorContext>(this);
  return fErrorContext.get();
}

bool VDBLanguageContext::CompareVariableDesignations(const VariableReference& a, const VariableReference& b) {
  if (a.isVariable && b.isVariable) return CompareVariableReferences(a, b);
  if (!a.isVariable && !b.isVariable) return SameFieldDesignation(a, b);
  return IsEmptyDesignation(a) && IsEmptyDesignation(b);
}

bool VDBLanguageContext::CompareVariableDesignationHandles(Handle a, Handle b) {
  VariableReference da, db;
  if (!DesignationOfHandle(a, &da) || !DesignationOfHandle(b, &db)) return false;
  if (!a || !b) return IsEmptyDesignation(da) && IsEmptyDesignation(db);
  return CompareVariableDesignations(da, db);
}

void VDBLanguageContext::ReleaseProcessResources() {
  if (fBaseContext) fBaseContext->ReleaseProcessState();
  fNamedSets = nullptr;
  fNamedSelections = nullptr;
  fLastErrors = nullptr;
  fSQLState = nullptr;
  fXSLTState = nullptr;
  fHTTPState = nullptr;
  fGraphState = nullptr;
  fPrintingFormState = nullptr;
  fEnvironmentVariables = nullptr;
  fJSGlobalContext = nullptr;
}

void VDBLanguageContext::ResetProcessContexts() {
  HideDebugWindow();
  VDBLanguageContext* main = GetMainContext();
  main->ReleaseProcessResources();
  for (auto& entry : main->fDatabaseContexts) {
    if (entry && entry.Get() != main) entry->ReleaseProcessResources();
  }
}

bool VDBLanguageContext::PrepareForReuse() {
  if (GetRefCount() != 1 || fParentContext || fHostContext || !fDatabaseContexts.empty() || !CanBeReset())
    return false;
  IQzLanguageDatabase* database = fRoot->GetDatabase();
  if (!database || database->CountSubDatabases() != 0) return false;
  ResetForReuse();
  return true;
}

void VDBLanguageContext::ResetForReuse() {
  fRoot->UnregisterContext(this);
  ReleaseProcessResources();
  fBaseContext = nullptr;
  fDatabaseContexts.clear();
  fErrorHandlerName.Clear();
  fErrorHandlerInstalled = false;
  fAborting = false;
  fAbortForGood = false;
  fRunningDatabaseMethod = 0;
  fMethodCodeMode = 0;
  fCurrentBlock = nullptr;
  fFormEvents.clear();
  fFormEventCodes.clear();
  fDefaultTable = 0;
  // The next process takes the international settings of its own start.
  fIntlMgr = nullptr;
  fCollator = nullptr;
  fOKVariable = nullptr;
  fDocumentVariable = nullptr;
  fDynamicVariableCounter = 0;
  fWebSessionText.Clear();
  fMenuSelections.clear();
  fExecuteCodeDepth = 0;
  fErrorContext.reset();
}

void VDBLanguageContext::Reuse(VDBBaseContext* baseContext) {
  fIdentifier = sLONG((uLONG(++gContextCounter) << 10) | uLONG(fRoot->GetSerial() & kSerialMask));
  fProcessOption = fRoot->GetProcessOptionDefault();
  // The view, kept, takes the root's level as a new one would (the root's changes reach only the
  // contexts it lists).
  if (fInterpreterView) fInterpreterView->SetRealPrecision(fRoot->GetRealComparisonLevel());
  fBaseContext.Set(baseContext);
  fRoot->RegisterContext(this);
}

void VDBLanguageContext::CloseWindowsFromLevel(sLONG) {
  HideDebugWindow();
  ClearAbort();
}

// --- creation ------------------------------------------------------------------------------------

VDBLanguageContext* VDBLanguageContext::NewLanguageContext(VDBLanguageRoot* root, VDBBaseContext* baseContext,
                                                           VDBLanguageContext* parentContext,
                                                           nexa::VIntlMgr* settings) {
  VDBLanguageContext* context = parentContext ? nullptr : root->TakeKeptContext();
  if (context)
    context->Reuse(baseContext);
  else
    context = root->NewContext(baseContext, parentContext);
  if (!context) return nullptr;
  VDBLanguageContext* main = context->GetMainContext();
  if (!parentContext && settings) {
    if (const SharedIntl* shared = SharedIntlFor(settings->GetCurrentDialectCode())) {
      main->fIntlMgr = shared->settings;
      main->fCollator = shared->names;
    }
  }
  if (!main->fIntlMgr || !main->fCollator) {
    context->Release();
    return nullptr;
  }
  context->InitSystemVariables();
  return context;
}

bool VDBLanguageContext::BuildComponentContexts(VDBLanguageContext* context) {
  VDBLanguageContext* main = context->GetMainContext();
  IQzLanguageDatabase* database = context->GetRoot()->GetDatabase();
  sLONG count = database ? database->CountSubDatabases() : 0;
  auto& list = main->fDatabaseContexts;
  list.resize(size_t(count) + 1);
  list[0].Set(context);
  bool ok = true;
  for (sLONG i = 1; i <= count && ok; ++i) {
    IQzLanguageDatabase* component = database->GetSubDatabase(i);
    VDBLanguageContext* made = component ? component->NewProcessContext(context->GetBaseContext(), context) : nullptr;
    if (!made) {
      ok = false;
      break;
    }
    list[size_t(i)] = nexa::VRefPtr<VDBLanguageContext>::Adopt(made);
  }
  if (ok) {
    std::vector<VDBLanguageContext*> chain;
    main->GetContextChain(chain);
    for (VDBLanguageContext* entry : chain) {
      if (!entry->LinkComponentContexts(database, chain)) {
        ok = false;
        break;
      }
    }
  }
  if (!ok) {
    for (size_t i = 1; i < list.size(); ++i) list[i] = nullptr;
  }
  return ok;
}

// --- running code --------------------------------------------------------------------------------

sWORD RunMethod(VDBLanguageContext* context, void* tableProxy, void* formContext, sWORD tableNumber,
                sLONG callOption, sLONG parameterCount, ValueCell* parameters, VCodeDescriptor* descriptor,
                VQzTokens* code) {
  // A task whose stack is unknown (a thread, not a fiber) is not short of it.
  sLONG free = GetCurrentFreeStackSize();
  // An error method is told of the stack error at the calling line: the call leaves it the room it
  // runs in.
  const bool errorMethod = context && context->GetErrorHandlerFlag();
  if (free >= 0 && free < kMinimumFreeStack * (errorMethod ? 2 : 1) + kCalleeLinesRoom) {
    ShowStackOverflowAlert(errorMethod);
    return kErrNotEnoughStack;
  }
  calcblock block(context, formContext);
  block.SetTableProxy(tableProxy);
  block.SetTableNumber(sWORD(std::abs(sLONG(tableNumber))));
  block.SetCallOption(callOption);
  block.SetParameters(parameterCount, parameters);
  block.SetCode(code);
  return context->ExecuteMethodCall(&block, descriptor);
}

sWORD VDBLanguageContext::ExecuteCode(VDBLanguageContext* context, VQzTokens* tokens, void* tableProxy,
                                      void* formContext, sLONG callOption, ValueCell* result, sLONG parameterCount,
                                      ValueCell* parameters) {
  calcblock block(context, formContext);
  block.SetParameters(parameterCount, parameters);
  block.SetTableProxy(tableProxy);
  block.SetTableNumber(0);
  block.SetCallOption(callOption);
  calcblock* previous = context->SwapCurrentCalcblock(&block);
  sWORD err = context->ExecuteFormula(&block, tokens, result);
  context->SwapCurrentCalcblock(previous);
  return err;
}

sWORD VDBLanguageContext::CallProjectMethod(VDBLanguageContext* context, VMethodInfo* method, sLONG parameterCount,
                                            ValueCell* parameters, void* tableProxy, void* formContext,
                                            sWORD tableNumber, sLONG callOption, bool hasCode, VQzTokens* code) {
  auto fail = [&](sWORD code) {
    calcblock block(context, formContext);
    ReportIndexedLanguageError(&block, kMethodErrorItem, code);
    return code;
  };
  if (!method || method->IsUnavailable()) return fail(kErrMethodMissing);
  VDBLanguageContext* target = context->FindContextForDatabase(method->GetDatabase());
  if (!hasCode && !method->GetCodeResource(0)) return fail(kErrMethodWithoutCode);
  if (!target) return -1;
  // On a client of an application server, a method marked to run on the server runs there.
  if (method->IsExecutedOnServer()) {
    VDBBaseContext* base = target->GetBaseContext();
    if (IQzRemoteEngine* remote = base ? base->GetRemoteEngine() : nullptr)
      return CallMethodOnServer(target, remote, method, parameterCount, parameters);
  }
  // The method keeps its descriptor, and every caller holds the method for the call.
  return RunMethod(target, tableProxy, formContext, tableNumber, callOption, parameterCount, parameters,
                   method->GetCallDescriptor(), code);
}

sWORD VDBLanguageContext::CallProjectMethodByName(VDBLanguageContext* context, const VString& name,
                                                  sLONG parameterCount, ValueCell* parameters, void* tableProxy,
                                                  void* formContext, sWORD tableNumber, sLONG callOption) {
  IQzLanguageDatabase* database = context->GetRoot()->GetDatabase();
  VMethodInfo* method = database ? database->FindMethodInfo(name) : nullptr;
  sWORD err = CallProjectMethod(context, method, parameterCount, parameters, tableProxy, formContext, tableNumber,
                                callOption);
  if (method) method->Release();
  return err;
}

// --- routing -------------------------------------------------------------------------------------

VDBLanguageContext* ResolveOwnerContext(VDBLanguageContext* context, uint8_t scope, sLONG owner) {
  if ((scope == kScopeProcess || scope == kScopeInterprocess) && owner != 0 && owner != context->GetIdentifier()) {
    return context->GetRoot()->FindContextById(owner, scope == kScopeInterprocess);
  }
  return context;
}

VariableRecord* PeekVariableOf(VDBLanguageContext* context, uint8_t scope, const uint8_t* name, sLONG owner) {
  VDBLanguageContext* target = ResolveOwnerContext(context, scope, owner);
  return target ? target->PeekVariable(scope, name, owner) : nullptr;
}

bool VDBLanguageContext::RouteGetVariableInfo(VDBLanguageContext* context, uint8_t scope, const uint8_t* name,
                                              sLONG owner, ValueCell* outValue, bool* outDeclared,
                                              bool* outVariableFlag, uLONG* outStamp) {
  VDBLanguageContext* target = ResolveOwnerContext(context, scope, owner);
  if (!target) {
    if (outValue) {
      outValue->type = VT_UNDEFINED;
      outValue->marker = 0;
    }
    if (outVariableFlag) *outVariableFlag = true;
    return false;
  }
  return target->GetVariableInfo(scope, name, owner, outValue, outDeclared, outVariableFlag, outStamp);
}

sWORD VDBLanguageContext::RouteSetVariableInfo(VDBLanguageContext* context, uint8_t scope, const uint8_t* name,
                                               sLONG owner, ValueCell* value, sLONG options,
                                               const bool* variableFlag, const uLONG* stamp) {
  VDBLanguageContext* target = ResolveOwnerContext(context, scope, owner);
  if (!target) {
    if (value && (options & kAssignTake)) ClearValueCell(value);
    return kErrNoTarget;
  }
  return target->SetVariableInfo(scope, name, owner, value, options, variableFlag, stamp);
}

sWORD StoreVariableOf(VDBLanguageContext* context, uint8_t scope, const uint8_t* name, sLONG owner, ValueCell* value) {
  VDBLanguageContext* target = ResolveOwnerContext(context, scope, owner);
  return target ? target->StoreVariable(scope, name, owner, value) : sWORD(kErrNoTarget);
}

// --- system variables ----------------------------------------------------------------------------

namespace {

constexpr sLONG kOKOptions = kDataSourceConvert | kDataSourceBooleanNumbers;

// A system variable declared with its kind's empty value: in one step where the context
// declares variables itself, else set and then marked.
void DeclareSystemVariable(VDBLanguageContext* context, const char* text, uint8_t type) {
  PName name = MakePName(text);
  if (context->DeclareVariable(kScopeProcess, name.data(), type, 0) == 0) return;
  ValueCell cell;
  cell.marker = 0;
  InitValueCell(type, 0, &cell);
  SetSystemVariable(context, text, &cell);
}

}  // namespace

namespace {

// The process variables a new context starts with, as the last context of each text kind made
// them under its collator (retained here): a new process copies them (a web session is a process
// a request).
struct PreparedSystemVariables {
  std::mutex lock;
  nexa::VRefPtr<VQzVariables> tables[2];
  nexa::VCollator* collators[2] = {};
};

PreparedSystemVariables& ThePreparedSystemVariables() {
  static auto* prepared = new PreparedSystemVariables();  // lives for the whole run
  return *prepared;
}

}  // namespace

// Every new process makes these: each is declared in one step, and the data sources that OK and
// Document are written through are made when first written.
void VDBLanguageContext::InitSystemVariables() {
  const bool unicode = GetRoot()->IsUnicodeMode();
  nexa::VCollator* collator = nullptr;
  VQzVariables* table = GetProcessVariableTable(&collator);
  PreparedSystemVariables& prepared = ThePreparedSystemVariables();
  if (table) {
    std::lock_guard<std::mutex> lock(prepared.lock);
    const auto& kept = prepared.tables[unicode];
    // A reused context's table still holds the variables: reset in place.
    if (kept && prepared.collators[unicode] == collator &&
        (table->GetCount() == 0 ? table->CopyVariablesFrom(*kept) : table->ResetToCopyOf(*kept)))
      return;
  }
  if (table && table->GetCount() != 0) table->RemoveAllVariables();
  DeclareSystemVariables();
  if (!table) return;
  auto copy = nexa::VRefPtr<VQzVariables>::Adopt(new VQzVariables(unicode));
  if (!copy->CopyVariablesFrom(*table)) return;
  std::lock_guard<std::mutex> lock(prepared.lock);
  if (collator) collator->Retain();
  if (prepared.collators[unicode]) prepared.collators[unicode]->Release();
  prepared.collators[unicode] = collator;
  prepared.tables[unicode] = std::move(copy);
}

bool VDBLanguageContext::HasTheSystemVariableCount(const VQzVariables& table) {
  PreparedSystemVariables& prepared = ThePreparedSystemVariables();
  std::lock_guard<std::mutex> lock(prepared.lock);
  const auto& kept = prepared.tables[table.IsUnicodeMode()];
  // The count alone: the names are compared when the table is reset (ResetToCopyOf), and the
  // records of an ended process are cold.
  return kept && table.GetCount() == kept->GetCount();
}

void VDBLanguageContext::DeclareSystemVariables() {
  const uint8_t text = GetRoot()->IsUnicodeMode() ? uint8_t(VT_UNITEXT) : uint8_t(VT_TEXT);
  DeclareSystemVariable(this, "OK", VT_LONGINT);
  DeclareSystemVariable(this, "Document", text);
  // Given a value after their creation, these would count as changed since it.
  const std::pair<const char*, sLONG> longs[] = {{"FldDelimit", 9}, {"RecDelimit", 13}};
  for (const auto& [name, value] : longs) {
    ValueCell cell;
    cell.type = VT_LONGINT;
    cell.marker = 0;
    cell.u.longint = value;
    SetSystemVariable(this, name, &cell);
  }
  DeclareSystemVariable(this, "Error", VT_LONGINT);
  DeclareSystemVariable(this, "Error line", VT_LONGINT);
  DeclareSystemVariable(this, "Error method", text);
}

VDataSource* VDBLanguageContext::SystemVariableSource(nexa::VRefPtr<VDataSource>& source, const char* text,
                                                      sLONG options) {
  if (!source) {
    PName name = MakePName(text);
    source = nexa::VRefPtr<VDataSource>::Adopt(new VDataSource_variable(this, kScopeProcess, name.data(), options));
  }
  return source.Get();
}

void VDBLanguageContext::SetOK(bool ok) {
  VDBLanguageContext* main = GetMainContext();
  main->SystemVariableSource(main->fOKVariable, "OK", kOKOptions)->SetLong(ok ? 1 : 0);
}

bool VDBLanguageContext::IsOK() {
  VDBLanguageContext* main = GetMainContext();
  sLONG value = 0;
  return main->SystemVariableSource(main->fOKVariable, "OK", kOKOptions)->GetLong(&value) == 0 && value > 0;
}

void VDBLanguageContext::SetDocumentVariable(const VString& text) {
  VDBLanguageContext* main = GetMainContext();
  main->SystemVariableSource(main->fDocumentVariable, "Document", kDataSourceConvert)->SetString(text);
}

void GetDelimiterVariables(VDBLanguageContext* context, sWORD* outFieldDelimiter, sWORD* outRecordDelimiter) {
  if (outFieldDelimiter) *outFieldDelimiter = LowByteOfVariable(context, "FldDelimit");
  if (outRecordDelimiter) *outRecordDelimiter = LowByteOfVariable(context, "RecDelimit");
}
