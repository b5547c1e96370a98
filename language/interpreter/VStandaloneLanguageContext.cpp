#include "language/interpreter/VStandaloneLanguageContext.h"

#include <cstring>

#include "language/interpreter/InterpreterLoop.h"
#include "language/interpreter/calcblock.h"
#include "language/values/ValueConversions.h"
#include "legacy/compat/MacCharset.h"
#include "platform/fundus/VTask.h"
#include "runtime/QzErrorCodeTexts.h"
#include "runtime/VErrorQz_generic.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::sWORD;

namespace {

constexpr sWORD kMethodMissing = -10508;

std::string Key(const uint8_t* name) { return std::string(reinterpret_cast<const char*>(name + 1), name[0]); }

}  // namespace

VStandaloneLanguageContext::VStandaloneLanguageContext() = default;

VStandaloneLanguageContext::~VStandaloneLanguageContext() {
  for (auto& call : fCalls) ClearTable(call->locals);
  ClearTable(fProcess);
  ClearTable(fInterprocess);
}

void VStandaloneLanguageContext::ClearTable(Table& table) {
  for (auto& [name, variable] : table) ClearValueCell(&variable.cell);
  table.clear();
}

void VStandaloneLanguageContext::DefineMethod(const nexa::VString& name, VQzTokens* code) {
  fMethods[name] = nexa::VRefPtr<VQzTokens>(code);
}

bool VStandaloneLanguageContext::HasMethod(const nexa::VString& name) const { return fMethods.count(name) != 0; }

void VStandaloneLanguageContext::SetErrorHandlerName(const nexa::VString& name) {
  fHandlerName = name;
  fHandlerInstalled = !name.IsEmpty();
}

VStandaloneLanguageContext::Table* VStandaloneLanguageContext::TableFor(uint8_t scope, sLONG owner) {
  switch (scope) {
    case 0: {
      if (fCalls.empty()) return nullptr;
      if (owner <= 0 || owner > sLONG(fCalls.size())) return &fCalls.back()->locals;
      return &fCalls[size_t(owner - 1)]->locals;
    }
    case 2:
      return &fInterprocess;
    default:
      return &fProcess;
  }
}

bool VStandaloneLanguageContext::GetVariable(uint8_t scope, const uint8_t* name, sLONG owner, ValueCell* out,
                                             bool* outDeclared) {
  out->type = VT_UNDEFINED;
  if (outDeclared) *outDeclared = false;
  Table* table = TableFor(scope, owner);
  if (!table) return false;
  auto found = table->find(Key(name));
  if (found == table->end()) return false;
  CopyValueCellRaw(&found->second.cell, out);
  if (outDeclared) *outDeclared = found->second.declared;
  return true;
}

sWORD VStandaloneLanguageContext::SetVariable(uint8_t scope, const uint8_t* name, sLONG owner, ValueCell* value,
                                              sLONG options) {
  Table* table = TableFor(scope, owner);
  if (!table) {
    if (options & kAssignTake) ClearValueCell(value);
    return -1;
  }
  auto [it, inserted] = table->try_emplace(Key(name));
  Variable& variable = it->second;
  if (inserted) variable.cell.type = VT_UNDEFINED;
  ValueCell& target = variable.cell;
  // A cell read from this variable and changed in place comes back sharing its storage.
  if (SharesValueStorage(&target, value) && target.type == value->type) {
    uint8_t marker = target.marker;
    CopyValueCellRaw(value, &target);
    target.marker = marker;
    if (options & kAssignTake) value->type = VT_UNDEFINED;
    return 0;
  }
  bool allowKindChange = !variable.declared;
  sLONG flags = options & (kAssignTake | kAssignConvert | kAssignBooleanNumbers);
  if (variable.declared) flags |= kAssignConvert;
  if (allowKindChange && !CellsHaveSameDeclaredKind(&target, value) && !(flags & kAssignTake)) {
    ClearValueCell(&target);
    target.type = VT_UNDEFINED;
    flags &= ~kAssignConvert;
  }
  if (allowKindChange && !(flags & kAssignTake)) flags &= ~kAssignConvert;
  if (allowKindChange && (flags & kAssignTake)) flags &= ~kAssignConvert;
  return AssignValueCell(&target, value, allowKindChange, flags);
}

