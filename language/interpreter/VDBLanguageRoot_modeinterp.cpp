#include "language/interpreter/VDBLanguageRoot_modeinterp.h"

#include "language/interpreter/VDBLanguageRoot_interpreted.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::uLONG;
using nexa::VString;

VDBLanguageRoot_modeinterp::VDBLanguageRoot_modeinterp(VDBLanguageRoot* interpretedRoot)
    : VDBLanguageRoot(interpretedRoot->GetDatabase(), interpretedRoot->GetParentRoot(),
                      interpretedRoot->IsUnicodeMode()) {
  fInterpretedRoot = nexa::VRefPtr<VDBLanguageRoot>::Adopt(interpretedRoot);
  fInterpretedRoot->SetHostRoot(this);
  CreateSemaphoreList();
}

// Kept contexts go while the interpreted root their sub-contexts were made by is still there.
VDBLanguageRoot_modeinterp::~VDBLanguageRoot_modeinterp() { ReleaseKeptContexts(); }

VDebugger* VDBLanguageRoot_modeinterp::GetDebugger() const { return fInterpretedRoot->GetDebugger(); }
VDBLanguageRoot* VDBLanguageRoot_modeinterp::GetInterpretedRoot() { return fInterpretedRoot.Get(); }
VDBLanguageRoot* VDBLanguageRoot_modeinterp::GetCompiledRoot() { return nullptr; }
// No JavaScript root is ever made for a database.
VDBLanguageRoot* VDBLanguageRoot_modeinterp::GetJavaScriptRoot() { return nullptr; }
void VDBLanguageRoot_modeinterp::SetRealComparisonLevel(double level) { fInterpretedRoot->SetRealComparisonLevel(level); }
double VDBLanguageRoot_modeinterp::GetRealComparisonLevel() const { return fInterpretedRoot->GetRealComparisonLevel(); }
bool VDBLanguageRoot_modeinterp::LoadCode(IQzLanguageDatabase*) { return true; }

VDBLanguageContext* VDBLanguageRoot_modeinterp::NewContext(VDBBaseContext* baseContext,
                                                           VDBLanguageContext* parentContext) {
  auto* context = new VDBLanguageContext_modeinterp(this, baseContext, parentContext);
  if (!context->IsComplete()) {
    context->Release();
    return nullptr;
  }
  return context;
}

VDBLanguageRoot* NewModeInterpRoot(IQzLanguageDatabase* database, VDBLanguageRoot* parentRoot) {
  VDBLanguageRoot* interpreted = NewInterpretedRoot(database, parentRoot);
  if (!interpreted) return nullptr;
  return new VDBLanguageRoot_modeinterp(interpreted);
}

VDBLanguageContext_modeinterp::VDBLanguageContext_modeinterp(VDBLanguageRoot_modeinterp* root,
                                                             VDBBaseContext* baseContext,
                                                             VDBLanguageContext* parentContext)
    : VDBLanguageContext(root, baseContext, parentContext), fModeRoot(root) {
  if (VDBLanguageRoot* interpretedRoot = root->GetInterpretedRoot()) {
    if (VDBLanguageContext* made = interpretedRoot->NewContext(baseContext, parentContext)) {
      fInterpreted = nexa::VRefPtr<VDBLanguageContext>::Adopt(made);
      fInterpreted->SetHostContext(this);
    }
  }
}

VDBLanguageContext_modeinterp::~VDBLanguageContext_modeinterp() = default;

VDBLanguageRoot* VDBLanguageContext_modeinterp::GetRoot() const { return fModeRoot; }

sWORD VDBLanguageContext_modeinterp::DeclareVariable(uint8_t scope, const uint8_t* name, uint8_t type,
                                                     sLONG declaredLength) {
  return fInterpreted ? fInterpreted->DeclareVariable(scope, name, type, declaredLength) : sWORD(kErrNoTarget);
}

bool VDBLanguageContext_modeinterp::GetVariableInfo(uint8_t scope, const uint8_t* name, sLONG level,
                                                    ValueCell* outValue, bool* outDeclared, bool* outVariableFlag,
                                                    uLONG* outStamp) {
  if (!fInterpreted) {
    if (outValue) outValue->type = VT_UNDEFINED;
    return false;
  }
  return fInterpreted->GetVariableInfo(scope, name, level, outValue, outDeclared, outVariableFlag, outStamp);
}

sWORD VDBLanguageContext_modeinterp::SetVariableInfo(uint8_t scope, const uint8_t* name, sLONG level,
                                                     ValueCell* value, sLONG options, const bool* variableFlag,
                                                     const uLONG* stamp) {
  if (!fInterpreted) return kErrNoTarget;
  return fInterpreted->SetVariableInfo(scope, name, level, value, options, variableFlag, stamp);
}

sWORD VDBLanguageContext_modeinterp::StoreVariable(uint8_t scope, const uint8_t* name, sLONG level, ValueCell* value) {
  return fInterpreted ? fInterpreted->StoreVariable(scope, name, level, value) : sWORD(kErrNoTarget);
}

