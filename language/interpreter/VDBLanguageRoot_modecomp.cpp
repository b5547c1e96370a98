#include "language/interpreter/VDBLanguageRoot_modecomp.h"

#include <cstring>

#include "language/interpreter/CompiledDesignation.h"
#include "language/interpreter/ICompiledCodeDatabase.h"
#include "language/interpreter/VDBLanguageContext_compiled.h"
#include "language/interpreter/VDBLanguageRoot_compiled.h"
#include "language/interpreter/VDBLanguageRoot_interpreted.h"
#include "language/interpreter/VQzTokens.h"
#include "language/values/VariableReference.h"
#include "runtime/LegacyHandles.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::uLONG;

namespace {

// Kinds of parsed names the cache never keeps.
constexpr uint8_t kUncachedKind1 = 3;
constexpr uint8_t kUncachedKind2 = 27;

// Compiled formulas are told from tokenised code by their second 16-bit word.
bool IsCompiledFormula(VQzTokens* code) {
  Handle tokens = code ? code->GetLine(1) : nullptr;
  if (!tokens || !*tokens || GetHandleSizeOrZero(tokens) < 4) return false;
  sWORD marker;
  std::memcpy(&marker, *tokens + 2, sizeof marker);
  return marker == -1;
}

}  // namespace

VDBLanguageRoot* NewModeCompRoot(ICompiledCodeDatabase* database, VDBLanguageRoot* parentRoot) {
  VDBLanguageRoot* interpreted = database ? NewInterpretedRoot(database->GetLanguageDatabase(), parentRoot) : nullptr;
  VDBLanguageRoot_compiled* compiled = interpreted ? NewCompiledLanguageRoot(database, parentRoot) : nullptr;
  if (!interpreted || !compiled) {
    if (interpreted) interpreted->Release();
    return nullptr;
  }
  return new VDBLanguageRoot_modecomp(interpreted, compiled);
}

VDBLanguageRoot_modecomp::VDBLanguageRoot_modecomp(VDBLanguageRoot* interpreted, VDBLanguageRoot_compiled* compiled)
    : VDBLanguageRoot(compiled->GetDatabase(), compiled->GetParentRoot(), interpreted->IsUnicodeMode()),
      fInterpreted(interpreted),
      fCompiled(compiled) {
  CreateSemaphoreList();
  fInterpreted->SetHostRoot(this);
  fCompiled->SetHostRoot(this);
}

VDBLanguageRoot_modecomp::~VDBLanguageRoot_modecomp() {
  fInterpreted->Release();
  fCompiled->Release();
}

void VDBLanguageRoot_modecomp::SetRealComparisonLevel(double level) {
  fInterpreted->SetRealComparisonLevel(level);
  fCompiled->SetRealComparisonLevel(level);
}

double VDBLanguageRoot_modecomp::GetRealComparisonLevel() const { return fInterpreted->GetRealComparisonLevel(); }

VDebugger* VDBLanguageRoot_modecomp::GetDebugger() const { return fInterpreted->GetDebugger(); }
VDBLanguageRoot* VDBLanguageRoot_modecomp::GetCompiledRoot() { return fCompiled; }
bool VDBLanguageRoot_modecomp::LoadCode(IQzLanguageDatabase* database) { return fCompiled->LoadCode(database); }

VDBLanguageContext* VDBLanguageRoot_modecomp::NewContext(VDBBaseContext* baseContext, VDBLanguageContext* parentContext) {
  VDBLanguageContext* interpreted = fInterpreted->NewContext(baseContext, parentContext);
  VDBLanguageContext* compiledContext = fCompiled->NewContext(baseContext, parentContext);
  VDBLanguageContext_compiled* compiled = AsCompiledContext(compiledContext);
  if (!interpreted || !compiled) {
    if (interpreted) interpreted->Release();
    if (compiledContext) compiledContext->Release();
    return nullptr;
  }
  return new VDBLanguageContext_modecomp(this, baseContext, parentContext, interpreted, compiled);
}

bool VDBLanguageRoot_modecomp::FindParsedName(const nexa::VString& name, ParsedNameDesignation* designation) const {
  auto found = fNameCache.find(name.ToU16());
  if (found == fNameCache.end()) return false;
  if (designation) *designation = found->second;
  return true;
}

