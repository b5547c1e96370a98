#include "forms/objects/VFormObjectRef.h"

#include <cctype>

#include "forms/objects/VFormObject.h"
#include "forms/records/VFormRecords.h"
#include "language/values/VDataSource.h"

using nexa::VString;

VFormObjectRef::VFormObjectRef(const VString& name) : fName(name) {}

VFormObjectRef::VFormObjectRef(const VariableReference& reference) : fPointer(reference), fHasPointer(true) {}

VFormObjectRef::VFormObjectRef(const VObjectRecord* record) {
  if (!record) return;
  fName = record->name;
  VFormObject* object = GetRecordFormObject(record);
  fHasPointer = object && object->GetVariableReference(&fPointer);
}

VFormObjectRef::VFormObjectRef(VDataSource* source) {
  ClearVariableReference(&fPointer);
  fHasPointer = source && source->GetReference(&fPointer);
}

bool VFormObjectRef::GetPointerReference(VariableReference* out) const {
  if (!fHasPointer) return false;
  if (out) *out = fPointer;
  return true;
}

bool VFormObjectRef::MatchesName(const VString& name) const { return !fHasPointer && name.EqualToString_Like(fName); }

bool VFormObjectRef::Matches(const VString& objectName, const VariableReference* objectReference) const {
  if (fHasPointer) return objectReference && SameVariableReference(fPointer, *objectReference);
  return objectName.EqualToString_Like(fName);
}

bool SameVariableReference(const VariableReference& a, const VariableReference& b) {
  if (a.isVariable != b.isVariable) return false;
  if (!a.isVariable) return a.u.field.table == b.u.field.table && a.u.field.field == b.u.field.field;
  if (a.scope != b.scope || a.u.variable.elementIndex != b.u.variable.elementIndex) return false;
  const uint8_t* x = a.u.variable.name;
  const uint8_t* y = b.u.variable.name;
  if (x[0] != y[0]) return false;
  for (int i = 1; i <= x[0]; ++i)
    if (std::tolower(x[i]) != std::tolower(y[i])) return false;
  return true;
}

bool VFormObject::MatchesReference(const VFormObjectRef* reference) const {
  if (!reference) return false;
  VString name;
  GetName(name);
  if (reference->IsByName()) return reference->MatchesName(name);
  VariableReference own{};
  if (!GetVariableReference(&own)) return false;
  return reference->Matches(name, &own);
}
