// Variables and pointers: parameter count, value types, pointers made from names and resolved
// back, clearing and typed declarations.
#include <cstring>

#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "language/interpreter/IInterpreterContext.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VDataSource_parameter.h"
#include "language/interpreter/VariableNameText.h"
#include "language/interpreter/VariableToken.h"
#include "language/interpreter/calcblock.h"
#include "language/values/VDataSource.h"
#include "legacy/compat/MacCharset.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VString;

namespace {

constexpr uint8_t kMethodParameterKind = 13;
constexpr sLONG kDeclareStringSelector = VT_FIXED_STRING;

IInterpreterContext* InterpreterContextOf(const CommandCall& call) {
  return call.block ? call.block->GetInterpreterContext() : nullptr;
}

// A variable of a context without declarations of its own takes the empty value of the type,
// unless it already holds that type.
sWORD DeclareInInterpreterContext(IInterpreterContext* context, const VariableToken& token, uint8_t type,
                                  sLONG length) {
  ValueCell current;
  bool declared = false;
  sLONG owner = token.u.variable.owner;
  if (context->GetVariable(token.u.variable.scope, token.u.variable.name, owner, &current, &declared)) {
    sLONG currentLength = 0;
    if (GetValueCellType(&current, &currentLength) == type && (type != VT_FIXED_STRING || currentLength == length))
      return 0;
  }
  ValueCell empty;
  InitValueCell(type, length, &empty);
  return context->SetVariable(token.u.variable.scope, token.u.variable.name, owner, &empty, kDataSourceTake);
}

void DeclareVariableToken(const CommandCall& call, const uint8_t* reference, uint8_t type, sLONG length) {
  VariableToken token;
  std::memcpy(&token, reference, sizeof token);
  if (token.u.variable.elementIndex != -1) return;
  if (VDBLanguageContext* context = call.block->GetLanguageContext()) {
    context->DeclareVariable(token.u.variable.scope, token.u.variable.name, type, length);
  } else if (IInterpreterContext* context = InterpreterContextOf(call)) {
    DeclareInInterpreterContext(context, token, type, length);
  }
}

// Parameter N of the running call, or every one from N on for a negative number.
void DeclareMethodParameters(const CommandCall& call, const uint8_t* reference, uint8_t type, sLONG length) {
  sWORD number = 0;
  std::memcpy(&number, reference + 2, 2);
  sLONG first = number < 0 ? -sLONG(number) : number;
  sLONG last = number < 0 ? call.block->GetParameterCount() : first;
  for (sLONG index = first; index <= last; ++index) {
    auto* source = new VDataSource_parameter(call.block, index, kDataSourceConvert);
    source->DeclareParameter(type, length);  // refusals (arrays, missing values) are not errors here
    source->Release();
  }
}

}  // namespace

void DoCountParameters(CommandCall& call, sLONG) {
  sLONG count = call.block ? call.block->GetParameterCount() : 0;
  SetLongResult(call, count < 0 ? 0 : count);
}

void DoIsUndefined(CommandCall& call, sLONG) { SetBooleanResult(call, GetParameterType(call, 1) == VT_UNDEFINED); }

void DoIsVariablePointer(CommandCall& call, sLONG) {
  VariableReference reference;
  GetPointerParameter(call, 1, &reference);
  SetBooleanResult(call, reference.isVariable != 0);
}

void DoIsNilPointer(CommandCall& call, sLONG) {
  VariableReference reference;
  GetPointerParameter(call, 1, &reference);
  bool nil = reference.isVariable ? reference.u.variable.name[0] == 0
                                  : reference.u.field.table == 0 && reference.u.field.field == 0;
  SetBooleanResult(call, nil);
}

void DoValueType(CommandCall& call, sLONG) {
  uint8_t type = VT_UNDEFINED;
  DataSourceRef source(GetParameterDataSource(call, 1, true));
  if (source.fSource) type = source.fSource->GetValueType(nullptr);
  switch (type) {
    case VT_PICTURE: type = VT_PICTURE_OLD; break;
    case VT_UNITEXT: type = VT_TEXT; break;
    case VT_ARRAY_UNITEXT: type = VT_ARRAY_TEXT; break;
    default: break;
  }
  SetLongResult(call, type);
}

void DoPointerFromName(CommandCall& call, sLONG) {
  VString text;
  GetTextParameter(call, 1, text);
  VariableReference reference;
  ClearVariableReference(&reference);
  IInterpreterContext* context = InterpreterContextOf(call);
  VariableDesignator designator;
  sLONG code = ParseVariableNameText(nullptr, text, &designator);
  if (code == kBadVariableNameText) {
    RaiseCallError(sWORD(code), call);
  } else if (code == 0 && designator.name[0] != 0 && context) {
    reference.isVariable = 1;
    reference.scope = designator.scope;
    std::memcpy(reference.u.variable.name, designator.name, sizeof designator.name);
    reference.u.variable.elementIndex = designator.elementIndex;
    reference.u.variable.owner = context->GetVariableOwner(designator.scope);
  }
  SetPointerResult(call, reference);
}

void DoClearVariable(CommandCall& call, sLONG) {
  if (!IsReferenceParameter(call, 1)) return;
  DataSourceRef source(GetParameterDataSource(call, 1, false));
  if (source.fSource) source.fSource->ClearValue();
}

void DoResolvePointer(CommandCall& call, sLONG) {
  VariableReference reference;
  GetPointerParameter(call, 1, &reference);
  if (GetPendingLanguageErrorCode() != 0) return;
  VString name;
  sLONG second = -1, third = 0;
  if (reference.isVariable) {
    const uint8_t* stored = reference.u.variable.name;
    if (stored[0] != 0 && MacStringToVString(stored + 1, stored[0], name)) {
      if (reference.scope == 0) name.Insert(VString("$"), 1);
      else if (reference.scope == 2) name.Insert(VString("<>"), 1);
      second = reference.u.variable.elementIndex;
    } else {
      name.Clear();
    }
  } else {
    second = reference.u.field.table;
    third = reference.u.field.field;
  }
  SetTextParameter(call, 2, name);
  SetLongParameter(call, 3, second);
  SetLongParameter(call, 4, third);
}

void DoDeclareVariables(CommandCall& call, sLONG selector) {
  if (!call.block) return;
  uint8_t type = uint8_t(selector);
  sLONG length = 0, first = 1;
  if (selector == kDeclareStringSelector) {
    length = GetWordParameter(call, 1);
    first = 2;
    if (GetPendingLanguageErrorCode() != 0) return;
  }
  if (IsUnicodeCall(call) && (type == VT_TEXT || type == VT_FIXED_STRING)) type = VT_UNITEXT;
  for (sLONG n = first; n <= call.parameterCount; ++n) {
    const uint8_t* reference = GetCommandReferenceParameter(call, n);
    if (!reference) continue;
    if (reference[0] == kTokenKindVariable) DeclareVariableToken(call, reference, type, length);
    else if (reference[0] == kMethodParameterKind) DeclareMethodParameters(call, reference, type, length);
  }
}
