#include "language/interpreter/FieldAccess.h"

namespace {
IFieldAccess* gFieldAccess = nullptr;
}  // namespace

void SetFieldAccess(IFieldAccess* access) { gFieldAccess = access; }

IFieldAccess* GetFieldAccess() { return gFieldAccess; }
