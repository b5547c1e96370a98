#pragma once
// Which form objects a language command acts on: those whose name matches a pattern (wildcards
// allowed), or those that show a given variable, array element or field.
#include "language/values/VariableReference.h"
#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

class VDataSource;
class VObjectRecord;

class VFormObjectRef : public nexa::VRefCountable {
 public:
  // By name.
  explicit VFormObjectRef(const nexa::VString& name);
  // By the variable or field a reference designates.
  explicit VFormObjectRef(const VariableReference& reference);
  // Exactly the record's object: its name and what it shows.
  explicit VFormObjectRef(const VObjectRecord* record);
  // What the data source shows.
  explicit VFormObjectRef(VDataSource* source);

  bool IsByName() const { return !fHasPointer; }
  bool IsEmpty() const { return fName.IsEmpty() && (!fHasPointer || IsNilVariableReference(&fPointer)); }
  bool IsVariablePointer() const { return fHasPointer && fPointer.isVariable; }
  bool IsFieldPointer() const { return fHasPointer && !fPointer.isVariable && fPointer.u.field.table != 0; }
  // 0 local, 1 process, 2 interprocess; 255 without a variable pointer.
  uint8_t GetPointerKind() const { return IsVariablePointer() ? fPointer.scope : 255; }
  bool GetPointerReference(VariableReference* out) const;
  const nexa::VString& GetName() const { return fName; }
  // The name against the pattern; false for a pointer reference.
  bool MatchesName(const nexa::VString& name) const;
  // With a pointer, the object's reference against it; else its name against the pattern.
  bool Matches(const nexa::VString& objectName, const VariableReference* objectReference) const;

 private:
  nexa::VString fName;
  VariableReference fPointer{};
  bool fHasPointer = false;
};

// Same variable (scope, name ignoring case, element) or same field.
bool SameVariableReference(const VariableReference& a, const VariableReference& b);