sLONG VStandaloneLanguageContext::GetVariableOwner(uint8_t scope) { return scope == 0 ? sLONG(fCalls.size()) : 1; }

sWORD VStandaloneLanguageContext::CallProjectMethod(calcblock& caller, const nexa::VString& name, sLONG count,
                                                    ValueCell* cells) {
  auto found = fMethods.find(name);
  if (found == fMethods.end()) {
    RaiseLanguageError(&caller, kMethodMissing);
    sWORD code = GetPendingLanguageErrorCode();
    return code != 0 ? code : kMethodMissing;
  }
  nexa::VRefPtr<VQzTokens> code = found->second;
  auto call = std::make_unique<Call>();
  call->method = found->first;
  fCalls.push_back(std::move(call));
  sWORD result = RunInterpretedMethod(this, code.Get(), count, cells, caller.GetTableNumber(), caller.GetCallOption(),
                                      0);
  ClearTable(fCalls.back()->locals);
  fCalls.pop_back();
  return result;
}

sWORD VStandaloneLanguageContext::RunMethod(const nexa::VString& name, sLONG count, ValueCell* cells) {
  calcblock outer(this, nullptr);
  ValueCell result;
  result.type = VT_UNDEFINED;
  ValueCell* parameters = cells ? cells : &result;
  sWORD code;
  if (!HasMethod(name)) {
    code = kMethodMissing;
  } else {
    SetPendingLanguageErrorCode(0);
    code = CallProjectMethod(outer, name, cells ? count : 0, parameters);
  }
  if (fCalls.empty()) fAborting = false;
  SetPendingLanguageErrorCode(0);
  if (!cells) ClearValueCell(&result);
  return code;
}

bool VStandaloneLanguageContext::CopyVariable(uint8_t scope, const nexa::VString& name, ValueCell* out) {
  uint8_t pname[32];
  VStringToMacString(name, pname, 32);
  ValueCell borrowed;
  out->type = VT_UNDEFINED;
  if (!GetVariable(scope, pname, 0, &borrowed, nullptr)) return false;
  return CopyValueCell(&borrowed, out);
}

sWORD VStandaloneLanguageContext::CollectLastErrors() {
  nexa::VTask* task = nexa::VTask::GetCurrent();
  nexa::VErrorContext* errors = task->GetErrorContext(false);
  sWORD code = 0;
  if (errors) {
    HandleErrors(errors);
    code = GetLanguageErrorCode(errors);
  }
  return code;
}

void VStandaloneLanguageContext::HandleErrors(nexa::VErrorContext* errors) {
  fLastErrors = nexa::VRefPtr<nexa::VErrorContext>::Adopt(new nexa::VErrorContext());
  if (errors) fLastErrors->PushErrorsFrom(*errors);
}

void VStandaloneLanguageContext::AbortExecution(bool) {
  fAborting = true;
  CallLanguageAttention();
}

bool VStandaloneLanguageContext::CompareVariableReferences(const VariableReference& a, const VariableReference& b) {
  if (a.isVariable != b.isVariable) return false;
  if (!a.isVariable) {
    return a.u.field.field == b.u.field.field && a.u.field.table == b.u.field.table;
  }
  if (a.scope != b.scope || a.u.variable.elementIndex != b.u.variable.elementIndex) return false;
  if (a.scope == 0 && a.u.variable.owner != b.u.variable.owner) return false;
  return Key(a.u.variable.name) == Key(b.u.variable.name);
}

calcblock* VStandaloneLanguageContext::SwapCurrentCalcblock(calcblock* block) {
  calcblock* previous = fCurrentBlock;
  fCurrentBlock = block;
  return previous;
}

void VStandaloneLanguageContext::GetCurrentMethodName(nexa::VString& out) {
  out.Clear();
  if (!fCalls.empty()) out = fCalls.back()->method;
}

void VStandaloneLanguageContext::GetCurrentMethodInfo(nexa::VString& location, sLONG& line) const {
  location.Clear();
  line = 0;
  if (!fCalls.empty()) location = fCalls.back()->method;
}

void VStandaloneLanguageContext::GetCurrentCodeText(nexa::VString& text) const { text.Clear(); }

void VStandaloneLanguageContext::InterruptCurrentBlock() {
  if (fCurrentBlock) fCurrentBlock->SetInterrupted(true);
}
