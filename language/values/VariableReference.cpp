#include "language/values/VariableReference.h"

#include <cstring>

void ClearVariableReference(VariableReference* reference) {
  std::memset(reference, 0, sizeof *reference);
}

bool IsNilVariableReference(const VariableReference* reference) {
  if (reference->isVariable) return reference->u.variable.name[0] == 0;
  return reference->u.field.table == 0 && reference->u.field.field == 0;
}

void CopyVariableDesignator(const VariableDesignator* source, VariableDesignator* target) {
  *target = *source;
  if (target->name[0] > kMaxVariableNameLength) target->name[0] = kMaxVariableNameLength;
}
