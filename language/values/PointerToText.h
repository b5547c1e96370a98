#pragma once
// The text form of a variable reference, as the language writes a pointer: "->", "$" for a local
// or "<>" for an interprocess variable, the name, then "{index}" when an element is named; a
// table/field reference writes "->[table]field". The context may be null.
#include "language/values/VariableReference.h"

namespace nexa {
class VString;
}
class VDBLanguageContext;

void PointerToText(const VariableReference& reference, nexa::VString& out, const VDBLanguageContext* context);
