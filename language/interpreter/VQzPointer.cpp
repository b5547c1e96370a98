#include "language/interpreter/VQzPointer.h"

#include <cstring>

#include "language/interpreter/VDBLanguageContext.h"
#include "language/values/VQzVariables.h"

using nexa::sLONG;
using nexa::sWORD;

namespace {

constexpr sLONG kMaxPathLength = 17;

void SetFieldReference(VariableReference* out, sWORD table, sWORD field, sWORD pathLength, const sWORD* path) {
  ClearVariableReference(out);
  if (pathLength < 0) pathLength = 0;
  if (pathLength > kMaxPathLength) pathLength = kMaxPathLength;
  out->u.field.field = field;
  out->u.field.table = table;
  out->u.field.pathLength = pathLength;
  for (sLONG i = 0; i < pathLength; ++i) out->u.field.path[i] = path[i];
}

}  // namespace

void TokenToReference(const VariableToken* token, VariableReference* out) {
  ClearVariableReference(out);
  if (!token) return;
  if (token->kind == kTokenKindField) {
    SetFieldReference(out, token->u.field.table, token->u.field.field, token->u.field.pathLength, token->u.field.path);
    return;
  }
  if (token->kind != kTokenKindVariable || token->u.variable.scope > kScopeInterprocess) return;
  out->isVariable = 1;
  out->scope = token->u.variable.scope;
  CutVariableName(token->u.variable.name, out->u.variable.name);
  out->u.variable.elementIndex = -1;
  out->u.variable.owner = token->u.variable.owner;
}

VQzPointer::VQzPointer(const VariableReference& reference) : fReference(reference) {}

VQzPointer::VQzPointer(const uint8_t* name, bool interprocess) {
  ClearVariableReference(&fReference);
  fReference.isVariable = 1;
  fReference.scope = interprocess ? kScopeInterprocess : kScopeProcess;
  CutVariableName(name, fReference.u.variable.name);
  fReference.u.variable.elementIndex = -1;
  fReference.u.variable.owner = 0;
}

VQzPointer::VQzPointer(const uint8_t* name, bool interprocess, VDBLanguageContext* context) {
  ClearVariableReference(&fReference);
  if (context) {
    context->MakeVariableReference(interprocess ? kScopeInterprocess : kScopeProcess, name, -1, &fReference);
  }
}

VQzPointer::VQzPointer(sWORD table, sWORD field, sWORD pathLength, const sWORD* path) {
  SetFieldReference(&fReference, table, field, path ? pathLength : 0, path);
}

VQzPointer::VQzPointer(const VariableToken* token) { TokenToReference(token, &fReference); }

VQzPointer::~VQzPointer() = default;