uint8_t VDBLanguageRoot_modecomp::StoreParsedName(const nexa::VString& name, const ParsedNameDesignation& designation) {
  uint8_t kind = designation.token[0];
  if (kind != kUncachedKind1 && kind != kUncachedKind2) fNameCache[name.ToU16()] = designation;
  return kind;
}

VDBLanguageContext_modecomp::VDBLanguageContext_modecomp(VDBLanguageRoot_modecomp* root, VDBBaseContext* baseContext,
                                                         VDBLanguageContext* parent, VDBLanguageContext* interpreted,
                                                         VDBLanguageContext_compiled* compiled)
    : VDBLanguageContext(root, baseContext, parent), fModeRoot(root), fInterpreted(interpreted), fCompiled(compiled) {
  fInterpreted->SetHostContext(this);
  fCompiled->SetHostContext(this);
}

VDBLanguageContext_modecomp::~VDBLanguageContext_modecomp() {
  fInterpreted->Release();
  fCompiled->Release();
}

bool VDBLanguageContext_modecomp::LinkComponentContexts(IQzLanguageDatabase* database,
                                                        std::vector<VDBLanguageContext*>& contexts) {
  return fCompiled->LinkComponentContexts(database, contexts);
}

sWORD VDBLanguageContext_modecomp::DeclareVariable(uint8_t scope, const uint8_t* name, uint8_t type, sLONG length) {
  return fInterpreted->DeclareVariable(scope, name, type, length);
}

bool VDBLanguageContext_modecomp::GetVariableInfo(uint8_t scope, const uint8_t* name, sLONG level, ValueCell* value,
                                                  bool* declared, bool* flag, uLONG* stamp) {
  return fCompiled->GetVariableInfo(scope, name, level, value, declared, flag, stamp) ||
         fInterpreted->GetVariableInfo(scope, name, level, value, declared, flag, stamp);
}

sWORD VDBLanguageContext_modecomp::SetVariableInfo(uint8_t scope, const uint8_t* name, sLONG level, ValueCell* value,
                                                   sLONG options, const bool* flag, const uLONG* stamp) {
  sWORD result = fCompiled->SetVariableInfo(scope, name, level, value, options, flag, stamp);
  return result != -1 ? result : fInterpreted->SetVariableInfo(scope, name, level, value, options, flag, stamp);
}

sWORD VDBLanguageContext_modecomp::StoreVariable(uint8_t scope, const uint8_t* name, sLONG level, ValueCell* value) {
  sWORD result = fCompiled->StoreVariable(scope, name, level, value);
  return result != -1 ? result : fInterpreted->StoreVariable(scope, name, level, value);
}

bool VDBLanguageContext_modecomp::MakeVariableReference(uint8_t scope, const uint8_t* name, sLONG element,
                                                        VariableReference* out) {
  return fCompiled->MakeVariableReference(scope, name, element, out) ||
         fInterpreted->MakeVariableReference(scope, name, element, out);
}

bool VDBLanguageContext_modecomp::ReadVariableReference(const VariableReference& reference, uint8_t* outScope,
                                                        nexa::VString* outName, sLONG nameCapacity, sLONG* outElement) {
  if (!reference.isVariable) return false;
  if (fCompiled->ReadVariableReference(reference, outScope, outName, nameCapacity, outElement)) return true;
  if (IsAddressForm(reference.u.variable.name)) return false;
  return fInterpreted->ReadVariableReference(reference, outScope, outName, nameCapacity, outElement);
}

bool VDBLanguageContext_modecomp::ResolveVariableName(uint8_t scope, uint8_t* name, sLONG* outOwner) {
  return fCompiled->ResolveVariableName(scope, name, outOwner);
}

bool VDBLanguageContext_modecomp::PackVariableName(uint8_t scope, const uint8_t* name, uint8_t* buffer, sLONG capacity,
                                                   sLONG* outSize) {
  return fCompiled->PackVariableName(scope, name, buffer, capacity, outSize);
}

