#include "commands/FormObjectDesignation.h"

#include "language/interpreter/CommandParameters.h"
#include "forms/VFormContext.h"
#include "forms/input/InputForms.h"
#include "forms/objects/VFormObject.h"
#include "forms/objects/VFormObjectRef.h"
#include "forms/records/VFormRecords.h"
#include "forms/saisierec.h"
#include "language/interpreter/ExpressionEvaluation.h"
#include "language/values/VDataSource.h"

using nexa::sLONG;
using nexa::VString;

namespace {
constexpr sLONG kMaxObjectNameLength = 31;
}

VFormContext* GetCommandFormContext(const CommandCall& call) {
  if (VFormContext* form = GetBlockFormContext(call.block)) return form;
  saisierec* controller = GetRunningFormController(call.block);
  return controller ? controller->GetFormContext() : nullptr;
}

FormObjectDesignation::FormObjectDesignation(const CommandCall& call) : fForm(GetCommandFormContext(call)) {
  if (call.parameterCount >= 1 && IsStarParameter(call, 1)) {
    fByName = true;
    fNext = 3;
    VString name;
    if (call.parameterCount >= 2) GetTextParameter(call, 2, name);
    if (name.GetLength() > kMaxObjectNameLength) name = name.GetSubString(1, kMaxObjectNameLength);
    fReference = new VFormObjectRef(name);
    return;
  }
  fNext = 2;
  if (DataSourceRef source{GetParameterDataSource(call, 1, false)}) {
    fReference = new VFormObjectRef(source.fSource);
    return;
  }
  // A pointer given as a value designates what it points to.
  ValueCell value;
  if (CopyParameterValue(call, 1, &value)) {
    if (const VariableReference* pointer = PointerReference(&value)) fReference = new VFormObjectRef(*pointer);
    ClearValueCell(&value);
  }
}

saisierec* GetCommandFormController(const CommandCall& call) {
  VFormContext* form = GetBlockFormContext(call.block);
  if (saisierec* controller = form ? form->GetInputController() : nullptr) return controller;
  return GetRunningFormController(call.block);
}

std::vector<VFormObject*> FindMatchingFormObjects(const VFormContext* form, const VFormObjectRef& reference) {
  std::vector<VFormObject*> found;
  if (!form) return found;
  for (VFormObjectIterator it(form); it.GetCurrent(); it.Next())
    if (VFormObject* object = GetRecordFormObject(it.GetCurrent()); object && object->MatchesReference(&reference))
      found.push_back(object);
  return found;
}

bool FormObjectDesignation::IsForm() const { return fReference && fByName && fReference->GetName().IsEmpty(); }

FormObjectDesignation::~FormObjectDesignation() {
  if (fReference) fReference->Release();
}

bool FormObjectDesignation::Matches(const VObjectRecord& record) const {
  if (!fReference || fReference->IsEmpty()) return false;
  if (VFormObject* object = GetRecordFormObject(&record)) return object->MatchesReference(fReference);
  // Kinds without an object yet are found by their name only.
  return fReference->IsByName() && fReference->MatchesName(record.name);
}

void FormObjectDesignation::ForEachRecord(const std::function<void(VObjectRecord&, VFormObject*)>& apply) const {
  if (!fForm || !fReference) return;
  for (VFormObjectIterator it(fForm); it.GetCurrent(); it.Next()) {
    VObjectRecord* record = it.GetCurrent();
    if (Matches(*record)) apply(*record, GetRecordFormObject(record));
  }
}

void FormObjectDesignation::ForEach(const std::function<void(VFormObject&)>& apply) const {
  ForEachRecord([&](VObjectRecord&, VFormObject* object) {
    if (object) apply(*object);
  });
}

VObjectRecord* FormObjectDesignation::FirstRecord() const {
  if (!fForm || !fReference) return nullptr;
  for (VFormObjectIterator it(fForm); it.GetCurrent(); it.Next())
    if (Matches(*it.GetCurrent())) return it.GetCurrent();
  return nullptr;
}

VFormObject* FormObjectDesignation::First() const {
  if (!fForm || !fReference) return nullptr;
  for (VFormObjectIterator it(fForm); it.GetCurrent(); it.Next()) {
    VFormObject* object = GetRecordFormObject(it.GetCurrent());
    if (object && object->MatchesReference(fReference)) return object;
  }
  return nullptr;
}
