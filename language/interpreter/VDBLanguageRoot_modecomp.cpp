#include "language/interpreter/VDBLanguageRoot_modecomp.h"

#include <cstring>

#include "language/interpreter/CompiledDesignation.h"
#include "language/interpreter/VDBLanguageContext_compiled.h"
#include "language/interpreter/VDBLanguageRoot_compiled.h"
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
bool IsCompiledFormula(Handle tokens) {
  if (!tokens || !*tokens || GetHandleSizeOrZero(tokens) < 4) return false;
  sWORD marker;
  std::memcpy(&marker, *tokens + 2, sizeof marker);
  return marker == -1;
}

}  // namespace

IQzLanguageRoot* NewModeCompRoot(ICompiledCodeDatabase* database, IQzLanguageRoot* parentRoot) {
  IQzLanguageRoot* interpreted = CreateInterpretedRoot(database, parentRoot);
  VDBLanguageRoot_compiled* compiled = interpreted ? NewCompiledLanguageRoot(database, parentRoot) : nullptr;
  if (!interpreted || !compiled) {
    if (interpreted) interpreted->Release();
    return nullptr;
  }
  return new VDBLanguageRoot_modecomp(interpreted, compiled);
}

VDBLanguageRoot_modecomp::VDBLanguageRoot_modecomp(IQzLanguageRoot* interpreted, VDBLanguageRoot_compiled* compiled)
    : IQzLanguageRoot(compiled->GetDatabase(), compiled->GetParentRoot(), interpreted->IsUnicodeMode()),
      fInterpreted(interpreted),
      fCompiled(compiled) {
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

bool VDBLanguageRoot_modecomp::LoadCode(ICompiledCodeDatabase* database) { return fCompiled->LoadCode(database); }

IQzLanguageContext* VDBLanguageRoot_modecomp::NewContext(VDBBaseContext* baseContext, IQzLanguageContext* parentContext) {
  IQzLanguageContext* interpreted = fInterpreted->NewContext(baseContext, parentContext);
  IQzLanguageContext* compiledContext = fCompiled->NewContext(baseContext, parentContext);
  VDBLanguageContext_compiled* compiled = compiledContext ? compiledContext->GetCompiledContext() : nullptr;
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
                                                         IQzLanguageContext* parent, IQzLanguageContext* interpreted,
                                                         VDBLanguageContext_compiled* compiled)
    : IQzLanguageContext(root, baseContext, parent), fInterpreted(interpreted), fCompiled(compiled) {
  fInterpreted->SetHostContext(this);
  fCompiled->SetHostContext(this);
}

VDBLanguageContext_modecomp::~VDBLanguageContext_modecomp() {
  fInterpreted->Release();
  fCompiled->Release();
}

bool VDBLanguageContext_modecomp::LinkComponentContexts(ICompiledCodeDatabase* database,
                                                        const std::vector<IQzLanguageContext*>& contexts) {
  return fCompiled->LinkComponentContexts(database, contexts);
}

sLONG VDBLanguageContext_modecomp::DeclareVariable(sLONG scope, const uint8_t* name, uint8_t type, sLONG length) {
  return fInterpreted->DeclareVariable(scope, name, type, length);
}

bool VDBLanguageContext_modecomp::GetVariableInfo(sLONG scope, const uint8_t* name, sLONG owner, ValueCell* value,
                                                  bool* declared, bool* flag, uLONG* stamp) {
  return fCompiled->GetVariableInfo(scope, name, owner, value, declared, flag, stamp) ||
         fInterpreted->GetVariableInfo(scope, name, owner, value, declared, flag, stamp);
}

sLONG VDBLanguageContext_modecomp::SetVariableInfo(sLONG scope, const uint8_t* name, sLONG owner, ValueCell* value,
                                                   sLONG options, const bool* flag, const uLONG* stamp) {
  sLONG result = fCompiled->SetVariableInfo(scope, name, owner, value, options, flag, stamp);
  return result != -1 ? result : fInterpreted->SetVariableInfo(scope, name, owner, value, options, flag, stamp);
}

sLONG VDBLanguageContext_modecomp::StoreVariable(sLONG scope, const uint8_t* name, sLONG owner, ValueCell* value) {
  sLONG result = fCompiled->StoreVariable(scope, name, owner, value);
  return result != -1 ? result : fInterpreted->StoreVariable(scope, name, owner, value);
}

bool VDBLanguageContext_modecomp::MakeVariableReference(sLONG scope, const uint8_t* name, sLONG element,
                                                        VariableReference* reference) {
  return fCompiled->MakeVariableReference(scope, name, element, reference) ||
         fInterpreted->MakeVariableReference(scope, name, element, reference);
}

bool VDBLanguageContext_modecomp::ReadVariableReference(const VariableReference* reference, sLONG* scope, uint8_t* name,
                                                        sLONG capacity, sLONG* element) {
  if (!reference || !reference->isVariable) return false;
  if (fCompiled->ReadVariableReference(reference, scope, name, capacity, element)) return true;
  if (IsAddressForm(reference->u.variable.name)) return false;
  return fInterpreted->ReadVariableReference(reference, scope, name, capacity, element);
}

bool VDBLanguageContext_modecomp::ResolveVariableName(sLONG scope, uint8_t* name, sLONG* owner) {
  return fCompiled->ResolveVariableName(scope, name, owner);
}

bool VDBLanguageContext_modecomp::PackVariableName(sLONG scope, const uint8_t* name, uint8_t* buffer, sLONG capacity,
                                                   sLONG* size) {
  return fCompiled->PackVariableName(scope, name, buffer, capacity, size);
}

bool VDBLanguageContext_modecomp::UnpackVariableName(const uint8_t* buffer, sLONG size, sLONG* consumed, sLONG* scope,
                                                     uint8_t* name, sLONG capacity, bool resolve) {
  return fCompiled->UnpackVariableName(buffer, size, consumed, scope, name, capacity, resolve);
}

bool VDBLanguageContext_modecomp::MarkVariableDeclared(sLONG scope, const uint8_t* name) {
  return fCompiled->MarkVariableDeclared(scope, name) || fInterpreted->MarkVariableDeclared(scope, name);
}

bool VDBLanguageContext_modecomp::GetCurrentMethodInfo(nexa::VString& name, bool withDatabase, sLONG* line) {
  return fCompiled->GetCurrentMethodInfo(name, withDatabase, line);
}

bool VDBLanguageContext_modecomp::GetCurrentMethodId(sLONG* identifier) { return fCompiled->GetCurrentMethodId(identifier); }

bool VDBLanguageContext_modecomp::GetCurrentCodeText(nexa::VString& text) { return fCompiled->GetCurrentCodeText(text); }

VCodeDescriptor* VDBLanguageContext_modecomp::RetainCurrentCodeDescriptor(sLONG* line) {
  return fCompiled->RetainCurrentCodeDescriptor(line);
}

void VDBLanguageContext_modecomp::SetProcessOption(bool option) {
  IQzLanguageContext::SetProcessOption(option);
  fCompiled->GetFrame()->processOption = option ? 1 : 0;
}

bool VDBLanguageContext_modecomp::CompareVariableReferences(const VariableReference* a, const VariableReference* b) {
  return fCompiled->CompareVariableReferences(a, b);
}

uint8_t* VDBLanguageContext_modecomp::PeekVariable(sLONG scope, const uint8_t* name, sLONG level) {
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

sWORD VDBLanguageContext_modecomp::ExecuteMethodCall(calcblock* block, const LanguageMethodCall& call) {
  return fCompiled->ExecuteMethodCall(block, call);
}

sWORD VDBLanguageContext_modecomp::ExecuteFormula(calcblock* block, Handle tokens, ValueCell* result) {
  return IsCompiledFormula(tokens) ? fCompiled->ExecuteFormula(block, tokens, result)
                                   : fInterpreted->ExecuteFormula(block, tokens, result);
}