bool VDBLanguageContext_modeinterp::MakeVariableReference(uint8_t scope, const uint8_t* name, sLONG element,
                                                          VariableReference* out) {
  return fInterpreted && fInterpreted->MakeVariableReference(scope, name, element, out);
}

bool VDBLanguageContext_modeinterp::ReadVariableReference(const VariableReference& reference, uint8_t* outScope,
                                                          VString* outName, sLONG nameCapacity, sLONG* outElement) {
  if (!reference.isVariable || !fInterpreted) return false;
  return fInterpreted->ReadVariableReference(reference, outScope, outName, nameCapacity, outElement);
}

VQzVariables* VDBLanguageContext_modeinterp::GetProcessVariableTable(nexa::VCollator** outCollator) {
  return fInterpreted ? fInterpreted->GetProcessVariableTable(outCollator) : nullptr;
}

bool VDBLanguageContext_modeinterp::CanBeReset() const {
  return fInterpreted && fInterpreted->GetRefCount() == 1 && fInterpreted->CanBeReset();
}

void VDBLanguageContext_modeinterp::ResetForReuse() {
  VDBLanguageContext::ResetForReuse();
  fInterpreted->ResetForReuse();
}

void VDBLanguageContext_modeinterp::Reuse(VDBBaseContext* baseContext) {
  VDBLanguageContext::Reuse(baseContext);
  fInterpreted->Reuse(baseContext);
}

bool VDBLanguageContext_modeinterp::MarkVariableDeclared(uint8_t scope, const uint8_t* name) {
  return fInterpreted && fInterpreted->MarkVariableDeclared(scope, name);
}

void VDBLanguageContext_modeinterp::StartTracing(sLONG reason, const VString* messageSource) {
  if (fInterpreted) fInterpreted->StartTracing(reason, messageSource);
}

void VDBLanguageContext_modeinterp::StopTracing() {
  if (fInterpreted) fInterpreted->StopTracing();
}

bool VDBLanguageContext_modeinterp::IsCurrentMethodTraceable() {
  return fInterpreted && fInterpreted->IsCurrentMethodTraceable();
}

bool VDBLanguageContext_modeinterp::CurrentMethodHasCode() { return fInterpreted && fInterpreted->CurrentMethodHasCode(); }

void VDBLanguageContext_modeinterp::HideDebugWindow() {
  if (fInterpreted) fInterpreted->HideDebugWindow();
}

void VDBLanguageContext_modeinterp::HideIdleDebugWindow() {
  if (fInterpreted) fInterpreted->HideIdleDebugWindow();
}

bool VDBLanguageContext_modeinterp::GetCurrentMethodInfo(VString& outName, sLONG flags, sLONG* outLine) {
  if (!fInterpreted) return VDBLanguageContext::GetCurrentMethodInfo(outName, flags, outLine);
  return fInterpreted->GetCurrentMethodInfo(outName, flags, outLine);
}

bool VDBLanguageContext_modeinterp::GetCurrentMethodId(sLONG* outIdentifier) {
  if (!fInterpreted) return VDBLanguageContext::GetCurrentMethodId(outIdentifier);
  return fInterpreted->GetCurrentMethodId(outIdentifier);
}

bool VDBLanguageContext_modeinterp::GetCurrentCodeText(VString& outText) {
  if (!fInterpreted) return VDBLanguageContext::GetCurrentCodeText(outText);
  return fInterpreted->GetCurrentCodeText(outText);
}

VCodeDescriptor* VDBLanguageContext_modeinterp::RetainCurrentCodeDescriptor(sLONG* outLine) {
  if (!fInterpreted) return VDBLanguageContext::RetainCurrentCodeDescriptor(outLine);
  return fInterpreted->RetainCurrentCodeDescriptor(outLine);
}

VDBLanguageContext* VDBLanguageContext_modeinterp::GetInterpretedContext() { return fInterpreted.Get(); }

VDBLanguageContext* VDBLanguageContext_modeinterp::GetJavaScriptContext() { return nullptr; }

bool VDBLanguageContext_modeinterp::CompareVariableReferences(const VariableReference& a, const VariableReference& b) {
  return fInterpreted && fInterpreted->CompareVariableReferences(a, b);
}

VariableRecord* VDBLanguageContext_modeinterp::PeekVariable(uint8_t scope, const uint8_t* name, sLONG level) {
  return fInterpreted ? fInterpreted->PeekVariable(scope, name, level) : nullptr;
}

void VDBLanguageContext_modeinterp::OnAbort() {
  if (fInterpreted) fInterpreted->OnAbort();
}

void VDBLanguageContext_modeinterp::OnClearAbort() {
  if (fInterpreted) fInterpreted->OnClearAbort();
}

sWORD VDBLanguageContext_modeinterp::ExecuteMethodCall(calcblock* block, VCodeDescriptor* descriptor) {
  return fInterpreted ? fInterpreted->ExecuteMethodCall(block, descriptor) : sWORD(kErrNoTarget);
}

sWORD VDBLanguageContext_modeinterp::ExecuteFormula(calcblock* block, VQzTokens* tokens, ValueCell* result) {
  return fInterpreted ? fInterpreted->ExecuteFormula(block, tokens, result) : sWORD(kErrNoTarget);
}