bool VDBLanguageContext_modecomp::UnpackVariableName(const uint8_t* buffer, sLONG size, sLONG* outConsumed,
                                                     uint8_t* outScope, nexa::VString* outName, sLONG nameCapacity) {
  return fCompiled->UnpackVariableName(buffer, size, outConsumed, outScope, outName, nameCapacity);
}

bool VDBLanguageContext_modecomp::MarkVariableDeclared(uint8_t scope, const uint8_t* name) {
  return fCompiled->MarkVariableDeclared(scope, name) || fInterpreted->MarkVariableDeclared(scope, name);
}

// A method run interpreted in a compiled database answers from the interpreted side.
// While a compiled method's parameters are refused, its caller is still the one running.
bool VDBLanguageContext_modecomp::RunsInterpreted() const {
  size_t depth = fRunning.size();
  if (depth > 0 && fRunning.back() && fCompiled->IsEnteringCall()) --depth;
  return depth > 0 && !fRunning[depth - 1];
}

bool VDBLanguageContext_modecomp::GetCurrentMethodInfo(nexa::VString& outName, sLONG flags, sLONG* outLine) {
  if (RunsInterpreted()) return fInterpreted->GetCurrentMethodInfo(outName, flags, outLine);
  return fCompiled->GetCurrentMethodInfo(outName, flags, outLine);
}

bool VDBLanguageContext_modecomp::GetCurrentMethodId(sLONG* outIdentifier) {
  if (RunsInterpreted()) return fInterpreted->GetCurrentMethodId(outIdentifier);
  return fCompiled->GetCurrentMethodId(outIdentifier);
}

bool VDBLanguageContext_modecomp::GetCurrentCodeText(nexa::VString& outText) {
  if (RunsInterpreted()) return fInterpreted->GetCurrentCodeText(outText);
  return fCompiled->GetCurrentCodeText(outText);
}

VCodeDescriptor* VDBLanguageContext_modecomp::RetainCurrentCodeDescriptor(sLONG* outLine) {
  if (RunsInterpreted()) return fInterpreted->RetainCurrentCodeDescriptor(outLine);
  return fCompiled->RetainCurrentCodeDescriptor(outLine);
}

VDBLanguageContext* VDBLanguageContext_modecomp::GetCompiledContext() { return fCompiled; }

void VDBLanguageContext_modecomp::SetProcessOption(bool flag) {
  VDBLanguageContext::SetProcessOption(flag);
  fCompiled->GetFrame()->processOption = flag ? 1 : 0;
}

bool VDBLanguageContext_modecomp::CompareVariableReferences(const VariableReference& a, const VariableReference& b) {
  return fCompiled->CompareVariableReferences(a, b);
}

VariableRecord* VDBLanguageContext_modecomp::PeekVariable(uint8_t scope, const uint8_t* name, sLONG level) {
  return fInterpreted->PeekVariable(scope, name, level);
}

void VDBLanguageContext_modecomp::OnAbort() {
  fInterpreted->OnAbort();
  fCompiled->OnAbort();
}

void VDBLanguageContext_modecomp::OnClearAbort() {
  fInterpreted->OnClearAbort();
  fCompiled->OnClearAbort();
}

sWORD VDBLanguageContext_modecomp::ExecuteMethodCall(calcblock* block, VCodeDescriptor* descriptor) {
  // A database may be compiled in part: a method without code of its own runs interpreted.
  // The innermost method decides which side answers for the current method.
  bool compiled = fCompiled->HasCompiledMethod(descriptor);
  fRunning.push_back(compiled);
  const bool entering = fCompiled->SuspendEnteringCall();
  sWORD err = compiled ? fCompiled->ExecuteMethodCall(block, descriptor) : fInterpreted->ExecuteMethodCall(block, descriptor);
  fCompiled->ResumeEnteringCall(entering);
  fRunning.pop_back();
  return err;
}

sWORD VDBLanguageContext_modecomp::ExecuteFormula(calcblock* block, VQzTokens* tokens, ValueCell* result) {
  return IsCompiledFormula(tokens) ? fCompiled->ExecuteFormula(block, tokens, result)
                                   : fInterpreted->ExecuteFormula(block, tokens, result);
}
